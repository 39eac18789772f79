// SDL2 loaded at run time (private to platform/).
//
// The library, and the window-system and sound libraries it pulls in, are
// opened only when a display is there to show a window, so headless runs
// (automatic mode, tests, CI) start without them. The presenter calls SDL
// through this table of the few functions it uses.
#pragma once

#define SDL_MAIN_HANDLED
#include <SDL.h>

namespace zlv::plat::detail {

// The SDL functions the presenter uses, each under its name without the
// SDL_ prefix.
#define ZLV_SDL_FUNCTIONS(X)                                                                   \
    X(InitSubSystem) X(QuitSubSystem) X(Quit) X(CreateWindow) X(DestroyWindow) X(HideWindow) \
    X(SetWindowTitle) X(CreateRenderer) X(DestroyRenderer) X(CreateTexture) X(DestroyTexture) \
    X(UpdateTexture) X(RenderClear) X(RenderCopy) X(RenderPresent) X(StartTextInput)          \
    X(StopTextInput) X(RegisterEvents) X(PushEvent) X(PollEvent) X(WaitEventTimeout)

struct SdlApi {
#define ZLV_SDL_MEMBER(name) decltype(&SDL_##name) name = nullptr;
    ZLV_SDL_FUNCTIONS(ZLV_SDL_MEMBER)
#undef ZLV_SDL_MEMBER
};

// The table, loaded on the first call; nullptr when the library or one of
// its functions cannot be found (the run is then headless). The library
// stays loaded until the process ends.
const SdlApi* sdl_api();

// The loaded table; only for callers past a successful sdl_api().
inline const SdlApi& sdl() { return *sdl_api(); }

}  // namespace zlv::plat::detail
