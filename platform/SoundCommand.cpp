/*
 * Turns one line of text into an action on the mixer. SendSoundCommand has Parse fill a Request,
 * hands it to Carry only if the whole line was accepted, and then reports the result to the
 * listener. Carry finds the alias in g_effects, whose entries pair a loaded chunk with a mixer
 * channel reserved through g_channelInUse. An alias must be opened before the commands that name
 * it, and Release must be followed by removing its entry. The tables have no lock of their own, so
 * calls have to come from one thread.
 */
#include "platform/SoundCommand.h"

#include <algorithm>
#include <map>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/AudioDevice.h"

namespace {

constexpr int MAX_VOLUME = 1000;

struct Effect {
    Mix_Chunk* chunk = nullptr;
    // Index of the reserved mixer channel, and also of its flag in g_channelInUse; -1 until
    // TakeChannel supplies one.
    int channel = -1;
    int left = MAX_VOLUME;
    int right = MAX_VOLUME;
};

// Chunks are freed only by "close"; nothing here is released at process
// exit, where the device is closed first (AudioDevice::CloseAtExit), so
// exit() while effects sound leaves the audio thread nothing freed under it.
std::map<std::string, Effect> g_effects;
// Indexed by mixer channel number. It grows when no flag is free and never shrinks; a released
// channel is reused.
std::vector<bool> g_channelInUse;
SoundCommandListener g_listener;

enum class Verb { Open, Stop, Seek, Play, Volume, Close, StopAll, CloseAll };

struct Request {
    Verb verb = Verb::Stop;
    std::string path;
    std::string alias;
    // Which side a Volume request sets, true for left; the other verbs leave it unread.
    bool left = false;
    int volume = 0;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !IsBlank(text[i])) ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// The forms are exact: words joined by one blank, nothing before or after.
bool SingleSpaced(const std::string& text, const std::vector<std::string>& words) {
    // Rejoining the words and comparing finds every irregular blank at once: "stop  x" with two
    // blanks splits into the same two words but rejoins one character shorter, and a tab differs
    // from the blank put back.
    std::string joined;
    for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + word;
    return joined == text;
}

// "all" is reserved because Parse reads "stop all" and "close all" as commands for every effect.
bool IsAlias(const std::string& word) { return !word.empty() && word != "all" && word.find('"') == std::string::npos; }

bool ParseVolume(const std::string& word, int* volume) {
    // At most four digits keeps the value at 9999 or below, so the sum cannot overflow. "0050"
    // gives 50, "1001" fails the range check, and a sign fails the digit check.
    if (word.empty() || word.size() > 4) return false;
    int v = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > MAX_VOLUME) return false;
    *volume = v;
    return true;
}

// open "<path>" alias <alias> [type mpegvideo]
bool ParseOpen(const std::string& line, Request* request) {
    if (line.compare(0, 6, "open \"") != 0) return false;
    // Index of the opening quote. In open "a b.wav" alias x the closing quote is at 13, so the
    // path is the 7 characters from 6, blanks included.
    size_t i = 5;
    size_t close = line.find('"', i + 1);
    if (close == std::string::npos) return false;
    request->path = line.substr(i + 1, close - i - 1);
    std::string rest = line.substr(close + 1);
    std::vector<std::string> w = SplitWords(rest);
    // The blank after the closing quote is checked by itself, then cut off, because SingleSpaced
    // accepts no leading blank.
    if (rest.empty() || rest[0] != ' ' || !SingleSpaced(rest.substr(1), w)) return false;
    bool plain = w.size() == 2;
    bool typed = w.size() == 4 && w[2] == "type" && w[3] == "mpegvideo";
    if (!(plain || typed) || w[0] != "alias" || !IsAlias(w[1])) return false;
    request->verb = Verb::Open;
    request->alias = w[1];
    return true;
}

bool Parse(const std::string& line, Request* request) {
    // The path is later passed on as a C string, which an embedded NUL would cut short.
    if (line.find('\0') != std::string::npos) return false;
    std::vector<std::string> w = SplitWords(line);
    if (w.empty()) return false;
    // Goes before the spacing check, since a quoted path may hold several blanks in a row.
    if (w[0] == "open") return ParseOpen(line, request);
    if (!SingleSpaced(line, w)) return false;
    if (w.size() == 2 && (w[0] == "stop" || w[0] == "close")) {
        bool stop = w[0] == "stop";
        if (w[1] == "all") {
            request->verb = stop ? Verb::StopAll : Verb::CloseAll;
            return true;
        }
        request->verb = stop ? Verb::Stop : Verb::Close;
        request->alias = w[1];
        return IsAlias(w[1]);
    }
    if (w.size() == 2 && w[0] == "play") {
        request->verb = Verb::Play;
        request->alias = w[1];
        return IsAlias(w[1]);
    }
    if (w.size() == 4 && w[0] == "seek" && w[2] == "to" && w[3] == "start") {
        request->verb = Verb::Seek;
        request->alias = w[1];
        return IsAlias(w[1]);
    }
    if (w.size() == 6 && w[0] == "setaudio" && (w[2] == "left" || w[2] == "right") && w[3] == "volume" &&
        w[4] == "to") {
        request->verb = Verb::Volume;
        request->alias = w[1];
        request->left = w[2] == "left";
        return IsAlias(w[1]) && ParseVolume(w[5], &request->volume);
    }
    return false;
}

// Scales 0..1000 to the mixer's 0..255, rounding to nearest: 1000 gives 255, 500 gives 128 and 0
// gives 0.
Uint8 PanningOf(int volume) { return static_cast<Uint8>((volume * 255 + MAX_VOLUME / 2) / MAX_VOLUME); }

// The mixer drops a channel's effects whenever it stops playing, so the
// panning is set again after every start.
void ApplyPanning(const Effect& effect) {
    Mix_SetPanning(effect.channel, PanningOf(effect.left), PanningOf(effect.right));
}

int TakeChannel() {
    // Takes the lowest free channel: with 0 and 2 in use it is 1, and with 0 to 2 in use a fourth
    // flag is added.
    size_t channel = 0;
    while (channel < g_channelInUse.size() && g_channelInUse[channel]) ++channel;
    if (channel == g_channelInUse.size()) g_channelInUse.push_back(false);
    g_channelInUse[channel] = true;
    // An argument of -1 only asks for the current count. With 16 channels allocated, index 16
    // raises the count to 32.
    int allocated = Mix_AllocateChannels(-1);
    if (static_cast<int>(channel) >= allocated) {
        Mix_AllocateChannels(std::max(16, allocated * 2));
    }
    return static_cast<int>(channel);
}

// Halts the channel before freeing the chunk it may be playing. The map entry still holds the
// freed pointer afterwards, so the caller has to drop it.
void Release(Effect& effect) {
    Mix_HaltChannel(effect.channel);
    Mix_FreeChunk(effect.chunk);
    g_channelInUse[effect.channel] = false;
}

int Open(const Request& request) {
    if (g_effects.count(request.alias) != 0) return SOUND_ERROR_ALIAS_IN_USE;
    if (!AudioDevice::Open()) return SOUND_ERROR_NO_AUDIO;
    AudioDevice::CloseAtExit();
    SDL_RWops* file = SDL_RWFromFile(request.path.c_str(), "rb");
    if (file == nullptr) return SOUND_ERROR_FILE;
    // The 1 makes the mixer close the file itself, also when loading fails. A channel is taken
    // only after this, so a failed open reserves nothing.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(file, 1);
    if (chunk == nullptr) return SOUND_ERROR_FILE;
    Effect effect;
    effect.chunk = chunk;
    effect.channel = TakeChannel();
    Mix_HaltChannel(effect.channel);
    g_effects[request.alias] = effect;
    return SOUND_OK;
}

void Play(const Effect& effect) {
    if (Mix_Playing(effect.channel)) return;
    // Locked so that the first mixed buffer already has the effect's panning.
    SDL_LockAudio();
    if (Mix_PlayChannel(effect.channel, effect.chunk, 0) >= 0) ApplyPanning(effect);
    SDL_UnlockAudio();
}

int Carry(const Request& request) {
    switch (request.verb) {
    case Verb::Open:
        return Open(request);
    case Verb::StopAll:
        for (auto& entry : g_effects) Mix_HaltChannel(entry.second.channel);
        return SOUND_OK;
    case Verb::CloseAll:
        for (auto& entry : g_effects) Release(entry.second);
        g_effects.clear();
        return SOUND_OK;
    default:
        break;
    }
    // The verbs from here on act on one effect and need it to be open; those handled above do not,
    // so "stop all" succeeds even with no effects.
    auto found = g_effects.find(request.alias);
    if (found == g_effects.end()) return SOUND_ERROR_NOT_OPEN;
    Effect& effect = found->second;
    switch (request.verb) {
    case Verb::Stop:
    case Verb::Seek:
        // Stop and seek can share this because Play always starts a halted effect from its
        // beginning.
        Mix_HaltChannel(effect.channel);
        break;
    case Verb::Play:
        Play(effect);
        break;
    case Verb::Volume:
        (request.left ? effect.left : effect.right) = request.volume;
        // A silent effect only stores the value; Play applies it at the next start.
        if (Mix_Playing(effect.channel)) ApplyPanning(effect);
        break;
    case Verb::Close:
        Release(effect);
        g_effects.erase(found);
        break;
    default:
        break;
    }
    return SOUND_OK;
}

}  // namespace

int SendSoundCommand(const std::string& command) {
    Request request;
    int result = Parse(command, &request) ? Carry(request) : SOUND_ERROR_SYNTAX;
    if (g_listener) g_listener(command, result);
    return result;
}

void SetSoundCommandListener(SoundCommandListener listener) { g_listener = std::move(listener); }
