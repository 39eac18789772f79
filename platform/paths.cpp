// Mapping of the system's DOS-style paths onto the working folder, and the
// case-insensitive lookup of existing files.
//
// Fixed-length names arrive with trailing blanks (and sometimes a NUL after
// the text); as on a DOS file system, blanks around a name and everything
// from a NUL on are not part of the name.
#include "platform/paths.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace zlv::plat {

namespace fs = std::filesystem;

namespace {

// The home folder, chosen at first use unless a test set it.
struct HomeState {
    std::mutex m;
    std::optional<fs::path> dir;
};

HomeState& home_state() {
    static HomeState s;
    return s;
}

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
    return true;
}

// The name as the system means it: cut at a NUL, blanks around it dropped.
std::string_view trimmed(std::string_view s) {
    if (auto nul = s.find('\0'); nul != std::string_view::npos) s = s.substr(0, nul);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The entry of `dir` whose name equals `name` in any letter case (the first in
// name order when several do), or nothing.
std::optional<fs::path> find_any_case(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return std::nullopt;
    std::vector<std::string> hits;
    for (const auto& entry : it) {
        std::string n = entry.path().filename().string();
        if (iequal(n, name)) hits.push_back(std::move(n));
    }
    if (hits.empty()) return std::nullopt;
    std::sort(hits.begin(), hits.end());
    return dir / hits.front();
}

}  // namespace

const fs::path& home_dir() {
    auto& s = home_state();
    std::lock_guard lock(s.m);
    if (!s.dir) {
        std::error_code ec;
        fs::path cur = fs::current_path(ec);
        s.dir = ec ? fs::path("/") : cur;
    }
    return *s.dir;
}

void set_home_dir(const fs::path& dir) {
    auto& s = home_state();
    std::lock_guard lock(s.m);
    std::error_code ec;
    fs::path abs = fs::absolute(dir, ec);
    if (ec) abs = dir;
    abs = abs.lexically_normal();
    if (abs.has_relative_path() && abs.filename().empty()) abs = abs.parent_path();
    s.dir = abs;
}

fs::path map_path(std::string_view dos_path) {
    std::string p(trimmed(dos_path));
    std::replace(p.begin(), p.end(), '\\', '/');
    // A drive prefix means nothing here.
    if (p.size() >= 2 && p[1] == ':' &&
        ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')))
        p.erase(0, 2);

    constexpr std::string_view kHome = "/ZELVAROX32";
    if (p.size() >= kHome.size() && iequal(std::string_view(p).substr(0, kHome.size()), kHome) &&
        (p.size() == kHome.size() || p[kHome.size()] == '/')) {
        std::string rest = p.substr(kHome.size());
        while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
        return rest.empty() ? home_dir() : home_dir() / rest;
    }
    if (!p.empty() && p.front() == '/') return fs::path(p);
    if (p.empty()) return home_dir();
    return home_dir() / p;
}

fs::path resolve_existing(std::string_view dos_path) { return resolve_mapped(map_path(dos_path)); }

fs::path resolve_mapped(const fs::path& mapped) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(mapped, ec))) return mapped;

    // Walk from the home folder when the path lies below it, else from the
    // root, matching each missing level in any letter case.
    const fs::path& home = home_dir();
    fs::path base;
    std::vector<fs::path> parts;
    auto [hend, mit] = std::mismatch(home.begin(), home.end(), mapped.begin(), mapped.end());
    if (hend == home.end()) {
        base = home;
        for (; mit != mapped.end(); ++mit) parts.push_back(*mit);
    } else {
        base = mapped.root_path();
        for (const auto& part : mapped.relative_path()) parts.push_back(part);
    }

    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string name = parts[i].string();
        if (name.empty() || name == ".") continue;
        fs::path exact = base / parts[i];
        if (name == ".." || fs::exists(fs::symlink_status(exact, ec))) {
            base = exact;
            continue;
        }
        auto hit = find_any_case(base, name);
        if (!hit) {
            // Nothing of that name: the rest stays as it was given.
            for (size_t j = i; j < parts.size(); ++j) base /= parts[j];
            return base;
        }
        base = *hit;
    }
    return base;
}

bool names_a_path(std::string_view name) {
    return name.find_first_of("\\/:") != std::string_view::npos;
}

bool is_plain_name(std::string_view name) {
    if (name.empty() || name.size() > 64 || name == "." || name.find("..") != std::string_view::npos)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.' || c == '$' || c == '&' || c == '!' || c == '%' ||
               c == '#';
    });
}

}  // namespace zlv::plat
