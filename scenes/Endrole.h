// The ending scene: the staff roll and the share of the run's enemies
// killed. This bare ending draws nothing yet: Esc returns to the title, a
// window close quits.
#pragma once

class Endrole {
public:
    Endrole();

    // Builds the ending for the run's totals. 0, or MURLO_COMMON::GLOBAL_ERROR.
    int Init(int w, int h, int total, int kills);
    // One ending frame, drawn and swapped: 3 stay, 1 back to the title, 99 quit.
    int Action(int current);
    void Finalize();

private:
    bool initialized;
    int total;
    int kills;
};
