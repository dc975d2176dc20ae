// The sense_body intake on the receive road and the motion model of the own body, which the
// skills on the alarm road ask how far a dash or a turn goes. Distances metres, angles radians.
#pragma once

#include "geometry/vector2.h"
#include "net/sensor_record.h"

// The world-model part of a sense_body, run with the timer signal blocked.
void process_sense_body(const SenseBodyInfo &body);

// Its steps, in order. Checks the server's counters: a body or neck command that did not run is
// dropped from its slot and counted in self.missed; stores the counters in self.accepted.
void acknowledge_commands(const SenseBodyInfo &body);
// Moves the own pose and the remembered objects on by the body slot's command of the cycle
// that ended at t (a move places me and empties the field), and runs the stamina model.
void predict_cycle(int t);
// The own displacement of this cycle, body-relative, from the body slot; writes self.speed and
// self.speed_dir.
PolarVector own_motion();
// Stamina, effort and recovery after the body slot's dash.
void update_stamina_model();
// Speed, stamina, effort, view mode and neck angle as the message gives them, into self.
void apply_sense_body(const SenseBodyInfo &body);

// What a command does to me now, from the current speed, stamina and effort (dash speeds are
// signed along the body axis, metres per cycle).

double dash_distance(double power);   // signed distance along the body axis this cycle
double turn_effect(double moment);    // angle the body really turns
double dash_power_for(double speed);  // clamped; the power that makes the speed this
double stop_dash_power();             // dash_power_for(0)
double turn_moment_for(double angle); // clamped
// Stamina is left for full-power dashes over this many cycles, net of the recovery.
bool stamina_allows(int cycles);
double dash_stamina_cost(double power);  // a backward dash costs double
// The speed a dash adds per cycle on the stamina recovered in one cycle.
double sustainable_speed_gain();
