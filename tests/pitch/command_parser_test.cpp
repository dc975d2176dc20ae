/*
 * Checks how connection requests and player commands are parsed, what is answered, and what the
 * commands do to the player. Requests go through init_reply to the accept functions. Commands go
 * either to parse_next_command alone or to handle_player_datagram, which also runs them on the
 * pitch. Results are read from the player's counters and pose and from the messages the fixture
 * has captured, both of which build up over the life of one fixture.
 */
#include "command_parser.h"

#include <gtest/gtest.h>

#include "connection.h"
#include "pitch_fixture.h"
#include "player_commands.h"

namespace pitch {
namespace {

// Parses the text and hands it to the accept function that fits, returning the reply as a string.
// The slots taken stay taken in p, so the order of calls within a test matters.
std::string init_reply(Pitch& p, const std::string& text) {
  InitRequest r;
  if (!parse_connect_request(text, r)) return "not a connection request";
  std::string reply;
  if (r.reconnect) accept_reconnect(p, r, reply);
  else accept_init(p, r, reply);
  return reply;
}

TEST(Init, RepliesAndErrorTexts) {
  PitchFixture f;
  // The fixture names both teams; emptied here so that the first init claims the left side and the
  // second name the right.
  f.p.team = {"", ""};
  Pitch& p = f.p;
  EXPECT_EQ(init_reply(p, "(init Alpha (version 6.05) (goalie))"), "(init l 1 before_kick_off)");
  // Alpha has free slots, so this refusal is about the second goalie: the next line joins the same
  // team without one.
  EXPECT_EQ(init_reply(p, "(init Alpha (goalie))"), "(error no_more_player_or_goalie_or_illegal_client_version)");
  EXPECT_EQ(init_reply(p, "(init Alpha (version 6.05))"), "(init l 2 before_kick_off)");
  EXPECT_EQ(init_reply(p, "(init Beta (goalie) (version 6))"), "(init r 1 before_kick_off)");
  EXPECT_EQ(init_reply(p, "(init Gamma (version 6.05))"), "(error no_more_team)");
  // Beta holds a single player, so here it is the version that is refused, with the same text as a
  // full team.
  EXPECT_EQ(init_reply(p, "(init Beta (version 20))"), "(error no_more_player_or_goalie_or_illegal_client_version)");
  EXPECT_EQ(init_reply(p, "(init)"), "(error illegal_teamname)");
  EXPECT_EQ(init_reply(p, "(init \"Alpha\")"), "(error illegal_teamname)");
  // Sixteen letters, one of the two ways to get this text; the other is a character not allowed in
  // a name, as in the next case.
  EXPECT_EQ(init_reply(p, "(init ABCDEFGHIJKLMNOP)"), "(error illegal_teamname_or_too_long_teamname)");
  EXPECT_EQ(init_reply(p, "(init Al\"pha)"), "(error illegal_teamname_or_too_long_teamname)");
  EXPECT_EQ(init_reply(p, "(init Alpha (version x))"), "(error illegal_command_form)");
  EXPECT_EQ(init_reply(p, "(init Alpha (colour red))"), "(error illegal_command_form)");
  EXPECT_EQ(init_reply(p, "(dash 100)"), "not a connection request");
  // Numbers 1 and 2 are taken above, so these nine requests fill the team up to 11 and the next
  // one finds no slot.
  for (int k = 3; k <= 11; ++k) init_reply(p, "(init Alpha)");
  EXPECT_EQ(init_reply(p, "(init Alpha)"), "(error no_more_player_or_goalie_or_illegal_client_version)");
}

TEST(Reconnect, OnlyForAKnownSlotAndNotDuringPlay) {
  PitchFixture f;
  f.p.team = {"", ""};
  Pitch& p = f.p;
  init_reply(p, "(init Alpha)");
  EXPECT_EQ(init_reply(p, "(reconnect Alpha 1)"), "(reconnect l before_kick_off)");
  // Number 2 was never given out, and an unused slot is answered like an unknown team.
  EXPECT_EQ(init_reply(p, "(reconnect Alpha 2)"), "(error no_such_team_or_player)");
  EXPECT_EQ(init_reply(p, "(reconnect Nobody 1)"), "(error no_such_team_or_player)");
  EXPECT_EQ(init_reply(p, "(reconnect Alpha)"), "(error illegal_command_form)");
  // The request that succeeded above is refused now, with the mode as the one thing changed.
  p.mode = {ModeKind::PlayOn, kNoSide};
  EXPECT_EQ(init_reply(p, "(reconnect Alpha 1)"), "(error cannot_reconnect_while_playon)");
}

TEST(Commands, ParseFormsAndRefuseMalformedOnes) {
  struct Case {
    const char* text;
    bool ok;
    // What command_text gives back for the parsed command, so numbers appear in their shortest
    // form: 80.000000 as 80, .5 as 0.5. Left empty for refused texts, where it is not compared.
    const char* shown;
  } cases[] = {
      {"(dash 80.000000)\n", true, "dash 80"},
      {"(dash .5)", true, "dash 0.5"},
      {"(dash 1e2 -90)", true, "dash 100 -90"},
      {"(dash (l 100 0) (r -50 30))", true, "dash (l 100 0) (r -50 30)"},
      {"(kick 100 -30)", true, "kick 100 -30"},
      {"(turn_neck -10)", true, "turn_neck -10"},
      {"(change_view wide low)", true, "change_view wide low"},
      {"(change_view narrow)", true, "change_view narrow"},
      {"(say hello (there) 12)", true, "say hello (there) 12"},
      {"(say \"quoted text\")", true, "say quoted text"},
      {"(move -10 0)\0", true, "move -10 0"},
      {"(dash 10.)", false, ""},
      {"(dash)", false, ""},
      {"(kick 100)", false, ""},
      {"(change_view huge)", false, ""},
      {"(jump 3)", false, ""},
      {"(say bad\"char)", false, ""},
      {"dash 100", false, ""},
      {"(turn 30", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string_view rest = c.text;
    Command cmd;
    // The call takes the command off the front of rest, which is why the same view can be passed
    // again below.
    ParseStatus st = parse_next_command(rest, cmd);
    EXPECT_EQ(st == ParseStatus::Ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(command_text(cmd), c.shown);
      // A second call has to find the end, also where a newline is left after the command.
      EXPECT_EQ(parse_next_command(rest, cmd), ParseStatus::End);
    }
  }
}

TEST(Commands, SeveralInOneDatagramRunInOrderUntilABadOne) {
  PitchFixture f;
  int i = f.add(kLeft, 1, {-10, 0});
  handle_player_datagram(f.p, i, "(turn 30)(turn_neck 10)(bogus)(change_view wide)");
  const Player& pl = f.p.players[i];
  EXPECT_DOUBLE_EQ(pl.body, 30);
  EXPECT_DOUBLE_EQ(pl.neck, 10);
  EXPECT_EQ(pl.width, ViewWidth::Normal);  // after the bad part nothing more runs
  // The turns that succeeded send nothing back; the one message is the error for the bad part.
  ASSERT_EQ(f.texts_to(i).size(), 1u);
  EXPECT_EQ(f.texts_to(i)[0], "(error illegal_command_form)");
  // A trailing NUL ends the text: what follows it is not read.
  handle_player_datagram(f.p, i, std::string_view("(change_view wide)\0(bogus)", 26));
  EXPECT_EQ(pl.width, ViewWidth::Wide);
  // Still the one error from the first datagram: the bogus part after the NUL caused none.
  EXPECT_EQ(f.texts_to(i).size(), 1u);
}

TEST(Commands, SynchSeeRefusesALowQualityViewWhole) {
  PitchFixture f;
  int i = f.add(kLeft, 1, {-10, 0});
  Player& pl = f.p.players[i];
  handle_player_datagram(f.p, i, "(synch_see)(change_view narrow high)");
  ASSERT_EQ(pl.width, ViewWidth::Narrow);
  handle_player_datagram(f.p, i, "(change_view wide low)");
  // Width and quality are taken together or not at all, so refusing low also leaves the width
  // narrow.
  EXPECT_EQ(pl.width, ViewWidth::Narrow) << "the width is not taken either";
  EXPECT_FALSE(pl.low_quality);
  // Counts the accepted narrow view; the refused command adds nothing.
  EXPECT_EQ(pl.change_views, 1);
  // The same width passes once low is left out, so it was the quality that was refused.
  handle_player_datagram(f.p, i, "(change_view wide)");
  EXPECT_EQ(pl.width, ViewWidth::Wide);
}

// The real server (version 19) on datagrams of several commands from a version-6 player: each
// one runs as it is read, a refused one (a second body command, a say too long) is dropped
// alone, a part that does not parse ends the datagram, and an unquoted say takes everything to
// the datagram's last ')'.
TEST(Commands, SeveralInOneDatagramAsTheRealServerCountsThem) {
  struct Case {
    std::string datagram;
    // How often each command took effect, not how often it was sent: (turn 30)(turn 40)(turn_neck
    // 10)(turn_neck 10) gives one turn and one turn_neck. Commands swallowed by a say count as
    // zero, since they became part of its text.
    int turns, dashes, turn_necks, says, change_views;
    std::string heard;  // what the speaker hears itself say; empty: nothing
    bool error;
  } cases[] = {
      {"(turn 30)(turn_neck 20)(say hello)", 1, 0, 1, 1, 0, "(hear 0 self hello)", false},
      {"(turn 30)(turn_neck 20)(change_view wide high)(say Probe 12 ?Info(1 2))", 1, 0, 1, 1, 1,
       "(hear 0 self Probe 12 ?Info(1 2))", false},
      {"(turn 30.000000)\n(turn_neck 20.000000)\n(say Probe 12 ?x)\n", 1, 0, 1, 1, 0, "(hear 0 self Probe 12 ?x)",
       false},
      {"(turn 30)(say Probe 12 ?x)(change_view narrow high)(turn_neck 20)", 1, 0, 0, 1, 0,
       "(hear 0 self Probe 12 ?x)(change_view narrow high)(turn_neck 20)", false},
      {"(turn 30)(turn 40)(turn_neck 10)(turn_neck 10)", 1, 0, 1, 0, 0, "", false},
      {"(dash 50)(say " + std::string(600, 'x') + ")(turn_neck 10)", 0, 1, 0, 0, 0, "", false},
      {"(turn 30)(bogus 1)(turn_neck 20)", 1, 0, 0, 0, 0, "", true},
      {"(turn 30)(change_view wrong high)(turn_neck 20)", 1, 0, 0, 0, 0, "", true},
  };
  for (const Case& c : cases) {
    // Cut to 80 characters because one case carries a say of 600.
    SCOPED_TRACE(c.datagram.substr(0, 80));
    // A new pitch for each case, so the counters start at zero and the cycle's body command is
    // unused.
    PitchFixture f;
    int i = f.add(kLeft, 1, {-10, 0});
    handle_player_datagram(f.p, i, c.datagram);
    const Player& pl = f.p.players[i];
    EXPECT_EQ(pl.turns, c.turns);
    EXPECT_EQ(pl.dashes, c.dashes);
    EXPECT_EQ(pl.turn_necks, c.turn_necks);
    EXPECT_EQ(pl.says, c.says);
    EXPECT_EQ(pl.change_views, c.change_views);
    if (!c.heard.empty()) {
      EXPECT_TRUE(f.heard(i, c.heard));
    }
    std::vector<std::string> replies = f.texts_to(i);
    // The bad part ends the datagram, so its error is the last message the player gets, after
    // anything it heard itself say.
    bool error = !replies.empty() && replies.back() == "(error illegal_command_form)";
    EXPECT_EQ(error, c.error);
  }
}

TEST(Commands, RepliesToQueries) {
  PitchFixture f;
  int i = f.add(kLeft, 1, {-10, 0});
  f.p.score = {2, 1};
  f.p.time = 77;
  handle_player_datagram(f.p, i, "(score)(clang (ver 7 8))(compression 1)(ear (on Nobody))(synch_see)");
  std::vector<std::string> want = {"(score 77 2 1)", "(ok clang (ver 7 8))", "(warning compression_unsupported)",
                                   "(error no team with name Nobody)", "(ok synch_see)"};
  // Comparing the whole list fixes number and order. Unlike a part that does not parse, the
  // unknown team in the ear command does not end the datagram: synch_see after it is still
  // answered.
  EXPECT_EQ(f.texts_to(i), want);
}

TEST(Say, HeardBySelfAlwaysAndByOthersInRangeOncePerCycle) {
  ServerParams sp;
  PitchFixture f(sp);
  int a = f.add(kLeft, 1, {0, 0});
  int b = f.add(kLeft, 2, {0, 10}, 90);  // speaker straight behind its body: -180
  int c = f.add(kLeft, 3, {0, 60});      // 60 m away: out of range
  // Faces along +x with the speaker behind it at direction 180, so it hears 180. For the player
  // above, the speaker lies at -90 and the body at 90: -90 - 90 = -180.
  int d = f.add(kRight, 4, {10, 0}, 0);
  handle_player_datagram(f.p, a, "(say first)");
  handle_player_datagram(f.p, a, "(say second)");
  EXPECT_TRUE(f.heard(a, "(hear 0 self first)"));
  EXPECT_TRUE(f.heard(a, "(hear 0 self second)"));
  // One message per cycle from the same team: the second say is missing here and for the opponent,
  // though the speaker heard both.
  EXPECT_EQ(f.texts_to(b), std::vector<std::string>{"(hear 0 -180 first)"});
  EXPECT_TRUE(f.texts_to(c).empty());
  EXPECT_EQ(f.texts_to(d), std::vector<std::string>{"(hear 0 180 first)"});
  // Both says count for the speaker, also the one that others did not hear.
  EXPECT_EQ(f.p.players[a].says, 2);
  // Too long for the version-19 default of 10 characters: dropped and not counted.
  f.p.sp.say_msg_size = 10;
  // eleven_char has 11 characters, one over the limit just set.
  handle_player_datagram(f.p, a, "(say eleven_char)");
  EXPECT_EQ(f.p.players[a].says, 2);
}

}  // namespace
}  // namespace pitch
