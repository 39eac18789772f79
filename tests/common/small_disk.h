// A folder where writes fail for want of space, for the tests of lost
// writes. As root, with tmpfs mountable, a small tmpfs is mounted on the
// folder and filled up to what the test leaves free, so writes fail with
// ENOSPC as on a full disk. Otherwise the folder is plain and the process
// file-size limit stands in while the test runs the writes (limited()):
// writes past it fail with EFBIG, which the program treats alike.
#pragma once

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace zlv::testing {

// Runs f with the process file-size limit at `limit_bytes` (passed on to
// programs f starts): a write past it fails with EFBIG, SIGXFSZ ignored.
template <class F>
auto with_file_size_limit(uintmax_t limit_bytes, F&& f) {
    struct Restore {
        rlimit old{};
        void (*old_handler)(int) = nullptr;
        explicit Restore(uintmax_t limit) {
            ::getrlimit(RLIMIT_FSIZE, &old);
            old_handler = ::signal(SIGXFSZ, SIG_IGN);
            rlimit r = old;
            r.rlim_cur = static_cast<rlim_t>(limit);
            ::setrlimit(RLIMIT_FSIZE, &r);
        }
        ~Restore() {
            ::setrlimit(RLIMIT_FSIZE, &old);
            ::signal(SIGXFSZ, old_handler);
        }
    } restore(limit_bytes);
    return f();
}

class SmallDisk {
public:
    // An empty temporary folder; mount() may then put a tmpfs on it.
    SmallDisk() {
        char tmpl[] = "/tmp/zlv-disk-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
    }
    // Uses an existing folder: mount() copies its contents onto the tmpfs,
    // which hides the folder's own until the end.
    explicit SmallDisk(std::filesystem::path dir) : dir_(std::move(dir)), owned_(false) {}
    ~SmallDisk() {
        std::error_code ec;
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
        if (!stash_.empty()) std::filesystem::remove_all(stash_, ec);
        if (owned_) std::filesystem::remove_all(dir_, ec);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    bool mounted() const { return mounted_; }

    // Mounts a tmpfs of what the folder holds plus room bytes on the folder,
    // its contents copied over, then fills it so that about `free_bytes`
    // stay free. False (nothing mounted) when not root or mount refuses.
    bool mount(uintmax_t free_bytes) {
        namespace fs = std::filesystem;
        if (::geteuid() != 0) return false;
        std::error_code ec;
        uintmax_t used = 0;
        for (const auto& e : fs::recursive_directory_iterator(dir_, ec))
            if (e.is_regular_file(ec)) used += (e.file_size(ec) + 4095) / 4096 * 4096 + 4096;
        char tmpl[] = "/tmp/zlv-stash-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) return false;
        stash_ = tmpl;
        fs::copy(dir_, stash_, fs::copy_options::recursive, ec);
        if (ec) return false;
        const std::string opts = "size=" + std::to_string(used + free_bytes + (1u << 20));
        if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, opts.c_str()) != 0) return false;
        mounted_ = true;
        fs::copy(stash_, dir_, fs::copy_options::recursive, ec);
        if (ec) return false;
        // Fill, then give back what is to stay free.
        const fs::path filler = dir_ / ".filler";
        {
            std::ofstream out(filler, std::ios::binary);
            const std::vector<char> block(1 << 16, 'F');
            while (out.write(block.data(), std::streamsize(block.size()))) {
            }
        }
        const uintmax_t size = fs::file_size(filler, ec);
        fs::resize_file(filler, size > free_bytes ? size - free_bytes : 0, ec);
        return true;
    }

    // Runs f with the file-size limit at `limit_bytes` when no tmpfs is
    // mounted (see with_file_size_limit); else just runs f.
    template <class F>
    auto limited(uintmax_t limit_bytes, F&& f);

private:
    std::filesystem::path dir_;
    std::filesystem::path stash_;
    bool owned_ = true;
    bool mounted_ = false;
};

template <class F>
auto SmallDisk::limited(uintmax_t limit_bytes, F&& f) {
    if (mounted_) return f();
    return with_file_size_limit(limit_bytes, std::forward<F>(f));
}

}  // namespace zlv::testing
