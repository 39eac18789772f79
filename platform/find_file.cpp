// Directory search with DOS wildcards: the first/next file search of the
// file lists, and the wildcard matching the command processor shares.
//
// A search lists the folder once at its first call (sorted by name) and
// hands the names out one by one. When the name pattern also matches the
// folder's own entries ("*", "*.*"), "." and ".." come first, as a DOS
// directory search reports them; the file lists skip those two entries.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "platform/paths.h"
#include "platform/system.h"

namespace zlv::plat {

namespace fs = std::filesystem;

namespace {

constexpr int kErrNotFound = 2;      // no such folder, or no match at the first call
constexpr int kErrNoMoreFiles = 18;  // the search has handed out every name

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool name_less(const std::string& a, const std::string& b) {
    const auto n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char x = lower_ascii(a[i]), y = lower_ascii(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

struct Search {
    std::mutex m;
    std::vector<std::string> names;
    size_t next = 0;
    bool active = false;
    std::atomic<int> last_errno{0};
};

Search& search_state() {
    static Search s;
    return s;
}

}  // namespace

bool dos_wildcard_match(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*" || pattern == "*") return true;
    // Greedy match with backtracking to the last '*'.
    size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lower_ascii(pattern[p]) == lower_ascii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<std::string> dos_list_files(const fs::path& folder, std::string_view pattern) {
    std::vector<std::string> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return out;
    for (auto end = fs::directory_iterator(); it != end; it.increment(ec)) {
        if (ec) break;
        if (!it->is_regular_file(ec)) continue;
        std::string name = it->path().filename().string();
        if (dos_wildcard_match(pattern, name)) out.push_back(std::move(name));
    }
    std::sort(out.begin(), out.end(), name_less);
    return out;
}

bool sys_find_file(std::string_view pattern, bool first, std::string& name) {
    auto& s = search_state();
    std::lock_guard lock(s.m);
    if (first) {
        s.names.clear();
        s.next = 0;
        s.active = true;
        fs::path mapped = map_path(pattern);
        // Built with append: assigning a short literal here trips a false
        // -Wrestrict report of g++ 12 at -O2.
        std::string name_pattern;
        name_pattern.append(mapped.filename().native());
        if (name_pattern.empty()) name_pattern.push_back('*');
        fs::path folder = resolve_mapped(mapped.parent_path());
        std::error_code ec;
        if (fs::is_directory(folder, ec)) {
            if (dos_wildcard_match(name_pattern, ".")) s.names.emplace_back(".");
            if (dos_wildcard_match(name_pattern, "..")) s.names.emplace_back("..");
            auto files = dos_list_files(folder, name_pattern);
            s.names.insert(s.names.end(), files.begin(), files.end());
        }
        if (s.names.empty()) {
            s.active = false;
            s.last_errno = kErrNotFound;
            return false;
        }
    }
    if (!s.active || s.next >= s.names.size()) {
        s.active = false;
        s.last_errno = kErrNoMoreFiles;
        return false;
    }
    name = s.names[s.next++];
    s.last_errno = 0;
    return true;
}

int sys_last_errno() { return search_state().last_errno; }

}  // namespace zlv::plat
