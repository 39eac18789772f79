// Test helper for the menu windows that hand a statement back: its words
// and delimiters, what they hold as one text, and a run on scripted keys.
#pragma once

#include <array>
#include <string>

#include "common/text.h"
#include "platform/keyboard.h"

namespace zlv::test {

// The statement a menu window fills in for the interpreter.
struct HandedBackLine {
    std::array<Word, 16> words;
    std::array<Delim, 16> delims;

    // The first word, its delimiter and the second word as one text.
    std::string result() const { return words[0].str() + delims[0].str() + words[1].str(); }
};

// Calls RUN with KEYS as the key source; false when the keys ran out first.
template <class Run>
bool run_on_keys(const std::string& keys, Run run) {
    plat::kbd_use_script(keys);
    try {
        run();
    } catch (const plat::KeySourceEnded&) {
        return false;
    }
    return true;
}

}  // namespace zlv::test
