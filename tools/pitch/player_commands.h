// A player's commands as they arrive: each one runs at once, in the order received.
#pragma once

#include <string_view>

#include "command_parser.h"
#include "world.h"

namespace pitch {

// Parses and executes a datagram; a part that does not parse is answered with
// "(error illegal_command_form)" and ends the datagram.
void handle_player_datagram(Pitch& p, int player, std::string_view text);
void execute_command(Pitch& p, int player, const Command& c);

}  // namespace pitch
