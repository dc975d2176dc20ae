#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "behaviours/pass_evaluation.h"
#include "init/server_params.h"
#include "support/world_fixture.h"
#include "world/geometry.h"

namespace {

// The passer at (x, y) facing body_dir with the ball at its feet; nobody offside.
void passer(double x, double y, double body_dir, PlayerRole role, int goalie = 0)
{
    reset_test_world(1, 7, goalie);
    place_self(x, y, body_dir);
    use_test_formation(role, {x, y}, {x, y});
    world.field.offside_line = 52.5;
    place_ball(x + 0.5 * std::cos(body_dir), y + 0.5 * std::sin(body_dir));
}

PolarVector rel(double x, double y) { return abs_to_rel({x, y}); }

double rate_direct(double x, double y)
{
    PolarVector p = rel(x, y);
    return rate_pass_point(p, p, 0);
}

}  // namespace

TEST(PassEvaluation, UnknownBodyDirectionRatesNothing)
{
    passer(0, 0, 0, ROLE_M);
    add_mate(9, 15, 5);
    add_mate(10, -10, -8);
    add_opp(3, 30, 20);
    world.self.body_dir = DIR_ERR;
    for (PolarVector p : {PolarVector{10, 0}, PolarVector{20, 0.5}, PolarVector{6, -1}})
        EXPECT_EQ(rate_pass_point(p, p, 0), 0.0);
    EXPECT_EQ(choose_pass(), 0.0);
    EXPECT_EQ(world.pass_plan.valid, 0);
}

// The goalie rates without the field-player terms, so the weighted sum shows plainly:
// 0.3 safety + 0.4 lane + 0.3 progress, times the product ramp.
TEST(PassEvaluation, SafetyAndLaneWithAndWithoutOpponents)
{
    passer(-45, 0, 0, ROLE_G, 1);
    // No opponent: safety 0.7, lane ramp(0, -2, 2) = 0.5, progress 1.
    EXPECT_NEAR(rate_direct(-20, 0), 0.3 * 0.7 + 0.4 * 0.5 + 0.3, 1e-12);
    // One opponent far from everything: safety 1, lane 1.
    add_opp(3, 40, -30);
    EXPECT_NEAR(rate_direct(-20, 0), 1.0, 1e-12);
}

TEST(PassEvaluation, TargetsTooNearOrTooFarRateNothing)
{
    passer(-45, 0, 0, ROLE_G, 1);
    add_opp(3, 40, -30);
    EXPECT_EQ(rate_direct(-42, 0), 0.0);  // 3 m < 3 * player_speed_max
    EXPECT_EQ(rate_direct(5, 0), 0.0);    // 50 m, beyond every kick
    EXPECT_EQ(rate_direct(-40, 10), 0.0); // inside the own penalty area
    EXPECT_GT(rate_direct(-30, 0), 0.0);
}

TEST(PassEvaluation, OpponentOnThePassLine)
{
    struct Case {
        double ox, oy;
        bool zero;
    } cases[] = {
        {-30, 0.5, true},   // within kickable_margin of the line, nearer than the point
        {-30, -1.0, true},
        {-30, 6.0, false},  // well off the line
        {-15, 0.5, false},  // beyond the point and the receiver
    };
    for (const Case &c : cases) {
        passer(-45, 0, 0, ROLE_G, 1);
        add_opp(3, c.ox, c.oy);
        double s = rate_direct(-20, 0);
        if (c.zero)
            EXPECT_EQ(s, 0.0) << c.ox << "," << c.oy;
        else
            EXPECT_GT(s, 0.0) << c.ox << "," << c.oy;
    }
}

// An opponent a metre or two beside the start of the pass gets to the ball in the first cycles,
// before it is past him: no such pass, direct or to any point around the receiver.
TEST(PassEvaluation, OpponentBesideTheKickerTakesThePass)
{
    struct Case {
        double ox, oy;  // the passer at (0, 0) facing +x, the receiver at (15, 0)
        bool taken;
    } cases[] = {
        {1.5, 1.0, true},
        {2.0, 1.5, true},
        {1.5, -1.2, true},
        {3.0, 2.0, true},
        {2.0, 6.0, false},   // too far to the side
        {-2.5, 1.5, false},  // behind the kicker
    };
    for (const Case &c : cases) {
        passer(0, 0, 0, ROLE_M);
        add_mate(9, 15, 0);
        add_opp(4, c.ox, c.oy);
        add_opp(3, 40, -30);
        double direct = rate_direct(15, 0);
        PassPlan plan{};
        double best = evaluate_receiver(0, plan);
        if (c.taken) {
            EXPECT_EQ(direct, 0.0) << c.ox << "," << c.oy;
            // What is left goes away from the opponent's side.
            if (best > 0.0) {
                Vector2 g = rel_to_abs(plan.target);
                EXPECT_LT(g.y * c.oy, 0.0) << c.ox << "," << c.oy;
            }
        } else {
            EXPECT_GT(direct, 0.0) << c.ox << "," << c.oy;
        }
    }
}

TEST(PassEvaluation, ScoreStaysWithinZeroAndOne)
{
    for (PlayerRole role : {ROLE_D, ROLE_M, ROLE_F, ROLE_S}) {
        for (double px : {-40.0, -5.0, 20.0, 40.0}) {
            passer(px, 10, 0.3, role);
            add_opp(3, px + 8, 12);
            add_opp(4, px + 15, -4);
            add_opp(1, 50, 0).goalie = 1;
            int positive = 0;
            for (double dx = -30; dx <= 30; dx += 5)
                for (double dy = -30; dy <= 30; dy += 5) {
                    PolarVector p = rel(px + dx, 10 + dy);
                    PolarVector r = rel(px + dx + 2, 10 + dy - 1);
                    double s = rate_pass_point(p, r, polar_sub(p, r).dist);
                    EXPECT_GE(s, 0.0);
                    EXPECT_LE(s, 1.0);
                    positive += s > 0;
                }
            EXPECT_GT(positive, 0) << role << " at " << px;
        }
    }
}

TEST(PassEvaluation, ZoneTableFirstMatchingRowCounts)
{
    EXPECT_EQ(pass_zone_table[PASS_ZONE_ROWS].end, 1);
    for (int i = 0; i < PASS_ZONE_ROWS; ++i)
        EXPECT_EQ(pass_zone_table[i].end, 0) << i;

    struct Case {
        Vector2 passer, target;
        int row;
        double weight;
    } cases[] = {
        {{-25, 0}, {-30, 5}, 0, -0.1},      // passer on the Z1/Z2/Z5 corner: Z1 rows first
        {{10, 0}, {25, -17}, 22, 0.09},     // Z5 before Z8, target on the Z6/Z9 edge: Z6
        {{10.5, 0}, {25, -17}, 41, 0.05},   // passer only in Z8: Z8 -> Z6
        {{40, 0}, {20, 0}, 52, -0.25},      // Z11 -> Z8
        {{40, 0}, {52, -30}, 57, -0.15},    // Z11 -> Z9, the last row
        {{0, 0}, {0, 0}, -1, 0.0},          // Z5 -> Z5 has no row
        {{-56, 0}, {0, 0}, -1, 0.0},        // passer outside every zone
    };
    for (const Case &c : cases) {
        int row = -2;
        double w = pass_zone_weight(c.passer, c.target, &row);
        EXPECT_EQ(row, c.row) << c.passer.x << "," << c.passer.y;
        EXPECT_DOUBLE_EQ(w, c.weight);
    }
}

TEST(PassEvaluation, RoleWeightsAtTheirBounds)
{
    struct Case {
        int role;
        double x;
        PassWeights w;
    } cases[] = {
        {ROLE_G, 0, {0.3, 0.4, 0.3, 0}},
        {ROLE_D, -50, {0.22, 0.35, 0.23, 0.1}},
        {ROLE_M, -31.5, {0.21, 0.16, 0.26, 0.15}},
        {ROLE_M, -10.5, {0.21, 0.16 + 0.13 * 0.4, 0.18, 0.15}},
        {ROLE_M, 21, {0.21, 0.29, 0.18, 0.15}},
        {ROLE_M, 42, {0.21, 0.29, 0.1, 0.15}},
        {ROLE_F, 0, {0.26, 0.26, 0.11 + 0.15 * 0.75, 0.15}},
        {ROLE_F, 31.5, {0.17 + 0.09 * 0.4, 0.17, 0.11, 0.15 + 0.1 * (21.0 / 31.5)}},
        {ROLE_F, 52.5, {0.17, 0.17, 0.11, 0.25}},
        {ROLE_S, 10, {0.23, 0.24, 0.21, 0.21}},
        {ROLE_NONE, 10, {0.23, 0.24, 0.21, 0.21}},
    };
    for (const Case &c : cases) {
        PassWeights w = pass_role_weights(c.role, c.x);
        EXPECT_NEAR(w.safety, c.w.safety, 1e-12) << c.role << " at " << c.x;
        EXPECT_NEAR(w.lane, c.w.lane, 1e-12) << c.role << " at " << c.x;
        EXPECT_NEAR(w.progress, c.w.progress, 1e-12) << c.role << " at " << c.x;
        EXPECT_NEAR(w.distance, c.w.distance, 1e-12) << c.role << " at " << c.x;
    }
}

TEST(PassEvaluation, TeammateBeyondTheOffsideLineIsNoReceiver)
{
    passer(0, 0, 0, ROLE_M);
    add_mate(9, 15, 3);
    add_opp(3, -30, 30);
    PassPlan plan{};
    world.field.offside_line = 14.9;
    EXPECT_EQ(evaluate_receiver(0, plan), 0.0);
    EXPECT_EQ(plan.valid, 0);
    EXPECT_EQ(choose_pass(), 0.0);
    world.field.offside_line = 15;
    EXPECT_GT(evaluate_receiver(0, plan), 0.0);
    EXPECT_EQ(plan.valid, 1);
    EXPECT_EQ(plan.receiver, 9);
}

TEST(PassEvaluation, LeadPointAndCorridor)
{
    reset_test_world();
    place_self(0, 0, 0);
    struct Case {
        double x, y, tx, ty;
    } cases[] = {
        {0, 0, 15, 0}, {30, 20, 36, 18}, {-5, -34, 10, -30.6}, {40, 10, 47, 9}, {21, 40, 36, 30.6},
    };
    for (const Case &c : cases) {
        Vector2 g = rel_to_abs(lead_point(c.x, c.y));
        EXPECT_NEAR(g.x, c.tx, 1e-9);
        EXPECT_NEAR(g.y, c.ty, 1e-9);
    }
    world.field.offside_line = 52.5;
    EXPECT_EQ(corridor_clear(10, 0, 25), 1);
    add_opp(3, 20, 1);  // inside the run corridor, straight ahead of the runner
    EXPECT_EQ(corridor_clear(10, 0, 25), 0);
    EXPECT_EQ(corridor_clear(10, 15, 25), 1);
}

TEST(PassEvaluation, LaneOpponentOnEitherSideOfTheReceiver)
{
    struct Case {
        Vector2 q, opp;
        bool found;
    } cases[] = {
        {{10, 5}, {10.5, 2}, true},      // point counter-clockwise of the receiver
        {{10, -5}, {10.5, -2}, true},    // and clockwise
        {{10, 5}, {10.5, -2}, false},    // beyond the widened side
        {{10, 5}, {10.6, -1.06}, true},  // within the quarter widening
        {{10, -5}, {10.6, 1.06}, true},
        {{10, 5}, {5, 1}, false},        // nearer than receiver and point
        {{10, 5}, {12, 6}, false},       // farther than both
        {{-11.9, -1.7}, {-11, 0}, true}, // receiver and point behind, either side of pi
    };
    for (const Case &c : cases) {
        reset_test_world();
        place_self(0, 0, 0);
        Vector2 t_pos = c.q.x > 0 ? Vector2{10, 0} : Vector2{-9.9, 1.4};
        add_opp(3, c.opp.x, c.opp.y);
        bool found = pass_lane_opponent(rel(t_pos.x, t_pos.y), rel(c.q.x, c.q.y)) != nullptr;
        EXPECT_EQ(found, c.found) << c.q.x << "," << c.q.y << " opp " << c.opp.x << "," << c.opp.y;
    }
}

namespace {

// A passer in the centre whose passes into the right wing (Z5 -> Z9) reach the top score
// 1 on a whole plateau, while those toward the receiver's own zone (Z6) stay below it.
void wing_plateau(int with_corridor_opponent)
{
    passer(5, -10, -0.5, ROLE_S);
    add_mate(9, 22, -20);
    add_opp(3, -40, 30);
    if (with_corridor_opponent)
        add_opp(4, 42, -14);  // stands in the receiver's run corridor
}

struct GridPoint {
    PolarVector q;
    double score;
};

// The grid around (22, -20) in rating order, with the scores the rating gives.
std::vector<GridPoint> rated_grid()
{
    const PlayerState &m = world.field.mates[0];
    PolarVector t{m.dist, m.dir};
    std::vector<GridPoint> out;
    for (int ix = -2; ix <= 3; ++ix)
        for (int iy = -2; iy <= 2; ++iy) {
            bool corner = (ix == -2 || ix == 3) && (iy == -2 || iy == 2);
            if (corner || (ix == 0 && iy == 0))
                continue;
            PolarVector q = rel(22 + 4.0 * ix, -20 + 3.0 * iy);
            double run = polar_sub(q, t).dist;
            if (q.dist < run + server_params.player_speed_max)
                continue;
            out.push_back({q, rate_pass_point(q, t, run)});
        }
    return out;
}

}  // namespace

TEST(PassEvaluation, LaterGridPointWinsATie)
{
    wing_plateau(1);
    const PlayerState &m = world.field.mates[0];
    double direct = rate_pass_point({m.dist, m.dir}, {m.dist, m.dir}, 0);
    std::vector<GridPoint> grid = rated_grid();
    double top = 0;
    for (const GridPoint &g : grid)
        top = std::max(top, g.score);
    int ties = 0;
    PolarVector last{};
    for (const GridPoint &g : grid)
        if (g.score == top) {
            ++ties;
            last = g.q;
        }
    ASSERT_GE(ties, 2);
    ASSERT_LT(direct, top);

    PassPlan plan{};
    EXPECT_DOUBLE_EQ(evaluate_receiver(0, plan), top);
    EXPECT_EQ(plan.through, 0);
    EXPECT_NEAR(plan.target.dist, last.dist, 1e-9);
    EXPECT_NEAR(plan.target.dir, last.dir, 1e-9);
}

TEST(PassEvaluation, LeadPointWinsATieWithTheGrid)
{
    wing_plateau(0);
    PassPlan plan{};
    EXPECT_DOUBLE_EQ(evaluate_receiver(0, plan), 1.0);
    EXPECT_EQ(plan.through, 1);
    Vector2 g = rel_to_abs(plan.target);
    EXPECT_NEAR(g.x, 36, 1e-9);
    EXPECT_NEAR(g.y, -18, 1e-9);
}

TEST(PassEvaluation, DirectPassWinsATie)
{
    // Goalie weights: every unopposed forward point scores exactly 1.
    passer(-45, 0, 0, ROLE_G, 1);
    add_mate(9, -20, 0);
    add_opp(3, 40, -30);
    const PlayerState &m = world.field.mates[0];
    PolarVector t{m.dist, m.dir};
    PolarVector q = rel(-16, 0);  // the grid point one step ahead
    double direct = rate_pass_point(t, t, 0);
    ASSERT_NEAR(direct, 1.0, 1e-12);
    ASSERT_EQ(rate_pass_point(q, t, 4), direct);
    PassPlan plan{};
    EXPECT_EQ(evaluate_receiver(0, plan), direct);
    EXPECT_EQ(plan.through, 0);
    EXPECT_EQ(plan.receiver, 9);
    EXPECT_NEAR(plan.target.dist, t.dist, 1e-12);
    EXPECT_NEAR(plan.target.dir, t.dir, 1e-12);
}

TEST(PassEvaluation, FirstTeammateWinsATie)
{
    passer(-45, 0, 0, ROLE_G, 1);
    add_mate(9, -20, 3);
    add_mate(10, -20, -3);
    add_opp(3, 40, -30);
    PassPlan first{}, second{};
    double s = evaluate_receiver(0, first);
    ASSERT_NEAR(s, 1.0, 1e-12);
    ASSERT_EQ(evaluate_receiver(1, second), s);
    EXPECT_EQ(choose_pass(), s);
    EXPECT_EQ(world.pass_plan.valid, 1);
    EXPECT_EQ(world.pass_plan.receiver, 9);
    EXPECT_NEAR(world.pass_plan.target.dir, first.target.dir, 1e-12);
}

TEST(PassEvaluation, TiredOrUnseenReceiverCountsLess)
{
    passer(-45, 0, 0, ROLE_G, 1);
    PlayerState &m = add_mate(9, -20, 0);
    add_opp(3, 40, -30);
    PassPlan plan{};
    ASSERT_NEAR(evaluate_receiver(0, plan), 1.0, 1e-12);
    m.stamina = 0.25 * server_params.stamina_max;  // half way up the stamina ramp
    EXPECT_NEAR(evaluate_receiver(0, plan), 0.8, 1e-12);
    m.stamina = -1;
    m.time = world.field.see_time - 5;  // two cycles beyond the grace of three
    double f_age = 0.83 + 0.17 * std::exp(-2 * server_params.player_speed_max / m.dist);
    EXPECT_NEAR(evaluate_receiver(0, plan), f_age, 1e-12);
}

TEST(PassEvaluation, EndSpeedForAnImmediateTarget)
{
    // A target at the passer's own feet, seen this cycle: zero cycles to wait. The kick may
    // go at full speed; the result must stay a real, capped speed.
    passer(-45, 0, 0, ROLE_G, 1);
    double v = pass_end_speed({0, 0}, {0, 0}, 0);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_GE(v, server_params.player_speed_max * server_params.player_decay);
    EXPECT_LE(v, server_params.kickable_margin * (server_params.player_decay + 1.4));
    world.self.body_dir = DIR_ERR;
    v = pass_end_speed({0, 0}, {0, 0}, 0);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_GE(v, server_params.player_speed_max * server_params.player_decay);
}

// A direct pass has no direction from the point to the receiver: the opponent's angle term
// must not depend on one, so mirror-image worlds rate alike.
TEST(PassEvaluation, DirectPassRatesMirrorImagesAlike)
{
    double rated[2];
    for (int side = 0; side < 2; ++side) {
        double s = side ? -1.0 : 1.0;
        passer(0, 0, 0, ROLE_M);
        add_opp(3, 11.3, 12.2 * s);
        rated[side] = rate_direct(9.3, 11.2 * s);
    }
    EXPECT_GT(rated[0], 0.0);
    EXPECT_NEAR(rated[0], rated[1], 1e-9);
}
