/*
 * Exercises the world's angle, polar-vector, line, ramp and rectangle functions. The first test is
 * driven by a table: each row wraps its calls in a lambda, the results are packed into two
 * doubles, and one loop compares them and the shared world.geometry_error flag with the expected
 * values. The second test places the player at several poses and converts points and velocities
 * into the relative frames and back. The last runs a fixed sequence of polar sums and compares
 * each, bit for bit, with a direct calculation, so the order of its rows is part of the check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

#include "support/world_fixture.h"
#include "world/geometry.h"

namespace {

// NaN compares unequal even to itself, so the loop has to recognise this marker with std::isnan,
// not with ==.
constexpr double ANY = std::numeric_limits<double>::quiet_NaN();  // value not checked

// Gives exact control over a NaN's sign and payload, which ordinary arithmetic does not. The
// is_default_nan row needs it: 0xFFF8000000000000 must match and 0x7FF8000000000000, which differs
// only in the sign bit, must not.
double from_bits(uint64_t b)
{
    double v;
    // Copying the bytes is well defined, whereas reading the integer through a double pointer
    // would break the aliasing rules.
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// A common shape for results of type double, PolarVector and Vector2, so that one table and one
// loop serve them all.
struct Outcome {
    double a;
    double b;
};

// The second slot is NaN, so a row using this must have ANY as want_b; against a number,
// EXPECT_NEAR would fail.
Outcome one(double v) { return {v, ANY}; }
Outcome polar(PolarVector p) { return {p.dist, p.dir}; }
Outcome vec(Vector2 v) { return {v.x, v.y}; }

struct GeometryCase {
    const char *what;
    // The call is deferred so that the loop can preset the error flag just before it. Run while
    // the table is being built, it would leave its flag to be overwritten by later rows.
    std::function<Outcome()> run;
    double want_a;
    double want_b;
    int want_error;  // -1: the flag is not checked
};

// The error result of the checked polar operations: (2 * player_size, 0).
constexpr double ERR_DIST = 0.6;

// Many rows come in pairs on either side of a limit: a distance of 210 is accepted, 210.0001 gives
// the error result. Others pin a tolerance: in "slopes closer than 0.01 parallel" the slopes are
// 10 / 10 = 1 and (15.05 - 5) / 10 = 1.005, so the answer is (0, 0) although the lines do meet far
// away. Where an angle may come out as PI or -PI, the row fixes which one.
const GeometryCase geometry_cases[] = {
    // normalize_angle: bounds, folding, and the rejected values.
    {"normalize pi stays pi", [] { return one(normalize_angle(PI)); }, PI, ANY, 0},
    {"normalize -pi stays -pi", [] { return one(normalize_angle(-PI)); }, -PI, ANY, 0},
    {"normalize 3pi is pi", [] { return one(normalize_angle(3 * PI)); }, PI, ANY, 0},
    {"normalize -2.5pi", [] { return one(normalize_angle(-2.5 * PI)); }, -0.5 * PI, ANY, 0},
    {"normalize 10pi accepted", [] { return one(normalize_angle(10 * PI)); }, 0.0, ANY, 0},
    {"normalize 10pi+0.001 rejected", [] { return one(normalize_angle(10 * PI + 0.001)); }, 0.0, ANY, 1},
    {"normalize DIR_ERR rejected", [] { return one(normalize_angle(DIR_ERR)); }, 0.0, ANY, 1},
    {"normalize DIR_ERR+0.0009 rejected", [] { return one(normalize_angle(DIR_ERR + 0.0009)); }, 0.0, ANY, 1},
    {"normalize DIR_ERR+0.002 rejected", [] { return one(normalize_angle(DIR_ERR + 0.002)); }, 0.0, ANY, 1},
    {"normalize default NaN rejected",
     [] { return one(normalize_angle(from_bits(0xFFF8000000000000ull))); }, 0.0, ANY, 1},
    {"normalize +inf rejected",
     [] { return one(normalize_angle(from_bits(0x7FF0000000000000ull))); }, 0.0, ANY, 1},
    {"normalize -inf rejected by magnitude",
     [] { return one(normalize_angle(-std::numeric_limits<double>::infinity())); }, 0.0, ANY, 1},
    {"is_default_nan only that pattern",
     [] { return Outcome{double(is_default_nan(from_bits(0xFFF8000000000000ull))),
                         double(is_default_nan(from_bits(0x7FF8000000000000ull)))}; }, 1, 0, -1},
    {"is_pos_inf only +inf",
     [] { return Outcome{double(is_pos_inf(std::numeric_limits<double>::infinity())),
                         double(is_pos_inf(-std::numeric_limits<double>::infinity()))}; }, 1, 0, -1},

    // polar_add / polar_sub / polar_negate.
    {"add right angle", [] { return polar(polar_add({3, 0}, {4, PI / 2})); }, 5, std::atan2(4, 3), 0},
    {"add opposite equal gives 0.1",
     [] { return polar(polar_add({5, 0}, {5, PI})); }, 0.1,
     std::atan2(5 * std::sin(PI), 5 + 5 * std::cos(PI)), 0},
    {"add near-zero first returns second", [] { return polar(polar_add({0.0005, 1}, {3, 2})); }, 3, 2, 0},
    {"add near-zero second returns first", [] { return polar(polar_add({3, 2}, {0.0009, 1})); }, 3, 2, 0},
    {"sub from zero", [] { return polar(polar_sub({0, 0}, {3, 2})); }, 3, 2 - PI, 0},
    {"sub near-zero second", [] { return polar(polar_sub({4, 1}, {0.0001, 2})); }, 4, 1, 0},
    {"sub along a line", [] { return polar(polar_sub({5, 0}, {3, 0})); }, 2, 0, 0},
    {"sub b to a", [] { return polar(polar_sub({1, PI / 2}, {1, 0})); }, std::sqrt(2.0), 0.75 * PI, 0},
    {"negate", [] { return polar(polar_negate({2, 0.5})); }, 2, 0.5 - PI, 0},
    {"dist 210 valid", [] { return polar(polar_negate({210, 0})); }, 210, -PI, 0},
    {"dist 210.0001 invalid", [] { return polar(polar_negate({210.0001, 0})); }, ERR_DIST, 0, 1},
    {"dist -0.0001 invalid", [] { return polar(polar_add({-0.0001, 0}, {1, 0})); }, ERR_DIST, 0, 1},
    {"dir DIR_ERR invalid", [] { return polar(polar_sub({1, 0}, {1, DIR_ERR})); }, ERR_DIST, 0, 1},
    {"dir beyond 10pi invalid", [] { return polar(polar_negate({1, 10 * PI + 0.01})); }, ERR_DIST, 0, 1},
    {"dir 10pi valid", [] { return polar(polar_rotate({1, 10 * PI}, 0)); }, 1, 0, -1},

    // polar_rotate / polar_rotate_back: the rotation may reach 100 pi.
    {"rotate", [] { return polar(polar_rotate({1, 0.5}, 0.5)); }, 1, 1, 0},
    {"rotate back", [] { return polar(polar_rotate_back({1, 0.5}, 1)); }, 1, -0.5, 0},
    {"rotate wraps", [] { return polar(polar_rotate({1, 3}, 1)); }, 1, 4 - 2 * PI, 0},
    {"rotate by 100pi accepted", [] { return polar(polar_rotate({1, 0}, 100 * PI)); }, 1, 0, -1},
    {"rotate by 100pi+1 rejected", [] { return polar(polar_rotate({1, 0}, 100 * PI + 1)); }, ERR_DIST, 0, 1},
    {"rotate back by DIR_ERR rejected", [] { return polar(polar_rotate_back({1, 0}, DIR_ERR)); }, ERR_DIST, 0, 1},

    // Angles between directions.
    {"between 3 and -3", [] { return one(angle_between(3, -3)); }, 2 * PI - 6, ANY, 0},
    {"between -3 and 3", [] { return one(angle_between(-3, 3)); }, 2 * PI - 6, ANY, 0},
    {"between 0 and pi", [] { return one(angle_between(0, PI)); }, PI, ANY, 0},
    {"bisector 3 to -3", [] { return one(angle_bisector(3, -3)); }, PI, ANY, 0},
    {"bisector -3 to 3", [] { return one(angle_bisector(-3, 3)); }, 0, ANY, 0},
    {"bisector equal", [] { return one(angle_bisector(1, 1)); }, 1, ANY, 0},
    {"triangle 1 1 pi/2 is a right angle", [] { return one(triangle_angle(1, 1, PI / 2)); }, PI / 2, ANY, -1},
    {"triangle plain", [] { return one(triangle_angle(1, 2, PI / 2)); }, std::asin(0.5), ANY, -1},
    {"triangle b near 0", [] { return one(triangle_angle(1, 0.0005, 1)); }, 0, ANY, -1},
    {"triangle d 2.5 clamps to 1", [] { return one(triangle_angle(2.5, 1, PI / 2)); }, PI / 2, ANY, -1},
    {"triangle d -7.5 clamps to -1", [] { return one(triangle_angle(7.5, 1, -PI / 2)); }, -PI / 2, ANY, -1},
    {"triangle d 1.0004 stays on its side", [] { return one(triangle_angle(1.0004, 1, PI / 2)); }, PI / 2, ANY, -1},
    {"triangle huge d ends", [] { return one(triangle_angle(1e300, 1e-2, PI / 2)); }, ANY, ANY, -1},
    {"triangle infinite d ends",
     [] { return one(triangle_angle(std::numeric_limits<double>::infinity(), 1, PI / 2)); }, 0, ANY, -1},

    // Lines.
    {"lines cross", [] { return vec(line_intersection({0, 0}, {2, 2}, {0, 2}, {2, 0})); }, 1, 1, -1},
    {"line 2 vertical", [] { return vec(line_intersection({0, 1}, {4, 3}, {2, -5}, {2.05, 5})); }, 2, 2, -1},
    {"line 1 vertical", [] { return vec(line_intersection({3, -5}, {3, 5}, {0, 1}, {4, 3})); }, 3, 2.5, -1},
    {"slopes closer than 0.01 parallel",
     [] { return vec(line_intersection({0, 0}, {10, 10}, {0, 5}, {10, 15.05})); }, 0, 0, -1},
    {"both nearly vertical", [] { return vec(line_intersection({1, 0}, {1.05, 9}, {5, 0}, {5, 3})); }, 0, 0, -1},
    {"foot on vertical line", [] { return vec(perpendicular_foot({2, 0}, {2.05, 10}, {7, 3})); }, 2, 3, -1},
    {"foot on horizontal line", [] { return vec(perpendicular_foot({0, 1}, {10, 1.5}, {4, 9})); }, 4, 1, -1},
    {"foot of a point on the line", [] { return vec(perpendicular_foot({0, 0}, {2, 2}, {1, 1})); }, 1, 1, -1},
    {"foot on a diagonal", [] { return vec(perpendicular_foot({0, 0}, {2, 2}, {0, 2})); }, 1, 1, -1},

    // ramp and in_rectangle.
    {"ramp inverted bounds", [] { return one(ramp(5, 10, 0)); }, 0, ANY, -1},
    {"ramp above", [] { return one(ramp(11, 0, 10)); }, 1, ANY, -1},
    {"ramp below", [] { return one(ramp(-1, 0, 10)); }, 0, ANY, -1},
    {"ramp degenerate", [] { return one(ramp(3, 3, 3.0005)); }, 0.5, ANY, -1},
    {"ramp inside", [] { return one(ramp(2.5, 0, 10)); }, 0.25, ANY, -1},
    {"rectangle x1 > x2 never", [] { return one(in_rectangle(0, 0, 1, -1, -1, 1)); }, 0, ANY, -1},
    {"rectangle y1 > y2 never", [] { return one(in_rectangle(0, 0, -1, 1, 1, -1)); }, 0, ANY, -1},
    {"rectangle edge inside", [] { return one(in_rectangle(36, 20.16, 36, -20.16, 52.5, 20.16)); }, 1, ANY, -1},
    {"rectangle outside", [] { return one(in_rectangle(35.99, 0, 36, -20.16, 52.5, 20.16)); }, 0, ANY, -1},

    // Vector helpers.
    {"vec_distance", [] { return one(vec_distance({1, 1}, {4, 5})); }, 5, ANY, -1},
    {"vec_add", [] { return vec(vec_add({1, 2}, {3, -5})); }, 4, -3, -1},
    {"vec_sub", [] { return vec(vec_sub({1, 2}, {3, -5})); }, -2, 7, -1},
};

// Every edge of the checked and unchecked operations, one row each.
TEST(Geometry, EdgeCases)
{
    reset_test_world();
    for (const GeometryCase &c : geometry_cases) {
        SCOPED_TRACE(c.what);
        // The preset is the opposite of a wanted 0 or 1, so an operation that leaves the flag
        // alone fails its row. A row that wants 0 starts from 1; the others start from 0.
        world.geometry_error = c.want_error == 0 ? 1 : 0;  // a checked op must set or clear it itself
        Outcome o = c.run();
        int flag = world.geometry_error;
        // With ANY in both columns and -1 for the flag, as in "triangle huge d ends", nothing is
        // compared and the row only requires that the call returns.
        if (!std::isnan(c.want_a)) {
            // The tolerance is absolute and knows nothing of wrapping: PI and -PI are one
            // direction but differ by about 6.28 here, so the sign matters.
            EXPECT_NEAR(o.a, c.want_a, 1e-9);
        }
        if (!std::isnan(c.want_b)) {
            EXPECT_NEAR(o.b, c.want_b, 1e-9);
        }
        if (c.want_error >= 0) {
            EXPECT_EQ(flag, c.want_error);
        }
    }
}

// The body-relative frame and the field frame agree, also for velocities in the line-of-sight frame.
TEST(Geometry, FramesRoundTrip)
{
    reset_test_world();
    struct Pose {
        double x, y, body;
    };
    // The last pose faces PI, right at the end of the angle range. No pose coincides with one of
    // the points, so the direction to each point is defined.
    const Pose poses[] = {{0, 0, 0}, {-20, 10, 2.5}, {30, -25, -1.0}, {52, 33, PI}};
    const Vector2 points[] = {{10, 0}, {-40, 30}, {0.5, -0.5}, {50, -33}};
    for (const Pose &pose : poses) {
        // Has to precede the conversions: they receive only the point or vector and take the
        // player's pose from the shared world.
        place_self(pose.x, pose.y, pose.body);
        for (Vector2 q : points) {
            PolarVector r = abs_to_rel(q);
            Vector2 back = rel_to_abs(r);
            EXPECT_NEAR(back.x, q.x, 1e-9);
            EXPECT_NEAR(back.y, q.y, 1e-9);
            // The round trip cannot show a direction that is a full turn off, because its sine and
            // cosine lead back to the same point. The range therefore needs its own check.
            EXPECT_LE(std::fabs(r.dir), PI);
            Vector2 v{0.3, -0.7};
            // Both velocity conversions must get the same line-of-sight direction, or the way back
            // would undo a different rotation.
            PolarVector rv = abs_vel_to_rel(v, r.dir);
            Vector2 vb = rel_vel_to_abs(rv, r.dir);
            EXPECT_NEAR(vb.x, v.x, 1e-9);
            EXPECT_NEAR(vb.y, v.y, 1e-9);
        }
    }
    // Straight ahead of a player facing +y is a point with larger y.
    place_self(1, 2, PI / 2);
    // Round trips would also pass if both directions shared the same mistake, so fixed results
    // follow. From (1, 2) facing +y, 3 m ahead is (1, 2 + 3) = (1, 5).
    Vector2 ahead = rel_to_abs({3, 0});
    EXPECT_NEAR(ahead.x, 1, 1e-9);
    EXPECT_NEAR(ahead.y, 5, 1e-9);
    // A velocity along the line of sight has direction 0 in that frame.
    PolarVector along = abs_vel_to_rel({0, 2}, abs_to_rel({1, 10}).dir);
    // From (1, 2) the point (1, 10) lies straight along +y, as does the velocity (0, 2), so its
    // length stays 2 and its angle to the line of sight is 0.
    EXPECT_NEAR(along.dist, 2, 1e-9);
    EXPECT_NEAR(along.dir, 0, 1e-9);
}

}  // namespace

namespace {

// The pointer itself is volatile, so it is loaded anew for each call and the compiler cannot fold
// the sine to a constant or merge it with the cosine. Such shortcuts could differ in the last bit,
// which the comparison below would notice.
double (*volatile plain_sin)(double) = ::sin;
double (*volatile plain_cos)(double) = ::cos;

// polar_add's sum for two valid, non-zero vectors, each sine and cosine worked out afresh.
PolarVector fresh_sum(PolarVector a, PolarVector b)
{
    // The angle opposite the sum in the triangle of the two vectors, for the cosine rule. For (1,
    // 0) + (1, 0) it is PI, so s = 1 + 1 - 2 * (-1) = 4 and the distance is 2.
    double g = normalize_angle(a.dir + PI - b.dir);
    // Keep the form and order of this expression: an algebraically equal one may round differently
    // and fail the bitwise comparison.
    double s = a.dist * a.dist + b.dist * b.dist - 2.0 * a.dist * b.dist * plain_cos(g);
    // Equal and opposite vectors cancel to 0, or by rounding to slightly less, where the root
    // would be NaN. The floor turns (5, 0) + (5, PI), with s = 25 + 25 - 50 = 0, into a distance
    // of 0.1.
    if (s <= 0.0)
        s = 0.01;
    return {std::sqrt(s), std::atan2(a.dist * plain_sin(a.dir) + b.dist * plain_sin(b.dir),
                                     a.dist * plain_cos(a.dir) + b.dist * plain_cos(b.dir))};
}

// Comparing with == would accept 0.0 for -0.0, the very difference the sums below look for.
bool same_bits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// The sums reuse the sine and cosine of a repeated angle; a sum must not tell whether it came
// after another, nor take -0 for 0.
TEST(Geometry, PolarSumsDoNotDependOnTheSumsBefore)
{
    reset_test_world();
    // Neighbouring rows share one angle, both or neither, so order matters. The first three differ
    // only in the sign of zero: 0 + 0 gives direction 0, -0 with -0 gives -0, and 0 with -0 gives
    // 0. Looking up a remembered angle with == would confuse them.
    const PolarVector sums[][2] = {
        {{1.0, 0.0}, {1.0, 0.0}},     {{1.0, -0.0}, {1.0, -0.0}},   {{1.0, 0.0}, {1.0, -0.0}},
        {{5.0, 0.3}, {2.0, 1.1}},     {{5.0, 0.3}, {3.0, 1.1}},     {{5.0, 0.3}, {4.0, 1.1}},
        {{7.5, -2.9}, {4.0, 1.1}},    {{7.5, -2.9}, {0.5, PI}},     {{2.0, PI}, {2.0, -PI}},
        {{2.0, -PI}, {2.0, PI}},      {{30.0, 1.0}, {30.0, -2.0}},  {{30.0, 1.0}, {12.25, -2.0}},
    };
    // In the second round the first row follows the last one, so it is summed after different
    // angles than at the start and must still give the same bits.
    for (int round = 0; round < 2; ++round) {
        for (const auto &pair : sums) {
            PolarVector got = polar_add(pair[0], pair[1]);
            PolarVector want = fresh_sum(pair[0], pair[1]);
            EXPECT_TRUE(same_bits(got.dist, want.dist) && same_bits(got.dir, want.dir))
                << "(" << pair[0].dist << ", " << pair[0].dir << ") + (" << pair[1].dist << ", " << pair[1].dir
                << "): (" << got.dist << ", " << got.dir << ") instead of (" << want.dist << ", " << want.dir << ")";
        }
    }
}

}  // namespace
