#include "agent/cycle_timer.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "agent/command_sending.h"
#include "agent/exit_report.h"
#include "decide/decision_cycle.h"
#include "init/server_params.h"
#include "log/log_stream.h"
#include "log/run_statistics.h"
#include "net/udp_transport.h"
#include "world/world_state.h"

int decision_enabled;
volatile sig_atomic_t signals_blocked;
int hold_signals_in_kernel;

namespace {

// Signals that came while the flag blocked them, for the unblocking to deliver.
volatile sig_atomic_t alarm_held;
volatile sig_atomic_t stop_held;  // the signal's number
int kernel_blocked;               // Block_sig used the process's signal mask

sigset_t cycle_signals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGALRM);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

void send_and_empty(CommandSlot &slot)
{
    if (slot.type == CMD_NONE)
        return;
    send_slot(slot);
    slot.type = CMD_NONE;
}

// Hands the rest of the cycle back to the next sense_body, with the safety period armed.
int finish_cycle()
{
    decision_enabled = 1;
    return safety_period_us();
}

// A signal held by the flag goes to its handler now, as the kernel delivers a held one: raised
// under the process's mask and delivered at the unmasking, as one with any the timer raises
// meanwhile.
void deliver_held()
{
    if (!alarm_held && !stop_held)
        return;
    sigset_t set = cycle_signals(), old;
    sigprocmask(SIG_BLOCK, &set, &old);
    if (stop_held) {
        int signo = stop_held;
        stop_held = 0;
        raise(signo);
    }
    if (alarm_held) {
        alarm_held = 0;
        raise(SIGALRM);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

// While the player runs, blocking is a flag: a handler that finds it set holds its signal, and
// Unblock_sig delivers it. That costs no system call; only start-up, before the handlers are
// installed, blocks in the process's signal mask.
int Block_sig()
{
    if (signals_blocked)
        return 1;
    if (hold_signals_in_kernel) {
        sigset_t set = cycle_signals();
        if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) {
            report_error("agent", __LINE__, "Block_sig : cannot blocked.");
            return 0;
        }
        kernel_blocked = 1;
    }
    signals_blocked = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return 1;
}

int Unblock_sig()
{
    if (!signals_blocked)
        return 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    signals_blocked = 0;
    if (kernel_blocked) {
        sigset_t set = cycle_signals();
        if (sigprocmask(SIG_UNBLOCK, &set, nullptr) != 0) {
            report_error("agent", __LINE__, "Unblock_sig : cannot unblocked.");
            signals_blocked = 1;
            return 0;
        }
        kernel_blocked = 0;
    }
    deliver_held();
    return 1;
}

int decision_delay_us()
{
    return static_cast<int>(0.5 * server_params.simulator_step) +
           static_cast<int>(1.5 * server_params.recv_step);
}

int safety_period_us() { return 3 * server_params.simulator_step; }

itimerval timer_setting(int first_us)
{
    // A zero first expiry would disarm the timer instead of firing at once.
    if (first_us < 1)
        first_us = 1;
    int period_us = safety_period_us();
    if (period_us < 0)
        period_us = 0;
    itimerval t{};
    t.it_value.tv_sec = first_us / 1000000;
    t.it_value.tv_usec = first_us % 1000000;
    t.it_interval.tv_sec = period_us / 1000000;
    t.it_interval.tv_usec = period_us % 1000000;
    return t;
}

int Set_timer(int first_us)
{
    itimerval t = timer_setting(first_us);
    if (setitimer(ITIMER_REAL, &t, nullptr) != 0) {
        report_error("agent", __LINE__, "Set_timer: cannot setitimer.");
        return 0;
    }
    return 1;
}

int init_events()
{
    struct sigaction alarm_action{};
    alarm_action.sa_handler = on_alarm;
    sigemptyset(&alarm_action.sa_mask);
    sigaddset(&alarm_action.sa_mask, SIGALRM);
    alarm_action.sa_flags = SA_RESTART;
    if (sigaction(SIGALRM, &alarm_action, nullptr) != 0) {
        report_error("agent", __LINE__, "Init events : unable set action on alarm.");
        return 1;
    }
    struct sigaction end_action{};
    end_action.sa_handler = on_terminate;
    sigemptyset(&end_action.sa_mask);
    end_action.sa_flags = SA_RESTART;
    if (sigaction(SIGTERM, &end_action, nullptr) != 0) {
        report_error("agent", __LINE__, "Init events : unable set action on termination.");
        return 2;
    }
    if (sigaction(SIGINT, &end_action, nullptr) != 0) {
        report_error("agent", __LINE__, "Init events : unable set action on interrupt.");
        return 3;
    }
    return 0;
}

int rearm_after_sense_body()
{
    Set_timer(decision_delay_us());
    CommandSlots &s = world.slots;
    if (s.view_slot.type != CMD_NONE)
        send_slot(s.view_slot);
    if (s.say_slot.type != CMD_NONE)
        run_stats.say_expired_count++;
    decision_enabled = 1;
    return 1;
}

int send_decided_commands()
{
    // One datagram: body, neck and the view change, then the say, which the server reads up to
    // the datagram's last ')' and so must come last.
    CommandSlots &s = world.slots;
    begin_commands();
    send_body_and_neck();
    send_and_empty(s.view_slot);
    send_and_empty(s.say_slot);
    send_commands();
    return finish_cycle();
}

int alarm_step()
{
    decision_enabled = 0;
    CommandSlots &s = world.slots;
    s.body_slot.type = CMD_NONE;
    s.neck_slot.type = CMD_NONE;
    s.view_slot.type = CMD_NONE;
    s.say_slot.type = CMD_NONE;
    if (world.catch_ban_left > 0)
        world.catch_ban_left--;
    decide_step();
    return send_decided_commands();
}

void on_alarm(int)
{
    if (signals_blocked) {
        alarm_held = 1;
        return;
    }
    alarm_held = 0;  // a held alarm and this one are one, as in the kernel
    int saved_errno = errno;
    int next_us = alarm_step();
    // The timer reloaded its repeat period when it fired; arming the same period again would
    // change nothing.
    if (next_us != safety_period_us())
        Set_timer(next_us);
    errno = saved_errno;
}

void on_terminate(int signo)
{
    if (signals_blocked && !kernel_blocked) {
        stop_held = signo;
        return;
    }
    // No alarm and no second termination may run into the exit report.
    sigset_t set = cycle_signals();
    sigprocmask(SIG_BLOCK, &set, nullptr);
    signals_blocked = 1;
    world.stop_flag = 1;
    print_run_statistics();
    std::exit(signo);
}
