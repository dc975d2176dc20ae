#include "agent/cycle_timer.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "agent/command_sending.h"
#include "agent/exit_report.h"
#include "decide/decision_cycle.h"
#include "init/server_params.h"
#include "log/log_stream.h"
#include "log/run_statistics.h"
#include "world/world_state.h"

int decision_enabled;
int signals_blocked;

namespace {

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

}  // namespace

int Block_sig()
{
    if (signals_blocked)
        return 1;
    sigset_t set = cycle_signals();
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) {
        report_error("agent", __LINE__, "Block_sig : cannot blocked.");
        return 0;
    }
    signals_blocked = 1;
    return 1;
}

int Unblock_sig()
{
    if (!signals_blocked)
        return 1;
    sigset_t set = cycle_signals();
    if (sigprocmask(SIG_UNBLOCK, &set, nullptr) != 0) {
        report_error("agent", __LINE__, "Unblock_sig : cannot unblocked.");
        return 0;
    }
    signals_blocked = 0;
    sigset_t pending;
    if (sigpending(&pending) != 0) {
        report_error("agent", __LINE__, "Unblock_sig : cannot pending.");
        return 0;
    }
    return 1;
}

int decision_delay_us()
{
    return static_cast<int>(0.5 * server_params.simulator_step) +
           static_cast<int>(1.5 * server_params.recv_step);
}

int view_delay_us() { return static_cast<int>(0.5 * server_params.recv_step); }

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

int send_follow_up()
{
    CommandSlots &s = world.slots;
    send_and_empty(s.view_slot);
    send_and_empty(s.say_slot);
    return finish_cycle();
}

int send_decided_commands()
{
    // Without a body or neck command there is nothing to wait for: view and say go at once.
    if (!send_body_and_neck())
        return send_follow_up();
    CommandSlots &s = world.slots;
    send_and_empty(s.say_slot);
    // A view change follows the body command in its own alarm, a moment later.
    if (s.view_slot.type != CMD_NONE)
        return view_delay_us();
    return finish_cycle();
}

int alarm_step()
{
    if (!decision_enabled)
        return send_follow_up();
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
    int saved_errno = errno;
    Set_timer(alarm_step());
    errno = saved_errno;
}

void on_terminate(int signo)
{
    // No alarm and no second termination may run into the exit report.
    sigset_t set = cycle_signals();
    sigprocmask(SIG_BLOCK, &set, nullptr);
    signals_blocked = 1;
    world.stop_flag = 1;
    print_run_statistics();
    std::exit(signo);
}
