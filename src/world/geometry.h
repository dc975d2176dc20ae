// Checked vector and angle operations in the field and the body-relative frame (metres, radians),
// used on both roads. A checked operation clears world.geometry_error on entry and sets it on
// invalid input; the unchecked ones leave the flag alone.
//
// The plain types and DIR_ERR are in geometry/vector2.h, at the bottom where net/ and log/ reach
// them; these operations sit here because they read the own pose and the world's error flag.
#pragma once

#include "geometry/vector2.h"

constexpr double MAX_VALID_ANGLE = 10.0 * PI;
constexpr double MAX_ROTATION = 100.0 * PI;
constexpr double MAX_POLAR_DIST = 210.0;  // twice the pitch length

// Into [-pi, pi]; checked: NaN, +inf, DIR_ERR or |a| > 10 pi give 0 and the error flag.
double normalize_angle(double a);
// Bit-pattern tests for the default quiet NaN and +inf, the results the checks watch for.
bool is_default_nan(double v);
bool is_pos_inf(double v);

// Body-relative polar arithmetic, checked: a vector with dist outside [0, 210] or an invalid
// direction sets the flag and gives {2 player_size, 0}. Rotations add (rotate_back subtracts) t.
PolarVector polar_add(PolarVector a, PolarVector b);
PolarVector polar_sub(PolarVector a, PolarVector b);  // from point b to point a
PolarVector polar_negate(PolarVector a);
PolarVector polar_rotate(PolarVector a, double t);
PolarVector polar_rotate_back(PolarVector a, double t);

// Plain field-vector arithmetic, unchecked.
Vector2 vec_add(Vector2 a, Vector2 b);
Vector2 vec_sub(Vector2 a, Vector2 b);
double vec_distance(Vector2 a, Vector2 b);

// Body-relative <-> field, from the own position and body_dir (callers check body_dir).
// rel_to_abs is unchecked, the others checked. The velocity forms take a velocity against the
// line of sight sight_dir (body-relative) and give the field velocity, and back.
Vector2 rel_to_abs(PolarVector p);
PolarVector abs_to_rel(Vector2 q);
Vector2 rel_vel_to_abs(PolarVector v, double sight_dir);
PolarVector abs_vel_to_rel(Vector2 v, double sight_dir);

// The angle between two directions, in [0, pi]; an unknown direction counts as 0.
double angle_between(double a, double b);
// The direction halfway along the arc from a counter-clockwise to b.
double angle_bisector(double a, double b);
// Law of sines: the angle opposite side a, given side b and the angle c opposite b;
// 0 when b is about 0; a ratio beyond +-1 is clamped to it (a right angle).
double triangle_angle(double a, double b, double c);

// Field lines through two points each, unchecked; a line with |dx| <= 0.1 counts as vertical.
// The crossing point of p1p2 and q1q2, or {0, 0} when they are parallel.
Vector2 line_intersection(Vector2 p1, Vector2 p2, Vector2 q1, Vector2 q2);
// The foot of the perpendicular from q on the line p1p2 (a slope under 0.1 counts as level).
Vector2 perpendicular_foot(Vector2 p1, Vector2 p2, Vector2 q);

// 0 below lo, 1 above hi, linear between; 0.5 when lo and hi meet, 0 when hi < lo.
double ramp(double v, double lo, double hi);
// Edges included; false for a rectangle with x1 > x2 or y1 > y2.
bool in_rectangle(double px, double py, double x1, double y1, double x2, double y2);
