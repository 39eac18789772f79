// Resets of the private run state of the opening and the walk, shared by
// grid_open.cpp, directory_walk.cpp and file_switch.cpp.
#pragma once

namespace zlv::detail {
void reset_directory_walk_state();
void reset_file_switch_state();
}  // namespace zlv::detail
