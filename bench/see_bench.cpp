// The see road: parsing a crowded see message and folding it into the world.
#include <benchmark/benchmark.h>

#include <cstring>

#include "init/team_config.h"
#include "net/message_parser.h"
#include "support/see_generator.h"
#include "support/world_fixture.h"
#include "world/self_localisation.h"

namespace {

constexpr const char *OURS = "Seagulls";
constexpr const char *THEIRS = "Rivals";

// A midfielder with a wide view in a full match: most flags, two lines, the ball and nearly
// every player in sight, quantised and cut as the server sends them.
const SeenPlayer players[] = {
    {OURS, 1, 1, -48, 0, 0, 0, 0, 0},       {OURS, 2, 0, -30, -15, 0.2, 0, 20, 0},
    {OURS, 3, 0, -32, 12, 0.1, 0.1, 0, 0},  {OURS, 4, 0, -20, -25, 0, 0, 45, 0},
    {OURS, 5, 0, -18, 22, 0.3, 0, -30, 0},  {OURS, 6, 0, 2, -12, 0.4, 0, 10, 20},
    {OURS, 8, 0, 8, 14, 0.2, -0.2, 0, 0},   {OURS, 9, 0, 18, -20, 0.5, 0.1, 5, 0},
    {OURS, 10, 0, 22, 5, 0.3, 0, -60, 0},   {OURS, 11, 0, 25, 25, 0, 0.3, 90, 0},
    {THEIRS, 1, 1, 48, 0, 0, 0, 180, 0},    {THEIRS, 2, 0, 35, -10, -0.2, 0, 170, 0},
    {THEIRS, 3, 0, 34, 11, -0.1, 0, -170, 0}, {THEIRS, 4, 0, 30, -24, 0, 0, 160, 0},
    {THEIRS, 5, 0, 29, 23, -0.3, 0.1, 180, 0}, {THEIRS, 6, 0, 12, -5, -0.4, 0, 175, 0},
    {THEIRS, 7, 0, 10, 9, -0.2, 0, -165, 0}, {THEIRS, 8, 0, 0, -20, 0, 0.2, 150, 0},
    {THEIRS, 9, 0, -2, 18, -0.1, -0.1, 180, 0}, {THEIRS, 10, 0, -12, 2, -0.5, 0, 0, 0},
    {THEIRS, 11, 0, -20, -8, -0.3, 0, 30, 0},
};
const SeenBall ball = {6, -3, 1.2, 0.4};

char message[8192];
int message_length = 0;

void crowded_see()
{
    reset_test_world(1, 7, 0);
    std::strcpy(team_config.team_name, OURS);
    place_self(-5, 4, deg_to_rad(-10));
    use_test_formation(ROLE_M, {-15, 5}, {15, 5});
    SeeSetup s;
    s.x = -5;
    s.y = 4;
    s.body = -10;
    s.neck = 0;
    s.view_width = 2;
    s.ball = &ball;
    s.players = players;
    s.player_count = static_cast<int>(sizeof players / sizeof players[0]);
    message_length = write_see(message, sizeof message, 10, s);
}

void BM_parse_see_message(benchmark::State &state)
{
    crowded_see();
    static char work[sizeof message];
    static SensorRecord record;
    for (auto _ : state) {
        std::memcpy(work, message, message_length + 1);  // the parser cuts the text in place
        benchmark::DoNotOptimize(parse_message(work, record, OURS));
    }
    state.counters["objects"] = record.see.count;
    state.counters["bytes"] = message_length;
    state.SetBytesProcessed(state.iterations() * message_length);
}
BENCHMARK(BM_parse_see_message);

// The fold-in of the same see cycle after cycle, with every player already in memory from the
// cycle before, as in the middle of a match: localisation from the flags and lines, then the
// ball and all players merged.
void BM_process_see(benchmark::State &state)
{
    crowded_see();
    static SensorRecord record;
    static char work[sizeof message];
    std::memcpy(work, message, message_length + 1);
    parse_message(work, record, OURS);
    static SeeInfo see;
    int time = record.see.time;
    for (auto _ : state) {
        // A new cycle each time: last cycle's records are there to be matched.
        world.self.body_time = time;
        see.time = time++;
        see.count = record.see.count;
        std::memcpy(see.objects.data(), record.see.objects.data(),
                    sizeof(SeeObject) * static_cast<std::size_t>(record.see.count));
        process_see(see);
        benchmark::DoNotOptimize(world.field.ball);
    }
    state.counters["objects"] = record.see.count;
    state.counters["mates"] = world.field.view_ours;
    state.counters["opps"] = world.field.view_opps;
}
BENCHMARK(BM_process_see);

}  // namespace
