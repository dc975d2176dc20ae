// The trace log stream and its text operations (degrees in the trace, radians inside).
#pragma once

#include "geometry/vector2.h"

int init_log();  // 0 success, 2 failure
void close_log();
void log_text(const char *text);
void log_int(int i);
void log_real(double x);
void log_polar(PolarVector p);
void log_point(Vector2 v);
void log_newline();
