// Say and hear: the referee's announcements and the players' messages.
#pragma once

#include <string_view>

#include "world.h"

namespace pitch {

// "(hear T referee TEXT)" to every connected player, at once.
void referee_say(Pitch& p, std::string_view text);
// Broadcasts an accepted say; returns false when the message is too long and was dropped.
bool do_say(Pitch& p, int speaker, std::string_view msg);
// Every step: capacities grow back toward hear_max.
void refill_hear_capacity(Pitch& p, Player& pl);

}  // namespace pitch
