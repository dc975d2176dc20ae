// Teammate info: the "YouFirst" and "Info" says (alarm road) and folding in what teammates
// report (receive road, through the referee's hear handling).
#pragma once

#include "geometry/vector2.h"
#include "world/world_state.h"

// "YouFirst" to the teammate (by number, else field position) with my pose, stamina and the ball;
// 0 when the mate cannot be named or the say is refused.
int announce_you_first(const PlayerState &mate);
// "Info": my pose and stamina, the ball and the players seen lately; 0 while body_dir is unknown.
int announce_info();
// 1 when the text (after the '?') was this kind of message; direction is the hear direction
// (degrees), which both need. read_info folds the speaker and its reports into the player lists
// and the ball; read_you_first, when addressed to me, makes "intercept ball" or "see ball" current
// unless a recent see of my own has the ball.
int read_info(const char *text, double direction);
int read_you_first(const char *text, double direction);
// A heard report (field position of time) into rec: number, goalie mark and stamina where rec
// has none, the position when newer than rec's. Nothing for rec nullptr.
void update_heard_player(int time, int unum, double stamina, Vector2 pos, PlayerState *rec, int goalie);
