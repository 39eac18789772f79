// The animation's keyboard reader and its ring.
//
// The reader waits for keys in short steps so that PEEKEND can stop it
// between two waits; every key it reads goes into the ring inside the
// critical section. A key source that ends (standard input at its end, the
// window closed) ends the reader too, and the animation is told so.
#include "support/peek_keys.h"

#include <array>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/keyboard.h"
#include "platform/system.h"

namespace zlv {

namespace {

constexpr int kWaitStepMs = 20;        // the reader's wait for a key, between stop checks
constexpr int kPrefixWaitMs = 200;     // an extended key's second code after its first
constexpr int kBeepHz = 4000, kBeepMs = 500;

struct PeekModule {
    std::mutex critical;  // guards everything below but the thread object
    std::array<unsigned char, kPeekRingPlaces> ring{};
    int write = 0;    // last place written
    int read = 0;     // last place read
    int32_t KEYSTP = 0, KEYSTV = 1;
    bool end_asked = false;
    bool input_ended = false;
    bool running = false;
    std::thread reader;  // started and joined by the program thread only

    // A run that ends while the reader runs (an exit inside a frame) stops
    // it rather than leaving a thread behind.
    ~PeekModule() {
        {
            std::lock_guard lock(critical);
            end_asked = true;
        }
        if (reader.joinable()) reader.join();
    }
};

PeekModule& peek() {
    static PeekModule m;
    return m;
}

// The reader thread's body.
void GETCHARPROC() {
    PeekModule& m = peek();
    for (;;) {
        {
            std::lock_guard lock(m.critical);
            if (m.end_asked) break;
        }
        std::optional<int> key;
        try {
            key = plat::kbd_wait_char(kWaitStepMs);
        } catch (const plat::KeySourceEnded&) {
            std::lock_guard lock(m.critical);
            m.input_ended = true;
            break;
        }
        if (!key) continue;
        bool full = false, stop = false;
        {
            std::lock_guard lock(m.critical);
            const int next = (m.write + 1) % kPeekRingPlaces;
            if (next == m.read) {
                full = true;  // the key is lost
            } else {
                m.write = next;
                m.ring[std::size_t(next)] = static_cast<unsigned char>(*key);
            }
            if (*key == 's' || *key == 'S') {
                m.KEYSTP = m.KEYSTV;
                stop = true;
            }
        }
        if (full) plat::sys_beep(kBeepHz, kBeepMs);
        if (stop) break;
    }
    std::lock_guard lock(peek().critical);
    peek().running = false;
}

// Takes the next key when one is waiting.
std::optional<unsigned char> take_key() {
    PeekModule& m = peek();
    std::lock_guard lock(m.critical);
    if (m.read == m.write) return std::nullopt;
    m.read = (m.read + 1) % kPeekRingPlaces;
    return m.ring[std::size_t(m.read)];
}

}  // namespace

void PEEKSTART() {
    PEEKEND();
    PeekModule& m = peek();
    {
        std::lock_guard lock(m.critical);
        m.KEYSTV = 1;
        m.KEYSTP = 0;
        m.write = m.read = 0;
        m.end_asked = false;
        m.input_ended = false;
        m.running = true;
    }
    m.reader = std::thread(GETCHARPROC);
}

bool USERPEEKCHAR() {
    PeekModule& m = peek();
    std::lock_guard lock(m.critical);
    return m.read != m.write;
}

void USERGETCHAR(char& C) {
    if (std::optional<unsigned char> k = take_key()) {
        C = static_cast<char>(*k);
        return;
    }
    plat::sys_beep(kBeepHz, kBeepMs);
    C = ' ';
}

void PEEKEND() {
    PeekModule& m = peek();
    {
        std::lock_guard lock(m.critical);
        m.end_asked = true;
    }
    if (m.reader.joinable()) m.reader.join();
}

void MTDIRIKEYS(int32_t& KEY, int16_t& KIND) {
    plat::kbd_set_direct_keys(-1);
    char c = ' ';
    USERGETCHAR(c);
    const auto first = static_cast<unsigned char>(c);
    KIND = 0;
    KEY = first;
    if (first != 0 && first != 224) return;
    // The scan code follows its prefix at once; give the reader a moment.
    for (int waited = 0; waited < kPrefixWaitMs && !USERPEEKCHAR(); waited += 5) {
        {
            std::lock_guard lock(peek().critical);
            if (!peek().running) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (std::optional<unsigned char> k = take_key()) {
        KIND = 1;
        KEY = *k;
    }
}

bool peek_stopped() {
    PeekModule& m = peek();
    std::lock_guard lock(m.critical);
    return m.KEYSTP == m.KEYSTV;
}

bool peek_input_ended() {
    PeekModule& m = peek();
    std::lock_guard lock(m.critical);
    return m.input_ended;
}

}  // namespace zlv
