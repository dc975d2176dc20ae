// Marking and covering when the other side has the ball: "attack player", "cover gate",
// "cover zone": behaviours on the alarm road.
#pragma once

// The behaviours: each places this cycle's commands and keeps what it needs in world.marking;
// the decision step ignores what they return.
int attack_player();
int cover_gate();
int cover_zone();
// Their trace lines: the note the last run left in world.marking (then cleared).
void describe_marking();
void describe_zone();
