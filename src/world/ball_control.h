// Can I kick (goalie: catch) the ball in this cycle.
#pragma once

int ball_is_controllable();
