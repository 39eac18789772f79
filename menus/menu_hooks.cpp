/*
 * Holds one shared hook table, overwritten whole on setting, so references obtained earlier see
 * the new hooks.
 */
#include "menus/menu_hooks.h"

namespace zlv {

namespace {
MenuHooks& hooks() {
    static MenuHooks h;
    return h;
}
}  // namespace

void set_menu_hooks(const MenuHooks& h) { hooks() = h; }

const MenuHooks& menu_hooks() { return hooks(); }

}  // namespace zlv
