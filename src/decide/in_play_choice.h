// The behaviour choice in play_on, by ball situation and role, on the alarm road below the
// play-mode dispatch.
#pragma once

#include "world/behaviour_id.h"

// Sets the current behaviour (goalie or field player); a set-play taker is kept off the ball.
void choose_in_play();

// What the evaluators say when I can kick the ball; each 0 when the option is worthless.
struct ControlValues {
    double clear;
    double shot;
    double pass;
    double drib;
};

// Every evaluator afresh, in the order clearing, shot, pass, dribble.
ControlValues evaluate_control();
// The choice for a player who can kick the ball, from the values given.
BehaviourId control_choice(const ControlValues &v);
