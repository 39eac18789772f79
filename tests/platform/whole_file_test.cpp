// Files written whole: on a full disk (a small tmpfs as root, else the
// file-size limit) the previous file stays as it was, no temporary file is
// left and the loss is noted; a write that fits replaces the file, keeping
// its permissions.
#include "platform/whole_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/paths.h"
#include "platform/units.h"
#include "tests/common/small_disk.h"

namespace zlv::plat {
namespace {

namespace fs = std::filesystem;

constexpr uintmax_t kRoom = 64 * 1024;           // free space / size limit
const std::string kTooBig(1 << 20, 'x');          // does not fit kRoom
const std::string kOld = "the previous file\n";

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool temp_left(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".zlvtmp-") != std::string::npos) return true;
    return false;
}

class WholeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        disk_.mount(kRoom);
        saved_home_ = home_dir();
        set_home_dir(disk_.dir());
        std::ofstream(disk_.dir() / "OLD.DAT", std::ios::binary) << kOld;
        fs::permissions(disk_.dir() / "OLD.DAT", fs::perms(0640));
        (void)take_lost_writes();
    }
    void TearDown() override {
        io::close_all();
        (void)take_lost_writes();
        set_home_dir(saved_home_);
    }
    fs::path file() const { return disk_.dir() / "OLD.DAT"; }

    testing::SmallDisk disk_;
    fs::path saved_home_;
};

// Both writers of whole files, the by-name one and the record unit.
struct Writer {
    const char* name;
    bool (*write)(const fs::path& file, const std::string& bytes);
};

bool by_name(const fs::path& file, const std::string& bytes) {
    WholeFile f(file);
    f.write(bytes);
    return f.commit();
}

bool by_unit(const fs::path& file, const std::string& bytes) {
    if (io::open(70, {.file = file.filename().string(), .status = io::Status::Replace, .whole = true}) != io::kOk)
        return false;
    // Lines, so that the bytes go out through the unit's window.
    for (std::size_t at = 0; at < bytes.size(); at += 1000)
        if (io::write_line(70, std::string_view(bytes).substr(at, 999)) != io::kOk) break;
    return io::close(70) == io::kOk;
}

const Writer kWriters[] = {{"by name", by_name}, {"by unit", by_unit}};

TEST_F(WholeFileTest, AFailedWriteKeepsThePreviousFileAndIsNoted) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        const bool written = disk_.limited(kRoom, [&] { return w.write(file(), kTooBig); });
        EXPECT_FALSE(written);
        EXPECT_EQ(read(file()), kOld);
        EXPECT_FALSE(temp_left(disk_.dir()));
        const auto lost = take_lost_writes();
        ASSERT_EQ(lost.size(), 1u);
        EXPECT_EQ(lost[0].filename(), "OLD.DAT");
    }
}

TEST_F(WholeFileTest, AWriteThatFitsReplacesTheFileWithItsPermissions) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        const std::string text = std::string(w.name) + "\n";
        EXPECT_TRUE(disk_.limited(kRoom, [&] { return w.write(file(), std::string(w.name)); }));
        EXPECT_EQ(read(file()).substr(0, text.size() - 1), w.name);
        EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all, fs::perms(0640));
        EXPECT_FALSE(temp_left(disk_.dir()));
        EXPECT_TRUE(take_lost_writes().empty());
    }
}

TEST_F(WholeFileTest, AUnitClosedWithDeleteOrNeverCommittedLeavesTheFileAlone) {
    ASSERT_EQ(io::open(71, {.file = "OLD.DAT", .status = io::Status::Replace, .whole = true}), io::kOk);
    io::write_line(71, "half");
    EXPECT_EQ(io::close(71, true), io::kOk);
    {
        WholeFile f(file());
        f.write(std::string("half"));
    }  // dropped without commit
    EXPECT_EQ(read(file()), kOld);
    EXPECT_FALSE(temp_left(disk_.dir()));
}

TEST_F(WholeFileTest, ANewFileAppearsOnlyWhenComplete) {
    const fs::path fresh = disk_.dir() / "NEW.BMP";
    EXPECT_FALSE(disk_.limited(kRoom, [&] { return by_name(fresh, kTooBig); }));
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_TRUE(by_name(fresh, "ok"));
    EXPECT_EQ(read(fresh), "ok");
}

// A terminating signal in the middle of writes of both kinds: the process
// ends by the signal and no temporary file is left; the old file stays.
TEST_F(WholeFileTest, TerminatingSignalsRemoveTheFilesBeingWritten) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        const pid_t pid = fork();
        if (pid == 0) {
            ::signal(sig, SIG_DFL);
            install_ending_signal_handlers();
            WholeFile f(disk_.dir() / "NEW.BMP");
            f.write(std::string_view("half a picture"));
            io::open(70, {.file = "OLD.DAT", .status = io::Status::Replace, .whole = true});
            io::write_line(70, "half a line");
            io::flush(70);
            ::raise(sig);
            _exit(3);  // not reached
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_FALSE(temp_left(disk_.dir()));
        EXPECT_FALSE(fs::exists(disk_.dir() / "NEW.BMP"));
        EXPECT_EQ(read(file()), kOld);
    }
}

// A signal may come at any moment of a write, also while the temporary
// file is being made: a process that writes files without end is ended at
// spread moments, and no ending leaves a temporary file.
TEST_F(WholeFileTest, ATerminatingSignalAtAnyMomentOfAWriteLeavesNoTemporaryFile) {
    constexpr int kEndings = 150;
    int ended_by_signal = 0;
    for (int k = 0; k < kEndings; ++k) {
        const pid_t pid = fork();
        if (pid == 0) {
            ::signal(SIGTERM, SIG_DFL);
            install_ending_signal_handlers();
            for (;;) {
                WholeFile f(disk_.dir() / "LOOP.BMP");
                f.write(std::string_view("a small picture"));
                f.commit();
            }
        }
        ::usleep(useconds_t(200 + 37 * (k % 50)));
        ::kill(pid, SIGTERM);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) ++ended_by_signal;
        ASSERT_FALSE(temp_left(disk_.dir())) << "after ending " << k;
    }
    EXPECT_EQ(ended_by_signal, kEndings);
}

// What a killed process left is removed at the next start; the files of
// processes that still run, and other names, stay.
TEST_F(WholeFileTest, TemporaryFilesOfEndedProcessesAreRemoved) {
    const std::string mine = ".A.BMP.zlvtmp-" + std::to_string(getpid()) + "-aaaaaa";
    const struct {
        std::string name;
        bool removed;
    } rows[] = {
        {mine, false},
        {".A.BMP.zlvtmp-999999999-bbbbbb", true},  // above any process number
        {".A.BMP.zlvtmp-cccccc", true},            // an earlier version's name
        {"A.BMP.zlvtmp-999999999-dddddd", false},  // not hidden: not ours
        {".A.BMP.zlvtmp", false},
        {"A.BMP", false},
    };
    for (const auto& r : rows) std::ofstream(disk_.dir() / r.name) << "x";
    EXPECT_EQ(remove_stale_temp_files(disk_.dir()), 2);
    for (const auto& r : rows) EXPECT_EQ(fs::exists(disk_.dir() / r.name), !r.removed) << r.name;
}

}  // namespace
}  // namespace zlv::plat
