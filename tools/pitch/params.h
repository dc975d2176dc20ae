// The server parameters pitch plays with, and the player types.
#pragma once

#include <array>
#include <cstdint>

namespace pitch {

// The defaults describe a complete setup; parse_options may change four of them. Values that also
// appear in PlayerType are copied into type 0, and the physics reads them from the player's type,
// so changing them here later does not reach the players.
struct ServerParams {
  double goal_width = 14.02;
  double player_size = 0.3;
  double player_decay = 0.4;
  double player_speed_max = 1.05;
  double player_rand = 0.1;
  double player_accel_max = 1.0;
  double stamina_max = 8000;
  double stamina_inc_max = 45;
  double stamina_capacity = 130600;
  double extra_stamina = 50;
  // The thresholds are fractions of stamina_max: at 2400 or less recovery and effort fall, at 4800
  // or more effort rises again, and in between effort holds.
  double recover_dec_thr = 0.3;
  double recover_min = 0.5;
  double recover_dec = 0.002;
  double effort_dec_thr = 0.3;
  double effort_min = 0.6;
  double effort_dec = 0.005;
  double effort_inc_thr = 0.6;
  double effort_inc = 0.01;
  double inertia_moment = 5.0;
  double ball_size = 0.085;
  double ball_decay = 0.94;
  double ball_speed_max = 3.0;
  // A perfect kick at full power gives 100 * 0.027 = 2.7, exactly this limit; combined kicks are
  // cut down to it.
  double ball_accel_max = 2.7;
  double ball_rand = 0.05;
  double dash_power_rate = 0.006;
  double kick_power_rate = 0.027;
  double kickable_margin = 0.7;
  double kick_rand = 0.1;
  double ckick_margin = 1.0;
  double catch_probability = 1.0;
  double catchable_area_l = 1.2;
  // This is the full width, so the ball may lie 0.5 to either side of the catch direction.
  double catchable_area_w = 1.0;
  int catch_ban_cycle = 5;
  int goalie_max_moves = 2;
  double quantize_step = 0.1;
  double quantize_step_l = 0.01;
  double maxpower = 100, minpower = -100;
  double maxmoment = 180, minmoment = -180;
  double maxneckmoment = 180, minneckmoment = -180;
  double maxneckang = 90, minneckang = -90;
  double max_dash_power = 100;
  double min_dash_power = -100;  // ours; the version-19 default is 0
  double side_dash_rate = 0.4;
  double back_dash_rate = 0.7;
  // Dash directions are rounded to multiples of this; 0 or less turns the rounding off.
  double dash_angle_step = 1;
  double min_catch_angle = -90, max_catch_angle = 90;
  double visible_angle = 90;
  double visible_distance = 3.0;
  double observation_limit = 125.096;
  double audio_cut_dist = 50;
  int hear_max = 1, hear_inc = 1, hear_decay = 1;
  int say_msg_size = 512;  // ours; the version-19 default is 10
  bool allow_mult_default_type = true;  // ours; the version-19 default is false
  bool use_offside = true;
  bool free_kick_faults = true;
  bool back_passes = true;
  int drop_ball_time = 100;
  double ball_stuck_area = 3;
  double offside_active_area_size = 2.5;
  double offside_kick_margin = 9.15;
  int tackle_cycles = 10;
  // With tackle_back_dist at 0, a tackle fails when the ball is level with the player or behind.
  double tackle_dist = 2, tackle_back_dist = 0, tackle_width = 1.25, tackle_exponent = 6;
  double tackle_power_rate = 0.027, max_tackle_power = 100, max_back_tackle_power = 0;
  double tackle_rand_factor = 2;
};

// The traits that differ from player to player. The defaults match those of ServerParams, and
// catch_stretch stays at 1 for type 0.
struct PlayerType {
  double player_speed_max = 1.05;
  double stamina_inc_max = 45;
  double player_decay = 0.4;
  double inertia_moment = 5.0;
  double dash_power_rate = 0.006;
  double player_size = 0.3;
  double kickable_margin = 0.7;
  double kick_rand = 0.1;
  double extra_stamina = 50;
  double effort_max = 1.0;
  double effort_min = 0.6;
  double kick_power_rate = 0.027;
  double catch_stretch = 1.0;
};

// Counts type 0 as well, so valid ids run from 0 to 17.
constexpr int kPlayerTypes = 18;
using PlayerTypes = std::array<PlayerType, kPlayerTypes>;

// Type 0 from the parameters; types 1..17 drawn as the version-19 server draws them.
PlayerTypes make_player_types(const ServerParams& sp, uint64_t seed);

}  // namespace pitch
