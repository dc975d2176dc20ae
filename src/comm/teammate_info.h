// Teammate info: the "YouFirst" and "Info" says and folding in what teammates report.
#pragma once

#include "geometry/vector2.h"
#include "world/world_state.h"

int announce_you_first(const PlayerState &mate);
int announce_info();
// 1 when the text (after the '?') was this kind of message.
int read_info(const char *text, double direction);
int read_you_first(const char *text, double direction);
void update_heard_player(int time, int unum, double stamina, Vector2 pos, PlayerState *rec, int goalie);
