/*
 * Joins strings into text command lines and sends them one by one, keeping no state here: the
 * alias is all that ties a later line to the sound an open named.
 */
#include "shell/SoundEffects.h"

#include "platform/SoundCommand.h"

// The path goes in quotes and the alias bare, so an alias has to be a single word.
int SoundEffects::Open(const std::string& path, const std::string& alias) {
    return SendSoundCommand("open \"" + path + "\" alias " + alias);
}

int SoundEffects::OpenTyped(const std::string& path, const std::string& alias) {
    return SendSoundCommand("open \"" + path + "\" alias " + alias + " type mpegvideo");
}

void SoundEffects::Restart(const std::string& alias) {
    // Stopping and rewinding first makes a sound that is still playing, or has played out, start
    // over from its beginning.
    SendSoundCommand("stop " + alias);
    SendSoundCommand("seek " + alias + " to start");
    SendSoundCommand("play " + alias);
}

// The volume goes between the rewind and the play, so the effect starts at it.
void SoundEffects::RestartAt(const std::string& alias, int volume) {
    SendSoundCommand("stop " + alias);
    SendSoundCommand("seek " + alias + " to start");
    SetVolume(alias, volume);
    SendSoundCommand("play " + alias);
}

// The number is passed on unclamped, so the caller keeps it in range.
void SoundEffects::SetVolume(const std::string& alias, int volume) {
    SendSoundCommand("setaudio " + alias + " left volume to " + std::to_string(volume));
    SendSoundCommand("setaudio " + alias + " right volume to " + std::to_string(volume));
}

void SoundEffects::Stop(const std::string& alias) { SendSoundCommand("stop " + alias); }

void SoundEffects::Close(const std::string& alias) { SendSoundCommand("close " + alias); }

void SoundEffects::StopAll() { SendSoundCommand("stop all"); }

void SoundEffects::CloseAll() { SendSoundCommand("close all"); }
