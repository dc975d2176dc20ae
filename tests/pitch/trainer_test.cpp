// The trainer's commands and replies, without sockets.
#include "trainer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio.h"
#include "pitch_fixture.h"

namespace pitch {
namespace {

// A pitch with one player a side and a trainer already connected, whose messages collect in
// to_trainer.
struct Coached : PitchFixture {
  std::vector<std::string> to_trainer;
  int a, g;
  Coached() {
    // The callback captures this, so a Coached must stay where it was built: in a copy it would
    // still write to the first object. Each text is copied, because a string_view does not keep
    // its characters alive.
    p.send_trainer = [this](std::string_view t) { to_trainer.emplace_back(t); };
    a = add(kLeft, 5, {-12.5, 30}, 45);
    g = add(kRight, 1, {50, 0}, 180, true);
    p.ball.pos = {1.5, -2};
    p.ball.vel = {0.25, 0};
    bool accepted = false;
    // EXPECT and not ASSERT, since a gtest ASSERT returns from the function and cannot be used in
    // a constructor.
    EXPECT_EQ(trainer_connect(p, "(init (version 7))", accepted), "(init ok)");
    EXPECT_TRUE(accepted);
  }
  // Clears first, so the result holds just what this one datagram caused.
  std::vector<std::string> say(std::string_view text) {
    to_trainer.clear();
    handle_trainer_datagram(p, text);
    return to_trainer;
  }
};

using Replies = std::vector<std::string>;

TEST(TrainerConnect, OneTrainerByInit) {
  Coached f;
  // Set to true beforehand, so that a refusal has to write false for the check below to pass.
  bool accepted = true;
  EXPECT_EQ(trainer_connect(f.p, "(init (version 7))", accepted), "(error no_more_offline_coach)");
  EXPECT_FALSE(accepted);
  // Leaving frees the single trainer place. The malformed requests after it are then judged on
  // their form and not turned away because a trainer is already there.
  EXPECT_TRUE(f.say("(bye)").empty()) << "bye has no reply";
  EXPECT_FALSE(f.p.trainer.connected);
  EXPECT_EQ(trainer_connect(f.p, "(look)", accepted), "(error unknown_command)");
  EXPECT_EQ(trainer_connect(f.p, "(init (version))", accepted), "(error illegal_command_form)");
  EXPECT_EQ(trainer_connect(f.p, "(init (colour 7))", accepted), "(error illegal_command_form)");
  EXPECT_FALSE(accepted);
  // The length 14 is given explicitly, since a string_view made from the bare literal would end at
  // the null byte. What follows that byte must not spoil the command.
  EXPECT_EQ(trainer_connect(f.p, std::string_view("(init)\0garbage", 14), accepted), "(init ok)");
  EXPECT_TRUE(accepted);
}

TEST(TrainerCommands, LookTeamNamesAndErrors) {
  Coached f;
  // After a player's name come x, y, vx, vy, body and neck; the ball has the first four. The goals
  // come first, then the ball, then the players.
  EXPECT_EQ(f.say("(look)"), Replies{"(ok look 0 ((g r) 52.5 0) ((g l) -52.5 0) ((b) 1.5 -2 0.25 0) "
                                     "((p \"Alpha\" 5) -12.5 30 0 0 45 0) ((p \"Beta\" 1 goalie) 50 0 0 0 180 0))"});
  EXPECT_EQ(f.say("(team_names)"), Replies{"(ok team_names (team l Alpha) (team r Beta))"});
  struct Case {
    const char* text;
    Replies replies;
  } cases[] = {
      {"(fly)", {"(error unknown_command)"}},
      {"look", {"(error illegal_command_form)"}},
      {"(look", {"(error illegal_command_form)"}},
      {"(move (ball) 1)", {"(error illegal_command_form)"}},
      {"(move (ball) 1 2 3 4)", {"(error illegal_command_form)"}},
      {"(move (ball) 1 2 3 4 5 6)", {"(error illegal_command_form)"}},
      {"(move (player Alpha 5) 1 2 3 4)", {"(error illegal_command_form)"}},
      {"(move (player Alpha) 1 2)", {"(error illegal_command_form)"}},
      {"(move (player Gamma 1) 1 2)(team_names)", {"(error illegal_object_form)"}},
      {"(move (player Alpha 9) 1 2)", {"(error illegal_object_form)"}},
      {"(move (player Alpha 12) 1 2)", {"(error illegal_object_form)"}},
      {"(move (goal l) 1 2)(ear on)", {"(error illegal_object_form)"}},
      {"(change_mode goal_l)", {"(error illegal_mode)"}},
      {"(change_mode penalty_setup_l)", {"(error illegal_mode)"}},
      {"(change_mode play_on", {"(error illegal_command_form)"}},
      {"(ear maybe)", {"(error illegal_command_form)"}},
      {"(eye)", {"(error illegal_command_form)"}},
      {"(recover 1)", {"(error illegal_command_form)"}},
      {"(fly)(look)", {"(error unknown_command)"}},
      {"(init (version 7))", {"(error unknown_command)"}},
      {"", {"(error illegal_command_form)"}},
      // One command a datagram: what follows the first is never read.
      {"(team_names)(move (ball) 5 5)", {"(ok team_names (team l Alpha) (team r Beta))"}},
  };
  // A new pitch for each case, so the state checks below speak for that command alone. Shirt
  // number 9 is possible but not on the field, 12 is not possible, and both give
  // illegal_object_form. A wrong count of numbers gives illegal_command_form even where the object
  // is named correctly.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Coached g;
    EXPECT_EQ(g.say(c.text), c.replies);
    // Nothing moved.
    EXPECT_DOUBLE_EQ(g.p.ball.pos.x, 1.5);
    EXPECT_DOUBLE_EQ(g.p.players[g.a].pos.x, -12.5);
    EXPECT_FALSE(g.p.trainer.ear);
  }
}

TEST(TrainerCommands, MovesInGlobalCoordinatesForBothTeams) {
  Coached f;
  struct Case {
    const char* command;
    double ball_x, ball_vy;
  } balls[] = {
      {"(move (ball) 10 -5)", 10, 0},
      {"(move (ball) 11 -5 45)", 11, 0},  // a direction, read and ignored
      {"(move (ball) 12 -5 0 1 0.5)", 12, 0.5},
  };
  for (const Case& c : balls) {
    EXPECT_EQ(f.say(c.command), Replies{"(ok move)"}) << c.command;
    EXPECT_DOUBLE_EQ(f.p.ball.pos.x, c.ball_x) << c.command;
    EXPECT_DOUBLE_EQ(f.p.ball.vel.y, c.ball_vy) << c.command;
  }
  // The order counts: the first move turns player 5 to -135 and the third gives no angle, so that
  // angle must survive it. The commands also mix bare and quoted team names and the short form p.
  for (const char* command : {"(move (player Alpha 5) -20 10 -135)", "(move (player \"Beta\" 1) 40.5 -3 90 0.2 -0.1)",
                              "(move (p Alpha 5) -21 11)"})
    EXPECT_EQ(f.say(command), Replies{"(ok move)"}) << command;
  const Player& a = f.p.players[f.a];
  EXPECT_DOUBLE_EQ(a.pos.x, -21);
  EXPECT_DOUBLE_EQ(a.pos.y, 11);
  EXPECT_DOUBLE_EQ(a.body_c, -135) << "kept by the last move, which gave none";
  const Player& g = f.p.players[f.g];
  EXPECT_DOUBLE_EQ(g.pos.x, 40.5) << "the right team is not mirrored";
  EXPECT_DOUBLE_EQ(g.body_c, 90);
  EXPECT_DOUBLE_EQ(g.vel.x, 0.2);
  EXPECT_DOUBLE_EQ(g.vel.y, -0.1);
  EXPECT_EQ(f.say("(look)"), Replies{"(ok look 0 ((g r) 52.5 0) ((g l) -52.5 0) ((b) 12 -5 1 0.5) "
                                     "((p \"Alpha\" 5) -21 11 0 0 -135 0) "
                                     "((p \"Beta\" 1 goalie) 40.5 -3 0.2 -0.1 90 0))"});
}

TEST(TrainerCommands, ChangeModeStartAndRecover) {
  Coached f;
  EXPECT_EQ(f.say("(start)"), Replies{"(ok start)"});
  EXPECT_EQ(mode_text(f.p.mode), "kick_off_l");
  EXPECT_DOUBLE_EQ(f.p.ball.pos.x, 0) << "the kick-off puts the ball on the spot";
  EXPECT_TRUE(f.heard(f.a, "(hear 0 referee kick_off_l)"));
  // Lowered before the mode change and read after recover, where it must be back at 8000.
  f.p.players[f.a].stamina = 100;
  EXPECT_EQ(f.say("(change_mode free_kick_r)"), Replies{"(ok change_mode)"});
  EXPECT_EQ(f.say("(recover)"), Replies{"(ok recover)"});
  EXPECT_EQ(mode_text(f.p.mode), "free_kick_r");
  EXPECT_TRUE(f.heard(f.a, "(hear 0 referee free_kick_r)"));
  EXPECT_DOUBLE_EQ(f.p.players[f.a].stamina, 8000);
}

TEST(TrainerCommands, EarHearsRefereeAndSaysEyeSwitches) {
  Coached f;
  referee_say(f.p, "play_on");
  EXPECT_TRUE(f.to_trainer.empty()) << "the ear starts off";
  EXPECT_EQ(f.say("(ear on)"), Replies{"(ok ear on)"});
  // say returns a copy and leaves its reply in to_trainer, so the "(ok ear on)" has to be removed
  // before the heard texts are compared.
  f.to_trainer.clear();
  referee_say(f.p, "play_on");
  do_say(f.p, f.a, "hello 1");
  // The referee's sender comes before the time, a player's after it.
  EXPECT_EQ(f.to_trainer, (Replies{"(hear referee 0 play_on)", "(hear 0 (p \"Alpha\" 5) \"hello 1\")"}));
  EXPECT_EQ(f.say("(ear off)"), Replies{"(ok ear off)"});
  EXPECT_EQ(f.say("(eye on)"), Replies{"(ok eye on)"});
  EXPECT_TRUE(f.p.trainer.eye);
  f.to_trainer.clear();
  referee_say(f.p, "play_on");
  // The eye is on and the ear off: the eye alone brings no referee texts.
  EXPECT_TRUE(f.to_trainer.empty());
  EXPECT_EQ(f.say("(eye off)"), Replies{"(ok eye off)"});
  EXPECT_FALSE(f.p.trainer.eye);
}

}  // namespace
}  // namespace pitch
