// The decision step run once per cycle by the timer handler, and the play-mode dispatch.
#pragma once

#include "init/team_config.h"

int decide_step();
void dispatch_play_mode();
void choose_stopped_behaviour();
void choose_kick_off_behaviour(int side);
void choose_restart_behaviour(int side);
void choose_corner_behaviour(int side);
void choose_goalie_restart_behaviour(int side);
void choose_goalie_stopped_behaviour();

