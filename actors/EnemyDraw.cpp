// The enemies' picture: bullets, every visible enemy posed, dropped items.
#include "actors/Enemy.h"

void Enemy::Draw() {}
