// The sense_body intake and the motion model of the own body.
#pragma once

#include "geometry/vector2.h"
#include "net/sensor_record.h"

// The world-model part of a sense_body, run with the timer signal blocked.
void process_sense_body(const SenseBodyInfo &body);

void acknowledge_commands(const SenseBodyInfo &body);
void predict_cycle(int t);
PolarVector own_motion();
void update_stamina_model();
void apply_sense_body(const SenseBodyInfo &body);

double dash_distance(double power);   // signed distance along the body axis this cycle
double turn_effect(double moment);    // angle the body really turns
double dash_power_for(double speed);  // clamped
double stop_dash_power();
double turn_moment_for(double angle); // clamped
bool stamina_allows(int cycles);
double sustainable_speed_gain();
