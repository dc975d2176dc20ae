// Own position and body direction from the lines and flags of a see message: the receive road's
// see processing, which then hands the objects to the object memory.
#pragma once

#include "net/sensor_record.h"

// Turns the see's directions (degrees) from relative to the head into relative to the body; lines
// keep theirs.
void head_to_body_dirs(SeeInfo &see, double neck_angle);
// found (1/0); writes the landmark's coordinates for the side (2 mirrors them).
int landmark_position(int key, int side, double *x, double *y);
// The head's field direction (radians) from the farther of the first two lines seen; 1 found,
// 0 with no line.
int body_dir_from_line(const SeeInfo &see, int side, double *head_dir);
// Writes self.body_dir from a line and self.x, self.y from the flags, nearer ones weighing more;
// 1 done, 0 without a line or a usable flag (body_dir may already be written then).
int localise(const SeeInfo &see, int side, double neck_angle);

// The see processing of the receive loop, run with the timer signal blocked: localises, folds in
// the objects and post-processes. A failed localisation keeps the old pose.
void process_see(SeeInfo &see);
