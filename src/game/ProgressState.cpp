#include "ProgressState.h"

int game_started = 0;
int game_level = 0;
int game_level_point = 1;
int game_level_reset = GameReset_Playing;
