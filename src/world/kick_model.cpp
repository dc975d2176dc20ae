/*
 * Models how strongly a kick acts on the ball from its remembered distance and direction;
 * power_for_acceleration inverts the forward formula within the server's power limits.
 */
#include "world/kick_model.h"

#include <algorithm>
#include <cmath>

#include "geometry/vector2.h"
#include "init/server_params.h"
#include "world/world_state.h"

double kick_effectiveness()
{
    const ServerParams &s = server_params;
    const BallState &b = world.field.ball;
    // The server divides by the player type's margin, not by the whole kickable distance.
    double margin = s.kickable_margin - s.player_size - s.ball_size;
    if (!(margin > 0.0))
        return 0.0;
    // A ball directly behind at the edge of the margin loses 0.25 twice and gets 0.5.
    return 1.0 - 0.25 * std::fabs(b.dir) / PI - 0.25 * (b.dist - s.player_size - s.ball_size) / margin;
}

double kick_acceleration(double power)
{
    return power * server_params.kick_power_rate * kick_effectiveness();
}

double power_for_acceleration(double a)
{
    const ServerParams &s = server_params;
    double e = kick_effectiveness();
    // Avoids dividing by nearly zero.
    if (std::fabs(e) < 0.001)
        return 0.0;
    double p = std::clamp(a / s.kick_power_rate, s.minpower, s.maxpower);
    return std::clamp(p / e, s.minpower, s.maxpower);
}
