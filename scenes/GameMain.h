// The play scene: one floor of the dungeon at a time, with the run's totals.
// This bare play scene draws nothing yet: Esc returns to the title, a window
// close quits.
#pragma once

class GameMain {
public:
    GameMain();

    // Builds the play scene for `floor` with the run's totals so far.
    // 0, or MURLO_COMMON::GLOBAL_ERROR.
    int Init(int w, int h, int floor, bool spMode, int total, int kills);
    // One play frame, drawn and swapped: 2 stay, 1 back to the title, 3 the
    // last boss is beaten, 99 quit, -1 fatal error.
    int Action(int current);
    void Finalize();

    int GetFloor();                         // the floor being played, 1 to 30
    void getKillData(int* total, int* kills);  // the run's enemies placed and killed

private:
    bool initialized;
    int floor;
    bool spMode;
    int total;
    int kills;
};
