/*
 * Shows a message on the console first, then logs it.
 */
#include "support/console_log.h"

#include <string>

#include "platform/window.h"
#include "support/runlog.h"

namespace zlv {

void console_and_log(std::string_view line) {
    // The copy is needed because a string_view cannot be appended to.
    plat::text_write(std::string(line) + "\n");
    runlog(line);
}

}  // namespace zlv
