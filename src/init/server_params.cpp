/*
 * Fills the global server_params at start-up and offers the rounding of seen distances.
 * load_server_params sets defaults, overwrites them from server.conf through a table of names,
 * addresses and types, and then lets derive_values convert the result to the units used inside.
 * That conversion works in place, so it must run exactly once per load and after the last line is
 * read; set_defaults restores file units at the start of each load. Bad lines are reported and
 * skipped, leaving the earlier value.
 */
#include "init/server_params.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "geometry/vector2.h"
#include "init/config_lines.h"
#include "log/log_stream.h"

ServerParams server_params;

namespace {

constexpr int LINE_SIZE = 2048;   // 2047 characters and the zero
// read_value's "%32s" must stay one below this size, to leave room for the zero.
constexpr int STRING_SIZE = 33;   // a string parameter's buffer, as the names'
// The cycle timer arms three simulator steps in int microseconds; longer steps are cut to this.
constexpr int LONGEST_STEP_MS = INT_MAX / 3000;

// The table rows take their addresses through this name. A row's type must match its member,
// because read_value casts the untyped pointer by that type alone.
ServerParams &s = server_params;

// server.conf names, in the order the file format lists them; the empty row ends the table.
const ServerParamEntry param_table[] = {
    {"goal_width", &s.goal_width, PARAM_REAL},
    {"player_size", &s.player_size, PARAM_REAL},
    {"player_decay", &s.player_decay, PARAM_REAL},
    {"player_weight", &s.player_weight, PARAM_REAL},
    {"player_speed_max", &s.player_speed_max, PARAM_REAL},
    {"player_rand", &s.player_rand, PARAM_REAL},
    {"stamina_max", &s.stamina_max, PARAM_REAL},
    {"stamina_inc_max", &s.stamina_inc_max, PARAM_REAL},
    {"recover_dec_thr", &s.recover_dec_thr, PARAM_REAL},
    {"recover_min", &s.recover_min, PARAM_REAL},
    {"recover_dec", &s.recover_dec, PARAM_REAL},
    {"effort_dec_thr", &s.effort_dec_thr, PARAM_REAL},
    {"effort_min", &s.effort_min, PARAM_REAL},
    {"effort_dec", &s.effort_dec, PARAM_REAL},
    {"effort_inc_thr", &s.effort_inc_thr, PARAM_REAL},
    {"effort_inc", &s.effort_inc, PARAM_REAL},
    {"inertia_moment", &s.inertia_moment, PARAM_REAL},
    {"ball_size", &s.ball_size, PARAM_REAL},
    {"ball_decay", &s.ball_decay, PARAM_REAL},
    {"ball_weight", &s.ball_weight, PARAM_REAL},
    {"ball_speed_max", &s.ball_speed_max, PARAM_REAL},
    {"ball_rand", &s.ball_rand, PARAM_REAL},
    {"dash_power_rate", &s.dash_power_rate, PARAM_REAL},
    {"kick_power_rate", &s.kick_power_rate, PARAM_REAL},
    {"kickable_margin", &s.kickable_margin, PARAM_REAL},
    {"ckick_margin", &s.ckick_margin, PARAM_REAL},
    {"control_radius", &s.control_radius, PARAM_REAL},
    {"catch_probability", &s.catch_probability, PARAM_REAL},
    {"catchable_area_l", &s.catchable_area_l, PARAM_REAL},
    {"catchable_area_w", &s.catchable_area_w, PARAM_REAL},
    {"catch_ban_cycle", &s.catch_ban_cycle, PARAM_INT},
    {"min_catch_angle", &s.min_catch_angle, PARAM_REAL},
    {"max_catch_angle", &s.max_catch_angle, PARAM_REAL},
    {"goalie_max_moves", &s.goalie_max_moves, PARAM_INT},
    {"quantize_step", &s.quantize_step, PARAM_REAL},
    {"maxpower", &s.maxpower, PARAM_REAL},
    {"minpower", &s.minpower, PARAM_REAL},
    {"maxmoment", &s.maxmoment, PARAM_REAL},
    {"minmoment", &s.minmoment, PARAM_REAL},
    {"maxneckmoment", &s.maxneckmoment, PARAM_REAL},
    {"minneckmoment", &s.minneckmoment, PARAM_REAL},
    {"maxneckang", &s.maxneckang, PARAM_REAL},
    {"minneckang", &s.minneckang, PARAM_REAL},
    {"wind_dir", &s.wind_dir, PARAM_REAL},
    {"wind_force", &s.wind_force, PARAM_REAL},
    {"half_time", &s.half_time, PARAM_INT},
    {"port", &s.port, PARAM_INT},
    {"simulator_step", &s.simulator_step, PARAM_INT},
    {"send_step", &s.send_step, PARAM_INT},
    {"recv_step", &s.recv_step, PARAM_INT},
    {"say_msg_size", &s.say_msg_size, PARAM_INT},
    {"use_offside", &s.use_offside, PARAM_ON_OFF},
    {"drop_ball_time", &s.drop_ball_time, PARAM_INT},
    {"server_silence", &s.server_silence, PARAM_INT},
    {"server_silence_before_kick_off", &s.server_silence_before_kick_off, PARAM_INT},
    {"", nullptr, PARAM_INT},
};

void set_defaults()
{
    // Clears whatever an earlier load left. The values below are in the units of server.conf,
    // degrees and milliseconds; fields without a line here keep what ServerParams{} gives them.
    s = ServerParams{};
    s.goal_width = 14.02;
    s.player_size = 0.3;
    s.player_decay = 0.4;
    s.player_speed_max = 1.0;
    s.player_rand = 0.1;
    s.stamina_max = 4000;
    s.stamina_inc_max = 45;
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
    s.ball_speed_max = 2.7;
    s.ball_rand = 0.05;
    s.kickable_margin = 1.085;
    s.ckick_margin = 1.0;
    s.catch_probability = 1.0;
    s.catchable_area_l = 2.0;
    s.catchable_area_w = 1.0;
    s.catch_ban_cycle = 5;
    s.min_catch_angle = -90;
    s.max_catch_angle = 90;
    s.quantize_step = 0.1;
    s.maxpower = 100;
    s.minpower = -100;
    s.maxmoment = 180;
    s.minmoment = -180;
    s.maxneckmoment = 180;
    s.minneckmoment = -180;
    s.maxneckang = 90;
    s.minneckang = -90;
    s.simulator_step = 100;
    s.send_step = 150;
    s.recv_step = 10;
    s.say_msg_size = 512;
    s.drop_ball_time = 100;
    s.server_silence = 5000;
    s.server_silence_before_kick_off = 60000;
}

// Clamps before multiplying, so the product cannot overflow. The limit is 715827 ms: three such
// steps make 2147481000 microseconds, just under INT_MAX. The default step of 100 becomes 100000.
int step_in_us(int ms)
{
    if (ms > LONGEST_STEP_MS)
        ms = LONGEST_STEP_MS;
    if (ms < -LONGEST_STEP_MS)
        ms = -LONGEST_STEP_MS;
    return ms * 1000;
}

void derive_values()
{
    s.simulator_step = step_in_us(s.simulator_step);
    s.send_step = step_in_us(s.send_step);
    s.recv_step = step_in_us(s.recv_step);
    // The server tests the true distance against this sum, unquantised: a ball seen at the
    // quantised 1.1 may lie anywhere from 1.05 to 1.16 and is out of reach beyond 1.085.
    s.kickable_margin = s.ball_size + s.player_size + s.kickable_margin;
    // Takes both radii off the distance between centres: with the default sizes, 2.0 in the file
    // becomes 2.0 - 0.385 = 1.615.
    s.control_radius -= s.player_size + s.ball_size;
    // A new angle parameter has to join this list, or it stays in degrees while the code computes
    // in radians.
    for (double *angle : {&s.maxmoment, &s.minmoment, &s.maxneckang, &s.minneckang, &s.maxneckmoment,
                          &s.minneckmoment, &s.min_catch_angle, &s.max_catch_angle, &s.wind_dir})
        *angle = deg_to_rad(*angle);
}

// The text after the line's first word (empty when the line has only that word).
const char *value_text(const char *line)
{
    // Skips leading blanks, then the name. The result still starts with the blank after it, which
    // strtol, strtod and sscanf pass over themselves.
    const char *p = line + std::strspn(line, " \t\n\v\f\r");
    p += std::strcspn(p, " \t\n\v\f\r");
    return p;
}

// Reads the row's value from the line; false when the line holds no value of its type.
bool read_value(const ServerParamEntry &row, const char *line)
{
    const char *text = value_text(line);
    switch (row.type) {
    case PARAM_INT: {
        char *end;
        // Text after the number is ignored, so "12.7" gives 12. Where long is wider than int, a
        // value such as 3000000000 is cut to INT_MAX below instead of wrapping.
        long v = std::strtol(text, &end, 10);
        if (end == text)
            return false;
        *static_cast<int *>(row.value) = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
        return true;
    }
    case PARAM_REAL: {
        char *end;
        double v = std::strtod(text, &end);
        if (end == text)
            return false;
        *static_cast<double *>(row.value) = v;
        return true;
    }
    // The name alone switches the flag on; any text after it is not read.
    case PARAM_FLAG:
        *static_cast<int *>(row.value) = 1;
        return true;
    case PARAM_STRING: {
        char word[STRING_SIZE];
        if (std::sscanf(text, "%32s", word) != 1)
            return false;
        // Copies the whole buffer, so the target of a string row must hold at least STRING_SIZE
        // bytes.
        std::memcpy(row.value, word, sizeof word);
        return true;
    }
    case PARAM_ON_OFF: {
        char word[4];
        // Three characters are enough to tell "on" from longer words: "once" is read as "onc" and
        // counts as off, like everything else that is not exactly "on".
        if (std::sscanf(text, "%3s", word) != 1)
            return false;
        *static_cast<int *>(row.value) = std::strcmp(word, "on") == 0;
        return true;
    }
    }
    return false;
}

void report_illegal_line(int line_number, const char *what)
{
    report_error("init", __LINE__, "Illegal line(");
    std::fprintf(stderr, "%d) :%s", line_number, what);
}

}  // namespace

double quantize_distance(double d, double quantize_step)
{
    // Written as a negation so that a NaN step is caught along with zero and negative ones, before
    // the division.
    if (!(quantize_step > 0))
        return d;  // no quantisation step: the distance as it is
    // Rounds on a logarithmic scale, so the error grows with distance, then to 0.1 m. For d = 20
    // and step 0.1, ln 20 = 2.996 gives 30 steps, exp(3.0) = 20.09, and the result is 20.1. The
    // tiny addend keeps the logarithm finite at distance 0, which comes out as 0.
    double steps = std::rint(std::log(d + 1e-10) / quantize_step);
    return std::rint(std::exp(steps * quantize_step) / 0.1) * 0.1;
}

int load_server_params()
{
    set_defaults();
    std::FILE *file = std::fopen("server.conf", "r");
    // On this path derive_values has not run, so the parameters hold unconverted defaults and the
    // caller must take the 1 as a failure.
    if (!file) {
        std::perror("load server cfg .");
        return 1;
    }
    char line[LINE_SIZE];
    // Comments and empty lines are counted too, so a reported number matches the line in the file.
    for (int line_number = 1; read_config_line(file, line, sizeof line); ++line_number) {
        if (line[0] == '#' || line[0] == '\n')
            continue;
        // Makes "port: 6000", "port:6000" and "port 6000" read alike. Colons inside a value turn
        // into blanks as well.
        for (char *c = line; (c = std::strchr(c, ':')); ++c)
            *c = ' ';
        char name[64];
        // Fails on a line of nothing but blanks, which the test for an empty line above lets
        // through.
        if (std::sscanf(line, "%63s", name) != 1) {
            report_illegal_line(line_number, line);
            continue;
        }
        // Ends at the row with the null address. A name not in the table is passed over silently,
        // and when a name occurs twice the later line wins.
        for (const ServerParamEntry *row = param_table; row->value; ++row) {
            if (std::strcmp(row->name, name) != 0)
                continue;
            if (!read_value(*row, line))
                report_illegal_line(line_number, row->name);
            break;
        }
    }
    std::fclose(file);
    // Waits for the whole file because the radii are built from the ball and player sizes, which
    // may stand on any line.
    derive_values();
    return 0;
}
