// The floor map format shared by the generator and the dungeon floor.
#pragma once

namespace DungeonConst {

const int FLOOR_NONE = 256;  // solid: no floor
const int FLOOR_STEP = 512;  // the stair, plus the wall bit pointing from its access cell

// Door opening across a wall, in wall-local units (half a cell = 1).
const float DoorPos = -0.35f;
const float DoorSize = 0.7f;

const int WALL_COL_PLUS = 0x01;   // toward column + 1 (world -z)
const int WALL_COL_MINUS = 0x02;  // toward column - 1 (world +z)
const int WALL_ROW_PLUS = 0x04;   // toward row + 1 (world +x)
const int WALL_ROW_MINUS = 0x08;  // toward row - 1 (world -x)
const int DOOR_COL_PLUS = 0x10;
const int DOOR_COL_MINUS = 0x20;
const int DOOR_ROW_PLUS = 0x40;
const int DOOR_ROW_MINUS = 0x80;

}  // namespace DungeonConst
