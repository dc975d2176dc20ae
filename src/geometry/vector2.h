// Plain value types of positions and directions, shared by every room and both roads.
// The operations on them (normalize_angle, polar_add, rel_to_abs, ...) are in world/geometry.h:
// they read the own pose and flag bad input in the world, so they live above this bottom room.
#pragma once

#include <numbers>

constexpr double PI = std::numbers::pi;

// Marks a direction that is not known; never a valid angle (|valid| <= 10 pi).
constexpr double DIR_ERR = 20.0 * PI;

// Field position or velocity, metres (per cycle).
struct Vector2 {
    double x;
    double y;
};

// Distance and direction (radians) relative to the body, or a velocity against a line of sight.
struct PolarVector {
    double dist;
    double dir;
};

// Degrees <-> radians; the server speaks degrees, the code inside radians.
constexpr double deg_to_rad(double d) { return d * PI / 180.0; }
constexpr double rad_to_deg(double r) { return r * 180.0 / PI; }

// Marker values (no-value markers, DIR_ERR) are recognised within a small tolerance.
inline bool is_near(double v, double marker, double tolerance = 0.001)
{
    return v - marker < tolerance && marker - v < tolerance;
}

// A direction is unknown when it lies within 0.001 of DIR_ERR.
inline bool is_dir_err(double a) { return is_near(a, DIR_ERR); }
