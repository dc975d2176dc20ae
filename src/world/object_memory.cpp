/*
 * Turns the entries of a see into remembered records of the ball, goal marks and players in
 * world.field, and drops or joins records that no longer fit. Entries go through
 * fold_in_see_object first; post_process_see must follow, because it sets see_time, joins
 * duplicates and restores compact lists. A record is empty when its time is TIME_EMPTY, and loops
 * over the view_* counts rely on used records standing first. Reports heard from others get their
 * record through find_mate_record and find_opp_record.
 */
#include "world/object_memory.h"

#include <algorithm>
#include <cmath>

#include "decide/ball_situation.h"
#include "init/server_params.h"
#include "world/ball_control.h"
#include "world/geometry.h"

namespace {

// Cycles since the last sighting (counted against the previous see) after which a record goes.
constexpr int GATE_MEMORY = 25;
constexpr int MATE_MEMORY = 23;
constexpr int OPP_MEMORY = 20;
constexpr int UFO_MEMORY = 25;

// advance_objects takes one off at each call and empties the ball at zero, so an unseen ball lasts
// until the seventh call, or the fifth for the goalie.
constexpr int FIELD_BALL_CONF = 7;
constexpr int GOALIE_BALL_CONF = 5;
constexpr double FELT_DISTANCE = 3.0;  // nearer objects are expected to be seen in any direction
constexpr double HALF_VIEW_ANGLE[] = {0.3490658503988659, 0.7417649320975901, 1.5271630954950384};
constexpr double MERGE_RADIUS_PER_CYCLE = 1.5;  // times player_speed_max
constexpr int MERGE_CYCLES_MAX = 5;
constexpr double TOUCH_SPEED_CHANGE = 0.3;            // beyond the kick and motion noise
constexpr double TOUCH_SPEED_SLACK_PER_METRE = 0.02;  // the see's distance change is coarser far off
constexpr double REPORT_RADIUS = 2.0;  // times player_speed_max

struct PlayerList {
    PlayerState *records;
    int capacity;
    int16_t *count;
};

PlayerList mates_list() { return {world.field.mates.data(), MAX_MATES, &world.field.view_ours}; }
PlayerList opps_list() { return {world.field.opps.data(), MAX_OPPS, &world.field.view_opps}; }
PlayerList ufos_list() { return {world.field.ufos.data(), MAX_UFOS, &world.field.view_ufos}; }

bool used(const PlayerState &p) { return p.time != TIME_EMPTY; }
bool known_unum(int unum) { return unum >= 1 && unum <= 11; }

// A forgotten goal mark keeps its fixed position.
void forget_gate(GateState &g) { g.time = TIME_EMPTY; }

int in_view(double dir)
{
    int width = std::clamp(world.self.view_width, 0, 2);
    return std::fabs(normalize_angle(dir - world.self.neck_angle)) < HALF_VIEW_ANGLE[width];
}

PlayerState *first_empty(PlayerList l)
{
    for (int i = 0; i < l.capacity; i++)
        if (!used(l.records[i]))
            return &l.records[i];
    return nullptr;
}

// Grows with the age of the older of the two sightings: at 2 cycles it is 3 times
// player_speed_max, and from 5 on it stays at 7.5 times. At age 0 it is 0 and the strict
// comparison in find_near_record matches nothing, which keeps two players of the same current see
// apart.
double merge_radius(int record_time, int t)
{
    int a = world.self.body_time - std::min(record_time, t);
    return server_params.player_speed_max * MERGE_RADIUS_PER_CYCLE * std::min(a, MERGE_CYCLES_MAX);
}

PlayerState *find_near_record(PlayerState *records, int count, Vector2 p, int t)
{
    for (int i = 0; i < count; i++) {
        PlayerState &r = records[i];
        if (used(r) && vec_distance({r.x, r.y}, p) < merge_radius(r.time, t))
            return &r;
    }
    return nullptr;
}

// Velocity (against the line of sight) from the distance and direction changes of an entry.
bool velocity_from_changes(const SeeObject &e, double &vel, double &vdir)
{
    if (is_near(e.distance_change, SEE_NO_DIST))
        return false;
    const SelfState &me = world.self;
    double d = deg_to_rad(e.direction);
    double a = normalize_angle(me.speed_dir - d);
    // The seen changes are relative to the moving own body, so its velocity is added back: x along
    // the line of sight, y across it. Running at 0.5 straight towards an object whose distance
    // changes by -0.5 gives x = 0, an object at rest.
    double x = e.distance_change + std::cos(a) * me.speed;
    double y = std::sin(a) * me.speed + deg_to_rad(e.direction_change) * e.distance;
    vel = std::sqrt(x * x + y * y);
    vdir = std::atan2(y, x);
    return true;
}

// Ball velocity from its position at the previous see and now, corrected by the own movement.
bool ball_velocity_from_positions(PolarVector prev, PolarVector cur, int t)
{
    const ServerParams &s = server_params;
    const FieldState &snap = world.previous_field;
    const SelfState &me = world.self;
    BallState &b = world.field.ball;
    if (is_dir_err(prev.dir) || is_dir_err(cur.dir))
        return false;
    bool direction_only = false;
    // Positions give a speed only over exactly one cycle. Over another gap a far ball still yields
    // a direction while b.vel keeps its value; for a near one the method gives up.
    if (t - snap.see_time != 1 || snap.see_time < 1) {
        if (snap.ball.dist < FELT_DISTANCE)
            return false;
        direction_only = true;
    }
    if (snap.ball.time != snap.see_time)
        return false;
    double moved = me.speed / s.player_decay;
    PolarVector own{moved, me.speed_dir};
    const CommandSlot &last = me.last_body_command;
    double r = 0.0;
    // A moving body turns less than the moment asks: moment 1.0 with moved 0.4 and inertia_moment
    // 5 gives 1.0 / 3.0, about 0.33. A measured turn replaces this estimate.
    if (snap.see_time == last.sent_time && last.type == CMD_TURN)
        r = last.turn_moment / (std::fabs(moved) * s.inertia_moment + 1.0);
    if (world.measured_turn_valid)
        r = world.measured_turn;
    if (last.type == CMD_MOVE)
        return false;

    // Brings the old position into the present body frame: the turn comes off first, then the own
    // displacement, which is given in that frame. The flag is tested after each step because the
    // next checked operation clears it.
    prev.dir = normalize_angle(prev.dir - r);
    if (world.geometry_error)
        return false;
    prev = polar_sub(prev, own);
    if (world.geometry_error)
        return false;
    PolarVector q = polar_sub(cur, prev);
    if (world.geometry_error)
        return false;
    // The ball rolled q.dist in the past cycle; one decay gives its speed now. The direction is
    // then taken against the line of sight, as vdir is stored.
    q.dist *= s.ball_decay;
    q.dir = normalize_angle(q.dir - cur.dir);
    if (world.geometry_error)
        return false;
    if (!direction_only)
        b.vel = q.dist;
    b.vdir = q.dir;
    return true;
}

// A ball seen moving otherwise than its remembered motion explains, away from where my own kick
// or a collision with me could have pushed it, was touched by another player: whoever put it
// into play from a set play may play it again (touching it before anyone else, after a dash,
// is a free-kick fault). The measured change of a far ball is coarser, hence the slack.
void note_touch_by_another(const BallState &before, const BallState &now, int t)
{
    const ServerParams &s = server_params;
    if (world.decision.set_play_taker != TAKER_IN_PLAY || before.time < t - 2 || is_dir_err(before.vdir) ||
        !now.vel_known)
        return;
    double near_me = s.kickable_margin + s.player_speed_max;
    if (before.dist < near_me || now.dist < near_me)
        return;
    double change = std::hypot(now.vx - before.vx, now.vy - before.vy);
    // For a ball 20 m away the change must exceed 0.3 + 0.02 * 20 = 0.7.
    if (change > TOUCH_SPEED_CHANGE + TOUCH_SPEED_SLACK_PER_METRE * now.dist)
        world.decision.set_play_taker = TAKER_NONE;
}

void fold_in_ball(const SeeObject &e, int t)
{
    const ServerParams &s = server_params;
    FieldState &f = world.field;
    const FieldState &snap = world.previous_field;
    BallState &b = f.ball;

    bool was_in_memory = b.time != TIME_EMPTY;
    const BallState before = b;
    if (!was_in_memory && f.play_mode == PM_PLAY_ON)
        world.decision.redecide = 1;
    bool was_controllable = was_in_memory && ball_is_controllable();

    b.vel_known = 0;
    bool has_dist = !is_near(e.direction, SEE_NO_DIR);
    if (has_dist) {
        b.dist = e.distance;
        b.dir = deg_to_rad(e.direction);
    } else {
        // An entry lacking a direction carries the angle in its distance field.
        b.dist = UNKNOWN_DIST;
        b.dir = deg_to_rad(e.distance);
    }
    if (f.just_reset) {
        b.vel = 0.0;
        b.vdir = 0.0;
    } else if (has_dist) {
        if (velocity_from_changes(e, b.vel, b.vdir)) {
            b.vel_known = 1;
        } else if (snap.ball.time != TIME_EMPTY &&
                   ball_velocity_from_positions({snap.ball.dist, snap.ball.dir}, {b.dist, b.dir}, t)) {
            b.vel_known = 1;
        } else {
            // The old velocity cannot explain a ball that was that far: its motion is unknown.
            double bound = is_dir_err(snap.ball.vdir) ? s.ball_speed_max : snap.ball.vel;
            // With a speed of 1.0 and a ball last at 5 m, 4.0 < 5 holds and the motion becomes
            // unknown; at 3.5 m the old velocity is kept.
            if (bound + 3.0 < snap.ball.dist) {
                b.vel = 0.0;
                b.vdir = DIR_ERR;
            }
        }
    }
    b.vel = std::clamp(b.vel, 0.0, s.ball_speed_max);
    if (body_dir_known()) {
        Vector2 p = rel_to_abs({b.dist, b.dir});
        Vector2 v = rel_vel_to_abs({b.vel, b.vdir}, b.dir);
        b.x = p.x;
        b.y = p.y;
        b.vx = v.x;
        b.vy = v.y;
        if (was_in_memory && has_dist)
            note_touch_by_another(before, b, t);
    }
    b.time = t;
    b.conf = world.self.is_goalie ? GOALIE_BALL_CONF : FIELD_BALL_CONF;
    if (!was_controllable && ball_is_controllable() &&
        world.decision.current_behaviour != BH_GOALIE_AFTER_CATCH_BALL)
        world.decision.redecide = 1;
    b.view = 1;

    // A second see in one cycle that puts the ball farther than it can have rolled: rethink.
    if (body_dir_known() && f.see_time == t && f.see_since_prediction && snap.ball.time != snap.see_time) {
        double jump = vec_distance({b.x, b.y}, {snap.ball.x, snap.ball.y});
        if (jump > s.ball_speed_max * (t - snap.ball.time))
            world.decision.redecide = 1;
    }
}

void update_gate(GateState &g, const SeeObject &e, int t)
{
    g.time = t;
    // SEE_NO_DIR means that the angle sits in the distance field; -1 then stands for the missing
    // distance.
    if (e.direction == SEE_NO_DIR) {
        g.dist = -1.0;
        g.dir = deg_to_rad(e.distance);
    } else {
        g.dist = e.distance;
        g.dir = deg_to_rad(e.direction);
    }
    g.vel = g.vdir = g.vx = g.vy = 0.0;
    g.view = 1;
}

void fold_in_goal(const SeeObject &e, int t)
{
    if (e.detail != 1 && e.detail != 2)
        return;
    int ours = e.detail == world.side;
    update_gate(world.field.gates[ours ? GATE_OUR : GATE_OPP], e, t);
}

void fold_in_flag(const SeeObject &e, int t)
{
    // Only the posts of the opponent goal are remembered; the keys depend on the side.
    int left_post = world.side == 1 ? 15 : 14;
    int right_post = world.side == 1 ? 16 : 13;
    if (e.detail == left_post)
        update_gate(world.field.gates[GATE_OPP_LEFT_POST], e, t);
    else if (e.detail == right_post)
        update_gate(world.field.gates[GATE_OPP_RIGHT_POST], e, t);
}

void update_player_record(const SeeObject &e, PlayerState &r, int t)
{
    // Serves new and known records alike. An entry with a different number discards the reported
    // stamina, but the record keeps its own number; a stamina of -1 means that none is known.
    if (!used(r)) {
        r = PlayerState{};
        r.stamina = -1.0;
        r.unum = e.unum;
    } else if (r.unum != e.unum) {
        r.stamina = -1.0;
    }
    r.time = t;
    // A goalie mark, once set, is cleared here only by an entry with identified set, so a vague
    // sighting cannot erase it.
    if (r.goalie == 0 || e.identified)
        r.goalie = e.goalie;
    if (!known_unum(r.unum))
        r.unum = -1;
    if (is_near(e.direction, SEE_NO_DIR)) {
        r.dist = UNKNOWN_DIST;
        r.dir = deg_to_rad(e.distance);
    } else {
        r.dist = e.distance;
        r.dir = deg_to_rad(e.direction);
    }
    if (world.field.just_reset) {
        r.vel = 0.0;
        r.vdir = 0.0;
    } else {
        velocity_from_changes(e, r.vel, r.vdir);
    }
    double vmax = server_params.player_speed_max;
    r.vel = std::clamp(r.vel, -vmax, vmax);
    r.fdir = deg_to_rad(e.body_direction);  // 3600 becomes DIR_ERR
    if (body_dir_known()) {
        Vector2 p = rel_to_abs({r.dist, r.dir});
        Vector2 v = rel_vel_to_abs({r.vel, r.vdir}, r.dir);
        r.x = p.x;
        r.y = p.y;
        r.vx = v.x;
        r.vy = v.y;
    }
    r.view = 1;
}

// Finds a record for a player not matched by number. With a known team this is an empty one even
// if a near record exists, as merge_by_proximity can join them later. With the team unknown, a
// near opponent is tried first, then a near teammate, then the unknown list. A full list drops the
// entry.
void place_new_player(const SeeObject &e, int team, int t)
{
    FieldState &f = world.field;
    PlayerState *r = nullptr;
    if (team == 1) {
        if ((r = first_empty(mates_list())))
            f.view_ours++;
    } else if (team == -1) {
        if ((r = first_empty(opps_list())))
            f.view_opps++;
    } else {
        if (!is_near(e.distance, SEE_NO_DIST) && !is_near(e.direction, SEE_NO_DIR) && body_dir_known()) {
            Vector2 p = rel_to_abs({e.distance, deg_to_rad(e.direction)});
            r = find_near_record(f.opps.data(), f.view_opps, p, t);
            if (!r)
                r = find_near_record(f.mates.data(), f.view_ours, p, t);
        }
        if (!r && (r = first_empty(ufos_list())))
            f.view_ufos++;
    }
    if (r)
        update_player_record(e, *r, t);
}

void fold_in_player(const SeeObject &e, int t)
{
    if (world.clock_stopped && e.unum == -1)
        return;
    int team = e.detail;
    if (e.unum != -1) {
        if (e.goalie && team == 0 && body_dir_known())
            team = rel_to_abs({e.distance, deg_to_rad(e.direction)}).x > 0 ? -1 : 1;
        if (team == 1 || team == -1) {
            PlayerList l = team == 1 ? mates_list() : opps_list();
            if (e.goalie)
                for (int i = 0; i < l.capacity; i++)
                    l.records[i].goalie = 0;  // there is one goalie per team
            for (int i = 0; i < l.capacity; i++) {
                if (used(l.records[i]) && l.records[i].unum == e.unum) {
                    update_player_record(e, l.records[i], t);
                    return;
                }
            }
        }
    }
    place_new_player(e, team, t);
}

// A mate seen at 100 survives a see time of 123 and goes at 124. Records with just a direction go
// at once. The holes left behind need compact_lists afterwards.
void forget_old_players(PlayerList l, int memory, int t0)
{
    for (int i = 0; i < l.capacity; i++) {
        PlayerState &p = l.records[i];
        if (used(p) && (is_near(p.dist, UNKNOWN_DIST) || t0 - p.time > memory))
            empty_player(p);
    }
}

// Appends at index view_opps, so the opponent list must be compact beforehand, which
// post_process_see arranges. Unknown players beyond the free places are dropped, and the unknown
// list is empty afterwards.
void move_ufos_to_opps()
{
    FieldState &f = world.field;
    for (PlayerState &u : f.ufos) {
        if (used(u) && f.view_opps <= MAX_OPPS - 1) {
            PlayerState &o = f.opps[f.view_opps++];
            o = u;
            o.team_uncertain = 1;
            o.goalie = 0;
        }
        empty_player(u);
    }
    f.view_ufos = 0;
}

void merge_list(PlayerList l, bool numbered)
{
    int count = *l.count;
    for (int i = 0; i < count; i++) {
        PlayerState &a = l.records[i];
        if (!used(a))
            continue;
        // Looks only at later records, so a pair is tested once, and passes a.time so that the
        // older sighting sets the radius.
        PlayerState *q = find_near_record(l.records + i + 1, count - i - 1, {a.x, a.y}, a.time);
        if (!q)
            continue;
        if (!numbered) {
            empty_player(a.time <= q->time ? a : *q);
            continue;
        }
        // Read before either record is emptied, so that the surviving one inherits a goalie mark
        // from either.
        int goalie = a.goalie || q->goalie;
        PlayerState *kept;
        if (q->unum != -1) {
            if (a.unum == -1) {
                kept = q;
                empty_player(a);
            } else if (a.unum != q->unum) {
                continue;  // two different players standing close
            } else if (a.time <= q->time) {
                kept = q;
                empty_player(a);
            } else {
                kept = &a;
                empty_player(*q);
            }
        } else if (q->time >= a.time) {
            // The newer sighting has no number and inherits it: number 7 seen at 100 and an
            // unnumbered player at 103 become number 7 at the newer position.
            q->unum = a.unum;
            kept = q;
            empty_player(a);
        } else {
            kept = &a;
            empty_player(*q);
        }
        kept->goalie = goalie;
    }
}

void merge_by_proximity()
{
    merge_list(mates_list(), true);
    merge_list(opps_list(), true);
    merge_list(ufos_list(), false);
}

// From here view means that the object ought to be visible given the neck angle and view width,
// not that it was seen; forget_unseen relies on that.
void refresh_view_flags()
{
    FieldState &f = world.field;
    f.ball.view = in_view(f.ball.dir);
    for (GateState &g : f.gates)
        g.view = in_view(g.dir);
    for (PlayerList l : {mates_list(), opps_list(), ufos_list()})
        for (int i = 0; i < l.capacity; i++)
            if (used(l.records[i]))
                l.records[i].view = in_view(l.records[i].dir);
}

// Objects that should have been in this see but were not are gone.
void forget_unseen()
{
    FieldState &f = world.field;
    const FieldState &snap = world.previous_field;
    BallState &b = f.ball;
    // A near ball is expected whatever its direction, but only if the previous see also had it
    // within 3 m; one that has just come close by prediction is not dropped on this ground.
    bool felt = b.dist < FELT_DISTANCE && snap.ball.time != TIME_EMPTY && snap.ball.dist < FELT_DISTANCE;
    if ((b.view || felt) && b.time != f.see_time)
        empty_ball(b);
    if (b.time == TIME_EMPTY)
        b.vdir = DIR_ERR;
    for (GateState &g : f.gates)
        if ((g.view || g.dist < FELT_DISTANCE) && g.time != f.see_time)
            forget_gate(g);
    for (PlayerList l : {mates_list(), opps_list(), ufos_list()}) {
        for (int i = 0; i < l.capacity; i++) {
            PlayerState &p = l.records[i];
            if (used(p) && (p.view || p.dist < FELT_DISTANCE) && p.time != f.see_time)
                empty_player(p);
        }
    }
    compact_lists();
}

// The newer of two records with one number survives, and on equal times the later in the list.
// Numbers outside 1 to 11 are not compared, so unnumbered players remain separate.
void remove_duplicate_numbers(PlayerList l)
{
    for (int i = 0; i < l.capacity; i++) {
        PlayerState &a = l.records[i];
        if (!used(a) || !known_unum(a.unum))
            continue;
        for (int j = i + 1; j < l.capacity; j++) {
            PlayerState &b = l.records[j];
            if (!used(b) || b.unum != a.unum)
                continue;
            if (a.time <= b.time) {
                empty_player(a);
                break;
            }
            empty_player(b);
        }
    }
}

// Fills holes at the front with used records from the back: A, -, B, -, C becomes A, C, B, -, -.
// The order changes, so an index or pointer into the list may name another player afterwards.
void compact_list(PlayerList l)
{
    int lo = 0, hi = l.capacity - 1;
    for (;;) {
        while (lo < l.capacity && used(l.records[lo]))
            lo++;
        while (hi >= 0 && !used(l.records[hi]))
            hi--;
        if (lo >= hi)
            break;
        l.records[lo] = l.records[hi];
        empty_player(l.records[hi]);
    }
    int n = 0;
    for (int i = 0; i < l.capacity; i++)
        n += used(l.records[i]);
    *l.count = static_cast<int16_t>(n);
}

// A new, still empty record at the end of the list for the reader of a report to fill.
PlayerState *append_record(PlayerList l)
{
    PlayerState &r = l.records[(*l.count)++];
    empty_player(r);
    return &r;
}

}  // namespace

void forget_old()
{
    FieldState &f = world.field;
    int t0 = f.see_time;
    if (f.ball.time == TIME_EMPTY)
        f.ball.vdir = DIR_ERR;
    for (GateState &g : f.gates)
        if (g.time != TIME_EMPTY && t0 - g.time > GATE_MEMORY)
            forget_gate(g);
    forget_old_players(mates_list(), MATE_MEMORY, t0);
    forget_old_players(opps_list(), OPP_MEMORY, t0);
    forget_old_players(ufos_list(), UFO_MEMORY, t0);
    compact_lists();
}

void fold_in_see_object(const SeeObject &entry, int t)
{
    switch (entry.kind) {
    case OBJ_BALL: fold_in_ball(entry, t); break;
    case OBJ_PLAYER: fold_in_player(entry, t); break;
    case OBJ_GOAL: fold_in_goal(entry, t); break;
    case OBJ_FLAG: fold_in_flag(entry, t); break;
    default: break;  // lines were used by the localisation
    }
}

// Call once all entries of the see of time t are folded in. The lists are compacted first because
// the following steps index by count, and again after the stages that empty records.
void post_process_see(int t)
{
    FieldState &f = world.field;
    compact_lists();
    move_ufos_to_opps();
    if (body_dir_known())
        merge_by_proximity();
    world.prediction_done = 0;
    // Must precede forget_unseen, which takes a record with a different time as missed by this
    // see.
    f.see_time = t;
    f.just_reset = 0;
    f.see_since_prediction = 1;
    f.heard_update = 0;
    compact_lists();
    // The stored view angles describe this see only if it belongs to the current body cycle and no
    // view change was sent; otherwise objects outside the true view would be forgotten.
    if (f.see_time == world.self.body_time && !world.view_change_sent) {
        refresh_view_flags();
        forget_unseen();
    }
    remove_duplicate_numbers(mates_list());
    remove_duplicate_numbers(opps_list());
    compact_lists();
    analyse_ball_situation(0);  // the decision step stores its own result and speaks
}

void compact_lists()
{
    compact_list(mates_list());
    compact_list(opps_list());
    compact_list(ufos_list());
}

// An unknown number (-1) is matched by position only.
PlayerState *find_mate_record(int unum, Vector2 pos)
{
    const SelfState &me = world.self;
    double radius = REPORT_RADIUS * server_params.player_speed_max;
    // The own player is not kept among the mates, so a report with the own number or a place
    // within the radius of the own position is refused.
    if (unum == me.unum || vec_distance(pos, {me.x, me.y}) < radius)
        return nullptr;
    PlayerList l = mates_list();
    for (int i = 0; i < *l.count; i++) {
        PlayerState &m = l.records[i];
        if (used(m) && ((unum != -1 && m.unum == unum) || vec_distance(pos, {m.x, m.y}) < radius))
            return &m;
    }
    return *l.count < l.capacity ? append_record(l) : nullptr;
}

PlayerState *find_opp_record(int unum, Vector2 pos)
{
    double radius = REPORT_RADIUS * server_params.player_speed_max;
    PlayerList l = opps_list();
    for (int i = 0; i < *l.count; i++) {
        PlayerState &o = l.records[i];
        // With see_time 100, a record from 97 refuses the report and one from 96 accepts it. The
        // search ends at the first match either way.
        if (used(o) && ((unum != -1 && o.unum == unum) || vec_distance(pos, {o.x, o.y}) < radius))
            return std::abs(world.field.see_time - o.time) < 4 ? nullptr : &o;  // own sighting wins
    }
    return *l.count < l.capacity ? append_record(l) : nullptr;
}
