// Questions about the remembered players: nearest to a point, in a cone, sector or corridor.
// They only read the world; "none" is nullptr.
#pragma once

#include "geometry/vector2.h"
#include "world/world_state.h"

PlayerState *nearest_mate_to_point(PolarVector p, double r);
PlayerState *nearest_opp_to_point(PolarVector p, double r);
PlayerState *nearest_player_to_point(PolarVector p, double r);

PlayerState *nearest_mate_in_cone(double a, double w, double c);
PlayerState *nearest_opp_in_cone(double a, double w, double c);
PlayerState *nearest_player_in_cone(double a, double w, double c);

PlayerState *nearest_mate_ahead(double w, double c);
PlayerState *nearest_opp_ahead(double w, double c);
PlayerState *nearest_player_ahead(double w, double c);

PlayerState *nearest_mate_in_sector(double d1, double d2, double dmin, double dmax);
PlayerState *nearest_opp_in_sector(double d1, double d2, double dmin, double dmax);
PlayerState *nearest_player_in_sector(double d1, double d2, double dmin, double dmax);

PlayerState *nearest_player_in_corridor(double a, double c);

PlayerState *find_opp_goalie();
int count_opps_in_zone(double x1, double y1, double x2, double y2, PolarVector p);
int count_mates_near(PolarVector p, double r);
double get_offside_line();
