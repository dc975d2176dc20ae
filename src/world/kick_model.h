// The acceleration a kick gives the ball: shared by the object memory and the kicking skill.
#pragma once

double kick_effectiveness();
double kick_acceleration(double power);
double power_for_acceleration(double a);
