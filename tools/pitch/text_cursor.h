// A cursor over a client's text: blanks, words, numbers in the server's accepted forms.
#pragma once

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace pitch {

// Reads a text from left to right, with `i` as the position of the next unread character. eat,
// word and number skip leading blanks first, and those blanks stay consumed even when the read
// fails. Callers chain the reads and stop at the first failure. word may return an empty view,
// which points into the original text.
struct Cursor {
  std::string_view s;
  size_t i = 0;

  bool done() const { return i >= s.size(); }
  char peek() const { return done() ? '\0' : s[i]; }
  void skip_blanks() {
    while (!done() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  }
  bool eat(char c) {
    skip_blanks();
    // peek gives '\0' at the end too, so done() is needed to tell the end from a real zero byte.
    if (peek() != c || done()) return false;
    ++i;
    return true;
  }
  std::string_view word() {
    skip_blanks();
    size_t b = i;
    while (!done() && (std::islower(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
    return s.substr(b, i - b);
  }
  // Integers and decimals ("10", "-3.5", ".5", "1e2"); "10." is refused.
  bool number(double& out) {
    skip_blanks();
    size_t b = i;
    // The scan runs on `j`; `i` moves past the number only once it is accepted.
    size_t j = i;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    size_t digits = 0;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j, ++digits;
    if (j < s.size() && s[j] == '.') {
      ++j;
      size_t frac = 0;
      while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j, ++frac;
      if (frac == 0) return false;
      digits += frac;
    }
    if (digits == 0) return false;
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
      // An exponent needs digits: "1e2" is 100, while "1e" is refused.
      size_t k = j + 1;
      if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
      size_t ed = 0;
      while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k, ++ed;
      if (ed == 0) return false;
      j = k;
    }
    if (j < s.size() && !(s[j] == ' ' || s[j] == ')' || s[j] == '(' || s[j] == '\t' || s[j] == '\n'))
      return false;
    // strtod needs a terminated string, which a view does not guarantee.
    std::string tmp(s.substr(b, j - b));
    out = std::strtod(tmp.c_str(), nullptr);
    // "1e999" overflows to infinity and is refused, though `out` has been overwritten by then.
    if (!std::isfinite(out)) return false;
    i = j;
    return true;
  }
  // Skips to the ')' that closes the list we are in, consuming it.
  bool skip_to_close() {
    // For "a (b) c) d" the inner pair raises and lowers the depth, and reading stops after the
    // second ')'.
    int depth = 0;
    while (!done()) {
      char c = s[i++];
      if (c == '(') ++depth;
      else if (c == ')') {
        if (depth == 0) return true;
        --depth;
      }
    }
    return false;
  }
};

}  // namespace pitch
