// SDL2 opened by its run-time name with the dynamic loader, and the
// presenter's functions looked up in it once.
#include "platform/sdl_library.h"

#include <dlfcn.h>

#include <optional>
#include <type_traits>

namespace zlv::plat::detail {

namespace {

// The name the library is installed under (its SONAME), not the
// development link.
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

std::optional<SdlApi> load() {
    void* lib = dlopen(kSdlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return std::nullopt;
    SdlApi api;
    bool found = true;
    auto look_up = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
        found = found && fn != nullptr;
    };
#define ZLV_SDL_LOOK_UP(name) look_up(api.name, "SDL_" #name);
    ZLV_SDL_FUNCTIONS(ZLV_SDL_LOOK_UP)
#undef ZLV_SDL_LOOK_UP
    if (!found) {
        dlclose(lib);
        return std::nullopt;
    }
    return api;
}

}  // namespace

const SdlApi* sdl_api() {
    static const std::optional<SdlApi> api = load();
    return api ? &*api : nullptr;
}

}  // namespace zlv::plat::detail
