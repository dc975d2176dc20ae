// Diagnostic dumps of the world, the task, the ball situation, the running behaviour and the
// pending commands into the trace log. Nothing in the run calls them; they are for debugging.
// They sit in decide/ because they read the world and the behaviour table, which log/ may not.
#pragma once

#include "log/run_statistics.h"
#include "world/world_state.h"

void log_player_summary(int n);
void log_field();
void log_self();
void log_ball();
void log_gate(const GateState &g);
void log_player(const PlayerState &p);
void log_task();
void log_situation();
void log_behaviour();
void log_ball_state();
void log_body_command();
void log_neck_command();
void log_say_command();
void log_view_command();
void log_counters(const CommandCounters &c);
void log_timing(const TimingStats &t);
