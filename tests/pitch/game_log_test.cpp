// The text game log as log players read it: the show line's fields and the lines around it.
#include "game_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "pitch_fixture.h"

namespace pitch {
namespace {

// Counts places where what starts, moving on by one character each time, so overlapping matches
// count as well.
int count_of(const std::string& s, const std::string& what) {
  int n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST(GameLog, ShowLineFieldsForEverySlot) {
  PitchFixture f;
  f.p.time = 12;
  // The digits are picked to show the rounding to four decimals: 1.234567 becomes 1.2346, and the
  // velocity 0.00004 below becomes a plain 0.
  f.p.ball.pos = {1.234567, -0.5};
  f.p.ball.vel = {0.9, 0.00004};
  int g = f.add(kLeft, 1, {-49.21454, 0.0351}, 136.663, true);
  Player& goalie = f.p.players[g];
  goalie.vel = {-0.0858, 0.0141};
  goalie.neck_c = -90;
  goalie.state = kStateCatch;
  goalie.stamina = 7936.52;
  goalie.effort = 0.8;
  goalie.capacity = 130555;
  // Distinct values show the order in the (c ...) group: the 49 turns come third and the 51
  // turn_necks sixth. The other player's 3 kicks show that kicks come first.
  goalie.dashes = 1, goalie.turns = 49, goalie.moves = 1, goalie.turn_necks = 51, goalie.change_views = 1;
  goalie.says = 1, goalie.attentiontos = 1;
  int r = f.add(kRight, 7, {10, -3}, -45);
  // Wide with low quality is written as (v l 180), against (v h 90) for the goalie's untouched
  // view.
  f.p.players[r].width = ViewWidth::Wide;
  f.p.players[r].low_quality = true;
  f.p.players[r].state = kStateKick;
  f.p.players[r].kicks = 3;

  std::string s = show_line(f.p);
  // rfind with position 0 can match only at the start, so this tests a prefix without searching
  // the line.
  EXPECT_EQ(s.rfind("(show 12 ((b) 1.2346 -0.5 0.9 0) ((l 1) ", 0), 0u) << s;
  EXPECT_NE(s.find(" ((l 1) 0 0x19 -49.2145 0.0351 -0.0858 0.0141 136.663 -90 (v h 90) (s 7936.52 0.8 1 130555)"
                   " (c 0 1 49 0 1 51 1 1 0 0 1))"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find(" ((r 7) 0 0x3 10 -3 0 0 -45 0 (v l 180) (s 8000 1 1 130600) (c 3 0 0 0 0 0 0 0 0 0 0))"),
            std::string::npos)
      << s;
  // A slot nobody holds is written with state 0; all 22 in order, left then right.
  EXPECT_NE(s.find(" ((l 2) 0 0x0 "), std::string::npos) << s;
  EXPECT_EQ(count_of(s, " ((l "), 11);
  EXPECT_EQ(count_of(s, " ((r "), 11);
  EXPECT_LT(s.find("((l 11)"), s.find("((r 1)"));
  EXPECT_EQ(s.back(), ')');
  EXPECT_EQ(count_of(s, "("), count_of(s, ")"));
}

TEST(GameLog, HeaderModesTeamsNoShowBeforeKickOffAndTheResult) {
  // The process id keeps test runs going on at the same time from writing to one file.
  std::string path = testing::TempDir() + "pitch_game_log_" + std::to_string(getpid()) + ".rcg";
  PitchFixture f;
  f.p.team = {"Alpha", ""};
  f.add(kLeft, 1, {-10, 0});
  GameLog g;
  ASSERT_TRUE(game_log_open(g, path, f.p));
  f.p.mode = {ModeKind::BeforeKickOff, kNoSide};
  game_log_step(g, f.p);  // the first team line; no show while before_kick_off
  // Cleared so that the next team line can come only from the goal set further down.
  f.p.score_changed = false;
  f.p.mode = {ModeKind::KickOff, kLeft};
  // Each entry pairs a cycle with a mode. The test fills and clears the list by hand because no
  // simulation step runs; the two entries made here match the two playmode lines expected.
  f.p.step_modes = {{0, f.p.mode}};
  game_log_step(g, f.p);
  f.p.step_modes.clear();
  f.p.time = 1;
  f.p.mode = {ModeKind::PlayOn, kNoSide};
  f.p.step_modes = {{1, f.p.mode}};
  game_log_step(g, f.p);
  f.p.step_modes.clear();
  f.p.time = 2;
  f.p.score = {1, 0};
  f.p.score_changed = true;
  game_log_step(g, f.p);
  game_log_close(g, f.p);

  std::ifstream in(path);
  std::vector<std::string> lines;
  // Show lines are cut before the ball, leaving "(show 0". Lines without " ((b)" stay whole, since
  // find then returns npos and substr takes everything.
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find(" ((b)")));
  std::remove(path.c_str());
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "ULG5");
  EXPECT_EQ(lines[1].rfind("(server_param (goal_width 14.02)", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "(team 0 Alpha null 0 0)");
  EXPECT_EQ(lines[3], "(playmode 0 kick_off_l)");
  EXPECT_EQ(lines[4], "(show 0");
  EXPECT_EQ(lines[5], "(playmode 1 play_on)");
  EXPECT_EQ(lines[6], "(show 1");
  EXPECT_EQ(lines[7], "(team 2 Alpha null 1 0)");
  EXPECT_EQ(lines[8], "(show 2");
  // Written by game_log_close after the last step; the team without a name appears as null, as in
  // the team lines.
  EXPECT_EQ(lines[9], "(msg 2 1 \"(result Alpha_1-vs-null_0)\")");
}

}  // namespace
}  // namespace pitch
