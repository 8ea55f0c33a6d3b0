// Leaving the title and the ending every way the player can: Esc, the
// window's close and the ending's last click. Each ends cleanly with the
// status the shell gives and leaves the save the scene loop promises.
#include <gtest/gtest.h>

#include "SeamRun.h"

namespace {

using namespace std::chrono_literals;
using seam_test::SaveHex;
using seam_test::SaveRecord;
using seam_test::SeamRun;

// From the title into a new game and through the seam into the ending.
void EnterEnding(SeamRun& run, int total, int kills) {
    ASSERT_NE(run.WaitLog("title init 0", 30s), "");
    ASSERT_NE(run.Mark(), "");
    ASSERT_TRUE(run.Click(100, 550));
    ASSERT_NE(run.WaitLog("play init 0 floor 1", 20s), "");
    ASSERT_TRUE(run.Command("ending " + std::to_string(total) + " " + std::to_string(kills)));
    ASSERT_NE(run.WaitLog("ending init 0 total " + std::to_string(total) + " kills " + std::to_string(kills), 20s),
              "");
    ASSERT_NE(run.Mark(), "");
}

struct ExitCase {
    const char* name;
    bool ending;       // leave from the ending (else from the title)
    int total, kills;  // the run's totals handed to the ending
    const char* how;   // "esc", "close" or "clicks"
    bool backToTitle;  // the way out leads to the title (then Esc quits)
    std::string saved; // the save file once the program has ended
};

TEST(SceneExits, TitleAndEndingLeaveCleanlyWithTheirSave) {
    const std::string atStart = SaveRecord(5, 40, 30, false);
    const ExitCase cases[] = {
        {"Esc on the title", false, 0, 0, "esc", false, atStart},
        {"the window closed on the title", false, 0, 0, "close", false, atStart},
        {"Esc in the ending, 90 % killed", true, 200, 180, "esc", true, SaveRecord(1, 0, 0, true)},
        {"the last page clicked, 89 % killed", true, 200, 179, "clicks", true, SaveRecord(1, 0, 0, false)},
        // Nothing is saved since the title was last entered: the unlock is lost.
        {"the window closed in the ending", true, 200, 190, "close", false, atStart},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        SeamRun run;
        ASSERT_TRUE(murlo_test::WriteFile(run.SavePath(), atStart));
        ASSERT_TRUE(run.Start());
        if (c.ending) {
            EnterEnding(run, c.total, c.kills);
        } else {
            ASSERT_NE(run.WaitLog("title init 0", 30s), "");
            ASSERT_NE(run.Mark(), "");
        }
        size_t before = run.LogLines().size();
        const std::string how = c.how;
        if (how == "esc") {
            ASSERT_TRUE(run.Key("Escape"));
        } else if (how == "close") {
            ASSERT_TRUE(run.Close());
        } else {
            // Fourteen staff pages and the result page, one click each.
            for (int page = 0; page < 15; ++page) ASSERT_TRUE(run.Click(400, 300));
        }
        if (c.backToTitle) {
            ASSERT_NE(run.WaitLog("ending action 1", 20s, before), "");
            EXPECT_NE(run.WaitLog("save " + seam_test::SaveHex(1, 0, 0, c.saved[12] != 0), 20s, before), "");
            ASSERT_NE(run.WaitLog("title init 0", 20s, before), "");
            ASSERT_NE(run.Mark(), "");
            ASSERT_TRUE(run.Key("Escape"));
        }
        EXPECT_EQ(run.Wait(20s), 0) << run.Stdout();
        EXPECT_EQ(murlo_test::ReadFile(run.SavePath()), c.saved);
        EXPECT_TRUE(run.Messages().empty()) << run.Stdout();
    }
}

}  // namespace
