// Memory of the ball, the goal marks and the players between sightings.
#pragma once

#include "geometry/vector2.h"
#include "net/sensor_record.h"
#include "world/world_state.h"

void forget_old();
void fold_in_see_object(const SeeObject &entry, int t);
void post_process_see(int t);
void advance_objects(PolarVector m, double turn, int stale);
void advance_ball(PolarVector m, double turn);
PlayerState *find_mate_record(int unum, Vector2 pos);
PlayerState *find_opp_record(int unum, Vector2 pos);
void compact_lists();
