// Setting up a scene as the offline coach does: players and ball put anywhere, any play mode,
// the kick-off on demand; and the command-line scene applied once the match has begun.
#pragma once

#include <string>
#include <string_view>

#include "world.h"

namespace pitch {

// A play-mode text the trainer may set; false for unknown texts and for goal_l/goal_r.
bool trainer_mode(std::string_view text, PlayMode& out);

// Global coordinates, never mirrored. The velocity replaces the old one.
void trainer_move_ball(Pitch& p, Vec pos, Vec vel);
// `body` in global degrees (clamped to [-180, 180] like a moment), or nullptr to keep the body
// direction; `vel` replaces the velocity, or with nullptr velocity and acceleration stay. Overlaps
// are resolved at once, as after a player's own move.
void trainer_move_player(Pitch& p, int player, Vec pos, const double* body, const Vec* vel);
// Sets the mode with the referee's usual effects (a kick-off puts the ball on the centre spot,
// a drop ball drops it where it lies, time_over ends the match).
void trainer_change_mode(Pitch& p, PlayMode m);
// Kicks off now when the match waits in before_kick_off; otherwise nothing changes.
void trainer_start(Pitch& p);
// Stamina, effort, recovery, capacity and hear capacity of every player back to full.
void trainer_recover(Pitch& p);

// "(HEAD T ((g r) 52.5 0) ((g l) -52.5 0) ((b) X Y VX VY) ((p "TEAM" UNUM[ goalie]) X Y VX VY BODY NECK) ...)"
std::string global_view(const Pitch& p, std::string_view head);

// The command-line scene, once, right after the step that makes it due.
void apply_scene_if_due(Pitch& p);
void apply_scene(Pitch& p, const Scene& s);

}  // namespace pitch
