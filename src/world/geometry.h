// Checked vector and angle operations in the absolute and the body-relative frame.
// A checked operation clears world.geometry_error on entry and sets it on invalid input.
#pragma once

#include "geometry/vector2.h"

constexpr double MAX_VALID_ANGLE = 10.0 * PI;
constexpr double MAX_ROTATION = 100.0 * PI;
constexpr double MAX_POLAR_DIST = 210.0;  // twice the pitch length

double normalize_angle(double a);
bool is_default_nan(double v);
bool is_pos_inf(double v);

PolarVector polar_add(PolarVector a, PolarVector b);
PolarVector polar_sub(PolarVector a, PolarVector b);  // from point b to point a
PolarVector polar_negate(PolarVector a);
PolarVector polar_rotate(PolarVector a, double t);
PolarVector polar_rotate_back(PolarVector a, double t);

Vector2 vec_add(Vector2 a, Vector2 b);
Vector2 vec_sub(Vector2 a, Vector2 b);
double vec_distance(Vector2 a, Vector2 b);

// Body-relative <-> field, from the own position and body_dir (callers check body_dir).
Vector2 rel_to_abs(PolarVector p);
PolarVector abs_to_rel(Vector2 q);
Vector2 rel_vel_to_abs(PolarVector v, double sight_dir);
PolarVector abs_vel_to_rel(Vector2 v, double sight_dir);

double angle_between(double a, double b);
double angle_bisector(double a, double b);
double triangle_angle(double a, double b, double c);

Vector2 line_intersection(Vector2 p1, Vector2 p2, Vector2 q1, Vector2 q2);
Vector2 perpendicular_foot(Vector2 p1, Vector2 p2, Vector2 q);

double ramp(double v, double lo, double hi);
bool in_rectangle(double px, double py, double x1, double y1, double x2, double y2);
