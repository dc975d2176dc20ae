// The scene of the command line and the trainer's effects on the match, without sockets.
#include "scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pitch_fixture.h"
#include "step.h"

namespace pitch {
namespace {

// Runs parse_options the way main would and returns its result: 0 for an accepted line, 2 for a
// refused one. argv[0] is filled with a program name, so an empty args gives argc 1. The
// ServerParams are thrown away; only the Options can be checked by a caller.
int parse(std::vector<std::string> args, Options& o) {
  ServerParams sp;
  std::vector<char*> argv;
  static char prog[] = "pitch";
  argv.push_back(prog);
  // By reference on purpose: argv stores pointers into the strings' own buffers, and a loop copy
  // would be gone before parse_options reads them. args is taken by value, so those buffers live
  // until the call returns.
  for (std::string& a : args) argv.push_back(a.data());
  return parse_options(static_cast<int>(argv.size()), argv.data(), o, sp);
}

// A placement is side letter and number, then x:y, optionally a body angle, optionally a velocity
// pair after the angle. The three --place values cover the three lengths: l7 has a body, r2 stops
// at the position, l1 goes on to velocity (0.5, -0.25).
TEST(SceneOptions, PlacementsBallModeAndCycle) {
  Options o;
  ASSERT_EQ(parse({"--place", "l7:-10:5:90", "--place", "r2:3.5:-4", "--place", "l1:-50:0:0:0.5:-0.25", "--ball",
                   "1:2:0.5:-0.5", "--start-mode", "kick_in_l", "--scene-at", "12", "--coach-port", "0"},
                  o),
            0);
  // An ASSERT, since the lines below index players[0] to players[2] and would read past the end of
  // a shorter vector.
  ASSERT_EQ(o.scene.players.size(), 3u);
  const ScenePlacement& a = o.scene.players[0];
  EXPECT_EQ(a.side, kLeft);
  EXPECT_EQ(a.unum, 7);
  EXPECT_DOUBLE_EQ(a.pos.x, -10);
  EXPECT_DOUBLE_EQ(a.pos.y, 5);
  EXPECT_TRUE(a.has_body);
  EXPECT_DOUBLE_EQ(a.body, 90);
  const ScenePlacement& b = o.scene.players[1];
  EXPECT_EQ(b.side, kRight);
  EXPECT_EQ(b.unum, 2);
  // has_body tells a missing angle from a given angle of 0, which the number in body alone could
  // not do.
  EXPECT_FALSE(b.has_body);
  EXPECT_DOUBLE_EQ(b.pos.x, 3.5);
  EXPECT_DOUBLE_EQ(o.scene.players[2].vel.y, -0.25);
  EXPECT_TRUE(o.scene.has_ball);
  EXPECT_DOUBLE_EQ(o.scene.ball.y, 2);
  EXPECT_DOUBLE_EQ(o.scene.ball_vel.x, 0.5);
  EXPECT_EQ(o.scene.start_mode, "kick_in_l");
  EXPECT_EQ(o.scene.at_cycle, 12);
  // Port 0 is a legal value, so coach_port_given is what shows that the option was used; without
  // it the port is 6001 and the flag false.
  EXPECT_EQ(o.coach_port, 0);
  EXPECT_TRUE(o.coach_port_given);

  Options d;
  ASSERT_EQ(parse({}, d), 0);
  EXPECT_EQ(d.coach_port, 6001);
  EXPECT_FALSE(d.coach_port_given);
  EXPECT_FALSE(scene_given(d.scene));
}

TEST(SceneOptions, MalformedValuesAreRefused) {
  // The --place cases with 1, 4 or 6 numbers fail because just 2, 3 or 5 are accepted; shirt
  // numbers 0 and 12 lie either side of 1 to 11. Empty fields, nan and 1e400, which is too large
  // for a double, are refused too. The last case has an option with no value behind it.
  const std::vector<std::vector<std::string>> bad = {
      {"--place", "x7:1:2"},       {"--place", "l12:1:2"},       {"--place", "l0:1:2"},
      {"--place", "l7:1"},         {"--place", "l7:1:2:3:4"},    {"--place", "l7:1:2:3:4:5:6"},
      {"--place", "l7"},           {"--place", "l:1:2"},         {"--place", "l7:1:nan"},
      {"--place", "l7:1::2"},      {"--place", "l7:1:2:"},       {"--ball", "1"},
      {"--ball", "1:2:3"},         {"--ball", "1e400:0"},        {"--ball", "a:b"},
      {"--start-mode", "goal_l"},  {"--start-mode", "penalty_setup_l"}, {"--start-mode", "kick_in"},
      {"--scene-at", "-1"},        {"--coach-port", "70000"},    {"--place"},
  };
  for (const auto& args : bad) {
    SCOPED_TRACE(args.back());
    // Fresh options for each case, so that nothing stored by an earlier refused line can affect
    // the next.
    Options o;
    EXPECT_EQ(parse(args, o), 2);
  }
}

TEST(TrainerMode, EveryModeTextOfTheRefereeButTheGoals) {
  for (const char* text : {"before_kick_off", "time_over", "play_on", "kick_off_l", "kick_in_r", "free_kick_l",
                           "corner_kick_r", "goal_kick_l", "drop_ball", "offside_r", "back_pass_l",
                           "free_kick_fault_r", "catch_fault_l", "indirect_free_kick_r", "foul_charge_l",
                           "foul_push_r", "illegal_defense_l"}) {
    PlayMode m;
    // m has no value until trainer_mode fills it, so a refused text has to end the test before
    // mode_text reads m. The check goes there and back: text to mode, then mode to the same text.
    ASSERT_TRUE(trainer_mode(text, m)) << text;
    EXPECT_EQ(mode_text(m), text);
  }
  PlayMode m;
  // Besides goals and penalties this covers a missing side (kick_off), a side where none belongs
  // (play_on_l), an empty text and wrong case: the match is exact.
  for (const char* text : {"goal_l", "goal_r", "penalty_setup_l", "kick_off", "play_on_l", "", "PLAY_ON"})
    EXPECT_FALSE(trainer_mode(text, m)) << text;
}

// Two of ours who kick off by themselves after one step (team size 2, no wait).
struct Kickoff : PitchFixture {
  // Slots returned by add, used as indices into p.players; they are not shirt numbers.
  int a, b, opp;
  explicit Kickoff(Scene scene) : PitchFixture(ServerParams{}, options(scene)) {
    a = add(kLeft, 1, {-20, 0});
    b = add(kLeft, 2, {-10, 10});
    opp = add(kRight, 1, {20, 0});
  }
  // Static because the constructor calls it while building the base class, before this object's
  // own members exist. With team_size 1 and no complete_wait, the first simulation_step already
  // gives the kick-off.
  static Options options(Scene scene) {
    Options o;
    o.team_size = 1;
    o.complete_wait = 0;
    o.scene = scene;
    return o;
  }
};

TEST(Scene, AppliedRightAfterTheKickOffThenTheModeIsSet) {
  Scene s;
  s.players.push_back({kLeft, 1, {-10, 5}, true, 90, {}});
  s.players.push_back({kLeft, 2, {5, -3}, false, 0, {}});  // in the opponents' half: allowed in play_on
  s.has_ball = true;
  s.ball = {-10, 5.6};
  s.ball_vel = {1, 0};
  s.start_mode = "play_on";
  Kickoff f(s);
  // Player 2's placement carries body 0 with has_body false. Starting from 30 makes it visible if
  // that 0 were copied regardless of the flag.
  f.p.players[f.b].body = f.p.players[f.b].body_c = 30;
  simulation_step(f.p);
  ASSERT_EQ(mode_text(f.p.mode), "play_on");
  // Both calls fall in one step: the kick-off is announced first, then the scene is placed and its
  // mode announced. Players hear play_on still at time 0.
  EXPECT_EQ(f.p.step_referee, (std::vector<std::string>{"kick_off_l", "play_on"}));
  EXPECT_TRUE(f.heard(f.a, "(hear 0 referee play_on)"));
  const Player& a = f.p.players[f.a];
  EXPECT_DOUBLE_EQ(a.pos.x, -10);
  EXPECT_DOUBLE_EQ(a.pos.y, 5);
  EXPECT_DOUBLE_EQ(a.body, 90);
  EXPECT_DOUBLE_EQ(a.body_c, 90);
  const Player& b = f.p.players[f.b];
  EXPECT_DOUBLE_EQ(b.pos.x, 5);
  EXPECT_DOUBLE_EQ(b.body_c, 30) << "no body given: kept";
  EXPECT_DOUBLE_EQ(f.p.ball.pos.y, 5.6);
  EXPECT_TRUE(f.p.scene_done);

  // The next step moves the ball as usual (no noise): 1 m on, then decayed to 0.94.
  simulation_step(f.p);
  EXPECT_DOUBLE_EQ(f.p.ball.pos.x, -9);
  EXPECT_DOUBLE_EQ(f.p.ball.vel.x, 0.94);
  EXPECT_DOUBLE_EQ(f.p.players[f.b].pos.x, 5) << "nobody moves anyone back in play_on";
  // Two steps but time 1, as the step that kicked off left the clock at 0.
  EXPECT_EQ(f.p.time, 1);
}

// With start_mode empty the scene changes positions only and the mode stays kick_off_l. Player 2
// is therefore left at x = 5 by the first step, and the second step applies the kick-off rule to
// it: x becomes -0.3 while y stays -3.
TEST(Scene, WithoutAModeTheKickOffRulesStillHold) {
  Scene s;
  s.players.push_back({kLeft, 2, {5, -3}, false, 0, {}});
  Kickoff f(s);
  simulation_step(f.p);
  ASSERT_EQ(mode_text(f.p.mode), "kick_off_l");
  EXPECT_DOUBLE_EQ(f.p.players[f.b].pos.x, 5);
  simulation_step(f.p);  // the kick-off correction: back to our side of the line
  EXPECT_DOUBLE_EQ(f.p.players[f.b].pos.x, -0.3);
  EXPECT_DOUBLE_EQ(f.p.players[f.b].pos.y, -3);
}

TEST(Scene, AtAGivenCycleAndOnlyOnce) {
  Scene s;
  s.has_ball = true;
  s.ball = {30, -20};
  s.at_cycle = 3;
  Kickoff f(s);
  simulation_step(f.p);  // kick-off at 0
  ASSERT_EQ(mode_text(f.p.mode), "kick_off_l");
  // Written straight into the pitch without a referee call, so that the following cycles run in
  // play_on and not under the kick-off rules.
  f.p.mode = {ModeKind::PlayOn, kNoSide};
  for (int t = 1; t <= 2; ++t) {
    simulation_step(f.p);
    EXPECT_EQ(f.p.time, t);
    EXPECT_DOUBLE_EQ(f.p.ball.pos.x, 0) << "not yet at " << t;
  }
  simulation_step(f.p);
  EXPECT_EQ(f.p.time, 3);
  EXPECT_DOUBLE_EQ(f.p.ball.pos.x, 30);
  // Moves the ball off the scene's spot. It is at rest, so it stays at x = 1 through the next
  // step, whereas a second application of the scene would put it back at 30.
  f.p.ball.pos = {1, 1};
  simulation_step(f.p);
  EXPECT_DOUBLE_EQ(f.p.ball.pos.x, 1) << "applied once";
}

TEST(Scene, APlayerNotOnTheFieldIsSkipped) {
  Scene s;
  // The absent player comes first in the list, so the test also shows that skipping it does not
  // stop the placement of player 1 behind it.
  s.players.push_back({kLeft, 9, {-5, -5}, false, 0, {}});
  s.players.push_back({kLeft, 1, {-7, -7}, false, 0, {}});
  s.start_mode = "play_on";
  Kickoff f(s);
  simulation_step(f.p);
  // The slot exists even though nobody was added to it; a placement must not bring a player into
  // being there.
  EXPECT_FALSE(f.p.players[slot_index(kLeft, 9)].active);
  EXPECT_DOUBLE_EQ(f.p.players[f.a].pos.x, -7);
}

// The trainer's mode changes with the referee's usual effects.
struct Field : PitchFixture {
  int a, opp;
  // Starts in the middle of a running match, past the first kick-off, with the right side next to
  // kick off and a break of 3 steps. The before_kick_off test depends on those last two values.
  // Both players stand within 5 m of (-10, 34), where the kick-in is taken.
  Field() {
    p.mode = {ModeKind::PlayOn, kNoSide};
    p.first_kick_off_done = true;
    p.next_kickoff_side = kRight;
    p.opts.break_wait = 3;
    a = add(kLeft, 5, {-12, 30});
    opp = add(kRight, 5, {-10, 30});
  }
};

TEST(TrainerChangeMode, KickInKeepsTheOpponentsAwayAndPlaysOnWhenTheBallMoves) {
  Field f;
  // The ball goes to its spot before the mode changes, because the new mode works from where the
  // ball lies.
  trainer_move_ball(f.p, {-10, 34}, {});
  trainer_change_mode(f.p, {ModeKind::KickIn, kLeft});
  EXPECT_TRUE(f.heard(f.a, "(hear 0 referee kick_in_l)"));
  simulation_step(f.p);
  EXPECT_EQ(mode_text(f.p.mode), "kick_in_l");
  // 4 m from the ball: pushed onto 9.15 + 0.3 (+1e-5) straight away from it.
  EXPECT_NEAR(f.p.players[f.opp].pos.y, 34 - 9.45 - 1e-5, 1e-9);
  // The opponent has the same x as the ball, so the push runs along y alone: from 30 to about
  // 24.55.
  EXPECT_DOUBLE_EQ(f.p.players[f.opp].pos.x, -10);
  EXPECT_DOUBLE_EQ(f.p.players[f.a].pos.y, 30) << "the kicking team stays";
  // A ball given a velocity does the work of a kick here: the next step sees it moving and ends
  // the kick-in.
  trainer_move_ball(f.p, {-10, 33}, {0.5, -0.5});
  simulation_step(f.p);
  EXPECT_EQ(mode_text(f.p.mode), "play_on");
}

TEST(TrainerChangeMode, DropBallKickOffTimeOverAndOffside) {
  {
    Field f;
    trainer_move_ball(f.p, {45, 5}, {});
    trainer_change_mode(f.p, {ModeKind::DropBall, kNoSide});
    // No simulation_step in between: drop_ball passes into play_on within the one call, and both
    // texts are recorded. The ball's positive y selects the corner at +20.16.
    EXPECT_EQ(mode_text(f.p.mode), "play_on");
    EXPECT_EQ(f.p.step_referee, (std::vector<std::string>{"drop_ball", "play_on"}));
    EXPECT_DOUBLE_EQ(f.p.ball.pos.x, 36) << "out of the penalty area to its corner";
    EXPECT_DOUBLE_EQ(f.p.ball.pos.y, 20.16);
  }
  {
    Field f;
    // Off centre and moving, so the checks show that the kick-off both recentres the ball and
    // stops it.
    trainer_move_ball(f.p, {20, 20}, {1, 1});
    trainer_change_mode(f.p, {ModeKind::KickOff, kRight});
    EXPECT_EQ(mode_text(f.p.mode), "kick_off_r");
    EXPECT_DOUBLE_EQ(f.p.ball.pos.x, 0);
    EXPECT_DOUBLE_EQ(f.p.ball.vel.x, 0);
    // Field started with kRight, so a kick-off that forgot to hand the turn on would show here.
    EXPECT_EQ(f.p.next_kickoff_side, kLeft);
  }
  {
    Field f;
    trainer_change_mode(f.p, {ModeKind::TimeOver, kNoSide});
    EXPECT_EQ(mode_text(f.p.mode), "time_over");
    EXPECT_TRUE(f.p.game_over);
  }
  {
    Field f;
    trainer_move_ball(f.p, {30, -10}, {});
    trainer_change_mode(f.p, {ModeKind::Offside, kLeft});
    // Offside against the left gives the right a free kick, but only after a pause; 31 steps carry
    // the match past it.
    for (int i = 0; i < 31; ++i) simulation_step(f.p);
    EXPECT_EQ(mode_text(f.p.mode), "free_kick_r");
    EXPECT_DOUBLE_EQ(f.p.ball.pos.x, 30) << "the free kick is taken where the ball was";
  }
}

TEST(TrainerChangeMode, BeforeKickOffWaitsAsBetweenHalvesThenStartKicksOff) {
  Field f;
  trainer_change_mode(f.p, {ModeKind::BeforeKickOff, kNoSide});
  // break_wait is 3: after the first two steps the mode is unchanged, and the third kicks off for
  // next_kickoff_side, the right.
  simulation_step(f.p);
  simulation_step(f.p);
  EXPECT_EQ(mode_text(f.p.mode), "before_kick_off");
  simulation_step(f.p);
  EXPECT_EQ(mode_text(f.p.mode), "kick_off_r") << "after --break-wait steps, for the side whose turn it is";

  Field g;
  trainer_change_mode(g.p, {ModeKind::BeforeKickOff, kNoSide});
  trainer_move_ball(g.p, {3, 3}, {});
  // Unlike the steps above, trainer_start does not wait for the break, and it brings the ball back
  // from (3, 3) to the centre.
  trainer_start(g.p);
  EXPECT_EQ(mode_text(g.p.mode), "kick_off_r");
  EXPECT_DOUBLE_EQ(g.p.ball.pos.x, 0);
  trainer_start(g.p);
  EXPECT_EQ(mode_text(g.p.mode), "kick_off_r") << "start only ends a before_kick_off";
}

TEST(TrainerMoves, BodyVelocityAndTheHeldBall) {
  Field f;
  int g = f.add(kRight, 1, {45, 0}, 180, true);
  // Builds a catch by hand: holder, catching team and free kick mode are set together so that they
  // describe one consistent situation.
  f.p.held_by = g;
  f.p.catch_team = kRight;
  f.p.mode = {ModeKind::FreeKick, kRight};
  double body = 270;  // a moment's range: clamped, not normalised to -90
  Vec vel{0.2, 0};
  // Body and velocity go in as pointers, and a null pointer means not given, as the next test uses
  // it.
  trainer_move_player(f.p, g, {40, 5}, &body, &vel);
  const Player& gk = f.p.players[g];
  EXPECT_DOUBLE_EQ(gk.body, 180);
  EXPECT_DOUBLE_EQ(gk.body_c, 180);
  EXPECT_DOUBLE_EQ(gk.vel.x, 0.2);
  // The held ball follows, 0.385 in front of the body.
  EXPECT_NEAR(f.p.ball.pos.x, 40 - 0.385, 1e-9);
  EXPECT_NEAR(f.p.ball.pos.y, 5, 1e-9);
  trainer_move_ball(f.p, {0, 0}, {});
  EXPECT_EQ(f.p.held_by, -1) << "a ball moved away is no longer held";
}

TEST(TrainerMoves, WithoutVelocityThePlayerKeepsItsMotionAndOverlapsResolveAtOnce) {
  Field f;
  int a = f.add(kLeft, 1, {-10, 0}, 0);
  int b = f.add(kLeft, 2, {10, 0}, 0);
  f.p.players[a].vel = {0.5, 0.1};
  f.p.players[a].acc = {0.3, 0};
  trainer_move_player(f.p, a, {-20, 3}, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(f.p.players[a].vel.x, 0.5);
  EXPECT_DOUBLE_EQ(f.p.players[a].acc.x, 0.3) << "a dash already given still counts";
  // Onto the other player: pushed apart before the next step, both velocities turned back.
  f.p.players[b].vel = {0.4, 0};
  // Only 0.2 m from the other player, less than the 0.6 m two players need between their centres.
  // No step follows, so the move itself must separate them.
  trainer_move_player(f.p, a, {10.2, 0}, nullptr, nullptr);
  EXPECT_GE(distance(f.p.players[a].pos, f.p.players[b].pos), 0.6);
  // Both velocities are multiplied by -0.1: 0.5 becomes -0.05 and 0.4 becomes -0.04.
  EXPECT_NEAR(f.p.players[a].vel.x, -0.05, 1e-9);
  EXPECT_NEAR(f.p.players[b].vel.x, -0.04, 1e-9);
}

TEST(TrainerRecover, EveryoneBackToFull) {
  Field f;
  Player& a = f.p.players[f.a];
  // Each value is first taken away from its full level; otherwise the checks would pass even if
  // trainer_recover did nothing.
  a.stamina = 1000, a.effort = 0.7, a.recovery = 0.6, a.capacity = 10, a.hear_cap = {0, 0};
  trainer_recover(f.p);
  EXPECT_DOUBLE_EQ(a.stamina, 8000);
  EXPECT_DOUBLE_EQ(a.effort, 1);
  EXPECT_DOUBLE_EQ(a.recovery, 1);
  EXPECT_DOUBLE_EQ(a.capacity, 130600);
  EXPECT_EQ(a.hear_cap, (std::array<int, 2>{1, 1}));
}

}  // namespace
}  // namespace pitch
