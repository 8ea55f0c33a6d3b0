// Test helpers for code that plays sound: a recording stand-in for the MP3
// player library and a log of sound-effect command lines.
//
//   murlo_test::RecordingVBMP3 player;       // before the code under test runs VBMP3Wrap::Init
//   murlo_test::SoundCommandLog effects;
//   ... run the scene ...
//   EXPECT_THAT(player.Calls(), Contains("vbmp3_open sounds/Murlo_title.mp3"));
//   EXPECT_EQ(effects.Commands()[0], "open \"SE/shot.wav\" alias shot");
//
// The recording library plays nothing; it logs one line per call:
// "vbmp3_init", "vbmp3_open <path>", "vbmp3_setVbmp3Option 30 20 5 0",
// "vbmp3_setSoftVolume 50 50", "vbmp3_getState", "vbmp3_play", ... Its open
// succeeds unless SetOpenResult says otherwise; getState is 1 from
// vbmp3_play until vbmp3_stop, vbmp3_close or vbmp3_free, or until the test
// ends the track with SetState(0).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace murlo_test {

// The two test builds of the library (tests/sound/CMakeLists.txt).
std::string RecordingVBMP3Path();
std::string IncompleteVBMP3Path();  // lacks vbmp3_getLastErrorNo

class RecordingVBMP3 {
public:
    // Points VBMP3Wrap at the recording library, unloading whatever library
    // is still bound (scenes keep theirs bound), so that the next Init binds
    // the recorder.
    RecordingVBMP3();
    // Unloads the recorder and points VBMP3Wrap back at the library it named
    // before. Scenes that bound it must be gone by then.
    ~RecordingVBMP3();
    RecordingVBMP3(const RecordingVBMP3&) = delete;
    RecordingVBMP3& operator=(const RecordingVBMP3&) = delete;

    // The controls below work once VBMP3Wrap::Init has loaded the library;
    // before that Calls() is empty and the setters do nothing.
    std::vector<std::string> Calls() const;
    void Clear();
    void SetOpenResult(int result);
    void SetLastErrorNo(int error);
    void SetState(int state);

private:
    std::string previousPath_;
};

// Collects every sound-effect command line and its result while it lives.
class SoundCommandLog {
public:
    SoundCommandLog();
    ~SoundCommandLog();  // removes the listener
    SoundCommandLog(const SoundCommandLog&) = delete;
    SoundCommandLog& operator=(const SoundCommandLog&) = delete;

    const std::vector<std::pair<std::string, int>>& Entries() const { return entries_; }
    std::vector<std::string> Commands() const;
    void Clear() { entries_.clear(); }

private:
    std::vector<std::pair<std::string, int>> entries_;
};

}  // namespace murlo_test
