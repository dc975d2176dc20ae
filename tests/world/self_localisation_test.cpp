/*
 * Tests how the player's own pose is derived from seen lines and flags. Small builders make sees
 * by hand; table-driven cases check the direction from a line, the landmark table and the turn
 * from head to body directions one at a time. Later tests run localise and process_see, whose
 * results land in the global world, so each such run resets that state and sets neck angle and
 * times before the call. The last test sends generated sees through the intake and compares the
 * pose with the one they were generated from.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "init/server_params.h"
#include "net/landmarks.h"
#include "support/intake_driver.h"
#include "support/see_generator.h"
#include "support/world_checks.h"
#include "support/world_fixture.h"
#include "world/geometry.h"
#include "world/self_localisation.h"

namespace {

// Fields the server might leave out get their "no value" markers, because the zero from the
// initialiser would read as a real measurement. Directions are in degrees, as in a see message.
SeeObject object(int kind, int detail, double dist, double dir)
{
    SeeObject o{};
    o.kind = kind;
    o.identified = 1;
    o.detail = detail;
    o.unum = -1;
    o.distance = dist;
    o.direction = dir;
    o.distance_change = SEE_NO_DIST;
    o.direction_change = SEE_NO_DIST;
    o.body_direction = SEE_NO_DIR;
    o.head_direction = SEE_NO_DIR;
    return o;
}

SeeObject line(int id, double dist, double dir) { return object(OBJ_LINE, id, dist, dir); }
SeeObject flag(int key, double dist, double dir) { return object(OBJ_FLAG, key, dist, dir); }

// The default time 5 matches the body_time that the process_see tests set. The list has to fit
// into the objects array, since count grows with no check here.
SeeInfo see_of(std::initializer_list<SeeObject> objects, int time = 5)
{
    SeeInfo s{};
    s.time = time;
    for (const SeeObject &o : objects)
        s.objects[s.count++] = o;
    return s;
}

// Normalising the difference, not the two angles, makes the wrap-around harmless: 179 and -179
// degrees differ by 2, not 358. Arguments and result are in radians.
double angle_diff(double a, double b) { return std::fabs(normalize_angle(a - b)); }

TEST(SelfLocalisation, HeadDirectionFromLines)
{
    struct Case {
        const char *what;
        SeeInfo see;
        int side;
        int found;
        double head_deg;
    };
    // Expected values start from the line's outward normal: r 0, b 90, l 180, t -90. A positive
    // direction adds 90 - dir, a negative one -90 - dir. So l at 60 gives 180 + 30 = 210, that is
    // -150, and r at -60 gives -30. Side 2 adds another 180.
    const Case cases[] = {
        {"r at +90, left side", see_of({line(4, 20, 90)}), 1, 1, 0},
        {"r at +90, right side turned by pi", see_of({line(4, 20, 90)}), 2, 1, 180},
        {"r at -60", see_of({line(4, 20, -60)}), 1, 1, -30},
        {"l at -60", see_of({line(1, 20, -60)}), 1, 1, 150},
        {"l at 60", see_of({line(1, 20, 60)}), 1, 1, -150},
        {"t at 60", see_of({line(2, 20, 60)}), 1, 1, -60},
        {"t at -60", see_of({line(2, 20, -60)}), 1, 1, -120},
        {"b at 60", see_of({line(3, 20, 60)}), 1, 1, 120},
        {"b at -60", see_of({line(3, 20, -60)}), 1, 1, 60},
        {"b at -60, right side", see_of({line(3, 20, -60)}), 2, 1, -120},
        {"equal distances: the second", see_of({line(2, 10, 30), line(4, 10, 80)}), 1, 1, 10},
        {"second farther: the second", see_of({line(2, 10, 30), line(4, 12, 80)}), 1, 1, 10},
        {"first farther: the first", see_of({line(2, 12, 30), line(4, 10, 80)}), 1, 1, -30},
        {"a third line is not compared", see_of({line(2, 10, 30), line(4, 11, 80), line(3, 50, 10)}), 1, 1, 10},
        {"lines among other objects", see_of({flag(0, 5, 10), line(4, 20, 90), flag(1, 5, 0)}), 1, 1, 0},
        {"direction only (low quality)", see_of({line(4, 90, SEE_NO_DIR)}), 1, 1, 0},
        {"unknown line id", see_of({line(0, 20, 90)}), 1, 0, 0},
        {"no line", see_of({flag(0, 5, 10)}), 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // No case expects this start value, so a call that reports success without writing the
        // direction fails the comparison.
        double head = 99;
        ASSERT_EQ(body_dir_from_line(c.see, c.side, &head), c.found);
        if (c.found) {
            EXPECT_LT(angle_diff(head, deg_to_rad(c.head_deg)), 1e-9) << head;
        }
    }
}

TEST(SelfLocalisation, LandmarkPositions)
{
    struct Case {
        int key, side, found;
        double x, y;
    };
    // Side 2 sees the field turned by pi, which negates both coordinates, as the key 13 pair
    // shows. Key 52 is the last one accepted; 53, 54 and -1 are refused, and so are sides other
    // than 1 and 2.
    const Case cases[] = {
        {0, 1, 1, 0, 0},       {13, 1, 1, -52.5, -7.01}, {13, 2, 1, 52.5, 7.01}, {52, 2, 1, -50, -39},
        {53, 1, 0, 0, 0},      {54, 1, 0, 0, 0},         {-1, 1, 0, 0, 0},       {7, 3, 0, 0, 0},
        {7, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " side " << c.side);
        double x = 0, y = 0;
        ASSERT_EQ(landmark_position(c.key, c.side, &x, &y), c.found);
        if (c.found) {
            EXPECT_DOUBLE_EQ(x, c.x);
            EXPECT_DOUBLE_EQ(y, c.y);
        }
    }
}

TEST(SelfLocalisation, HeadToBodyDirections)
{
    SeeInfo s = see_of({flag(0, 10, 10), flag(1, 10, SEE_NO_DIR), line(4, 20, 50), flag(2, 10, 160),
                        object(OBJ_BALL, 0, SEE_NO_DIR, SEE_NO_DIR)});
    // The neck angle goes in as radians while the stored directions are degrees. Adding 30 turns
    // 10 into 40, and 160 into 190, which wraps to -170.
    head_to_body_dirs(s, deg_to_rad(30));
    EXPECT_NEAR(s.objects[0].direction, 40, 1e-9);
    EXPECT_NEAR(s.objects[1].distance, 40, 1e-9);  // the only number is the direction
    EXPECT_EQ(s.objects[1].direction, SEE_NO_DIR);
    EXPECT_EQ(s.objects[2].direction, 50);          // lines stay head-relative
    EXPECT_NEAR(s.objects[3].direction, -170, 1e-9);
    EXPECT_EQ(s.objects[4].distance, SEE_NO_DIR);   // nothing to turn
}

// Two flags whose estimates disagree: the average is weighted by 1 / (dist + 0.1).
TEST(SelfLocalisation, WeightedFlagAverage)
{
    reset_test_world();
    // Facing 0 (line r at 90). Flag "c" (0, 0) at 1 m straight ahead puts me at (-1, 0);
    // flag "p r c" (36, 0) at 9 m ahead puts me at (27, 0).
    SeeInfo s = see_of({flag(0, 1, 0), flag(11, 9, 0), line(4, 40, 90)});
    ASSERT_EQ(localise(s, 1, 0), 1);
    // The near flag dominates: the weights are about 0.909 and 0.110, so x comes to about 2.02,
    // where a plain mean would give 13.
    double w1 = 1 / 1.1, w2 = 1 / 9.1;
    EXPECT_NEAR(world.self.x, (-1 * w1 + 27 * w2) / (w1 + w2), 1e-9);
    EXPECT_NEAR(world.self.y, 0, 1e-9);
    EXPECT_NEAR(world.self.body_dir, 0, 1e-12);

    // Flags that cannot vote: key 53, an upper-case flag, a direction-only flag.
    SeeObject unknown = flag(LANDMARK_UNKNOWN, 1, 0);
    SeeObject far_flag = flag(3, 1, 0);
    far_flag.identified = 0;
    SeeObject direction_only = flag(5, 30, SEE_NO_DIR);
    // Only flag 0 is left to vote. It is 10 m straight ahead at the origin, hence x = -10; a vote
    // from another flag would shift the result.
    SeeInfo t = see_of({unknown, far_flag, direction_only, flag(0, 10, 0), line(4, 40, 90)});
    ASSERT_EQ(localise(t, 1, 0), 1);
    EXPECT_NEAR(world.self.x, -10, 1e-9);
    EXPECT_NEAR(world.self.y, 0, 1e-9);

    // A line but no usable flag: not found, though the direction was already written.
    SeeInfo u = see_of({unknown, line(4, 40, 90)});
    // A value far from the expected one, so that the write shows. The line gives head direction 0,
    // and taking off the neck's 30 degrees leaves -30 for the body.
    world.self.body_dir = 2;
    EXPECT_EQ(localise(u, 1, deg_to_rad(30)), 0);
    EXPECT_NEAR(world.self.body_dir, deg_to_rad(-30), 1e-12);
}

TEST(SelfLocalisation, SeeProcessingKeepsThePredictionWhenNotLocalised)
{
    struct Case {
        const char *what;
        SeeInfo see;
        int measured;  // the turn measurement runs only for 1 to 81 objects
    };
    // Filled to capacity with usable lines and flags, so the number of objects is the only reason
    // for this see to be turned down.
    SeeInfo crowded = see_of({});
    for (int i = 0; i < SEE_MAX_OBJECTS; i++)
        crowded.objects[crowded.count++] = i % 2 ? flag(0, 10, 0) : line(4, 40, 90);
    const Case cases[] = {
        {"no objects", see_of({}), 0},
        {"82 objects", crowded, 0},
        {"line without flags", see_of({line(4, 40, 90), flag(LANDMARK_UNKNOWN, 3, 0)}), 1},
        {"flags without a line", see_of({flag(0, 10, 0)}), 1},
    };
    // Taken by value, so process_see gets a see it may change while the table stays const.
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        reset_test_world();
        place_self(3, 4, 0.5, 0, 4);
        world.self.body_time = 5;
        // Preset to valid: a measurement that runs without a prior prediction clears it, and one
        // that is skipped leaves it at 1. This is how the check below tells the two apart.
        world.measured_turn_valid = 1;
        world.measured_turn = 0.2;
        world.view_change_sent = 1;
        process_see(c.see);
        EXPECT_DOUBLE_EQ(world.self.x, 3);
        EXPECT_DOUBLE_EQ(world.self.y, 4);
        EXPECT_DOUBLE_EQ(world.self.body_dir, 0.5);
        EXPECT_EQ(world.measured_turn_valid, c.measured ? 0 : 1);
        EXPECT_EQ(world.field.see_time, 5);  // post-processing ran
        EXPECT_EQ(world.view_change_sent, 0);
    }
}

TEST(SelfLocalisation, NeckAngleAndTurnMeasurement)
{
    reset_test_world();
    place_self(0, 0, 0, deg_to_rad(30), 4);
    world.self.body_time = 5;
    // Head along the line r's normal (+x): the body is 30 degrees to the right of it.
    SeeInfo s = see_of({flag(0, 10, -30), line(4, 52.5, 90)});
    world.prediction_done = 0;
    process_see(s);
    EXPECT_NEAR(world.self.body_dir, deg_to_rad(-30), 1e-9);
    EXPECT_EQ(world.measured_turn_valid, 0);  // no sense_body prediction since the last see
    // After a prediction the turn is measured against the direction held before it.
    world.prediction_done = 1;
    // The see yields -30 again, so the measured turn is -30 - (-50) = 20 degrees.
    world.body_dir_before_prediction = deg_to_rad(-50);
    SeeInfo t = see_of({flag(0, 10, -30), line(4, 52.5, 90)}, 6);
    world.self.body_time = 6;
    process_see(t);
    EXPECT_EQ(world.measured_turn_valid, 1);
    EXPECT_NEAR(world.measured_turn, deg_to_rad(20), 1e-9);
    // The see uses up the prediction, so a further see cannot measure the same turn again.
    EXPECT_EQ(world.prediction_done, 0);
}

// A player at a known pose gets the see the server would send; the pose derived from it is
// exact for exact numbers and within what quantisation and truncation allow otherwise.
using SelfLocalisationIntake = WorldIntakeTest;

TEST_F(SelfLocalisationIntake, AccuracyOnGeneratedSees)
{
    // Server frame, angles in degrees, the neck relative to the body. The 14 poses run for both
    // sides and both modes, 56 sees in all.
    struct Pose {
        double x, y, body, neck;
        int width;
    };
    const Pose poses[] = {
        {0, 0, 0, 0, 1},          {-20, 10, 45.7, 0, 1},    {30, -25, -120.3, 30, 1}, {-50, -30, 170.5, -45, 1},
        {50, 30, -90, 90, 1},     {10, 0, 180, 0, 0},       {-5, 33, 95.9, -20, 2},   {40, -5, 0.4, -90, 1},
        {-51, 2, -179.2, 0, 1},   {25, 20, 135.1, 10, 0},   {-30, -33, -60.6, 60, 2}, {0, 0, 90.99, -90, 0},
        {12.3, -7.7, -33.3, 0, 1}, {-44.4, 21.2, 11.1, 7, 0},
    };
    static char text[8192];
    for (int side : {1, 2}) {
        for (SeeMode mode : {SEE_EXACT, SEE_QUANTISED}) {
            for (const Pose &p : poses) {
                SCOPED_TRACE(testing::Message() << "side " << side << (mode == SEE_EXACT ? " exact" : " quantised")
                                                << " pose " << p.x << "," << p.y << " body " << p.body
                                                << " neck " << p.neck);
                reset_test_world(side);
                // Must agree with setup.neck below: the see shows only where the head points, and
                // the body direction follows by subtracting the neck angle.
                world.self.neck_angle = deg_to_rad(p.neck);
                world.self.view_width = p.width;
                world.self.body_time = 5;
                SeeSetup setup;
                setup.x = p.x;
                setup.y = p.y;
                setup.body = p.body;
                setup.neck = p.neck;
                setup.view_width = p.width;
                setup.mode = mode;
                ASSERT_GT(write_see(text, sizeof text, 5, setup), 0);
                ASSERT_EQ(deliver(text), 1);
                ASSERT_EQ(last_record().kind, SENSOR_SEE);
                // Proves that the see was folded in; otherwise the pose checks would judge the
                // state left by the reset.
                ASSERT_EQ(world.field.see_time, 5);

                // What the agent should find, in its own field frame.
                double sign = side == 1 ? 1 : -1;
                double want_x = sign * p.x, want_y = sign * p.y;
                // For side 2 a body at 45.7 degrees becomes 225.7, which wraps to -134.3.
                double want_body = normalize_angle(deg_to_rad(p.body) + (side == 1 ? 0 : PI));
                double pos_bound = 1e-6, dir_bound = 1e-9;
                if (mode == SEE_QUANTISED) {
                    // Each flag is off by its distance quantisation (about 0.5 % and the rounding
                    // to 0.1) and by under one degree of its own and one of the body direction.
                    const SeeInfo &seen = last_record().see;
                    // The error of a weighted mean is at most the weighted mean of the single
                    // errors, so the bound is built from the flags in this very see.
                    double sum_w = 0, sum_e = 0;
                    for (int i = 0; i < seen.count; i++) {
                        const SeeObject &o = seen.objects[i];
                        // Skips the flags that localise gives no vote. Counting them would yield a
                        // bound for a different average.
                        if (o.kind != OBJ_FLAG || !o.identified || o.direction == SEE_NO_DIR ||
                            o.detail == LANDMARK_UNKNOWN)
                            continue;
                        // The true distance may exceed the reported one, so the error terms use a
                        // slightly larger value, while the weight keeps the reported distance as
                        // localise does. For a flag reported at 10 m the error term is about 0.1 +
                        // 0.35 = 0.45 m.
                        double d = o.distance * 1.01;
                        double w = 1 / (o.distance + 0.1);
                        sum_w += w;
                        sum_e += w * (0.0051 * d + 0.051 + d * deg_to_rad(2));
                    }
                    // Without a voting flag the division below would have no meaning.
                    ASSERT_GT(sum_w, 0);
                    pos_bound = sum_e / sum_w;
                    dir_bound = deg_to_rad(1);
                }
                EXPECT_LT(std::hypot(world.self.x - want_x, world.self.y - want_y), pos_bound)
                    << world.self.x << "," << world.self.y;
                EXPECT_LT(angle_diff(world.self.body_dir, want_body), dir_bound) << world.self.body_dir;
                EXPECT_EQ(world_invariant_violations(true), "");
            }
        }
    }
}

}  // namespace
