/*
 * Compares what two servers told the same client and returns the differences as readable lines.
 * compare_records goes through the cycles in step and hands each kind of text to its own function;
 * these append to one shared list, and an empty list means that no difference was found. See and
 * sense_body texts are first read into Node trees, and parse_see turns a see into named objects
 * with their numbers. Numbers are compared with slack for the servers' rounding, and objects are
 * paired with allowance for what a server leaves out at random or shows only at the edge of view.
 */
#include "sensor_diff.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

// ---- a small S-expression reader ----

struct Node {
    std::string atom;  // empty for a list
    // A vector of the type still being defined, which the standard library allows since C++17.
    std::vector<Node> items;
    bool list = false;
};

// Reads one atom or list from position `i` and leaves `i` just behind it, so the recursive calls
// for a list's items continue where the last one stopped. Returns false when the text ends before
// a node begins or before its list is closed.
bool read_node(const std::string &s, std::size_t &i, Node &out)
{
    while (i < s.size() && s[i] == ' ')
        ++i;
    if (i >= s.size())
        return false;
    if (s[i] == '(') {
        out.list = true;
        ++i;
        for (;;) {
            while (i < s.size() && s[i] == ' ')
                ++i;
            if (i >= s.size())
                return false;
            if (s[i] == ')') {
                ++i;
                return true;
            }
            Node child;
            if (!read_node(s, i, child))
                return false;
            out.items.push_back(child);
        }
    }
    std::size_t b = i;
    // The quotes stay in the atom, and spaces or parentheses between them do not split it. Without
    // a closing quote `i` ends up beyond the text; substr cuts the atom at the end and the
    // enclosing list then fails.
    if (s[i] == '"') {
        for (++i; i < s.size() && s[i] != '"'; ++i) {
        }
        ++i;
    } else {
        while (i < s.size() && s[i] != ' ' && s[i] != '(' && s[i] != ')')
            ++i;
    }
    out.atom = s.substr(b, i - b);
    return true;
}

// Accepts only a list at the top level. Text after its closing parenthesis is not looked at.
bool parse(const std::string &s, Node &out)
{
    std::size_t i = 0;
    return read_node(s, i, out) && out.list;
}

// Joins the atoms with single spaces, so (p "Left" 7) becomes p "Left" 7. The name tests below
// rely on this form, and compare_sense_body uses it to print whole fields.
std::string name_of(const Node &n)
{
    std::string s;
    for (const Node &x : n.items)
        s += (s.empty() ? "" : " ") + x.atom;
    return s;
}

double number(const std::string &atom) { return std::strtod(atom.c_str(), nullptr); }

std::string num(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The shorter way round the circle, from 0 to 180: 179 and -179 are 358 apart at first, which
// becomes 2.
double angle_diff(double a, double b)
{
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180 ? 360 - d : d;
}

// ---- the quantisation's slack ----

// Two distances the server quantised as q(exp(q(ln d, step)), 0.1): equal, or on neighbouring
// steps of the logarithmic grid, or (below a few metres) one rounding of 0.1 apart.
bool same_distance(double a, double b, double log_step)
{
    if (std::fabs(a - b) <= 0.1 + 1e-9)
        return true;
    // The logarithm below needs positive values; a zero that is more than 0.1 from the other
    // distance counts as different.
    if (a <= 0 || b <= 0)
        return false;
    // One and a half steps let neighbours pass but not values two steps apart. With a step of 0.1,
    // 20.1 and 22.2 differ by 0.099 in the logarithm and pass, while 20.1 and 24.5 differ by 0.198
    // and do not.
    return std::fabs(std::log(a) - std::log(b)) <= log_step * 1.5;
}

bool is_close_name(const std::string &n) { return n == "F" || n == "G" || n == "B" || n == "P"; }

// A leading p covers players with or without team and number. Flags such as "f p l t" begin with f
// and so do not count as moving.
bool is_moving_name(const std::string &n) { return n == "b" || n == "B" || n.rfind("p", 0) == 0 || n == "P"; }

// Differences between two objects of the same name, with the fields the protocol writes:
// DIST DIR [DISTCHG DIRCHG [BODYDIR HEADDIR]].
void compare_object(const SeenObject &a, const SeenObject &b, const std::string &where, std::vector<std::string> &out)
{
    const std::vector<double> &x = a.values, &y = b.values;
    std::string head = where + " (" + a.name + ")";
    // Without both a distance and a direction there is nothing to apply the slack to, so the
    // values must be identical.
    if (x.size() < 2 || y.size() < 2) {
        if (x != y)
            out.push_back(head + ": " + std::to_string(x.size()) + " vs " + std::to_string(y.size()) + " numbers");
        return;
    }
    bool line = a.name.rfind("l ", 0) == 0;
    // Moving objects have the coarser distance grid, ten times the step of the fixed ones.
    double log_step = is_moving_name(a.name) && !line ? 0.1 : 0.01;
    if (!same_distance(x[0], y[0], log_step))
        out.push_back(head + " distance " + num(x[0]) + " vs " + num(y[0]));
    if (angle_diff(x[1], y[1]) > 1.0 + 1e-9)
        out.push_back(head + " direction " + num(x[1]) + " vs " + num(y[1]));
    // The change values are left out at random between 20 and 40 m (and the player's identity
    // between 20 and 60 m): only a presence that must not vary is compared.
    bool random_presence = std::max(x[0], y[0]) >= 20.0;
    // Different counts are accepted as soon as either distance reaches 20. The values behind the
    // direction are then skipped, since they no longer pair up by index.
    if (x.size() != y.size()) {
        if (!random_presence)
            out.push_back(head + ": " + std::to_string(x.size()) + " numbers vs " + std::to_string(y.size()));
        return;
    }
    if (x.size() >= 4) {
        // The change is judged relative to the distance, and reported only if it also differs by
        // more than 0.1 in itself. At 10 m, 0.2 against 0.5 gives 0.02 and 0.05 and is reported;
        // at 2 m, 0.04 against 0.1 gives the same ratios but differs by only 0.06 and passes.
        double ra = x[0] > 0 ? x[2] / x[0] : 0, rb = y[0] > 0 ? y[2] / y[0] : 0;
        if (std::fabs(ra - rb) > 0.02 + 1e-6 && std::fabs(x[2] - y[2]) > 0.1)
            out.push_back(head + " distance change " + num(x[2]) + " vs " + num(y[2]));
        if (std::fabs(x[3] - y[3]) > 0.1 + 1e-6)
            out.push_back(head + " direction change " + num(x[3]) + " vs " + num(y[3]));
    }
    // Index 4 is the body and 5 the head; the loop does nothing for objects with four numbers or
    // fewer.
    for (std::size_t k = 4; k < x.size(); ++k)
        if (angle_diff(x[k], y[k]) > 1.0 + 1e-9)
            out.push_back(head + (k == 4 ? " body " : " head ") + num(x[k]) + " vs " + num(y[k]));
}

// An object one server shows and the other does not may sit on the edge: at the cone's border
// (direction truncated toward zero) or at visible_distance for the close ones.
bool on_the_edge(const SeenObject &o, double cone)
{
    // With no numbers there is no telling where the object is, so its absence on the other side is
    // not reported.
    if (o.values.empty())
        return true;
    if (is_close_name(o.name))
        return o.values[0] >= 2.8;
    if (o.values.size() < 2)
        return false;
    // For a cone of 90 degrees the limit is 43.5: an object at 44 may be missing on one side, one
    // at 43 may not.
    return std::fabs(o.values[1]) >= cone / 2 - 1.5;
}

// The quote after "p " restricts the match to a player with a team; the capital P of the close
// ones is left to the matching by name.
bool is_player(const SeenObject &o) { return o.name == "p" || o.name.rfind("p \"", 0) == 0; }

// Two names of seen players that may stand for the same player: beyond 20 m the server drops the
// number and beyond 40 m the team at random, so only what both give must agree.
bool may_be_same_player(const SeenObject &a, const SeenObject &b)
{
    if (a.name == b.name)
        return true;
    // Two different names of equal length can never match, because the prefix would have to be the
    // whole name.
    const std::string &shorter = a.name.size() < b.name.size() ? a.name : b.name;
    const std::string &longer = a.name.size() < b.name.size() ? b.name : a.name;
    // The larger distance decides, so a player whose two rounded distances lie on either side of
    // 20 still qualifies. A bare p then fits any player, and p "Left" fits p "Left" 7.
    bool random_form = !a.values.empty() && !b.values.empty() && std::max(a.values[0], b.values[0]) >= 20.0;
    return random_form && longer.compare(0, shorter.size(), shorter) == 0;
}

void compare_see(const std::string &sa, const std::string &sb, const std::string &where, double cone,
                 const char *an, const char *bn, std::vector<std::string> &out)
{
    int ta = 0, tb = 0;
    std::vector<SeenObject> a, b;
    if (!parse_see(sa, ta, a) || !parse_see(sb, tb, b)) {
        out.push_back(where + ": see does not parse");
        return;
    }
    // A different time is reported, but the objects are compared all the same.
    if (ta != tb)
        out.push_back(where + ": see time " + std::to_string(ta) + " vs " + std::to_string(tb));
    // Players in their order (left 1..11, then right 1..11), each with the next one of the other
    // see that may be the same; the rest by name, the close ones (repeating a name) in order.
    std::vector<std::size_t> pa, pb;
    // These hold indexes into `a` and `b`, so that the walk below can mark the matched objects as
    // used.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (is_player(a[i]))
            pa.push_back(i);
    for (std::size_t j = 0; j < b.size(); ++j)
        if (is_player(b[j]))
            pb.push_back(j);
    std::vector<bool> used_a(a.size(), false), used_b(b.size(), false);
    // Walks both player lists together, which works only because they are in the same order. On a
    // mismatch one side moves on: the left one if its player may be missing at the edge, otherwise
    // the right one. Players passed over stay unused and are judged further down.
    for (std::size_t i = 0, j = 0; i < pa.size() && j < pb.size();) {
        const SeenObject &x = a[pa[i]], &y = b[pb[j]];
        if (may_be_same_player(x, y)) {
            used_a[pa[i]] = used_b[pb[j]] = true;
            SeenObject y_named = y;
            y_named.name = x.name;
            // When the names differ, one server held back part of the identity, and it may have
            // held back the change values as well.
            if (x.name != y.name && x.values.size() > 2 && y.values.size() > 2) {
                // Only the distance and direction are there in both.
                SeenObject x2 = x, y2 = y_named;
                x2.values.resize(2);
                y2.values.resize(2);
                compare_object(x2, y2, where, out);
            } else {
                compare_object(x, y_named, where, out);
            }
            ++i, ++j;
        } else if (on_the_edge(x, cone)) {
            ++i;
        } else {
            ++j;
        }
    }
    // What remains of `b`, listed under each name in its original order.
    std::map<std::string, std::vector<std::size_t>> in_b;
    for (std::size_t j = 0; j < b.size(); ++j)
        if (!used_b[j] && !is_player(b[j]))
            in_b[b[j].name].push_back(j);
    std::vector<std::size_t> order_b;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const SeenObject &o = a[i];
        if (used_a[i])
            continue;
        // An unknown name creates an empty list here, so the test for emptiness covers it too.
        std::vector<std::size_t> &candidates = in_b[o.name];
        // Players had their chance in the walk above and are not paired by name, so an unmatched
        // one is reported unless it is at the edge.
        if (is_player(o) || candidates.empty()) {
            if (!on_the_edge(o, cone))
                out.push_back(where + ": (" + o.name + ") only on " + an);
            continue;
        }
        // Taking the first candidate pairs repeated names in order: the first F of one see with
        // the first F of the other.
        std::size_t j = candidates.front();
        candidates.erase(candidates.begin());
        used_b[j] = true;
        order_b.push_back(j);
        compare_object(o, b[j], where, out);
    }
    for (std::size_t j = 0; j < b.size(); ++j)
        if (!used_b[j] && !on_the_edge(b[j], cone))
            out.push_back(where + ": (" + b[j].name + ") only on " + bn);
    // Holds the positions in `b` in the order in which `a` lists the same objects. Positions 3, 5,
    // 4 are not ascending, so the two servers wrote those objects in a different order. Players
    // are not part of this check.
    if (!std::is_sorted(order_b.begin(), order_b.end()))
        out.push_back(where + ": objects in another order");
}

void compare_sense_body(const std::string &sa, const std::string &sb, const std::string &where,
                        std::vector<std::string> &out)
{
    Node a, b;
    if (!parse(sa, a) || !parse(sb, b) || a.items.size() < 2 || b.items.size() < 2) {
        out.push_back(where + ": sense_body does not parse");
        return;
    }
    if (a.items[1].atom != b.items[1].atom)
        out.push_back(where + ": sense_body time " + a.items[1].atom + " vs " + b.items[1].atom);
    // Fields are found by name, so their order in the text does not matter. The pointers lead into
    // `b`, which must not change while they are in use.
    std::map<std::string, const Node *> fields;
    for (std::size_t i = 2; i < b.items.size(); ++i)
        if (!b.items[i].items.empty())
            fields[b.items[i].items[0].atom] = &b.items[i];
    for (std::size_t i = 2; i < a.items.size(); ++i) {
        const Node &fa = a.items[i];
        if (fa.items.empty())
            continue;
        const std::string &name = fa.items[0].atom;
        auto it = fields.find(name);
        if (it == fields.end()) {
            out.push_back(where + ": sense_body (" + name + ") missing on one");
            continue;
        }
        const Node &fb = *it->second;
        std::string text_a = name_of(fa), text_b = name_of(fb);
        // The comparisons by name below index both fields alike, so a different number of items is
        // reported first and ends the check of this field.
        if (fa.items.size() != fb.items.size()) {
            out.push_back(where + ": (" + text_a + ") vs (" + text_b + ")");
            continue;
        }
        bool same = true;
        if (name == "view_mode") {
            same = text_a == text_b;
        } else if (name == "stamina") {
            // The slack grows with the value to cover rounding to a limited number of digits: at
            // 8000 it is 0.01 + 0.08 = 0.09. The second number must agree within 0.00001.
            double s0 = number(fa.items[1].atom), s1 = number(fb.items[1].atom);
            same = std::fabs(s0 - s1) <= 0.01 + 1e-5 * std::fabs(s0) &&
                   std::fabs(number(fa.items[2].atom) - number(fb.items[2].atom)) <= 1e-5;
        } else if (name == "speed") {
            double v0 = number(fa.items[1].atom), v1 = number(fb.items[1].atom);
            same = std::fabs(v0 - v1) <= 0.01 + 1e-9;
            // The direction of a speed that rounds to nothing says little.
            if (std::min(v0, v1) >= 0.02)
                same = same && angle_diff(number(fa.items[2].atom), number(fb.items[2].atom)) <= 1.0 + 1e-9;
        } else if (name == "head_angle") {
            same = std::fabs(number(fa.items[1].atom) - number(fb.items[1].atom)) <= 1.0 + 1e-9;
        } else {
            same = text_a == text_b;  // the counts
        }
        if (!same)
            out.push_back(where + ": (" + text_a + ") vs (" + text_b + ")");
    }
}

// "(hear T SENDER MESSAGE)" as time, sender and message.
bool split_hear(const std::string &h, std::string &time, std::string &sender, std::string &message)
{
    // Each search starts behind the last space found, and a missing space carries npos through to
    // the test. Only the first three spaces separate, so the message may contain more: "(hear 12
    // referee play_on)" gives 12, referee and play_on.
    std::size_t a = h.find(' ');
    std::size_t b = a == std::string::npos ? a : h.find(' ', a + 1);
    std::size_t c = b == std::string::npos ? b : h.find(' ', b + 1);
    if (c == std::string::npos || h.back() != ')')
        return false;
    time = h.substr(a + 1, b - a - 1);
    sender = h.substr(b + 1, c - b - 1);
    message = h.substr(c + 1, h.size() - c - 2);
    return true;
}

// A sender given as a number is the direction of another player; words such as self and referee
// are not.
bool is_direction(const std::string &sender)
{
    return !sender.empty() && (std::isdigit(static_cast<unsigned char>(sender[0])) || sender[0] == '-');
}

void compare_hears(const std::vector<std::string> &a, const std::vector<std::string> &b, const std::string &where,
                   const char *an, const char *bn, std::vector<std::string> &out)
{
    // The referee's texts and one's own in their order; other players' by content, the order
    // of two speakers within a step being the server's to choose.
    auto split = [](const std::vector<std::string> &hears, std::vector<std::string> &ordered,
                    std::vector<std::pair<std::string, double>> &players) {
        // A text that cannot be split is kept whole in the ordered list, so it still has to match
        // exactly.
        for (const std::string &h : hears) {
            std::string t, s, m;
            if (!split_hear(h, t, s, m))
                ordered.push_back(h);
            else if (is_direction(s))
                players.push_back({t + " " + m, number(s)});
            else
                ordered.push_back(h);
        }
        std::sort(players.begin(), players.end());
    };
    std::vector<std::string> oa, ob;
    std::vector<std::pair<std::string, double>> pa, pb;
    split(a, oa, pa);
    split(b, ob, pb);
    if (oa != ob) {
        std::string ta, tb;
        for (const std::string &h : oa)
            ta += " " + h;
        for (const std::string &h : ob)
            tb += " " + h;
        out.push_back(where + ": hear" + (ta.empty() ? " nothing" : ta) + " on " + an + ";" +
                      (tb.empty() ? " nothing" : tb) + " on " + bn);
    }
    // With different counts the sorted lists would no longer line up, and one missing message
    // would make the later ones look different.
    if (pa.size() != pb.size()) {
        out.push_back(where + ": " + std::to_string(pa.size()) + " player messages heard on " + an + ", " +
                      std::to_string(pb.size()) + " on " + bn);
        return;
    }
    for (std::size_t i = 0; i < pa.size(); ++i) {
        if (pa[i].first != pb[i].first)
            out.push_back(where + ": heard \"" + pa[i].first + "\" vs \"" + pb[i].first + "\"");
        else if (angle_diff(pa[i].second, pb[i].second) > 1.0 + 1e-9)
            out.push_back(where + ": heard from " + num(pa[i].second) + " vs " + num(pb[i].second));
    }
}

}  // namespace

bool parse_see(const std::string &text, int &time, std::vector<SeenObject> &objects)
{
    Node n;
    if (!parse(text, n) || n.items.size() < 2 || n.items[0].atom != "see")
        return false;
    time = std::atoi(n.items[1].atom.c_str());
    // Cleared only after the head of the text has been accepted. If a later object is malformed,
    // the result is false and the list holds the objects read before it.
    objects.clear();
    for (std::size_t i = 2; i < n.items.size(); ++i) {
        const Node &o = n.items[i];
        // Each object must be a list that begins with its name as a list: ((b) 10.5 -3) gives the
        // name b and the values 10.5 and -3.
        if (!o.list || o.items.empty() || !o.items[0].list)
            return false;
        SeenObject s;
        s.name = name_of(o.items[0]);
        for (std::size_t k = 1; k < o.items.size(); ++k)
            s.values.push_back(number(o.items[k].atom));
        objects.push_back(s);
    }
    return true;
}

std::vector<std::string> compare_records(const ClientRecord &a, const ClientRecord &b, const char *an, const char *bn,
                                         double cone)
{
    std::vector<std::string> out;
    if (a.init_reply != b.init_reply)
        out.push_back("init: " + a.init_reply + " vs " + b.init_reply);
    // The last cycle is cut short where the recording stopped.
    std::size_t n = std::min(a.cycles.size(), b.cycles.size());
    // The test keeps the unsigned count from wrapping when a record is empty. After a scene of 20
    // cycles the entries run from 0 to at least 21, and with exactly those, 0 to 20 are compared.
    if (n > 0)
        --n;
    for (std::size_t k = 0; k < n; ++k) {
        const CycleRecord &x = a.cycles[k], &y = b.cycles[k];
        std::string where = "cycle " + std::to_string(k);
        // Cycle 0 begins with the announcement of the mode and has no sense_body to parse.
        if (k > 0)
            compare_sense_body(x.sense_body, y.sense_body, where, out);
        if (x.sees.size() != y.sees.size())
            out.push_back(where + ": " + std::to_string(x.sees.size()) + " sees on " + an + ", " +
                          std::to_string(y.sees.size()) + " on " + bn);
        // Goes only as far as the shorter list; a surplus see is covered by the count reported
        // above.
        for (std::size_t s = 0; s < std::min(x.sees.size(), y.sees.size()); ++s)
            compare_see(x.sees[s], y.sees[s], where, cone, an, bn, out);
        compare_hears(x.hears, y.hears, where, an, bn, out);
        // The remaining texts have no slack: wording and order must be equal, and a difference
        // prints both sides in full.
        if (x.other != y.other) {
            std::string ta, tb;
            for (const std::string &o : x.other)
                ta += " " + o;
            for (const std::string &o : y.other)
                tb += " " + o;
            out.push_back(where + ":" + (ta.empty() ? " nothing" : ta) + " on " + an + ";" +
                          (tb.empty() ? " nothing" : tb) + " on " + bn);
        }
    }
    return out;
}
