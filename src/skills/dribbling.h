// Dribbling: the 16-sector helpers, the dribble value and the behaviour "dribble".
#pragma once

int angle_to_sector16(double a);
double sector16_to_angle(int s);
int wrap_sector16(int s);

double dribble_value();
int dribble();
int dribble_free(double direction, int first);
