// Set plays and watching: "see ball", "play stopping", "observing", "observing_2",
// "init_position", "kickin".
#pragma once

int see_ball();
int play_stopping();
int observing();
int observing_2();
int init_position();
int kickin();
