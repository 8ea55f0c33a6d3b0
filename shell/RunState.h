// The run state the scene loop carries between the scenes for the whole
// program: what the save file holds, plus the choices of the title.
#pragma once

#include "shell/SaveData.h"

struct RunState {
    int floor = 1;                   // floor to play next or to resume; 1 = start of a run
    int total = 0;                   // enemies placed so far in the run
    int kills = 0;                   // enemies killed so far in the run
    bool continueAvailable = false;  // the title offers its continue item: floor > 1
    bool spUnlocked = false;         // the special mode is earned; never cleared
    bool spMode = false;             // the special mode chosen for the run being started
    unsigned char reserved[3] = {0, 0, 0};  // the save's reserved bytes, kept as read
};

// The state at start-up from the save record: spMode off, continue offered
// when the record holds a floor beyond the first; a boss floor resumes at
// the floor before it, as ResumeFloor has it.
RunState RunStateFromSave(const SaveData& save);

// The record written on every entry into the title.
SaveData SaveFromRunState(const RunState& state);

// The floor a run resumes at: a boss floor (10, 20, 30) resumes at the floor
// before it, so that a continue never starts inside a locked boss room.
int ResumeFloor(int floorPlayed);

// Whether the special mode is unlocked once a run reaches the ending: it
// stays unlocked once earned, and is earned by killing 90 % or more of the
// run's placed enemies (kills * 100 / total > 89, truncated). A run that
// placed no enemies earns nothing.
bool UnlockSpecialMode(bool spUnlocked, int total, int kills);
