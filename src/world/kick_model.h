// The acceleration a kick gives the ball: shared by the object memory, which moves the ball on by
// my last kick (receive road), and the kicking skills that plan one (alarm road).
#pragma once

// The share of a kick's power that reaches the ball where the ball lies now (1 touching the
// body straight ahead, less with distance and angle); 0 without a kickable margin.
double kick_effectiveness();
// The speed (metres per cycle) a kick of this power adds to the ball now.
double kick_acceleration(double power);
// The power that adds speed a, clamped to the power range; 0 when the ball is out of effect.
double power_for_acceleration(double a);
