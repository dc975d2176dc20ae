// Memory of the ball, the goal marks and the players between sightings, on the receive road: a
// see folds its objects in, each sense_body moves them on (object_motion.cpp), and the lists of
// world.field stay compact (used records first, view_* counting them).
#pragma once

#include "geometry/vector2.h"
#include "net/sensor_record.h"
#include "world/world_state.h"

// Forgets goal marks and players not seen for too long (counted to see_time), and the players
// known only by a direction.
void forget_old();
// Folds one see entry of time t into world.field (ball, goal, goal post or player; lines are
// the localisation's).
void fold_in_see_object(const SeeObject &entry, int t);
// After the see of time t: merges and forgets in the lists, moves the unknown-team players to
// the opponents, sets see_time and runs the ball-situation analysis.
void post_process_see(int t);
// One cycle on from the own body's move m (body-relative) and turn (radians); records of the
// latest see move only when it is stale (older than this cycle). A carried ball stays with its
// carrier.
void advance_objects(PolarVector m, double turn, int stale);
// The ball's part of it (with my kick from the body slot); asks a redecision when it comes in
// reach.
void advance_ball(PolarVector m, double turn);
// The record a heard report about a teammate (opponent) of this number (-1 unknown) at this field
// point goes into: a matching one, else a new record at the end; nullptr when the report is
// about me, the opponent was seen in the last 4 cycles, or the list is full.
PlayerState *find_mate_record(int unum, Vector2 pos);
PlayerState *find_opp_record(int unum, Vector2 pos);
// Moves the used records of each list to its front and recounts view_ours, view_opps, view_ufos.
void compact_lists();
