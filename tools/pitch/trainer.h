// The offline coach ("trainer") on the coach port: it sets up scenes and watches the match.
#pragma once

#include <string>
#include <string_view>

#include "world.h"

namespace pitch {

// A datagram from an address that is not the trainer's. An init while no trainer is connected
// makes that address the trainer (`accepted`). Returns the reply to send back.
std::string trainer_connect(Pitch& p, std::string_view text, bool& accepted);

// The connected trainer's datagram: its commands run at once, left to right, and every reply
// goes out through send_to_trainer. A part that does not parse ends the datagram.
void handle_trainer_datagram(Pitch& p, std::string_view text);

}  // namespace pitch
