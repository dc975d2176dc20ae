/*
 * Runs matches for the end-to-end tests: it writes configuration directories, starts a server and
 * players as child processes, and turns the truth output into records that the tests search by
 * index. Match::start brings pitch up and waits for its port before the first player starts, or
 * hands over to the real server's own path; add_team relies on the port, step and directory left
 * by start. From then on a test polls: new truth lines are appended, and ended processes are
 * collected with their status. The destructor stops what still runs and keeps the directory if a
 * test has failed.
 */
#include "pitch_match.h"

#include <arpa/inet.h>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// Parsing stops at the first character that cannot belong to a number, so `"x":12.5,"y":3` with
// key `"x":` gives 12.5. A missing key gives NAN, which cannot be mistaken for a real coordinate
// such as 0.
double number_after(const std::string &s, std::size_t from, const char *key)
{
    std::size_t p = s.find(key, from);
    return p == std::string::npos ? NAN : std::strtod(s.c_str() + p + std::strlen(key), nullptr);
}

// The key must include the opening quote of the value; the text then runs to the next quote, with
// no escapes undone.
std::string text_after(const std::string &s, const char *key)
{
    std::size_t p = s.find(key);
    if (p == std::string::npos)
        return {};
    p += std::strlen(key);
    return s.substr(p, s.find('"', p) - p);
}

// The flag is spelled with its value, as in `"kick":true`, so an absent flag and a false one both
// read as false.
bool has(const std::string &obj, const char *flag) { return obj.find(flag) != std::string::npos; }

// The strings of the JSON array after `key`, with their escapes undone.
std::vector<std::string> string_list(const std::string &s, const char *key)
{
    std::vector<std::string> out;
    std::size_t p = s.find(key);
    if (p == std::string::npos)
        return out;
    p += std::strlen(key);
    // An empty array has no quote here and gives an empty list.
    while (p < s.size() && s[p] == '"') {
        std::string v;
        for (p++; p < s.size() && s[p] != '"'; p++) {
            // Skipping the backslash takes the next character as it is, so an escaped quote joins
            // the string instead of ending it.
            if (s[p] == '\\' && p + 1 < s.size())
                p++;
            v += s[p];
        }
        out.push_back(v);
        p++;  // the closing quote
        if (p < s.size() && s[p] == ',')
            p++;
    }
    return out;
}

}  // namespace

// Searches for fixed key spellings instead of parsing JSON in general, so it depends on the writer
// putting no spaces around colons and on "referee" following "players". A line without ball,
// players or score is refused before t is touched.
bool parse_truth(const std::string &line, TruthLine &t)
{
    std::size_t ball = line.find("\"ball\":");
    std::size_t players = line.find("\"players\":[");
    std::size_t score = line.find("\"score\":[");
    if (ball == std::string::npos || players == std::string::npos || score == std::string::npos)
        return false;
    t.cycle = static_cast<int>(number_after(line, 0, "\"cycle\":"));
    t.mode = text_after(line, "\"mode\":\"");
    // The key `"score":[` is 9 characters long. For `"score":[2,1]` atoi reads 2 and stops at the
    // comma, and the second number is read from behind that comma.
    t.score[0] = std::atoi(line.c_str() + score + 9);
    std::size_t comma = line.find(',', score);
    t.score[1] = comma == std::string::npos ? 0 : std::atoi(line.c_str() + comma + 1);
    t.ball_x = number_after(line, ball, "\"x\":");
    t.ball_y = number_after(line, ball, "\"y\":");
    t.players.clear();
    // Without a referee list this is npos; the loop below still ends, because a failed find also
    // returns npos, which is not less than end.
    std::size_t end = line.find("\"referee\":", players);
    for (std::size_t p = line.find("{\"side\":\"", players); p < end; p = line.find("{\"side\":\"", p + 1)) {
        // Each object is cut off where the next player or the referee list begins, so that a flag
        // or number missing from one player is not picked up from the next.
        std::size_t next = std::min(line.find("{\"side\":\"", p + 1), end);
        std::string obj = line.substr(p, next - p);
        TruthPlayer pl;
        // `{"side":"` is 9 characters, so index 9 holds the side letter.
        pl.side = obj[9];
        pl.unum = static_cast<int>(number_after(obj, 0, "\"unum\":"));
        pl.goalie = has(obj, "\"goalie\":true");
        pl.x = number_after(obj, 0, "\"x\":");
        pl.y = number_after(obj, 0, "\"y\":");
        pl.body = number_after(obj, 0, "\"body\":");
        pl.kick = has(obj, "\"kick\":true");
        pl.catched = has(obj, "\"catch\":true");
        pl.holds = has(obj, "\"holds\":true");
        pl.cmds = string_list(obj, "\"cmds\":[");
        t.players.push_back(pl);
    }
    t.referee.clear();
    if (end != std::string::npos) {
        std::size_t close = line.find(']', end);
        // Adding 10 steps over `"referee":`. In each round q is an opening quote and e its closing
        // one; moving q to e makes the next search find the following string's opening quote.
        for (std::size_t q = line.find('"', end + 10); q < close; q = line.find('"', q + 1)) {
            std::size_t e = line.find('"', q + 1);
            t.referee.push_back(line.substr(q + 1, e - q - 1));
            q = e;
        }
    }
    return true;
}

// Appends to lines whatever was written since the last call. The file is opened afresh each time
// and read from offset on; while it does not exist yet, nothing changes.
void TruthReader::poll()
{
    if (from_game_log) {
        poll_game_log(game_log, lines);
        return;
    }
    std::FILE *f = std::fopen(path.c_str(), "r");
    if (!f)
        return;
    std::fseek(f, offset, SEEK_SET);
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        partial.append(buf, n);
        offset += static_cast<long>(n);
    }
    std::fclose(f);
    std::size_t nl;
    // Only lines ended by a newline are parsed. A half-written one stays in partial until a later
    // call brings the rest.
    while ((nl = partial.find('\n')) != std::string::npos) {
        TruthLine t;
        // Lines that do not parse are dropped, so an index into lines is not a cycle number; use
        // the cycle field for that.
        if (parse_truth(partial.substr(0, nl), t))
            lines.push_back(t);
        partial.erase(0, nl + 1);
    }
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Binding to port 0 lets the kernel choose, and getsockname tells which port it chose. The socket
// is closed again so that the server can bind the port itself.
unsigned short free_udp_port()
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// UDP has no connection to try, so a failed bind is the sign that a server already holds the port.
bool port_taken(unsigned short port)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    bool taken = bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0;
    close(fd);
    return taken;
}

// Runs args[0] in dir with stdout and stderr both going to out. execv does not search PATH, so
// args[0] must be a path. The caller has to collect the returned pid with waitpid.
pid_t spawn(const std::string &dir, const std::vector<std::string> &args, const std::string &out)
{
    pid_t pid = fork();
    if (pid == 0) {
        // _exit, here and after execv, leaves without running the exit handlers or flushing the
        // stdio buffers that the child inherited from the test process.
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        std::FILE *f = std::fopen(out.c_str(), "w");
        if (f) {
            dup2(fileno(f), 1);
            dup2(fileno(f), 2);
        }
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Allows about 2 s (200 waits of 10 ms) after SIGTERM, then kills. Either way the child is
// collected, so no zombie stays behind.
void stop(pid_t pid)
{
    // kill with 0 or -1 would signal the whole process group or every process it may reach, so a
    // pid that was never set must not get that far.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; i++) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Collects the player names and the neutral formation's positions, both in file order, so that the
// same index in names and own_kickoff means the same player if the file lists them alike.
TeamFile read_team_file(const std::string &path)
{
    TeamFile t;
    t.path = path;
    std::istringstream in(read_file(path));
    std::string raw, section, neutral;
    bool in_formation = false;
    while (std::getline(in, raw)) {
        // All blanks go first, so the matches below need not allow for spacing: "10 Fulmar"
        // becomes "10Fulmar", and then "Fulmar" once its digits are cut.
        std::string l;
        for (char c : raw)
            if (c != ' ' && c != '\t' && c != '\r')
                l += c;
        if (l.empty() || l[0] == '#')
            continue;
        if (l[0] == '[') {
            section = l;
            // The formation's section is recognised by the name read from "neutral=", so
            // [FormationsNames] has to come earlier in the file.
            in_formation = !neutral.empty() && l == "[" + neutral + "]";
            continue;
        }
        if (section == "[Players]") {
            std::size_t i = 0;
            while (i < l.size() && std::isdigit(static_cast<unsigned char>(l[i])))
                i++;
            t.names.push_back(l.substr(i));
        } else if (section == "[FormationsNames]" && l.rfind("neutral=", 0) == 0) {
            neutral = l.substr(8);
        } else if (in_formation) {
            unsigned n;
            char role, flank;
            Vec p;
            // For example, "7=(M,C,(-10.0,0.0)" gives the position (-10, 0). Lines that do not
            // yield all five values are passed over.
            if (std::sscanf(l.c_str(), "%u=(%c,%c,(%lf,%lf)", &n, &role, &flank, &p.x, &p.y) == 5)
                t.own_kickoff.push_back(p);
        }
    }
    return t;
}

// Copies both configuration files, changing only the port, the time steps and, if one is given,
// the team name. With a step of 40 ms, send_step becomes 60 and recv_step 4; the lower bound of 1
// keeps recv_step from reaching 0 for steps under 10 ms.
void write_team_files(const std::string &dir, unsigned short port, int step_ms, const TeamFile &team_file,
                      const std::string &team_name)
{
    std::istringstream in(read_file(SOURCE_DIR "/conf/server.conf"));
    std::ofstream out(dir + "/server.conf");
    std::string line;
    while (std::getline(in, line)) {
        std::string word;
        std::istringstream(line) >> word;
        if (word == "port")
            out << "port " << port << "\n";
        else if (word == "simulator_step")
            out << "simulator_step " << step_ms << "\n";
        else if (word == "send_step")
            out << "send_step " << step_ms * 3 / 2 << "\n";
        else if (word == "recv_step")
            out << "recv_step " << std::max(1, step_ms / 10) << "\n";
        else
            out << line << "\n";
    }
    // The team name is the first line of [Team] that is neither empty nor a comment.
    std::istringstream team(read_file(team_file.path));
    std::ofstream conf(dir + "/team.conf");
    bool in_team = false;
    while (std::getline(team, line)) {
        std::string word;
        std::istringstream(line) >> word;
        if (word == "[Team]") {
            in_team = true;
        } else if (in_team && !word.empty() && word[0] != '#') {
            in_team = false;
            if (!team_name.empty())
                line = team_name;
        }
        conf << line << "\n";
    }
}

// mkdtemp fills in the X's with a unique suffix, so matches running at the same time do not share
// files. Removing the directory is left to the caller; Match does it in its destructor.
std::string make_team_dir(unsigned short port, int step_ms, const TeamFile &team, const std::string &team_name)
{
    char tmpl[] = "/tmp/team_play_e2e_XXXXXX";
    std::string dir = mkdtemp(tmpl);
    write_team_files(dir, port, step_ms, team, team_name);
    return dir;
}

namespace {

// Placements reach pitch rounded to 0.001, so a test that compares positions more finely has to
// round its own values in the same way.
std::string number(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// pitch's options for the setup.
std::vector<std::string> pitch_options(const MatchSetup &s)
{
    std::vector<std::string> o = {"--halves", std::to_string(s.halves), "--half-cycles", std::to_string(s.half_cycles),
                                  "--complete-wait", std::to_string(s.complete_wait), "--team-size",
                                  std::to_string(s.team_size)};
    if (!s.opponent.empty())
        o.insert(o.end(), {"--opponent", s.opponent});
    if (s.coach_port > 0)
        o.insert(o.end(), {"--coach-port", std::to_string(s.coach_port)});
    for (const Placement &pl : s.places) {
        // Gives, for example, "r11:-3.500:0.000:180.000"; the last part is left out when no body
        // angle is set.
        std::string place = std::string(1, pl.side) + std::to_string(pl.unum) + ":" + number(pl.x) + ":" + number(pl.y);
        if (pl.has_body)
            place += ":" + number(pl.body);
        o.insert(o.end(), {"--place", place});
    }
    if (s.has_ball)
        o.insert(o.end(), {"--ball", number(s.ball_x) + ":" + number(s.ball_y)});
    if (!s.start_mode.empty())
        o.insert(o.end(), {"--start-mode", s.start_mode});
    o.insert(o.end(), s.pitch_options.begin(), s.pitch_options.end());
    return o;
}

// Starts one player and waits until it has its uniform number, so that the numbers follow the
// order of [Players] (as the team launcher gives them) and not the order the processes happen
// to reach pitch in: the team plays the same way in every run.
AgentRun start_player(const std::string &dir, const std::string &name, bool goalie, const std::string &label)
{
    std::vector<std::string> a = {AGENT_BINARY, "-n", name};
    if (goalie)
        a.push_back("-g");
    AgentRun r;
    r.name = label;
    r.out = dir + "/" + name + ".out";
    r.pid = spawn(dir, a, r.out);
    // Waits at most about 20 s for the line that shows the player is connected.
    for (int i = 0; i < 2000 && read_file(r.out).find("Init info:") == std::string::npos; i++)
        usleep(10000);  // a busy machine may be slow to start it; a player that failed ends the test later
    return r;
}

}  // namespace

// A goalie_index of -1 matches no player, so nobody is started with -g.
void start_players(Match &m, const std::string &dir, const TeamFile &team, const std::string &prefix)
{
    for (std::size_t i = 0; i < team.names.size(); i++)
        m.agents.push_back(
            start_player(dir, team.names[i], static_cast<int>(i) == team.goalie_index, prefix + team.names[i]));
}

// Returns false if pitch has not taken its port after about 20 s; no player has been started by
// then.
bool Match::start(const MatchSetup &setup, const TeamFile &team, const std::string &team_name)
{
    step_ms = step_ms_of(server);
    if (server == Server::rcssserver)
        return start_on_real_server(*this, setup, team, team_name);
    port = free_udp_port();
    coach_port = static_cast<unsigned short>(setup.coach_port);
    dir = make_team_dir(port, step_ms, team, team_name);
    truth.path = dir + "/truth.jsonl";
    // The fixed seed gives pitch the same random sequence in each run.
    std::vector<std::string> args = {PITCH_BINARY, "--port", std::to_string(port), "--step-ms",
                                     std::to_string(step_ms), "--truth", truth.path, "--quiet", "--seed", "5"};
    for (const std::string &o : pitch_options(setup))
        args.push_back(o);
    pitch = spawn(dir, args, dir + "/pitch.out");
    for (int i = 0; i < 2000 && !port_taken(port); i++)  // a busy machine may be slow to start it
        usleep(10000);
    if (!port_taken(port))
        return false;
    start_players(*this, dir, team, "");
    return true;
}

// Call it after start. The subdirectory keeps this team's configuration and output files from
// overwriting the first team's, and the prefix tells its players apart in agents.
void Match::add_team(const TeamFile &team, const std::string &team_name)
{
    std::string sub = dir + "/" + team_name;
    mkdir(sub.c_str(), 0755);
    write_team_files(sub, port, step_ms, team, team_name);
    start_players(*this, sub, team, team_name + "/");
}

// Collects ended players without waiting for the others. ended_after is the last cycle polled so
// far, or -1 before any truth, so poll the truth first to have it up to date.
void Match::reap()
{
    int cycle = truth.lines.empty() ? -1 : truth.lines.back().cycle;
    for (AgentRun &a : agents) {
        // A child can be collected only once; ended keeps later calls from asking again.
        if (!a.ended && waitpid(a.pid, &a.status, WNOHANG) == a.pid) {
            a.ended = true;
            a.ended_after = cycle;
        }
    }
}

// Waits about 5 s in all. A player that is still running then keeps ended false and is left to the
// destructor.
void Match::stop_agents()
{
    for (AgentRun &a : agents)
        if (!a.ended)
            kill(a.pid, SIGTERM);
    for (int i = 0; i < 500; i++) {
        reap();
        bool all = true;
        for (const AgentRun &a : agents)
            all = all && a.ended;
        if (all)
            return;
        usleep(10000);
    }
}

bool Match::server_running()
{
    if (server == Server::rcssserver) {
        bool running = real_server_running(real);
        if (!running && real.status >= 0)
            pitch_status = real.status;
        return running;
    }
    if (pitch > 0 && pitch_status < 0) {
        int st = 0;
        if (waitpid(pitch, &st, WNOHANG) != pitch)
            return true;
        // The status can be fetched only once, so it is kept here in waitpid's raw form, to be
        // read with WIFEXITED and the like. Clearing pitch also stops the destructor from
        // signalling a pid that is no longer ours.
        pitch_status = st;
        pitch = -1;
    }
    return false;
}

bool Match::wait_all(int seconds)
{
    // The bound is inclusive, so even 0 seconds gives one check.
    for (int i = 0; i <= seconds * 100; i++) {
        // Asked before the truth is polled: once the server is seen to have ended, the poll that
        // follows still picks up its last lines.
        bool all = !server_running();
        truth.poll();
        reap();
        for (const AgentRun &a : agents)
            all = all && a.ended;
        if (all)
            return true;
        usleep(10000);
    }
    return false;
}

Match::~Match()
{
    // Players go before the server, each with its own grace period in stop.
    for (AgentRun &a : agents)
        if (!a.ended)
            stop(a.pid);
    stop(pitch);
    stop_real_server(real);
    for (UdpPeer &s : statues)
        close_peer(s);
    if (!dir.empty() && !::testing::Test::HasFailure())
        std::system(("rm -rf '" + dir + "'").c_str());
}

// from must not be negative here, unlike in the two searches below.
int first_index(const std::vector<TruthLine> &lines, const std::string &mode, int from)
{
    for (int i = from; i < static_cast<int>(lines.size()); i++)
        if (lines[i].mode == mode)
            return i;
    return -1;
}

// A negative from gives -1, so the result of an earlier search can be passed on without checking
// it first.
int first_kick(const std::vector<TruthLine> &lines, int from, char side)
{
    for (int i = from; i >= 0 && i < static_cast<int>(lines.size()); i++)
        for (const TruthPlayer &p : lines[i].players)
            if (p.side == side && p.kick)
                return i;
    return -1;
}

// The whole text must match, not just a part of it; a negative from gives -1 here too.
int first_referee(const std::vector<TruthLine> &lines, const std::string &text, int from)
{
    for (int i = from; i >= 0 && i < static_cast<int>(lines.size()); i++)
        for (const std::string &r : lines[i].referee)
            if (r == text)
                return i;
    return -1;
}
