#include "decide/decision_cycle.h"

// Hook of the alarm handler: the decision step fills this in.
int decide_step() { return 1; }
