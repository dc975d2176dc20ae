// The decision step run once per cycle by the timer handler, and the play-mode dispatch: the
// head of the alarm road, between the timer and the behaviours.
#pragma once

#include "init/team_config.h"

// One cycle's decision: empties the body, view and say slots, analyses the ball situation,
// chooses a behaviour when a redecision is due and runs it between the view and neck control.
// Writes world.decision and the slots; returns 1.
int decide_step();
// Chooses the current behaviour for world.field.play_mode (play_on goes to choose_in_play).
void dispatch_play_mode();
// The choices for one kind of play mode; side is the side (1 left, 2 right) the restart or
// kick-off belongs to. Each ends in set_behaviour.
void choose_stopped_behaviour();
void choose_kick_off_behaviour(int side);
void choose_restart_behaviour(int side);
void choose_corner_behaviour(int side);
void choose_goalie_restart_behaviour(int side);
void choose_goalie_stopped_behaviour();
// For the taker of a set play nobody else has touched yet: replaces a kick, or a dash that
// would bring me within reach of where the ball rolls, by a turn to the ball.
void keep_taker_off_the_ball();

