// Diagnostic dumps of the world, the task, the ball situation, the running behaviour and the
// pending commands into the trace log. Nothing in the run calls them; they are for debugging.
// They sit in decide/ because they read the world and the behaviour table, which log/ may not.
#pragma once

#include "log/run_statistics.h"
#include "world/world_state.h"

// One summary line numbered n: time, pose, ball and the running behaviour with its target
// (then cleared to -1).
void log_player_summary(int n);

// The world, angles in degrees: the whole field (self, ball, player lists, goal marks, offside
// line), or one record of it.
void log_field();
void log_self();
void log_ball();
void log_gate(const GateState &g);
void log_player(const PlayerState &p);

// The own formation line ("task"), the ball-situation ranking, the running behaviour with its
// describe line, and the ball with its intercept time and situation.
void log_task();
void log_situation();
void log_behaviour();
void log_ball_state();

// The pending command of each slot.
void log_body_command();
void log_neck_command();
void log_say_command();
void log_view_command();

// Command counters by kind, and min / avg / max / dev of a timing.
void log_counters(const CommandCounters &c);
void log_timing(const TimingStats &t);
