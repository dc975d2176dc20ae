// The referee: play modes, kick-offs, the ball out of play, goals, set plays, offside,
// halves and the end of the match.
#pragma once

#include "world.h"

namespace pitch {

// Sets the mode and announces it (after-goal modes are announced as goals instead).
void change_mode(Pitch& p, PlayMode m);
void kick_off(Pitch& p, int side);
void drop_ball(Pitch& p, Vec at);

// Hooks called by the body commands and the collision resolution.
void referee_on_kick(Pitch& p, int kicker);
void referee_on_failed_kick(Pitch& p, int kicker);
void referee_on_ball_collision(Pitch& p, int player);
void referee_on_catch(Pitch& p, int goalie);

// Every step, after the objects have moved.
void referee_step(Pitch& p);
// The automatic kick-off before each half; called after every step.
void auto_kick_off(Pitch& p);

bool move_allowed(const Pitch& p, int player);
int active_count(const Pitch& p, int side);
int half_end_time(const Pitch& p);

// Pieces of the step rules, exposed for tests.
bool check_ball_out(Pitch& p);
// Players not of `side` pushed onto the circle of radius + their size around the ball; with
// `goal_line_ok` (the indirect cases) defenders standing on their goal line may stay.
void keep_away(Pitch& p, int side, double radius, bool goal_line_ok = false);
void before_kick_off_corrections(Pitch& p);
void kick_off_corrections(Pitch& p);

}  // namespace pitch
