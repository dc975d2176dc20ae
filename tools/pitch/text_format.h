// Numbers written the way C++ iostreams write them by default.
#pragma once

#include <cstdio>
#include <string>

namespace pitch {

// Six significant digits, no trailing zeros, -0 kept, exponent form for extremes.
inline void append_num(std::string& out, double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  out += buf;
}

inline void append_int(std::string& out, long v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%ld", v);
  out += buf;
}

inline std::string num_text(double v) {
  std::string s;
  append_num(s, v);
  return s;
}

}  // namespace pitch
