// scripts/apt-wait, which scripts/setup and scripts/test-debian13 install
// through: a lock of the package manager that another process holds is
// waited for, said once, and given up on only after its bound. The test holds
// the locks itself, as apt and dpkg do (a write lock by fcntl on the whole
// file), in an apt tree of its own (APT_CONFIG), so the machine's own package
// manager is never held up. A bound that is no number of seconds is refused
// before apt-get runs, which is checked as any user, with stand-ins for sudo
// and apt-get that fail loudly, so that a broken check cannot reach the
// machine's package manager either.
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "StandIns.h"
#include "support/TestSupport.h"

namespace {

using std::chrono::seconds;

const std::string kAptWait = std::string(MURLO_SOURCE_DIR) + "/scripts/apt-wait";
const std::string kWaiting = "demo: waiting (at most ";

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n += 1;
    return n;
}

// An apt tree with no sources and no packages: apt-get update and an install
// of nothing succeed in it at once, after taking the same locks as on the
// machine's own tree.
class AptTree {
public:
    AptTree() {
        for (const char* dir : {"lists", "lists/partial", "cache", "cache/archives", "cache/archives/partial",
                                "dpkg", "dpkg/updates", "etc", "etc/sources.list.d", "etc/preferences.d",
                                "etc/apt.conf.d", "log"}) {
            ::mkdir((dir_ / dir).c_str(), 0755);
        }
        murlo_test::WriteFile(dir_ / "dpkg/status", "");
        murlo_test::WriteFile(dir_ / "etc/sources.list", "");
        const std::string root = dir_.path();
        murlo_test::WriteFile(dir_ / "apt.conf",
                              "Dir::State::Lists \"" + root + "/lists\";\n"
                              "Dir::State::status \"" + root + "/dpkg/status\";\n"
                              "Dir::Cache \"" + root + "/cache\";\n"
                              "Dir::Etc::sourcelist \"" + root + "/etc/sources.list\";\n"
                              "Dir::Etc::sourceparts \"" + root + "/etc/sources.list.d\";\n"
                              "Dir::Etc::preferencesparts \"" + root + "/etc/preferences.d\";\n"
                              "Dir::Etc::parts \"" + root + "/etc/apt.conf.d\";\n"
                              "Dir::Log \"" + root + "/log\";\n");
    }
    std::string operator/(const std::string& name) const { return dir_ / name; }

    murlo_test::ChildProcess::Options Run(const std::vector<std::string>& words, const std::string& bound) const {
        murlo_test::ChildProcess::Options options;
        options.argv = {kAptWait, "demo"};
        options.argv.insert(options.argv.end(), words.begin(), words.end());
        options.env = {{"APT_CONFIG", dir_ / "apt.conf"}, {"MURLO_APT_LOCK_SECONDS", bound}};
        return options;
    }

private:
    murlo_test::TempDir dir_;
};

// A write lock on the whole of a file, held by this process until it goes.
class HeldLock {
public:
    explicit HeldLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0640)) {
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        held_ = fd_ >= 0 && ::fcntl(fd_, F_SETLK, &lock) == 0;
    }
    ~HeldLock() { Release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool held() const { return held_; }
    void Release() {
        if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
        fd_ = -1;
    }

private:
    int fd_;
    bool held_ = false;
};

struct LockCase {
    const char* lock;  // in the apt tree
    std::vector<std::string> words;
};

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.lock; }

// For anyone but root apt-wait goes through sudo, which would drop the
// test's APT_CONFIG and run the machine's own package manager: the cases
// that run apt-get run as root and skip for anyone else.
class AsRoot {
protected:
    static bool Root() { return ::geteuid() == 0; }
    static constexpr const char* kWhy = "needs root: apt-wait run by anyone else goes through sudo, which drops "
                                        "the test's own apt tree (APT_CONFIG) and would run the machine's package "
                                        "manager";
};

class AptWaitLock : public ::testing::TestWithParam<LockCase>, protected AsRoot {
protected:
    void SetUp() override {
        if (!Root()) GTEST_SKIP() << kWhy;
    }
};

class AptWait : public ::testing::Test, protected AsRoot {
protected:
    void SetUp() override {
        if (!Root()) GTEST_SKIP() << kWhy;
    }
};

TEST_P(AptWaitLock, WaitsWhileAnotherProcessHoldsItSaysSoOnceThenRuns) {
    AptTree tree;
    const std::string lock = tree / GetParam().lock;
    HeldLock held(lock);
    ASSERT_TRUE(held.held()) << lock;

    murlo_test::ChildProcess run(tree.Run(GetParam().words, "120"));
    ASSERT_TRUE(run.started());
    // It says what it waits for, naming the lock and this process as holder,
    // and goes on waiting: a second try and more have come and gone.
    ASSERT_TRUE(murlo_test::WaitUntil([&] { return run.Stderr().find(kWaiting) != std::string::npos; }, seconds(30)))
        << run.Stderr();
    const std::string holder = lock + ". It is held by process " + std::to_string(::getpid());
    EXPECT_NE(run.Stderr().find(holder), std::string::npos) << run.Stderr();
    int code = -1;
    EXPECT_FALSE(run.Wait(std::chrono::milliseconds(2500), &code)) << "ended with " << code << ": " << run.Stderr();

    held.Release();
    ASSERT_TRUE(run.Wait(seconds(60), &code)) << run.Stderr();
    EXPECT_EQ(code, 0) << run.Stderr();
    EXPECT_EQ(Count(run.Stderr(), kWaiting), 1u) << run.Stderr();
    EXPECT_EQ(run.Stderr().find("FAILED"), std::string::npos) << run.Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    Locks, AptWaitLock,
    ::testing::Values(LockCase{"lists/lock", {"update", "-qq"}},
                      LockCase{"dpkg/lock-frontend", {"install", "-y", "-qq"}},
                      LockCase{"dpkg/lock", {"install", "-y", "-qq"}},
                      LockCase{"cache/archives/lock", {"install", "-y", "-qq"}}),
    [](const ::testing::TestParamInfo<LockCase>& info) {
        std::string name;
        for (const char* c = info.param.lock; *c != '\0'; ++c) name += std::isalnum(*c) ? *c : '_';
        return name;
    });

struct BoundCase {
    const char* bound;  // MURLO_APT_LOCK_SECONDS
    int seconds;        // what it means
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << '"' << c.bound << '"'; }

class AptWaitBound : public ::testing::TestWithParam<BoundCase>, protected AsRoot {
protected:
    void SetUp() override {
        if (!Root()) GTEST_SKIP() << kWhy;
    }
};

// The bound is seconds in decimal, leading zeros or not (bash alone reads
// "010" as 8, and "08" as no number at every try, never giving up), and it
// is waited whole.
TEST_P(AptWaitBound, GivesUpAfterItsBoundWithALineThatNamesTheLockAndItsHolder) {
    const BoundCase& c = GetParam();
    AptTree tree;
    HeldLock held(tree / "lists/lock");
    ASSERT_TRUE(held.held());
    std::string out, err;
    // Started late in a second of the clock, where a count of whole seconds
    // would reach the bound a second early.
    const auto into = std::chrono::system_clock::now().time_since_epoch() % seconds(1);
    std::this_thread::sleep_for((std::chrono::milliseconds(1950) - into) % seconds(1));
    const auto start = std::chrono::steady_clock::now();
    const int code = murlo_test::RunCommand(tree.Run({"update", "-qq"}, c.bound), seconds(c.seconds + 30), &out, &err);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(code, 100) << err;  // apt-get's own status for it
    EXPECT_EQ(Count(err, kWaiting), 1u) << err;
    const std::string n = std::to_string(c.seconds);
    EXPECT_NE(err.find(kWaiting + n + " s) for another package manager"), std::string::npos) << err;
    EXPECT_NE(err.find("demo: FAILED: another package manager still holds its lock after " + n + " s: " +
                       (tree / "lists/lock") + ". It is held by process " + std::to_string(::getpid())),
              std::string::npos)
        << err;
    EXPECT_GE(took.count(), c.seconds * 1000) << "ms waited: " << err;
    EXPECT_EQ(err.find("line "), std::string::npos) << "bash reported an error: " << err;
}

INSTANTIATE_TEST_SUITE_P(Bounds, AptWaitBound,
                         ::testing::Values(BoundCase{"2", 2}, BoundCase{"02", 2}, BoundCase{"08", 8},
                                           BoundCase{"010", 10}),
                         [](const ::testing::TestParamInfo<BoundCase>& info) {
                             return std::string("s") + info.param.bound;
                         });

// A run of apt-wait whose sudo and apt-get are the stand-ins.
murlo_test::ChildProcess::Options RunWithStandIns(const script_test::StandIns& standIns, const std::string& bound) {
    murlo_test::ChildProcess::Options options;
    options.argv = {kAptWait, "demo", "install", "-y", "-qq", "murlo-no-such-package"};
    options.env = {{"PATH", standIns.Path()},
                   {"MURLO_APT_LOCK_SECONDS", bound},
                   {"APT_CONFIG", standIns.bin() + "/no-such-apt.conf"}};
    return options;
}

struct RefusedCase {
    const char* bound;
    const char* why;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << '"' << c.bound << "\" (" << c.why << ")"; }

class AptWaitRefuses : public ::testing::TestWithParam<RefusedCase> {};

// A bound that is no number of seconds is refused at once, with a line that
// shows it, before sudo or apt-get: this runs as any user.
TEST_P(AptWaitRefuses, ABoundThatIsNoNumberOfSecondsAtOnceWithALineAndNoAptGet) {
    const RefusedCase& c = GetParam();
    script_test::StandIns standIns;
    ASSERT_TRUE(standIns.made()) << standIns.bin();
    std::string out, err;
    const int code = murlo_test::RunCommand(RunWithStandIns(standIns, c.bound), seconds(10), &out, &err);
    EXPECT_EQ(code, 1) << err;
    EXPECT_EQ(err, std::string("demo: MURLO_APT_LOCK_SECONDS must be a number of seconds, 0 to 999999999999 ('") +
                       c.bound + "')\n");
    EXPECT_EQ(murlo_test::ReadFile(standIns.ran()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, AptWaitRefuses,
    ::testing::Values(RefusedCase{"", "empty"}, RefusedCase{"abc", "letters"}, RefusedCase{"5s", "a unit"},
                      RefusedCase{"-5", "negative"}, RefusedCase{"+5", "signed"}, RefusedCase{" 5", "a space"},
                      RefusedCase{"0x10", "hexadecimal"}, RefusedCase{"1e3", "an exponent"},
                      RefusedCase{"1000000000000", "13 digits"},
                      RefusedCase{"9223372036854775808", "past bash's integers"},
                      RefusedCase{"99999999999999999999", "20 digits"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) {
        std::string name;
        for (const char* c = info.param.why; *c != '\0'; ++c) name += std::isalnum(*c) ? *c : '_';
        return name;
    });

// The stand-ins are what a run reaches past the check: a good bound, leading
// zeros and all, goes on to them (sudo for anyone but root, apt-get for root).
TEST(AptWaitStandIns, AGoodBoundGoesOnToThem) {
    script_test::StandIns standIns;
    ASSERT_TRUE(standIns.made()) << standIns.bin();
    for (const char* bound : {"5", "0005", "000000000000000000000000000005", "999999999999"}) {
        SCOPED_TRACE(bound);
        ::unlink(standIns.ran().c_str());
        std::string out, err;
        const int code = murlo_test::RunCommand(RunWithStandIns(standIns, bound), seconds(10), &out, &err);
        EXPECT_EQ(code, 97) << err;
        const std::string first = ::geteuid() == 0 ? "apt-get" : "sudo";
        EXPECT_EQ(murlo_test::ReadFile(standIns.ran()).rfind(first + " ", 0), 0u) << murlo_test::ReadFile(standIns.ran());
        EXPECT_NE(err.find("stand-in " + first + " ran"), std::string::npos) << err;
    }
}

TEST_F(AptWait, AFailureOtherThanALockIsReportedAtOnce) {
    AptTree tree;
    std::string out, err;
    const int code =
        murlo_test::RunCommand(tree.Run({"install", "-y", "-qq", "murlo-no-such-package"}, "120"), seconds(30), &out, &err);
    EXPECT_EQ(code, 100) << err;
    EXPECT_NE(err.find("E: Unable to locate package murlo-no-such-package"), std::string::npos) << err;
    EXPECT_EQ(err.find(kWaiting), std::string::npos) << err;
}

}  // namespace
