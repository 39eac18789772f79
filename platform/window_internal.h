// Links between the window state, the image files and the presenters
// (private to platform/).
//
// The program thread draws into the framebuffer while a presenter thread
// shows it; every access outside window.cpp goes through the window's
// lock, and presenters take a copy instead of reading the live buffer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"

namespace zlv::plat::detail {

// Runs fn on the framebuffer under the window lock; the modifying form
// also marks the framebuffer changed for the presenters.
void read_framebuffer(const std::function<void(const Framebuffer&)>& fn);
void modify_framebuffer(const std::function<void(Framebuffer&)>& fn);
// The standard-palette slot of exactly this colour, else -1.
int8_t palette_slot_of(uint32_t color);

// Copies the framebuffer under the window lock; returns its generation.
uint64_t framebuffer_snapshot(std::vector<uint32_t>& pixels, int& width, int& height);
// The window title from the configuration, trailing blanks removed.
std::string window_title();
int window_exit_mode();

// Console-text echo for a headless run: text written by text_write, and a
// break whenever the cursor is placed anew (the next text starts a line).
struct TextEcho {
    void (*text)(std::string_view) = nullptr;
    void (*line_break)() = nullptr;
};
void set_text_echo(TextEcho echo);

// Runs the program, catching its stop: restores the terminal, calls
// before_report, prints the stop text (when not blank) or an escaping
// error to standard error; returns the exit code.
int run_program_guarded(const std::function<void()>& program,
                        const std::function<void()>& before_report = {});

#if defined(ZLV_HAVE_SDL)
// True when SDL's video subsystem starts on this machine.
bool sdl_video_available();
// Runs the program under an SDL window; false (and nothing run) when the
// window cannot be created, so that the caller runs it headless.
bool sdl_run(const std::function<void()>& program, int& exit_code);
#endif

}  // namespace zlv::plat::detail
