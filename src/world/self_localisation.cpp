/*
 * Works out the agent's own pose from one see message and passes the seen objects on to the object
 * memory. Directions other than those of lines are first turned from head-relative to
 * body-relative; then a line gives the body direction and the flags, averaged by weight, give the
 * position. The flag step relies on both earlier ones, so the order matters. The pose is written
 * straight into world.self, which is why the caller saves it first and puts it back when
 * localising fails.
 */
#include "world/self_localisation.h"

#include <cmath>

#include "net/landmarks.h"
#include "world/geometry.h"
#include "world/object_memory.h"
#include "world/world_state.h"

namespace {

constexpr int MIN_SEE_OBJECTS = 1;
// A see with an object count outside these limits is neither localised nor folded in, though
// ageing and post-processing still run.
constexpr int MAX_SEE_OBJECTS = 81;
constexpr int LINES_COLLECTED = 3;


double head_to_body_deg(double head_deg, double neck_angle)
{
    return rad_to_deg(normalize_angle(neck_angle + deg_to_rad(head_deg)));
}

// A line's direction, wherever the message put it (a low-quality see gives only the direction).
double line_direction_deg(const SeeObject &line)
{
    return is_near(line.direction, SEE_NO_DIR, 0.001) ? line.distance : line.direction;
}

// A failed localisation may already have overwritten body_dir, so the whole saved pose goes back.
// After a success, the turn is the new direction minus the one held before the prediction, and it
// counts only if a prediction ran and that earlier direction was known.
void measure_turn(int found, double saved_x, double saved_y, double saved_dir)
{
    SelfState &me = world.self;
    if (!found) {
        me.x = saved_x;
        me.y = saved_y;
        me.body_dir = saved_dir;
        world.measured_turn_valid = 0;
        world.measured_turn = 0.0;
        return;
    }
    if (world.prediction_done && !is_dir_err(world.body_dir_before_prediction)) {
        world.measured_turn_valid = 1;
        world.measured_turn = normalize_angle(me.body_dir - world.body_dir_before_prediction);
    } else {
        world.measured_turn_valid = 0;
        world.measured_turn = 0.0;
    }
}

}  // namespace

void head_to_body_dirs(SeeInfo &see, double neck_angle)
{
    for (int i = 0; i < see.count; i++) {
        SeeObject &o = see.objects[i];
        if (o.kind == OBJ_LINE)
            continue;  // lines keep the head-relative direction the body direction is taken from
        // Without a direction field the message's single value sits in distance, so that is the
        // field to convert.
        if (!is_near(o.direction, SEE_NO_DIR, 0.001))
            o.direction = head_to_body_deg(o.direction, neck_angle);
        else if (!is_near(o.distance, SEE_NO_DIR, 0.001))
            o.distance = head_to_body_deg(o.distance, neck_angle);
    }
}

int landmark_position(int key, int side, double *x, double *y)
{
    for (const LandmarkRow &row : landmark_table) {
        // The row with this key ends the table; rows behind it are not reached.
        if (row.key == LANDMARK_UNKNOWN)
            return 0;
        if (row.key != key)
            continue;
        if (side == 1) {
            *x = row.x;
            *y = row.y;
            return 1;
        }
        // The right team's frame is turned by half a circle, so both signs flip: a row at (50,
        // -30) becomes (-50, 30).
        if (side == 2) {
            *x = -row.x;
            *y = -row.y;
            return 1;
        }
        return 0;
    }
    return 0;
}

int body_dir_from_line(const SeeInfo &see, int side, double *head_dir)
{
    const SeeObject *lines[LINES_COLLECTED];
    int n = 0;
    for (int i = 0; i < see.count && n < LINES_COLLECTED; i++)
        if (see.objects[i].kind == OBJ_LINE)
            lines[n++] = &see.objects[i];
    if (n == 0)
        return 0;
    // Of the first two, the farther one; on equal distance the second.
    const SeeObject *line = lines[0];
    if (n > 1 && !(lines[0]->distance > lines[1]->distance))
        line = lines[1];

    // The sign of a tells which of two opposite headings fits. For detail 4, a line at 30 degrees
    // gives 90 - 30 = 60, and one at -30 gives -90 + 30 = -60.
    double a = deg_to_rad(line_direction_deg(*line));
    double h;
    switch (line->detail) {
    case 1: h = a > 0 ? -PI / 2 - a : PI / 2 - a; break;  // l
    case 2: h = a > 0 ? -a : -PI - a; break;              // t
    case 3: h = a > 0 ? PI - a : -a; break;               // b
    case 4: h = a > 0 ? PI / 2 - a : -PI / 2 - a; break;  // r
    default: return 0;
    }
    // Adding or taking half a turn by sign keeps h within pi: 60 degrees becomes -120, and -60
    // becomes 120.
    if (side == 2)
        h += h > 0 ? -PI : PI;  // the right team's field frame is turned by pi
    *head_dir = h;
    return 1;
}

int localise(const SeeInfo &see, int side, double neck_angle)
{
    double head_dir;
    if (!body_dir_from_line(see, side, &head_dir))
        return 0;
    SelfState &me = world.self;
    me.body_dir = normalize_angle(head_dir - neck_angle);

    // Every usable flag votes, nearer ones more strongly.
    double weight = 0.0, sum_x = 0.0, sum_y = 0.0;
    int used = 0;
    for (int i = 0; i < see.count; i++) {
        const SeeObject &o = see.objects[i];
        if (o.kind != OBJ_FLAG || !o.identified || is_near(o.distance, SEE_NO_DIR, 0.01) ||
            is_near(o.direction, SEE_NO_DIR, 0.01))
            continue;
        double fx, fy;
        if (!landmark_position(o.detail, side, &fx, &fy))
            continue;
        // The flag's direction is body-relative by now, so adding body_dir makes it a field
        // direction.
        double t = deg_to_rad(o.direction) + me.body_dir;
        // The 0.1 keeps the weight finite at distance 0; a flag at 0.9 m weighs 1, one at 9.9 m
        // weighs 0.1.
        double w = 1.0 / (o.distance + 0.1);
        used++;
        weight += w;
        // Own position is the flag minus the vector to it: a flag at x 50 seen 10 m away along
        // field direction 0 puts the agent at x 40.
        sum_x += (fx - o.distance * std::cos(t)) * w;
        sum_y += (fy - o.distance * std::sin(t)) * w;
    }
    if (used == 0)
        return 0;
    me.x = sum_x / weight;
    me.y = sum_y / weight;
    return 1;
}

void process_see(SeeInfo &see)
{
    forget_old();
    if (see.count >= MIN_SEE_OBJECTS && see.count <= MAX_SEE_OBJECTS) {
        SelfState &me = world.self;
        head_to_body_dirs(see, me.neck_angle);
        // Must be taken before localise, which writes body_dir even on some failures.
        double saved_x = me.x, saved_y = me.y, saved_dir = me.body_dir;
        int found = localise(see, world.side, me.neck_angle);
        measure_turn(found, saved_x, saved_y, saved_dir);
        // Folding comes after the pose is settled, and also happens with the old pose when
        // localising failed.
        for (int i = 0; i < see.count; i++)
            fold_in_see_object(see.objects[i], see.time);
    }
    post_process_see(see.time);
    world.view_change_sent = 0;
}
