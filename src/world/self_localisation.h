// Own position and body direction from the lines and flags of a see message.
#pragma once

#include "net/sensor_record.h"

void head_to_body_dirs(SeeInfo &see, double neck_angle);
// found (1/0); writes the landmark's coordinates for the side (2 mirrors them).
int landmark_position(int key, int side, double *x, double *y);
int body_dir_from_line(const SeeInfo &see, int side, double *head_dir);
int localise(const SeeInfo &see, int side, double neck_angle);

// The see processing of the receive loop, run with the timer signal blocked.
void process_see(SeeInfo &see);
