// The sound-effect command service: the game's stand-in for the Windows
// multimedia command strings. Every sound effect is opened once under an
// alias and then driven by one-line commands:
//
//   open "<path>" alias <alias>                 load a WAV file under <alias>
//   open "<path>" alias <alias> type mpegvideo  the same (the device type is accepted)
//   stop <alias>                                stop it at once
//   seek <alias> to start                       rewind it (stops it if it sounds)
//   play <alias>                                start it from the beginning; when it
//                                               already sounds it goes on
//   setaudio <alias> left volume to <v>         volume of one side, v = 0 .. 1000
//   setaudio <alias> right volume to <v>
//   close <alias>                               stop it and release it
//   stop all / close all                        the same for every open alias
//
// Words are separated by one blank, with none before the first or after the
// last; <alias> is one word and never "all". Each
// alias is one sound loaded into memory and one mixer channel of its own,
// so different aliases sound together and "stop", "seek ... to start",
// "play" restarts an effect at once. Its left and right volumes (1000 at
// open) are kept and applied whenever it plays. The path between the quotes
// is only ever opened as a file.
//
// The shared audio device (platform/AudioDevice.h) is opened by the first
// "open". Everything runs on the calling (main) thread; playback happens on
// the mixer's audio thread.
#pragma once

#include <functional>
#include <string>

// Results of SendSoundCommand: 0 on success, one of these otherwise.
enum SoundCommandResult {
    SOUND_OK = 0,
    SOUND_ERROR_SYNTAX = 1,         // not one of the forms above (nothing was done)
    SOUND_ERROR_NOT_OPEN = 2,       // the alias is not open
    SOUND_ERROR_ALIAS_IN_USE = 3,   // open of an alias that is already open
    SOUND_ERROR_FILE = 4,           // the file is missing or is not a sound the mixer decodes
    SOUND_ERROR_NO_AUDIO = 5,       // no audio device, not even the silent one
};

// Carries out one command line; returns SOUND_OK (0) or a non-zero
// SoundCommandResult. Nothing is printed, whatever the result.
int SendSoundCommand(const std::string& command);

// For tests: called after every SendSoundCommand with the command line and
// its result. An empty function removes the listener. The game never sets one.
using SoundCommandListener = std::function<void(const std::string& command, int result)>;
void SetSoundCommandListener(SoundCommandListener listener);
