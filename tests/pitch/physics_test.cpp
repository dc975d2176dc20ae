#include "physics.h"

#include <gtest/gtest.h>

#include "pitch_fixture.h"
#include "player_commands.h"
#include "referee.h"
#include "step.h"

namespace pitch {
namespace {

struct PlayOn : PitchFixture {
  explicit PlayOn(ServerParams sp = ServerParams{}) : PitchFixture(sp) {
    p.mode = {ModeKind::PlayOn, kNoSide};
    p.ball.pos = {20, 20};
  }
};

TEST(Dash, OneStepForwardSidewaysAndBackward) {
  struct Case {
    const char* cmd;
    double x, y, vx, vy, stamina;
  } cases[] = {
      // 100 * 0.006 = 0.6 accel; moves 0.6, keeps 0.6 * 0.4; spends 100, recovers 45
      {"(dash 100)", -9.4, 0, 0.24, 0, 7945},
      // side factor 0.4 at 90 degrees: accel 0.24 toward +y
      {"(dash 100 90)", -10, 0.24, 0, 0.096, 7945},
      // a negative dash runs backwards as far and costs double
      {"(dash -100)", -10.6, 0, -0.24, 0, 7845},
      // (dash 100 180): back factor 0.7
      {"(dash 100 180)", -10.42, 0, -0.168, 0, 7945},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd);
    PlayOn f;
    int i = f.add(kLeft, 2, {-10, 0});
    handle_player_datagram(f.p, i, c.cmd);
    simulation_step(f.p);
    const Player& pl = f.p.players[i];
    EXPECT_NEAR(pl.pos.x, c.x, 1e-9);
    EXPECT_NEAR(pl.pos.y, c.y, 1e-9);
    EXPECT_NEAR(pl.vel.x, c.vx, 1e-9);
    EXPECT_NEAR(pl.vel.y, c.vy, 1e-9);
    EXPECT_NEAR(pl.stamina, c.stamina, 1e-9);
    EXPECT_EQ(pl.dashes, 1);
  }
}

TEST(Dash, NegativePowerDoesNothingWithTheVersion19Default) {
  ServerParams sp;
  sp.min_dash_power = 0;
  PlayOn f(sp);
  int i = f.add(kLeft, 2, {-10, 0});
  handle_player_datagram(f.p, i, "(dash -100)");
  simulation_step(f.p);
  EXPECT_DOUBLE_EQ(f.p.players[i].pos.x, -10);
  EXPECT_DOUBLE_EQ(f.p.players[i].stamina, 8000);
  EXPECT_EQ(f.p.players[i].dashes, 1);  // still counted and still the cycle's body command
}

TEST(Stamina, DashSeriesBelowTheThresholdsWearsEffortAndRecoveryDown) {
  PlayOn f;
  int i = f.add(kLeft, 2, {-10, 0});
  Player& pl = f.p.players[i];
  pl.stamina = 2500;
  double expect_x = -10, v = 0;
  double effort = 1.0;
  for (int k = 0; k < 3; ++k) {
    handle_player_datagram(f.p, i, "(dash 100)");
    simulation_step(f.p);
    v = v + effort * 100 * 0.006;  // the dash uses the effort before this step's update
    expect_x += v;
    v *= 0.4;
    effort -= 0.005;
  }
  // 2500-100=2400 <= 2400: recovery .998, effort .995, +44.91 -> 2444.91
  // 2344.91: .996, .990, +44.82 -> 2389.73; 2289.73: .994, .985, +44.73 -> 2334.46
  EXPECT_NEAR(pl.stamina, 2334.46, 1e-9);
  EXPECT_NEAR(pl.effort, 0.985, 1e-12);
  EXPECT_NEAR(pl.recovery, 0.994, 1e-12);
  EXPECT_NEAR(pl.pos.x, expect_x, 1e-9);
}

TEST(Stamina, EmptyTankStillDashesOnTheExtraStamina) {
  PlayOn f;
  int i = f.add(kLeft, 2, {-10, 0});
  Player& pl = f.p.players[i];
  pl.stamina = 30;
  pl.recovery = 0.5;
  handle_player_datagram(f.p, i, "(dash 100)");
  simulation_step(f.p);
  // min(100, 30 + 50) = 80 to spend over both legs, shared out as the server does: the left leg
  // 80 * 50 / 100 = 40, the right one 80 * 50 / (40 + 50) = 44.44 of what the left left over;
  // powers 80 and 88.89, the mean push 0.50667, and the uneven legs turn the body by
  // (0.48 - 0.53333) / 0.6 rad.
  EXPECT_NEAR(pl.pos.x, -10 + (80 + 800.0 / 9) / 2 * 0.006, 1e-9);
  EXPECT_NEAR(pl.body, (0.48 - 0.48 * 10 / 9) / 0.6 * 180 / M_PI, 1e-9);
  EXPECT_NEAR(pl.stamina, 0 + 0.5 * 45, 1e-9);
}

TEST(Kick, PowerFallsOffWithDistanceAndAngle) {
  struct Case {
    Vec ball, ball_vel;
    double power, dir;
    bool kicked;
    Vec pos, vel;
  } cases[] = {
      // dist 0.115: 2.7 * (1 - 0.25 * 0.115 / 0.7) = 2.589107
      {{0.5, 0}, {}, 100, 0, true, {0.5 + 2.5891071428571, 0}, {2.5891071428571 * 0.94, 0}},
      // ball at 90 degrees: another 0.25 * 0.5 off: 2.251607
      {{0, 0.5}, {}, 100, 0, true, {2.2516071428571, 0.5}, {2.2516071428571 * 0.94, 0}},
      // kicking backwards with a negative power
      {{0.5, 0}, {}, -50, 0, true, {0.5 - 1.2945535714286, 0}, {-1.2945535714286 * 0.94, 0}},
      // a moving ball is capped at 3.0
      {{0.385, 0}, {2, 0}, 100, 0, true, {3.385, 0}, {2.82, 0}},
      // out of reach (1.2 > 1.085): nothing happens
      {{1.2, 0}, {}, 100, 0, false, {1.2, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ball.x << "," << c.ball.y << " power " << c.power);
    PlayOn f;
    int i = f.add(kLeft, 2, {0, 0});
    f.p.ball.pos = c.ball;
    f.p.ball.vel = c.ball_vel;
    handle_player_datagram(f.p, i, "(kick " + std::to_string(c.power) + " " + std::to_string(c.dir) + ")");
    EXPECT_EQ(f.p.players[i].kicks, c.kicked ? 1 : 0);
    move_objects(f.p);
    EXPECT_NEAR(f.p.ball.pos.x, c.pos.x, 1e-9);
    EXPECT_NEAR(f.p.ball.pos.y, c.pos.y, 1e-9);
    EXPECT_NEAR(f.p.ball.vel.x, c.vel.x, 1e-9);
    EXPECT_NEAR(f.p.ball.vel.y, c.vel.y, 1e-9);
  }
}

TEST(Kick, NotInStoppedModesButTheBodyCommandIsUsed) {
  PitchFixture f;
  f.p.mode = {ModeKind::AfterGoal, kLeft};
  int i = f.add(kLeft, 2, {0, 0});
  f.p.ball.pos = {0.5, 0};
  handle_player_datagram(f.p, i, "(kick 100 0)(turn 30)");
  EXPECT_EQ(f.p.players[i].kicks, 0);
  EXPECT_EQ(f.p.players[i].turns, 0);
  EXPECT_DOUBLE_EQ(f.p.ball.acc.x, 0);
}

TEST(Turn, InertiaSlowsATurnAtSpeedAndOnlyTheFirstBodyCommandCounts) {
  PlayOn f;
  int i = f.add(kLeft, 2, {0, 0});
  Player& pl = f.p.players[i];
  pl.vel = {0.5, 0};
  handle_player_datagram(f.p, i, "(turn 90)(dash 100)(turn_neck 30)(turn_neck 30)");
  EXPECT_NEAR(pl.body, 90 / 3.5, 1e-9);  // 90 / (1 + 5 * 0.5)
  EXPECT_DOUBLE_EQ(pl.body_c, 0);         // committed at the next step
  EXPECT_DOUBLE_EQ(pl.neck, 30);          // one turn_neck per cycle
  EXPECT_EQ(pl.dashes, 0);
  EXPECT_EQ(pl.turns, 1);
  EXPECT_EQ(pl.turn_necks, 1);
  simulation_step(f.p);
  EXPECT_NEAR(pl.body_c, 90 / 3.5, 1e-9);
  handle_player_datagram(f.p, i, "(turn_neck 80)");
  EXPECT_DOUBLE_EQ(pl.neck, 90);  // clamped at maxneckang
}

TEST(Collision, OverlappingPlayersArePushedApartAndBounceBack) {
  PlayOn f;
  int a = f.add(kLeft, 2, {0, 0});
  int b = f.add(kRight, 2, {0.4, 0});
  f.p.players[a].vel = {0.5, 0};
  resolve_collisions(f.p);
  EXPECT_NEAR(f.p.players[a].pos.x, 0.2 - 0.3 - 1e-5, 1e-9);
  EXPECT_NEAR(f.p.players[b].pos.x, 0.2 + 0.3 + 1e-5, 1e-9);
  EXPECT_NEAR(f.p.players[a].vel.x, -0.05, 1e-12);
}

TEST(Catch, GoalieHoldsTheBallAndTheRefereeGivesAFreeKick) {
  PlayOn f;
  int g = f.add(kLeft, 1, {-50, 0}, 0, true);
  f.p.ball.pos = {-49, 0.2};
  f.p.ball.vel = {-1, 0};
  handle_player_datagram(f.p, g, "(catch 0)");
  EXPECT_TRUE(f.heard(g, "(hear 0 referee goalie_catch_ball_l)"));
  EXPECT_TRUE(f.heard(g, "(hear 0 referee free_kick_l)"));
  EXPECT_EQ(f.p.held_by, g);
  // The goalie stepped to 0.385 m of the ball and faces it; the ball sits in front of it.
  EXPECT_NEAR(distance(f.p.players[g].pos, f.p.ball.pos), 0.385, 1e-9);
  EXPECT_DOUBLE_EQ(f.p.ball.vel.x, 0);
  // Two moves are allowed, the third is refused.
  simulation_step(f.p);
  handle_player_datagram(f.p, g, "(move -45 5)");
  simulation_step(f.p);
  handle_player_datagram(f.p, g, "(move -45 -5)");
  simulation_step(f.p);
  handle_player_datagram(f.p, g, "(move -40 0)");
  EXPECT_TRUE(f.heard(g, "(error too_many_moves)"));
  EXPECT_NEAR(f.p.players[g].pos.y, -5, 1e-9);
  EXPECT_NEAR(distance(f.p.players[g].pos, f.p.ball.pos), 0.385, 1e-9);
}

// One movement step: the push clipped to the acceleration cap, then the speed to its cap (both only
// when something pushed), the move, the decay.
TEST(Movement, CapsApplyOnlyWhenPushedThenDecay) {
  struct Case {
    const char* what;
    bool ball;
    Vec vel, acc;
    double x, vx;
  } cases[] = {
      {"ball: push cut to 2.7, speed to 3", true, {2, 0}, {3, 0}, 3, 3 * 0.94},
      {"ball: under both caps", true, {1, 0}, {0.5, 0}, 1.5, 1.5 * 0.94},
      {"ball: too fast, not pushed", true, {4, 0}, {0, 0}, 4, 4 * 0.94},
      {"player: speed cut to 1.05", false, {0.9, 0}, {0.6, 0}, 1.05, 1.05 * 0.4},
      {"player: push cut to 1", false, {0, 0}, {1.5, 0}, 1, 0.4},
      {"player: too fast, not pushed", false, {1.2, 0}, {0, 0}, 1.2, 1.2 * 0.4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayOn f;
    int i = f.add(kLeft, 2, {-20, -20});
    Vec& pos = c.ball ? f.p.ball.pos : f.p.players[i].pos;
    Vec& vel = c.ball ? f.p.ball.vel : f.p.players[i].vel;
    Vec& acc = c.ball ? f.p.ball.acc : f.p.players[i].acc;
    pos = {0, 0};
    vel = c.vel;
    acc = c.acc;
    move_objects(f.p);
    EXPECT_NEAR(pos.x, c.x, 1e-9);
    EXPECT_NEAR(pos.y, 0, 1e-9);
    EXPECT_NEAR(vel.x, c.vx, 1e-9);
    EXPECT_DOUBLE_EQ(acc.x, 0);
  }
}

// move: a point reflection for the right team, allowed before kick-off and after a goal (with a
// warning for a place in the opponents' half); in other modes ignored without using up the body
// command. Body direction and velocity stay as they were.
TEST(Move, AllowedModesMirrorAndWarning) {
  struct Case {
    const char* what;
    ModeKind mode;
    int side;
    const char* cmd;
    double x, y;
    bool warned, body_free;
  } cases[] = {
      {"before kick-off, left", ModeKind::BeforeKickOff, kLeft, "(move -10 5)", -10, 5, false, false},
      {"before kick-off, right", ModeKind::BeforeKickOff, kRight, "(move -10 5)", 10, -5, false, false},
      {"into the other half", ModeKind::BeforeKickOff, kLeft, "(move -0.3 2)", -0.3, 2, true, false},
      {"just short of it", ModeKind::BeforeKickOff, kLeft, "(move -0.31 2)", -0.31, 2, false, false},
      {"after a goal, right", ModeKind::AfterGoal, kRight, "(move -20 -3)", 20, 3, false, false},
      {"play on", ModeKind::PlayOn, kLeft, "(move -10 5)", -30, 10, false, true},
      {"kick-in", ModeKind::KickIn, kRight, "(move -10 5)", -30, 10, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PitchFixture f;
    f.p.mode = {c.mode, c.mode == ModeKind::PlayOn ? kNoSide : kLeft};
    f.p.ball.pos = {0, 30};
    int i = f.add(c.side, 4, {-30, 10}, 45);
    f.p.players[i].vel = {0.2, -0.1};
    handle_player_datagram(f.p, i, c.cmd);
    const Player& pl = f.p.players[i];
    EXPECT_NEAR(pl.pos.x, c.x, 1e-9);
    EXPECT_NEAR(pl.pos.y, c.y, 1e-9);
    EXPECT_DOUBLE_EQ(pl.body, 45);
    EXPECT_DOUBLE_EQ(pl.vel.x, 0.2);
    EXPECT_DOUBLE_EQ(pl.vel.y, -0.1);
    EXPECT_EQ(f.heard(i, "(warning moving_to_opponent_field)"), c.warned);
    EXPECT_EQ(pl.body_done, !c.body_free);
    handle_player_datagram(f.p, i, "(dash 50)");
    EXPECT_EQ(pl.dashes, c.body_free ? 1 : 0) << "a dash after the move";
  }
}

TEST(Catch, OutsideTheAreaOrBehindTheGoalieMisses) {
  PlayOn f;
  int g = f.add(kLeft, 1, {-50, 0}, 0, true);
  f.p.ball.pos = {-51, 0};  // behind
  handle_player_datagram(f.p, g, "(catch 0)");
  EXPECT_EQ(f.p.held_by, -1);
  EXPECT_EQ(f.p.players[g].catch_ban, 5);
  EXPECT_EQ(f.p.mode.kind, ModeKind::PlayOn);
}

}  // namespace
}  // namespace pitch

namespace pitch {
namespace {

TEST(GoalPost, ABallRunningIntoAPostBouncesBack) {
  PlayOn f;
  // Post centre (52.44, 7.07); the ball touches it at 0.06 + 0.085 = 0.145, 0.855 into the step.
  f.p.ball.pos = {51.44, 7.07};
  f.p.ball.vel = {1, 0};
  move_objects(f.p);
  EXPECT_NEAR(f.p.ball.pos.x, 52.44 - 0.145 - 0.145, 1e-9);
  EXPECT_NEAR(f.p.ball.pos.y, 7.07, 1e-9);
  EXPECT_NEAR(f.p.ball.vel.x, -0.94, 1e-9);
}

}  // namespace
}  // namespace pitch
