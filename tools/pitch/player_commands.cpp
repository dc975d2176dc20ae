/*
 * Carries out players' commands against the shared match state and answers those that need a
 * reply. A datagram is parsed one command at a time, and each command runs before the next is
 * parsed, so it sees the effects of those before it. Flags on the player limit a cycle to one body
 * command and one neck turn; further ones are dropped without a reply. Accepted commands are
 * counted and appended in text form to the player's list for the cycle.
 */
#include "player_commands.h"

#include "audio.h"
#include "connection.h"
#include "physics.h"
#include "referee.h"
#include "text_format.h"
#include "visual_sensor.h"

namespace pitch {

namespace {

// These kinds share one slot per cycle. Bye is among them, so it is ignored when the player has
// already turned or dashed in the same cycle.
bool is_body_command(CmdKind k) {
  switch (k) {
    case CmdKind::Turn:
    case CmdKind::Dash:
    case CmdKind::Kick:
    case CmdKind::Catch:
    case CmdKind::Tackle:
    case CmdKind::Move:
    case CmdKind::Bye:
      return true;
    default:
      return false;
  }
}

void execute_move(Pitch& p, int idx, const Command& c) {
  Player& pl = p.players[idx];
  if (!move_allowed(p, idx)) return;  // ignored, and the body command stays free
  // Set before the limit below is tested, so a move refused with too_many_moves still uses up the
  // cycle's body command.
  pl.body_done = true;
  if (p.mode.kind == ModeKind::FreeKick) {
    // In a free kick, move_allowed lets only the player holding the ball through, so this counts
    // the goalie's moves since its catch.
    if (pl.goalie_moves >= p.sp.goalie_max_moves) {
      send_to(p, idx, "(error too_many_moves)");
      return;
    }
    pl.goalie_moves++;
  }
  // c.a is in own-half coordinates, where the opponents' half is positive for both teams. The
  // warning does not stop the move.
  if (p.mode.kind == ModeKind::BeforeKickOff && c.a >= -type_of(p, pl).player_size)
    send_to(p, idx, "(warning moving_to_opponent_field)");
  do_move(p, idx, c.a, c.b);
  pl.moves++;
  pl.cmds.push_back(command_text(c));
}

bool known_ear_name(const Pitch& p, const std::string& who) {
  if (who.empty() || who == "our" || who == "opp" || who == "left" || who == "right" || who == "l" || who == "r")
    return true;
  return who == p.team[kLeft] || who == p.team[kRight];
}

}  // namespace

void execute_command(Pitch& p, int idx, const Command& c) {
  Player& pl = p.players[idx];
  if (!pl.active) return;
  // Move is handled apart from the other body commands because one that the mode forbids must not
  // set body_done.
  if (c.kind == CmdKind::Move) {
    if (!pl.body_done && pl.tackle_block == 0) execute_move(p, idx, c);
    return;
  }
  if (is_body_command(c.kind)) {
    if (pl.body_done || pl.tackle_block > 0) return;  // only the first body command of a cycle
    pl.body_done = true;
  }
  bool record = true;
  switch (c.kind) {
    case CmdKind::Turn:
      do_turn(p, pl, c.a);
      pl.turns++;
      break;
    case CmdKind::Dash:
      pl.dash = c.dash;
      pl.dashes++;
      break;
    case CmdKind::Kick:
      // Only a successful kick is counted, yet a failed one still takes the body slot and is
      // recorded.
      if (do_kick(p, idx, c.a, c.b)) pl.kicks++;
      break;
    case CmdKind::Catch:
      do_catch(p, idx, c.a);
      pl.catches++;
      break;
    case CmdKind::Tackle:
      do_tackle(p, idx, c.a);
      pl.tackles++;
      break;
    case CmdKind::Bye:
      // Recorded before player_bye runs, and the return skips the common recording at the end.
      pl.cmds.push_back("bye");
      player_bye(p, idx);
      return;
    case CmdKind::TurnNeck:
      if (pl.neck_done) return;  // one per cycle
      pl.neck_done = true;
      do_turn_neck(p, pl, c.a);
      pl.turn_necks++;
      break;
    case CmdKind::ChangeView:
      if (pl.synch_see && c.quality == 1) {
        record = false;  // synch_see sees in high quality only: the whole change is refused
        break;
      }
      pl.width = c.width;
      // A negative quality leaves the current quality as it is.
      if (c.quality >= 0) pl.low_quality = c.quality == 1;
      pl.change_views++;
      break;
    case CmdKind::Say:
      // A say that do_say turns down is neither counted nor recorded.
      if (do_say(p, idx, c.text)) pl.says++;
      else record = false;
      break;
    case CmdKind::SenseBody:
      send_to(p, idx, build_sense_body(p, idx));
      break;
    case CmdKind::Score: {
      std::string s = "(score ";
      append_int(s, p.time);
      s += ' ';
      append_int(s, p.score[pl.side]);
      s += ' ';
      append_int(s, p.score[other_side(pl.side)]);
      s += ')';
      send_to(p, idx, s);
      break;
    }
    case CmdKind::Compression:
      send_to(p, idx, "(warning compression_unsupported)");
      break;
    case CmdKind::Clang: {
      std::string s = "(ok clang (ver ";
      append_num(s, c.a);
      s += ' ';
      append_num(s, c.b);
      s += "))";
      send_to(p, idx, s);
      break;
    }
    case CmdKind::SynchSee:
      pl.synch_see = true;
      // Low quality is switched off here, and ChangeView refuses to bring it back while synch_see
      // is set.
      pl.low_quality = false;
      pl.see_counter = 0;
      send_to(p, idx, "(ok synch_see)");
      break;
    case CmdKind::GaussianSee:
      send_to(p, idx, "(ok gaussian_see)");
      break;
    case CmdKind::Ear:
      if (!known_ear_name(p, c.text)) send_to(p, idx, "(error no team with name " + c.text + ")");
      break;
    case CmdKind::AttentionTo:
      pl.attentiontos++;
      break;
    case CmdKind::PointTo:
      pl.pointtos++;
      break;
    // Nothing is done for these kinds and they are not recorded; Move has already returned above.
    case CmdKind::LongKick:
    case CmdKind::Done:
    case CmdKind::ChangeFocus:
    case CmdKind::Move:
      record = false;
      break;
  }
  if (record) pl.cmds.push_back(command_text(c));
}

void handle_player_datagram(Pitch& p, int player, std::string_view text) {
  Command c;
  for (;;) {
    // Tested before each command, since an earlier one in the same datagram may have made the
    // player inactive.
    if (!p.players[player].active) return;
    ParseStatus st = parse_next_command(text, c);
    if (st == ParseStatus::End) return;
    if (st == ParseStatus::Error) {
      send_to(p, player, "(error illegal_command_form)");
      return;
    }
    execute_command(p, player, c);
  }
}

}  // namespace pitch
