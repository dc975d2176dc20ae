#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

#include "decide/behaviour_labels.h"
#include "decide/decision_cycle.h"
#include "log/label_file.h"
#include "support/world_fixture.h"

namespace {

// A label file in /tmp, removed when the benchmark ends.
struct TempLabelFile {
    char path[64] = "/tmp/agent_labels_bench_XXXXXX";
    TempLabelFile()
    {
        int fd = mkstemp(path);
        if (fd >= 0)
            close(fd);
        reset_behaviour_labels();
        label_file_open(path);
    }
    ~TempLabelFile()
    {
        label_file_close();
        std::remove(path);
    }
};

void labelled_world()
{
    reset_test_world(1, 7, 0);
    place_self(-5, 4, 0.3);
    use_test_formation(ROLE_M, {-15, 5}, {15, 5});
    world.field.play_mode = PM_PLAY_ON;
    world.field.ball_situation = BS_NEAR;
}

// The note with no label file: what every step pays when labels are off.
void BM_record_behaviour_label_off(benchmark::State &state)
{
    labelled_world();
    label_file_close();
    int t = 0;
    for (auto _ : state) {
        world.self.body_time = ++t;
        record_behaviour_label(BH_INTERCEPT_BALL);
    }
}
BENCHMARK(BM_record_behaviour_label_off);

// A file open and nothing changed: the comparison with the last line.
void BM_record_behaviour_label_unchanged(benchmark::State &state)
{
    labelled_world();
    TempLabelFile file;
    int t = 0;
    for (auto _ : state) {
        world.self.body_time = ++t;
        record_behaviour_label(BH_INTERCEPT_BALL);
    }
}
BENCHMARK(BM_record_behaviour_label_unchanged);

// The worst case: a new behaviour every step, so a line every step and a block written every
// hundred or so (matches give about one line in four steps).
void BM_record_behaviour_label_every_step(benchmark::State &state)
{
    labelled_world();
    TempLabelFile file;
    int t = 0;
    for (auto _ : state) {
        world.self.body_time = ++t;
        record_behaviour_label((t & 1) ? BH_INTERCEPT_BALL : BH_DEFENSIVE_POS);
    }
}
BENCHMARK(BM_record_behaviour_label_every_step);

}  // namespace
