// The bosses' spoken lines: espeak-ng says the words of assets/BossLines.h,
// then each boss's voice is coloured by its own chain (the grub a low, wet
// croak; the brute a driven growl; the heart a choir of three deep voices in
// a stone hall), always at nearly plain speech's pace and with its
// consonants kept, and levelled to the dialogue level (Levels.h) before it
// is encoded to MP3.
#pragma once

#include <string>

#include "assets/BossLines.h"
#include "assets/audio/Synth.h"

namespace murlo_assets {
namespace audio {

// "SE/enemy/boss<b>-voice<n>.mp3"
std::string BossVoicePath(const BossLine& line);

// Runs the speech synthesiser (a fixed argument vector, no shell) into a
// temporary WAV and reads it back at kSampleRate. False with a line on
// standard error when espeak-ng cannot run or writes nothing.
bool Speak(const std::string& text, const std::string& voice, int wordsPerMinute, int pitch, Buffer* out);

// The finished line of one boss, ready to encode: at kDialogueLufs as heard
// on both speakers, its peaks under -1 dBFS.
bool RenderBossLine(const BossLine& line, Buffer* out);

}  // namespace audio
}  // namespace murlo_assets
