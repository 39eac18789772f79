// Resets of the private run state of the opening and the walk, shared by
// grid_open.cpp and directory_walk.cpp.
#pragma once

namespace zlv::detail {
void reset_directory_walk_state();
}  // namespace zlv::detail
