/*
 * Builds the hear messages and passes them to send_to and send_to_trainer. A referee text goes to
 * every slot without a range or capacity test. A player's say is echoed to the speaker, passed to
 * the trainer if its ear is on, and then filtered for each listener by distance and by a hearing
 * capacity, which do_say spends and refill_hear_capacity restores.
 */
#include "audio.h"

#include <algorithm>
#include <string>

#include "text_format.h"

namespace pitch {

void referee_say(Pitch& p, std::string_view text) {
  p.step_referee.emplace_back(text);
  std::string msg = "(hear ";
  append_int(msg, p.time);
  msg += " referee ";
  msg += text;
  msg += ')';
  for (int i = 0; i < kSlots; ++i) send_to(p, i, msg);
  if (p.trainer.ear) {
    // The trainer's version-7 ear puts the sender first for the referee alone.
    std::string heard = "(hear referee ";
    append_int(heard, p.time);
    heard += ' ';
    heard += text;
    heard += ')';
    send_to_trainer(p, heard);
  }
}

bool do_say(Pitch& p, int speaker, std::string_view text) {
  if (static_cast<int>(text.size()) > p.sp.say_msg_size) return false;
  const Player& s = p.players[speaker];
  std::string self = "(hear ";
  append_int(self, p.time);
  self += " self ";
  self += text;
  self += ')';
  send_to(p, speaker, self);
  if (p.trainer.ear) {
    std::string heard = "(hear ";
    append_int(heard, p.time);
    heard += " (p \"" + p.team[s.side] + "\" ";
    append_int(heard, s.unum);
    heard += ") \"";
    heard += text;
    heard += "\")";
    send_to_trainer(p, heard);
  }
  for (int i = 0; i < kSlots; ++i) {
    Player& l = p.players[i];
    if (i == speaker || !l.active || l.builtin) continue;
    if (distance(l.pos, s.pos) > p.sp.audio_cut_dist) continue;
    // Own side and other side draw on separate capacities, so opponents' messages cannot use up
    // what a listener has left for its team.
    int group = l.side == s.side ? 0 : 1;
    if (l.hear_cap[group] < p.sp.hear_decay) continue;
    l.hear_cap[group] -= p.sp.hear_decay;
    std::string msg = "(hear ";
    append_int(msg, p.time);
    msg += ' ';
    // Bearing from listener to speaker, relative to the listener's body and cut toward zero: -30.9
    // is sent as -30.
    append_int(msg, static_cast<long>(std::trunc(normalize_deg(direction_deg(s.pos - l.pos) - l.body_c))));
    msg += ' ';
    msg += text;
    msg += ')';
    send_to(p, i, msg);
  }
  return true;
}

void refill_hear_capacity(Pitch& p, Player& pl) {
  for (int& c : pl.hear_cap) c = std::min(p.sp.hear_max, c + p.sp.hear_inc);
}

}  // namespace pitch
