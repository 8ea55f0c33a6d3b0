/*
 * Checks how VBMP3Wrap loads a player library, binds its functions to static pointers that all
 * wrappers share, and lets it go again. Init adds to the shared LoadCount and marks its own
 * wrapper as loaded; Finalize takes that back, and the library is unloaded when the count reaches
 * zero. The path must be named before the Init that is to load it. Most tests load a recording
 * library, which notes each call, or one that lacks a name. As the bindings belong to the process,
 * a test that loads a library has to bring the count back to zero.
 */
#include "shell/VBMP3Wrap.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/RecordingVBMP3.h"
#include "support/TestSupport.h"

namespace {

// Every pointer that Init binds, in binding order.
std::vector<void*> Bound() {
    // A pointer left out here would go unchecked by both AllNull and NoneNull, so a newly bound
    // function needs its entry too.
    return {reinterpret_cast<void*>(VBMP3Wrap::vbmp3_init), reinterpret_cast<void*>(VBMP3Wrap::vbmp3_free),
            reinterpret_cast<void*>(VBMP3Wrap::vbmp3_open), reinterpret_cast<void*>(VBMP3Wrap::vbmp3_close),
            reinterpret_cast<void*>(VBMP3Wrap::vbmp3_getState), reinterpret_cast<void*>(VBMP3Wrap::vbmp3_play),
            reinterpret_cast<void*>(VBMP3Wrap::vbmp3_stop), reinterpret_cast<void*>(VBMP3Wrap::vbmp3_setFadeIn),
            reinterpret_cast<void*>(VBMP3Wrap::vbmp3_setFadeOut),
            reinterpret_cast<void*>(VBMP3Wrap::vbmp3_setVbmp3Option),
            reinterpret_cast<void*>(VBMP3Wrap::vbmp3_setDecodeOption),
            reinterpret_cast<void*>(VBMP3Wrap::vbmp3_setSoftVolume),
            reinterpret_cast<void*>(VBMP3Wrap::vbmp3_getSoftVolume),
            reinterpret_cast<void*>(VBMP3Wrap::vbmp3_getLastErrorNo)};
}

bool AllNull() {
    for (void* p : Bound())
        if (p != nullptr) return false;
    return true;
}

// Not the opposite of AllNull: a set that is only partly bound fails both.
bool NoneNull() {
    for (void* p : Bound())
        if (p == nullptr) return false;
    return true;
}

bool IsLoaded(const std::string& path) {
    // RTLD_NOLOAD gives a handle only if the library is already in the process and never loads it.
    // That handle counts as a reference, so it is closed again, or the question itself would keep
    // the library loaded.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h != nullptr) dlclose(h);
    return h != nullptr;
}

class VBMP3WrapTest : public ::testing::Test {
protected:
    // Puts back the path only; loads are undone by the tests themselves.
    void TearDown() override { VBMP3Wrap::SetLibraryPath(""); }
};

TEST_F(VBMP3WrapTest, PointersAreNullBeforeTheFirstLoad) {
    // With a load left over from an earlier test the checks below would mean nothing, so the test
    // stops here.
    ASSERT_EQ(VBMP3Wrap::LoadCount, 0);
    EXPECT_TRUE(AllNull());
    EXPECT_EQ(VBMP3Wrap::Handle, nullptr);
}

TEST_F(VBMP3WrapTest, TwoWrappersLoadTheLibraryOnce) {
    murlo_test::RecordingVBMP3 player;
    VBMP3Wrap first;
    VBMP3Wrap second;
    ASSERT_EQ(first.Init(), 0);
    void* handle = VBMP3Wrap::Handle;
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(NoneNull());
    // The record starts empty before the second Init, so the list compared below would also show
    // any call that Init itself made into the library.
    player.Clear();
    ASSERT_EQ(second.Init(), 0);
    EXPECT_EQ(VBMP3Wrap::LoadCount, 2);
    EXPECT_EQ(VBMP3Wrap::Handle, handle);
    EXPECT_EQ(first.loaded, 1);
    EXPECT_EQ(second.loaded, 1);

    // Calls through either wrapper reach the one library.
    VBMP3Wrap::vbmp3_init();
    int option[4] = {30, 5, 5, 0};
    VBMP3Wrap::vbmp3_setVbmp3Option(option);
    VBMP3_INFORMATION record;
    EXPECT_EQ(VBMP3Wrap::vbmp3_open("sounds/floor.mp3", &record), 1);
    VBMP3Wrap::vbmp3_play();
    EXPECT_EQ(VBMP3Wrap::vbmp3_getState(nullptr), 1);
    player.SetState(0);
    EXPECT_EQ(VBMP3Wrap::vbmp3_getState(nullptr), 0);
    VBMP3Wrap::vbmp3_setSoftVolume(50, 50);
    // 0x100 & 0xFF is 0, so a caller that tested the whole result would take this open for a
    // success.
    player.SetOpenResult(0x100);  // a non-zero result whose low byte says "failed"
    player.SetLastErrorNo(4);
    EXPECT_EQ(VBMP3Wrap::vbmp3_open("sounds/gone.mp3", &record) & 0xFF, 0);
    EXPECT_EQ(VBMP3Wrap::vbmp3_getLastErrorNo(), 4);
    const std::vector<std::string> expected = {
        "vbmp3_init",          "vbmp3_setVbmp3Option 30 5 5 0", "vbmp3_open sounds/floor.mp3",
        "vbmp3_play",          "vbmp3_getState",                "vbmp3_getState",
        "vbmp3_setSoftVolume 50 50", "vbmp3_open sounds/gone.mp3", "vbmp3_getLastErrorNo"};
    EXPECT_EQ(player.Calls(), expected);

    // A second Init of one object counts twice; the library goes with the last Finalize.
    EXPECT_EQ(second.Finalize(), 0);
    // The count goes 2, 1, 1, 0 over the three Finalize calls: this one finds its wrapper no
    // longer loaded and must not take away the load that first still holds.
    EXPECT_EQ(second.Finalize(), 0);  // nothing left to undo
    EXPECT_EQ(VBMP3Wrap::LoadCount, 1);
    EXPECT_EQ(VBMP3Wrap::Handle, handle);
    EXPECT_EQ(first.Finalize(), 0);
    EXPECT_EQ(VBMP3Wrap::LoadCount, 0);
    EXPECT_EQ(VBMP3Wrap::Handle, nullptr);
    EXPECT_TRUE(AllNull());
    // A null Handle shows only that the wrapper forgot the library; this asks the loader whether
    // it is really gone.
    EXPECT_FALSE(IsLoaded(murlo_test::RecordingVBMP3Path()));
}

TEST_F(VBMP3WrapTest, LibraryLackingANameIsUnloadedAndLeavesNothingBound) {
    VBMP3Wrap wrap;
    VBMP3Wrap::SetLibraryPath(murlo_test::IncompleteVBMP3Path());
    EXPECT_EQ(wrap.Init(), -1);
    EXPECT_EQ(wrap.loaded, 0);
    EXPECT_EQ(VBMP3Wrap::LoadCount, 0);
    EXPECT_EQ(VBMP3Wrap::Handle, nullptr);
    EXPECT_TRUE(AllNull());
    EXPECT_FALSE(IsLoaded(murlo_test::IncompleteVBMP3Path()));
    // The failed Init counted nothing, so Finalize must leave the count at 0 and not take it to
    // -1.
    EXPECT_EQ(wrap.Finalize(), 0);
    EXPECT_EQ(VBMP3Wrap::LoadCount, 0);

    // A later Init tries again, and the full library binds.
    VBMP3Wrap::SetLibraryPath(murlo_test::RecordingVBMP3Path());
    EXPECT_EQ(wrap.Init(), 0);
    EXPECT_EQ(VBMP3Wrap::LoadCount, 1);
    EXPECT_TRUE(NoneNull());
    wrap.Finalize();
}

// The scenes delete their wrappers without Finalize, so the library they
// bound stays bound; Unload lets the next Init load another one.
TEST_F(VBMP3WrapTest, UnloadDropsEveryBindingAndTheNextInitLoadsTheLibraryNamedThen) {
    VBMP3Wrap::SetLibraryPath(murlo_test::RecordingVBMP3Path());
    auto* first = new VBMP3Wrap;
    auto* second = new VBMP3Wrap;
    ASSERT_EQ(first->Init(), 0);
    ASSERT_EQ(second->Init(), 0);
    delete first;
    delete second;
    // Deleting a wrapper does not give its load back, so both still count; Unload then goes from 2
    // to 0 in one step.
    ASSERT_EQ(VBMP3Wrap::LoadCount, 2);

    VBMP3Wrap::Unload();
    EXPECT_EQ(VBMP3Wrap::LoadCount, 0);
    EXPECT_EQ(VBMP3Wrap::Handle, nullptr);
    EXPECT_TRUE(AllNull());
    EXPECT_FALSE(IsLoaded(murlo_test::RecordingVBMP3Path()));

    // The incomplete library serves as a marker: had the recording one stayed bound, Init would
    // succeed.
    VBMP3Wrap::SetLibraryPath(murlo_test::IncompleteVBMP3Path());
    VBMP3Wrap wrap;
    EXPECT_EQ(wrap.Init(), -1) << "the library named now is loaded, not the one bound before";
    VBMP3Wrap::Unload();  // nothing bound: does nothing
    EXPECT_EQ(VBMP3Wrap::LoadCount, 0);
}

// As a scene test does it: the scenes run before leave the game's player
// bound, and a recorder made afterwards still gets the calls.
TEST_F(VBMP3WrapTest, ARecorderGetsTheCallsWhileAScenesPlayerIsStillBound) {
    VBMP3Wrap::SetLibraryPath(MURLO_GAME_DIR "/libvbmp3.so");
    auto* scene = new VBMP3Wrap;
    ASSERT_EQ(scene->Init(), 0);
    delete scene;
    ASSERT_EQ(VBMP3Wrap::LoadCount, 1);
    {
        // The count is 1 here. Unless the recorder drops that binding, Init would just raise the
        // count and the calls would go on to the scene's player.
        murlo_test::RecordingVBMP3 player;
        VBMP3Wrap wrap;
        ASSERT_EQ(wrap.Init(), 0);
        VBMP3Wrap::vbmp3_init();
        VBMP3Wrap::vbmp3_play();
        // The parentheses keep the macro from splitting its argument at the comma inside the
        // braces.
        EXPECT_EQ(player.Calls(), (std::vector<std::string>{"vbmp3_init", "vbmp3_play"}));
    }
    // The recorder leaves nothing bound and the game's player named again.
    EXPECT_EQ(VBMP3Wrap::LoadCount, 0);
    EXPECT_EQ(VBMP3Wrap::Handle, nullptr);
    EXPECT_FALSE(IsLoaded(murlo_test::RecordingVBMP3Path()));
    EXPECT_EQ(VBMP3Wrap::LibraryPath(), MURLO_GAME_DIR "/libvbmp3.so");
}

TEST_F(VBMP3WrapTest, MissingLibraryFails) {
    murlo_test::TempDir dir;
    VBMP3Wrap wrap;
    // The directory is new and empty, so loading fails for want of the file, before any name is
    // looked up.
    VBMP3Wrap::SetLibraryPath(dir / "libvbmp3.so");
    EXPECT_EQ(wrap.Init(), -1);
    EXPECT_EQ(VBMP3Wrap::LoadCount, 0);
    EXPECT_TRUE(AllNull());
}

TEST_F(VBMP3WrapTest, DefaultLibraryIsBesideTheProgramFromAnyDirectory) {
    murlo_test::TempDir dir;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // From another directory a path relative to the current one would no longer lead to the
    // program. The old directory is restored before the comparison, so a mismatch does not leave
    // the process in a directory about to be removed.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    std::string path = VBMP3Wrap::LibraryPath();
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(path, MURLO_BINARY_DIR "/tests/sound/libvbmp3.so");
}

}  // namespace
