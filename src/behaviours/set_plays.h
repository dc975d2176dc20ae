// Set plays and watching: "see ball", "play stopping", "observing", "observing_2",
// "init_position", "kickin": behaviours on the alarm road.
#pragma once

// "observing_2": one look to each side of the ball, each while the see time advances by two.
struct ScanState {
    int scan_started = 0;     // see_time when the current half of the scan began
    int scan_flipped = 0;     // 0 looking to one side, 1 to the other
    int scan_last_sense = -1; // body_time of the previous run
};

// "kickin": walk behind the ball, look around with two half turns, then kick it into play
// (a pass or a full kick upfield) once, leaving it to the others afterwards.
struct KickinState {
    int kickin_arrived = 0;
    int kickin_ready = 0;
    int kickin_step = 0;  // 0..3
    int kickin_step_time = 0;
    int last_run = 0;  // body_time of the last run
    int taken_mode = -1;        // PlayMode of the set play whose kick went out at taken_time; -1 none
    int taken_time = 0;         // body_time of that kick
    unsigned taken_missed = 0;  // self.missed kicks before it
};

extern ScanState scan_state;
extern KickinState kickin_state;

// On the step after a set play's kick: when the server did not run it, the set play is still to
// be taken, so the referee's mode comes back and the taker kicks again at once. 1 when so.
int retake_lost_set_play_kick();

// The behaviours: each places this cycle's commands; the decision step ignores what they return.
// "see ball" turns to where the ball will be; "init_position" moves to the kick-off place.
int see_ball();
int play_stopping();
int observing();
int observing_2();
int init_position();
int kickin();
