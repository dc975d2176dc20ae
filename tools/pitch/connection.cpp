/*
 * Assigns clients to player slots and releases them again. Both accept functions return the slot,
 * or -1 with an error in reply, and do all their checks before changing the pitch, so a refusal
 * leaves no trace. Leaving clears active but keeps created and the team size, which is what lets a
 * reconnect find the same player later.
 */
#include "connection.h"

namespace pitch {

int accept_init(Pitch& p, const InitRequest& r, std::string& reply) {
  if (!r.error.empty()) {
    reply = r.error;
    return -1;
  }
  int side = kNoSide;
  // A matching name wins over an empty side, so later clients of a team join the first one's side.
  if (p.team[kLeft] == r.team) side = kLeft;
  else if (p.team[kRight] == r.team) side = kRight;
  else if (p.team[kLeft].empty()) side = kLeft;
  else if (p.team[kRight].empty()) side = kRight;
  if (side == kNoSide) {
    reply = "(error no_more_team)";
    return -1;
  }
  if (p.team_size[side] >= kTeamMax || (r.goalie && p.team_goalie[side]) || r.version > 19) {
    reply = "(error no_more_player_or_goalie_or_illegal_client_version)";
    return -1;
  }
  p.team[side] = r.team;
  p.score_changed = true;  // the game log's team line names the new team
  // Numbers start at 1 and are not reused after a bye, because the size never shrinks there.
  int unum = ++p.team_size[side];
  int slot = slot_index(side, unum);
  Player& pl = p.players[slot];
  reset_player(p, pl, side, unum);
  pl.created = pl.active = true;
  pl.goalie = r.goalie;
  pl.version = r.version;
  if (r.goalie) p.team_goalie[side] = true;
  p.stats.clients++;
  reply = "(init ";
  reply += side == kLeft ? "l " : "r ";
  reply += std::to_string(unum) + " " + mode_text(p.mode) + ")";
  return slot;
}

int accept_reconnect(Pitch& p, const InitRequest& r, std::string& reply) {
  if (!r.error.empty()) {
    reply = r.error;
    return -1;
  }
  if (p.mode.kind == ModeKind::PlayOn) {
    reply = "(error cannot_reconnect_while_playon)";
    return -1;
  }
  int side = p.team[kLeft] == r.team ? kLeft : (p.team[kRight] == r.team ? kRight : kNoSide);
  // The range test must come first, since the number indexes the player array.
  if (side == kNoSide || r.unum < 1 || r.unum > kTeamMax || !p.players[slot_index(side, r.unum)].created ||
      p.players[slot_index(side, r.unum)].builtin) {
    reply = "(error no_such_team_or_player)";
    return -1;
  }
  int slot = slot_index(side, r.unum);
  Player& pl = p.players[slot];
  pl.active = true;
  p.stats.clients++;
  reply = "(reconnect ";
  reply += side == kLeft ? "l " : "r ";
  reply += mode_text(p.mode) + ")";
  return slot;
}

void player_bye(Pitch& p, int player) {
  Player& pl = p.players[player];
  if (p.drop_client) p.drop_client(player);
  pl.active = false;
  pl.client = -1;
  // Number 5 is parked at x = -15 times the side's sign, y = -37.
  pl.pos = {-3.0 * pl.unum * side_sign(pl.side), -37};
  pl.vel = pl.acc = {};
  if (p.held_by == player) p.held_by = -1;
}

void add_practice_team(Pitch& p, Opponent kind) {
  if (kind == Opponent::None) return;
  p.team[kRight] = kind == Opponent::Statues ? "Statues" : "Chasers";
  // A full size makes accept_init refuse a client that gives this team's name.
  p.team_size[kRight] = kTeamMax;
  p.team_goalie[kRight] = true;
  for (int u = 1; u <= kTeamMax; ++u) {
    Player& pl = p.players[slot_index(kRight, u)];
    reset_player(p, pl, kRight, u);
    pl.created = pl.active = pl.builtin = true;
    pl.goalie = (u == 1);
  }
}

}  // namespace pitch
