// A match record with noise off and every outgoing message captured.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "world.h"

namespace pitch {

// The send callback holds this fixture's address, so a copy or a moved fixture would still record
// into the old object. Keep it where it was built.
struct PitchFixture {
  Pitch p;
  std::vector<std::pair<int, std::string>> sent;

  explicit PitchFixture(ServerParams sp = ServerParams{}, Options o = Options{}) {
    // Set after the caller's options arrive, so noise stays off whatever was passed in.
    o.noise = false;
    reset_pitch(p, sp, o, 1);
    p.send = [this](int player, std::string_view text) { sent.emplace_back(player, std::string(text)); };
    p.team = {"Alpha", "Beta"};
  }

  // An active player at a given pose; returns its slot.
  int add(int side, int unum, Vec pos, double body = 0, bool goalie = false) {
    int i = slot_index(side, unum);
    Player& pl = p.players[i];
    reset_player(p, pl, side, unum);
    pl.created = pl.active = true;
    pl.client = 0;
    pl.goalie = goalie;
    pl.pos = pos;
    pl.body = pl.body_c = body;
    // Raised to the highest number added, not the count: adding only number 7 makes the size 7
    // while slots 1 to 6 stay unfilled.
    if (p.team_size[side] < unum) p.team_size[side] = unum;
    return i;
  }

  std::vector<std::string> texts_to(int player) const {
    std::vector<std::string> out;
    for (const auto& [who, text] : sent)
      if (who == player) out.push_back(text);
    return out;
  }

  bool heard(int player, const std::string& text) const {
    for (const auto& [who, t] : sent)
      if (who == player && t == text) return true;
    return false;
  }
};

}  // namespace pitch
