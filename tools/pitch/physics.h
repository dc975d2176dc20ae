// Movement of players and ball, the body commands' effects, collisions and stamina.
#pragma once

#include "world.h"

namespace pitch {

// Stores nothing: the dash itself is applied at the start of the next step.
void apply_dash(Pitch& p, Player& pl);
void do_turn(Pitch& p, Player& pl, double moment);
void do_turn_neck(Pitch& p, Player& pl, double moment);
// Returns true when the ball was kickable and the mode allowed the kick.
bool do_kick(Pitch& p, int player, double power, double dir);
// Returns true on a successful catch.
bool do_catch(Pitch& p, int player, double dir);
bool do_tackle(Pitch& p, int player, double power);
// Places a player (own-half coordinates, mirrored for the right team) and resolves overlaps.
void do_move(Pitch& p, int player, double x, double y);

// One step of motion for everything on the field.
void move_objects(Pitch& p);
void commit_angles(Player& pl);
void resolve_collisions(Pitch& p);
// The ball held by a goalie sits just in front of its body.
void place_held_ball(Pitch& p);
void update_stamina(Pitch& p, Player& pl);

}  // namespace pitch
