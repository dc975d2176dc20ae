/*
 * Builds the table of player types: type 0 copies the server parameters, and the others are random
 * variations of it. The result depends on the parameters and the seed alone, so changes to `sp`
 * must be made before the call.
 */
#include "params.h"

#include <random>

namespace pitch {

PlayerTypes make_player_types(const ServerParams& sp, uint64_t seed) {
  PlayerTypes types{};
  PlayerType& def = types[0];
  def.player_speed_max = sp.player_speed_max;
  def.stamina_inc_max = sp.stamina_inc_max;
  def.player_decay = sp.player_decay;
  def.inertia_moment = sp.inertia_moment;
  def.dash_power_rate = sp.dash_power_rate;
  def.player_size = sp.player_size;
  def.kickable_margin = sp.kickable_margin;
  def.kick_rand = sp.kick_rand;
  def.extra_stamina = sp.extra_stamina;
  def.effort_max = 1.0;
  def.effort_min = sp.effort_min;
  def.kick_power_rate = sp.kick_power_rate;

  // A separate generator so the match noise does not depend on the types drawn.
  std::mt19937_64 rng(seed ^ 0x9e3779b97f4a7c15ULL);
  auto uniform = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  for (int id = 1; id < kPlayerTypes; ++id) {
    for (;;) {
      PlayerType t = def;
      // One draw shifts a pair of traits, so a gain is paid for elsewhere: d1 = 0.0005 raises the
      // dash rate from 0.006 to 0.0065 and cuts stamina recovery from 45 to 42.
      double d1 = uniform(-0.0012, 0.0008);
      t.dash_power_rate = def.dash_power_rate + d1;
      t.stamina_inc_max = def.stamina_inc_max - 6000 * d1;
      double d2 = uniform(-0.1, 0.1);
      t.player_decay = def.player_decay + d2;
      t.inertia_moment = def.inertia_moment + 25 * d2;
      double d3 = uniform(-0.1, 0.1);
      t.kickable_margin = def.kickable_margin + d3;
      t.kick_rand = def.kick_rand + d3;
      double d4 = uniform(0, 50);
      t.extra_stamina = def.extra_stamina + d4;
      t.effort_max = 1 - 0.004 * d4;
      t.effort_min = def.effort_min - 0.004 * d4;
      t.catch_stretch = uniform(1, 1.3);
      // This is the top speed that full-power dashes settle at, 100 * 0.006 * 1 / (1 - 0.4) = 1.0
      // for type 0. A candidate outside the open range is drawn again from scratch, and its draws
      // shift those that follow.
      double real_speed = 100 * t.dash_power_rate * t.effort_max / (1 - t.player_decay);
      if (real_speed > 0.75 && real_speed < 1.05) {
        types[id] = t;
        break;
      }
    }
  }
  return types;
}

}  // namespace pitch
