// A temporary home folder for a test: made fresh (with empty DATA/ and
// USER/ folders unless bare) and set as the program's home; at the end every unit is
// closed, the home folder in force before is put back and the folder
// removed.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

#include "platform/paths.h"
#include "platform/units.h"

namespace zlv::test {

namespace fs = std::filesystem;

class TempHome {
public:
    // BARE: the folder alone, without DATA/ and USER/.
    explicit TempHome(bool bare = false) : saved_(plat::home_dir()) {
        std::string tmpl = (fs::temp_directory_path() / "zlv-home-XXXXXX").string();
        char* made = ::mkdtemp(tmpl.data());
        if (made == nullptr) throw std::runtime_error("mkdtemp failed");
        dir_ = made;
        if (!bare) {
            fs::create_directories(dir_ / "DATA");
            fs::create_directories(dir_ / "USER");
        }
        plat::set_home_dir(dir_);
    }
    ~TempHome() {
        io::close_all();
        plat::set_home_dir(saved_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    const fs::path& dir() const { return dir_; }

    // Writes DATA/MESSAGES.FTN: record n = the 77 characters of messages[n]
    // (blank-padded), records not given blank, no line ends.
    void write_messages(const std::map<int, std::string>& messages) const {
        int last = messages.empty() ? 0 : messages.rbegin()->first;
        std::string bytes(std::size_t(77 * last), ' ');
        for (const auto& [n, text] : messages)
            bytes.replace(std::size_t(77 * (n - 1)), std::min<std::size_t>(77, text.size()),
                          text.substr(0, 77));
        write_file("DATA/MESSAGES.FTN", bytes);
    }
    // Writes DATA/MESSAGES.FTN with records 1..count reading "MESSAGE n".
    void write_numbered_messages(int count) const {
        std::string bytes;
        for (int n = 1; n <= count; ++n) {
            std::string rec = "MESSAGE " + std::to_string(n);
            rec.resize(77, ' ');
            bytes += rec;
        }
        write_file("DATA/MESSAGES.FTN", bytes);
    }
    // Written and read by name, as the command runner does: a unit open on
    // the file writes out what it buffers first, and reads the file again
    // after it was written.
    void write_file(const std::string& rel, const std::string& bytes) const {
        io::flush_files(dir_ / rel);
        {
            std::ofstream out(dir_ / rel, std::ios::binary);
            out << bytes;
        }
        io::files_changed(dir_ / rel);
    }
    std::string read_file(const std::string& rel) const {
        io::flush_files(dir_ / rel);
        std::ifstream in(dir_ / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    fs::path saved_;
    fs::path dir_;
};

}  // namespace zlv::test
