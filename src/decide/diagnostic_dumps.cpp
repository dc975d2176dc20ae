/*
 * Turns the current contents of the global world into readable text for the trace. Fixed formats
 * go through dump, while variable pieces are put together from small log_text, log_int and
 * log_polar calls, so one output line is often the work of several functions. log_field is the
 * composite: it calls log_self, log_ball, the player lists and the gates in turn, whereas the
 * other dumps can be called singly. Angles that go through dump are converted from radians to
 * degrees first. Calling a dump leaves the world as it was, except that log_player_summary resets
 * behaviour_target.
 */
#include "decide/diagnostic_dumps.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "decide/behaviour_table.h"
#include "log/log_stream.h"
#include "net/play_modes.h"

namespace {

// Counts the terminator too, so one dump call carries at most 1023 characters.
constexpr int DUMP_BUFFER_SIZE = 1024;

// One formatted piece of a dump into the trace, cut at the text operations' buffer size.
[[gnu::format(printf, 1, 2)]] void dump(const char *format, ...)
{
    char buf[DUMP_BUFFER_SIZE];
    // Leaves an empty string to log should vsnprintf fail before it writes anything.
    buf[0] = '\0';
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    log_text(buf);
}

double deg(double rad) { return rad_to_deg(rad); }


// Gives a printable word for an out-of-range width as well, so callers can pass the result
// straight to log_text.
const char *width_name(int width)
{
    switch (width) {
    case VIEW_NARROW: return "Narrow";
    case VIEW_NORMAL: return "Normal";
    case VIEW_WIDE: return "Wide";
    default: return "ERROR";
    }
}

const char *quality_name(int quality)
{
    switch (quality) {
    case VIEW_HIGH: return "High";
    case VIEW_LOW: return "Low";
    default: return "ERROR";
    }
}

// Adds no space or sign between the two parts, so the label has to bring its own "=".
void log_labelled_real(const char *label, double value)
{
    log_text(label);
    log_real(value);
    log_newline();
}

// "<unum> at <polar>" of a player the ball situation refers to, or "error" when there is none.
void log_situation_player(const PlayerState *p)
{
    if (!p) {
        log_text("error");
        return;
    }
    log_int(p->unum);
    log_text(" at ");
    log_polar({p->dist, p->dir});
}

// Words the ball situation as a phrase inside a line, without a newline. mate1 and opp1 may be
// null here, because log_situation_player tests them: with teammate 7 nearest the text starts
// "teammate #7 at", and with no mate1 it reads "teammate #error nearest to ball".
void log_situation_text()
{
    const PlayerState *m = world.mate1;
    const PlayerState *o = world.opp1;
    switch (world.field.ball_situation) {
    case BS_NOT_IN_MEMORY: log_text("not in memory"); break;
    case BS_CONTROL: log_text("i'm control ball"); break;
    case BS_NEAR: log_text("i'm near with ball"); break;
    case BS_MIDDLE: log_text("i'm on middle dist from ball"); break;
    case BS_FAR: log_text("i'm on far dist from ball"); break;
    case BS_ME_AND_TEAMMATE:
        log_text("i'm and teammate #");
        log_situation_player(m);
        log_text(" on same dist from ball");
        break;
    case BS_ME_AND_OPPONENT:
        log_text("i'm and opponent #");
        log_situation_player(o);
        log_text(" on same dist from ball");
        break;
    case BS_TEAMMATE_NEAREST:
        log_text("teammate #");
        log_situation_player(m);
        log_text(" nearest to ball");
        break;
    case BS_OPPONENT_NEAREST:
        log_text("opponent #");
        log_situation_player(o);
        log_text(" nearest to ball");
        break;
    case BS_OPPONENT_AND_TEAMMATE:
        log_text("opponent #");
        log_situation_player(o);
        log_text(" and teammate #");
        log_situation_player(m);
        log_text(" on same dist from ball");
        break;
    case BS_OPPONENT_AND_TWO_TEAMMATES: log_text("opponent and two teammates on same dist to ball"); break;
    case BS_UNKNOWN: log_text("unknown"); break;
    default: log_text("error"); break;
    }
}

// The label must end in an opening bracket, which the text after the number closes: " TM1(" and
// unum 7 give " TM1(7) at". It takes a reference, so the caller tests the pointer first.
void log_situation_mate(const char *label, const PlayerState &p, int time)
{
    log_text(label);
    log_int(p.unum);
    log_text(") at ");
    log_polar({p.dist, p.dir});
    log_text(" itime ");
    log_int(time);
    log_text(".");
}

// The array length is a template parameter, so one function serves both the mates and the
// opponents list.
template <std::size_t N>
void log_players(const std::array<PlayerState, N> &list)
{
    for (std::size_t i = 0; i < N; i++) {
        // Slots without a player are skipped but still counted, so the printed i is the real index
        // in the array and gaps in the numbers show the empty slots.
        if (list[i].time == TIME_EMPTY)
            continue;
        log_text("i=");
        log_int(static_cast<int>(i));
        log_text(" ");
        log_player(list[i]);
    }
}

// The label is printed even for an unknown gate; a label with nothing below it means that there is
// no record of that mark.
void log_gate_if_known(const char *label, int gate)
{
    log_text(label);
    const GateState &g = world.field.gates[gate];
    if (g.time != TIME_EMPTY)
        log_gate(g);
}

}  // namespace

// Builds the line from bracketed groups: Player with time and pose, then Ball, then Behave. A
// group or part whose data is unknown is left out, and the brackets still balance because each
// opening piece has its own closing text.
void log_player_summary(int n)
{
    const SelfState &me = world.self;
    const BallState &b = world.field.ball;
    dump("%i (Player (Time %i)", n, me.body_time);
    if (body_dir_known())
        dump("(Loc %5.2f %5.2f %5.2f)", me.x, me.y, deg(me.body_dir));
    log_text(")");
    if (b.time != TIME_EMPTY)
        dump("(Ball (Time %i)(Pos %5.2f %5.2f))", b.time, b.dist, deg(b.dir));
    // A null entry means the current behaviour has no row in the table; that case prints "(Behave
    // Unknown)" and no target.
    if (const BehaviourEntry *e = behaviour_entry(world.decision.current_behaviour)) {
        dump("(Behave (Name %s)", e->name);
        const PolarVector &t = world.behaviour_target;
        // A negative distance is the mark for "no target", the same value that the last line of
        // this function stores.
        if (t.dist >= 0)
            dump("(Target %5.2f %5.2f)", t.dist, deg(t.dir));
        log_text(")");
    } else {
        log_text("(Behave Unknown)");
    }
    log_text("\n");
    // Done after printing, and for an unknown behaviour too, so that a target not set again before
    // the next summary is omitted instead of being repeated as if it were current.
    world.behaviour_target = {-1, -1};
}

// Prints the whole field as a block between two dotted lines. For the ufos only the count is
// given, not the single players.
void log_field()
{
    const FieldState &f = world.field;
    log_text("................... Field at time = ");
    log_int(f.see_time);
    log_text(" ... mode=");
    log_int(f.play_mode);
    log_text(" ........\n");
    log_text("Agent->");
    log_self();
    log_text("Ball->");
    log_ball();
    log_text("Teammates: view_ours=");
    log_int(f.view_ours);
    log_newline();
    log_players(f.mates);
    log_text("Opponents: view_opps=");
    log_int(f.view_opps);
    log_newline();
    log_players(f.opps);
    log_text("Ufos: view_ufos=");
    log_int(f.view_ufos);
    log_newline();
    log_gate_if_known("Our central goalpost->\n", GATE_OUR);
    log_gate_if_known("Opponent left goalpost->\n", GATE_OPP_LEFT_POST);
    log_gate_if_known("Opponent central goalpost->\n", GATE_OPP);
    log_gate_if_known("Opponent right goalpost->\n", GATE_OPP_RIGHT_POST);
    log_text("Offside line = ");
    log_real(f.offside_line);
    log_newline();
    log_text("................... End field ...................\n");
}

void log_self()
{
    const SelfState &me = world.self;
    const DecisionState &d = world.decision;
    // Without a body direction the position and body angle are left out; the neck angle, speed and
    // stamina values are printed in both layouts.
    if (!body_dir_known())
        dump("Time:%i head=%5.2f vel(%5.2f, %5.1f) sta=%5.1f eff=%5.3f rec=%5.3f", me.body_time, deg(me.neck_angle),
             me.speed, deg(me.speed_dir), me.stamina, me.effort, me.recovery);
    else
        dump("Time:%i Loc(%5.1f,%5.1f,%5.1f) : head=%5.2f vel(%5.2f,%5.1f) sta=%5.1f eff=%5.3f rec=%5.3f", me.body_time,
             me.x, me.y, deg(me.body_dir), deg(me.neck_angle), me.speed, deg(me.speed_dir), me.stamina, me.effort,
             me.recovery);
    // The catch ban is printed for a goalie only.
    if (me.is_goalie) {
        log_text(" catchban = ");
        log_int(world.catch_ban_left);
    }
    log_text(" view(");
    log_text(width_name(me.view_width));
    log_text(", ");
    log_text(quality_name(me.view_quality));
    log_text("). WatchDog(");
    log_int(static_cast<int>(d.cycles_since_decision));
    log_text(", ");
    log_int(static_cast<int>(d.cycles_since_play_mode_change));
    log_text(")\n");
}

// The first time printed is that of the last see, the one inside the brackets is the ball record's
// own. Comparing them shows how old the record is: Time:120 with time=117 is three cycles behind.
void log_ball()
{
    const BallState &b = world.field.ball;
    int t = world.field.see_time;
    // With no ball record the position and speed are not printed, only the direction still held in
    // the record.
    if (b.time == TIME_EMPTY) {
        dump("Time:%i Ball not in memory, last dir=%5.1f.\n", t, deg(b.dir));
        return;
    }
    dump("Time:%i Loc(%5.1f,%5.1f) Vel(%5.1f,%5.1f) : (time=%i conf=%i view=%i dist=%5.1f dir=%5.1f vel=%5.2f "
         "vdir=%5.1f)\n",
         t, b.x, b.y, b.vx, b.vy, b.time, b.conf, b.view, b.dist, deg(b.dir), b.vel, deg(b.vdir));
}

void log_gate(const GateState &g)
{
    dump("Time %i : Gate(%5.1f,%5.1f) (time=%i view=%i dist=%5.1f dir=%5.1f vel=%5.2f vdir=%5.1f )\n",
         world.field.see_time, g.x, g.y, g.time, g.view, g.dist, deg(g.dir), g.vel, deg(g.vdir));
}

// Prints one record with its newline, so log_players can call it repeatedly and get one line per
// player. It does not test for an empty slot; log_players does that before the call.
void log_player(const PlayerState &p)
{
    // A negative unum is shown as #0, because a direct cast to unsigned would turn -1 into a huge
    // number.
    dump("Time %i : %s(#%u)(%5.1f,%5.1f) ( time=%i view=%i dist=%5.1f dir=%5.1f vel=%5.2f vdir=%5.1f fdir=%5.1f "
         "stamina=%5.1f)\n",
         world.field.see_time, p.goalie ? "Goalie" : "Player", static_cast<unsigned>(p.unum < 0 ? 0 : p.unum), p.x,
         p.y, p.time, p.view, p.dist, deg(p.dir), p.vel, deg(p.vdir), deg(p.fdir), p.stamina);
}

// Prints the formation line between a heading and a closing bar. Both appear even when
// current_formation is null, with a message in place of the values.
void log_task()
{
    log_text("[[[[[[[[[[[[ CURRENT TASK ]]]]]]]]]]]]]]]]\n");
    if (const Formation *f = world.self.current_formation) {
        log_text("Formation <");
        log_text(f->name);
        log_text(">\n");
        dump("Defence pos : ( %5.2f, %5.2f )\n", f->defence_pos.x, f->defence_pos.y);
        dump("Attack pos : ( %5.2f, %5.2f )\n", f->attack_pos.x, f->attack_pos.y);
        // A goalie's radii and shootable are the same fields as a field player's, shown under
        // other labels. Pressing, passable and play style are printed for field players only.
        if (world.self.is_goalie) {
            log_labelled_real("Rba =", f->active_radius);
            log_labelled_real("Rbp =", f->passive_radius);
            log_labelled_real("DeepParam(Shootable) =", f->shootable);
        } else {
            log_labelled_real("Active radius =", f->active_radius);
            log_labelled_real("Passive radius =", f->passive_radius);
            log_labelled_real("Pressing =", f->pressing);
            log_labelled_real("Passable =", f->passable);
            log_labelled_real("Shootable =", f->shootable);
            log_labelled_real("PlayStyle =", f->play_style);
        }
    } else {
        log_text("Null pointer detected.\n");
    }
    log_text("IIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIII\n");
}

// Writes one running line and no newline at its end, so whatever is logged next continues it.
void log_situation()
{
    const FieldState &f = world.field;
    // The name can be null, in which case "unknown" is printed instead.
    const char *mode = play_mode_name(f.play_mode);
    log_text("Time:");
    log_int(f.see_time);
    log_text(" playmode(");
    log_text(mode ? mode : "unknown");
    log_text("), Tms(");
    log_int(f.view_ours);
    log_text("), Opps(");
    log_int(f.view_opps);
    log_text("), Uns(");
    log_int(f.view_ufos);
    log_text(").");
    // The second teammate is nested under the first and is shown only together with it; the
    // opponent is tested separately.
    if (world.mate1) {
        log_situation_mate(" TM1(", *world.mate1, world.mate1_time);
        if (world.mate2)
            log_situation_mate(" TM2(", *world.mate2, world.mate2_time);
    }
    if (world.opp1)
        log_situation_mate(" OPP(", *world.opp1, world.opp1_time);
}

void log_behaviour()
{
    log_text("Time:");
    log_int(world.self.body_time);
    const BehaviourEntry *e = behaviour_entry(world.decision.current_behaviour);
    if (!e) {
        log_text(" ERROR: behave not found.\n");
        return;
    }
    log_text(" BEHAVIOUR->");
    log_text(e->name);
    // The describe function is optional. A behaviour without one gets just its name on the line.
    if (e->describe) {
        log_text(" : ");
        e->describe();
    }
    log_newline();
}

// Gives the ball relative to the player, then its intercept time, confidence and record time, and
// ends with the phrase from log_situation_text.
void log_ball_state()
{
    const BallState &b = world.field.ball;
    log_text("Time:");
    log_int(world.self.body_time);
    log_text(" ball at ");
    log_polar({b.dist, b.dir});
    log_text(" with vel ");
    log_polar({b.vel, b.vdir});
    // Field coordinates are added only when the body direction is known; the relative values
    // before them are printed either way.
    if (body_dir_known()) {
        log_text(" abs(");
        log_point({b.x, b.y});
        log_text(",");
        log_point({b.vx, b.vy});
        log_text(")");
    }
    log_text(" itime ");
    log_int(world.my_time);
    log_text(" and conf ");
    log_int(b.conf);
    log_text(" in time ");
    log_int(b.time);
    log_text(" and : ");
    log_situation_text();
    log_newline();
}

// Prints the arguments of every body command kind listed in the format, whatever the slot's type
// is. Only those that belong to the printed Command_ID describe the pending command. Powers and
// move coordinates go out unchanged, the angles in degrees.
void log_body_command()
{
    const CommandSlot &s = world.slots.body_slot;
    dump("Time:%u Command_ID = %u Args-> kick(%5.1f, %5.1f) dash(%5.1f) turn(%5.1f) move(%5.1f, %5.1f) "
         "catch(%5.1f)\n",
         static_cast<unsigned>(world.self.body_time), static_cast<unsigned>(s.type), s.kick_power,
         deg(s.kick_direction), s.dash_power, deg(s.turn_moment), s.move_x, s.move_y, deg(s.catch_direction));
}

// Like the body dump, this is stamped with the player's body_time, while the say and view dumps
// use the sent_time stored in their slot.
void log_neck_command()
{
    const CommandSlot &s = world.slots.neck_slot;
    dump("Time:%u Command_ID = %u Args-> turn(%5.1f)\n", static_cast<unsigned>(world.self.body_time),
         static_cast<unsigned>(s.type), deg(s.neck_angle));
}

// The text goes directly to log_text, which needs a terminated string, so memchr first looks for a
// terminator within the array. If there is none, the angle brackets are printed empty.
void log_say_command()
{
    const CommandSlot &s = world.slots.say_slot;
    dump("Time:%u Say -> <", static_cast<unsigned>(s.sent_time));
    // The text as it is, however long (the slot holds more than one dump buffer).
    if (std::memchr(s.say_text, '\0', sizeof s.say_text))
        log_text(s.say_text);
    log_text(">\n");
}

void log_view_command()
{
    const CommandSlot &s = world.slots.view_slot;
    log_text("Time:");
    log_int(s.sent_time);
    log_text(" ChangeView -> <");
    log_text(width_name(s.view_width));
    log_text(", ");
    log_text(quality_name(s.view_quality));
    log_text(">\n");
}

void log_counters(const CommandCounters &c)
{
    // This table fixes the printing order and ties each label to its counter index. A counter
    // without a row here is not printed.
    static constexpr struct {
        const char *label;
        int index;
    } order[] = {{" kick=", CNT_KICK},     {" dash=", CNT_DASH},          {" turn=", CNT_TURN},
                 {" turn_neck=", CNT_TURN_NECK}, {" catch=", CNT_CATCH}, {" change=", CNT_CHANGE_VIEW},
                 {" say=", CNT_SAY}};
    for (const auto &o : order) {
        log_text(o.label);
        log_int(static_cast<int>(c[o.index]));
    }
}

// Writes four bare numbers with neither label nor newline, so the caller names the timing and ends
// the line.
void log_timing(const TimingStats &t)
{
    log_text(" ");
    log_real(t.min);
    log_text(" / ");
    log_real(t.avg);
    log_text(" / ");
    log_real(t.max);
    log_text(" / ");
    log_real(t.dev);
}
