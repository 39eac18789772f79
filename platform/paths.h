// DOS-style paths of the system mapped onto the working folder.
//
// "\" becomes "/", a drive prefix ("C:") is dropped, and the absolute
// "\ZELVAROX32\" (or "/ZELVAROX32/") means the working folder, the
// program's home (it holds DATA/, USER/, ...). Other absolute paths are
// taken as they are. Names keep their upper case; opening an existing file
// falls back to a case-insensitive match of every missing folder level and
// of the name, so that a path the program upper-cased still finds
// "/data/Runs/eta.grd".
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zlv::plat {

// The working folder (the current directory at start).
const std::filesystem::path& home_dir();
void set_home_dir(const std::filesystem::path& dir);  // tests

// Maps a system path to a host path (no file-system access). Blanks around
// the name and anything from a NUL on are not part of it (fixed-length
// names); an empty name is the home folder.
std::filesystem::path map_path(std::string_view dos_path);
// Maps and, when the mapped file does not exist, looks for a file of the
// same name in any letter case in the same folder (each folder level too).
std::filesystem::path resolve_existing(std::string_view dos_path);
// The same lookup for a host path that is already mapped.
std::filesystem::path resolve_mapped(const std::filesystem::path& mapped);

// True when a name as the user gave it is a path of its own rather than a
// name to look up in a folder: it holds a folder separator (a backslash or
// "/") or a drive (":").
bool names_a_path(std::string_view name);

// True for a plain file name: letters, digits, '_', '-', '.', '$', '&', '!',
// '%', '#' only, no folder part, not "." and no "..", at most 64
// characters. This is the one check for names the program builds from
// words of the language or reads from outside (macros, pages, lists, help
// words, maps, frames): they pass it before they become part of a path.
// A name the user typed as a path at the file-name prompt is not such a
// name (names_a_path).
bool is_plain_name(std::string_view name);

}  // namespace zlv::plat

namespace zlv::plat {

// DOS wildcard match of one name: '*' any run, '?' one character, letter
// case ignored; "*.*" matches every name, with or without an extension.
bool dos_wildcard_match(std::string_view pattern, std::string_view name);
// The regular files (and links to them) of `folder` whose names match the
// wildcard pattern, bare names in name order (letter case ignored).
// An unreadable or missing folder gives an empty list.
std::vector<std::string> dos_list_files(const std::filesystem::path& folder,
                                        std::string_view pattern);

}  // namespace zlv::plat
