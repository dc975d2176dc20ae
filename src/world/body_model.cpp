#include "world/body_model.h"

// Hook of the receive loop: the body-state update and motion prediction fill this in.
void process_sense_body(const SenseBodyInfo &) {}
