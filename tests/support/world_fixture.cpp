/*
 * Fills the global world and server_params with a known situation for a test to act on.
 * reset_test_world comes first, because it wipes everything set before it, parameters included.
 * place_self then sets the pose and the see time, which the calls that add the ball and the
 * players copy as their time stamp. Their distances and directions are worked out once, when they
 * are added, so moving the player afterwards leaves them as they were. build_choice_scene runs
 * this whole sequence from one description.
 */
#include "support/world_fixture.h"

#include <cmath>
#include <cstring>

#include "init/server_params.h"
#include "skills/interception.h"
#include "world/geometry.h"

namespace {

// Outlives the call that fills it, since the world keeps pointers to it. There is only one, so the
// next use_test_formation changes what earlier references show.
Formation test_formation;

void set_relative(double x, double y, double vx, double vy, double &dist, double &dir, double &vel,
                  double &vdir)
{
    PolarVector rel = abs_to_rel({x, y});
    dist = rel.dist;
    dir = rel.dir;
    // Something at rest gets speed and direction 0 without a conversion; the velocity conversion
    // below needs the dir just computed.
    if (vx == 0.0 && vy == 0.0) {
        vel = 0.0;
        vdir = 0.0;
        return;
    }
    PolarVector v = abs_vel_to_rel({vx, vy}, dir);
    vel = v.dist;
    vdir = v.dir;
}

// Exactly one of the two arrays is given, the other is null. The record takes the next free slot
// and raises that side's count; repeated numbers are not merged.
PlayerState &add_player(std::array<PlayerState, MAX_MATES> *mates, std::array<PlayerState, MAX_OPPS> *opps,
                        int unum, double x, double y, double vx, double vy)
{
    PlayerState *p;
    if (mates)
        p = &(*mates)[world.field.view_ours++];
    else
        p = &(*opps)[world.field.view_opps++];
    *p = PlayerState{};
    p->time = world.field.see_time;
    p->unum = unum;
    p->x = x;
    p->y = y;
    p->vx = vx;
    p->vy = vy;
    p->stamina = -1.0;
    p->fdir = DIR_ERR;
    p->view = 1;
    set_relative(x, y, vx, vy, p->dist, p->dir, p->vel, p->vdir);
    return *p;
}

}  // namespace

// The whole struct is replaced first, so a limit changed by one test does not carry over into the
// next.
void set_test_server_params()
{
    ServerParams &s = server_params;
    s = ServerParams{};
    s.goal_width = 14.02;
    s.player_size = 0.3;
    s.player_decay = 0.4;
    s.player_weight = 60;
    s.player_speed_max = 1.05;
    s.player_rand = 0.1;
    s.stamina_max = 8000;
    s.stamina_inc_max = 45;
    // A share of stamina_max: 0.3 * 8000 puts the threshold at 2400.
    s.recover_dec_thr = 0.3;
    s.recover_min = 0.5;
    s.recover_dec = 0.002;
    s.effort_dec_thr = 0.3;
    s.effort_min = 0.6;
    s.effort_dec = 0.005;
    s.effort_inc_thr = 0.6;
    s.effort_inc = 0.01;
    s.inertia_moment = 5.0;
    s.ball_size = 0.085;
    s.ball_decay = 0.94;
    s.ball_weight = 0.2;
    s.ball_speed_max = 3.0;
    s.ball_rand = 0.05;
    s.dash_power_rate = 0.006;
    s.kick_power_rate = 0.027;
    s.kickable_margin = 1.085;  // 0.085 + 0.3 + 0.7
    s.ckick_margin = 1.0;
    // 0.385 is player_size plus ball_size, which leaves 1.615.
    s.control_radius = 2.0 - 0.385;
    s.catch_probability = 1.0;
    s.catchable_area_l = 1.2;
    s.catchable_area_w = 1.0;
    s.catch_ban_cycle = 5;
    s.min_catch_angle = -PI / 2;
    s.max_catch_angle = PI / 2;
    s.goalie_max_moves = 2;
    s.quantize_step = 0.1;
    s.maxpower = 100;
    s.minpower = -100;
    s.maxmoment = PI;
    s.minmoment = -PI;
    s.maxneckmoment = PI;
    s.minneckmoment = -PI;
    s.maxneckang = PI / 2;
    s.minneckang = -PI / 2;
    s.half_time = 300;
    s.port = 6000;
    s.simulator_step = 100000;
    s.send_step = 150000;
    s.recv_step = 10000;
    s.say_msg_size = 512;
    s.use_offside = 1;
    s.drop_ball_time = 100;
}

// The parameters are set before the world because the stamina below is read from them. Clearing
// also drops the formation pointers, so a test that needs a formation calls use_test_formation
// afterwards.
void reset_test_world(int side, int unum, int goalie)
{
    set_test_server_params();
    std::memset(static_cast<void *>(&world), 0, sizeof world);
    std::strcpy(world.self.name, "Tester");
    world.self.unum = unum;
    world.self.is_goalie = goalie;
    world.side = side;
    world.opp_side = side == 1 ? 2 : 1;
    // Outside the field (52.5 by 34 from the centre) until place_self is called.
    world.self.x = 105;
    world.self.y = 68;
    world.self.body_dir = DIR_ERR;
    world.self.stamina = server_params.stamina_max;
    world.self.effort = 1.0;
    world.self.recovery = 1.0;
    world.self.view_width = VIEW_NORMAL;
    world.field.kickoff_phase = 1;
    world.field.play_mode = PM_PLAY_ON;
    world.decision.redecide = 1;
    // Odd numbers stay and even ones get 6 more: 7 gives 7, 4 gives 10.
    world.decision.cycles_since_info = unum % 2 ? unum : unum + 6;
    world.mate1_time = world.mate2_time = world.opp1_time = world.my_time = NO_TIME;
    reset_field();
    // Set after reset_field, so this value stands whatever that call writes.
    world.field.see_time = -1;
}

void place_self(double x, double y, double body_dir, double neck_angle, int time)
{
    world.self.x = x;
    world.self.y = y;
    world.self.body_dir = body_dir;
    world.self.neck_angle = neck_angle;
    world.self.body_time = time;
    world.field.see_time = time;
}

PlayerState &add_mate(int unum, double x, double y, double vx, double vy)
{
    return add_player(&world.field.mates, nullptr, unum, x, y, vx, vy);
}

PlayerState &add_opp(int unum, double x, double y, double vx, double vy)
{
    return add_player(nullptr, &world.field.opps, unum, x, y, vx, vy);
}

// Overwrites the one ball of the world; the returned reference is that ball, so a test can adjust
// it further.
BallState &place_ball(double x, double y, double vx, double vy)
{
    BallState &b = world.field.ball;
    b = BallState{};
    b.time = world.field.see_time;
    b.conf = 7;
    b.view = 1;
    b.vel_known = 1;
    b.x = x;
    b.y = y;
    b.vx = vx;
    b.vy = vy;
    set_relative(x, y, vx, vy, b.dist, b.dir, b.vel, b.vdir);
    return b;
}

Formation &use_test_formation(PlayerRole role, Vector2 defence, Vector2 attack)
{
    Formation &f = test_formation;
    f = Formation{};
    std::strcpy(f.name, "test");
    f.role = role;
    f.flank = FLANK_C;
    f.active_radius = 10;
    f.passive_radius = 20;
    f.pressing = 1;
    f.shootable = 20;
    f.passable = 1;
    f.play_style = 1;
    f.defence_pos = defence;
    f.attack_pos = attack;
    f.kickoff_own = defence;
    f.kickoff_opp = defence;
    // Whichever slot is looked up, the same formation is found.
    for (auto &slot : world.self.formations)
        slot = &f;
    world.self.current_formation = &f;
    return f;
}

// A goalie scene overrides the role and plays as number 1, otherwise the player is number 7.
void build_choice_scene(const ChoiceScene &s)
{
    reset_test_world(1, s.goalie ? 1 : 7, s.goalie);
    place_self(s.self.x, s.self.y, 0.0);
    Formation &f = use_test_formation(s.goalie ? ROLE_G : s.role, s.self, s.self);
    f.passable = s.passable;
    f.pressing = s.pressing;
    world.self.stamina = s.stamina;
    place_ball(s.ball.x, s.ball.y);
    if (s.ball_unseen)
        empty_ball(world.field.ball);
    world.field.ball_situation = s.situation;
    world.field.ball_contested = s.contested;
    world.my_time = s.my_time;
    // Without a point of its own the scene uses the ball's position, even when the ball has been
    // emptied above.
    world.my_point = s.my_point_set ? s.my_point : s.ball;
    intercept_leaves_field = s.leaves_field;
    // Ties a described player to the world fields it fills; the references make each assignment in
    // the loop write into the world.
    struct Slot {
        const ScenePlayer &p;
        PlayerState *&ref;
        int &time;
        Vector2 &point;
        bool mate;
    };
    Slot slots[] = {{s.mate1, world.mate1, world.mate1_time, world.mate1_point, true},
                    {s.mate2, world.mate2, world.mate2_time, world.mate2_point, true},
                    {s.opp1, world.opp1, world.opp1_time, world.opp1_point, false}};
    // Mates and opponents share the counter and absent ones use no number: without mate1, mate2
    // gets 2 and opp1 gets 3.
    int unum = 2;
    for (Slot &k : slots) {
        k.ref = nullptr;
        k.time = k.p.time;
        k.point = {k.p.x, k.p.y};
        // An absent player keeps a null pointer and NO_TIME, but its point is still written.
        if (k.p.time == NO_TIME)
            continue;
        k.ref = k.mate ? &add_mate(unum, k.p.x, k.p.y) : &add_opp(unum, k.p.x, k.p.y);
        unum++;
    }
    world.decision.current_behaviour = s.current;
    // Comes last, so the ball and players were placed while the body direction was still 0.
    if (s.body_unknown)
        world.self.body_dir = DIR_ERR;
}
