/*
 * Turns two growing logs into truth lines. Each poll reads the complete new lines of both files,
 * queues the text-log entries in `pending`, then walks the game log in order. Mode and team lines
 * update the state in `GameLogTruth`, and a show line takes the queued entries that belong to it
 * and copies that state. Shows must therefore be handled once each and in file order, since the
 * kick counts, the repeat count and the queue carry over from one to the next.
 */
#include "game_log_truth.h"

#include <cstdlib>
#include <cstring>

namespace {

// Reads what was appended since the last call; returns the complete lines.
std::vector<std::string> new_lines(std::FILE *f, std::string &partial)
{
    std::vector<std::string> out;
    if (!f)
        return out;
    // Clears the end-of-file mark left by the previous poll; with it set, fread may return nothing
    // although the file has grown.
    std::clearerr(f);
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        partial.append(buf, n);
    std::size_t b = 0, nl;
    while ((nl = partial.find('\n', b)) != std::string::npos) {
        out.push_back(partial.substr(b, nl - b));
        b = nl + 1;
    }
    // An unfinished last line stays in `partial` and is completed by a later call.
    partial.erase(0, b);
    return out;
}

// "T,S\tRecv NAME: DATAGRAM" or "T,S\t(referee TEXT)".
bool parse_text_log_line(const std::string &line, GameLogTruth::Entry &e)
{
    char *end = nullptr;
    e.time = static_cast<int>(std::strtol(line.c_str(), &end, 10));
    if (*end != ',')
        return false;
    e.stoppage = static_cast<int>(std::strtol(end + 1, &end, 10));
    if (*end != '\t')
        return false;
    std::string rest = end + 1;
    if (rest.rfind("(referee ", 0) == 0 && rest.back() == ')') {
        e.referee = true;
        // Drops the 9 characters of "(referee " and the closing bracket: "(referee play_on)" has
        // 17, so 7 remain, "play_on".
        e.text = rest.substr(9, rest.size() - 10);
        return true;
    }
    std::size_t colon = rest.find(": ");
    if (rest.rfind("Recv ", 0) != 0 || colon == std::string::npos)
        return false;
    e.referee = false;
    e.who = rest.substr(5, colon - 5);
    e.text = rest.substr(colon + 2);
    return true;
}

// Orders by time first, then by stoppage: (4,0) comes before (4,1), and both before (5,0).
bool key_before(const GameLogTruth::Entry &e, int time, int stoppage)
{
    return e.time < time || (e.time == time && e.stoppage < stoppage);
}

// With shows 4, 4, 4 the stoppage runs 0, 1, 2. A "4,0" referee text logged ahead of any command
// goes to the first, a "4,0" turn to the second and a "4,1" move to the third.
void read_show(GameLogTruth &g, const std::string &line, std::vector<TruthLine> &out)
{
    TruthLine t;
    std::vector<ShownPlayer> shown;
    if (!parse_show(line, t.cycle, t.ball_x, t.ball_y, shown))
        return;
    // Stopped modes repeat the time; the server's stoppage count tells those steps apart.
    g.repeats = t.cycle == g.last_time ? g.repeats + 1 : 0;
    g.last_time = t.cycle;
    int stoppage = g.repeats;
    // What the text log saw up to this step: earlier keys, and the referee's texts of this key
    // logged by the step itself, before the next cycle's first command.
    std::map<std::string, std::vector<std::string>> cmds;
    bool command_seen = false;
    // Entries left for a later show keep their log order, which `command_seen` depends on.
    std::vector<GameLogTruth::Entry> keep;
    for (const GameLogTruth::Entry &e : g.pending) {
        bool same_key = e.time == t.cycle && e.stoppage == stoppage;
        command_seen = command_seen || (same_key && !e.referee);
        bool mine = key_before(e, t.cycle, stoppage) || (same_key && e.referee && !command_seen);
        if (!mine) {
            keep.push_back(e);
        } else if (e.referee) {
            t.referee.push_back(e.text);
        } else {
            // Several datagrams of one sender add up in arrival order. Senders that match no shown
            // player, such as "Coach", are dropped here with their entry.
            for (const std::string &c : split_commands(e.text))
                cmds[e.who].push_back(c);
        }
    }
    g.pending = keep;
    t.mode = g.mode;
    t.score[0] = g.score[0];
    t.score[1] = g.score[1];
    for (const ShownPlayer &s : shown) {
        if (s.state == 0)
            continue;
        TruthPlayer p{};
        p.side = s.side;
        p.unum = s.unum;
        p.goalie = s.state & 0x8;
        p.x = s.x;
        p.y = s.y;
        p.body = s.body;
        // A player not seen before starts from 0, so a first count above 0 reads as a kick.
        int &before = g.kicks[{s.side, s.unum}];
        p.kick = s.kicks > before;
        before = s.kicks;
        p.catched = (s.state & 0x10) && !(s.state & 0x20);
        p.holds = false;
        // Text-log senders are named by team and number, "Alpha_1", so the team line must have
        // been read before commands can find their player.
        const std::string &name = g.team[s.side == 'l' ? 0 : 1];
        auto it = cmds.find(name + "_" + std::to_string(s.unum));
        if (it != cmds.end())
            p.cmds = it->second;
        t.players.push_back(p);
    }
    out.push_back(t);
}

}  // namespace

GameLogTruth::~GameLogTruth()
{
    if (rcg)
        std::fclose(rcg);
    if (rcl)
        std::fclose(rcl);
}

// Tries again only for the file still missing; a stream once opened is kept, along with its read
// position.
bool open_game_log(GameLogTruth &g)
{
    if (!g.rcg)
        g.rcg = std::fopen(g.rcg_path.c_str(), "r");
    if (!g.rcl)
        g.rcl = std::fopen(g.rcl_path.c_str(), "r");
    return g.rcg && g.rcl;
}

void poll_game_log(GameLogTruth &g, std::vector<TruthLine> &out)
{
    if (!open_game_log(g))
        return;
    // The game log first: the server flushes both logs after each step, so the text log read
    // after it holds at least everything up to the last complete show.
    std::vector<std::string> rcg_lines = new_lines(g.rcg, g.rcg_partial);
    for (const std::string &l : new_lines(g.rcl, g.rcl_partial)) {
        GameLogTruth::Entry e{};
        if (parse_text_log_line(l, e))
            g.pending.push_back(e);
        else if (!g.pending.empty() && !g.pending.back().referee)
            g.pending.back().text += "\n" + l;  // a datagram with its commands on lines of their own
    }
    for (const std::string &l : rcg_lines) {
        if (l.rfind("(show ", 0) == 0) {
            read_show(g, l, out);
        } else if (l.rfind("(playmode ", 0) == 0) {
            // The search starts after "(playmode ", so it finds the space behind the time: in
            // "(playmode 1 kick_off_l)" that is index 11, and the mode runs from 12 up to the
            // bracket.
            std::size_t sp = l.find(' ', 10);
            if (sp != std::string::npos && l.back() == ')')
                g.mode = l.substr(sp + 1, l.size() - sp - 2);
        } else if (l.rfind("(team ", 0) == 0) {
            char left[64], right[64];
            int time, ls, rs;
            // The width 63 leaves room for the terminating null. Names and score change only when
            // all five values were read.
            if (std::sscanf(l.c_str(), "(team %d %63s %63s %d %d)", &time, left, right, &ls, &rs) == 5) {
                g.team[0] = left;
                g.team[1] = right;
                g.score[0] = ls;
                g.score[1] = rs;
            }
        }
    }
}

// Only brackets at the outermost level delimit a command, so "(say pass 10 to 7 (-5.5 20))" stays
// one. Text between commands, such as line breaks, is skipped, and a command never closed yields
// nothing.
std::vector<std::string> split_commands(const std::string &datagram)
{
    std::vector<std::string> out;
    int depth = 0;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < datagram.size(); ++i) {
        if (datagram[i] == '(') {
            if (depth++ == 0)
                begin = i + 1;
        } else if (datagram[i] == ')' && depth > 0 && --depth == 0) {
            out.push_back(datagram.substr(begin, i - begin));
        }
    }
    return out;
}

bool parse_show(const std::string &line, int &time, double &ball_x, double &ball_y, std::vector<ShownPlayer> &players)
{
    players.clear();
    if (std::sscanf(line.c_str(), "(show %d ((b) %lf %lf", &time, &ball_x, &ball_y) != 3)
        return false;
    // The first match is the ball's "((b)", which the player pattern below rejects because no
    // number follows the letter.
    for (std::size_t p = line.find("((", 6); p != std::string::npos; p = line.find("((", p + 2)) {
        ShownPlayer s{};
        char side;
        int unum, type;
        char state[16];
        int used = 0;
        if (std::sscanf(line.c_str() + p, "((%c %d) %d %15s %lf %lf %*f %*f %lf%n", &side, &unum, &type, state, &s.x, &s.y,
                        &s.body, &used) != 7 ||
            (side != 'l' && side != 'r'))
            continue;
        s.side = side;
        s.unum = unum;
        // Base 0 accepts both "0x9" and a plain "0".
        s.state = static_cast<unsigned>(std::strtoul(state, nullptr, 0));
        std::size_t counts = line.find("(c ", p);
        std::size_t next = line.find("((", p + 2);
        // The counts must come before the next player's "((", otherwise they belong to someone
        // else and `kicks` stays 0.
        if (counts != std::string::npos && (next == std::string::npos || counts < next))
            s.kicks = std::atoi(line.c_str() + counts + 3);
        players.push_back(s);
    }
    return true;
}
