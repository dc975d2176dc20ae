// The ground-truth line: keys in their fixed order, only the players on the field, the step's
// flags and commands, and texts escaped for JSON.
#include "truth_log.h"

#include <gtest/gtest.h>

#include "pitch_fixture.h"

namespace pitch {
namespace {

// The whole line is compared as one string, so a change in key order, number format or spacing
// fails here. Two players are added and exactly two appear; empty slots leave no trace.
TEST(TruthLog, OneLineWithItsKeysInOrder) {
  PitchFixture f;
  f.p.time = 12;
  f.p.step = 40;
  f.p.mode = {ModeKind::FreeKick, kLeft};
  f.p.score = {1, 0};
  f.p.ball.pos = {-49.5, 0.25};
  int g = f.add(kLeft, 1, {-50, 0}, 90, true);
  Player& goalie = f.p.players[g];
  goalie.neck_c = -30;
  goalie.stamina = 7936.52;
  // Flags are written just when set: the goalie gets "catch" from its state and "holds" from
  // held_by, the other player neither.
  goalie.state = kStateCatch;
  // Quotes and the backslash gain a backslash in the output, while the control character at the
  // end is dropped.
  goalie.cmds = {"catch 45", "say a \"quoted\" \\ text\x01"};
  f.p.held_by = g;
  int r = f.add(kRight, 3, {10, -3.5}, -180);
  f.p.players[r].vel = {-0.5, 0.125};
  // Two bits in one state give two separate keys, kick and collide.
  f.p.players[r].state = kStateKick | kStateBallCollide;
  f.p.players[r].effort = 0.8;
  f.p.step_referee = {"goalie_catch_ball_l", "free_kick_l"};

  EXPECT_EQ(truth_line(f.p),
            "{\"cycle\":12,\"step\":40,\"mode\":\"free_kick_l\",\"score\":[1,0],"
            "\"ball\":{\"x\":-49.5,\"y\":0.25,\"vx\":0,\"vy\":0},\"players\":["
            "{\"side\":\"l\",\"unum\":1,\"goalie\":true,\"x\":-50,\"y\":0,\"vx\":0,\"vy\":0,\"body\":90,"
            "\"neck\":-30,\"stamina\":7936.52,\"effort\":1,\"recovery\":1,\"catch\":true,\"holds\":true,"
            "\"cmds\":[\"catch 45\",\"say a \\\"quoted\\\" \\\\ text\"]},"
            "{\"side\":\"r\",\"unum\":3,\"goalie\":false,\"x\":10,\"y\":-3.5,\"vx\":-0.5,\"vy\":0.125,"
            "\"body\":-180,\"neck\":0,\"stamina\":8000,\"effort\":0.8,\"recovery\":1,\"kick\":true,"
            "\"collide\":true,\"cmds\":[]}],"
            "\"referee\":[\"goalie_catch_ball_l\",\"free_kick_l\"]}");
}

}  // namespace
}  // namespace pitch
