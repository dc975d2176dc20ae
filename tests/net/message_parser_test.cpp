/*
 * Feeds literal server messages to the sensor parser and compares the filled record field by
 * field. A helper hands each message over in a buffer of its own and lets the parser write into
 * one record shared by the whole file. That record is not cleared between calls, so some checks
 * depend on the message parsed just before them and the order inside a test matters. An accepted
 * message returns 1; a message of another kind or with a bad element returns 0, and for a bad
 * element the tests also capture the line printed on standard output.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "log/diagnostics.h"
#include "net/landmarks.h"
#include "net/message_parser.h"

namespace {

using namespace std::string_literals;

constexpr const char *TEAM = "Seagulls";
// Markers expected where a message gives no number. NO_D stands in distance, distance_change and
// also direction_change; NO_A stands in direction, body_direction and head_direction.
constexpr double NO_D = SEE_NO_DIST;
constexpr double NO_A = SEE_NO_DIR;

SensorRecord record;

// Parses a copy held in a buffer of exactly its size plus the zero, so any read past the end
// shows under the address sanitizer.
int parse(const std::string &message, const char *team = TEAM)
{
    // The copy runs over embedded zeros to the end of the string, but the parser is given no
    // length, so only the text shows it where to stop. The buffer is gone when this returns, so
    // whatever a test reads afterwards has to live in the record itself.
    std::vector<char> buf(message.begin(), message.end());
    buf.push_back('\0');
    return parse_message(buf.data(), record, team);
}

// One expected object. For a player, detail is 1 for the own team, -1 for another team and 0 when
// no team is named, and unum is -1 when no number is given; for a flag, detail is the landmark
// key. The array n follows the order of the numbers in the message.
struct Obj {
    int kind, identified, detail, unum, goalie;
    double n[6];
};

void expect_objects(const std::string &message, const std::vector<Obj> &want)
{
    ASSERT_EQ(parse(message), 1) << message;
    ASSERT_EQ(record.kind, SENSOR_SEE);
    // Must stop here on a mismatch, since the loop below indexes the record's objects by the size
    // of want.
    ASSERT_EQ(record.see.count, static_cast<int>(want.size())) << message;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const SeeObject &o = record.see.objects[i];
        const Obj &w = want[i];
        EXPECT_EQ(o.kind, w.kind) << "object " << i;
        EXPECT_EQ(o.identified, w.identified) << "object " << i;
        // The detail of a ball and the unum and goalie of anything but a player are not compared;
        // the zeros in those rows are fillers.
        if (w.kind != OBJ_BALL) {
            EXPECT_EQ(o.detail, w.detail) << "object " << i;
        }
        if (w.kind == OBJ_PLAYER) {
            EXPECT_EQ(o.unum, w.unum) << "object " << i;
            EXPECT_EQ(o.goalie, w.goalie) << "object " << i;
        }
        const double got[6] = {o.distance,         o.direction,      o.distance_change,
                               o.direction_change, o.body_direction, o.head_direction};
        // EXPECT_DOUBLE_EQ takes -0 and 0 as equal, so the sign of a zero is not settled here but
        // in the bitwise comparison with strtod.
        for (int k = 0; k < 6; ++k)
            EXPECT_DOUBLE_EQ(got[k], w.n[k]) << "object " << i << " number " << k;
    }
}

TEST(Parser, SeeHighQuality)
{
    // Covers objects with two, four and six numbers: (f c t) gives 40.4 and -85 and leaves four
    // markers, while the numbered team-mate fills all six places. The capital names F, G, B and P
    // give the same kinds as the small ones, but with identified 0.
    expect_objects(
        "(see 57 ((f c) 12.2 -31 0.244 0.4) ((f c t) 40.4 -85) ((f g l b) 38.9 17) ((g l) 38.1 27 -0 0) "
        "((f p l t) 24.5 -12 1.38778e-17 -0.1) ((f t l 50) 50.9 -60) ((b) 5.5 -3 0.11 -2.1) "
        "((p \"Seagulls\" 7) 9 20 -0.18 0.4 45 90) ((p \"Rivals\" 1 goalie) 30 10 0 -0 -180 -135) "
        "((p \"Rivals\") 40.4 5) ((p) 60.3 -2) ((F) 2 -100) ((G) 2.5 -170) ((B) 1.5 170) ((P) 2.2 160) "
        "((l l) 36.6 -63))\0"s,
        {
            {OBJ_FLAG, 1, 0, 0, 0, {12.2, -31, 0.244, 0.4, NO_A, NO_A}},
            {OBJ_FLAG, 1, 5, 0, 0, {40.4, -85, NO_D, NO_D, NO_A, NO_A}},
            {OBJ_FLAG, 1, 14, 0, 0, {38.9, 17, NO_D, NO_D, NO_A, NO_A}},
            {OBJ_GOAL, 1, 1, 0, 0, {38.1, 27, -0.0, 0, NO_A, NO_A}},
            {OBJ_FLAG, 1, 7, 0, 0, {24.5, -12, 1.38778e-17, -0.1, NO_A, NO_A}},
            {OBJ_FLAG, 1, 31, 0, 0, {50.9, -60, NO_D, NO_D, NO_A, NO_A}},
            {OBJ_BALL, 1, 0, 0, 0, {5.5, -3, 0.11, -2.1, NO_A, NO_A}},
            {OBJ_PLAYER, 1, 1, 7, 0, {9, 20, -0.18, 0.4, 45, 90}},
            {OBJ_PLAYER, 1, -1, 1, 1, {30, 10, 0, -0.0, -180, -135}},
            {OBJ_PLAYER, 1, -1, -1, 0, {40.4, 5, NO_D, NO_D, NO_A, NO_A}},
            {OBJ_PLAYER, 1, 0, -1, 0, {60.3, -2, NO_D, NO_D, NO_A, NO_A}},
            {OBJ_FLAG, 0, LANDMARK_UNKNOWN, 0, 0, {2, -100, NO_D, NO_D, NO_A, NO_A}},
            {OBJ_GOAL, 0, 0, 0, 0, {2.5, -170, NO_D, NO_D, NO_A, NO_A}},
            {OBJ_BALL, 0, 0, 0, 0, {1.5, 170, NO_D, NO_D, NO_A, NO_A}},
            {OBJ_PLAYER, 0, 0, -1, 0, {2.2, 160, NO_D, NO_D, NO_A, NO_A}},
            {OBJ_LINE, 1, 1, 0, 0, {36.6, -63, NO_D, NO_D, NO_A, NO_A}},
        });
    EXPECT_EQ(record.see.time, 57);
}

// Every number of a see is the double strtod reads from its text, to the last bit: plain
// decimals, signs, zeros, long digit strings, exponents, hexadecimal and words.
TEST(Parser, SeeNumbersAreWhatStrtodReads)
{
    // Some entries sit on an edge: 9007199254740993 is 2^53 + 1, which no double can hold, 1e400
    // overflows to infinity, a lone sign reads as 0 and 1.2.3 reads as 1.2.
    const char *numbers[] = {
        "0",       "-0",        "+0",       "0.1",         "-0.1",          "12.2",
        "-31",     "0.244",     "1.38778e-17", "45.",      ".5",            "-.25",
        "3.3E-1",  "0x1A",      "-0x1p-3",  "inf",         "-nan",          "123456789012345",
        "1234567890123456", "98765.4321012345", "0.000000000000001", "9007199254740993",
        "179.99999999999997", "-180", "2.2250738585072014e-308", "1e400", "00000000000000012.5",
        "0.30000000000000004", "5.0000000000000001", "11897708130964.029", "-",   "+",             "1.2.3",
    };
    for (const char *n : numbers) {
        // The same text goes into all six places, so each place is held to the same strtod result.
        std::string see = std::string("(see 1 ((b) ") + n + " " + n + " " + n + " " + n + " " + n + " " + n + "))";
        ASSERT_EQ(parse(see), 1) << see;
        ASSERT_EQ(record.see.count, 1) << see;
        const SeeObject &o = record.see.objects[0];
        double want = std::strtod(n, nullptr);
        const double got[6] = {o.distance,         o.direction,      o.distance_change,
                               o.direction_change, o.body_direction, o.head_direction};
        // Compared as bytes because == would call -0 and 0 equal and would never find a NaN equal
        // to itself.
        for (double g : got)
            EXPECT_EQ(std::memcmp(&g, &want, sizeof g), 0) << n << " read as " << g << ", strtod " << want;
    }
}

TEST(Parser, SeeLowQualityGivesDirectionInTheDistancePlace)
{
    // Numbers are stored by position, so a lone one lands in distance: (f r b) -31 gives distance
    // -31 and direction NO_A. Code that uses the record must look at direction before it takes
    // distance for a length.
    expect_objects("(see 80 ((f r b) -31) ((g r) 27) ((b) -3) ((p \"Rivals\") 10) ((l b) -63) ((l t) 5) "
                   "((l r) 1))\0"s,
                   {
                       {OBJ_FLAG, 1, 4, 0, 0, {-31, NO_A, NO_D, NO_D, NO_A, NO_A}},
                       {OBJ_GOAL, 1, 2, 0, 0, {27, NO_A, NO_D, NO_D, NO_A, NO_A}},
                       {OBJ_BALL, 1, 0, 0, 0, {-3, NO_A, NO_D, NO_D, NO_A, NO_A}},
                       {OBJ_PLAYER, 1, -1, -1, 0, {10, NO_A, NO_D, NO_D, NO_A, NO_A}},
                       {OBJ_LINE, 1, 3, 0, 0, {-63, NO_A, NO_D, NO_D, NO_A, NO_A}},
                       {OBJ_LINE, 1, 2, 0, 0, {5, NO_A, NO_D, NO_D, NO_A, NO_A}},
                       {OBJ_LINE, 1, 4, 0, 0, {1, NO_A, NO_D, NO_D, NO_A, NO_A}},
                   });
}

TEST(Parser, SeeNameEdgeCases)
{
    // The team name is compared with its case, so "seagulls" counts as another team. An object
    // without numbers is kept with all its markers, and of eight numbers the first six are stored
    // and the rest dropped.
    expect_objects(
        // goalie only as the fourth word; a team-mate by quoted name only; unknown flag keeps 53
        "(see 3 ((p \"Seagulls\" goalie) 3 4) ((p \"seagulls\" 2) 1 2 0 0 0 0) ((f x y) 1 2) ((f r 0) 7 8) "
        "((f g r b) 3 4) ((f) 5 6) ((g) 5 6) ((l) 5 6) ((b)) ((f c) 1 2 3 4 5 6 7 8))"s,
        {
            {OBJ_PLAYER, 1, 1, 0, 0, {3, 4, NO_D, NO_D, NO_A, NO_A}},
            {OBJ_PLAYER, 1, -1, 2, 0, {1, 2, 0, 0, 0, 0}},
            {OBJ_FLAG, 1, LANDMARK_UNKNOWN, 0, 0, {1, 2, NO_D, NO_D, NO_A, NO_A}},
            {OBJ_FLAG, 1, 27, 0, 0, {7, 8, NO_D, NO_D, NO_A, NO_A}},
            {OBJ_FLAG, 1, 16, 0, 0, {3, 4, NO_D, NO_D, NO_A, NO_A}},
            {OBJ_FLAG, 1, LANDMARK_UNKNOWN, 0, 0, {5, 6, NO_D, NO_D, NO_A, NO_A}},
            {OBJ_GOAL, 1, 0, 0, 0, {5, 6, NO_D, NO_D, NO_A, NO_A}},
            {OBJ_LINE, 1, 0, 0, 0, {5, 6, NO_D, NO_D, NO_A, NO_A}},
            {OBJ_BALL, 1, 0, 0, 0, {NO_D, NO_A, NO_D, NO_D, NO_A, NO_A}},
            {OBJ_FLAG, 1, 0, 0, 0, {1, 2, 3, 4, 5, 6}},
        });
    // Seeing nothing is a valid message: it returns 1 with a count of 0, and the objects of the
    // previous see no longer count.
    expect_objects("(see 4)\0"s, {});
}

TEST(Parser, EveryLandmarkNameFindsItsRow)
{
    for (const LandmarkRow &row : landmark_table) {
        // Each row must stand at the index equal to its key, so a key can be used directly to
        // index the table.
        EXPECT_EQ(row.key, &row - landmark_table.data());
        if (row.key == LANDMARK_UNKNOWN)
            continue;
        ASSERT_EQ(parse("(see 1 ((f " + std::string(row.name) + ") 10 20))"), 1) << row.name;
        EXPECT_EQ(record.see.objects[0].detail, row.key) << row.name;
    }
    // Only a complete name may match. For instance "t l 5" is the start of the known "t l 50" and
    // must not find it; the others differ by length, case or blanks.
    EXPECT_EQ(landmark_key("l t 3"), LANDMARK_UNKNOWN);
    EXPECT_EQ(landmark_key("l t 300"), LANDMARK_UNKNOWN);
    for (const char *near : {"", "c ", "C", "l  t", "t l 5", "r b 50"})
        EXPECT_EQ(landmark_key(near), LANDMARK_UNKNOWN) << near;
}

TEST(Parser, Hear)
{
    // A number in the sender's place means a player heard from that direction; a word other than
    // self or referee also gives HEAR_PLAYER, with direction 0. One closing parenthesis at the end
    // is taken as the message's own, even when the text is unbalanced: "a (b c d)" leaves "a (b c
    // d". Without one, the text is kept whole.
    struct Case {
        std::string message;
        int time, sender;
        double direction;
        const char *text;
    } cases[] = {
        {"(hear 120 referee play_on)\0"s, 120, HEAR_REFEREE, 0, "play_on"},
        {"(hear 0 referee goal_l_1)\0"s, 0, HEAR_REFEREE, 0, "goal_l_1"},
        {"(hear 130 self Seagulls 130 ?Pass(3))\0"s, 130, HEAR_SELF, 0, "Seagulls 130 ?Pass(3)"},
        {"(hear 131 -30 Seagulls 12 ?Info(1 2 (3)))\0"s, 131, HEAR_PLAYER, -30, "Seagulls 12 ?Info(1 2 (3))"},
        {"(hear 132 45 a (b c d)\0"s, 132, HEAR_PLAYER, 45, "a (b c d"},
        {"(hear 133 online_coach_left (ready))"s, 133, HEAR_PLAYER, 0, "(ready)"},
        {"(hear 134 referee)"s, 134, HEAR_REFEREE, 0, ""},
        {"(hear 135 -0 x"s, 135, HEAR_PLAYER, 0, "x"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(parse(c.message), 1) << c.message;
        EXPECT_EQ(record.kind, SENSOR_HEAR);
        EXPECT_EQ(record.hear.time, c.time) << c.message;
        EXPECT_EQ(record.hear.sender, c.sender) << c.message;
        EXPECT_DOUBLE_EQ(record.hear.direction, c.direction) << c.message;
        EXPECT_STREQ(record.hear.text, c.text) << c.message;
    }
}

TEST(Parser, SenseBody)
{
    // Quality is 0 for high and 1 for low; width is 0, 1 or 2 for narrow, normal or wide. These
    // are the numbers send_change_view takes. A counter that the message does not carry is
    // expected as -1, which keeps it apart from a true count of 0.
    struct Case {
        std::string message;
        int time, quality, width;
        double stamina, effort, speed, speed_dir, head;
        int kick, dash, turn, say, catch_, neck;
    } cases[] = {
        {"(sense_body 0 (view_mode high normal) (stamina 8000 1) (speed 0 0) (head_angle 0) (kick 0) (dash 0) "
         "(turn 0) (say 0) (turn_neck 0))\0"s,
         0, 0, 1, 8000, 1, 0, 0, 0, 0, 0, 0, 0, -1, 0},
        {"(sense_body 123 (view_mode low wide) (stamina 7936.52 0.994) (speed 0.42 -12) (head_angle -45) "
         "(kick 3) (dash 57) (turn 20) (say 4) (turn_neck 11))\0"s,
         123, 1, 2, 7936.52, 0.994, 0.42, -12, -45, 3, 57, 20, 4, -1, 11},
        {"(sense_body 5 (view_mode high narrow) (stamina 1.2e+03 0.6) (speed 1.05 -0) (head_angle 90) (kick 1) "
         "(dash 2) (turn 3) (say 0) (catch 2))\0"s,
         5, 0, 0, 1200, 0.6, 1.05, 0, 90, 1, 2, 3, 0, 2, -1},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(parse(c.message), 1) << c.message;
        const SenseBodyInfo &b = record.sense_body;
        EXPECT_EQ(record.kind, SENSOR_SENSE_BODY);
        EXPECT_EQ(b.time, c.time);
        EXPECT_EQ(b.view_quality, c.quality);
        EXPECT_EQ(b.view_width, c.width);
        EXPECT_DOUBLE_EQ(b.stamina, c.stamina);
        EXPECT_DOUBLE_EQ(b.effort, c.effort);
        EXPECT_DOUBLE_EQ(b.speed, c.speed);
        EXPECT_DOUBLE_EQ(b.speed_direction, c.speed_dir);
        EXPECT_DOUBLE_EQ(b.head_angle, c.head);
        EXPECT_EQ(b.kick_count, c.kick);
        EXPECT_EQ(b.dash_count, c.dash);
        EXPECT_EQ(b.turn_count, c.turn);
        EXPECT_EQ(b.say_count, c.say);
        EXPECT_EQ(b.catch_count, c.catch_);
        EXPECT_EQ(b.turn_neck_count, c.neck);
    }
    // A value that does not scan keeps what the slot held.
    ASSERT_EQ(parse("(sense_body 6 (stamina x y) (speed) (kick))"), 1);
    // 1200 and 1.05 are left from the last row of the table above. The counters behave
    // differently: that row had a kick count of 1, yet an unreadable one now gives -1.
    EXPECT_DOUBLE_EQ(record.sense_body.stamina, 1200);
    EXPECT_DOUBLE_EQ(record.sense_body.speed, 1.05);
    EXPECT_EQ(record.sense_body.kick_count, -1);

    // A slot that last held another kind of message keeps nothing of it.
    ASSERT_EQ(parse("(see 7 ((f c) 12.3 -45 0.5 1) ((b) 3 10))"), 1);
    ASSERT_EQ(parse("(sense_body 7 (kick 1))"), 1);
    const SenseBodyInfo &b = record.sense_body;
    // The message carries only a kick count, so the other fields checked here must read 0 and not
    // remains of the see before it.
    EXPECT_EQ(b.view_quality, 0);
    EXPECT_EQ(b.view_width, 0);
    EXPECT_EQ(b.stamina, 0);
    EXPECT_EQ(b.speed, 0);
    EXPECT_EQ(b.head_angle, 0);
    EXPECT_EQ(b.kick_count, 1);
}

TEST(Parser, NotSensorMessages)
{
    // These are sensor names without a time, a see without its opening parenthesis, an empty text,
    // other server messages and a very long word that starts like a sensor name.
    const std::string messages[] = {
        "(error illegal_command_form)\0"s, "(warning moving_to_opponent_field)\0"s, "(score 10 1 0)"s,
        "(init l 3 before_kick_off)"s,     ""s,
        "see 1 ((b) 1 2)"s,               "(see)"s,
        "(sense_body)"s,
        "(" + std::string(3000, 's') + " 1)",
    };
    // The counters are shared by all tests, so the exact count below needs a fresh start.
    reset_diagnostics();
    for (const std::string &m : messages)
        EXPECT_EQ(parse(m), 0) << m;
    // Counted for the exit report, without a line.
    EXPECT_EQ(diagnostics.other_messages, std::size(messages));
    // (see) and (sense_body) without a time belong to the other messages and must not be counted
    // as rejected sensor messages.
    EXPECT_EQ(diagnostics.kinds[DIAG_SEE_REJECTED].count, 0u);
    EXPECT_EQ(diagnostics.kinds[DIAG_SENSE_BODY_REJECTED].count, 0u);
}

TEST(Parser, DiagnosticsOnStandardOutput)
{
    // One bad element refuses the whole message: in the first row the ball is fine, but the
    // unknown (x) after it makes the result 0. The name must match as a whole word, so (ball) is
    // not taken for (b), and a name without its own parentheses is refused as well.
    struct Case {
        std::string message;
        std::string output;
    } cases[] = {
        {"(see 3 ((b) 1 2) ((x) 1 2))", "scan_visual_info: miss obj\n"},
        {"(see 3 ((ball) 1 2))", "scan_visual_info: miss obj\n"},
        {"(see 3 (b 1 2))", "scan_visual_info: miss obj\n"},
        {"(sense_body 3 (view_mode high normal) (arm (movable 0) (expires 0)) (kick 1))",
         "Illegal sense_body info:(arm (movable 0) (expires 0))\n"},
        {"(sense_body 3 (focus))", "Illegal sense_body info:(focus \n"},
        // A long element is echoed only in part.
        {"(sense_body 3 (" + std::string(100, 'n') + " " + std::string(100, 'v') + "))",
         "Illegal sense_body info:(" + std::string(100, 'n') + " " + std::string(20, 'v') + "...\n"},
    };
    for (const Case &c : cases) {
        reset_diagnostics();
        // Capturing starts just before the call and ends before anything is reported, so the
        // output compared is the parser's alone.
        testing::internal::CaptureStdout();
        int result = parse(c.message);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.message;
        EXPECT_EQ(result, 0) << c.message;
    }
}

TEST(ParserDeathTest, TeamNameTooLongToQuoteEndsTheProcess)
{
    // With two quotes and the ending zero, 125 letters take 128 bytes and are accepted; 126 would
    // take 129 and end the process.
    std::string team(126, 't');
    // The child sends its standard output to standard error, where the death test reads it.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            parse("(see 1 ((b) 1 2))", team.c_str());
        },
        testing::ExitedWithCode(255), "^FATAL ERROR: PARSER: teamname too long\\.\n$");
    EXPECT_EQ(parse("(see 1 ((b) 1 2))", std::string(125, 't').c_str()), 1);
}

TEST(Parser, HostileInputStaysInBounds)
{
    // More objects than a see holds: the first 82 are kept.
    std::string many = "(see 9";
    // Each ball's distance is its own index, so the last slot kept must hold 81; objects that
    // wrapped round or overwrote a slot would change it.
    for (int i = 0; i < 100; ++i)
        many += " ((b) " + std::to_string(i) + " 1)";
    many += ")";
    ASSERT_EQ(parse(many), 1);
    EXPECT_EQ(record.see.count, SEE_MAX_OBJECTS);
    EXPECT_DOUBLE_EQ(record.see.objects[SEE_MAX_OBJECTS - 1].distance, SEE_MAX_OBJECTS - 1);

    // A full 4096-byte datagram cut off in the middle of an object, and other truncations.
    std::string full = "(see 10";
    while (full.size() < 4096)
        full += " ((p \"Rivals\" 3) 1 2 3 4 5 6)";
    full.resize(4096);
    EXPECT_EQ(parse(full), 1);
    EXPECT_EQ(parse("(see 5 ((b) 1 2) ((f c) 3"), 1);
    // An object cut off after its first number is still counted, so a truncated see keeps what
    // arrived.
    EXPECT_EQ(record.see.count, 2);
    EXPECT_EQ(parse("(see 5 ((p \"Sea"), 1);
    reset_diagnostics();
    testing::internal::CaptureStdout();
    // Here the cut comes before any name, and this is refused, unlike the cut inside a team name
    // above.
    EXPECT_EQ(parse("(see 5 (("), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "scan_visual_info: miss obj\n");
    EXPECT_EQ(parse("(sense_body 7 (view_mode high"), 1);
    EXPECT_EQ(record.sense_body.view_quality, 0);

    // An embedded zero ends the message.
    ASSERT_EQ(parse("(sense_body 5 (view_mode high normal)\0 (kick 3))"s), 1);
    // The -1 shows that the kick element behind the zero was never read.
    EXPECT_EQ(record.sense_body.kick_count, -1);
    ASSERT_EQ(parse("(hear 5 referee play_on)\0(hear 6 referee goal_l)"s), 1);
    EXPECT_STREQ(record.hear.text, "play_on");

    // Very long words and numbers.
    std::string word(3000, 'a');
    ASSERT_EQ(parse("(see 1 ((f " + word + ") 1 2) ((p \"" + word + "\" 99999999999999) 1 2 0 0 0 0))"), 1);
    EXPECT_EQ(record.see.objects[0].detail, LANDMARK_UNKNOWN);
    EXPECT_EQ(record.see.objects[1].detail, -1);
    // The number does not fit an int and is held at the largest 32-bit value instead of wrapping.
    EXPECT_EQ(record.see.objects[1].unum, 2147483647);
    ASSERT_EQ(parse("(hear 99999999999 " + word + " " + word + ")"), 1);
    // A long unknown word in the sender's place is treated like any other word, and the long text
    // after it comes through whole. The time also overflows here, but its value is not compared.
    EXPECT_EQ(record.hear.sender, HEAR_PLAYER);
    EXPECT_EQ(std::string(record.hear.text), word);
    ASSERT_EQ(parse("(hear 1 referee " + std::string(5000, 'x') + ")"), 1);
    // The text is cut to leave one place for the ending zero.
    EXPECT_EQ(std::string(record.hear.text), std::string(HEAR_TEXT_SIZE - 1, 'x'));
    testing::internal::CaptureStdout();
    EXPECT_EQ(parse("(sense_body 1 (" + word + " 1))"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Illegal sense_body info:(" + word.substr(0, DIAG_ECHO_MAX) + " ...\n");
}

TEST(Parser, NextElementCutsOneElement)
{
    // Must be a writable array, because the cut is made in place: the first element ends up as "(a
    // b)" and the result points at "c) d".
    char text[] = "(a b) c) d";
    char *next = next_element(text);
    EXPECT_STREQ(text, "(a b)");
    ASSERT_NE(next, nullptr);
    EXPECT_STREQ(next, "c) d");
    // The stray parenthesis closes the list, so "c" is the last element and the " d" behind it is
    // not returned.
    EXPECT_EQ(next_element(next), nullptr);
    EXPECT_STREQ(next, "c");
    char open[] = "(a (b";
    // An element that never closes has no successor. A null input gives null too, so the result of
    // one call can be passed straight to the next.
    EXPECT_EQ(next_element(open), nullptr);
    EXPECT_EQ(next_element(nullptr), nullptr);
}

}  // namespace
