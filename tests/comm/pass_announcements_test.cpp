/*
 * Checks the texts with which a player announces a pass, from composing them to acting on them. A
 * round trip sets up the world of player 7, lets it speak, copies the text out of the say slot,
 * then resets the same global world to that of a hearer and reads the text there. The copied
 * string is thus all that passes from speaker to hearer, and it has to be taken before the reset.
 * Other tests hand the readers fixed, damaged or randomly edited texts, and the last one goes
 * through handle_hear to check which says get as far as the readers.
 */
#include "comm/pass_announcements.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "decide/decision_cycle.h"
#include "init/server_params.h"
#include "init/team_config.h"
#include "net/sensor_record.h"
#include "sensoric/referee.h"
#include "skills/interception.h"
#include "support/fd_capture.h"
#include "support/world_fixture.h"
#include "world/geometry.h"
#include "world/kick_model.h"

namespace {

// The coordinates come through the three decimals of the messages unchanged, so the values read
// back can be compared with EXPECT_DOUBLE_EQ.
constexpr Vector2 PASSER{10.0, -5.0};
constexpr Vector2 TARGET{20.0, 3.0};
// About 5.8 m from TARGET: alone, the hearer is the nearest player to it, but a mate placed 1 m
// from the point takes that part.
constexpr Vector2 RECEIVER_POS{15.0, 0.0};

// The text after the '?' of the say placed this cycle.
std::string said()
{
    // Cuts at the first mark, which ends the header "Ours 42 ?". With no mark in the slot the
    // result is empty, which the tests take as nothing said.
    const char *q = std::strchr(world.slots.say_slot.say_text, '?');
    return q ? std::string(q + 1) : std::string();
}

void passer_world(double body_dir = 0.0)
{
    reset_test_world(1, 7);
    std::strcpy(team_config.team_name, "Ours");
    place_self(PASSER.x, PASSER.y, body_dir, 0.0, 42);
    place_ball(10.5, -5.0, 1.0, 0.5);
}

// Player `unum` at RECEIVER_POS; its last see (41) did not show the ball (seen at 40).
void hearer_world(int unum, PlayerRole role = ROLE_M)
{
    // The order of times matters: ball 40, last see 41, now 42. A message ball of cycle 42 is
    // therefore newer than the remembered one, and no see has shown the ball since.
    reset_test_world(1, unum);
    use_test_formation(role, {0, 0}, {10, 0});
    place_self(RECEIVER_POS.x, RECEIVER_POS.y, 0.0, 0.0, 42);
    world.field.see_time = 41;
    place_ball(0.0, 0.0);
    world.field.ball.time = 40;
    // Starts at 0 so that later checks for 0 show that reading a message left no new decision
    // pending.
    world.decision.redecide = 0;
}

// Searches just the view_ours entries in use and gives null if the player is not remembered. The
// pointer leads into the global world, so the next reset changes what it shows.
const PlayerState *mate_with(int unum)
{
    for (int i = 0; i < world.field.view_ours; i++)
        if (world.field.mates[i].unum == unum)
            return &world.field.mates[i];
    return nullptr;
}

struct PassingCase {
    const char *name;
    // -1 means that no player is named; the text then gives a point or, without one, says "to
    // all".
    int receiver;
    int target_known;
    // The number right after "Passing" in the text.
    int through;
    const char *text;
};

// The four combinations of a named or unnamed receiver with a known or unknown point. The last row
// sets through to 1 on purpose: the text carries it, but a hearer of a pass to all must end with
// heard_through 0.
const PassingCase PASSING_CASES[] = {
    {"player at point", 9, 1, 1,
     "Passing 1 from 07 ( 10.000  -5.000) to 09 at ( 20.000   3.000). "
     "Ball(42( 10.500  -5.000)(  1.000   0.500))"},
    {"player", 9, 0, 0,
     "Passing 0 from 07 ( 10.000  -5.000) to 09. Ball(42( 10.500  -5.000)(  1.000   0.500))"},
    {"point", -1, 1, 1,
     "Passing 1 from 07 ( 10.000  -5.000) at ( 20.000   3.000). "
     "Ball(42( 10.500  -5.000)(  1.000   0.500))"},
    {"all", -1, 0, 1,
     "Passing 1 from 07 ( 10.000  -5.000) to all. Ball(42( 10.500  -5.000)(  1.000   0.500))"},
};

TEST(PassAnnouncements, EveryPassingFormIsComposedAndReadBack)
{
    for (const PassingCase &c : PASSING_CASES) {
        SCOPED_TRACE(c.name);
        passer_world();
        world.pass_exec.receiver = c.receiver;
        world.pass_exec.target_known = c.target_known;
        // Set in every case, also where target_known is 0; the expected text then has no point, so
        // the flag decides and not the value.
        world.pass_exec.global_target = TARGET;
        world.pass_exec.through = c.through;
        int info_before = world.decision.cycles_since_info;
        // With argument 0 the announcement is made once: the countdown for repeats stays 0.
        ASSERT_EQ(announce_pass(0), 1);
        std::string text = said();
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(std::string(world.slots.say_slot.say_text), "Ours 42 ?" + text);
        EXPECT_EQ(world.decision.cycles_since_info, info_before - 5);
        EXPECT_EQ(world.decision.announce_countdown, 0);

        // Resets the world that held the say slot; from here on just the copy in text is left of
        // the speaker.
        hearer_world(9);
        ASSERT_EQ(read_passing(text.c_str(), 0.0), 1);
        bool to_all = c.receiver == -1 && !c.target_known;
        // The hearer's count is 9 before reading. A pass to a player or a point lowers it by 5 to
        // 4, while a pass to all leaves it at 9.
        EXPECT_EQ(world.decision.cycles_since_info, to_all ? 9 : 4);
        EXPECT_EQ(world.heard.heard_through, to_all ? 0 : c.through);
        if (c.target_known) {
            EXPECT_DOUBLE_EQ(world.heard.heard_target.x, TARGET.x);
            EXPECT_DOUBLE_EQ(world.heard.heard_target.y, TARGET.y);
        }
        const BallState &b = world.field.ball;
        EXPECT_EQ(b.time, 42);
        EXPECT_DOUBLE_EQ(b.x, 10.5);
        EXPECT_DOUBLE_EQ(b.y, -5.0);
        EXPECT_NEAR(b.vx, 1.0, 1e-9);
        EXPECT_NEAR(b.vy, 0.5, 1e-9);
        EXPECT_EQ(world.field.heard_update, 1);
        // The announced point tells how long the ball is worth waiting for.
        EXPECT_EQ(b.conf, c.target_known ? reach_cycles(abs_to_rel(TARGET)) : 7);
        const PlayerState *passer = mate_with(7);
        ASSERT_NE(passer, nullptr);
        EXPECT_DOUBLE_EQ(passer->x, PASSER.x);
        EXPECT_DOUBLE_EQ(passer->y, PASSER.y);
        // One cycle older than the ball from the same message, 41 against 42, and equal to the
        // hearer's last see.
        EXPECT_EQ(passer->time, 41);
        if (to_all) {
            EXPECT_EQ(world.decision.current_behaviour, BH_NONE);
            EXPECT_EQ(world.heard.heard_target_valid, 0);
        } else {
            // Also holds for the case with a point and no name: no mate is in memory, so player 9
            // is the nearest to the point.
            EXPECT_EQ(world.decision.current_behaviour, BH_RECEIVE_PASS);
            EXPECT_EQ(world.heard.receive_wait, 10);
            EXPECT_EQ(world.decision.redecide, 0);
            EXPECT_EQ(world.heard.heard_target_valid, c.target_known);
        }
    }
}

TEST(PassAnnouncements, FreshAnnouncementCarriesTheKickedVelocityAndRepeats)
{
    passer_world();
    place_ball(10.5, -5.0);  // at rest in front of me
    world.pass_exec.receiver = -1;
    world.slots.body_slot.type = CMD_KICK;
    world.slots.body_slot.kick_power = 60;
    world.slots.body_slot.kick_direction = 0.0;
    // Body and kick direction are both 0, so the whole acceleration goes into x. The resting ball
    // must be announced with the velocity (a, 0) at its unchanged place.
    double a = kick_acceleration(60);
    // Argument 1 marks a fresh announcement, which leaves two repeats pending in
    // announce_countdown.
    ASSERT_EQ(announce_pass(1), 1);
    EXPECT_EQ(world.decision.announce_countdown, 2);
    char expected[200];
    std::snprintf(expected, sizeof expected,
                  "Passing 0 from 07 ( 10.000  -5.000) to all. Ball(42( 10.500  -5.000)(%7.3f   0.000))", a);
    EXPECT_EQ(said(), expected);

    // The say slot takes one text per cycle.
    world.pass_plan.valid = 1;
    // The plan is made valid first so that the 0 comes from the occupied slot; without a plan the
    // call returns 0 as well.
    EXPECT_EQ(announce_before_pass(), 0);
    EXPECT_EQ(announce_pass(0), 0);
}

TEST(PassAnnouncements, DecisionStepRepeatsThePendingAnnouncement)
{
    passer_world();
    world.pass_exec.receiver = 9;
    world.decision.announce_countdown = 2;
    world.decision.current_behaviour = BH_NONE;
    // decide_step writes to stderr (descriptor 2); capturing it keeps that output out of the test
    // log.
    capture_fd(2, [] { decide_step(); });
    EXPECT_EQ(world.decision.announce_countdown, 1);
    // Compares the beginning alone, up to the ball's cycle, and leaves the ball's numbers open.
    EXPECT_EQ(said().rfind("Passing 0 from 07 ( 10.000  -5.000) to 09. Ball(42", 0), 0u) << said();

    world.decision.announce_countdown = 0;
    // The text of the first step is still in the slot here, so an empty result also shows that a
    // step does not carry an old say over.
    capture_fd(2, [] { decide_step(); });
    EXPECT_EQ(said(), "");
}

struct BeforeCase {
    const char *name;
    // DIR_ERR stands for a speaker that does not know its direction; its text then leaves out both
    // its own place and the target.
    double body_dir;
    int receiver;
    int through;
    const char *text;
};

// All eight combinations of known or unknown direction, named or unnamed receiver, and through or
// not. Numbers have no leading zero here, unlike in "Passing", and a text without OnGo ends in a
// blank.
const BeforeCase BEFORE_CASES[] = {
    {"receiver", 0.0, 9, 0, "Before pass from 7 ( 10.000  -5.000) to 9 ( 20.000   3.000) "},
    {"receiver on go", 0.0, 9, 1, "Before pass from 7 ( 10.000  -5.000) to 9 ( 20.000   3.000) OnGo"},
    {"point", 0.0, -1, 0, "Before pass from 7 ( 10.000  -5.000) to ( 20.000   3.000) "},
    {"point on go", 0.0, -1, 1, "Before pass from 7 ( 10.000  -5.000) to ( 20.000   3.000) OnGo"},
    {"blind receiver", DIR_ERR, 9, 0, "Before pass from 7 to 9 "},
    {"blind receiver on go", DIR_ERR, 9, 1, "Before pass from 7 to 9 OnGo"},
    {"blind point", DIR_ERR, -1, 0, "Before pass from 7 "},
    {"blind point on go", DIR_ERR, -1, 1, "Before pass from 7 OnGo"},
};

TEST(PassAnnouncements, EveryBeforePassFormIsComposedAndReadBack)
{
    for (const BeforeCase &c : BEFORE_CASES) {
        SCOPED_TRACE(c.name);
        passer_world();
        world.pass_plan = PassPlan{1, c.through, abs_to_rel(TARGET), 1.0, c.receiver};
        // Has to come after the plan: abs_to_rel turns TARGET into a relative vector using the
        // body direction, which is still 0 above.
        world.self.body_dir = c.body_dir;
        int info_before = world.decision.cycles_since_info;
        ASSERT_EQ(announce_before_pass(), 1);
        std::string text = said();
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(world.decision.cycles_since_info, info_before - 5);

        hearer_world(9);
        ASSERT_EQ(read_before_pass(text.c_str(), 0.0), 1);
        // Raised by 5 from 9, whereas reading a "Passing" text to a player or a point lowers it by
        // 5.
        EXPECT_EQ(world.decision.cycles_since_info, 14);
        bool blind = is_dir_err(c.body_dir);
        const PlayerState *passer = mate_with(7);
        // Without a place in the text there is nothing to remember the passer by, so no mate entry
        // appears.
        if (blind) {
            EXPECT_EQ(passer, nullptr);
            EXPECT_EQ(world.heard.heard_target_valid, 0);
        } else {
            ASSERT_NE(passer, nullptr);
            EXPECT_DOUBLE_EQ(passer->x, PASSER.x);
            EXPECT_DOUBLE_EQ(passer->y, PASSER.y);
            EXPECT_DOUBLE_EQ(world.heard.heard_target.x, TARGET.x);
            EXPECT_DOUBLE_EQ(world.heard.heard_target.y, TARGET.y);
            EXPECT_EQ(world.heard.heard_target_valid, 1);
        }
        BehaviourId expected = BH_NONE;
        // A named receiver told to go runs even without a target. OnGo with no name does not start
        // the run: "point on go" gives BH_RECEIVE_PASS, and "blind point on go" gives no behaviour
        // at all.
        if (c.receiver == 9 && c.through)
            expected = BH_RUN_FOR_ON_GO;
        else if (!blind)
            expected = BH_RECEIVE_PASS;
        EXPECT_EQ(world.decision.current_behaviour, expected);
        if (expected == BH_RUN_FOR_ON_GO) {
            EXPECT_EQ(world.decision.redecide, 0);
        }
    }
}

TEST(PassAnnouncements, BeforePassNamingAnotherPlayerOnlyUpdatesThePasser)
{
    hearer_world(9);
    // The point (16, 0.5) is about 1.1 m from the hearer, yet it stays out: the name decides here,
    // not the distance.
    ASSERT_EQ(read_before_pass("Before pass from 7 ( 10.000  -5.000) to 11 ( 16.000   0.500) OnGo", 0.0), 1);
    EXPECT_EQ(world.decision.current_behaviour, BH_NONE);
    EXPECT_EQ(world.heard.heard_target_valid, 0);
    EXPECT_NE(mate_with(7), nullptr);
    EXPECT_EQ(announce_before_pass(), 0);  // no plan of my own
}

TEST(PassAnnouncements, PassToAnotherPlayerStartsAThroughRunOfAForward)
{
    const char *to7 = "Passing 1 from 06 ( 10.000  -5.000) to 07 at ( 20.000   3.000). "
                      "Ball(42( 10.500  -5.000)(  1.000   0.500))";

    hearer_world(7);
    ASSERT_EQ(read_passing(to7, 0.0), 1);
    EXPECT_EQ(world.decision.current_behaviour, BH_RECEIVE_PASS);
    EXPECT_EQ(world.heard.receive_wait, 10);

    // The same text heard by a forward it does not name: since the pass is a through one, he
    // starts his own run, but the target meant for player 7 is not kept.
    hearer_world(9, ROLE_F);
    ASSERT_EQ(read_passing(to7, 0.0), 1);
    EXPECT_EQ(world.decision.current_behaviour, BH_FAST_ATTACKING);
    EXPECT_EQ(world.heard.heard_target_valid, 0);

    // A midfielder hears the same text and does nothing, so the role makes the difference.
    hearer_world(9, ROLE_M);
    ASSERT_EQ(read_passing(to7, 0.0), 1);
    EXPECT_EQ(world.decision.current_behaviour, BH_NONE);

    // Player 9 saw the ball and player 7 in its last see: it keeps its own choice.
    hearer_world(9, ROLE_F);
    // Equal to see_time, so the ball counts as seen in the last see; the same is done for player 7
    // below.
    world.field.ball.time = 41;
    PlayerState &seven = add_mate(7, 25.0, 5.0);
    seven.time = 41;
    ASSERT_EQ(read_passing(to7, 0.0), 1);
    EXPECT_EQ(world.decision.current_behaviour, BH_NONE);
    EXPECT_EQ(world.field.ball.time, 41);  // seen now: the message does not replace it
}

TEST(PassAnnouncements, PassToAPointIsTakenByTheNearestPlayerOnly)
{
    const char *text = "Passing 0 from 07 ( 10.000  -5.000) at ( 20.000   3.000). "
                       "Ball(42( 10.500  -5.000)(  1.000   0.500))";
    hearer_world(9);
    // 1 m from the announced point against about 5.8 m for the hearer, so player 10 is the one to
    // go.
    add_mate(10, 19.0, 3.0);
    ASSERT_EQ(read_passing(text, 0.0), 1);
    EXPECT_EQ(world.decision.current_behaviour, BH_NONE);
    EXPECT_EQ(world.heard.heard_target_valid, 0);
    EXPECT_EQ(world.field.ball.time, 42);  // still takes the ball

    // Without a body direction the point is searched for.
    hearer_world(9);
    // The target is still stored as valid, but the ball of the message is not taken over and keeps
    // its old time 40.
    world.self.body_dir = DIR_ERR;
    ASSERT_EQ(read_passing(text, 0.0), 1);
    EXPECT_EQ(world.decision.current_behaviour, BH_SEARCH_BALL);
    EXPECT_EQ(world.heard.heard_target_valid, 1);
    EXPECT_EQ(world.field.ball.time, 40);
}

TEST(PassAnnouncements, OlderBallOfAMessageLeavesTheMemory)
{
    hearer_world(9);
    // The remembered ball has the same cycle as the one in the message, 42, and the last see is
    // later still. The text is recognised, but the ball stays at (0, 0).
    world.field.ball.time = 42;
    world.field.see_time = 43;
    ASSERT_EQ(read_passing("Passing 0 from 07 ( 10.000  -5.000) to all. Ball(42( 10.500  -5.000)(  1.000   0.500))",
                           0.0),
              1);
    EXPECT_DOUBLE_EQ(world.field.ball.x, 0.0);
    EXPECT_EQ(world.field.heard_update, 0);
}

TEST(PassAnnouncements, MalformedTextsAreRejectedSafely)
{
    std::string long_text = "Passing 1 from 07 ( 10.000  -5.000) to all. Ball(42( 10.500  -5.000)(  1.000   0.500))";
    // The text before the blanks is well formed, so its length is the reason for the refusal.
    long_text += std::string(600, ' ');
    // Covers texts cut off at different places, a word in place of a number, nan and inf, a finite
    // but absurd coordinate, integers too big even for 64 bits, excess length, and a valid text of
    // the other kind.
    const char *passing[] = {
        "",
        "Passing",
        "Passing x from 7",
        "Passing 1 from 07 ( 10.000  -5.000) to 09 at ( 20.000",
        "Passing 1 from 07 ( 10.000  -5.000) to 09 at ( 20.000   3.000). Ball(42( 10.500  -5.000)(  1.000",
        "Passing 1 from 07 ( nan  -5.000) to all. Ball(42( 10.500  -5.000)(  1.000   0.500))",
        "Passing 1 from 07 ( 10.000  -5.000) to all. Ball(42( inf  -5.000)(  1.000   0.500))",
        "Passing 1 from 07 ( 1e300  -5.000) to all. Ball(42( 10.500  -5.000)(  1.000   0.500))",
        "Passing 1 from 07 ( 10.000  -5.000) to all. Ball(99999999999999999999( 10.500  -5.000)(  1.000   0.500))",
        "Passing 99999999999999999999 from 07 ( 10.000  -5.000) to all. Ball(42( 10.500  -5.000)(1 1))",
        long_text.c_str(),
        "Before pass from 7 ( 10.000  -5.000) to 9 ( 20.000   3.000) ",
    };
    for (const char *t : passing) {
        SCOPED_TRACE(t);
        hearer_world(9);
        EXPECT_EQ(read_passing(t, 0.0), 0);
        EXPECT_EQ(world.decision.current_behaviour, BH_NONE);
        // Several of the texts go wrong only near their end; the unchanged ball time shows that
        // nothing from the good part was stored first.
        EXPECT_EQ(world.field.ball.time, 40);
    }
    EXPECT_EQ(read_passing(nullptr, 0.0), 0);
    EXPECT_EQ(read_before_pass(nullptr, 0.0), 0);

    const char *before_rejected[] = {"", "Before pass", "Before pass from", "Before pass from x",
                                     "Passing 1 from 07 ( 10.000  -5.000) to all."};
    for (const char *t : before_rejected) {
        SCOPED_TRACE(t);
        hearer_world(9);
        EXPECT_EQ(read_before_pass(t, 0.0), 0);
        // Still the starting value: a refused text is not counted, while a recognised one would
        // give 14.
        EXPECT_EQ(world.decision.cycles_since_info, 9);
    }
    // Cut after the 7 this would be recognised, as the "blind point" case shows; the 600 letters
    // make it too long.
    std::string long_before = "Before pass from 7 " + std::string(600, 'x');
    EXPECT_EQ(read_before_pass(long_before.c_str(), 0.0), 0);

    // Recognised, but nothing usable follows the number.
    const char *before_partial[] = {"Before pass from 7 (", "Before pass from 7 ( 1", "Before pass from 7 (nan 1) to",
                                    "Before pass from 7 to", "Before pass from 7 to 999999999999 ( 20 3)",
                                    "Before pass from 7 ( 10 -5) to 9 (inf 3)", "Before pass from 7 ( 10 -5) to 9 ("};
    for (const char *t : before_partial) {
        SCOPED_TRACE(t);
        hearer_world(9);
        // Once the passer's number is read the text counts as recognised, so the result is 1
        // although no behaviour or target may follow from the rest.
        EXPECT_EQ(read_before_pass(t, 0.0), 1);
        EXPECT_EQ(world.decision.current_behaviour, BH_NONE);
        EXPECT_EQ(world.heard.heard_target_valid, 0);
    }
}

TEST(PassAnnouncements, MutatedMessagesNeverBreakTheReaders)
{
    const std::string seeds[] = {
        PASSING_CASES[0].text, PASSING_CASES[1].text, PASSING_CASES[2].text, PASSING_CASES[3].text,
        BEFORE_CASES[1].text,  BEFORE_CASES[3].text,  BEFORE_CASES[5].text,
    };
    // Holds the characters of numbers, including exponents, some letters of the messages and one
    // control character. sizeof counts the closing zero byte, hence the - 1 where a character is
    // drawn.
    const char alphabet[] = "0123456789 ().-+eE?ntoPBaglfrsi\x01";
    // The fixed seed makes each run try the same 3000 texts, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int i = 0; i < 3000; i++) {
        // The 7 must match the number of seeds above.
        std::string t = seeds[i % 7];
        int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; e++) {
            // The position may be one past the end, where an insertion appends. The + 1 also
            // avoids a remainder by zero when an earlier edit has cut the text to nothing.
            size_t at = rng() % (t.size() + 1);
            switch (rng() % 3) {
            case 0:
                t.insert(at, 1, alphabet[rng() % (sizeof alphabet - 1)]);
                break;
            case 1:
                if (at < t.size())
                    t[at] = alphabet[rng() % (sizeof alphabet - 1)];
                break;
            default:
                t.resize(at);
                break;
            }
        }
        hearer_world(9);
        int r = read_passing(t.c_str(), 0.0);
        // An edit can leave a text valid, so either answer is right; what counts is that the
        // readers return normally and keep the mate list within its bounds.
        EXPECT_TRUE(r == 0 || r == 1);
        if (!r) {
            EXPECT_TRUE(read_before_pass(t.c_str(), 0.0) <= 1);
        }
        EXPECT_LE(world.field.view_ours, MAX_MATES);
    }
}

void hear(const std::string &text)
{
    HearInfo h{};
    h.time = 42;
    h.sender = HEAR_PLAYER;
    h.direction = 30.0;
    // Cuts a text that does not fit and still ends it with a zero byte.
    std::snprintf(h.text, sizeof h.text, "%s", text.c_str());
    handle_hear(h);
}

TEST(PassAnnouncements, HeardSaysReachTheReadersOnlyWithTeamNameAndMark)
{
    const std::string message = "Passing 0 from 07 ( 10.000  -5.000) to 09. Ball(42( 10.500  -5.000)(  1.000   0.500))";
    // The body of each text is one that player 9 would act on, so a refusal must come from the
    // header, the missing mark or the length.
    struct Case {
        std::string text;
        bool read;
    } cases[] = {
        {"Ours 42 ?" + message, true},
        {"Theirs 42 ?" + message, false},
        {"Ours2 42 ?" + message, false},       // a copy of our team on the other side
        {"Theirs Ours 42 ?" + message, false},  // our name mentioned is not our say
        {"Ours42 ?" + message, false},
        {"Ours 42 " + message, false},
        {"Ours 42 ?" + message + std::string(512, ' '), false},
        {"Ours 42 ?Before pass from 7 ( 10.000  -5.000) to 9 ( 20.000   3.000) OnGo", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        hearer_world(9);
        std::strcpy(team_config.team_name, "Ours");
        hear(c.text);
        // Reading is judged by its effect: both accepted texts name player 9 and give him a
        // behaviour, and a refused one leaves BH_NONE.
        EXPECT_EQ(world.decision.current_behaviour != BH_NONE, c.read);
    }
}

}  // namespace
