// Counters and timings kept over the whole run for the exit report: the sender on the alarm road
// counts commands, the receive road counts clock faults, and both time their steps.
#pragma once

#include <array>
#include <sys/time.h>

// Indexed: 0 none, 1 turn, 2 dash, 3 kick, 4 turn_neck, 5 catch, 6 say, 7 change_view.
enum CounterIndex : int {
    CNT_NONE = 0,
    CNT_TURN = 1,
    CNT_DASH = 2,
    CNT_KICK = 3,
    CNT_TURN_NECK = 4,
    CNT_CATCH = 5,
    CNT_SAY = 6,
    CNT_CHANGE_VIEW = 7,
};

using CommandCounters = std::array<unsigned, 8>;

struct TimingStats {
    double min;
    double avg;
    double max;
    double dev;
    int count;
    int started;
    int stopped;
    timeval start;
    timeval end;
};

struct RunStatistics {
    unsigned all_sends;
    unsigned faults;
    CommandCounters sent;
    unsigned stopped_clock_count;
    unsigned non_consecutive_count;
    unsigned say_tried_count;
    unsigned say_sent_count;
    unsigned say_expired_count;
    TimingStats decide;
    TimingStats see;
};

extern RunStatistics run_stats;

// One measurement from start to stop, in microseconds by the wall clock; a measurement that
// crosses a second boundary is dropped.
void timing_start(TimingStats &t);
void timing_stop(TimingStats &t);
void timing_clear(TimingStats &t);  // zeroes the record
// Folds one measurement of d microseconds in (the arithmetic of timing_stop).
void timing_fold(TimingStats &t, double d);
