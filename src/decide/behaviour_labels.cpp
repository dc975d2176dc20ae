#include "decide/behaviour_labels.h"

#include <array>
#include <cstdio>

#include "decide/behaviour_table.h"
#include "init/team_config.h"
#include "log/label_file.h"
#include "net/play_modes.h"
#include "world/world_state.h"

namespace {

// In BallSituation order.
constexpr std::array<const char *, 13> situation_labels = {
    "not in memory",    "control",         "near",          "middle",
    "far",              "me and teammate", "me and opponent", "reserved",
    "teammate nearest", "opponent nearest", "opponent and teammate",
    "opponent and two teammates", "unknown",
};

// What the last line said, and the steps seen at the current game time: the server's clock
// stands still in the stopped modes, where the game log repeats the time, and the step count
// tells those cycles apart (-1: none yet at this time).
struct LabelState {
    int header_side;
    int header_unum;
    int time;
    int step;
    int behaviour;
    int play_mode;
    int situation;
    int written;
};

constexpr LabelState CLEAR = {0, 0, -1, 0, -1, -1, -1, 0};
LabelState last = CLEAR;

constexpr int LINE_SIZE = 128;

// A formatted line, cut as snprintf cut it (the longest team, player, behaviour, mode and
// situation texts fit with room to spare).
void append_line(const char *line, int n)
{
    if (n > 0)
        label_file_append(line, n < LINE_SIZE - 1 ? n : LINE_SIZE - 1);
}

void write_header()
{
    char line[LINE_SIZE];
    int n = std::snprintf(line, sizeof line, "labels\t1\t%s\t%c\t%d\t%s\n", team_config.team_name,
                          world.side == 2 ? 'r' : 'l', world.self.unum, world.self.name);
    append_line(line, n);
    last.header_side = world.side;
    last.header_unum = world.self.unum;
    last.written = 0;
}

}  // namespace

void reset_behaviour_labels() { last = CLEAR; }

const char *ball_situation_label(int situation)
{
    if (situation < 0 || situation >= static_cast<int>(situation_labels.size()))
        return "";
    return situation_labels[static_cast<std::size_t>(situation)];
}

void record_behaviour_label(BehaviourId running)
{
    if (!label_file_is_open())
        return;
    int t = world.self.body_time;
    int mode = world.field.play_mode;
    if (t != last.time) {
        last.time = t;
        last.step = -1;
    }
    // The game log has no show line before a kick-off, so those steps are not counted.
    if (mode != PM_BEFORE_KICK_OFF)
        last.step++;
    int step = last.step < 0 ? 0 : last.step;
    if (world.side != last.header_side || world.self.unum != last.header_unum)
        write_header();
    int situation = world.field.ball_situation;
    if (last.written && running == last.behaviour && mode == last.play_mode &&
        situation == last.situation)
        return;
    last.behaviour = running;
    last.play_mode = mode;
    last.situation = situation;
    last.written = 1;
    const char *mode_text = play_mode_name(mode);
    char line[LINE_SIZE];
    int n = std::snprintf(line, sizeof line, "%d\t%d\t%s\t%s\t%s\n", t, step,
                          behaviour_name(running), mode_text ? mode_text : "unknown",
                          ball_situation_label(situation));
    append_line(line, n);
}
