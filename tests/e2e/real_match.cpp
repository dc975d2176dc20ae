// The end-to-end matches on the real server: it plays in auto mode with its trainer, which kicks
// off a match with fewer than 22 players and sets the scene pitch sets from its command line;
// statues (raw clients that never move) stand in for pitch's practice opponents where a scene
// places them.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pitch_match.h"
#include "support/trainer_link.h"

namespace {

constexpr const char *STATUES = "Statues";

std::string command(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string command(const char *format, ...)
{
    char buf[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

// The left team's name from "(ok team_names (team l NAME) (team r NAME))".
std::string left_team(const std::string &reply)
{
    std::size_t p = reply.find("(team l ");
    if (p == std::string::npos)
        return {};
    p += 8;
    return reply.substr(p, reply.find(')', p) - p);
}

// "(ok look T ((g r) ..) ((g l) ..) ((b) X Y VX VY) ((p "TEAM" UNUM[ goalie]) X Y VX VY BODY NECK) ...)"
// as a truth line of the mode given.
bool parse_look(const std::string &look, const std::string &left, const std::string &mode, TruthLine &t)
{
    t = TruthLine{};
    t.mode = mode;
    double vx, vy;
    std::size_t b = look.find("((b) ");
    if (std::sscanf(look.c_str(), "(ok look %d", &t.cycle) != 1 || b == std::string::npos ||
        std::sscanf(look.c_str() + b, "((b) %lf %lf %lf %lf)", &t.ball_x, &t.ball_y, &vx, &vy) != 4)
        return false;
    for (std::size_t p = look.find("((p \"", b); p != std::string::npos; p = look.find("((p \"", p + 1)) {
        std::size_t q = look.find('"', p + 5);
        std::size_t close = look.find(')', q);
        if (q == std::string::npos || close == std::string::npos)
            return false;
        TruthPlayer pl{};
        std::string team = look.substr(p + 5, q - p - 5);
        pl.side = team == left ? 'l' : 'r';
        pl.unum = std::atoi(look.c_str() + q + 1);
        pl.goalie = look.compare(close - 6, 6, "goalie") == 0;
        if (std::sscanf(look.c_str() + close + 1, " %lf %lf %lf %lf %lf", &pl.x, &pl.y, &vx, &vy, &pl.body) != 5)
            return false;
        t.players.push_back(pl);
    }
    return true;
}

// A statue joins the right side: it connects and never sends another word. Its number, or 0.
int connect_statue(Match &m)
{
    UdpPeer s = open_peer();
    std::string reply;
    unsigned short from = 0;
    int unum = 0;
    char side;
    if (peer_send(s, m.port, std::string("(init ") + STATUES + " (version 6.05))") &&
        peer_receive(s, reply, 5000, &from) && std::sscanf(reply.c_str(), "(init %c %d", &side, &unum) == 2) {
        m.statues.push_back(s);
        return unum;
    }
    close_peer(s);
    return 0;
}

}  // namespace

bool start_on_real_server(Match &m, const MatchSetup &setup, const TeamFile &team, const std::string &team_name)
{
    char tmpl[] = "/tmp/team_play_e2e_XXXXXX";
    m.dir = mkdtemp(tmpl);
    RealServerSetup rs;
    rs.step_ms = m.step_ms;
    rs.halves = setup.halves;
    rs.half_cycles = setup.half_cycles;
    rs.kick_off_wait = setup.complete_wait;
    if (!start_real_server(m.real, m.dir + "/server", rs))
        return false;
    m.port = m.real.port;
    m.coach_port = m.real.coach_port;
    m.truth.from_game_log = true;
    m.truth.game_log.rcg_path = m.real.dir + "/logs/incomplete.rcg";
    m.truth.game_log.rcl_path = m.real.dir + "/logs/incomplete.rcl";
    write_team_files(m.dir, m.port, m.step_ms, team, team_name);
    start_players(m, m.dir, team, "");
    std::vector<int> statue_unum;
    for (const Placement &pl : setup.places)
        if (pl.side == 'r' && (statue_unum.push_back(connect_statue(m)), statue_unum.back() == 0))
            return false;
    // A second team of agents (added later) has the server kick off by itself, complete_wait steps
    // after the 22nd player came, as pitch waits for both teams. Where pitch would play its
    // practice team, or set a scene, the trainer kicks off once our players have had those steps
    // to take their places.
    bool scene = !setup.places.empty() || setup.has_ball || !setup.start_mode.empty();
    if (setup.opponent.empty() && !scene)
        return true;
    usleep(static_cast<useconds_t>(setup.complete_wait) * m.step_ms * 1000);
    const UdpPeer &t = m.real.trainer;
    std::string left = left_team(trainer_ask(t, m.coach_port, "(team_names)"));
    TruthLine before;
    if (left.empty() || !parse_look(trainer_ask(t, m.coach_port, "(look)"), left, "before_kick_off", before))
        return false;
    m.truth.lines.push_back(before);  // what pitch's truth shows in the step before the kick-off
    // The kick-off and the scene in one burst, so that they fall into the kick-off's cycle.
    std::vector<std::string> burst = {"(start)"};
    if (setup.has_ball)
        burst.push_back(command("(move (ball) %.4f %.4f)", setup.ball_x, setup.ball_y));
    std::size_t statue = 0;
    for (const Placement &pl : setup.places) {
        std::string who = pl.side == 'l' ? command("%s %d", left.c_str(), pl.unum)
                                         : command("%s %d", STATUES, statue_unum[statue++]);
        burst.push_back(pl.has_body ? command("(move (player %s) %.4f %.4f %.4f)", who.c_str(), pl.x, pl.y, pl.body)
                                    : command("(move (player %s) %.4f %.4f)", who.c_str(), pl.x, pl.y));
    }
    if (!setup.start_mode.empty())
        burst.push_back("(change_mode " + setup.start_mode + ")");
    std::vector<std::string> replies = trainer_burst(t, m.coach_port, burst);
    for (std::size_t i = 0; i < burst.size(); ++i)
        if (replies[i].rfind("(ok ", 0) != 0) {
            ADD_FAILURE() << "the trainer answered " << burst[i] << " with " << replies[i];
            return false;
        }
    return true;
}

bool Match::wait_first_team(int count)
{
    if (server == Server::pitch) {
        follow(*this, 0, [count](const std::vector<TruthLine> &lines) {
            int on = 0;
            for (const TruthPlayer &p : lines.back().players)
                on += p.side == 'l';
            return on >= count;
        });
        return !truth.lines.empty();
    }
    // Each player started once the one before had its number: they are all in.
    std::string look = trainer_ask(real.trainer, coach_port, "(look)");
    int on = 0;
    for (std::size_t p = look.find("((p \""); p != std::string::npos; p = look.find("((p \"", p + 1))
        ++on;
    return on >= count;
}

bool Match::trainer_time_over()
{
    if (coach_port == 0)
        return false;
    if (server == Server::rcssserver)
        return trainer_ask(real.trainer, coach_port, "(change_mode time_over)") == "(ok change_mode)";
    UdpPeer t = open_peer();
    bool ok = trainer_connect(t, coach_port) &&
              trainer_ask(t, coach_port, "(change_mode time_over)") == "(ok change_mode)";
    close_peer(t);
    return ok;
}
