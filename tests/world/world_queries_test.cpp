#include <gtest/gtest.h>

#include "init/server_params.h"
#include "support/world_fixture.h"
#include "world/geometry.h"
#include "world/world_queries.h"

namespace {

// Me at the centre spot facing +x: relative directions equal field directions.
void centre_world()
{
    reset_test_world();
    place_self(0, 0, 0);
}

void set_rel(PlayerState &p, double dist, double dir)
{
    p.dist = dist;
    p.dir = dir;
}

}  // namespace

TEST(WorldQueries, TiesInsideAListKeepTheLowerIndex)
{
    centre_world();
    PlayerState &a = add_mate(2, 10, 3);
    PlayerState &b = add_mate(3, 10, 3);
    set_rel(a, 5, 0.3);
    set_rel(b, 5, 0.3);
    PolarVector p{8, 0.1};
    EXPECT_EQ(nearest_mate_to_point(p, 20), &a);
    EXPECT_EQ(nearest_mate_in_cone(0.3, 0.5, 20), &a);
    EXPECT_EQ(nearest_mate_in_sector(0, 1, 0, 20), &a);
    EXPECT_EQ(nearest_mate_ahead(0.5, 20), &a);
}

// A teammate and an opponent at the same spot: every query but the corridor takes the opponent.
TEST(WorldQueries, TiesBetweenListsFavourTheOpponentExceptInTheCorridor)
{
    centre_world();
    PlayerState &m = add_mate(2, 5, 0);
    PlayerState &o = add_opp(4, 5, 0);
    set_rel(m, 5, 0.05);
    set_rel(o, 5, 0.05);
    EXPECT_EQ(nearest_player_to_point({3, 0}, 10), &o);
    EXPECT_EQ(nearest_player_in_cone(0, 0.3, 10), &o);
    EXPECT_EQ(nearest_player_ahead(0.3, 10), &o);
    EXPECT_EQ(nearest_player_in_sector(-1, 1, 0, 10), &o);
    EXPECT_EQ(nearest_player_in_corridor(0, 10), &m);

    // Strictly nearer always wins, whichever list.
    set_rel(m, 4.9, 0.05);
    EXPECT_EQ(nearest_player_in_cone(0, 0.3, 10), &m);
    set_rel(m, 5.1, 0.05);
    EXPECT_EQ(nearest_player_in_corridor(0, 10), &o);
}

TEST(WorldQueries, NearAPointRanksByDistanceToThePoint)
{
    centre_world();
    add_mate(2, 3, 0);             // near me, 7 m from P
    PlayerState &b = add_mate(3, 12, 0);  // far from me, 2 m from P
    PolarVector p = abs_to_rel({10, 0});
    EXPECT_EQ(nearest_mate_to_point(p, 20), &b);
    EXPECT_EQ(nearest_mate_to_point(p, 1.9), nullptr);
}

TEST(WorldQueries, ArgumentBoundsGiveNone)
{
    centre_world();
    PlayerState &m = add_mate(2, 5, 0);
    PolarVector on_m{m.dist, m.dir};
    struct Case {
        const char *what;
        PlayerState *found;
        PlayerState *expected;
    };
    const Case cases[] = {
        {"radius 0, mate on P", nearest_mate_to_point(on_m, 0), nullptr},
        {"radius 0.2, mate on P", nearest_mate_to_point(on_m, 0.2), &m},  // polar_sub floors at 0.1
        {"cone half-width below 0.001", nearest_mate_in_cone(0, 0.0005, 10), nullptr},
        {"cone half-width above pi", nearest_mate_in_cone(0, PI + 0.01, 10), nullptr},
        {"cone negative half-width", nearest_mate_in_cone(0, -0.3, 10), &m},
        {"cone unknown direction", nearest_mate_in_cone(DIR_ERR, 0.3, 10), nullptr},
        {"cone length 0", nearest_mate_in_cone(0, 0.3, 0), nullptr},
        {"cone too short", nearest_mate_in_cone(0, 0.3, 4.9), nullptr},
        {"sector dmax below dmin", nearest_mate_in_sector(-1, 1, 6, 4), nullptr},
        {"sector unknown d2", nearest_mate_in_sector(-1, DIR_ERR, 0, 10), nullptr},
        {"sector distance bounds inclusive", nearest_mate_in_sector(-1, 1, 5, 5), &m},
        {"corridor shorter than half-width", nearest_player_in_corridor(0, 0.79), nullptr},
        {"corridor unknown direction", nearest_player_in_corridor(DIR_ERR, 10), nullptr},
        {"corridor behind", nearest_player_in_corridor(PI, 10), nullptr},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.found, c.expected) << c.what;
}

TEST(WorldQueries, ConeAndSectorDoNotWrapAroundPi)
{
    centre_world();
    PlayerState &back = add_opp(5, -5, -0.2);  // direction about -3.1
    set_rel(back, 5, -3.1);
    EXPECT_EQ(nearest_opp_in_cone(PI, 0.2, 10), nullptr);
    set_rel(back, 5, 3.0);
    EXPECT_EQ(nearest_opp_in_cone(PI, 0.2, 10), &back);
    EXPECT_EQ(nearest_opp_in_cone(-PI, 0.2, 10), nullptr);  // -pi stays -pi

    set_rel(back, 5, 0.5);
    EXPECT_EQ(nearest_opp_in_sector(1, -1, 0, 10), nullptr);
    EXPECT_EQ(nearest_opp_in_sector(-1, 1, 0, 10), &back);
    EXPECT_EQ(nearest_opp_in_sector(-1 + 2 * PI, 1, 0, 10), &back);  // directions normalised first
}

TEST(WorldQueries, CorridorUsesTheLateralOffset)
{
    centre_world();
    // Half-width 0.8: at 10 m a player 0.7 m off the line is inside, 0.9 m outside.
    PlayerState &in = add_opp(5, 10, 0.7);
    PlayerState &out = add_mate(6, 6, 0.9);
    EXPECT_EQ(nearest_player_in_corridor(0, 20), &in);
    EXPECT_EQ(nearest_player_in_corridor(0, 9), nullptr);
    (void)out;
}

TEST(WorldQueries, FindOppGoalie)
{
    // A flagged goalie anywhere is taken first.
    centre_world();
    add_opp(3, 40, 0);
    PlayerState &g = add_opp(1, -20, 10);
    g.goalie = 1;
    EXPECT_EQ(find_opp_goalie(), &g);

    // Without a flag, the opponent nearest to their goal within min(its distance, 16.5).
    struct Case {
        double my_x;
        double opp_y;
        bool found;
    };
    const Case cases[] = {
        {42.5, 9.9, true}, {42.5, 10.5, false},   // goal 10 m away: radius 10
        {22.5, 16.0, true}, {22.5, 17.0, false},  // goal 30 m away: radius 16.5
    };
    for (const Case &c : cases) {
        reset_test_world();
        place_self(c.my_x, 0, 0);
        PlayerState &o = add_opp(1, 52.5, c.opp_y);
        EXPECT_EQ(find_opp_goalie(), c.found ? &o : nullptr) << c.my_x << " " << c.opp_y;
    }

    // Goal seen: its remembered position counts; unknown body direction and no goal: none.
    reset_test_world();
    place_self(22.5, 0, 0);
    PlayerState &o = add_opp(1, 50, 0);
    EXPECT_EQ(find_opp_goalie(), &o);
    world.field.gates[GATE_OPP].time = 10;
    world.field.gates[GATE_OPP].dist = 5;
    world.field.gates[GATE_OPP].dir = 0;
    EXPECT_EQ(find_opp_goalie(), nullptr);  // radius 5 around (27.5, 0)
    world.field.gates[GATE_OPP].time = TIME_EMPTY;
    world.self.body_dir = DIR_ERR;
    EXPECT_EQ(find_opp_goalie(), nullptr);
}

TEST(WorldQueries, CountMatesNear)
{
    centre_world();
    add_mate(2, 10, 0);
    add_mate(3, 10, 1.5);
    PlayerState &keeper = add_mate(1, 10, 0.5);
    keeper.goalie = 1;
    PlayerState &seen_dir_only = add_mate(4, 10, 0);
    set_rel(seen_dir_only, UNKNOWN_DIST, 0);
    PolarVector p = abs_to_rel({10, 0});
    EXPECT_EQ(count_mates_near(p, 2), 2);
    EXPECT_EQ(count_mates_near(p, 1.5), 1);  // strictly below r
    EXPECT_EQ(count_mates_near(p, server_params.player_size - 0.01), 0);
}

TEST(WorldQueries, CountOppsInZone)
{
    centre_world();
    // Zone x 10..30, y -10..10 seen from me; limit from the point (14, -10): about 35.5 degrees.
    add_opp(2, 20, 0);    // counted
    add_opp(3, 20, 9);    // counted: 24.2 degrees
    add_opp(4, 12, -9);   // outside the limit: 36.9 degrees
    add_opp(5, 40, 0);    // outside the zone
    add_opp(6, 2, 0);     // outside the zone
    PlayerState &g = add_opp(1, 25, 0);
    g.goalie = 1;         // goalies never count
    EXPECT_EQ(count_opps_in_zone(10, -10, 30, 10, {0, 0}), 2);

    // Opponents within 3 m of P do not count.
    PolarVector p = abs_to_rel({18, 0});
    EXPECT_EQ(count_opps_in_zone(10, -10, 30, 10, p), 1);

    world.self.body_dir = DIR_ERR;
    EXPECT_EQ(count_opps_in_zone(10, -10, 30, 10, {0, 0}), 0);
}
