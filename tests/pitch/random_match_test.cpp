// A whole match of scripted players through the real rules, checking what must always hold.
#include <gtest/gtest.h>

#include <random>

#include "command_parser.h"
#include "pitch_fixture.h"
#include "player_commands.h"
#include "referee.h"
#include "step.h"

namespace pitch {
namespace {

// Gives every active slot one body command, chosen by the first case that fits. The state is read
// live, so a kick or catch by an earlier slot can already change what later slots see in the same
// cycle.
void random_commands(Pitch& p, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  for (int i = 0; i < kSlots; ++i) {
    const Player& pl = p.players[i];
    if (!pl.active) continue;
    Command c;
    // Measured from body, as the turn needs; the kick and catch angles are measured from body_c
    // instead.
    double to_ball = normalize_deg(direction_deg(p.ball.pos - pl.pos) - pl.body);
    double goal_x = pl.side == kLeft ? 52.5 : -52.5;
    double to_goal = normalize_deg(direction_deg(Vec{goal_x, 0} - pl.pos) - pl.body_c);
    double d = distance(pl.pos, p.ball.pos);
    if (p.mode.kind == ModeKind::BeforeKickOff || p.mode.kind == ModeKind::AfterGoal || p.held_by == i) {
      c.kind = u(rng) < 0.5 ? CmdKind::Move : CmdKind::Kick;
      // A move lands at x from -50 to 0 and y from -30 to 30; a kick strays at most 45 degrees
      // from the goal.
      c.a = c.kind == CmdKind::Move ? -u(rng) * 50 : 100;
      c.b = c.kind == CmdKind::Move ? (u(rng) - 0.5) * 60 : to_goal + (u(rng) - 0.5) * 90;
    } else if (pl.goalie && d < 1.5 && u(rng) < 0.7) {
      c.kind = CmdKind::Catch;
      c.a = normalize_deg(direction_deg(p.ball.pos - pl.pos) - pl.body_c);
    } else if (d < 1.085) {
      c.kind = CmdKind::Kick;
      c.a = 20 + u(rng) * 80;
      c.b = u(rng) < 0.7 ? to_goal : (u(rng) - 0.5) * 360;
    } else if (std::fabs(to_ball) > 20) {
      c.kind = CmdKind::Turn;
      c.a = to_ball;
    } else {
      c.kind = CmdKind::Dash;
      c.dash.set = true;
      c.dash.power = u(rng) < 0.9 ? 100 : -60;
    }
    execute_command(p, i, c);
    // One time in five, text also goes through the parser, on top of the body command.
    if (u(rng) < 0.2) handle_player_datagram(p, i, "(turn_neck 30)(say hello)(change_view wide)");
  }
}

TEST(RandomMatch, InvariantsHoldThroughAWholeMatch) {
  Options o;
  o.half_cycles = 1500;
  o.break_wait = 5;
  PitchFixture f(ServerParams{}, o);
  f.p.opts.noise = true;  // the real noise, seeded
  f.p.team = {"Alpha", "Beta"};
  for (int s = 0; s < 2; ++s)
    for (int u = 1; u <= kTeamMax; ++u) f.add(s, u, {-side_sign(s) * (5.0 + 4 * u), (u - 6) * 5.0}, 0, u == 1);
  kick_off(f.p, kLeft);
  std::mt19937 rng(11);
  int last_time = 0;
  // The clock can stand still, so steps outnumber cycles; the cap ends a match that hangs, and the
  // game_over check then fails.
  for (int k = 0; k < 20000 && !f.p.game_over; ++k) {
    random_commands(f.p, rng);
    simulation_step(f.p);
    clear_step_records(f.p);
    f.sent.clear();
    // Equality is allowed because the clock stops, for instance after a goal.
    ASSERT_GE(f.p.time, last_time);
    last_time = f.p.time;
    ASSERT_TRUE(std::isfinite(f.p.ball.pos.x) && std::isfinite(f.p.ball.pos.y));
    // The bound comes to 2.961, plus a margin for rounding.
    ASSERT_LE(length(f.p.ball.vel), 3.0 * 1.05 * 0.94 + 1e-9);
    if (f.p.held_by >= 0) {
      ASSERT_EQ(f.p.mode.kind, ModeKind::FreeKick);
      ASSERT_EQ(f.p.mode.side, f.p.players[f.p.held_by].side);
    }
    // Inactive slots are checked too.
    for (const Player& pl : f.p.players) {
      ASSERT_LE(std::fabs(pl.pos.x), 57.5 + 1e-6) << "step " << k;
      ASSERT_LE(std::fabs(pl.pos.y), 39 + 1e-6) << "step " << k;
      ASSERT_GE(pl.stamina, 0);
      ASSERT_LE(length(pl.vel), 1.05 * 1.1 * 0.4 + 1e-9);
    }
  }
  EXPECT_TRUE(f.p.game_over);
  // Two halves of 1500 cycles; the break adds nothing to the clock.
  EXPECT_EQ(f.p.time, 3000);
  const MatchStats& st = f.p.stats;
  // Without real play the checks above would pass while proving little.
  EXPECT_GT(st.kicks, 100);
  EXPECT_GE(st.goals + st.kick_ins + st.corners + st.goal_kicks, 3);
  EXPECT_EQ(st.goals, f.p.score[0] + f.p.score[1]);
}

}  // namespace
}  // namespace pitch
