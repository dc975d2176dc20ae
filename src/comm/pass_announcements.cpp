/*
 * Puts a pass into words for teammates and turns their words back into decisions. Sending picks a
 * wording from world.pass_exec or world.pass_plan according to whether a receiver and a target are
 * known, then hands the text to request_say. Reading a "Passing" say copies and parses the text,
 * stores target and through flag in world.heard, takes over passer and ball, and only then chooses
 * a behaviour, which depends on those stored values. A "Before pass" say is read piece by piece,
 * since its later parts may be missing.
 */
#include "comm/pass_announcements.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "comm/heard_reports.h"
#include "comm/teammate_info.h"
#include "init/server_params.h"
#include "skills/command_requests.h"
#include "skills/interception.h"
#include "world/body_model.h"
#include "world/geometry.h"
#include "world/kick_model.h"
#include "world/object_memory.h"
#include "world/world_queries.h"
#include "world/world_state.h"

namespace {

constexpr size_t ANNOUNCE_SIZE = 512;
constexpr double FORWARD_ZONE_X = -10.5;  // receivers beyond it trust the announced target

enum PassingForm : int { FORM_PLAYER_AT_POINT = 1, FORM_PLAYER = 2, FORM_POINT = 3, FORM_ALL = 4 };

// One heard "Passing" say; in an accepted message the fields its form does not carry are zero, so
// form has to be checked before receiver or target is used.
struct PassingMessage {
    int form;
    int through;
    unsigned passer;
    Vector2 passer_pos;
    unsigned receiver;
    Vector2 target;
    int time;
    Vector2 ball;
    Vector2 ball_vel;
};


bool is_me(unsigned unum) { return unum == static_cast<unsigned>(world.self.unum); }



// The ball's present velocity against its line of sight, zero while unknown.
PolarVector ball_velocity_rel()
{
    const BallState &b = world.field.ball;
    if (is_dir_err(b.vdir))
        return {0.0, 0.0};
    return {b.vel, b.vdir};
}

// The field velocity the ball gets from the kick waiting in the body slot.
Vector2 kicked_ball_velocity()
{
    const BallState &b = world.field.ball;
    const CommandSlot &slot = world.slots.body_slot;
    // vdir is measured from the line of sight but the kick direction from the body, so the
    // velocity is turned by b.dir before the two are added: vdir 0.2 with the ball at 0.5 becomes
    // 0.7.
    PolarVector w = polar_rotate(ball_velocity_rel(), b.dir);
    if (slot.type == CMD_KICK)
        w = polar_add({kick_acceleration(slot.kick_power), slot.kick_direction}, w);
    // The sum of roll and kick may exceed what the ball can reach, so only its length is cut and
    // the direction stays.
    if (w.dist > server_params.ball_speed_max)
        w.dist = server_params.ball_speed_max;
    return rel_vel_to_abs(polar_rotate(w, -b.dir), b.dir);
}

bool parse_passing(const char *text, PassingMessage &m)
{
    m = PassingMessage{};
    // The wordings part only after the passer's position, so each is tried in turn and accepted
    // only with its full number of conversions. Nine digits at most fit an int without overflow.
    int n = std::sscanf(text,
                        "Passing %9d from %9u (%32lf %32lf) to %9u at (%32lf %32lf). "
                        "Ball(%9d(%32lf %32lf)(%32lf %32lf))",
                        &m.through, &m.passer, &m.passer_pos.x, &m.passer_pos.y, &m.receiver,
                        &m.target.x, &m.target.y, &m.time, &m.ball.x, &m.ball.y, &m.ball_vel.x,
                        &m.ball_vel.y);
    if (n == 12) {
        m.form = FORM_PLAYER_AT_POINT;
    } else if (std::sscanf(text,
                           "Passing %9d from %9u (%32lf %32lf) to %9u. "
                           "Ball(%9d(%32lf %32lf)(%32lf %32lf))",
                           &m.through, &m.passer, &m.passer_pos.x, &m.passer_pos.y, &m.receiver,
                           &m.time, &m.ball.x, &m.ball.y, &m.ball_vel.x, &m.ball_vel.y) == 10) {
        m.form = FORM_PLAYER;
    } else if (std::sscanf(text,
                           "Passing %9d from %9u (%32lf %32lf) at (%32lf %32lf). "
                           "Ball(%9d(%32lf %32lf)(%32lf %32lf))",
                           &m.through, &m.passer, &m.passer_pos.x, &m.passer_pos.y, &m.target.x,
                           &m.target.y, &m.time, &m.ball.x, &m.ball.y, &m.ball_vel.x,
                           &m.ball_vel.y) == 11) {
        m.form = FORM_POINT;
    } else if (std::sscanf(text,
                           "Passing %9d from %9u (%32lf %32lf) to all. "
                           "Ball(%9d(%32lf %32lf)(%32lf %32lf))",
                           &m.through, &m.passer, &m.passer_pos.x, &m.passer_pos.y, &m.time,
                           &m.ball.x, &m.ball.y, &m.ball_vel.x, &m.ball_vel.y) == 9) {
        m.form = FORM_ALL;
    } else {
        return false;
    }
    return sane(m.passer_pos) && sane(m.target) && sane(m.ball) && sane(m.ball_vel);
}

void update_passer(unsigned passer, Vector2 pos)
{
    int unum = static_cast<int>(passer);
    PlayerState *rec = find_mate_record(unum, pos);
    // Stamina -1 means unknown and leaves room for a real value later. With the time of the latest
    // see, the heard position replaces only a record older than that see.
    if (rec)
        update_heard_player(world.field.see_time, unum, -1.0, pos, rec, 0);
}

void take_heard_ball(const PassingMessage &m)
{
    int conf = world.self.is_goalie ? 5 : 7;
    if (m.form == FORM_PLAYER_AT_POINT || m.form == FORM_POINT) {
        int reach = reach_cycles(abs_to_rel(m.target));
        if (reach > conf)
            conf = reach;
    }
    take_heard_ball(m.time, m.ball, m.ball_vel, conf, m.time < world.self.body_time);
}

void start_receive_pass()
{
    world.decision.current_behaviour = BH_RECEIVE_PASS;
    world.decision.redecide = 0;
    world.decision.cycles_since_decision = 0;
    world.heard.receive_wait = 10;
}

void start_fast_attacking()
{
    world.decision.current_behaviour = BH_FAST_ATTACKING;
    world.decision.redecide = 0;
    world.decision.cycles_since_decision = 0;
}

// The announced target tells the receiver how long the ball stays worth waiting for.
void trust_target_for_ball(Vector2 target)
{
    // Overwrites conf in both directions, so a target 3 cycles away cuts a ball kept for 7 to 3. A
    // player with ROLE_F does this anywhere, others only past FORWARD_ZONE_X with a known body
    // direction.
    if ((body_dir_known() && world.self.x > FORWARD_ZONE_X) || own_formation().role == ROLE_F)
        world.field.ball.conf = reach_cycles(abs_to_rel(target));
}

bool receiver_seen_with_ball(unsigned receiver)
{
    int t = world.field.see_time;
    if (world.field.ball.time != t)
        return false;
    for (int i = 0; i < world.field.view_ours; i++) {
        const PlayerState &p = world.field.mates[i];
        // The sign is tested before the cast, as an unknown number of -1 would otherwise become a
        // huge unsigned one. The record also has to date from the same see as the ball.
        if (p.unum >= 0 && static_cast<unsigned>(p.unum) == receiver && p.time == t)
            return true;
    }
    return false;
}

void react_to_passing(const PassingMessage &m)
{
    HeardPass &h = world.heard;
    switch (m.form) {
    case FORM_PLAYER_AT_POINT:
    case FORM_PLAYER:
        if (is_me(m.receiver)) {
            if (m.form == FORM_PLAYER_AT_POINT) {
                h.heard_target_valid = 1;
                trust_target_for_ball(m.target);
            }
            start_receive_pass();
            return;
        }
        if (receiver_seen_with_ball(m.receiver)) {
            h.heard_target_valid = 0;
            return;
        }
        // The pass is for someone else, so its target is dropped below; only a through pass makes
        // a ROLE_F player start fast attacking.
        if (h.heard_through && own_formation().role == ROLE_F)
            start_fast_attacking();
        h.heard_target_valid = 0;
        return;
    case FORM_POINT:
        if (!body_dir_known()) {
            h.heard_target_valid = 1;
            world.decision.current_behaviour = BH_SEARCH_BALL;
            return;
        }
        {
            PolarVector t = abs_to_rel(m.target);
            if (!nearest_mate_to_point(t, t.dist)) {
                h.heard_target_valid = 1;
                start_receive_pass();
                trust_target_for_ball(m.target);
                return;
            }
        }
        h.heard_target_valid = 0;
        if (h.heard_through && own_formation().role == ROLE_F)
            start_fast_attacking();
        return;
    default:
        h.heard_target_valid = 0;
        return;
    }
}

}  // namespace

int announce_pass(int fresh)
{
    const PassExecution &pe = world.pass_exec;
    const SelfState &me = world.self;
    const BallState &b = world.field.ball;
    Vector2 v = fresh ? kicked_ball_velocity() : rel_vel_to_abs(ball_velocity_rel(), b.dir);
    unsigned through = static_cast<unsigned>(pe.through);
    unsigned unum = static_cast<unsigned>(me.unum);
    unsigned receiver = static_cast<unsigned>(pe.receiver);
    char text[ANNOUNCE_SIZE];
    int n;
    // The wordings and their punctuation have to match the scan formats in parse_passing,
    // otherwise hearers do not recognise the say.
    if (pe.receiver != -1 && pe.target_known)
        n = std::snprintf(text, sizeof text,
                          "Passing %u from %2.2u (%7.3f %7.3f) to %2.2u at (%7.3f %7.3f). "
                          "Ball(%d(%7.3f %7.3f)(%7.3f %7.3f))",
                          through, unum, me.x, me.y, receiver, pe.global_target.x,
                          pe.global_target.y, me.body_time, b.x, b.y, v.x, v.y);
    else if (pe.receiver != -1)
        n = std::snprintf(text, sizeof text,
                          "Passing %u from %2.2u (%7.3f %7.3f) to %2.2u. "
                          "Ball(%d(%7.3f %7.3f)(%7.3f %7.3f))",
                          through, unum, me.x, me.y, receiver, me.body_time, b.x, b.y, v.x, v.y);
    else if (pe.target_known)
        n = std::snprintf(text, sizeof text,
                          "Passing %u from %2.2u (%7.3f %7.3f) at (%7.3f %7.3f). "
                          "Ball(%d(%7.3f %7.3f)(%7.3f %7.3f))",
                          through, unum, me.x, me.y, pe.global_target.x, pe.global_target.y,
                          me.body_time, b.x, b.y, v.x, v.y);
    else
        n = std::snprintf(text, sizeof text,
                          "Passing %u from %2.2u (%7.3f %7.3f) to all. "
                          "Ball(%d(%7.3f %7.3f)(%7.3f %7.3f))",
                          through, unum, me.x, me.y, me.body_time, b.x, b.y, v.x, v.y);
    if (n < 0)
        return 0;
    // Counted before the say is requested, so the counter drops by 5 even when request_say
    // refuses.
    world.decision.cycles_since_info -= 5;
    if (fresh)
        world.decision.announce_countdown = 2;
    return request_say(text);
}

int announce_before_pass()
{
    const PassPlan &plan = world.pass_plan;
    if (!plan.valid)
        return 0;
    const SelfState &me = world.self;
    unsigned unum = static_cast<unsigned>(me.unum);
    unsigned receiver = static_cast<unsigned>(plan.receiver);
    char text[ANNOUNCE_SIZE];
    int n;
    // A relative target cannot be turned into field coordinates without the body direction, so
    // only the numbers are said.
    if (!body_dir_known()) {
        if (plan.receiver != -1)
            n = std::snprintf(text, sizeof text, "Before pass from %u to %u ", unum, receiver);
        else
            n = std::snprintf(text, sizeof text, "Before pass from %u ", unum);
    } else {
        Vector2 t = rel_to_abs(plan.target);
        if (plan.receiver != -1)
            n = std::snprintf(text, sizeof text,
                              "Before pass from %u (%7.3f %7.3f) to %u (%7.3f %7.3f) ", unum, me.x,
                              me.y, receiver, t.x, t.y);
        else
            n = std::snprintf(text, sizeof text, "Before pass from %u (%7.3f %7.3f) to (%7.3f %7.3f) ",
                              unum, me.x, me.y, t.x, t.y);
    }
    if (n < 0)
        return 0;
    // Needs room for four letters and the terminator: n = 507 still fits in 512 bytes, 508 does
    // not, and a cut text gets no suffix.
    if (plan.through && static_cast<size_t>(n) + 4 < sizeof text)
        std::strcat(text, "OnGo");
    world.decision.cycles_since_info -= 5;
    return request_say(text);
}

int read_passing(const char *text, double)
{
    char buf[HEARD_TEXT_MAX + 1];
    PassingMessage m;
    if (!copy_heard(text, buf) || !parse_passing(buf, m))
        return 0;
    HeardPass &h = world.heard;
    if (m.form != FORM_ALL) {
        world.decision.cycles_since_info -= 5;
        h.heard_through = m.through == 1;
        if (m.form == FORM_PLAYER)
            h.heard_target_valid = 0;
        else
            h.heard_target = m.target;
    }
    if (body_dir_known())
        update_passer(m.passer, m.passer_pos);
    const BallState &b = world.field.ball;
    if (body_dir_known() && b.time != world.field.see_time && m.time > b.time)
        take_heard_ball(m);
    // Comes last, because trust_target_for_ball sets conf anew and take_heard_ball would overwrite
    // it if run afterwards.
    react_to_passing(m);
    return 1;
}

int read_before_pass(const char *text, double)
{
    char buf[HEARD_TEXT_MAX + 1];
    unsigned passer;
    if (!copy_heard(text, buf) || std::sscanf(buf, "Before pass from %9u", &passer) != 1)
        return 0;
    bool on_go = std::strstr(buf, "OnGo") != nullptr;
    world.decision.cycles_since_info += 5;

    const char *rest = buf;
    // The first bracket belongs to the passer's position; rest moves behind it so that the target
    // search further down does not find it again.
    if (const char *open = std::strchr(buf, '(')) {
        Vector2 pos;
        if (body_dir_known() && std::sscanf(open, "(%32lf %32lf)", &pos.x, &pos.y) == 2 && sane(pos))
            update_passer(passer, pos);
        rest = open + 1;
    }

    bool named = false;
    if (const char *to = std::strstr(rest, "to")) {
        unsigned receiver;
        // A bracket after "to" stops this scan, which marks a pass to a point rather than to a
        // number.
        if (std::sscanf(to, "to %9u", &receiver) == 1) {
            if (!is_me(receiver))
                return 1;
            named = true;
            if (on_go) {
                world.decision.current_behaviour = BH_RUN_FOR_ON_GO;
                world.decision.redecide = 0;
                world.decision.cycles_since_decision = 0;
            }
        }
        rest = to + 2;
    }

    if (!body_dir_known())
        return 1;
    const char *open = std::strchr(rest, '(');
    Vector2 target;
    if (!open || std::sscanf(open, "(%32lf %32lf)", &target.x, &target.y) != 2 || !sane(target))
        return 1;
    HeardPass &h = world.heard;
    h.heard_target = target;

    if (!named) {
        PolarVector t = abs_to_rel(target);
        // A mate takes the pass from me only when clearly nearer: with the point 20 away from me
        // he must be within 15 of it.
        if (nearest_mate_to_point(t, 0.75 * t.dist))
            return 1;
    }
    h.heard_target_valid = 1;
    h.heard_through = 0;
    if (named && on_go)
        return 1;  // already running onto the through ball
    world.decision.current_behaviour = BH_RECEIVE_PASS;
    world.decision.redecide = 1;
    world.decision.cycles_since_decision = 0;
    return 1;
}
