// The see message: landmarks, ball, players and lines as a player's head sees them.
#pragma once

#include <array>
#include <string>

#include "world.h"

namespace pitch {

struct Landmark {
  const char* name;  // as written inside the parentheses, e.g. "f p l t" or "g r"
  Vec pos;
};

constexpr int kLandmarkCount = 55;
extern const std::array<Landmark, kLandmarkCount> kLandmarks;

struct LineSight {
  bool seen = false;
  double dist = 0;
  int dir = 0;
};

// Line 0..3 = l, r, t, b, seen from `pos` with the head pointing to `head` degrees.
LineSight sight_line(Vec pos, double head, int line);

double view_cone(const Player& pl);
// Visual ticks between two see messages (cycles for a synch_see player).
int see_interval(const Player& pl);

std::string build_see(Pitch& p, int observer);
std::string build_sense_body(const Pitch& p, int player);

}  // namespace pitch
