/*
 * Points the MP3 wrapper at a recording library for as long as an object lives, and steers that
 * library through functions looked up by name in the wrapper's current handle. A separate log
 * collects sound commands through the global listener.
 */
#include "RecordingVBMP3.h"

#include <sstream>

#include <SDL.h>
#include <SDL_loadso.h>

#include "platform/SoundCommand.h"
#include "shell/VBMP3Wrap.h"

namespace murlo_test {

namespace {

// Looked up anew at each call, since the handle changes when the library is unloaded; null when
// nothing is bound or the name is absent.
template <typename Fn>
Fn Control(const char* name) {
    if (VBMP3Wrap::Handle == nullptr) return nullptr;
    return reinterpret_cast<Fn>(SDL_LoadFunction(VBMP3Wrap::Handle, name));
}

void SetInt(const char* name, int value) {
    // Without a bound library the value is dropped, not kept for later.
    if (auto fn = Control<void (*)(int)>(name)) fn(value);
}

}  // namespace

std::string RecordingVBMP3Path() { return MURLO_BINARY_DIR "/testlib/libvbmp3_recording.so"; }

std::string IncompleteVBMP3Path() { return MURLO_BINARY_DIR "/testlib/libvbmp3_incomplete.so"; }

RecordingVBMP3::RecordingVBMP3() : previousPath_(VBMP3Wrap::LibraryPath()) {
    VBMP3Wrap::Unload();
    VBMP3Wrap::SetLibraryPath(RecordingVBMP3Path());
}

RecordingVBMP3::~RecordingVBMP3() {
    VBMP3Wrap::Unload();
    VBMP3Wrap::SetLibraryPath(previousPath_);
}

// One entry per journal line; empty when no library is bound, so read it before unloading.
std::vector<std::string> RecordingVBMP3::Calls() const {
    std::vector<std::string> calls;
    auto journal = Control<const char* (*)()>("vbmp3rec_journal");
    if (journal == nullptr) return calls;
    std::istringstream lines(journal());
    for (std::string line; std::getline(lines, line);) calls.push_back(line);
    return calls;
}

void RecordingVBMP3::Clear() {
    if (auto fn = Control<void (*)()>("vbmp3rec_clear")) fn();
}

void RecordingVBMP3::SetOpenResult(int result) { SetInt("vbmp3rec_setOpenResult", result); }

void RecordingVBMP3::SetLastErrorNo(int error) { SetInt("vbmp3rec_setLastErrorNo", error); }

void RecordingVBMP3::SetState(int state) { SetInt("vbmp3rec_setState", state); }

// The listener holds this object's address, so the destructor must clear it.
SoundCommandLog::SoundCommandLog() {
    SetSoundCommandListener(
        [this](const std::string& command, int result) { entries_.emplace_back(command, result); });
}

SoundCommandLog::~SoundCommandLog() { SetSoundCommandListener(nullptr); }

std::vector<std::string> SoundCommandLog::Commands() const {
    std::vector<std::string> commands;
    for (const auto& entry : entries_) commands.push_back(entry.first);
    return commands;
}

}  // namespace murlo_test
