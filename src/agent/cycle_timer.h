// The beat of the cycle: the three signals, the real-time interval timer and its handlers. The
// decision step runs inside the alarm handler; the receive loop blocks the signals while it
// changes the world.
#pragma once

#include <sys/time.h>

#include <csignal>

extern int decision_enabled;  // 1: the next alarm runs a decision step (0 only while it runs)
extern volatile sig_atomic_t signals_blocked;  // 1 while the three signals are blocked
// 1 while Block_sig must use the process's signal mask: start-up, until the handlers that hold
// a blocked signal themselves are installed.
extern int hold_signals_in_kernel;

int Block_sig();    // 1 success or already blocked, 0 failure
int Unblock_sig();  // 1 success or not blocked, 0 failure; delivers a signal noted meanwhile
// Arms the timer: the first expiry in microseconds, then every safety period. 1 success, 0 failure.
int Set_timer(int first_us);

// 0 success; 1, 2, 3 for the handler that could not be installed (alarm, termination, interrupt).
int init_events();

// Called by the receive loop for each sense_body, signals blocked; returns 1.
int rearm_after_sense_body();

// The handlers: the alarm runs alarm_step and re-arms the timer with its result when that is not
// the safety period the timer reloads by itself; a termination or interrupt writes the exit report
// and exits with the signal's number. Either, finding signals_blocked set, only notes its signal
// for Unblock_sig to deliver.
void on_alarm(int signo);
void on_terminate(int signo);

// Timer arithmetic in microseconds; every product of a time and a factor is truncated.
int decision_delay_us();  // after a sense_body: 0.5 simulator_step + 1.5 recv_step
int safety_period_us();   // 3 simulator_step, the repeat period
itimerval timer_setting(int first_us);

// What one alarm does; each returns the first expiry for the next timer setting.
int alarm_step();             // the decision step and the sending of its commands
int send_decided_commands();  // after the decision step: body, neck, view and say in one datagram
