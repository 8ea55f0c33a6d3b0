// What passes between the enemies and the player in one turn.
#include "actors/Bullet.h"
#include "actors/Enemy.h"

int Enemy::ImpacttoPlayer(MURLO_COMMON::_Collision* player, MURLO_COMMON::_Item*, float*) {
    SoundStep(player->pos);
    return 0;
}

int Enemy::ImpactfromPlayer(Bullet*) { return 0; }
