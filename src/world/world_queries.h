// Questions about the remembered players: nearest to a point, in a cone, sector or corridor.
// They only read the world, for the skills and behaviours on the alarm road; "none" is nullptr.
// Points, directions (radians) and distances (metres) are relative to the body unless named field.
#pragma once

#include "geometry/vector2.h"
#include "world/world_state.h"

// Nearest to the point p within r metres; where both teams qualify, the opponent wins a tie.
PlayerState *nearest_mate_to_point(PolarVector p, double r);
PlayerState *nearest_opp_to_point(PolarVector p, double r);
PlayerState *nearest_player_to_point(PolarVector p, double r);

// Nearest within w of the direction a (no wrap across +-pi) and c metres; none for w or c
// about 0, |w| > pi or a unknown. The opponent wins a tie.
PlayerState *nearest_mate_in_cone(double a, double w, double c);
PlayerState *nearest_opp_in_cone(double a, double w, double c);
PlayerState *nearest_player_in_cone(double a, double w, double c);

// The cone around the body direction.
PlayerState *nearest_mate_ahead(double w, double c);
PlayerState *nearest_opp_ahead(double w, double c);
PlayerState *nearest_player_ahead(double w, double c);

// Nearest with a direction from d1 up to d2 (no wrap) and a distance from dmin to dmax; the
// opponent wins a tie.
PlayerState *nearest_mate_in_sector(double d1, double d2, double dmin, double dmax);
PlayerState *nearest_opp_in_sector(double d1, double d2, double dmin, double dmax);
PlayerState *nearest_player_in_sector(double d1, double d2, double dmin, double dmax);

// Nearest within c metres along the direction a and 2 (player_size + player_rand) of its line;
// here the teammate wins a tie. None when c is shorter than that half-width or a unknown.
PlayerState *nearest_player_in_corridor(double a, double c);

// The opponent seen as goalie, else the opponent nearest the opponent goal within 16.5 m.
PlayerState *find_opp_goalie();
// Opponents but the goalie in the field rectangle, 3 m or more from p, whose field direction from
// p is nearer 0 than that of the point (x1 + width / 5, y1); 0 while body_dir is unknown.
int count_opps_in_zone(double x1, double y1, double x2, double y2, PolarVector p);
// Teammates but the goalie nearer than r to p; 0 when r < player_size.
int count_mates_near(PolarVector p, double r);
// The offside line, field x (world.field.offside_line).
double get_offside_line();
