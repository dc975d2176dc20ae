/*
 * Drives the built-in practice teams by hand, without a client: practice_think issues their
 * commands and simulation_step carries them out, so the tests call the two in turn and then look
 * at the players.
 */
#include "practice_opponents.h"

#include <gtest/gtest.h>

#include "connection.h"
#include "pitch_fixture.h"
#include "step.h"

namespace pitch {
namespace {

TEST(Statues, TakeTheirSpotsBeforeKickOffThenOnlyTurnToTheBall) {
  PitchFixture f;
  add_practice_team(f.p, Opponent::Statues);
  EXPECT_EQ(f.p.team[kRight], "Statues");
  practice_think(f.p);
  const Player& gk = f.p.players[slot_index(kRight, 1)];
  const Player& fw = f.p.players[slot_index(kRight, 10)];
  EXPECT_TRUE(gk.goalie);
  EXPECT_DOUBLE_EQ(gk.pos.x, 50);
  EXPECT_DOUBLE_EQ(fw.pos.x, 11);
  EXPECT_DOUBLE_EQ(fw.pos.y, 5);
  f.p.mode = {ModeKind::PlayOn, kNoSide};
  f.p.ball.pos = {11, 15};
  simulation_step(f.p);
  practice_think(f.p);
  // The turn ordered by practice_think reaches body_c, the value checked below, only with this
  // step.
  simulation_step(f.p);
  EXPECT_NEAR(fw.body_c, 90, 1e-9);  // facing the ball straight down the y axis
  EXPECT_DOUBLE_EQ(fw.pos.x, 11);
  EXPECT_EQ(fw.dashes, 0);
}

TEST(Chasers, TheNearestRunsToTheBallAndKicksTowardTheLeftGoal) {
  PitchFixture f;
  add_practice_team(f.p, Opponent::Chasers);
  practice_think(f.p);  // to the spots
  f.p.mode = {ModeKind::PlayOn, kNoSide};
  simulation_step(f.p);
  Player& fw = f.p.players[slot_index(kRight, 10)];
  // Already facing the ball, so the forward can dash at once and need not spend its body command
  // on a turn.
  fw.body = fw.body_c = 180;
  f.p.ball.pos = {6, 5};  // straight ahead of the forward at (11, 5)
  practice_think(f.p);
  EXPECT_EQ(fw.dashes, 1);
  simulation_step(f.p);
  // Half a metre in front of the forward and at rest: within kicking reach, so the next command is
  // a kick instead of a dash.
  f.p.ball.pos = fw.pos + Vec{-0.5, 0};
  f.p.ball.vel = {};
  practice_think(f.p);
  EXPECT_EQ(fw.kicks, 1);
  EXPECT_LT(f.p.ball.acc.x, 0);
}

}  // namespace
}  // namespace pitch
