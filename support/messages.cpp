// Numbered messages of "DATA\MESSAGES.FTN" and the error reporters built on
// them: GETMSG fetches message n, WTZLVMSG shows it on a console text row,
// WRTMSG on a row of the 25-row model, RDERR reports file errors and
// PARSERR word-splitting errors.
//
// Message n is the 77 bytes at byte offset 77(n - 1) of the file, read as
// direct record n of length 77 on unit 18. Lines are composed by the pure
// helpers below (78 columns, column c at index c - 1), then drawn.
//
// Blocks: MODEFLG (MENUON), SCRNGEO (NROWS, NROWS2).
#include "support/messages.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/blocks.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "platform/window.h"
#include "support/console.h"
#include "support/dirikeys.h"
#include "support/runlog.h"

namespace zlv {

namespace {

constexpr int kUnitMessages = 18;
constexpr int kRecordLength = 77;
constexpr int kLineLength = 78;
constexpr int16_t kCloseFile = 999;
constexpr std::string_view kMessageFile = "DATA\\MESSAGES.FTN";

// Message numbers.
constexpr int16_t kMsgLeadIn = 1;            // lead-in of a word-splitting error
constexpr int16_t kMsgSplitHeader = 16;      // word-splitting diagnosis
constexpr int16_t kMsgSplitA = 17;
constexpr int16_t kMsgSplitB = 18;
constexpr int16_t kMsgSplitC = 19;
constexpr int16_t kMsgHitEnter = 24;         // wait prompt of WRTMSG
constexpr int16_t kMsgReadError = 98;        // file read error
constexpr int16_t kMsgKeyPromptSameRow = 119;
constexpr int16_t kMsgEndOfFile = 245;       // unexpected end of file
constexpr int16_t kMsgKeyPromptNextRow = 251;
constexpr int16_t kMsgOffendingText = 325;

constexpr int kSuffixLength = 35;

// The key prompt of WTZLVMSG, kept between calls.
struct Suffix {
    std::string text = std::string(kSuffixLength, ' ');
    std::size_t length = 0;
};
Suffix g_suffix;

std::size_t trimmed_length(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
    return n;
}

bool is_blank(std::string_view s) { return trimmed_length(s) == 0; }

// Writes s into line from 1-based column col, cut at column last.
void place(std::string& line, std::size_t col, std::string_view s, std::size_t last) {
    if (col < 1) return;
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::size_t c = col + i;
        if (c > last || c > line.size()) break;
        line[c - 1] = s[i];
    }
}

std::string fetch(int16_t n, std::size_t width) {
    std::string t(width, ' ');
    GETMSG(n, std::span<char>(t.data(), t.size()));
    return t;
}

// What is known of the message file. A problem that keeps a
// message from being shown is drawn on the console every time; a problem
// goes into the run log once, as long as no other problem came between.
struct MessageFile {
    std::string logged;    // the problem last written to the run log
    bool unread = false;   // the last fetch found no text for its message
    bool missing = false;  // ... because the file could not be opened or read
};
MessageFile g_file;

// True when the problem is new to the run log (and now written there).
bool log_problem(const std::string& problem) {
    if (g_file.logged == problem) return false;
    g_file.logged = problem;
    runlog(" MESSAGE FILE DATA\\MESSAGES.FTN " + problem);
    return true;
}

// The two bottom rows of the window, in red: what is wrong with the file,
// then what follows from it. No key is read.
void draw_problem(const std::string& problem, const std::string& detail) {
    const int rows = SCRNGEO.NROWS > 0 ? SCRNGEO.NROWS : plat::framebuffer().height / plat::kCellH;
    std::string first = "MESSAGE FILE DATA\\MESSAGES.FTN " + problem;
    std::string second = detail;
    first.resize(78, ' ');
    second.resize(78, ' ');
    plat::gfx_set_color_rgb(kBlack);  // what an earlier display left there
    plat::gfx_rectangle(3, 0, plat::kCellH * (rows - 2), 78 * plat::kCellW - 1, plat::kCellH * rows - 1);
    plat::gfx_set_color_rgb(kRed);
    plat::gfx_move_to(0, plat::kCellH * (rows - 2));
    plat::gfx_out_text(first);
    plat::gfx_move_to(0, plat::kCellH * (rows - 1));
    plat::gfx_out_text(second);
    BEEP();
    plat::gfx_set_color_rgb(kWhite);
}

// GETMSG's own error display when message N cannot be had: at every such
// message on the console, once in the run log. A message that could not
// be shown asks for no key.
void message_file_error(std::span<char> text, const std::string& problem, int16_t n) {
    g_file.unread = g_file.missing = true;
    log_problem(problem);
    draw_problem(problem, "MESSAGE NUMBER" + io::fmt_i(n, 5) + " CANNOT BE SHOWN");
    std::fill(text.begin(), text.end(), ' ');
}

// A damaged file that can still be read: said once on the console and in
// the run log; its messages are shown as they are.
void report_damage(const std::string& problem) {
    if (log_problem(problem)) draw_problem(problem, "MESSAGES MAY BE WRONG OR BLANK");
}

// An opened message file that cannot be what it should: whole records of
// 77 characters. Empty when it looks right.
std::string damage_of_open_file() {
    const int64_t bytes = io::file_size(kUnitMessages);
    if (bytes <= 0) return "IS DAMAGED: IT IS EMPTY";
    if (bytes % kRecordLength != 0)
        return "IS DAMAGED: " + std::to_string(bytes) + " BYTES, NOT WHOLE MESSAGES";
    return {};
}

// A record holding control characters other than NUL is damaged text.
bool record_damaged(std::span<const char> rec) {
    return std::any_of(rec.begin(), rec.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return (c != 0 && c < 32) || c == 127;
    });
}

}  // namespace

void reset_message_file_reports() { g_file = MessageFile{}; }

// ---- line composition ---------------------------------------------------------

// An empty MESSAGE (size 0) stands for "no message": the insert starts at
// column 1. Otherwise it starts two blanks after the trimmed message text.
std::string wtzlvmsg_line(std::string_view message, std::string_view insert) {
    std::string line(kLineLength, ' ');
    int len = -2;
    if (!message.empty()) {
        std::string_view m = message.substr(0, std::min<std::size_t>(message.size(), kRecordLength));
        len = int(trimmed_length(m));
        place(line, 1, m.substr(0, std::size_t(len)), kLineLength);
    }
    if (!is_blank(insert)) place(line, std::size_t(len + 3), insert, kLineLength);
    return line;
}

std::string wtzlvmsg_append_suffix(std::string_view line, std::string_view suffix, bool& fits) {
    std::string out(line.substr(0, std::min<std::size_t>(line.size(), kLineLength)));
    out.resize(kLineLength, ' ');
    const std::size_t len = trimmed_length(out);
    const std::size_t slen = trimmed_length(suffix);
    fits = slen + len < std::size_t(kLineLength);
    if (fits) place(out, len + 1, suffix, kLineLength);
    return out;
}

std::string wrtmsg_line(std::string_view message, std::string_view insert, int16_t nchr) {
    std::string line(kLineLength, ' ');
    place(line, 1, message.substr(0, std::min<std::size_t>(message.size(), kRecordLength)),
          kRecordLength);
    if (nchr > 0) {
        std::size_t l = std::min<std::size_t>(kRecordLength, trimmed_length(line) + 2);
        if (l <= 2) l = 1;
        std::string_view ins = insert.substr(0, std::min<std::size_t>(insert.size(), std::size_t(nchr)));
        place(line, l, ins, kRecordLength);
    }
    line[kLineLength - 1] = '\0';  // at most 77 characters are drawn
    return line;
}

std::string rderr_insert(std::string_view routine, std::string_view file, int16_t ierr) {
    std::string ins(file.substr(0, std::min<std::size_t>(20, trimmed_length(file))));
    ins += ' ';
    std::string r(routine.substr(0, std::min<std::size_t>(routine.size(), 8)));
    r.resize(8, ' ');
    ins += r;
    if (ierr != -1) {
        ins += ' ';
        ins += io::fmt_i(ierr, 4, 4);
    }
    ins.resize(34, ' ');
    return ins;
}

// ---- GETMSG -----------------------------------------------------------------------

std::string message_text(int16_t n) {
    std::array<char, 80> t{};  // a whole row, room for the file's own complaints
    GETMSG(n, t);
    std::string s(t.data(), t.size());
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

void GETMSG(int16_t n, std::span<char> text) {
    if (n == kCloseFile) {
        if (io::is_open(kUnitMessages)) io::close(kUnitMessages);
        return;
    }
    if (!io::is_open(kUnitMessages)) {
        io::OpenSpec spec;
        spec.file = std::string(kMessageFile);
        spec.status = io::Status::Old;
        spec.access = io::Access::Direct;
        spec.form = io::Form::Unformatted;
        spec.recl = kRecordLength;
        spec.read_only = true;
        int st = io::open(kUnitMessages, spec);
        if (st != io::kOk) {
            if (io::is_open(kUnitMessages)) io::close(kUnitMessages);
            message_file_error(text,
                               st == io::kErrNotFound ? std::string("IS MISSING: NO MESSAGE CAN BE SHOWN")
                                                      : "CANNOT BE OPENED (STATUS " + std::to_string(st) + ")",
                               n);
            return;
        }
        if (const std::string damage = damage_of_open_file(); !damage.empty()) report_damage(damage);
    }
    g_file.unread = g_file.missing = false;
    std::fill(text.begin(), text.end(), ' ');
    // Numbers outside the file give a blank text, quietly.
    if (n <= 0) return;
    std::array<char, kRecordLength> rec{};
    int st = io::read_record(kUnitMessages, n, std::span<char>(rec));
    if (st == io::kEof || st == io::kErrNoRecord) {
        g_file.unread = true;
        return;
    }
    if (st != io::kOk) {
        message_file_error(text, "CANNOT BE READ (STATUS " + std::to_string(st) + ")", n);
        return;
    }
    if (record_damaged(rec)) report_damage("IS DAMAGED: MESSAGE " + std::to_string(n) + " HOLDS CONTROL CHARACTERS");
    const std::size_t count = std::min<std::size_t>(kRecordLength, text.size());
    for (std::size_t i = 0; i < count; ++i) text[i] = rec[i] == '\0' ? ' ' : rec[i];
}

// ---- WTZLVMSG ---------------------------------------------------------------------

void WTZLVMSG(int16_t msgno, std::string_view text, int16_t row, int16_t mode) {
    plat::text_set_color_rgb(kYellow);
    int r = row;
    int w = mode;
    if (MODEFLG.MENUON) {
        // Rows counted upward from near the bottom of the menu screen.
        if (w == 2 && r == 2) w = 1;
        if (r == 0) r = 1;
        r = SCRNGEO.NROWS2 - 10 - r;
    }
    bool unshown = false;  // the message or its key prompt had no text in the file
    if (w == 2 || w == 4) {
        std::string s = fetch(w == 2 ? kMsgKeyPromptNextRow : kMsgKeyPromptSameRow, kSuffixLength);
        unshown = g_file.unread;
        GETMSG(kCloseFile, {});
        g_suffix.text = s;
        g_suffix.length = trimmed_length(s);
    }
    std::string message;
    if (msgno > 0) {
        message = fetch(msgno, kRecordLength);
        unshown = unshown || g_file.unread;
        GETMSG(kCloseFile, {});
    }
    std::string line = wtzlvmsg_line(message, text);
    if (w == 4) {
        bool fits = false;
        line = wtzlvmsg_append_suffix(line, g_suffix.text, fits);
        if (!fits) w = 1;
    }
    // A message that could not be shown asks for no key: its wait becomes
    // the 3-second pause of mode 1, and the key stays for what follows.
    if (unshown && (w == 2 || w == 3 || w == 4)) w = 1;
    const std::size_t len = trimmed_length(line);
    note_shown_message(std::string_view(line).substr(0, len));
    BLZLVLN(int16_t(r));
    CUZLVLN(int16_t(r));
    plat::text_set_color_rgb(kYellow);
    if (r == 0) {
        plat::text_write(std::string_view(line).substr(0, len));
    } else if (r > 0) {
        GRFTXT(int16_t(r + 1), 1, 2, std::string_view(line).substr(0, len));
    }
    switch (w) {
        case 1:
            TWAIT(-3);
            BLZLVLN(int16_t(r));
            break;
        case 2: {
            BLZLVLN(int16_t(r + 1));
            CUZLVLN(int16_t(r + 1));
            plat::text_set_color_rgb(kYellow);
            plat::text_write(g_suffix.text);
            KeyCode key;
            GETCHAR(0, key);
            BLZLVLN(int16_t(r));
            CUZLVLN(int16_t(r));
            BLZLVLN(int16_t(r + 1));
            CUZLVLN(int16_t(r + 1));
            break;
        }
        case 3:
        case 4: {
            KeyCode key;
            GETCHAR(0, key);
            BLZLVLN(int16_t(r));
            break;
        }
        case 5:
            TWAIT(-3);
            break;
        default:
            break;
    }
}

// ---- WRTMSG -----------------------------------------------------------------------

void WRTMSG(int16_t nrow, int16_t msgno, int16_t icolor, int16_t ibeep, int16_t iwait,
            std::string_view insert, int16_t nchr) {
    std::string message;
    if (msgno != 0) message = fetch(msgno, kLineLength);
    std::string line = wrtmsg_line(message, insert, nchr);
    if (is_blank(std::string_view(line).substr(0, kRecordLength))) {
        // No text found: say which message is missing (GETMSG has said it
        // already when the file itself is missing). No key is read: a
        // message that could not be shown asks for none.
        if (!(msgno != 0 && g_file.missing)) {
            const std::string problem = "HAS NO MESSAGE " + std::to_string(msgno);
            log_problem(problem);
            LOCATE(23, 0);
            std::string what = "MESSAGE FILE DATA\\MESSAGES.FTN IS DAMAGED";
            what.resize(43, ' ');
            WRTSTR(what, 43, 12, 0);
            plat::text_echo(what);
            LOCATE(24, 0);
            std::string which = "MESSAGE NUMBER" + io::fmt_i(msgno, 5) + " IS NOT IN IT";
            which.resize(40, ' ');
            WRTSTR(which, 40, 12, 0);
            plat::text_echo(which);
            BEEP();
        }
        GETMSG(kCloseFile, {});
        return;
    }
    int px = 0, py = 0;
    plat::gfx_get_position(px, py);
    LOCATE(int16_t(25 - nrow), 1);
    int32_t istat = 0;
    note_shown_message(line);
    CWRITE(line, icolor, istat);
    // Graphics text is not echoed by the window: a headless run's terminal
    // gets the message (and the key it waits for) here.
    plat::text_echo(std::string_view(line).substr(0, trimmed_length(line)));
    if (ibeep == 1) BEEP();
    if (iwait == 1) {
        int r2 = 26 - nrow;
        if (r2 > 24) r2 -= 2;
        std::string prompt = fetch(kMsgHitEnter, kLineLength);
        LOCATE(int16_t(r2), 0);
        CWRITE(prompt, icolor, istat);
        plat::text_echo(std::string_view(prompt).substr(0, trimmed_length(prompt)));
        int32_t k = 0;
        int16_t ext = 0;
        do {
            DIRIKEYS(k, ext);
        } while (!(k == 13 && ext == 0));
        KeyCode key;
        GETCHAR(0, key);
        CLRMSG(nrow);
        CLRMSG(int16_t(25 - r2));
    }
    plat::gfx_move_to(px, py);
    GETMSG(kCloseFile, {});
}

// ---- RDERR, PARSERR ---------------------------------------------------------------

std::string rderr_log_line(std::string_view routine, std::string_view file, int16_t ierr) {
    std::string name(file.substr(0, trimmed_length(file)));
    if (name.empty()) name = "(NO NAME)";
    return " FILE ERROR: " + name + ": " + io::status_text(ierr) + " (" +
           std::string(routine.substr(0, trimmed_length(routine))) + ")";
}

// The console line names the file, the routine and the status, then the
// status in words; the run log has the same.
void RDERR(std::string_view routine, std::string_view file, int16_t ierr) {
    runlog(rderr_log_line(routine, file, ierr));
    std::string insert = rderr_insert(routine, file, ierr);
    insert.resize(trimmed_length(insert));
    insert += " - " + io::status_text(ierr);
    WTZLVMSG(ierr == -1 ? kMsgEndOfFile : kMsgReadError, insert, 0, 1);
}

// The diagnosis line: message 16, then the messages the code names, each
// without its trailing blanks and one blank apart, so that all of them
// stay on the row.
void PARSERR(char code, std::string_view text) {
    std::string diagnosis = fetch(kMsgSplitHeader, 80);
    diagnosis.resize(trimmed_length(diagnosis));
    auto add = [&](int16_t n) {
        std::string m = fetch(n, 80);
        diagnosis += ' ';
        diagnosis += m.substr(0, trimmed_length(m));
    };
    if (code == '1' || code == '4' || code == '5') add(kMsgSplitA);
    if (code == '2' || code == '4') add(kMsgSplitB);
    if (code == '3' || code == '5') add(kMsgSplitC);
    GETMSG(kCloseFile, {});
    int32_t istat = 0;
    LOCATE(21, 0);
    CWRITE(diagnosis, 15, istat);
    plat::text_echo(diagnosis);

    std::string lead = fetch(kMsgOffendingText, 80);
    std::string line = lead.substr(0, trimmed_length(lead));
    line += text;
    line.resize(80, ' ');
    WRTMSG(3, kMsgLeadIn, 14, 1, 1, line, int16_t(trimmed_length(line)));
    CLRMSG(4);
}

}  // namespace zlv
