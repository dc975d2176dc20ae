// Client datagrams into commands: the connection commands on the init port and the
// player commands that follow them.
#pragma once

#include <string>
#include <string_view>

#include "world.h"

namespace pitch {

enum class CmdKind {
  Turn,
  TurnNeck,
  Dash,
  Kick,
  LongKick,
  Catch,
  Move,
  Tackle,
  Bye,
  ChangeView,
  Say,
  SenseBody,
  Score,
  Compression,
  Clang,
  SynchSee,
  GaussianSee,
  Ear,
  Done,
  AttentionTo,
  PointTo,
  ChangeFocus,
};

struct Command {
  CmdKind kind = CmdKind::Done;
  double a = 0, b = 0;
  bool has_b = false;
  PendingDash dash;  // the dash forms
  ViewWidth width = ViewWidth::Normal;
  int quality = -1;  // -1 not given, 0 high, 1 low
  std::string text;  // say message, clang versions, ear team
};

enum class ParseStatus { Ok, End, Error };

// Parses the next command of `rest` and advances it. End when only blanks or NULs remain.
ParseStatus parse_next_command(std::string_view& rest, Command& out);

struct InitRequest {
  bool reconnect = false;
  std::string error;  // the error reply, empty when the request parsed
  std::string team;
  double version = 3;
  bool goalie = false;
  int unum = 0;
};

// Recognises init and reconnect on the init port; returns false for anything else.
bool parse_connect_request(std::string_view text, InitRequest& out);

bool valid_team_char(char c);

// Writes a command the way the truth record shows it, e.g. "dash 80" or "kick 100 -30".
std::string command_text(const Command& c);

}  // namespace pitch
