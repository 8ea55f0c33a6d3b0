// What the bosses say. One table serves both the spoken line
// (SE/enemy/boss<b>-voice<n>.mp3) and its caption (img/fonts/boss<b>-word<n>.png),
// so the words heard and the words shown can never drift apart.
#pragma once

namespace murlo_assets {

struct BossLine {
    int boss;          // 1: the grub of floor 10, 2: the brute of floor 20, 3: the heart of floor 30
    int line;          // 1-based, in the order the play scene plays them
    const char* text;  // spoken and shown
};

inline constexpr BossLine kBossLines[] = {
    {1, 1, "Something small crawled into my larder."},
    {1, 2, "Come closer. I am always hungry."},
    {2, 1, "You walked into my pen, little one."},
    {2, 2, "Stand still. I will run you flat!"},
    {2, 3, "Gone... so quickly... my legs..."},
    {2, 4, "Go down, then. The heart is waiting."},
    {3, 1, "I am the heart of this dungeon. Every floor is my flesh."},
    {3, 2, "You cut me... the walls are crumbling..."},
    {3, 3, "Then go up into the light, and forget the dark."},
};

}  // namespace murlo_assets
