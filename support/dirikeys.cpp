// DIRIKEYS: one key in direct-key mode, extended keys split off.
#include "support/dirikeys.h"

#include "platform/keyboard.h"

namespace zlv {

void DIRIKEYS(int32_t& k, int16_t& ext) {
    plat::kbd_set_direct_keys(-1);
    const int b = plat::kbd_get_char();
    if (b == 0 || b == 224) {
        k = plat::kbd_get_char();
        ext = 1;
    } else {
        k = b;
        ext = 0;
    }
}

}  // namespace zlv
