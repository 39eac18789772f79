// The SDL presenter: a real window showing the framebuffer.
//
// The calling thread becomes the window thread and owns SDL: it creates
// the window, starts the program on its own thread, shows the framebuffer
// whenever its generation moves (polled about 60 times a second) and turns
// key events into the byte stream of the keyboard: printable text from
// text input, Enter 13, Backspace 8, Tab 9, Esc 27, and extended keys as a
// 0 or 224 byte followed by the scan code. SDL itself is loaded only for
// this window and called through platform/sdl_library.h.
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "platform/keyboard.h"
#include "platform/sdl_library.h"
#include "platform/window_internal.h"

namespace zlv::plat::detail {

namespace {

constexpr Uint32 kPollMs = 16;
constexpr std::string_view kFallbackTitle = "ZELVAROX32";

// Scan codes of the letter keys A..Z, for Alt+letter.
constexpr std::array<uint8_t, 26> kLetterScan = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

struct WindowDeleter {
    void operator()(SDL_Window* w) const { sdl().DestroyWindow(w); }
    void operator()(SDL_Renderer* r) const { sdl().DestroyRenderer(r); }
    void operator()(SDL_Texture* t) const { sdl().DestroyTexture(t); }
};
using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;
using RendererPtr = std::unique_ptr<SDL_Renderer, WindowDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, WindowDeleter>;

struct SdlVideo {
    bool ok = sdl().InitSubSystem(SDL_INIT_VIDEO) == 0;
    ~SdlVideo() {
        if (ok) sdl().QuitSubSystem(SDL_INIT_VIDEO);
        sdl().Quit();
    }
};

// A key press that is no text: the bytes it gives, or nothing.
using KeyBytes = std::optional<std::pair<int, int>>;  // (byte, second byte or -1)

KeyBytes key_bytes(const SDL_Keysym& k) {
    const bool shift = (k.mod & KMOD_SHIFT) != 0;
    const bool alt = (k.mod & KMOD_ALT) != 0;
    const bool numlock = (k.mod & KMOD_NUM) != 0;
    const SDL_Keycode s = k.sym;
    if (s >= SDLK_F1 && s <= SDLK_F10) return std::pair{0, int(s - SDLK_F1) + (shift ? 84 : 59)};
    if (alt && s >= SDLK_a && s <= SDLK_z) return std::pair{0, int(kLetterScan[size_t(s - SDLK_a)])};
    switch (s) {
    case SDLK_F11: return std::pair{224, 133};
    case SDLK_F12: return std::pair{224, 134};
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return std::pair{13, -1};
    case SDLK_BACKSPACE: return std::pair{8, -1};
    case SDLK_ESCAPE: return std::pair{27, -1};
    case SDLK_TAB: return shift ? KeyBytes{std::pair{0, 15}} : KeyBytes{std::pair{9, -1}};
    case SDLK_HOME: return std::pair{224, 71};
    case SDLK_UP: return std::pair{224, 72};
    case SDLK_PAGEUP: return std::pair{224, 73};
    case SDLK_LEFT: return std::pair{224, 75};
    case SDLK_RIGHT: return std::pair{224, 77};
    case SDLK_END: return std::pair{224, 79};
    case SDLK_DOWN: return std::pair{224, 80};
    case SDLK_PAGEDOWN: return std::pair{224, 81};
    case SDLK_INSERT: return std::pair{224, 82};
    case SDLK_DELETE: return std::pair{224, 83};
    default: break;
    }
    if (numlock) return std::nullopt;  // the keypad types digits through text input
    switch (s) {
    case SDLK_KP_7: return std::pair{0, 71};
    case SDLK_KP_8: return std::pair{0, 72};
    case SDLK_KP_9: return std::pair{0, 73};
    case SDLK_KP_4: return std::pair{0, 75};
    case SDLK_KP_6: return std::pair{0, 77};
    case SDLK_KP_1: return std::pair{0, 79};
    case SDLK_KP_2: return std::pair{0, 80};
    case SDLK_KP_3: return std::pair{0, 81};
    case SDLK_KP_0: return std::pair{0, 82};
    case SDLK_KP_PERIOD: return std::pair{0, 83};
    default: return std::nullopt;
    }
}

// Text input arrives as UTF-8; the program reads Latin-1 bytes.
void push_text(const char* utf8) {
    for (const auto* p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
        const unsigned char c = *p++;
        if (c < 0x80) {
            kbd_push(c);
        } else if ((c & 0xE0) == 0xC0 && (*p & 0xC0) == 0x80) {
            const unsigned cp = ((c & 0x1Fu) << 6) | (*p++ & 0x3Fu);
            if (cp < 256) kbd_push(uint8_t(cp));
        } else {
            while ((*p & 0xC0) == 0x80) ++p;  // beyond Latin-1: dropped
        }
    }
}

class Presenter {
public:
    Presenter(SDL_Window* w, SDL_Renderer* r) : window_(w), renderer_(r) {}

    void handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT: close(); break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) close();
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                redraw_ = true;
            break;
        case SDL_KEYDOWN: {
            skip_text_ = false;
            const KeyBytes bytes = key_bytes(e.key.keysym);
            if (!bytes) break;
            kbd_push(uint8_t(bytes->first));
            if (bytes->second >= 0) kbd_push(uint8_t(bytes->second));
            // Alt+letter may also arrive as text; that text is not a key.
            skip_text_ = bytes->first == 0 && (e.key.keysym.mod & KMOD_ALT);
            break;
        }
        case SDL_TEXTINPUT:
            if (!skip_text_) push_text(e.text.text);
            skip_text_ = false;
            break;
        default: break;
        }
    }

    void present() {
        const uint64_t gen = framebuffer_generation();
        if (gen != shown_ || redraw_) {
            int w = 0, h = 0;
            shown_ = framebuffer_snapshot(pixels_, w, h);
            if (!texture_ || w != tex_w_ || h != tex_h_) {
                texture_.reset(sdl().CreateTexture(renderer_, SDL_PIXELFORMAT_BGR888, SDL_TEXTUREACCESS_STREAMING, w, h));
                tex_w_ = w;
                tex_h_ = h;
            }
            if (texture_) {
                sdl().UpdateTexture(texture_.get(), nullptr, pixels_.data(), w * int(sizeof(uint32_t)));
                sdl().RenderClear(renderer_);
                sdl().RenderCopy(renderer_, texture_.get(), nullptr, nullptr);
                sdl().RenderPresent(renderer_);
            }
            redraw_ = false;
        }
        std::string title = window_title();
        if (title.empty()) title = kFallbackTitle;
        if (title != title_) {
            sdl().SetWindowTitle(window_, title.c_str());
            title_ = std::move(title);
        }
    }

    bool closed() const { return closed_; }

private:
    void close() {
        if (closed_) return;
        closed_ = true;
        sdl().HideWindow(window_);
        kbd_end("window closed");
    }

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    TexturePtr texture_;
    int tex_w_ = 0, tex_h_ = 0;
    std::vector<uint32_t> pixels_;
    uint64_t shown_ = ~uint64_t(0);
    bool redraw_ = true;
    bool closed_ = false;
    bool skip_text_ = false;
    std::string title_;
};

}  // namespace

bool sdl_video_available() {
    static const bool available = [] {
        if (!sdl_api()) return false;
        const SdlVideo video;
        return video.ok;
    }();
    return available;
}

bool sdl_run(const std::function<void()>& program, int& exit_code) {
    if (!sdl_api()) return false;
    const SdlVideo video;
    if (!video.ok) return false;
    std::string title = window_title();
    if (title.empty()) title = kFallbackTitle;
    WindowPtr window(sdl().CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kMaxWidth,
                                      kMaxHeight, SDL_WINDOW_SHOWN));
    if (!window) return false;
    RendererPtr renderer(sdl().CreateRenderer(window.get(), -1, 0));
    if (!renderer) renderer.reset(sdl().CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!renderer) return false;

    kbd_use_window();
    sdl().StartTextInput();
    Presenter presenter(window.get(), renderer.get());
    const Uint32 wake = sdl().RegisterEvents(1);
    std::atomic<bool> done{false};
    int code = 0;
    std::thread worker([&] {
        code = run_program_guarded(program);
        done = true;
        if (wake != Uint32(-1)) {
            SDL_Event e{};
            e.type = wake;
            sdl().PushEvent(&e);
        }
    });

    // Window loop: after the program has ended, the window stays up only
    // when the exit mode asks for it, until the user closes it.
    for (;;) {
        SDL_Event e;
        if (sdl().WaitEventTimeout(&e, int(kPollMs))) {
            presenter.handle(e);
            while (sdl().PollEvent(&e)) presenter.handle(e);
        }
        if (!presenter.closed()) presenter.present();
        if (done && (presenter.closed() || window_exit_mode() == 2)) break;
    }
    worker.join();
    sdl().StopTextInput();
    exit_code = code;
    return true;
}

}  // namespace zlv::plat::detail
