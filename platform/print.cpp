// The print spooler through CUPS's clients "lpstat" and "lp"; see print.h.
#include "platform/print.h"

#include <vector>

#include "platform/process.h"

namespace zlv::plat {

namespace {

// The result is a view into the caller's text, so it lasts only as long as that text does.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// A printer name as CUPS allows it: printable, no blanks, "/" or "#"; one
// that starts with "-" would read as an option.
bool printer_name_ok(std::string_view name) {
    if (name.empty() || name.size() > 127 || name.front() == '-') return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || c == '/' || c == '#') return false;
    }
    return true;
}

}  // namespace

// Scans line by line because the reply also holds what lpstat wrote to standard error, which may
// come before the wanted line.
std::string parse_default_destination(std::string_view reply) {
    constexpr std::string_view kLead = "system default destination:";
    while (!reply.empty()) {
        const std::size_t nl = reply.find('\n');
        // Without a newline, nl is npos and substr takes the whole rest, so an unterminated last
        // line is still examined.
        const std::string_view line = trim(reply.substr(0, nl));
        if (line.substr(0, kLead.size()) == kLead) {
            const std::string_view name = trim(line.substr(kLead.size()));
            // "lpstat -d" may add the instance ("printer/instance").
            const std::string_view queue = name.substr(0, name.find('/'));
            // The first line with the lead settles the result: "office/draft" gives "office", and
            // a refused name gives an empty string without trying later lines.
            return printer_name_ok(queue) ? std::string(queue) : std::string();
        }
        if (nl == std::string_view::npos) break;
        reply.remove_prefix(nl + 1);
    }
    return {};
}

bool prt_default_printer(std::string& name) {
    name.clear();
    std::string reply;
    RunOptions options;
    options.output = &reply;
    options.timeout_s = kSpoolerTimeoutS;
    // A missing lpstat (-1), a time-out kill (128 + 9 = 137) and lpstat's own failure all end
    // here, with name already cleared.
    if (sys_run_program("lpstat", {"-d"}, options) != 0) return false;
    name = parse_default_destination(reply);
    return !name.empty();
}

SpoolResult prt_submit(std::string_view printer, std::string_view title, const std::string& document) {
    SpoolResult r;
    RunOptions options;
    options.input = &document;
    options.output = &r.reply;
    options.timeout_s = kSpoolerTimeoutS;
    // Each element reaches lp as one argument, so a title with blanks stays whole.
    std::vector<std::string> args{"-d", std::string(printer), "-t", std::string(title), "-n", "1"};
    r.status = sys_run_program("lp", args, options);
    // The trimmed view points into r.reply, so it is copied before the assignment replaces that
    // text.
    r.reply = std::string(trim(r.reply));
    return r;
}

}  // namespace zlv::plat
