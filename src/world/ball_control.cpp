#include "world/ball_control.h"

#include <algorithm>
#include <cmath>

#include "init/server_params.h"
#include "world/body_model.h"
#include "world/geometry.h"
#include "world/world_state.h"

namespace {

constexpr double FIELD_SAFETY_MARGIN = 0.015;
constexpr double GOALIE_SAFETY_MARGIN = 0.03;

double distance_from(double bx, double by, double displacement)
{
    return std::hypot(bx - displacement, by);
}

}  // namespace

int ball_is_controllable()
{
    const ServerParams &s = server_params;
    const BallState &b = world.field.ball;
    // A forgotten ball keeps meaningless numbers; it is never within reach.
    if (b.time == TIME_EMPTY)
        return 0;
    double reach = world.self.is_goalie ? s.catchable_area_l : s.kickable_margin;
    double margin = world.self.is_goalie ? GOALIE_SAFETY_MARGIN : FIELD_SAFETY_MARGIN;
    if (b.dist < reach - margin)
        return 1;
    if (b.dist > reach)
        return 0;
    if (world.field.ball_contested || is_dir_err(b.vdir))
        return 1;

    // Where the ball will be next cycle, in body coordinates (x along the body axis).
    double vabs = b.vdir + b.dir;
    double bx = b.dist * std::cos(b.dir) + b.vel * std::cos(vabs);
    double by = b.dist * std::sin(b.dir) + b.vel * std::sin(vabs);
    if (!is_dir_err(world.self.body_dir)) {
        Vector2 p = rel_to_abs({std::hypot(bx, by), std::atan2(by, bx)});
        if (!in_rectangle(p.x, p.y, -52.5, -34.0, 52.5, 34.0))
            return 1;
    }
    // Kick now unless some dash (or none) keeps the ball safely within reach next cycle.
    double nearest = std::min({distance_from(bx, by, 0.0), distance_from(bx, by, dash_distance(s.maxpower)),
                               distance_from(bx, by, dash_distance(s.minpower))});
    return nearest < reach - margin ? 0 : 1;
}

int ball_is_kickable()
{
    const BallState &b = world.field.ball;
    return b.time != TIME_EMPTY && std::isfinite(b.dist) && b.dist <= server_params.kickable_margin;
}
