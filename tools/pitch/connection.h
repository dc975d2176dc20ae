// Players joining and leaving: init, reconnect and bye, without the sockets.
#pragma once

#include <string>

#include "command_parser.h"
#include "options.h"
#include "world.h"

namespace pitch {

// Registers a player for an init request. Returns its slot, or -1 with the error in `reply`.
int accept_init(Pitch& p, const InitRequest& r, std::string& reply);
// Gives a known slot a new connection. Returns the slot, or -1 with the error in `reply`.
int accept_reconnect(Pitch& p, const InitRequest& r, std::string& reply);
// The player leaves the field and receives nothing more.
void player_bye(Pitch& p, int player);
// Fills the right side with a built-in practice team.
void add_practice_team(Pitch& p, Opponent kind);

}  // namespace pitch
