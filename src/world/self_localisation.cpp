#include "world/self_localisation.h"

// Hook of the receive loop: localisation and the object memory fill this in.
void process_see(SeeInfo &) {}
