// Marking and covering when the other side has the ball: "attack player", "cover gate",
// "cover zone".
#pragma once

int attack_player();
int cover_gate();
int cover_zone();
void describe_marking();
void describe_zone();
