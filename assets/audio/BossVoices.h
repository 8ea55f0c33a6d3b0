// The bosses' spoken lines: espeak-ng says the words of assets/BossLines.h,
// then each boss's voice is shaped by its own chain (the grub low, wet and
// slow; the brute rough, loud and distorted; the heart deep, layered and
// reverberant) and encoded to MP3.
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

// The finished line of one boss, ready to encode.
bool RenderBossLine(const BossLine& line, Buffer* out);

}  // namespace audio
}  // namespace murlo_assets
