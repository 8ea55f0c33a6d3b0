// The steps scripts/test runs after the build (MURLO_TEST_STEPS): a list
// that names no step, or a step it does not know, fails the run before
// anything is installed or built, so a run never says "passed" having run
// nothing. Its runs find stand-ins for sudo and apt-get first on their PATH,
// so that a check gone wrong, which would go on to the set-up, never reaches
// the machine's package manager.
#include <chrono>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "StandIns.h"
#include "support/TestSupport.h"

namespace {

const std::string kTest = std::string(MURLO_SOURCE_DIR) + "/scripts/test";

struct StepsCase {
    const char* steps;
    const char* message;  // "" when the list is good
};

void PrintTo(const StepsCase& c, std::ostream* os) { *os << '"' << c.steps << '"'; }

class TestSteps : public ::testing::TestWithParam<StepsCase> {};

TEST_P(TestSteps, ABadListFailsTheRunAtOnceAndAGoodOneIsTaken) {
    const StepsCase& c = GetParam();
    murlo_test::ChildProcess::Options options;
    // A bad list must fail the run itself; a good one is only checked
    // (--check-steps), since the run would go on to build and test.
    options.argv = {kTest};
    if (c.message[0] == '\0') options.argv.push_back("--check-steps");
    script_test::StandIns standIns;
    ASSERT_TRUE(standIns.made()) << standIns.bin();
    options.env = {{"MURLO_TEST_STEPS", c.steps}, {"PATH", standIns.Path()}};
    std::string out, err;
    // Ending in time shows it stopped before the set-up and the build.
    const int code = murlo_test::RunCommand(options, std::chrono::seconds(20), &out, &err);
    if (c.message[0] == '\0') {
        EXPECT_EQ(code, 0) << err;
        EXPECT_EQ(err, "");
    } else {
        EXPECT_EQ(code, 1) << out << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(out.find("test: passed"), std::string::npos) << out;
    }
    EXPECT_EQ(murlo_test::ReadFile(standIns.ran()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Lists, TestSteps,
    ::testing::Values(StepsCase{"", "test: MURLO_TEST_STEPS names no step"},
                      StepsCase{"  \t ", "test: MURLO_TEST_STEPS names no step"},
                      StepsCase{"ctest bogus", "test: no step named 'bogus'"},
                      StepsCase{"*", "test: no step named '*'"},
                      StepsCase{"ctest", ""},
                      StepsCase{" fuzz  sanitized ", ""}));

}  // namespace
