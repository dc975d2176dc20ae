// The ground truth, one JSON object per simulation step, for tests and match reports.
#pragma once

#include <cstdio>
#include <string>

#include "world.h"

namespace pitch {

struct TruthLog {
  std::FILE* file = nullptr;
};

bool truth_open(TruthLog& t, const std::string& path);
void truth_step(TruthLog& t, const Pitch& p);
void truth_close(TruthLog& t);

std::string truth_line(const Pitch& p);

}  // namespace pitch
