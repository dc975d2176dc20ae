/*
 * Advances the match by one step, changing the Pitch in place. Before the kick-off only angles are
 * committed and motion is zeroed; in other modes except time_over, objects move, collisions are
 * resolved and then the referee judges the result. clear_step_records is separate so that the logs
 * can read the step first.
 */
#include "step.h"

#include <algorithm>

#include "audio.h"
#include "physics.h"
#include "referee.h"
#include "scene.h"

namespace pitch {

void simulation_step(Pitch& p) {
  for (Player& pl : p.players) {
    if (!pl.active) continue;
    apply_dash(p, pl);
    pl.body_done = pl.neck_done = false;
  }
  // Kept from before the referee runs, since referee_step may change p.mode.
  ModeKind kind = p.mode.kind;
  if (kind == ModeKind::BeforeKickOff) {
    for (Player& pl : p.players) {
      commit_angles(pl);
      pl.vel = pl.acc = {};
    }
    p.ball.acc = {};
    referee_step(p);
  } else if (kind != ModeKind::TimeOver) {
    move_objects(p);
    resolve_collisions(p);
    place_held_ball(p);
    if (kind == ModeKind::PlayOn || is_set_play(kind)) {
      p.time++;
      referee_step(p);
    } else {
      PlayMode before = p.mode;
      referee_step(p);
      // In the remaining modes the clock stands still and advances by one only when the referee
      // changes the mode.
      if (!(p.mode == before)) p.time++;
    }
  }
  for (Player& pl : p.players) {
    if (!pl.active) continue;
    update_stamina(p, pl);
    refill_hear_capacity(p, pl);
    if (pl.catch_ban > 0) pl.catch_ban--;
    if (pl.tackle_block > 0) pl.tackle_block--;
  }
  p.step++;
  p.kicks_this_step = 0;
  p.first_kicker_this_step = -1;
  auto_kick_off(p);
  apply_scene_if_due(p);
  if (p.game_over) p.game_over_steps++;
}

void clear_step_records(Pitch& p) {
  p.step_referee.clear();
  p.step_modes.clear();
  p.score_changed = false;
  for (Player& pl : p.players) {
    pl.state = 0;
    pl.cmds.clear();
  }
}

}  // namespace pitch
