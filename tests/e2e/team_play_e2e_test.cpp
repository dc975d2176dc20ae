// A whole team of agent processes from conf/team.conf against pitch: the kick-off setup, our
// kick-off and a kick-in for us, judged on pitch's ground truth.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int STEP_MS = 20;

// ---- pitch's ground truth, one line per step ------------------------------------------------

struct TruthPlayer {
    char side;
    int unum;
    double x, y, body;
    bool kick;
};

struct TruthLine {
    int cycle;
    std::string mode;
    double ball_x, ball_y;
    std::vector<TruthPlayer> players;
};

double number_after(const std::string &s, std::size_t from, const char *key)
{
    std::size_t p = s.find(key, from);
    return p == std::string::npos ? NAN : std::strtod(s.c_str() + p + std::strlen(key), nullptr);
}

std::string text_after(const std::string &s, const char *key)
{
    std::size_t p = s.find(key);
    if (p == std::string::npos)
        return {};
    p += std::strlen(key);
    return s.substr(p, s.find('"', p) - p);
}

bool parse_truth(const std::string &line, TruthLine &t)
{
    std::size_t ball = line.find("\"ball\":");
    std::size_t players = line.find("\"players\":[");
    if (ball == std::string::npos || players == std::string::npos)
        return false;
    t.cycle = static_cast<int>(number_after(line, 0, "\"cycle\":"));
    t.mode = text_after(line, "\"mode\":\"");
    t.ball_x = number_after(line, ball, "\"x\":");
    t.ball_y = number_after(line, ball, "\"y\":");
    t.players.clear();
    std::size_t end = line.find("\"referee\":", players);
    for (std::size_t p = line.find("{\"side\":\"", players); p < end; p = line.find("{\"side\":\"", p + 1)) {
        std::size_t next = std::min(line.find("{\"side\":\"", p + 1), end);
        std::string obj = line.substr(p, next - p);
        TruthPlayer pl;
        pl.side = obj[9];
        pl.unum = static_cast<int>(number_after(obj, 0, "\"unum\":"));
        pl.x = number_after(obj, 0, "\"x\":");
        pl.y = number_after(obj, 0, "\"y\":");
        pl.body = number_after(obj, 0, "\"body\":");
        pl.kick = obj.find("\"kick\":true") != std::string::npos;
        t.players.push_back(pl);
    }
    return true;
}

// Reads the lines pitch has completed since the last call.
struct TruthReader {
    std::string path;
    std::ifstream in;
    std::string partial;
    std::vector<TruthLine> lines;

    void poll()
    {
        if (!in.is_open()) {
            in.open(path);
            if (!in.is_open())
                return;
        }
        std::string chunk;
        char buf[65536];
        in.clear();
        while (in.read(buf, sizeof buf) || in.gcount() > 0)
            chunk.append(buf, static_cast<std::size_t>(in.gcount()));
        in.clear();
        partial += chunk;
        std::size_t nl;
        while ((nl = partial.find('\n')) != std::string::npos) {
            TruthLine t;
            if (parse_truth(partial.substr(0, nl), t))
                lines.push_back(t);
            partial.erase(0, nl + 1);
        }
    }
};

// ---- processes ------------------------------------------------------------------------------

std::string read_file(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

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

pid_t spawn(const std::string &dir, const std::vector<std::string> &args, const std::string &out)
{
    pid_t pid = fork();
    if (pid == 0) {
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

void stop(pid_t pid)
{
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

struct Vec {
    double x, y;
};

// Our team file's players in [Players] order and their own kick-off positions in the neutral
// formation, read as the player reads them (blanks removed).
struct TeamFile {
    std::vector<std::string> names;
    std::vector<Vec> own_kickoff;
};

TeamFile read_team_file()
{
    TeamFile t;
    std::istringstream in(read_file(SOURCE_DIR "/conf/team.conf"));
    std::string raw, section, neutral;
    bool in_formation = false;
    while (std::getline(in, raw)) {
        std::string l;
        for (char c : raw)
            if (c != ' ' && c != '\t' && c != '\r')
                l += c;
        if (l.empty() || l[0] == '#')
            continue;
        if (l[0] == '[') {
            section = l;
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
            if (std::sscanf(l.c_str(), "%u=(%c,%c,(%lf,%lf)", &n, &role, &flank, &p.x, &p.y) == 5)
                t.own_kickoff.push_back(p);
        }
    }
    return t;
}

// A working directory with our two files, server.conf on the given port and step.
std::string make_team_dir(unsigned short port)
{
    char tmpl[] = "/tmp/team_play_e2e_XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::istringstream in(read_file(SOURCE_DIR "/conf/server.conf"));
    std::ofstream out(dir + "/server.conf");
    std::string line;
    while (std::getline(in, line)) {
        std::string word;
        std::istringstream(line) >> word;
        if (word == "port")
            out << "port " << port << "\n";
        else if (word == "simulator_step")
            out << "simulator_step " << STEP_MS << "\n";
        else if (word == "send_step")
            out << "send_step " << STEP_MS * 3 / 2 << "\n";
        else if (word == "recv_step")
            out << "recv_step " << std::max(1, STEP_MS / 10) << "\n";
        else
            out << line << "\n";
    }
    out.close();
    std::ofstream(dir + "/team.conf") << read_file(SOURCE_DIR "/conf/team.conf");
    return dir;
}

// pitch and our eleven players; everything is stopped when it goes out of scope.
struct Match {
    std::string dir;
    unsigned short port = 0;
    pid_t pitch = -1;
    std::vector<pid_t> agents;
    TruthReader truth;

    bool start(const std::vector<std::string> &pitch_options, const TeamFile &team)
    {
        port = free_udp_port();
        dir = make_team_dir(port);
        truth.path = dir + "/truth.jsonl";
        std::vector<std::string> args = {PITCH_BINARY, "--port", std::to_string(port), "--step-ms",
                                         std::to_string(STEP_MS), "--truth", truth.path, "--quiet", "--seed", "5"};
        args.insert(args.end(), pitch_options.begin(), pitch_options.end());
        pitch = spawn(dir, args, dir + "/pitch.out");
        for (int i = 0; i < 300 && !port_taken(port); i++)
            usleep(10000);
        if (!port_taken(port))
            return false;
        for (std::size_t i = 0; i < team.names.size(); i++) {
            std::vector<std::string> a = {AGENT_BINARY, "-n", team.names[i]};
            if (i == 0)
                a.push_back("-g");
            agents.push_back(spawn(dir, a, dir + "/" + team.names[i] + ".out"));
        }
        return true;
    }

    ~Match()
    {
        for (pid_t a : agents)
            stop(a);
        stop(pitch);
        if (!dir.empty() && !::testing::Test::HasFailure())
            std::system(("rm -rf '" + dir + "'").c_str());
    }
};

// Follows the truth until done() says so or `cycles` game cycles pass (or pitch stops writing).
template <typename Done>
void follow(Match &m, int cycles, Done done, void (*each_line)(Match &, const TruthLine &) = nullptr)
{
    int last_count = 0, quiet = 0;
    while (quiet < 300) {
        m.truth.poll();
        int n = static_cast<int>(m.truth.lines.size());
        if (n == last_count) {
            quiet++;
            usleep(2000);
            continue;
        }
        quiet = 0;
        for (int i = last_count; i < n; i++)
            if (each_line)
                each_line(m, m.truth.lines[i]);
        last_count = n;
        if (done(m.truth.lines) || m.truth.lines.back().cycle > cycles)
            return;
    }
}

int first_index(const std::vector<TruthLine> &lines, const std::string &mode, int from = 0)
{
    for (int i = from; i < static_cast<int>(lines.size()); i++)
        if (lines[i].mode == mode)
            return i;
    return -1;
}

// The first line at or after `from` in which one of ours kicks the ball.
int first_left_kick(const std::vector<TruthLine> &lines, int from)
{
    for (int i = from; i >= 0 && i < static_cast<int>(lines.size()); i++)
        for (const TruthPlayer &p : lines[i].players)
            if (p.side == 'l' && p.kick)
                return i;
    return -1;
}

// ---- a one-player opponent for the kick-in: it kicks the ball over the nearest side line ------

struct Kicker {
    int fd = -1;
    sockaddr_in server{};
    bool ready = false;
};

Kicker kicker;

void kicker_send(const std::string &text)
{
    sendto(kicker.fd, text.c_str(), text.size() + 1, 0, reinterpret_cast<sockaddr *>(&kicker.server),
           sizeof kicker.server);
}

void kicker_drain()
{
    char buf[8192];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    while (recvfrom(kicker.fd, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from), &len) > 0) {
        if (!kicker.ready && std::strncmp(buf, "(init r", 7) == 0) {
            kicker.server.sin_port = from.sin_port;  // the player port
            kicker.ready = true;
            kicker_send("(move -9.5 -1)");  // just outside the centre circle, in its own frame
        }
        len = sizeof from;
    }
}

bool kicker_connect(unsigned short port)
{
    kicker = Kicker{};
    kicker.fd = socket(AF_INET, SOCK_DGRAM, 0);
    kicker.server.sin_family = AF_INET;
    kicker.server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    kicker.server.sin_port = htons(port);
    kicker_send("(init Rivals (version 6))");
    for (int i = 0; i < 200 && !kicker.ready; i++) {
        usleep(5000);
        kicker_drain();
    }
    return kicker.ready;
}

double angle_deg(double a)
{
    while (a > 180)
        a -= 360;
    while (a < -180)
        a += 360;
    return a;
}

// One command per step from the true positions: to the ball, then a full kick sideways.
void kicker_act(Match &, const TruthLine &t)
{
    kicker_drain();
    if (t.mode != "play_on" && t.mode.rfind("free_kick_r", 0) != 0 && t.mode != "kick_off_r" &&
        t.mode != "kick_in_r")
        return;
    for (const TruthPlayer &p : t.players) {
        if (p.side != 'r' || p.unum != 1)
            continue;
        double dx = t.ball_x - p.x, dy = t.ball_y - p.y;
        double to_ball = angle_deg(std::atan2(dy, dx) * 180 / M_PI - p.body);
        char cmd[64];
        if (std::hypot(dx, dy) < 1.0) {
            double side = t.ball_y >= 0 ? 90 : -90;
            std::snprintf(cmd, sizeof cmd, "(kick 100 %.1f)", angle_deg(side - p.body));
        } else if (std::fabs(to_ball) > 10) {
            std::snprintf(cmd, sizeof cmd, "(turn %.1f)", to_ball);
        } else {
            std::snprintf(cmd, sizeof cmd, "(dash 100)");
        }
        kicker_send(cmd);
    }
}

double distance(double x1, double y1, double x2, double y2) { return std::hypot(x1 - x2, y1 - y2); }

}  // namespace

TEST(TeamPlayOnPitch, KickOffPositionsAndOurKickOffAgainstStatues)
{
    TeamFile team = read_team_file();
    ASSERT_EQ(team.names.size(), 11u);
    ASSERT_EQ(team.own_kickoff.size(), 11u);
    Match m;
    ASSERT_TRUE(m.start({"--opponent", "statues", "--halves", "1", "--half-cycles", "300", "--complete-wait", "60"},
                        team));
    // Until the ball is in play after our kick-off, and a few cycles more.
    follow(m, 120, [](const std::vector<TruthLine> &lines) {
        int k = first_index(lines, "kick_off_l");
        int on = k < 0 ? -1 : first_index(lines, "play_on", k);
        return on >= 0 && static_cast<int>(lines.size()) > on + 5;
    });
    const std::vector<TruthLine> &lines = m.truth.lines;
    int kickoff = first_index(lines, "kick_off_l");
    ASSERT_GT(kickoff, 0) << "no kick-off for us in " << lines.size() << " lines";

    // Just before the whistle every position of the formation is held by one of ours.
    const TruthLine &before = lines[kickoff - 1];
    ASSERT_EQ(before.mode, "before_kick_off");
    std::vector<bool> taken(before.players.size(), false);
    for (const Vec &want : team.own_kickoff) {
        int best = -1;
        double best_d = 1e9;
        for (std::size_t i = 0; i < before.players.size(); i++) {
            const TruthPlayer &p = before.players[i];
            double d = distance(p.x, p.y, want.x, want.y);
            if (p.side == 'l' && !taken[i] && d < best_d) {
                best = static_cast<int>(i);
                best_d = d;
            }
        }
        ASSERT_GE(best, 0);
        EXPECT_LT(best_d, 1.0) << "kick-off position (" << want.x << ", " << want.y << ")";
        taken[best] = true;
    }

    // Our kick-off: one of ours reaches the ball and kicks it, and play is on.
    int kick = first_left_kick(lines, kickoff);
    ASSERT_GE(kick, 0) << "nobody of ours kicked after the kick-off";
    EXPECT_LE(lines[kick].cycle - lines[kickoff].cycle, 40);
    int on = first_index(lines, "play_on", kickoff);
    ASSERT_GE(on, 0);
    EXPECT_LE(on, kick + 1) << "the kick put the ball into play";
}

TEST(TeamPlayOnPitch, KickInForUsIsTakenByUs)
{
    // pitch cannot place the ball and statues never touch it, so a one-player opponent driven by
    // the test from the ground truth kicks the ball over the side line once play is on.
    TeamFile team = read_team_file();
    Match m;
    ASSERT_TRUE(m.start({"--opponent", "none", "--halves", "1", "--half-cycles", "600", "--team-size", "11",
                         "--kickoff-wait", "90"},
                        team));
    // Our team first, so that it plays from the left.
    follow(m, 0, [](const std::vector<TruthLine> &lines) {
        int ours = 0;
        for (const TruthPlayer &p : lines.back().players)
            ours += p.side == 'l';
        return ours == 11;
    });
    ASSERT_TRUE(kicker_connect(m.port));
    follow(
        m, 500,
        [](const std::vector<TruthLine> &lines) {
            int k = first_index(lines, "kick_in_l");
            int on = k < 0 ? -1 : first_index(lines, "play_on", k);
            return on >= 0;
        },
        kicker_act);
    close(kicker.fd);
    const std::vector<TruthLine> &lines = m.truth.lines;
    int kick_in = first_index(lines, "kick_in_l");
    ASSERT_GE(kick_in, 0) << "no kick-in for us by cycle " << (lines.empty() ? -1 : lines.back().cycle);
    int kick = first_left_kick(lines, kick_in);
    ASSERT_GE(kick, 0) << "nobody of ours took the kick-in";
    int on = first_index(lines, "play_on", kick_in);
    ASSERT_GE(on, 0);
    EXPECT_LE(on, kick + 1) << "our kick put the ball back into play";
    for (int i = kick_in; i < kick; i++)
        EXPECT_EQ(lines[i].mode, "kick_in_l") << "cycle " << lines[i].cycle;
}
