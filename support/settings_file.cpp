// Settings-file positioning (POSFIL) and system commands (CR_SYSTM).
//
// The item table "DATA\FILTBL.DAT" is a sequence of blocks, each a header
// "N KEY" (KEY the first 6 characters of a settings file's name) followed
// by N lines of one whole number: the line of that file at which item k
// begins. A header with the key "$$$$$$" ends the table. POSFIL reads the
// table from its start on every call (unit 71, opened and closed here) and
// leaves the caller's settings file positioned at the item's first line.

#include "support/console_log.h"
#include "support/settings_file.h"

#include <algorithm>
#include <string>

#include "platform/listio.h"
#include "platform/system.h"
#include "platform/units.h"
#include "support/messages.h"
#include "support/runlog.h"

namespace zlv {

namespace {

constexpr int kUnitTable = 71;                   // the item table's unit
constexpr std::string_view kTableFile = "DATA\\FILTBL.DAT";
constexpr std::string_view kEndKey = "$$$$$$";
constexpr int16_t kMsgNotInTable = 246;

// The first n characters of s, blank-padded to n.
std::string padded(std::string_view s, std::size_t n) {
    std::string out(s.substr(0, std::min(n, s.size())));
    out.resize(n, ' ');
    return out;
}

// Finds the line at which item ITEM of the file keyed KEY6 begins.
// Returns 0 with LN set, 1 when the key is not in the table, or -2 with
// STATUS set to the failing input/output status.
int look_up_item(const std::string& key6, int16_t item, int32_t& ln, int& status) {
    for (;;) {
        int32_t count = 0;
        Text<6> key;
        status = io::list_read(kUnitTable, {&count, io::text_target(key)});
        if (status != io::kOk) return -2;
        if (key.view() == key6) {
            status = io::skip_lines(kUnitTable, item - 1);
            if (status != io::kOk) return -2;
            status = io::list_read(kUnitTable, {&ln});
            return status == io::kOk ? 0 : -2;
        }
        if (key.view() == kEndKey) return 1;
        if (count < 0) {   // a malformed block header
            status = io::kErrConvert;
            return -2;
        }
        status = io::skip_lines(kUnitTable, count);
        if (status != io::kOk) return -2;
    }
}

}  // namespace

void POSFIL(std::string_view key, int16_t iunit, int16_t item, int16_t& ierr) {
    const std::string key6 = padded(key, 6);
    std::string errname(kTableFile);
    int status = io::kOk;
    bool table_open = false;

    auto fail = [&](int st) {
        ierr = 1;
        RDERR("POSFIL", errname, int16_t(st));
        if (table_open && iunit != kUnitTable) io::close(kUnitTable);
    };

    // The caller's file cannot share the table's unit, and item numbers
    // count from 1.
    if (iunit == kUnitTable) return fail(io::kErrOpen);
    if (item < 1) return fail(io::kErrRead);

    status = io::open_text(kUnitTable, kTableFile, io::Status::Old);
    if (status != io::kOk) return fail(status);
    table_open = true;

    int32_t ln = 0;
    const int found = look_up_item(key6, item, ln, status);
    if (found == -2) return fail(status);
    if (found == 1) {
        runlog(" FILE ERROR: " + std::string(kTableFile) + ": NO ITEMS FOR " +
               std::string(key6.substr(0, key6.find_last_not_of(' ') + 1)) + " (POSFIL)");
        WTZLVMSG(kMsgNotInTable, key6, 0, 1);
        ierr = 1;
        io::close(kUnitTable);
        return;
    }
    io::close(kUnitTable);
    table_open = false;

    if (ln < 1) return fail(io::kErrConvert);   // the table gives no such line
    errname = padded(key, 12) + "   ";
    status = io::rewind(iunit);
    if (status != io::kOk) return fail(status);
    status = io::skip_lines(iunit, ln - 1);
    if (status != io::kOk) return fail(status);
    ierr = 0;
}

void CR_SYSTM(std::span<char> cmd, int32_t& ier) {
    ier = 0;
    std::size_t l = cmd.size();
    while (l > 0 && (cmd[l - 1] == ' ' || cmd[l - 1] == '\0')) --l;
    if (l < cmd.size()) cmd[l] = '\0';
    // The command ends at its first NUL, as a C string does.
    std::string_view command(cmd.data(), l);
    command = command.substr(0, command.find('\0'));

    ier = plat::sys_run_command(command);
    if (ier != 0) {
        io::ListLine line;
        line << "*********** ERROR RETURN FROM SYSTEM   IER=" << ier;
        console_and_log(line.str());
    }
}

}  // namespace zlv
