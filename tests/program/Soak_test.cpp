// A brief soak in CI: random input in play (keys, pointer motion, buttons;
// never Esc) for a few thousand turns, down the floors and through the first
// boss floor, the seam taking the stairs and ending the fight. The long one,
// under the sanitizers, is scripts/soak.
#include <gtest/gtest.h>

#include "SeamRun.h"

namespace {

using namespace std::chrono_literals;
using seam_test::SeamRun;

TEST(Soak, RandomInputDownTenFloorsEndsCleanly) {
    SeamRun run;
    ASSERT_TRUE(run.Start({{"MURLO_SEAM_VBMP3", std::string(MURLO_TEST_LIB_DIR) + "/libvbmp3_recording.so"}}));
    ASSERT_NE(run.WaitLog("title init 0", 30s), "");
    ASSERT_NE(run.Mark(), "");
    ASSERT_TRUE(run.Click(100, 550));
    size_t from = 0;
    ASSERT_NE(run.WaitLog("play init 0", 20s, 0, &from), "");
    ASSERT_TRUE(run.Command("tracks 10"));
    // 200 turns a floor: floor 10's boss is met, fought and beaten on the way.
    ASSERT_TRUE(run.Command("soak 7 3000"));
    ASSERT_NE(run.WaitLog("soak done", 180s, from), "") << run.Stdout();
    EXPECT_NE(run.WaitLog("killboss 1", 1s, from), "") << "the soak reached the first boss";
    EXPECT_NE(run.WaitLog("floor 10", 1s, from), "");
    ASSERT_TRUE(run.Key("Escape"));
    ASSERT_NE(run.WaitLog("title init 0", 20s, from, &from), "");
    ASSERT_NE(run.Mark(), "");
    ASSERT_TRUE(run.Key("Escape"));
    EXPECT_EQ(run.Wait(20s), 0) << run.Stderr();
}

}  // namespace
