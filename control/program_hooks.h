// The calls that lower layers make into higher ones, handed in from the
// top: the screen erase runs the page and label reset of the plotting
// layer (support/console.h says why it stays a hook), and the menus run
// the command layer's words while they wait on the user
// (menus/menu_hooks.h). Start-up installs them before anything else; the
// run-state reset installs them again so that every test sees the
// program's wiring.
#pragma once

namespace zlv {

void install_program_hooks();

}  // namespace zlv
