// The animation's keyboard reader: the ring's limits, the stop key, the
// extended keys, and a reader that is stopped while it waits.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/keyboard.h"
#include "support/peek_keys.h"

namespace zlv {
namespace {

// Waits until the reader has ended (its source ran dry or "S" came).
bool reader_ended() {
    for (int k = 0; k < 500; ++k) {
        if (peek_input_ended() || peek_stopped()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

std::string drain() {
    std::string got;
    while (USERPEEKCHAR()) {
        char c = 0;
        USERGETCHAR(c);
        got += c;
    }
    return got;
}

TEST(PeekKeys, RingHoldsAtMost255KeysAndDropsTheRest) {
    plat::kbd_use_script(std::string(300, 'a') + "bc");
    PEEKSTART();
    ASSERT_TRUE(reader_ended());
    EXPECT_TRUE(peek_input_ended());
    EXPECT_FALSE(peek_stopped());
    const std::string got = drain();
    EXPECT_EQ(got, std::string(kPeekRingPlaces - 1, 'a'));
    // An empty ring gives a blank.
    char c = 'x';
    USERGETCHAR(c);
    EXPECT_EQ(c, ' ');
    PEEKEND();
}

TEST(PeekKeys, StopKeyEndsTheReaderAndStaysInTheRing) {
    for (const char* script : {"ab" "S" "cd", "ab" "s" "cd"}) {
        SCOPED_TRACE(script);
        plat::kbd_use_script(script);
        PEEKSTART();
        ASSERT_TRUE(reader_ended());
        EXPECT_TRUE(peek_stopped());
        EXPECT_FALSE(peek_input_ended());
        EXPECT_EQ(drain(), std::string(script).substr(0, 3));
        PEEKEND();
        // A new start clears the stop.
        plat::kbd_use_script("");
        PEEKSTART();
        ASSERT_TRUE(reader_ended());
        EXPECT_FALSE(peek_stopped());
        PEEKEND();
    }
}

TEST(PeekKeys, ExtendedKeysComeWithTheirScanCode) {
    // Up arrow (0, 72), down arrow (224, 80), then an ordinary "f".
    plat::kbd_use_script(std::string("\0H", 2) + "\xe0" "P" "f");
    PEEKSTART();
    ASSERT_TRUE(reader_ended());
    struct Want {
        int32_t key;
        int16_t kind;
    };
    for (Want w : {Want{72, 1}, Want{80, 1}, Want{'f', 0}}) {
        int32_t key = -1;
        int16_t kind = -1;
        MTDIRIKEYS(key, kind);
        EXPECT_EQ(key, w.key);
        EXPECT_EQ(kind, w.kind);
    }
    PEEKEND();
}

TEST(PeekKeys, ReaderWaitingForAKeyStopsAtOnce) {
    plat::kbd_use_window();  // a source that stays open with nothing typed
    PEEKSTART();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const auto t0 = std::chrono::steady_clock::now();
    PEEKEND();
    const auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_LT(waited, std::chrono::seconds(1));
    EXPECT_FALSE(peek_stopped());
    // Keys typed while no reader runs stay for the program.
    plat::kbd_push('z');
    EXPECT_EQ(plat::kbd_poll_char(), std::optional<int>('z'));
    plat::kbd_use_script("");
}

}  // namespace
}  // namespace zlv
