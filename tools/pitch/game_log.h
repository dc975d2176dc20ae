// The text game log, version 5, as the standard monitors and log players replay it.
#pragma once

#include <cstdio>
#include <string>

#include "world.h"

namespace pitch {

struct GameLog {
  std::FILE* file = nullptr;
};

bool game_log_open(GameLog& g, const std::string& path, const Pitch& p);
// Play-mode changes, the team line when a score or team changed, and the show line.
void game_log_step(GameLog& g, const Pitch& p);
void game_log_close(GameLog& g, const Pitch& p);

std::string show_line(const Pitch& p);

}  // namespace pitch
