#include "visual_sensor.h"

#include <gtest/gtest.h>

#include "pitch_fixture.h"

namespace pitch {
namespace {

TEST(Quantisation, MovingObjectsInTenPercentStepsLandmarksInOnePercent) {
  struct Case {
    double d, ball, flag;
  } cases[] = {
      {40.0, 40.4, 40.0},  // ln 40 = 3.689: 3.7 -> 40.45; 3.69 -> 40.04
      {10.0, 10.0, 10.0},  // ln 10 = 2.303: 2.3 -> 9.97 either way
      {1.0, 1.0, 1.0},
      {3.606, 3.7, 3.6},   // ln = 1.283: 1.3 -> 3.669; 1.28 -> 3.597
      {52.5, 54.6, 52.5},  // ln = 3.961: 4.0 -> 54.60; 3.96 -> 52.46
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    EXPECT_NEAR(quantize_distance(c.d, 0.1), c.ball, 1e-9);
    EXPECT_NEAR(quantize_distance(c.d, 0.01), c.flag, 1e-9);
  }
}

TEST(LineSight, DistanceAndDirectionForAPose) {
  struct Case {
    Vec pos;
    double head;
    int line;
    bool seen;
    double dist;
    int dir;
  } cases[] = {
      {{0, 0}, -90, 2, true, 34.1, 90},     // facing the top line square on
      {{0, 0}, 180, 0, true, 52.5, 90},     // facing the left goal line
      {{0, 0}, 0, 1, true, 52.5, 90},
      {{0, 0}, -60, 2, true, 39.3, 60},     // 34 / cos 30 = 39.26, ray meets y=-34 at x=19.6
      {{0, 0}, -60, 1, false, 0, 0},        // the right line is met outside its extent (y=-90.9)
      {{0, 0}, -60, 0, false, 0, 0},        // behind
      {{10, 20}, 45, 3, true, 19.9, -45},   // 14 / cos 45 = 19.80, meets y=34 at x=24
      {{10, 20}, 45, 1, false, 0, 0},       // y* = 62.5, off the line
      {{-55, 0}, 0, 0, true, 2.5, 90},      // outside the pitch the left line lies ahead
      {{-55, 0}, 0, 1, true, 107.8, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pos.x << "," << c.pos.y << " head " << c.head << " line " << c.line);
    LineSight s = sight_line(c.pos, c.head, c.line);
    EXPECT_EQ(s.seen, c.seen);
    if (!c.seen) continue;
    EXPECT_NEAR(s.dist, c.dist, 1e-9);
    EXPECT_EQ(s.dir, c.dir);
  }
}

TEST(SeeMessage, ExactTextWithCloseObjectsChangesAndAFullyNamedPlayer) {
  PitchFixture f;
  int me = f.add(kLeft, 1, {50, 0}, 0);
  f.p.players[me].vel = {0.5, 0};
  f.add(kLeft, 2, {51.5, -2.5});  // 2.9 m away, outside the cone: (P)
  int opp = f.add(kRight, 2, {55, 1});
  f.p.players[opp].body_c = 90;
  f.p.players[opp].neck_c = 30;
  f.p.ball.pos = {51, 1.5};  // 1.8 m away at 56 degrees: (B)
  // g r: dv.r/d = -0.5/2.5 = -0.2; f r 0: -0.5/7.5 -> -0.06, times 7.5 = -0.45;
  // the opponent: dv.r/d = -0.0962 -> -0.1 (x 5), dir change 1.10 deg -> 1.1.
  EXPECT_EQ(build_see(f.p, me),
            "(see 0 ((g r) 2.5 0 -0.5 0) ((f r 0) 7.5 0 -0.45 0) ((B) 1.8 56) ((P) 3 -59)"
            " ((p \"Beta\" 2) 5 11 -0.5 1.1 90 120) ((l r) 2.5 90))");
}

TEST(SeeMessage, LowQualityGivesDirectionsOnlyAndNarrowViewShrinksTheCone) {
  PitchFixture f;
  int me = f.add(kLeft, 1, {50, 0}, 0);
  f.add(kRight, 2, {55, 1});
  f.p.ball.pos = {51, 1.5};
  Player& pl = f.p.players[me];
  pl.low_quality = true;
  EXPECT_EQ(build_see(f.p, me), "(see 0 ((g r) 0) ((f r 0) 0) ((B) 56) ((p \"Beta\" 2) 11) ((l r) 90))");
  pl.low_quality = false;
  pl.width = ViewWidth::Narrow;  // 22.5 degrees each side: the player at 11 degrees stays, flags at 0 too
  pl.neck = pl.neck_c = 20;       // head at 20: the goal at -20 is inside, the player at -8.7 too
  EXPECT_EQ(build_see(f.p, me), "(see 0 ((g r) 2.5 -20 0 0) ((f r 0) 7.5 -20 0 0) ((B) 1.8 36)"
                                " ((p \"Beta\" 2) 5 -8 0 0 -20 -20) ((l r) 2.7 70))");
}

TEST(SeeMessage, FarPlayersLoseTheirNumberThenTheirTeam) {
  PitchFixture f;
  int me = f.add(kLeft, 1, {-40, 0}, 0);
  f.add(kRight, 5, {25, 0});  // 65 m: always "(p)"
  f.add(kRight, 6, {-10, 0.5});  // 30 m: sometimes "(p "Beta")"
  int seen_team_only = 0, seen_full = 0;
  for (int i = 0; i < 200; ++i) {
    std::string s = build_see(f.p, me);
    EXPECT_NE(s.find("((p) 66.7 0)"), std::string::npos);
    if (s.find("((p \"Beta\") 30 0)") != std::string::npos) ++seen_team_only;
    if (s.find("((p \"Beta\" 6) 30 0 ") != std::string::npos) ++seen_full;
  }
  EXPECT_EQ(seen_team_only + seen_full, 200);
  EXPECT_GT(seen_team_only, 50);  // probability (30 - 20) / 20 = 1/2
  EXPECT_GT(seen_full, 50);
}

TEST(SenseBody, ConnectionTextAndSpeedRelativeToTheHead) {
  PitchFixture f;
  int me = f.add(kLeft, 1, {0, 0}, 0);
  EXPECT_EQ(build_sense_body(f.p, me),
            "(sense_body 0 (view_mode high normal) (stamina 8000 1) (speed 0 0) (head_angle 0) (kick 0) (dash 0)"
            " (turn 0) (say 0) (turn_neck 0))");
  Player& pl = f.p.players[me];
  pl.body_c = 90, pl.neck_c = -30.7, pl.vel = {0.3, 0.3};  // 0.424 m at 45 deg; head at 59.3
  pl.width = ViewWidth::Wide, pl.low_quality = true, pl.stamina = 7936.5213, pl.effort = 0.995;
  EXPECT_EQ(build_sense_body(f.p, me),
            "(sense_body 0 (view_mode low wide) (stamina 7936.52 0.995) (speed 0.42 -14) (head_angle -30) (kick 0)"
            " (dash 0) (turn 0) (say 0) (turn_neck 0))");
}

}  // namespace
}  // namespace pitch
