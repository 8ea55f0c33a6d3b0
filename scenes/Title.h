// The title scene: new game, continue, and the special mode once earned.
// This bare title draws nothing yet: a left click in the band at the bottom
// of the screen starts a game (left half: a new game; right half: the
// continue, when the save holds a run), Esc or a window close quits.
#pragma once

class Title {
public:
    Title();

    // 0, or MURLO_COMMON::GLOBAL_ERROR when the scene cannot be built.
    int Init(int w, int h, bool continueAvailable, bool spUnlocked);
    // One title frame, drawn and swapped: `current` (1) to stay, 2 to start
    // a game, 99 to quit.
    int Action(int current);
    void Finalize();

    bool getUseContinue();  // the player chose the continue item
    bool getUseSpMode();    // the special mode is switched on

private:
    bool initialized;
    bool continueAvailable;
    bool spUnlocked;
    bool useContinue;
    bool spMode;
};
