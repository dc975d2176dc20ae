/*
 * Turns client text into commands and connection requests, and commands back into text. One Cursor
 * walks the text: parse_next_command finds the opening bracket, parse_body picks the form by name,
 * and the position reached becomes the start of the next command. A caller therefore repeats the
 * call on the same view until it gets End or Error. Connection requests take a separate path,
 * where a malformed request is still recognised and carries its error reply.
 */
#include "command_parser.h"

#include <cctype>

#include "text_cursor.h"
#include "text_format.h"

namespace pitch {

namespace {

bool parse_width(std::string_view w, ViewWidth& out) {
  if (w == "narrow") out = ViewWidth::Narrow;
  else if (w == "normal") out = ViewWidth::Normal;
  else if (w == "wide") out = ViewWidth::Wide;
  else return false;
  return true;
}

// The cast matters because isalnum is undefined for negative values, which a plain char can hold.
// The double quote is not in the set, so a message containing one is refused.
bool say_char(char c) {
  if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ') return true;
  switch (c) {
    case '(': case ')': case '.': case '+': case '-': case '*': case '/':
    case '?': case '<': case '>': case '_':
      return true;
    default:
      return false;
  }
}

// The quoted form stops at its closing quote, so another command can follow it. The bare form
// takes the whole remainder: "(say hi)(turn 10)" yields the single message "hi)(turn 10", because
// brackets are allowed characters.
bool parse_say(Cursor& c, Command& out) {
  c.skip_blanks();
  if (c.peek() == '"') {
    size_t close = c.s.find('"', c.i + 1);
    if (close == std::string_view::npos) return false;
    out.text = std::string(c.s.substr(c.i + 1, close - c.i - 1));
    c.i = close + 1;
    if (!c.eat(')')) return false;
  } else {
    // Everything up to the last ')' of the datagram.
    size_t close = c.s.rfind(')');
    if (close == std::string_view::npos || close < c.i) return false;
    out.text = std::string(c.s.substr(c.i, close - c.i));
    c.i = c.s.size();
  }
  for (char ch : out.text)
    if (!say_char(ch)) return false;
  return true;
}

// Accepts either one power with an optional direction, or a bracketed pair for the legs. The
// single form also copies its numbers into a and b, which command_text prints; the leg form leaves
// those at their defaults and sets legs instead.
bool parse_dash(Cursor& c, Command& out) {
  out.dash = PendingDash{};
  out.dash.set = true;
  c.skip_blanks();
  if (c.peek() == '(') {
    out.dash.legs = true;
    // The order is fixed: the l group must come first and both groups are required, as in "(dash
    // (l 80 0) (r 60 10))".
    for (char leg : {'l', 'r'}) {
      if (!c.eat('(')) return false;
      c.skip_blanks();
      if (c.peek() != leg) return false;
      ++c.i;
      double pw = 0, dir = 0;
      if (!c.number(pw) || !c.number(dir) || !c.eat(')')) return false;
      (leg == 'l' ? out.dash.lpower : out.dash.rpower) = pw;
      (leg == 'l' ? out.dash.ldir : out.dash.rdir) = dir;
    }
    return c.eat(')');
  }
  if (!c.number(out.dash.power)) return false;
  out.a = out.dash.power;
  c.skip_blanks();
  if (c.peek() != ')') {
    if (!c.number(out.dash.dir)) return false;
    out.b = out.dash.dir;
    out.has_b = true;
  }
  return c.eat(')');
}

// The kind is stored before the arguments are read, so after a failure out may be half filled and
// should be used only when the result is true. Each branch must also consume the command's closing
// bracket, because the caller resumes right where the cursor stops.
bool parse_body(std::string_view name, Cursor& c, Command& out) {
  auto one = [&](CmdKind k) {
    out.kind = k;
    return c.number(out.a) && c.eat(')');
  };
  auto two = [&](CmdKind k) {
    out.kind = k;
    out.has_b = true;
    return c.number(out.a) && c.number(out.b) && c.eat(')');
  };
  auto none = [&](CmdKind k) {
    out.kind = k;
    return c.eat(')');
  };
  auto any = [&](CmdKind k) {
    out.kind = k;
    return c.skip_to_close();
  };
  if (name == "turn") return one(CmdKind::Turn);
  if (name == "turn_neck") return one(CmdKind::TurnNeck);
  if (name == "catch") return one(CmdKind::Catch);
  if (name == "kick") return two(CmdKind::Kick);
  if (name == "long_kick") return two(CmdKind::LongKick);
  if (name == "move") return two(CmdKind::Move);
  if (name == "dash") {
    out.kind = CmdKind::Dash;
    return parse_dash(c, out);
  }
  if (name == "tackle") {
    out.kind = CmdKind::Tackle;
    if (!c.number(out.a)) return false;
    c.skip_blanks();
    if (c.peek() != ')') {
      // The optional flag is checked against four words but not stored, so out carries just the
      // number.
      std::string_view f = c.word();
      if (f != "on" && f != "off" && f != "true" && f != "false") return false;
    }
    return c.eat(')');
  }
  if (name == "bye") return none(CmdKind::Bye);
  if (name == "sense_body") return none(CmdKind::SenseBody);
  if (name == "score") return none(CmdKind::Score);
  if (name == "synch_see") return none(CmdKind::SynchSee);
  if (name == "gaussian_see") return none(CmdKind::GaussianSee);
  if (name == "done") return none(CmdKind::Done);
  if (name == "compression") return one(CmdKind::Compression);
  if (name == "change_view") {
    out.kind = CmdKind::ChangeView;
    if (!parse_width(c.word(), out.width)) return false;
    c.skip_blanks();
    if (c.peek() != ')') {
      std::string_view q = c.word();
      if (q == "high") out.quality = 0;
      else if (q == "low") out.quality = 1;
      else return false;
    }
    return c.eat(')');
  }
  if (name == "say") {
    out.kind = CmdKind::Say;
    return parse_say(c, out);
  }
  if (name == "clang") {
    out.kind = CmdKind::Clang;
    double lo = 0, hi = 0;
    if (!c.eat('(') || c.word() != "ver" || !c.number(lo) || !c.number(hi) || !c.eat(')') || !c.eat(')'))
      return false;
    // "(clang (ver 7 18))" gives a = 7 and b = 18; has_b stays false, and command_text prints both
    // numbers regardless.
    out.a = lo, out.b = hi;
    return true;
  }
  if (name == "ear") {
    out.kind = CmdKind::Ear;
    if (!c.eat('(')) return false;
    std::string_view onoff = c.word();
    if (onoff != "on" && onoff != "off") return false;
    c.skip_blanks();
    // Stops at a blank or bracket, since neither is a team character. The team may be empty, in
    // which case text is empty too.
    size_t b = c.i;
    while (!c.done() && valid_team_char(c.peek())) ++c.i;
    out.text = std::string(c.s.substr(b, c.i - b));
    // Two brackets have to close here, the inner group's and then the command's own.
    return c.skip_to_close() && c.eat(')');
  }
  if (name == "attentionto") return any(CmdKind::AttentionTo);
  if (name == "pointto") return any(CmdKind::PointTo);
  if (name == "change_focus") return any(CmdKind::ChangeFocus);
  return false;
}

}  // namespace

// The first range runs through the ASCII codes from '+' to '_', which takes in digits, capitals
// and marks such as '-', '.' and '@', but leaves out blanks, quotes and round brackets.
bool valid_team_char(char c) { return (c >= '+' && c <= '_') || (c >= 'a' && c <= 'z'); }

ParseStatus parse_next_command(std::string_view& rest, Command& out) {
  // The text ends at its first NUL, like a C string on the server.
  size_t nul = rest.find('\0');
  if (nul != std::string_view::npos) rest = rest.substr(0, nul);
  Cursor c{rest};
  c.skip_blanks();
  if (c.done()) {
    rest = {};
    return ParseStatus::End;
  }
  // Clears what an earlier call left, so has_b is false and quality is -1 unless this command sets
  // them.
  out = Command{};
  bool ok = c.eat('(');
  if (ok) ok = parse_body(c.word(), c, out);
  // A failure empties the view, so commands after the bad one are dropped and the next call
  // returns End.
  rest = ok ? rest.substr(c.i) : std::string_view{};
  return ok ? ParseStatus::Ok : ParseStatus::Error;
}

// True means the text was an init or reconnect, not that it was well formed; callers have to look
// at error before using the other fields.
bool parse_connect_request(std::string_view text, InitRequest& out) {
  out = InitRequest{};
  Cursor c{text};
  if (!c.eat('(')) return false;
  std::string_view w = c.word();
  if (w != "init" && w != "reconnect") return false;
  out.reconnect = (w == "reconnect");
  c.skip_blanks();
  size_t b = c.i;
  while (!c.done() && valid_team_char(c.peek())) ++c.i;
  out.team = std::string(text.substr(b, c.i - b));
  if (out.reconnect) {
    double unum = 0;
    if (out.team.empty() || !c.number(unum) || !c.eat(')')) {
      out.error = "(error illegal_command_form)";
      return true;
    }
    // The fraction is cut off, so 7.9 becomes 7. The range is left to accept_reconnect.
    out.unum = static_cast<int>(unum);
    return true;
  }
  if (out.team.empty()) {
    out.error = "(error illegal_teamname)";
    return true;
  }
  char next = c.peek();
  // A name may be at most 15 characters and must be followed by a blank, a bracket or the end.
  // "(init Ab$" fails here, while "(init Abc" passes and then gets the command form error below
  // for its missing bracket.
  if (out.team.size() > 15 || !(c.done() || next == '(' || next == ')' || next == ' ')) {
    out.error = "(error illegal_teamname_or_too_long_teamname)";
    return true;
  }
  // Options may come in any order, and a repeated version overwrites the earlier one. The closing
  // bracket is the only successful way out; every break leads to the form error.
  for (;;) {
    if (c.eat(')')) return true;
    if (!c.eat('(')) break;
    std::string_view opt = c.word();
    if (opt == "version") {
      if (!c.number(out.version) || !c.eat(')')) break;
    } else if (opt == "goalie") {
      if (!c.eat(')')) break;
      out.goalie = true;
    } else {
      break;
    }
  }
  out.error = "(error illegal_command_form)";
  return true;
}

std::string command_text(const Command& c) {
  std::string s;
  auto nums = [&](const char* name, int n) {
    s = name;
    s += ' ';
    append_num(s, c.a);
    if (n == 2) {
      s += ' ';
      append_num(s, c.b);
    }
  };
  switch (c.kind) {
    case CmdKind::Turn: nums("turn", 1); break;
    case CmdKind::TurnNeck: nums("turn_neck", 1); break;
    case CmdKind::Catch: nums("catch", 1); break;
    case CmdKind::Tackle: nums("tackle", 1); break;
    case CmdKind::Kick: nums("kick", 2); break;
    case CmdKind::LongKick: nums("long_kick", 2); break;
    case CmdKind::Move: nums("move", 2); break;
    case CmdKind::Dash:
      if (c.dash.legs) {
        s = "dash (l ";
        append_num(s, c.dash.lpower), s += ' ', append_num(s, c.dash.ldir);
        s += ") (r ";
        append_num(s, c.dash.rpower), s += ' ', append_num(s, c.dash.rdir);
        s += ')';
      } else {
        // A direction is printed whenever one was given, even 0, so "dash 80" and "dash 80 0" stay
        // distinct.
        nums("dash", c.has_b ? 2 : 1);
      }
      break;
    case CmdKind::Bye: s = "bye"; break;
    case CmdKind::ChangeView: {
      // Indexed by the enum's value, so the order must follow ViewWidth.
      static const char* widths[] = {"narrow", "normal", "wide"};
      s = "change_view ";
      s += widths[static_cast<int>(c.width)];
      if (c.quality >= 0) s += c.quality ? " low" : " high";
      break;
    }
    case CmdKind::Say: s = "say " + c.text; break;
    case CmdKind::SenseBody: s = "sense_body"; break;
    case CmdKind::Score: s = "score"; break;
    case CmdKind::Compression: nums("compression", 1); break;
    case CmdKind::Clang: nums("clang", 2); break;
    case CmdKind::SynchSee: s = "synch_see"; break;
    case CmdKind::GaussianSee: s = "gaussian_see"; break;
    case CmdKind::Ear: s = "ear"; break;
    case CmdKind::Done: s = "done"; break;
    case CmdKind::AttentionTo: s = "attentionto"; break;
    case CmdKind::PointTo: s = "pointto"; break;
    case CmdKind::ChangeFocus: s = "change_focus"; break;
  }
  return s;
}

}  // namespace pitch
