#include "referee.h"

#include <gtest/gtest.h>

#include "physics.h"
#include "pitch_fixture.h"
#include "player_commands.h"
#include "step.h"

namespace pitch {
namespace {

struct Match : PitchFixture {
  int left, right;
  Match() {
    p.mode = {ModeKind::PlayOn, kNoSide};
    left = add(kLeft, 5, {-10, 10});
    right = add(kRight, 5, {10, -10});
  }
  // The ball moved from `from` to `to` in the last step, last touched by `toucher`.
  void ball_moved(Vec from, Vec to, int toucher) {
    p.ball_prev = from;
    p.ball.pos = to;
    p.ball.vel = {1, 1};
    p.last_toucher = toucher;
    p.touched_since_mode = true;
  }
};

TEST(BallOut, EachLineGivesItsPlayModeAndPlacement) {
  struct Case {
    const char* name;
    Vec from, to;
    bool by_left;
    const char* mode;
    Vec placed;
  } cases[] = {
      {"top touch line", {10, -33.9}, {10.5, -34.2}, true, "kick_in_r", {10.5, -34}},
      {"bottom touch line", {-20, 33.9}, {-20.5, 34.1}, false, "kick_in_l", {-20.5, 34}},
      {"touch line at the corner", {52.4, 33.9}, {52.55, 34.2}, true, "kick_in_r", {52.5, 34}},
      {"right goal line by the attacker", {52, 20}, {52.7, 20}, true, "goal_kick_r", {47, 9.16}},
      {"right goal line by the defender", {52, 20}, {52.7, 20}, false, "corner_kick_l", {51.5, 33}},
      {"left goal line by the defender", {-52, -15}, {-52.7, -15}, true, "corner_kick_r", {-51.5, -33}},
      {"left goal line by the attacker", {-52, -15}, {-52.7, -15}, false, "goal_kick_l", {-47, -9.16}},
      // The path crosses 52.585 at y = 6.5 + 1.5 * 0.585 = 7.38, outside the posts.
      {"wide of the post", {52, 6.5}, {53, 8}, true, "goal_kick_r", {47, 9.16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Match m;
    m.ball_moved(c.from, c.to, c.by_left ? m.left : m.right);
    EXPECT_TRUE(check_ball_out(m.p));
    EXPECT_EQ(mode_text(m.p.mode), c.mode);
    EXPECT_NEAR(m.p.ball.pos.x, c.placed.x, 1e-9);
    EXPECT_NEAR(m.p.ball.pos.y, c.placed.y, 1e-9);
    EXPECT_DOUBLE_EQ(m.p.ball.vel.x, 0);
    EXPECT_TRUE(m.heard(m.left, std::string("(hear 0 referee ") + c.mode + ")"));
  }
}

TEST(BallOut, UntouchedSinceTheModeChangeGivesADropBall) {
  Match m;
  m.ball_moved({10, 33.9}, {10, 34.2}, m.left);
  m.p.touched_since_mode = false;
  EXPECT_TRUE(check_ball_out(m.p));
  EXPECT_TRUE(m.heard(m.left, "(hear 0 referee drop_ball)"));
  EXPECT_EQ(m.p.mode.kind, ModeKind::PlayOn);
  EXPECT_NEAR(m.p.ball.pos.y, 34, 1e-9);
}

TEST(Goal, ScoresAndTheConcedingSideKicksOff51StepsLater) {
  Match m;
  m.p.time = 100;
  // Ends beyond the post's y, but crossed the line at 6.0 + 1.5 * 0.585 = 6.88 < 7.07.
  m.ball_moved({52, 6.0}, {53, 7.5}, m.left);
  EXPECT_TRUE(check_ball_out(m.p));
  EXPECT_EQ(m.p.score[kLeft], 1);
  EXPECT_EQ(mode_text(m.p.mode), "goal_l");
  EXPECT_TRUE(m.heard(m.right, "(hear 100 referee goal_l_1)"));
  m.p.players[m.left].pos = {20, 15};  // moves are allowed now and stay until the kick-off
  for (int k = 0; k < 50; ++k) simulation_step(m.p);
  EXPECT_EQ(m.p.mode.kind, ModeKind::AfterGoal);
  EXPECT_EQ(m.p.time, 100);  // the clock stands still
  simulation_step(m.p);
  EXPECT_EQ(mode_text(m.p.mode), "kick_off_r");
  EXPECT_EQ(m.p.time, 101);
  EXPECT_DOUBLE_EQ(m.p.ball.pos.x, 0);
  EXPECT_DOUBLE_EQ(m.p.ball.pos.y, 0);
  // The left player in the wrong half is put back to its own side of the line.
  EXPECT_NEAR(m.p.players[m.left].pos.x, -0.3, 1e-9);
  // Announced by the referee before the clock moves on.
  EXPECT_TRUE(m.heard(m.left, "(hear 100 referee kick_off_r)"));
}

TEST(Goal, NoGoalStraightFromAnIndirectFreeKick) {
  Match m;
  m.ball_moved({52, 0}, {53, 0}, m.left);
  m.p.indirect_pending = true;
  EXPECT_TRUE(check_ball_out(m.p));
  EXPECT_EQ(m.p.score[kLeft], 0);
  EXPECT_EQ(mode_text(m.p.mode), "goal_kick_r");
}

TEST(SetPlay, KickTakesItAndOpponentsAreKeptAway) {
  Match m;
  m.p.mode = {ModeKind::KickIn, kLeft};
  m.p.ball.pos = {0, -34};
  m.p.players[m.right].pos = {0, -30};
  simulation_step(m.p);
  EXPECT_NEAR(distance(m.p.players[m.right].pos, m.p.ball.pos), 9.15 + 0.3 + 1e-5, 1e-9);
  m.p.players[m.left].pos = {0.5, -34};
  handle_player_datagram(m.p, m.left, "(kick 50 90)");
  EXPECT_EQ(m.p.mode.kind, ModeKind::PlayOn);
  EXPECT_TRUE(m.heard(m.right, "(hear 1 referee play_on)"));
}

TEST(SetPlay, NotTakenWithin100CyclesBecomesADropBall) {
  Match m;
  m.p.mode = {ModeKind::FreeKick, kRight};
  m.p.ball.pos = {-40, 10};  // in the left penalty area: moved to its corner first
  for (int k = 0; k < 99; ++k) simulation_step(m.p);
  EXPECT_EQ(mode_text(m.p.mode), "free_kick_r");
  simulation_step(m.p);
  EXPECT_TRUE(m.heard(m.left, "(hear 100 referee drop_ball)"));
  EXPECT_TRUE(m.heard(m.left, "(hear 100 referee play_on)"));
  EXPECT_NEAR(m.p.ball.pos.x, -36, 1e-9);
  EXPECT_NEAR(m.p.ball.pos.y, 20.16, 1e-9);
}

TEST(SetPlay, AGoalKickAfterAnotherSetPlayIsStillDroppedAfter100Cycles) {
  Match m;
  m.p.set_play_taker = m.left;  // took the corner kick that went over the goal line
  m.ball_moved({52, 20}, {52.7, 20}, m.left);
  ASSERT_TRUE(check_ball_out(m.p));
  ASSERT_EQ(mode_text(m.p.mode), "goal_kick_r");
  for (int k = 0; k < 99; ++k) simulation_step(m.p);
  EXPECT_EQ(mode_text(m.p.mode), "goal_kick_r");
  simulation_step(m.p);
  EXPECT_TRUE(m.heard(m.left, "(hear 100 referee drop_ball)"));
  EXPECT_EQ(m.p.mode.kind, ModeKind::PlayOn);
}

TEST(SetPlay, AGoalKickKickedWithinThePenaltyAreaIsDroppedAfter100Cycles) {
  // Kicked but still in the area, a goal kick is not taken: without the drop ball the match
  // would wait for ever.
  Match m;
  m.p.mode = {ModeKind::GoalKick, kRight};
  m.p.ball.pos = {47, 9.16};
  m.p.players[m.right].pos = {47.6, 9.16};
  m.p.players[m.right].body = m.p.players[m.right].body_c = 180;
  handle_player_datagram(m.p, m.right, "(kick 20 0)");
  for (int k = 0; k < 10; ++k) simulation_step(m.p);
  EXPECT_EQ(mode_text(m.p.mode), "goal_kick_r");
  EXPECT_LT(m.p.ball.pos.x, 47 - 0.5) << "the kick moved the ball";
  EXPECT_GT(m.p.ball.pos.x, 36.5) << "and it stayed in the area";
  for (int k = 10; k < 99; ++k) simulation_step(m.p);
  EXPECT_EQ(mode_text(m.p.mode), "goal_kick_r");
  simulation_step(m.p);
  EXPECT_TRUE(m.heard(m.left, "(hear 100 referee drop_ball)"));
  EXPECT_EQ(m.p.mode.kind, ModeKind::PlayOn);
  EXPECT_NEAR(m.p.ball.pos.x, 36, 1e-9);
  EXPECT_NEAR(m.p.ball.pos.y, 20.16, 1e-9);
}

TEST(Offside, AReceiverBeyondTheSecondLastDefenderIsCalledWhenHePlays) {
  Match m;
  m.add(kRight, 1, {50, 0}, 180, true);                // goalie: the last defender
  m.p.players[m.right].pos = {20, -10};                // second last: the line at x = 20
  int runner = m.add(kLeft, 9, {30, 5});               // beyond it
  int onside = m.add(kLeft, 10, {15, -5});             // not beyond
  m.p.players[m.left].pos = {0, 0};
  m.p.ball.pos = {0.5, 0};
  handle_player_datagram(m.p, m.left, "(kick 100 0)");
  ASSERT_EQ(m.p.offside_marks.size(), 1u);
  EXPECT_EQ(m.p.offside_marks[0].player, runner);
  (void)onside;
  m.p.ball.pos = {30.5, 5};
  m.p.ball.acc = {};
  simulation_step(m.p);
  handle_player_datagram(m.p, runner, "(kick 50 0)");
  EXPECT_EQ(mode_text(m.p.mode), "offside_l");
  EXPECT_NEAR(m.p.ball.pos.x, 20, 1e-9);  // the noted point: the line's x, the runner's y
  EXPECT_NEAR(m.p.ball.pos.y, 5, 1e-9);
  for (int k = 0; k < 31; ++k) simulation_step(m.p);
  EXPECT_EQ(mode_text(m.p.mode), "free_kick_r");
  // The offender was moved 9.15 m behind the point.
  EXPECT_LE(m.p.players[runner].pos.x, 20 - 9.15 + 1e-9);
}

TEST(Halves, HalfTimeThenTheSecondKickOffThenTimeUp) {
  Options o;
  o.half_cycles = 10;
  o.break_wait = 3;
  PitchFixture f(ServerParams{}, o);
  int l = f.add(kLeft, 2, {-10, 0});
  f.add(kRight, 2, {10, 0});
  kick_off(f.p, kLeft);
  for (int k = 0; k < 10; ++k) simulation_step(f.p);
  EXPECT_EQ(f.p.time, 10);
  EXPECT_TRUE(f.heard(l, "(hear 10 referee half_time)"));
  EXPECT_EQ(f.p.mode.kind, ModeKind::BeforeKickOff);
  for (int k = 0; k < 3; ++k) simulation_step(f.p);
  EXPECT_EQ(mode_text(f.p.mode), "kick_off_r");
  for (int k = 0; k < 10; ++k) simulation_step(f.p);
  EXPECT_EQ(f.p.time, 20);
  EXPECT_TRUE(f.heard(l, "(hear 20 referee time_up)"));
  EXPECT_EQ(f.p.mode.kind, ModeKind::TimeOver);
  EXPECT_TRUE(f.p.game_over);
}

TEST(KickOff, StartsAutomaticallyOnceBothTeamsAreComplete) {
  Options o;
  o.team_size = 1;
  o.complete_wait = 2;
  PitchFixture f(ServerParams{}, o);
  f.p.mode = {ModeKind::BeforeKickOff, kNoSide};
  int l = f.add(kLeft, 1, {-10, 0});
  simulation_step(f.p);
  simulation_step(f.p);
  simulation_step(f.p);
  EXPECT_EQ(f.p.mode.kind, ModeKind::BeforeKickOff);  // the right team is missing
  f.add(kRight, 1, {10, 0});
  for (int k = 0; k < 2; ++k) simulation_step(f.p);
  EXPECT_EQ(f.p.mode.kind, ModeKind::BeforeKickOff);
  simulation_step(f.p);
  EXPECT_EQ(mode_text(f.p.mode), "kick_off_l");
  EXPECT_TRUE(f.heard(l, "(hear 0 referee kick_off_l)"));
}

// With a team missing, the kick-off comes anyway after the wait, but never on an empty field.
TEST(KickOff, AfterTheWaitWithOneTeamButNotWithNobody) {
  Options o;
  o.kickoff_wait = 5;
  PitchFixture empty(ServerParams{}, o);
  empty.p.mode = {ModeKind::BeforeKickOff, kNoSide};
  for (int k = 0; k < 10; ++k) simulation_step(empty.p);
  EXPECT_EQ(empty.p.mode.kind, ModeKind::BeforeKickOff) << "nobody there";

  PitchFixture f(ServerParams{}, o);
  f.p.mode = {ModeKind::BeforeKickOff, kNoSide};
  f.add(kLeft, 1, {-10, 0});
  int steps = 0;
  while (f.p.mode.kind == ModeKind::BeforeKickOff && steps < 10) simulation_step(f.p), ++steps;
  EXPECT_EQ(mode_text(f.p.mode), "kick_off_l");
  EXPECT_EQ(steps, 5);
}

}  // namespace
}  // namespace pitch

namespace pitch {
namespace {

TEST(PlayerTypes, Version19DefaultGivesHiddenTypesAtTheFirstKickOff) {
  ServerParams sp;
  sp.allow_mult_default_type = false;
  PitchFixture f(sp);
  int a = f.add(kLeft, 1, {-10, 0});
  int g = f.add(kLeft, 2, {-50, 0}, 0, true);
  int b = f.add(kLeft, 3, {-20, 0});
  f.p.players[a].stamina = 100;
  kick_off(f.p, kLeft);
  EXPECT_EQ(f.p.players[g].type, 0);  // the goalie first
  EXPECT_EQ(f.p.players[a].type, 1);  // then connection order
  EXPECT_EQ(f.p.players[b].type, 2);
  EXPECT_DOUBLE_EQ(f.p.players[a].stamina, 8000);
  const PlayerType& t = f.p.types[1];
  double speed = 100 * t.dash_power_rate * t.effort_max / (1 - t.player_decay);
  EXPECT_GT(speed, 0.75);
  EXPECT_LT(speed, 1.05);
  EXPECT_NEAR(t.stamina_inc_max, 45 - 6000 * (t.dash_power_rate - 0.006), 1e-9);
  // With our setting everybody keeps type 0.
  PitchFixture ours;
  int c = ours.add(kLeft, 3, {-20, 0});
  kick_off(ours.p, kLeft);
  EXPECT_EQ(ours.p.players[c].type, 0);
}

}  // namespace
}  // namespace pitch

namespace pitch {
namespace {

TEST(SetPlay, IndirectFreeKickKeepsDefenders9mAwayExceptOnTheGoalLine) {
  PitchFixture f;
  f.p.mode = {ModeKind::IndirectFreeKick, kLeft};
  f.p.ball.pos = {48, 0};
  int near = f.add(kRight, 3, {46, 2});
  int six_away = f.add(kRight, 2, {42, 0});
  int on_line = f.add(kRight, 4, {52.4, 1});
  f.add(kLeft, 5, {47, 0.5});
  simulation_step(f.p);
  // The server keeps 9.15 m at the indirect free kick itself; 5.5 m only in the stopped modes
  // before it (back pass).
  EXPECT_NEAR(distance(f.p.players[near].pos, f.p.ball.pos), 9.15 + 0.3 + 1e-5, 1e-9);
  EXPECT_NEAR(distance(f.p.players[six_away].pos, f.p.ball.pos), 9.15 + 0.3 + 1e-5, 1e-9);
  EXPECT_DOUBLE_EQ(f.p.players[on_line].pos.x, 52.4);
}

TEST(SetPlay, OpponentsArePushedAwayTheMomentTheModeIsSet) {
  struct Case {
    ModeKind kind;
    int side;
    double kept;  // distance of the opponent from the ball right after the change
  } cases[] = {
      {ModeKind::KickIn, kLeft, 9.45 + 1e-5},    {ModeKind::FreeKick, kLeft, 9.45 + 1e-5},
      {ModeKind::CornerKick, kRight, 9.45 + 1e-5}, {ModeKind::IndirectFreeKick, kLeft, 9.45 + 1e-5},
      {ModeKind::BackPass, kRight, 3},  // a stopped mode: nobody moved until its 26th step
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(mode_text({c.kind, c.side}));
    PitchFixture f;
    f.p.mode = {ModeKind::PlayOn, kNoSide};
    f.p.ball.pos = {0, -20};
    int opponent = f.add(other_side(c.side), 3, {0, -17});
    change_mode(f.p, {c.kind, c.side});
    EXPECT_NEAR(distance(f.p.players[opponent].pos, f.p.ball.pos), c.kept, 1e-9);
  }
}

TEST(SetPlay, ADropBallPushesEveryoneToTheCircleAroundTheirBody) {
  PitchFixture f;
  f.p.mode = {ModeKind::PlayOn, kNoSide};
  int a = f.add(kLeft, 1, {0, -10});
  int b = f.add(kRight, 1, {2, -12});
  drop_ball(f.p, {0, -12});
  for (int i : {a, b}) EXPECT_NEAR(distance(f.p.players[i].pos, f.p.ball.pos), 9.15 + 0.3 + 1e-5, 1e-9);
}

// The taker of a set play touches the ball again before anyone else: by a second kick, or by
// running into it, once it has dashed since its kick. The free kick for the others is taken
// outside the offender's penalty area.
TEST(FreeKickFault, TheTakerTouchingTheBallAgainAfterADash) {
  struct Case {
    const char* what;
    ModeKind set_play;
    Vec taker, ball;
    bool dash;      // the taker dashes between its two touches
    bool by_kick;   // the second touch: a kick, or the ball running into the taker
    bool other_touched;
    const char* mode;  // after the second touch
    Vec placed;
  } cases[] = {
      {"kick, dash, kick", ModeKind::KickIn, {10, 33.5}, {10.6, 33.5}, true, true, false, "free_kick_fault_l", {10.6, 33.5}},
      {"kick, dash, run into it", ModeKind::KickIn, {10, 33.5}, {10.6, 33.5}, true, false, false, "free_kick_fault_l",
       {10.6, 33.5}},
      {"a kick in two touches without a dash", ModeKind::KickIn, {10, 33.5}, {10.6, 33.5}, false, true, false, "play_on",
       {}},
      {"bumped into without a dash", ModeKind::KickIn, {10, 33.5}, {10.6, 33.5}, false, false, false, "play_on", {}},
      {"another player touched it between", ModeKind::KickIn, {10, 33.5}, {10.6, 33.5}, true, true, true, "play_on", {}},
      {"goal kick touched twice inside the area", ModeKind::GoalKick, {-47.6, 9.16}, {-47, 9.16}, true, true, false,
       "free_kick_fault_l", {-36 + 1e-5, 20.16 + 1e-5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PitchFixture f;
    f.p.mode = {c.set_play, kLeft};
    int taker = f.add(kLeft, 2, c.taker);
    int mate = f.add(kLeft, 3, {c.ball.x + 0.5, c.ball.y - 20});
    f.p.ball.pos = c.ball;
    handle_player_datagram(f.p, taker, "(kick 10 0)");
    f.p.ball.acc = {};
    f.p.ball.vel = {};
    f.p.players[taker].body_done = false;  // each touch in a cycle of its own
    if (c.other_touched) {
      f.p.players[mate].pos = c.ball + Vec{0.5, 0};
      handle_player_datagram(f.p, mate, "(kick 1 0)");
      f.p.ball.acc = {};
    }
    if (c.dash) {
      handle_player_datagram(f.p, taker, "(dash 1)");
      apply_dash(f.p, f.p.players[taker]);
      f.p.players[taker].body_done = false;
    }
    if (c.by_kick) {
      handle_player_datagram(f.p, taker, "(kick 10 0)");
    } else {
      f.p.players[taker].pos = c.ball + Vec{-0.2, 0};
      resolve_collisions(f.p);
    }
    EXPECT_EQ(mode_text(f.p.mode), c.mode);
    if (f.p.mode.kind == ModeKind::FreeKickFault) {
      EXPECT_NEAR(f.p.ball.pos.x, c.placed.x, 1e-9);
      EXPECT_NEAR(f.p.ball.pos.y, c.placed.y, 1e-9);
      EXPECT_DOUBLE_EQ(length(f.p.ball.vel) + length(f.p.ball.acc), 0);
    }
  }
}

TEST(BackPass, TheBallGoesOutOfTheGoalAreaAndACatchFaultBallStaysWhereItWas) {
  struct Case {
    const char* what;
    Vec goalie, ball;
    bool back_pass;
    const char* mode;
    Vec placed;
  } cases[] = {
      {"back pass in the goal area", {-50, 0}, {-49, 0}, true, "back_pass_l", {-47 + 1e-5, 0}},
      {"back pass outside the goal area", {-44, 5}, {-43, 5}, true, "back_pass_l", {-43, 5}},
      {"catch outside the penalty area", {-30, 0}, {-29, 0}, false, "catch_fault_l", {-29, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PitchFixture f;
    f.p.mode = {ModeKind::PlayOn, kNoSide};
    int g = f.add(kLeft, 1, c.goalie, 0, true);
    int mate = f.add(kLeft, 4, {-20, 0});
    f.p.ball.pos = c.ball;
    if (c.back_pass) f.p.last_kicker = f.p.last_toucher = mate;
    handle_player_datagram(f.p, g, "(catch 0)");
    EXPECT_EQ(mode_text(f.p.mode), c.mode);
    EXPECT_EQ(f.p.held_by, -1);
    // The goalie stepped to the ball, which then went where the free kick is taken from.
    EXPECT_NEAR(f.p.ball.pos.x, c.placed.x, 1e-9);
    EXPECT_NEAR(f.p.ball.pos.y, c.placed.y, 1e-9);
  }
}

}  // namespace
}  // namespace pitch
