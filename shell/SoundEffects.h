// The sound-effect command lines that the game's owners of sounds send
// (title, play scene, enemy set), built in one place. Every helper sends
// through SendSoundCommand (platform/SoundCommand.h), so a test listener
// sees exactly these lines:
//
//   Open("SE/shot.wav", "shot")              open "SE/shot.wav" alias shot
//   OpenTyped("SE/enemy/x.wav", "x")         open "SE/enemy/x.wav" alias x type mpegvideo
//   Restart("shot")                          stop shot / seek shot to start / play shot
//   RestartAt("boosy-dead", 666)             stop, seek ... to start,
//                                            setaudio boosy-dead left volume to 666,
//                                            setaudio boosy-dead right volume to 666,
//                                            play boosy-dead
//   SetVolume("boosy-dead", 666)             the left and then the right volume line
//   Stop("himei1"), Close("shot")            stop himei1 / close shot
//   StopAll(), CloseAll()                    stop all / close all
//
// Only the opens return the service's result (0 on success); the other
// results are never consulted by the game. Volumes run from 0 to 1000.
#pragma once

#include <string>

class SoundEffects {
public:
    static int Open(const std::string& path, const std::string& alias);
    static int OpenTyped(const std::string& path, const std::string& alias);
    static void Restart(const std::string& alias);
    static void RestartAt(const std::string& alias, int volume);
    static void SetVolume(const std::string& alias, int volume);
    static void Stop(const std::string& alias);
    static void Close(const std::string& alias);
    static void StopAll();
    static void CloseAll();
};
