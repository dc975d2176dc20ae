#include "decide/ball_situation.h"

// Hook of the see post-processing: the ball-situation analysis fills this in.
BallSituation analyse_ball_situation() { return BS_UNKNOWN; }
