// The ids of the scenes the loop runs, as the scenes' Action returns them.
// MURLO_COMMON::GLOBAL_ERROR (-1) is the id of a fatal error.
#pragma once

const int SCENE_START = 0;    // before the first turn; moves to the title at once
const int SCENE_TITLE = 1;    // class Title
const int SCENE_PLAY = 2;     // class GameMain
const int SCENE_ENDING = 3;   // class Endrole
const int SCENE_QUIT = 99;    // quit with status 0

// Every scene is built for the one screen size the game opens.
const int SCREEN_WIDTH = 800;
const int SCREEN_HEIGHT = 600;
