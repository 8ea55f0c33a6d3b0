// The kinds' routines, still to come: every enemy stands where it was placed.
#include "actors/Enemy.h"

int Enemy::ActionBoosy(float*, EnemyData*) { return 0; }
int Enemy::ActionPoosy(float*, EnemyData*) { return 0; }
int Enemy::ActionDoosy(float*, EnemyData*) { return 0; }
int Enemy::ActionZoosy(float*, EnemyData*) { return 0; }
int Enemy::ActionBossBoosy(float*, EnemyData*) { return 0; }
int Enemy::ActionBossDoosy(float*, EnemyData*) { return 0; }
int Enemy::ActionMelShell(float*, EnemyData*) { return 0; }
int Enemy::ActionMelCore(float*, EnemyData*) { return 0; }
int Enemy::TurnTest(float, float, float) { return 0; }
