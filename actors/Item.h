// An item handed from the enemy set to the play scene in one turn: what the
// player picked up and how much of it. The play scene zero-fills one before
// every hand-over and reads it afterwards.
#pragma once

namespace MURLO_COMMON {

const int ITEM_NONE = 0;
const int ITEM_MEAT = 10;       // heals `amount` life points
const int ITEM_SP_BULLET = 11;  // adds `amount` to the special stock

struct _Item {
    int type;
    int amount;
    float spin;  // never written by the hand-over
};

}  // namespace MURLO_COMMON
