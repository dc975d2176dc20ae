// A whole team of agent processes from conf/team.conf against pitch: the kick-off setup, our
// kick-off and a kick-in for us, judged on pitch's ground truth.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "pitch_match.h"

namespace {

// ---- a one-player opponent for the kick-in: it kicks the ball over a side line ----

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
    for (int i = 0; i < 4000 && !kicker.ready; i++) {  // a busy machine may be slow to answer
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

// The global direction (degrees) of a full kick at speed v that takes the ball over a side line
// with a clear margin over our players' runs to its path, judged from the true positions, to the
// point on the line nearest to one of our players: a kick-in far from all of them would not be
// reached before the referee drops the ball. Without a clear margin, the widest one.
double kick_out_direction(const TruthLine &t, double v0)
{
    constexpr double CLEAR_MARGIN = 2.0;
    double best = t.ball_y >= 0 ? 90 : -90, best_margin = -1e9, best_reach = 1e9;
    for (int deg = -175; deg <= 180; deg += 5) {
        double a = deg * M_PI / 180, v = v0, x = t.ball_x, y = t.ball_y, margin = 1e9;
        bool out = false;
        for (int n = 1; n < 80 && !out && std::fabs(x) < 52.5; n++) {
            x += v * std::cos(a);
            y += v * std::sin(a);
            v *= 0.94;
            out = std::fabs(y) > 34.5;
            for (const TruthPlayer &p : t.players)
                if (p.side == 'l')
                    margin = std::min(margin, std::hypot(x - p.x, y - p.y) - 1.05 * n);
        }
        if (!out)
            continue;
        double reach = 1e9;  // from the nearest of our players to where the ball goes out
        for (const TruthPlayer &p : t.players)
            if (p.side == 'l')
                reach = std::min(reach, std::hypot(x - p.x, y - p.y));
        bool clear = margin > CLEAR_MARGIN, best_clear = best_margin > CLEAR_MARGIN;
        if (clear ? !best_clear || reach < best_reach : !best_clear && margin > best_margin) {
            best_margin = margin;
            best_reach = reach;
            best = deg;
        }
    }
    return best;
}

// One command per step from the true positions. After a goal of ours it waits right at the
// centre spot, facing the ball, so that its kick-off is a full kick over a side line, away from
// our players; in play, and at its own set plays (a goal kick too), it runs to the ball and
// kicks it out the same way.
void kicker_act(Match &, const TruthLine &t)
{
    kicker_drain();
    if (t.mode.rfind("goal_l", 0) == 0) {
        kicker_send("(move -0.45 0)");  // own frame: just on its side of the ball
        return;
    }
    if (t.mode != "play_on" && t.mode.rfind("free_kick_r", 0) != 0 && t.mode != "kick_off_r" &&
        t.mode != "kick_in_r" && t.mode != "goal_kick_r")
        return;
    for (const TruthPlayer &p : t.players) {
        if (p.side != 'r' || p.unum != 1)
            continue;
        double dx = t.ball_x - p.x, dy = t.ball_y - p.y;
        double to_ball = angle_deg(std::atan2(dy, dx) * 180 / M_PI - p.body);
        char cmd[64];
        if (std::hypot(dx, dy) < 1.0 && (t.mode == "play_on" || std::fabs(to_ball) < 3)) {
            double v0 = t.mode == "play_on" ? 2.0 : 2.5;  // a set-play ball lies right in front
            std::snprintf(cmd, sizeof cmd, "(kick 100 %.1f)", angle_deg(kick_out_direction(t, v0) - p.body));
        } else if (std::fabs(to_ball) > (std::hypot(dx, dy) < 1.0 ? 2 : 10)) {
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
    int kick = first_kick(lines, kickoff);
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
    // Our players may win the ball before it goes out, and score, several times: the match is
    // followed until the kick-in has been taken, for at most LAST_CYCLE cycles.
    constexpr int LAST_CYCLE = 1500;
    // The kick-off comes once the one-player opponent has joined, and not before.
    ASSERT_TRUE(m.start({"--opponent", "none", "--halves", "1", "--half-cycles", std::to_string(LAST_CYCLE + 100),
                         "--team-size", "1", "--complete-wait", "20", "--kickoff-wait", "100000"},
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
        m, LAST_CYCLE,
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
    int kick = first_kick(lines, kick_in);
    ASSERT_GE(kick, 0) << "nobody of ours took the kick-in";
    int on = first_index(lines, "play_on", kick_in);
    ASSERT_GE(on, 0);
    EXPECT_LE(on, kick + 1) << "our kick put the ball back into play";
    for (int i = kick_in; i < kick; i++)
        EXPECT_EQ(lines[i].mode, "kick_in_l") << "cycle " << lines[i].cycle;
}
