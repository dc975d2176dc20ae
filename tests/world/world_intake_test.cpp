// Message sequences as the server sends them, through the receive loop's intake into the world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "log/run_statistics.h"
#include "net/play_modes.h"
#include "net/udp_transport.h"
#include "sensoric/sensor_intake.h"
#include "support/allocation_counter.h"
#include "support/intake_driver.h"
#include "support/see_generator.h"
#include "support/world_checks.h"
#include "support/world_fixture.h"
#include "world/body_model.h"
#include "world/geometry.h"
#include "world/kick_model.h"

namespace {

char text[8192];

const char *sense_body_text(int time, int kick = 0, int dash = 0, int turn = 0, double speed = 0, int head = 0)
{
    SenseBodyText b;
    b.time = time;
    b.kick = kick;
    b.dash = dash;
    b.turn = turn;
    b.speed = speed;
    b.head_angle = head;
    write_sense_body(text, sizeof text, b);
    return text;
}

const char *see_text(int time, const SeeSetup &s)
{
    return write_see(text, sizeof text, time, s) > 0 ? text : "(see)";
}

SeeSetup pose(double x, double y, double body, SeeMode mode = SEE_EXACT)
{
    SeeSetup s;
    s.x = x;
    s.y = y;
    s.body = body;
    s.neck = 0;
    s.mode = mode;
    return s;
}

void put_body_command(int type)
{
    CommandSlot &s = world.slots.body_slot;
    std::memset(static_cast<void *>(&s), 0, sizeof s);
    s.type = type;
    s.sent_time = world.self.body_time;
}

class WorldIntake : public WorldIntakeTest {
protected:
    void SetUp() override
    {
        WorldIntakeTest::SetUp();
        reset_test_world(side);
        run_stats = RunStatistics{};
        world.field.play_mode = PM_PLAY_ON;
    }

    // One datagram, one batch; the list invariants must hold after it.
    void step(const char *message)
    {
        ASSERT_EQ(deliver(message), 1) << message;
        const SensorRecord &r = last_record();
        bool see = r.kind == SENSOR_SEE && world.field.see_time == r.see.time;  // one was folded in
        EXPECT_EQ(world_invariant_violations(see), "") << "after " << message;
    }

    int side = 1;
};

class RightSideIntake : public WorldIntake {
protected:
    void SetUp() override
    {
        side = 2;
        WorldIntake::SetUp();
    }
};

// Before kick-off the clock stands at 0: the first sense_body of time 0 already repeats the
// initial body_time, the second raises clock_stopped, and from then on every see is folded in.
TEST_F(WorldIntake, StoppedClockBeforeKickOff)
{
    world.field.play_mode = PM_BEFORE_KICK_OFF;
    SeenPlayer far_one{TEST_TEAM, 4, 0, -45, 10, 0, 0, 0, 0};
    SeenPlayer near_one{TEST_TEAM, 5, 0, -25, -3, 0, 0, 0, 0};
    SeenPlayer both[] = {far_one, near_one};
    SeeSetup s = pose(-20, 0, 180);
    s.players = both;
    s.player_count = 2;

    step(sense_body_text(0));
    EXPECT_EQ(world.clock_stopped, 0);
    EXPECT_EQ(run_stats.stopped_clock_count, 1u);
    step(see_text(0, s));
    EXPECT_EQ(world.field.see_time, -1) << "not folded in while the clock is not known to stand";
    EXPECT_DOUBLE_EQ(world.self.x, 105);

    step(sense_body_text(0));
    EXPECT_EQ(world.clock_stopped, 1);
    EXPECT_EQ(run_stats.stopped_clock_count, 2u);
    step(see_text(0, s));
    EXPECT_EQ(world.field.see_time, 0);
    EXPECT_NEAR(world.self.x, -20, 1e-6);
    // The far player comes without a number and is ignored while the clock stands.
    EXPECT_EQ(world.field.view_ours, 1);
    EXPECT_EQ(world.field.mates[0].unum, 5);
    EXPECT_EQ(world.field.view_opps, 0);

    // Moved before kick-off: the next see of time 0 is folded in again.
    SeeSetup moved = pose(-30, 5, 170);
    step(see_text(0, moved));
    EXPECT_NEAR(world.self.x, -30, 1e-6);
    EXPECT_NEAR(world.self.y, 5, 1e-6);

    // Kick-off: time runs again.
    step("(hear 0 referee kick_off_l)");
    step(sense_body_text(1));
    EXPECT_EQ(world.clock_stopped, 0);
    EXPECT_EQ(run_stats.stopped_clock_count, 2u);
    step(see_text(1, pose(-29, 5, 170)));
    EXPECT_EQ(world.field.see_time, 1);
    EXPECT_NEAR(world.self.x, -29, 1e-6);
}

// A right-side player: the server's field is turned by pi into our frame, our goal is the
// server's right goal, the opponent's posts are the left goal's.
TEST_F(RightSideIntake, MirroredLocalisationAndObjects)
{
    SeenBall ball{25, -8, 0, 0};
    SeenPlayer players[] = {{TEST_TEAM, 9, 0, 20, -5, 0, 0, 0, 0}, {"Others", 3, 1, 18, -12, 0, 0, 0, 0}};
    SeeSetup s = pose(30, -10, 150);
    s.ball = &ball;
    s.players = players;
    s.player_count = 2;
    step(sense_body_text(7));
    step(see_text(7, s));

    EXPECT_NEAR(world.self.x, -30, 1e-6);
    EXPECT_NEAR(world.self.y, 10, 1e-6);
    EXPECT_NEAR(world.self.body_dir, deg_to_rad(-30), 1e-9);
    const FieldState &f = world.field;
    ASSERT_EQ(f.ball.time, 7);
    EXPECT_NEAR(f.ball.x, -25, 1e-6);
    EXPECT_NEAR(f.ball.y, 8, 1e-6);
    ASSERT_EQ(f.view_ours, 1);
    EXPECT_EQ(f.mates[0].unum, 9);
    EXPECT_NEAR(f.mates[0].x, -20, 1e-6);
    EXPECT_NEAR(f.mates[0].y, 5, 1e-6);
    ASSERT_EQ(f.view_opps, 1);
    EXPECT_EQ(f.opps[0].goalie, 1);
    EXPECT_NEAR(f.opps[0].x, -18, 1e-6);
    EXPECT_NEAR(f.opps[0].y, 12, 1e-6);
    // The left goal and its posts lie ahead of this player: the opponent's goal.
    EXPECT_EQ(f.gates[GATE_OPP].time, 7);
    EXPECT_EQ(f.gates[GATE_OUR].time, TIME_EMPTY);
    EXPECT_NEAR(f.gates[GATE_OPP].dist, std::hypot(82.5, 10), 1e-6);
    EXPECT_EQ(f.gates[GATE_OPP_LEFT_POST].time, 7);
    EXPECT_EQ(f.gates[GATE_OPP_RIGHT_POST].time, 7);

    // Quantised as the server sends it: still within a metre and a degree.
    SeeSetup q = pose(30.3, -10.2, 151.5, SEE_QUANTISED);
    step(sense_body_text(8));
    step(see_text(8, q));
    EXPECT_LT(std::hypot(world.self.x + 30.3, world.self.y - 10.2), 1.0);
    EXPECT_LT(std::fabs(normalize_angle(world.self.body_dir - deg_to_rad(151.5 - 180))), deg_to_rad(1));
}

TEST_F(WorldIntake, WeightedFlagAverage)
{
    step(sense_body_text(5));
    // Facing +x (line r at 90): "c" at 1 m puts me at -1, "p r c" at 9 m at 27.
    step("(see 5 ((f c) 1 0) ((f p r c) 9 0) ((l r) 40 90))");
    double w1 = 1 / 1.1, w2 = 1 / 9.1;
    EXPECT_NEAR(world.self.x, (-1 * w1 + 27 * w2) / (w1 + w2), 1e-9);
    EXPECT_NEAR(world.self.y, 0, 1e-9);
    EXPECT_NEAR(world.self.body_dir, 0, 1e-12);
}

// The ball lies still 0.7 m ahead; a kick goes out; the next sense_body tells whether the
// server executed it.
TEST_F(WorldIntake, KickExecutedOrNot)
{
    for (int executed : {1, 0}) {
        SCOPED_TRACE(executed ? "executed" : "not executed");
        reset_test_world();
        world.field.play_mode = PM_PLAY_ON;
        SeenBall ball{0.7, 0, 0, 0};
        SeeSetup s = pose(0, 0, 0);
        s.ball = &ball;
        step(sense_body_text(10));
        step(see_text(10, s));
        ASSERT_NEAR(world.field.ball.dist, 0.7, 1e-6);
        double accel = kick_acceleration(100);
        put_body_command(CMD_KICK);
        world.slots.body_slot.kick_power = 100;
        world.decision.redecide = 0;
        step(sense_body_text(11, executed ? 1 : 0));
        const BallState &b = world.field.ball;
        if (executed) {
            EXPECT_EQ(world.self.missed[CNT_KICK], 0u);
            EXPECT_EQ(world.self.last_body_command.type, CMD_KICK);
            EXPECT_NEAR(b.x, 0.7 + accel, 1e-6);
            EXPECT_NEAR(b.vx, accel * 0.94, 1e-6);
            EXPECT_EQ(world.decision.redecide, 0);
        } else {
            EXPECT_EQ(world.self.missed[CNT_KICK], 1u);
            EXPECT_EQ(world.self.last_body_command.type, CMD_NONE);
            EXPECT_NEAR(b.x, 0.7, 1e-6);
            EXPECT_NEAR(b.vx, 0, 1e-9);
            EXPECT_EQ(world.decision.redecide, 1);
        }
    }
}

TEST_F(WorldIntake, DashAndTurnPrediction)
{
    double body = deg_to_rad(30);
    step(sense_body_text(20));
    step(see_text(20, pose(-10, 5, 30)));
    ASSERT_NEAR(world.self.x, -10, 1e-6);

    put_body_command(CMD_DASH);
    world.slots.body_slot.dash_power = 100;
    step(sense_body_text(21, 0, 1, 0, 0.24));
    double x = -10 + 0.6 * std::cos(body), y = 5 + 0.6 * std::sin(body);
    EXPECT_NEAR(world.self.x, x, 1e-9);
    EXPECT_NEAR(world.self.y, y, 1e-9);
    EXPECT_NEAR(world.self.speed, 0.24, 1e-12);
    EXPECT_NEAR(world.self.stamina, 8000, 1e-9);  // the sensed value replaces the estimate

    put_body_command(CMD_TURN);
    world.slots.body_slot.turn_moment = PI / 2;
    step(sense_body_text(22, 0, 1, 1, 0.096));
    double turn = (PI / 2) / (1 + 5 * 0.24);
    body += turn;
    x += 0.24 * std::cos(body);
    y += 0.24 * std::sin(body);
    EXPECT_NEAR(world.self.x, x, 1e-9);
    EXPECT_NEAR(world.self.y, y, 1e-9);
    EXPECT_NEAR(normalize_angle(world.self.body_dir - body), 0, 1e-9);

    // The see of that cycle finds the turn the body really made.
    step(see_text(22, pose(x, y, rad_to_deg(body))));
    EXPECT_EQ(world.measured_turn_valid, 1);
    EXPECT_NEAR(world.measured_turn, turn, 1e-6);
}

// Seen once, then only sense_body messages: the ball goes when its confidence has run down.
TEST_F(WorldIntake, BallForgottenWhenItsConfidenceRunsOut)
{
    for (int goalie : {0, 1}) {
        SCOPED_TRACE(goalie ? "goalie" : "field player");
        reset_test_world(1, goalie ? 1 : 7, goalie);
        world.field.play_mode = PM_PLAY_ON;
        SeenBall ball{10, 3, 0, 0};
        SeeSetup s = pose(0, 0, 0);
        s.ball = &ball;
        step(sense_body_text(30));
        step(see_text(30, s));
        int conf = world.field.ball.conf;
        ASSERT_GT(conf, 0);
        for (int t = 31; t < 30 + conf; t++)
            step(sense_body_text(t));
        EXPECT_EQ(world.field.ball.time, 30) << "kept for conf - 1 sense_body messages";
        step(sense_body_text(30 + conf));
        EXPECT_EQ(world.field.ball.time, TIME_EMPTY);
        // The next see marks the forgotten ball's motion unknown.
        step(see_text(30 + conf, pose(0, 0, 180)));
        EXPECT_TRUE(is_dir_err(world.field.ball.vdir));
    }
}

// A teammate seen with its number, then a cycle later farther away with only the team: one
// record, which keeps the number and takes the new sighting.
TEST_F(WorldIntake, NumberedAndUnnumberedSightingsMerge)
{
    SeenPlayer mate{TEST_TEAM, 9, 0, 19.6, 0, 0.5, 0, 0, 0};
    SeeSetup s = pose(0, 0, 0);
    s.players = &mate;
    s.player_count = 1;
    step(sense_body_text(39));
    step(see_text(39, pose(0, 0, 0)));  // the first see after a reset estimates no velocities
    step(sense_body_text(40));
    step(see_text(40, s));
    ASSERT_EQ(world.field.view_ours, 1);
    EXPECT_EQ(world.field.mates[0].unum, 9);
    EXPECT_NEAR(world.field.mates[0].vx, 0.5, 1e-6);

    step(sense_body_text(41));
    mate.x = 20.4;  // beyond 20 m the server gives the team only
    step(see_text(41, s));
    ASSERT_EQ(world.field.view_ours, 1);
    const PlayerState &m = world.field.mates[0];
    EXPECT_EQ(m.unum, 9);
    EXPECT_EQ(m.time, 41);
    EXPECT_NEAR(m.x, 20.4, 1e-6);
}

// Velocities from the distance and direction changes the server adds to near objects, while
// I am running myself.
TEST_F(WorldIntake, VelocitiesFromTheChanges)
{
    SeenBall ball{8, 4, -0.6, 0.9};
    SeenPlayer opp{"Others", 4, 0, 12, -3, 0.3, 0.4, 90, 0};
    SeeSetup s = pose(0, 0, 20);
    s.vx = 0.24 * std::cos(deg_to_rad(20));
    s.vy = 0.24 * std::sin(deg_to_rad(20));
    s.ball = &ball;
    s.players = &opp;
    s.player_count = 1;
    step(sense_body_text(49));
    step(see_text(49, pose(0, 0, 20)));  // the first see after a reset estimates no velocities
    put_body_command(CMD_DASH);
    world.slots.body_slot.dash_power = 100;
    step(sense_body_text(50, 0, 1, 0, 0.24));
    ASSERT_DOUBLE_EQ(world.self.speed_dir, 0);
    step(see_text(50, s));
    const FieldState &f = world.field;
    EXPECT_EQ(f.ball.vel_known, 1);
    EXPECT_NEAR(f.ball.vx, -0.6, 1e-6);
    EXPECT_NEAR(f.ball.vy, 0.9, 1e-6);
    ASSERT_EQ(f.view_opps, 1);
    EXPECT_NEAR(f.opps[0].vx, 0.3, 1e-6);
    EXPECT_NEAR(f.opps[0].vy, 0.4, 1e-6);
    EXPECT_NEAR(f.opps[0].fdir, deg_to_rad(70), 1e-6);  // as reported, against my head
}

// Beyond 20 m the server gives no changes: the velocity comes from the positions of two sees
// in consecutive cycles; with a cycle between them only its direction is taken.
TEST_F(WorldIntake, BallVelocityFromTwoSightings)
{
    SeenBall ball{25, 2, 0, 0};
    SeeSetup s = pose(0, 0, 0);
    s.ball = &ball;
    step(sense_body_text(59));
    step(see_text(59, s));
    step(sense_body_text(60));
    step(see_text(60, s));
    step(sense_body_text(61));
    ball.x += 0.5;
    ball.y -= 0.2;
    step(see_text(61, s));
    const BallState &b = world.field.ball;
    EXPECT_EQ(b.vel_known, 1);
    EXPECT_NEAR(b.vx, 0.5 * 0.94, 1e-6);
    EXPECT_NEAR(b.vy, -0.2 * 0.94, 1e-6);

    // Next seen two cycles later, moved the other way: the new direction, the old speed as the
    // two predictions decayed it.
    double speed = b.vel;
    step(sense_body_text(62));
    step(sense_body_text(63));
    ball.x -= 0.8;
    step(see_text(63, s));
    EXPECT_EQ(b.vel_known, 1);
    EXPECT_LT(b.vx, 0);
    EXPECT_NEAR(b.vel, speed * 0.94 * 0.94, 1e-9);
}

// Three sees queued back to back, then the sense_body: only the third is folded in, and the
// sense_body after it.
TEST_F(WorldIntake, ThreeQueuedSeesThenASenseBody)
{
    step(sense_body_text(3));
    static char first[4096], second[4096], third[4096], body[512];
    write_see(first, sizeof first, 4, pose(-40, 0, 0));
    write_see(second, sizeof second, 5, pose(-30, 0, 0));
    write_see(third, sizeof third, 6, pose(-20, 0, 0));
    SenseBodyText b;
    b.time = 7;
    write_sense_body(body, sizeof body, b);
    ASSERT_EQ(deliver_batch({first, second, third, body}), 1);
    EXPECT_EQ(world_invariant_violations(false), "");
    EXPECT_EQ(world.field.see_time, 6);
    EXPECT_EQ(world.self.body_time, 7);
    EXPECT_NEAR(world.self.x, -20, 1e-6);
    EXPECT_EQ(world.previous_field.see_time, 6) << "the sense_body came after the see";
}

// The intake works in fixed records: a long run of cycles with sees, hears and sense_body
// messages, and a batch of many queued sees, allocate nothing.
TEST_F(WorldIntake, NothingAllocatesInTheIntake)
{
    static char sees[30][4096], bodies[30][512];
    SeenBall ball{5, 5, 0.3, -0.2};
    SeenPlayer players[] = {{TEST_TEAM, 2, 0, 8, 2, 0, 0, 0, 0}, {"Others", 6, 0, 15, -3, 0, 0, 0, 0},
                            {"Others", 1, 1, 40, 0, 0, 0, 0, 0}};
    for (int i = 0; i < 30; i++) {
        SeeSetup s = pose(-5 + 0.1 * i, 0, 3 * i, SEE_QUANTISED);
        s.ball = &ball;
        s.players = players;
        s.player_count = 3;
        s.view_width = 2;
        ASSERT_GT(write_see(sees[i], sizeof sees[i], 60 + i, s), 0);
        SenseBodyText b;
        b.time = 60 + i;
        write_sense_body(bodies[i], sizeof bodies[i], b);
    }
    for (int i = 0; i < 10; i++) {
        ASSERT_TRUE(peer_send(intake.link.server, intake.link.agent_port, bodies[i]));
        ASSERT_TRUE(peer_send(intake.link.server, intake.link.agent_port, sees[i]));
        ASSERT_TRUE(peer_send(intake.link.server, intake.link.agent_port, "(hear 69 -30 Testers 12 ?hello)"));
    }
    for (int i = 10; i < 30; i++)
        ASSERT_TRUE(peer_send(intake.link.server, intake.link.agent_port, sees[i]));
    ASSERT_TRUE(peer_send(intake.link.server, intake.link.agent_port, bodies[29]));

    std::size_t probe_start = allocations_so_far();
    std::string probe(100, 'x');
    ASSERT_GT(allocations_so_far(), probe_start) << "the counter sees allocations";

    std::size_t before = allocations_so_far();
    int batches = 0;
    while ((batch_pending(received) || datagram_waiting(connection)) && batches < 100) {
        receive_sensor_batch();
        batches++;
    }
    std::size_t after = allocations_so_far();
    EXPECT_EQ(after, before);
    EXPECT_EQ(batches, 21) << "ten sense_body and ten hear batches, then one for the 20 queued sees";
    EXPECT_EQ(world.field.see_time, 89);
    EXPECT_EQ(world.self.body_time, 89);
    EXPECT_EQ(world_invariant_violations(true), "");
}

}  // namespace
