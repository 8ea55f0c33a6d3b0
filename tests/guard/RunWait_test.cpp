// The bound the tests of the real program wait with (support/RunWait.h): a
// program kept from the processor by a busy machine is given the time it
// waited, and a program that never does what is waited for still fails
// within eight times the bound. The busy machine is made on purpose: a child
// on one processor beside a thread of the test's that spins there, at a
// lower priority (nice 10) than that thread.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "support/BusyProcessor.h"
#include "support/RunWait.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What the child does on the busy processor.
enum class Child { Works, SpinsForever, SleepsForever };

// The processor time this process has had.
std::chrono::nanoseconds OwnTime() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// A child on processor `cpu` at nice 10: it works for half a second of its
// own processor time and ends, or spins, or sleeps until it is killed.
pid_t StartChild(int cpu, Child what) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0 || setpriority(PRIO_PROCESS, 0, 10) != 0) _exit(2);
    if (what == Child::SleepsForever) {
        for (;;) pause();
    }
    while (what == Child::SpinsForever || OwnTime() < 500ms) {
    }
    _exit(0);
}

class ProgramDeadline : public ::testing::Test {
protected:
    void SetUp() override {
        cpu_ = murlo_test::FirstProcessor();
        ASSERT_GE(cpu_, 0) << "cannot tell which processors this process may run on";
        busy_ = std::make_unique<murlo_test::BusyProcessor>(cpu_);
        ASSERT_TRUE(busy_->pinned()) << "cannot keep processor " << cpu_ << " busy";
    }
    void TearDown() override {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        busy_.reset();
    }
    // Whether the child has ended (and was reaped).
    bool Ended() {
        int status = 0;
        if (child_ <= 0 || waitpid(child_, &status, WNOHANG) != child_) return false;
        child_ = -1;
        return true;
    }

    int cpu_ = -1;
    std::unique_ptr<murlo_test::BusyProcessor> busy_;
    pid_t child_ = -1;
};

TEST_F(ProgramDeadline, AProgramKeptFromTheProcessorIsGivenTheTimeItWaited) {
    child_ = StartChild(cpu_, Child::Works);
    ASSERT_GT(child_, 0);
    const auto started = Clock::now();
    murlo_test::ProgramDeadline deadline({child_}, 3s);
    ASSERT_TRUE(deadline.known()) << "the kernel does not say how long the child waited to run";
    bool passed = false;
    while (!Ended() && !(passed = deadline.Passed()) && Clock::now() - started < 60s) {
        std::this_thread::sleep_for(10ms);
    }
    const auto took = Clock::now() - started;
    EXPECT_FALSE(passed) << "half a second of work was given up on after "
                         << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms, "
                         << deadline.waited().count() << " ms of it waiting for the processor";
    // The processor was busy enough to matter: by the clock the work took
    // longer than the bound.
    EXPECT_GT(took, 3s) << "the busy processor did not keep the child waiting";
    EXPECT_GT(deadline.waited(), 2500ms);
}

struct NeverCase {
    const char* name;
    Child child;
};

class ProgramDeadlineNever : public ProgramDeadline, public ::testing::WithParamInterface<NeverCase> {};

TEST_P(ProgramDeadlineNever, AProgramThatNeverDoesItFailsWithinEightTimesTheBound) {
    child_ = StartChild(cpu_, GetParam().child);
    ASSERT_GT(child_, 0);
    const auto started = Clock::now();
    murlo_test::ProgramDeadline deadline({child_}, 1s);
    ASSERT_TRUE(deadline.known());
    while (!deadline.Passed() && Clock::now() - started < 20s) {
        std::this_thread::sleep_for(10ms);
    }
    const auto took = Clock::now() - started;
    EXPECT_FALSE(Ended()) << "the child ended of itself";
    EXPECT_GE(took, 1s);
    // Eight seconds, and the last reading's 10 ms.
    EXPECT_LT(took, 8s + 500ms) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

INSTANTIATE_TEST_SUITE_P(Children, ProgramDeadlineNever,
                         ::testing::Values(NeverCase{"spinning_on_the_busy_processor", Child::SpinsForever},
                                           NeverCase{"sleeping", Child::SleepsForever}),
                         [](const ::testing::TestParamInfo<NeverCase>& info) { return std::string(info.param.name); });

TEST(RunWait, AProcessThatIsGoneOrAFileThatIsNoneTellsNothing) {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(waitpid(pid, nullptr, 0), pid);
    uint64_t ns = 1;
    EXPECT_FALSE(murlo_test::ReadProcessRunWait(pid, &ns));
    EXPECT_FALSE(murlo_test::RunWaitFile("/proc/" + std::to_string(pid) + "/schedstat").Read(&ns));
    // This thread's own count is there, and its process's.
    murlo_test::RunWaitFile own("/proc/thread-self/schedstat");
    ASSERT_TRUE(own.open());
    EXPECT_TRUE(own.Read(&ns));
    EXPECT_TRUE(murlo_test::ReadProcessRunWait(getpid(), &ns));
}

}  // namespace
