// The beat of the cycle: the three signals, the real-time interval timer and its handlers. The
// decision step runs inside the alarm handler; the receive loop blocks the signals while it
// changes the world.
#pragma once

#include <sys/time.h>

extern int decision_enabled;  // 1: the next alarm runs a decision step
extern int signals_blocked;

int Block_sig();          // 1 success or already blocked, 0 failure
int Unblock_sig();        // 1 success or not blocked, 0 failure
int Set_timer(int first_us);  // 1 success, 0 failure

// 0 success; 1, 2, 3 for the handler that could not be installed (alarm, termination, interrupt).
int init_events();

// Called by the receive loop for each sense_body, signals blocked; returns 1.
int rearm_after_sense_body();

void on_alarm(int signo);
void on_terminate(int signo);

// Timer arithmetic in microseconds; every product of a time and a factor is truncated.
int decision_delay_us();  // after a sense_body: 0.5 simulator_step + 1.5 recv_step
int view_delay_us();      // decision alarm to the view change: 0.5 recv_step
int safety_period_us();   // 3 simulator_step, the repeat period
itimerval timer_setting(int first_us);

// What one alarm does; each returns the first expiry for the next timer setting.
int alarm_step();             // the decision alarm or the follow-up, by decision_enabled
int send_decided_commands();  // after the decision step: body and neck, say, view or follow-up
int send_follow_up();         // the follow-up alarm: the view change and a late say
