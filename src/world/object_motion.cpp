// Advancing the remembered objects by one cycle at each sense_body.
#include <cmath>

#include "init/server_params.h"
#include "world/ball_control.h"
#include "world/geometry.h"
#include "world/kick_model.h"
#include "world/object_memory.h"

namespace {

bool usable(const PlayerState *p) { return p && p->time != TIME_EMPTY; }

bool needs_advance(int time, int stale) { return time != world.field.see_time || stale; }

// One cycle of an object's motion as seen from the own body, which moved by m and turned by turn.
// Works on the common fields of the ball, gate and player records.
template <class Record>
void advance_object(Record &o, PolarVector m, double decay, double turn)
{
    const ServerParams &s = server_params;
    if (is_dir_err(o.dir))
        return;
    if (std::fabs(o.dist - UNKNOWN_DIST) < 0.001) {  // only a direction is known
        o.dir = normalize_angle(o.dir - turn);
        o.vel = 0.0;
        o.vdir = DIR_ERR;
        return;
    }
    bool body_known = !is_dir_err(world.self.body_dir);
    bool has_vel = !is_dir_err(o.vdir);
    PolarVector v = has_vel ? PolarVector{o.vel, o.vdir} : PolarVector{0.0, 0.0};
    Vector2 w = has_vel ? Vector2{o.vx, o.vy} : Vector2{0.0, 0.0};

    // The kick of the cycle just ended still sits in the body slot.
    const CommandSlot &cmd = world.slots.body_slot;
    bool kicked = cmd.type == CMD_KICK && std::fabs(decay - s.ball_decay) < 0.001 && ball_is_controllable();
    if (kicked) {
        PolarVector k{kick_acceleration(cmd.kick_power), normalize_angle(cmd.kick_direction)};
        v = polar_add(v, polar_rotate_back(k, o.dir));
        if (v.dist > s.ball_speed_max)
            v.dist = s.ball_speed_max;
        if (body_known)
            w = rel_vel_to_abs(v, o.dir);
    }

    double old_dir = o.dir;
    PolarVector b{0.0, 0.0};
    if (body_known) {
        o.x += w.x;
        o.y += w.y;
        PolarVector r = abs_to_rel({o.x, o.y});
        o.dist = r.dist;
        o.dir = r.dir;
    } else {
        b = {v.dist, normalize_angle(v.dir + o.dir)};
        PolarVector rel = polar_sub({o.dist, o.dir}, m);
        rel = polar_add(rel, b);
        rel = polar_rotate_back(rel, turn);
        o.dist = rel.dist;
        o.dir = rel.dir;
        Vector2 p = rel_to_abs(rel);
        o.x = p.x;
        o.y = p.y;
    }

    if (!has_vel) {
        o.vel = 0.0;
        o.vdir = DIR_ERR;
        o.vx = o.vy = 0.0;
        return;
    }
    if (body_known) {
        o.vx = w.x * decay;
        o.vy = w.y * decay;
        // Slow objects keep their speed and only follow the change of the line of sight. A ball
        // kicked this cycle takes the kick's outcome: from rest it is not kept still, and one
        // our kick stopped does not keep the speed it had before.
        if (kicked || v.dist > s.player_rand) {
            PolarVector r = abs_vel_to_rel({o.vx, o.vy}, o.dir);
            o.vel = r.dist;
            o.vdir = r.dir;
        } else {
            o.vdir = normalize_angle(o.vdir - (o.dir - old_dir));
        }
    } else {
        PolarVector r = polar_rotate_back(polar_rotate_back(b, turn), o.dir);
        o.vel = r.dist * decay;
        o.vdir = r.dir;
        Vector2 vv = rel_vel_to_abs({o.vel, o.vdir}, o.dir);
        o.vx = vv.x;
        o.vy = vv.y;
    }
}

}  // namespace

void advance_ball(PolarVector m, double turn)
{
    int was_controllable = ball_is_controllable();
    advance_object(world.field.ball, m, server_params.ball_decay, turn);
    if (!was_controllable && ball_is_controllable() && !world.self.is_goalie)
        world.decision.redecide = 1;
}

void advance_objects(PolarVector m, double turn, int stale)
{
    const ServerParams &s = server_params;
    FieldState &f = world.field;
    BallState &ball = f.ball;

    // A ball at a player's feet moves with that player.
    PlayerState *carrier = nullptr;
    PolarVector offset{0.0, 0.0};
    if (ball.time != TIME_EMPTY && needs_advance(ball.time, stale)) {
        bool fresh = ball.time == f.see_time && f.see_since_prediction;
        if (world.opp1_time == 0 && !fresh && usable(world.opp1))
            carrier = world.opp1;
        else if (world.mate1_time == 0 && !fresh && usable(world.mate1))
            carrier = world.mate1;
        if (carrier)
            offset = polar_sub({ball.dist, ball.dir}, {carrier->dist, carrier->dir});
        else
            advance_ball(m, turn);
    }
    if (ball.time != TIME_EMPTY && --ball.conf <= 0)
        empty_ball(ball);

    for (int g : {GATE_OPP, GATE_OPP_LEFT_POST, GATE_OPP_RIGHT_POST, GATE_OUR}) {
        GateState &gate = f.gates[g];
        if (gate.time == TIME_EMPTY || !needs_advance(gate.time, stale))
            continue;
        advance_object(gate, m, 0.0, turn);
        gate.vel = gate.vdir = gate.vx = gate.vy = 0.0;
    }
    for (int i = 0; i < f.view_ours; i++) {
        PlayerState &p = f.mates[i];
        if (p.time == TIME_EMPTY || !needs_advance(p.time, stale))
            continue;
        if (p.stamina >= 0.0) {
            p.stamina += s.stamina_inc_max;
            if (p.stamina >= s.stamina_max)
                p.stamina = -1.0;  // recovered beyond what a report told
        }
        advance_object(p, m, s.player_decay, turn);
        p.fdir = p.vdir;
    }
    for (int i = 0; i < f.view_opps; i++)
        if (f.opps[i].time != TIME_EMPTY && needs_advance(f.opps[i].time, stale))
            advance_object(f.opps[i], m, s.player_decay, turn);
    for (int i = 0; i < f.view_ufos; i++)
        if (f.ufos[i].time != TIME_EMPTY && needs_advance(f.ufos[i].time, stale))
            advance_object(f.ufos[i], m, s.player_decay, turn);

    if (carrier) {
        PolarVector p = polar_add({carrier->dist, carrier->dir}, offset);
        ball.dist = p.dist;
        ball.dir = p.dir;
        ball.vdir = DIR_ERR;
    }
}
