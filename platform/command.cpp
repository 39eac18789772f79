// The command processor stand-in: the few command lines the system builds
// (folder listings, copies, deletions, the print batch file), parsed and
// carried out with std::filesystem and fork/exec. No line ever reaches a
// shell; the accepted forms are listed in system.h.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/system.h"
#include "platform/units.h"
#include "platform/whole_file.h"

namespace zlv::plat {

namespace fs = std::filesystem;

namespace {

constexpr int kRefused = -1;  // the command cannot be run
constexpr int kOk = 0;
constexpr int kFailed = 1;    // the command ran and failed (nothing matched, a copy failed)
constexpr size_t kMaxBatchArgs = 8;

using Tokens = std::vector<std::string>;

char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper(std::string_view s) {
    std::string u(s);
    std::transform(u.begin(), u.end(), u.begin(), upper_ascii);
    return u;
}

bool iequal(std::string_view a, std::string_view b) { return upper(a) == upper(b); }

bool has_wildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// Splits the line at blanks; ">" and ">>" are tokens of their own. Control
// characters and anything outside printable ASCII refuse the line.
std::optional<Tokens> tokenize(std::string_view line) {
    if (auto nul = line.find('\0'); nul != std::string_view::npos) line = line.substr(0, nul);
    Tokens out;
    std::string cur;
    auto flush = [&] {
        if (!cur.empty()) out.push_back(std::move(cur));
        cur.clear();
    };
    for (size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == ' ' || c == '\t') {
            flush();
        } else if (c == '>') {
            flush();
            if (i + 1 < line.size() && line[i + 1] == '>') {
                out.emplace_back(">>");
                ++i;
            } else {
                out.emplace_back(">");
            }
        } else if (c < 0x20 || c >= 0x7F) {
            return std::nullopt;
        } else {
            cur += static_cast<char>(c);
        }
    }
    flush();
    return out;
}

// Characters a name token may hold: those of plain names, folder
// separators, the drive colon and the wildcards. Shell syntax (; | & ` $(
// quotes, < and the like) has no meaning here and is refused outright.
bool safe_token(std::string_view t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               std::string_view("_-.$&!%#\\/:*?").find(c) != std::string_view::npos;
    });
}

bool inside_home(const fs::path& p) {
    const fs::path n = p.lexically_normal();
    const fs::path& home = home_dir();
    return std::mismatch(home.begin(), home.end(), n.begin(), n.end()).first == home.end();
}

// A name token mapped to a host path; nothing when it is unsafe, climbs
// with "..", leaves the home folder, or has wildcards in its folder part.
std::optional<fs::path> map_token(std::string_view t) {
    if (!safe_token(t)) return std::nullopt;
    size_t start = 0;
    while (start <= t.size()) {
        size_t end = t.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = t.size();
        const std::string_view part = t.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (end < t.size() && has_wildcard(part)) return std::nullopt;
        start = end + 1;
    }
    fs::path p = map_path(t);
    if (!inside_home(p)) return std::nullopt;
    return p;
}

bool ends_with_separator(std::string_view t) { return !t.empty() && (t.back() == '\\' || t.back() == '/'); }

bool is_dir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// A flag token "/x" of the allowed set (letter case ignored); the set holds
// the flag letters without the slash.
bool is_flag(std::string_view t, std::initializer_list<std::string_view> allowed) {
    if (t.size() < 2 || t.front() != '/') return false;
    const std::string u = upper(t.substr(1));
    return std::any_of(allowed.begin(), allowed.end(), [&](std::string_view a) { return u == upper(a); });
}

bool is_nul_device(std::string_view t) { return iequal(t, "NUL") || iequal(t, "NUL:"); }

// The folder and name pattern a token names; a folder alone means all of it.
struct Selection {
    fs::path folder;
    std::string pattern;
    bool names_folder = false;  // the token itself is a folder
};

Selection select(const fs::path& mapped, std::string_view token) {
    const std::string name = mapped.filename().string();
    if (ends_with_separator(token) || name.empty()) return {resolve_mapped(mapped), "*", true};
    if (!has_wildcard(name)) {
        fs::path whole = resolve_mapped(mapped);
        if (is_dir(whole)) return {whole, "*", true};
    }
    return {resolve_mapped(mapped.parent_path()), name, false};
}

// Folders of `folder` matching the pattern (DIR without /a:-d lists them).
std::vector<std::string> list_folders(const fs::path& folder, std::string_view pattern) {
    std::vector<std::string> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return out;
    for (auto end = fs::directory_iterator(); it != end; it.increment(ec)) {
        if (ec) break;
        if (!it->is_directory(ec)) continue;
        std::string name = it->path().filename().string();
        if (dos_wildcard_match(pattern, name)) out.push_back(std::move(name));
    }
    return out;
}

// Where output of ">" / ">>" goes: NUL discards, else a file in the home folder.
struct Redirect {
    bool present = false;
    bool append = false;
    bool discard = false;
    fs::path file;
};

// Takes a redirection off the end of the tokens; false when it is malformed.
bool take_redirect(Tokens& t, Redirect& r) {
    const auto it = std::find_if(t.begin(), t.end(), [](const std::string& s) { return s == ">" || s == ">>"; });
    if (it == t.end()) return true;
    if (std::next(it) == t.end() || std::next(it, 2) != t.end()) return false;  // exactly one target, last
    r.present = true;
    r.append = *it == ">>";
    const std::string target = *std::next(it);
    if (target == ">" || target == ">>") return false;
    if (is_nul_device(target)) {
        r.discard = true;
    } else {
        auto mapped = map_token(target);
        if (!mapped || has_wildcard(target) || ends_with_separator(target)) return false;
        r.file = resolve_mapped(*mapped);
    }
    t.erase(it, t.end());
    return true;
}

// ---- DIR ------------------------------------------------------------------

int run_dir(Tokens args) {
    Redirect r;
    if (!take_redirect(args, r)) return kRefused;
    bool files_only = false;
    std::optional<std::string> pattern;
    for (const auto& a : args) {
        if (is_flag(a, {"a:-d", "a-d"})) files_only = true;
        else if (is_flag(a, {"b", "o", "on", "o:n"})) continue;
        else if (!pattern && a.front() != '/') pattern = a;
        else if (!pattern && a.size() > 2 && a.find('/', 1) != std::string::npos) pattern = a;  // "/ZELVAROX32/..."
        else return kRefused;
    }
    auto mapped = map_token(pattern.value_or("*"));
    if (!mapped) return kRefused;
    const Selection sel = select(*mapped, pattern.value_or("*"));

    std::vector<std::string> names = dos_list_files(sel.folder, sel.pattern);
    if (!files_only) {
        auto folders = list_folders(sel.folder, sel.pattern);
        names.insert(names.end(), folders.begin(), folders.end());
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            const std::string ua = upper(a), ub = upper(b);
            return ua != ub ? ua < ub : a < b;
        });
    }
    std::string text;
    for (const auto& n : names) {
        text += n;
        text += '\n';
    }
    if (!r.present) {
        std::cout << text << std::flush;
    } else if (!r.discard) {
        std::ofstream out(r.file, std::ios::binary | (r.append ? std::ios::app : std::ios::trunc));
        if (!out) return kFailed;
        out << text;
        if (!out.flush()) return kFailed;
    }
    return names.empty() ? kFailed : kOk;
}

// ---- COPY -----------------------------------------------------------------

// One part (name or extension) of a target built from a template.
std::string template_part(std::string_view tpl, std::string_view src) {
    std::string out;
    size_t k = 0;
    for (char c : tpl) {
        if (c == '*') {
            if (k < src.size()) out += src.substr(k);
            k = src.size();
        } else if (c == '?') {
            if (k < src.size()) out += src[k];
            ++k;
        } else {
            out += c;
            ++k;
        }
    }
    return out;
}

// The target name of `name` under a wildcard template: name and extension
// parts are built separately ("QCON*.000" turns QCONTEMP.OUT into
// QCONTEMP.000, "*.OUT" turns QCONTEMP.000 into QCONTEMP.OUT).
std::string apply_template(std::string_view tpl, std::string_view name) {
    const size_t tdot = tpl.rfind('.');
    if (tdot == std::string_view::npos) return template_part(tpl, name);
    const size_t ndot = name.rfind('.');
    const std::string_view nbase = ndot == std::string_view::npos ? name : name.substr(0, ndot);
    const std::string_view next = ndot == std::string_view::npos ? std::string_view() : name.substr(ndot + 1);
    std::string out = template_part(tpl.substr(0, tdot), nbase);
    const std::string ext = template_part(tpl.substr(tdot + 1), next);
    if (!ext.empty()) out += '.' + ext;
    return out;
}

bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

int run_copy(Tokens args) {
    Redirect r;
    if (!take_redirect(args, r)) return kRefused;
    if (r.present && !r.discard) return kRefused;
    std::vector<std::string> names;
    for (const auto& a : args) {
        if (is_flag(a, {"y", "-y", "b", "v"})) continue;
        if (a.front() == '/' && a.find('/', 1) == std::string::npos) return kRefused;  // unknown flag
        names.push_back(a);
    }
    if (names.empty() || names.size() > 2) return kRefused;
    auto from = map_token(names[0]);
    auto to = map_token(names.size() == 2 ? names[1] : std::string("\\ZELVAROX32\\"));
    if (!from || !to) return kRefused;

    const Selection src = select(*from, names[0]);
    const std::vector<std::string> files = dos_list_files(src.folder, src.pattern);
    if (files.empty()) return kFailed;

    const std::string to_token = names.size() == 2 ? names[1] : std::string("\\ZELVAROX32\\");
    const std::string to_name = to->filename().string();
    fs::path dest_folder;
    enum class Kind { Folder, Template, File } kind;
    if (ends_with_separator(to_token) || to_name.empty() || is_dir(resolve_mapped(*to))) {
        kind = Kind::Folder;
        dest_folder = resolve_mapped(*to);
    } else {
        kind = has_wildcard(to_name) ? Kind::Template : Kind::File;
        dest_folder = resolve_mapped(to->parent_path());
    }
    if (!is_dir(dest_folder)) return kFailed;
    if (kind == Kind::File && files.size() > 1) return kFailed;  // no concatenation

    int status = kOk;
    for (const auto& f : files) {
        std::string target = kind == Kind::Folder ? f : kind == Kind::Template ? apply_template(to_name, f) : to_name;
        if (!is_plain_name(target)) return kFailed;
        const fs::path s = src.folder / f;
        const fs::path d = resolve_mapped(dest_folder / target);
        if (same_file(s, d)) return kFailed;
        if (!copy_whole(s, d)) status = kFailed;
    }
    return status;
}

// ---- DEL ------------------------------------------------------------------

int run_del(Tokens args) {
    Redirect r;
    if (!take_redirect(args, r)) return kRefused;
    if (r.present && !r.discard) return kRefused;
    std::vector<fs::path> targets;
    std::vector<std::string> tokens;
    for (const auto& a : args) {
        if (is_flag(a, {"q", "f"})) continue;
        if (a.front() == '/' && a.find('/', 1) == std::string::npos) return kRefused;
        auto mapped = map_token(a);
        if (!mapped) return kRefused;
        targets.push_back(*mapped);
        tokens.push_back(a);
    }
    if (targets.empty()) return kRefused;
    int status = kOk;
    for (size_t i = 0; i < targets.size(); ++i) {
        const Selection sel = select(targets[i], tokens[i]);
        if (sel.names_folder) {  // never empties a folder
            status = kFailed;
            continue;
        }
        for (const auto& f : dos_list_files(sel.folder, sel.pattern)) {
            std::error_code ec;
            fs::remove(sel.folder / f, ec);
            if (ec) status = kFailed;
        }
    }
    return status;
}

// ---- the batch folder -----------------------------------------------------

// The program a first token names when it is a file of the BATCH folder.
std::optional<fs::path> batch_program(std::string_view token) {
    auto mapped = map_token(token);
    if (!mapped || has_wildcard(token)) return std::nullopt;
    const fs::path rel = mapped->lexically_normal().lexically_relative(home_dir());
    std::vector<std::string> parts;
    for (const auto& p : rel) parts.push_back(p.string());
    if (parts.size() != 2 || !iequal(parts[0], "BATCH") || !is_plain_name(parts[1])) return std::nullopt;
    return resolve_mapped(*mapped);
}

int run_program(const fs::path& program, const Tokens& args) {
    std::error_code ec;
    if (!fs::is_regular_file(program, ec) || ::access(program.c_str(), X_OK) != 0) return kRefused;
    RunOptions options;
    options.cwd = home_dir();
    const int status = sys_run_program(program.string(), args, options);
    return status == kNotRun ? kRefused : status;
}

int run_batch(const fs::path& program, const Tokens& args) {
    if (args.size() > kMaxBatchArgs) return kRefused;
    for (const auto& a : args)
        if (!is_plain_name(a)) return kRefused;
    return run_program(program, args);
}

int run_tokens(const Tokens& tokens) {
    const std::string word = upper(tokens.front());
    Tokens args(tokens.begin() + 1, tokens.end());
    if (word == "DIR") return run_dir(std::move(args));
    if (word == "COPY") return run_copy(std::move(args));
    if (word == "DEL") return run_del(std::move(args));
    if (auto program = batch_program(tokens.front())) return run_batch(*program, args);
    return kRefused;
}

}  // namespace

int sys_run_command(std::string_view command) {
    auto tokens = tokenize(command);
    if (!tokens || tokens->empty()) return kRefused;
    // A command reads and writes files by name: it sees what the units
    // wrote, and the units see what it changed.
    io::flush_files();
    const int status = run_tokens(*tokens);
    io::files_changed();
    return status;
}

}  // namespace zlv::plat
