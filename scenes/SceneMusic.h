// The music of a scene, played through the shared MP3 binding: one track
// opened in Init, looped every turn, stopped and released in Finalize.
#pragma once

class VBMP3Wrap;

// Binds the player into a new *music (kept there even when a later step
// fails, so that StopSceneMusic releases it) and starts it with the four
// options at full volume: the player keeps its volume from scene to scene,
// and play may have left it lowered (a boss's collapse). False after
// "Gamemain:VBMP3Wrap Load Error".
bool BindScenePlayer(VBMP3Wrap** music, const int options[4]);

// The player bound as above with the title's and the ending's options, then
// the track opened and played. 0, or -1 after "Gamemain:VBMP3Wrap Load
// Error" or "Gamemain:BGM Load Error:N".
int StartSceneMusic(VBMP3Wrap** music, const char* path);

// Starts the track again once it has ended, so it loops.
void LoopSceneMusic();

// Stops and frees the player (only when the binding succeeded) and deletes
// the wrapper; nothing when *music is null. The library stays bound.
void StopSceneMusic(VBMP3Wrap** music);
