// The road of one cycle over a real socket: a scripted server sends the cycle's sense_body, see
// and a teammate's say; the receive loop folds them in, the decision alarm decides and sends.
// System calls and all: what the player does each cycle but wait.
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstring>
#include <sys/time.h>
#include <string>

#include "agent/cycle_timer.h"
#include "init/team_config.h"
#include "net/udp_transport.h"
#include "sensoric/sensor_intake.h"
#include "support/agent_link.h"
#include "support/see_generator.h"
#include "support/world_fixture.h"

namespace {

constexpr const char *OURS = "Seagulls";
constexpr const char *THEIRS = "Rivals";

const SeenPlayer players[] = {
    {OURS, 2, 0, -30, -15, 0.2, 0, 20, 0},  {OURS, 6, 0, 2, -12, 0.4, 0, 10, 20},
    {OURS, 8, 0, 8, 14, 0.2, -0.2, 0, 0},   {OURS, 9, 0, 18, -20, 0.5, 0.1, 5, 0},
    {OURS, 10, 0, 22, 5, 0.3, 0, -60, 0},   {THEIRS, 6, 0, 12, -5, -0.4, 0, 175, 0},
    {THEIRS, 7, 0, 10, 9, -0.2, 0, -165, 0}, {THEIRS, 9, 0, -2, 18, -0.1, -0.1, 180, 0},
    {THEIRS, 10, 0, -12, 2, -0.5, 0, 0, 0},
};
const SeenBall ball = {6, -3, 1.2, 0.4};

struct CycleTexts {
    char sense_body[512];
    char see[8192];
    char hear[256];
};

void write_cycle(CycleTexts &c, int t)
{
    SenseBodyText b;
    b.time = t;
    write_sense_body(c.sense_body, sizeof c.sense_body, b);
    SeeSetup s;
    s.x = -5;
    s.y = 4;
    s.body = -10;
    s.neck = 0;
    s.view_width = 1;
    s.ball = &ball;
    s.players = players;
    s.player_count = static_cast<int>(sizeof players / sizeof players[0]);
    write_see(c.see, sizeof c.see, t, s);
    std::snprintf(c.hear, sizeof c.hear, "(hear %d -30 %s %d ?hello)", t, OURS, t);
}

void BM_CycleRoad(benchmark::State &state)
{
    reset_test_world(1, 7, 0);
    std::strcpy(team_config.team_name, OURS);
    place_self(-5, 4, deg_to_rad(-10));
    use_test_formation(ROLE_M, {-15, 5}, {15, 5});
    world.field.play_mode = PM_PLAY_ON;
    IgnoredTimer quiet_timer;  // the sense_body arms the real timer; the loop calls the alarm itself
    AgentLink link = open_agent_link();
    static CycleTexts texts;
    std::string reply;
    int t = 100;
    long datagrams = 0;
    for (auto _ : state) {
        state.PauseTiming();
        write_cycle(texts, ++t);
        peer_send(link.server, link.agent_port, texts.sense_body);
        peer_send(link.server, link.agent_port, texts.see);
        peer_send(link.server, link.agent_port, texts.hear);
        state.ResumeTiming();
        receive_sensor_batch();  // the sense_body
        receive_sensor_batch();  // the see, then the hear that ends its batch
        // A follow-up alarm, where the timer asks for one, runs at once.
        for (int alarms = 0; alarms < 2 && alarm_step() != safety_period_us(); ++alarms) {
        }
        state.PauseTiming();
        while (peer_receive(link.server, reply, 0))
            ++datagrams;
        state.ResumeTiming();
    }
    state.counters["datagrams/cycle"] = benchmark::Counter(static_cast<double>(datagrams) / state.iterations());
    close_agent_link(link);
}
BENCHMARK(BM_CycleRoad);

}  // namespace

namespace {

volatile sig_atomic_t beat_fired;
void on_beat(int) { beat_fired = 1; }

// The beat alone: arm the interval timer, sleep until its signal, run a handler and return from
// it. What each cycle's alarm costs the player in the kernel besides its commands (in the
// player the sleep is its receive, which the signal interrupts).
void BM_TimerBeat(benchmark::State &state)
{
    struct sigaction beat{}, saved{};
    beat.sa_handler = on_beat;
    sigemptyset(&beat.sa_mask);
    sigaction(SIGALRM, &beat, &saved);
    sigset_t alarm, old;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    sigprocmask(SIG_BLOCK, &alarm, &old);
    for (auto _ : state) {
        beat_fired = 0;
        itimerval t{};
        t.it_value.tv_usec = 50;
        t.it_interval.tv_usec = 300000;
        setitimer(ITIMER_REAL, &t, nullptr);
        while (!beat_fired)
            sigsuspend(&old);
    }
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    sigaction(SIGALRM, &saved, nullptr);
}
BENCHMARK(BM_TimerBeat);

}  // namespace
