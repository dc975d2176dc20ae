#include "comm/teammate_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "comm/heard_reports.h"
#include "net/plain_scan.h"
#include "net/sensor_record.h"
#include "skills/command_requests.h"
#include "world/body_model.h"
#include "world/geometry.h"
#include "world/object_memory.h"

namespace {

constexpr std::size_t HEAD_SIZE = 512;
constexpr std::size_t BLOCK_SIZE = 64;
// Two below the say slot's 512; less when the "team cycle ?" prefix would otherwise cut the
// last piece on the wire.
constexpr std::size_t SAY_LIMIT = 510;

constexpr int OPP_REPORT_AGE = 5;
constexpr int MATE_REPORT_AGE = 3;
constexpr double REPORT_MAX_X = 54.5;
constexpr double REPORT_MAX_Y = 36.0;
constexpr Vector2 OFF_FIELD{105.0, 68.0};  // where a speaker without a position is looked up
constexpr double YOU_FIRST_POINT_RADIUS = 3.0;

// A say being built: text is terminated at len, and len does not pass limit, which may be below
// SAY_LIMIT when say_text_room() offers less.
struct SayText {
    char text[SAY_LIMIT + 1];
    std::size_t len;
    std::size_t limit;
};

SayText new_say_text()
{
    SayText s{};
    s.limit = std::min(SAY_LIMIT, static_cast<std::size_t>(say_text_room()));
    return s;
}

bool known_unum(int unum) { return unum >= 1 && unum <= 11; }
bool used(const PlayerState &p) { return p.time != TIME_EMPTY; }

// A piece formatted with snprintf into a buffer of `size`: appended whole or not at all.
bool append_piece(SayText &s, const char *piece, int n, std::size_t size)
{
    // snprintf returns the length it wanted, so n = 64 for a 64-byte block means the piece was cut
    // and is refused, as is one that would pass the limit: at 480 of 510, 30 characters fit and 31
    // do not.
    if (n < 0 || static_cast<std::size_t>(n) >= size || s.len + static_cast<std::size_t>(n) > s.limit)
        return false;
    std::memcpy(s.text + s.len, piece, static_cast<std::size_t>(n));
    s.len += static_cast<std::size_t>(n);
    s.text[s.len] = '\0';
    return true;
}

// Only a ball of this very see, with a known motion and nobody at it, is worth passing on.
bool ball_block_allowed()
{
    const BallState &b = world.field.ball;
    return b.time == world.field.see_time && world.self.body_time - b.time <= 1 && !is_dir_err(b.vdir) &&
           world.field.ball_contested == 0 && b.vel_known && body_dir_known();
}

bool append_ball_block(SayText &s)
{
    const BallState &b = world.field.ball;
    char block[BLOCK_SIZE];
    int n = std::snprintf(block, sizeof block, "( %d %c %6.2f %6.2f %6.2f %6.2f )", b.time, 'B', b.x, b.y, b.vx, b.vy);
    return append_piece(s, block, n, sizeof block);
}

bool reportable(const PlayerState &p, int max_age)
{
    // An empty record is ruled out before its time is used in the subtraction. With max_age 3 and
    // a see at 100, a player from 97 is reported and one from 96 is not.
    return used(p) && world.field.see_time - p.time <= max_age && known_unum(p.unum) &&
           std::fabs(p.x) <= REPORT_MAX_X && std::fabs(p.y) <= REPORT_MAX_Y;
}

bool append_player_block(SayText &s, const PlayerState &p, char team)
{
    char block[BLOCK_SIZE];
    // Team and role letters are written without a gap, so the reader gets them as one word of two:
    // "TG" is a goalie of the speaker's team.
    int n = std::snprintf(block, sizeof block, "( %d %c%c %d %6.2f %6.2f %6.2f )", p.time, team, p.goalie ? 'G' : 'P',
                          p.unum, p.x, p.y, p.stamina);
    return append_piece(s, block, n, sizeof block);
}

// false when a block did not fit: the message ends there.
bool append_players(SayText &s, const PlayerState *records, int count, int max_age, char team)
{
    for (int i = 0; i < count; i++)
        if (reportable(records[i], max_age) && !append_player_block(s, records[i], team))
            return false;
    return true;
}

bool hear_direction_absent(double direction) { return std::fabs(direction - SEE_NO_DIR) < 0.001; }

struct BallBlock {
    int time;
    char letter[3];
    Vector2 pos;
    Vector2 vel;
};

// Scans " ( time letter x y vx vy"; the number of items read.
int scan_ball_block(const char *text, BallBlock &b)
{
    b = BallBlock{};
    PlainScan s = plain_scan(text);
    BallBlock f{};
    plain_space(s);
    plain_literal(s, "(");
    plain_int(s, 9, f.time);
    plain_word(s, 2, f.letter);
    plain_real(s, 32, f.pos.x);
    plain_real(s, 32, f.pos.y);
    plain_real(s, 32, f.vel.x);
    plain_real(s, 32, f.vel.y);
    if (s.ok) {
        b = f;
        return 6;
    }
    // A scan that neither succeeded nor was refused is undecided, and sscanf settles it; its count
    // tells the callers how much was read, and below 6 the block is not used.
    if (s.refused)
        return 0;
    return std::sscanf(text, " ( %9d %2s %32lf %32lf %32lf %32lf", &b.time, b.letter, &b.pos.x, &b.pos.y, &b.vel.x,
                       &b.vel.y);
}

void read_info_block(const char *block)
{
    int time, unum;
    char kind[3] = {};
    double x, y, stamina;
    PlainScan s = plain_scan(block);
    plain_space(s);
    plain_literal(s, "(");
    plain_int(s, 9, time);
    plain_word(s, 2, kind);
    plain_int(s, 9, unum);
    plain_real(s, 32, x);
    plain_real(s, 32, y);
    plain_real(s, 32, stamina);
    // The kind letter decides: T and O lead to the player lists, while a ball's B fails the test
    // even if the numbers scanned, and the block is read again as a ball.
    if ((s.ok || (!s.refused && std::sscanf(block, " ( %9d %2s %9d %32lf %32lf %32lf", &time, kind, &unum, &x, &y, &stamina) == 6)) &&
        (kind[0] == 'T' || kind[0] == 'O')) {
        Vector2 pos{x, y};
        if (!sane(pos) || !sane(stamina))
            return;
        PlayerState *rec = kind[0] == 'T' ? find_mate_record(unum, pos) : find_opp_record(unum, pos);
        if (rec)
            update_heard_player(time, unum, stamina, pos, rec, kind[1] == 'G');
        return;
    }
    BallBlock b;
    if (scan_ball_block(block, b) != 6 || !sane(b.pos) || !sane(b.vel))
        return;
    const SelfState &me = world.self;
    // At body time 100 a newer ball from 99 is taken and moved on one cycle, one from 100 is taken
    // as it is, and one from 98 is dropped. The goalie does not take a ball this way.
    if (b.time > world.field.ball.time && body_dir_known() && !me.is_goalie && b.time >= me.body_time - 1)
        take_heard_ball(b.time, b.pos, b.vel, 7, b.time < me.body_time);
}

void update_info_speaker(int time, int speaker, Vector2 pos, double stamina, double direction)
{
    if (!known_unum(speaker) || !sane(pos) || !sane(stamina))
        return;
    PlayerState *rec = find_mate_record(speaker, pos);
    if (!rec)
        return;
    const FieldState &f = world.field;
    // Has to be asked before time is written below, since a used record is told from an empty one
    // by its time.
    if (!used(*rec))
        rec->fdir = DIR_ERR;  // a new record: where the speaker faces is not known
    rec->time = time > f.see_time ? f.see_time : world.self.body_time;
    rec->unum = speaker;
    rec->x = pos.x;
    rec->y = pos.y;
    PolarVector rel = abs_to_rel(pos);
    rec->dist = rel.dist;
    // The distance comes from the announced position, but the direction from where the say was
    // heard, given in degrees.
    rec->dir = normalize_angle(deg_to_rad(direction));
    rec->vel = 0.0;
    rec->vdir = DIR_ERR;
    rec->vx = 0.0;
    rec->vy = 0.0;
    rec->stamina = stamina;
}

// A call to the ball is for open play. At a stoppage the set play's own choice says who goes:
// sent to the still ball from here, the taker would kick it in without his look round.
void set_behaviour_now(BehaviourId id)
{
    if (world.field.play_mode == PM_PLAY_ON)
        world.decision.current_behaviour = id;
}

}  // namespace

int announce_you_first(const PlayerState &mate)
{
    const SelfState &me = world.self;
    unsigned see_time = static_cast<unsigned>(world.field.see_time);
    unsigned unum = static_cast<unsigned>(me.unum);
    SayText s = new_say_text();
    char head[HEAD_SIZE];
    int n;
    if (body_dir_known())
        n = std::snprintf(head, sizeof head, "YouFirst(%u) from %2.2u (%6.2f %6.2f %6.2f) stm(%6.2f) to ", see_time,
                          unum, me.x, me.y, me.body_dir, me.stamina);
    else
        n = std::snprintf(head, sizeof head, "YouFirst(%u) from %2.2u stm(%6.2f) to ", see_time, unum, me.stamina);
    char addressee[BLOCK_SIZE];
    int m;
    if (mate.unum != -1)
        m = std::snprintf(addressee, sizeof addressee, "%d ", mate.unum);
    else if (body_dir_known())
        m = std::snprintf(addressee, sizeof addressee, "(%6.2f %6.2f) ", mate.x, mate.y);
    else
        return 0;
    if (!append_piece(s, head, n, sizeof head))
        return 0;
    if (append_piece(s, addressee, m, sizeof addressee) && ball_block_allowed())
        append_ball_block(s);
    return request_say(s.text);
}

int announce_info()
{
    if (!body_dir_known())
        return 0;
    const SelfState &me = world.self;
    const FieldState &f = world.field;
    SayText s = new_say_text();
    char head[HEAD_SIZE];
    int n = std::snprintf(head, sizeof head, "Info(%u) from %2.2u (%6.2f %6.2f %6.2f) stm(%6.2f) * ",
                          static_cast<unsigned>(f.see_time), static_cast<unsigned>(me.unum), me.x, me.y, me.body_dir,
                          me.stamina);
    if (!append_piece(s, head, n, sizeof head))
        return 0;
    // The order is the priority: ball, opponents, mates. The first block that does not fit ends
    // the say, while a ball not allowed is merely skipped.
    if ((!ball_block_allowed() || append_ball_block(s)) &&
        append_players(s, f.opps.data(), f.view_opps, OPP_REPORT_AGE, 'O'))
        append_players(s, f.mates.data(), f.view_ours, MATE_REPORT_AGE, 'T');
    return request_say(s.text);
}

int read_info(const char *text, double direction)
{
    // The direction places the speaker's record and the body direction converts positions, so
    // without either the whole say is left unread.
    if (hear_direction_absent(direction) || !body_dir_known())
        return 0;
    char buf[HEARD_TEXT_MAX + 1];
    if (!copy_heard(text, buf))
        return 0;
    unsigned time, speaker;
    Vector2 pos;
    double body_dir, stamina;
    PlainScan s = plain_scan(buf);
    plain_literal(s, "Info(");
    plain_unsigned(s, 9, time);
    plain_literal(s, ")");
    plain_space(s);
    plain_literal(s, "from");
    plain_unsigned(s, 9, speaker);
    plain_space(s);
    plain_literal(s, "(");
    plain_real(s, 32, pos.x);
    plain_real(s, 32, pos.y);
    plain_real(s, 32, body_dir);
    plain_literal(s, ")");
    plain_space(s);
    plain_literal(s, "stm(");
    plain_real(s, 32, stamina);
    if (!s.ok && (s.refused || std::sscanf(buf, "Info(%9u) from %9u (%32lf %32lf %32lf) stm(%32lf)", &time, &speaker, &pos.x,
                             &pos.y, &body_dir, &stamina) < 6))
        return 0;
    update_info_speaker(static_cast<int>(time), static_cast<int>(speaker), pos, stamina, direction);
    compact_lists();

    if (char *p = std::strchr(buf, '*')) {
        p++;
        // Blocks end at their ')'; a tail without one is a text cut on the way, not a report.
        while (char *close = std::strchr(p, ')')) {
            *close = '\0';
            // The bracket was replaced by a terminator, so the scan cannot run into the next
            // block; this is why a writable copy is walked.
            read_info_block(p);
            p = close + 1;
        }
        compact_lists();
    }
    return 1;
}

int read_you_first(const char *text, double direction)
{
    if (hear_direction_absent(direction))
        return 0;
    char buf[HEARD_TEXT_MAX + 1];
    if (!copy_heard(text, buf))
        return 0;
    unsigned time_u, speaker_u;
    if (std::sscanf(buf, "YouFirst(%9u) from %9u", &time_u, &speaker_u) < 2)
        return 0;
    int time = static_cast<int>(time_u);
    int speaker = static_cast<int>(speaker_u);
    const SelfState &me = world.self;
    const BallState &ball = world.field.ball;
    // Who saw the ball in a recent see of its own knows better than the speaker.
    bool follow = !(ball.time == world.field.see_time && ball.time >= me.body_time - 1);

    // The first bracket is certain to exist, as the scan above matched "YouFirst("; the second one
    // tells the two heads apart by the character before it, a space for a position and m for
    // "stm(".
    const char *second = std::strchr(std::strchr(buf, '(') + 1, '(');
    if (!second)
        return 1;
    const char *after_head;
    if (second[-1] == ' ') {
        Vector2 pos;
        double body_dir, stamina;
        if (std::sscanf(second, "(%32lf %32lf %32lf) stm(%32lf) to ", &pos.x, &pos.y, &body_dir, &stamina) == 4 &&
            body_dir_known() && sane(pos) && sane(stamina)) {
            PlayerState *rec = find_mate_record(speaker, pos);
            if (rec)
                update_heard_player(time, speaker, stamina, pos, rec, 0);
        }
        after_head = second;
    } else if (second[-1] == 'm' && second - buf >= 3) {
        const char *stm = second - 3;  // the 's' of "stm("
        double stamina;
        if (std::sscanf(stm, "stm(%32lf) to ", &stamina) != 1)
            return 1;
        if (body_dir_known() && sane(stamina)) {
            PlayerState *rec = find_mate_record(speaker, OFF_FIELD);
            if (rec && used(*rec))
                rec->stamina = stamina;
            else if (rec)
                compact_lists();  // a record made for nothing: drop it again
        }
        after_head = stm;
    } else {
        return 1;
    }

    const char *to = std::strstr(after_head, "to ");
    if (!to)
        return 1;
    const char *p = to + 3;
    Vector2 point;
    int named;
    if (*p == '(' && std::sscanf(p, "(%32lf %32lf) ", &point.x, &point.y) == 2) {
        if (body_dir_known() && sane(point) && vec_distance(point, {me.x, me.y}) < YOU_FIRST_POINT_RADIUS && follow)
            set_behaviour_now(BH_SEE_BALL);
    } else if (std::sscanf(p, "%9d", &named) == 1 && named == me.unum && follow) {
        set_behaviour_now(BH_INTERCEPT_BALL);
    }

    // Skips the addressee's own bracket when he is given as a point, so the next one found opens
    // the ball block.
    const char *open = std::strchr(*p == '(' ? p + 1 : p, '(');
    // Without a usable ball block the next step is to look for the ball, which replaces the
    // intercept chosen just above.
    if (!open || !body_dir_known()) {
        if (follow)
            set_behaviour_now(BH_SEE_BALL);
        return 1;
    }
    if (!follow)
        return 1;
    BallBlock b;
    if (scan_ball_block(open, b) < 6) {
        set_behaviour_now(BH_SEE_BALL);
        return 1;
    }
    if (b.letter[0] != 'B' || !sane(b.pos) || !sane(b.vel))
        return 1;
    // Only a ball exactly one cycle old is moved on: at body time 100 that is 99, while 98 or 100,
    // if newer than mine, is stored unchanged.
    if (b.time > ball.time && !me.is_goalie)
        take_heard_ball(b.time, b.pos, b.vel, 7, b.time >= me.body_time - 1 && b.time < me.body_time);
    return 1;
}

void update_heard_player(int time, int unum, double stamina, Vector2 pos, PlayerState *rec, int goalie)
{
    if (!rec)
        return;
    // A number outside 1 to 11 is stored as unknown, and a number already known is not replaced.
    int n = known_unum(unum) ? unum : -1;
    bool was_empty = rec->time == TIME_EMPTY;
    if (was_empty || rec->unum == -1)
        rec->unum = n;
    if (was_empty) {
        rec->fdir = DIR_ERR;
        rec->vdir = DIR_ERR;
        rec->vx = 0.0;
        rec->vy = 0.0;
        rec->vel = 0.0;
        rec->goalie = goalie;
    } else if (rec->goalie == 0) {
        rec->goalie = goalie;
    }
    // -1 marks an unknown stamina, compared with a tolerance; a known value in a used record is
    // kept.
    if (was_empty || std::fabs(rec->stamina + 1.0) < 0.001)
        rec->stamina = stamina;
    // Strictly older only: a record from 100 keeps its place against a report from 100 and yields
    // to one from 101. The velocity stays untouched.
    if (rec->time < time) {
        rec->time = time;
        rec->x = pos.x;
        rec->y = pos.y;
        PolarVector rel = abs_to_rel(pos);
        rec->dist = rel.dist;
        rec->dir = rel.dir;
    }
}
