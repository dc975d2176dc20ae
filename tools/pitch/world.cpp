/*
 * Holds the basic operations on the match record: classifying and naming play modes, drawing
 * random numbers, resetting players and the whole pitch, and passing texts to the transport
 * callbacks. Randomness goes through the record's own generator, seeded in reset_pitch. A full
 * reset fills in parameters and player types first, because resetting the players reads both.
 */
#include "world.h"

namespace pitch {

// Modes without a side return at once; the others get a side letter appended. Anything but kRight,
// including kNoSide, yields "l".
std::string mode_text(PlayMode m) {
  const char* base = "";
  switch (m.kind) {
    case ModeKind::BeforeKickOff: return "before_kick_off";
    case ModeKind::TimeOver: return "time_over";
    case ModeKind::PlayOn: return "play_on";
    case ModeKind::DropBall: return "drop_ball";
    case ModeKind::KickOff: base = "kick_off_"; break;
    case ModeKind::KickIn: base = "kick_in_"; break;
    case ModeKind::FreeKick: base = "free_kick_"; break;
    case ModeKind::CornerKick: base = "corner_kick_"; break;
    case ModeKind::GoalKick: base = "goal_kick_"; break;
    case ModeKind::AfterGoal: base = "goal_"; break;
    case ModeKind::Offside: base = "offside_"; break;
    case ModeKind::BackPass: base = "back_pass_"; break;
    case ModeKind::FreeKickFault: base = "free_kick_fault_"; break;
    case ModeKind::CatchFault: base = "catch_fault_"; break;
    case ModeKind::IndirectFreeKick: base = "indirect_free_kick_"; break;
    case ModeKind::FoulCharge: base = "foul_charge_"; break;
    case ModeKind::FoulPush: base = "foul_push_"; break;
    case ModeKind::IllegalDefense: base = "illegal_defense_"; break;
  }
  return std::string(base) + (m.side == kRight ? "r" : "l");
}

bool is_set_play(ModeKind k) {
  switch (k) {
    case ModeKind::KickOff:
    case ModeKind::KickIn:
    case ModeKind::FreeKick:
    case ModeKind::CornerKick:
    case ModeKind::GoalKick:
    case ModeKind::IndirectFreeKick:
    case ModeKind::DropBall:
      return true;
    default:
      return false;
  }
}

bool is_stopped_mode(ModeKind k) {
  switch (k) {
    case ModeKind::AfterGoal:
    case ModeKind::Offside:
    case ModeKind::BackPass:
    case ModeKind::FreeKickFault:
    case ModeKind::CatchFault:
    case ModeKind::FoulCharge:
    case ModeKind::FoulPush:
    case ModeKind::IllegalDefense:
      return true;
    default:
      return false;
  }
}

// What remains is open play plus the seven kinds accepted by is_set_play, so a new ModeKind
// permits kicks unless is_stopped_mode lists it.
bool kick_allowed(ModeKind k) {
  return k != ModeKind::BeforeKickOff && k != ModeKind::TimeOver && !is_stopped_mode(k);
}

double uniform(Pitch& p, double lo, double hi) {
  // The negated test also catches a NaN bound. An empty or reversed range returns lo without
  // advancing the generator.
  if (!(hi > lo)) return lo;
  return std::uniform_real_distribution<double>(lo, hi)(p.rng);
}

const PlayerType& type_of(const Pitch& p, const Player& pl) { return p.types[pl.type]; }

double kickable_distance(const Pitch& p, const Player& pl) {
  const PlayerType& t = type_of(p, pl);
  return t.player_size + p.sp.ball_size + t.kickable_margin;
}

// Effort comes from the player's type, so pl.type must be set before this call.
void restore_stamina(Pitch& p, Player& pl) {
  pl.stamina = p.sp.stamina_max;
  pl.effort = type_of(p, pl).effort_max;
  pl.recovery = 1.0;
  pl.capacity = p.sp.stamina_capacity;
}

// Wipes the whole slot, including its active flag, and falls back to type 0. Number 3 is placed at
// x -9 on the left side and 9 on the right.
void reset_player(Pitch& p, Player& pl, int side, int unum) {
  pl = Player{};
  pl.side = side;
  pl.unum = unum;
  pl.pos = {-3.0 * unum * side_sign(side), -37};
  // A right player's 180 degrees exists only as the committed value (see README).
  pl.body = 0;
  pl.body_c = side == kLeft ? 0 : 180;
  pl.hear_cap = {p.sp.hear_max, p.sp.hear_max};
  restore_stamina(p, pl);
}

void reset_pitch(Pitch& p, const ServerParams& sp, const Options& opts, uint64_t seed) {
  // The callbacks are moved out first because assigning a fresh Pitch would clear them and cut off
  // delivery after a reset.
  auto send = std::move(p.send);
  auto drop = std::move(p.drop_client);
  auto to_trainer = std::move(p.send_trainer);
  p = Pitch{};
  p.send = std::move(send);
  p.drop_client = std::move(drop);
  p.send_trainer = std::move(to_trainer);
  p.sp = sp;
  p.opts = opts;
  p.rng.seed(seed);
  p.types = make_player_types(sp, seed);
  for (int side = 0; side < 2; ++side)
    for (int u = 1; u <= kTeamMax; ++u) reset_player(p, p.players[slot_index(side, u)], side, u);
  p.stuck_ref = p.ball.pos;
}

// Texts for an index out of range, an inactive slot or a built-in player are dropped silently. The
// callback is tested because calling an empty std::function throws.
void send_to(Pitch& p, int player, std::string_view text) {
  if (player < 0 || player >= kSlots) return;
  const Player& pl = p.players[player];
  if (!pl.active || pl.builtin) return;
  if (p.send) p.send(player, text);
}

void send_to_trainer(Pitch& p, std::string_view text) {
  if (p.trainer.connected && p.send_trainer) p.send_trainer(text);
}

}  // namespace pitch
