// The console set-up the section tests share: a temporary home with the
// run log open on "M.OUT" and what it recorded, and the statement a
// section word is read from.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/text.h"
#include "fields/display_state.h"
#include "platform/units.h"
#include "support/runlog.h"
#include "tests/support/console_fixture.h"

namespace zlv::test {

class SectionTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);
    }
    // The plan view (SECTN.IDSPMD 1) with the preset level and time lists
    // (ILVSRC and ITMSRC 1) of 19 levels.
    static void plan_view_with_preset_lists() {
        SECTN.IDSPMD = 1;
        RUNSET.ILVSRC = 1;
        RUNSET.ITMSRC = 1;
        RUNSET.NPLVL = 19;
    }

    // The statements the run log recorded (" WRITE COMMAND SET" and the
    // record after it), trailing blanks cut, in order.
    std::vector<std::string> logged() const {
        io::flush(kUnitRunLog);
        std::vector<std::string> out;
        const std::string log = home.read_file("M.OUT");
        std::size_t p = 0;
        while ((p = log.find(" WRITE COMMAND SET\n", p)) != std::string::npos) {
            p += 19;
            std::string rec = log.substr(p, log.find('\n', p) - p);
            while (!rec.empty() && rec.back() == ' ') rec.pop_back();
            out.push_back(rec);
        }
        return out;
    }

    std::array<Word, 16> words{};
    std::array<Delim, 16> delims{};
};

}  // namespace zlv::test
