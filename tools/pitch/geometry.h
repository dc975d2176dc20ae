// Vectors, angles and the rounding rules of the server's sensors.
#pragma once

#include <cmath>

namespace pitch {

constexpr double kPi = 3.14159265358979323846;

struct Vec {
  double x = 0;
  double y = 0;
};

inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
inline Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }
inline double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
inline double length(Vec a) { return std::sqrt(a.x * a.x + a.y * a.y); }
inline double distance(Vec a, Vec b) { return length(a - b); }

inline double deg(double rad) { return rad * 180.0 / kPi; }
inline double rad(double deg) { return deg * kPi / 180.0; }

// Direction of a vector in degrees; the zero vector points to 0.
inline double direction_deg(Vec a) {
  if (a.x == 0 && a.y == 0) return 0;
  return deg(std::atan2(a.y, a.x));
}

// Into [-180, 180]; -180 stays -180.
inline double normalize_deg(double a) {
  if (!std::isfinite(a)) return 0;
  while (a > 180) a -= 360;
  while (a < -180) a += 360;
  return a;
}

inline Vec polar(double len, double dir_deg) {
  return {len * std::cos(rad(dir_deg)), len * std::sin(rad(dir_deg))};
}

// Scale a vector down to at most `max_len`.
inline Vec clip_length(Vec a, double max_len) {
  double len = length(a);
  if (len > max_len && len > 0) return a * (max_len / len);
  return a;
}

inline double clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// s * rint(v / s): rint rounds half to even in the default rounding mode.
inline double quantize(double v, double s) { return s * std::rint(v / s); }

// The visual sensor's distance model: quantise the log, then to 0.1 m.
inline double quantize_distance(double d, double log_step) {
  return quantize(std::exp(quantize(std::log(d + 1e-10), log_step)), 0.1);
}

}  // namespace pitch
