// The fuzz entry of the command-line reader: the input is alias definition
// lines, a NUL byte, then command lines as a macro file or the keyboard
// gives them (without a NUL, all of it is command lines). Each line is cut
// into its CMDREC words, tokenised (CHSTRP), passed through the history
// (LSTCMD: listing, repeat, show or record in "CMDS.LST") and split at "&"
// into statements whose aliases are expanded with the input's definitions.
// Used by the libFuzzer target (fuzz_command_line.cpp) and the replay test.
//
// Everything but the history works on memory; the history file of the
// previous input is deleted, so every input starts from the same state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/blocks.h"
#include "common/constants.h"
#include "common/text.h"
#include "control/alias.h"
#include "control/command_line.h"
#include "control/run_state.h"
#include "fuzz/fuzz_home.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/units.h"
#include "platform/window.h"

namespace zlv::fuzz {

inline constexpr std::size_t kCommandLineMaxInput = 1 << 16;
// Command lines run per input: a few more than the history keeps (21).
inline constexpr int kCommandLineMaxLines = 24;

inline const FuzzHome& command_line_home() {
    static const FuzzHome home("zlv-fuzz-cmd-");
    static const bool ready = [] {
        const FuzzHome& h = home;
        namespace fs = std::filesystem;
        fs::create_directories(h.dir() / "DATA");
        std::error_code ec;
        fs::copy_file(fs::path(ZLV_SOURCE_DIR) / "data" / "DATA" / "MESSAGES.FTN",
                      h.dir() / "DATA" / "MESSAGES.FTN", ec);
        if (ec) std::ofstream(h.dir() / "DATA" / "MESSAGES.FTN", std::ios::binary)
                    << std::string(77 * 400, ' ');
        plat::window_reset();
        return true;
    }();
    (void)ready;
    return home;
}

// The lines of TEXT as the record reader gives them: split at LF, a CR
// before the LF dropped.
inline std::vector<std::string_view> text_lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view l = text.substr(0, lf);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        out.push_back(l);
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return out;
}

inline int command_line_one(const uint8_t* data, std::size_t size) {
    if (size > kCommandLineMaxInput) return 0;
    const auto& home = command_line_home();
    io::close_all();
    plat::set_home_dir(home.dir());
    plat::sys_set_fast_clock(true);
    reset_run_state();
    std::error_code ec;
    std::filesystem::remove(home.dir() / std::string(kHistoryFile), ec);
    std::filesystem::remove(home.dir() / std::string(kHistoryCopyFile), ec);
    set_fuzz_screen();
    SCRNGEO.NROWS2 = 54;
    plat::kbd_use_script(std::string(64, '\r'));

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = text.find('\0');
    std::vector<AliasDef> table;
    if (nul != std::string_view::npos) {
        int n = 0;
        for (std::string_view l : text_lines(text.substr(0, nul))) {
            AliasDef d = parse_alias_line(l, "FUZZ", ++n);
            if (!d.name.blank()) table.push_back(std::move(d));
        }
    }
    const std::string_view commands = nul == std::string_view::npos ? text : text.substr(nul + 1);

    std::array<Word, kLineWords> line{};
    std::array<Delim, kLineWords> ldel{};
    std::array<Word, kGroupWords> group{};
    std::array<Delim, kGroupWords> gdel{};
    try {
        int count = 0;
        for (std::string_view l : text_lines(commands)) {
            if (++count > kCommandLineMaxLines) break;
            CLRCMD(line, ldel, kLineWords);
            parse_cmdrec(l, line, ldel);
            CHSTRP(line, ldel, line, ldel, kLineWords);
            int32_t ier = 0;
            LSTCMD(line, ldel, (count & 1) != 0 ? 1 : 9999, ier);
            if (ier != 0) continue;
            // The statements from the last to the first, split after "&".
            int n = kLineWords;
            while (n > 0 && line[std::size_t(n - 1)].blank() && ldel[std::size_t(n - 1)].blank()) --n;
            int end = n;
            for (int pos = n; pos >= 1; --pos) {
                if (pos != 1 && ldel[std::size_t(pos - 2)] != "&") continue;
                const int m = end - pos + 1;
                CLRCMD(group, gdel, kGroupWords);
                for (int k = 0; k < m; ++k) {
                    group[std::size_t(k)] = line[std::size_t(pos - 1 + k)];
                    gdel[std::size_t(k)] = ldel[std::size_t(pos - 1 + k)];
                }
                end = pos - 1;
                int32_t nout = -1;
                expand_aliases(table, group, gdel, kGroupWords, m, nout);
                if (nout < 0 || nout > kGroupWords) std::abort();  // outside the statement's room
            }
        }
    } catch (const plat::KeySourceEnded&) {
        // More key waits than scripted keys: the run would end here.
    }
    io::close_all();
    return 0;
}

}  // namespace zlv::fuzz
