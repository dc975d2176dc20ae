/*
 * Plays one scene against either of two soccer servers and records what each client is told.
 * play_scene starts the chosen server, connects the clients in the scene's order, has the trainer
 * set the scene, runs the scripts and groups the received texts by cycle. LiveClient carries the
 * state between these steps: connect_client fills in its port and number, set_scene addresses the
 * player by that number, run_script appends to `received`, and group_by_cycle reads it afterwards.
 * Scene clients, live clients, poll entries and records share one index. A failed step leaves its
 * reason in the record, and the server is stopped on every return path.
 */
#include "scene_runner.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "support/real_server.h"
#include "support/trainer_link.h"
#include "support/udp_peer.h"

namespace {

// Taken from the monotonic clock, so a change of the wall clock cannot stretch or cut the
// deadlines built on it.
long now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

// Drops all trailing NULs, however many; the tests on how a text ends, here and in the comparison,
// need the closing parenthesis to be the last character.
std::string without_nul(std::string text)
{
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

// The server under test: pitch or the real one, with its init and coach ports.
struct ServerUnderTest {
    ServerKind kind;
    RealServer real;
    // Stays -1 until the fork and returns to -1 once start_pitch has reaped an early exit;
    // stop_server signals only a positive value.
    pid_t pitch = -1;
    UdpPeer pitch_trainer;
    unsigned short port = 0, coach_port = 0;

    const UdpPeer &trainer() const { return kind == ServerKind::pitch ? pitch_trainer : real.trainer; }
};

bool start_pitch(ServerUnderTest &s, const std::string &dir)
{
    // Both peers are open at the same time so that they hold two different ports, and both are
    // closed before the fork so that the server can bind them.
    UdpPeer a = open_peer(), b = open_peer();
    s.port = a.port;
    s.coach_port = b.port;
    close_peer(a);
    close_peer(b);
    std::vector<std::string> args = {PITCH_BINARY, "--port", std::to_string(s.port), "--coach-port",
                                     std::to_string(s.coach_port), "--step-ms", std::to_string(REAL_STEP_MS),
                                     "--no-noise", "--seed", "1", "--quiet", "--kickoff-wait", "1000000",
                                     "--game-over-wait", "5"};
    s.pitch = fork();
    if (s.pitch == 0) {
        int out = open((dir + "/pitch.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // _exit ends the child without running the exit handlers or flushing the stdio buffers it
        // copied from the parent.
        if (out < 0)
            _exit(127);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        // The pointers refer to the strings in `args`, which must stay unchanged until execv; the
        // list has to end with a null pointer.
        std::vector<char *> argv;
        for (std::string &x : args)
            argv.push_back(x.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    s.pitch_trainer = open_peer();
    // Tries the coach port for up to 20 s. Running out of time returns false with the process
    // still alive, so the caller has to call stop_server after a failure too.
    for (long until = now_ms() + 20000; now_ms() < until;) {
        if (trainer_connect(s.pitch_trainer, s.coach_port, 200))
            return true;
        // A child that exits early ends the wait at once. It has been reaped here, so its pid is
        // forgotten and cannot be signalled later, when it may belong to another process.
        if (waitpid(s.pitch, nullptr, WNOHANG) == s.pitch) {
            s.pitch = -1;
            return false;
        }
    }
    return false;
}

// Also called after a failed start. Pitch gets SIGTERM and up to 200 waits of 10 ms, about 2 s, to
// exit by itself.
void stop_server(ServerUnderTest &s)
{
    if (s.kind == ServerKind::rcssserver) {
        stop_real_server(s.real);
        return;
    }
    close_peer(s.pitch_trainer);
    if (s.pitch > 0) {
        kill(s.pitch, SIGTERM);
        for (int i = 0; i < 200 && waitpid(s.pitch, nullptr, WNOHANG) != s.pitch; ++i)
            usleep(10000);
        kill(s.pitch, SIGKILL);
        waitpid(s.pitch, nullptr, WNOHANG);
    }
}

struct LiveClient {
    UdpPeer peer;
    unsigned short server_port = 0;  // the port the server answers from
    std::string team;
    int unum = 0;
    std::vector<std::string> received;  // everything after the init reply, in order
    bool started = false;  // the scene's mode has been announced
    // Counts the sense_bodies since `started`, so it is 1 while the first one's script lines are
    // sent.
    int cycle = 0;
};

bool connect_client(LiveClient &c, const SceneClient &want, unsigned short port, std::string &init_reply)
{
    c.peer = open_peer();
    c.team = want.team;
    std::string init = "(init " + want.team + " (version 6.05)" + (want.goalie ? " (goalie)" : "") + ")";
    if (!peer_send(c.peer, port, init))
        return false;
    std::string reply;
    // The sender's port is kept because the later commands go to that port and not to the one that
    // took the init.
    if (!peer_receive(c.peer, reply, 3000, &c.server_port))
        return false;
    // Stored before it is parsed, so that a refusal shows up in play_scene's failure text; it
    // stays empty when nothing arrived.
    init_reply = without_nul(reply);
    char side;
    // Both the side and the number must be read: "(init l 1 before_kick_off)" gives 2 conversions
    // and unum 1, an error reply gives 0.
    if (std::sscanf(init_reply.c_str(), "(init %c %d", &side, &c.unum) != 2)
        return false;
    return peer_send(c.peer, c.server_port, "(synch_see)") && peer_send(c.peer, c.server_port, want.view);
}

// The trainer's scene, all of it within one cycle: right after a step (the first client's
// sense_body), the ball, then every player (the server pushes a player placed onto the ball off
// it at once), then the mode.
bool set_scene(const ServerUnderTest &s, const Scene &scene, const std::vector<LiveClient> &clients, std::string &why)
{
    const UdpPeer &t = s.trainer();
    std::string text;
    // Throws away what has queued up at the first client, so that the sense_body awaited next
    // marks a fresh step and not an old one. The scene needs at least one client for this.
    while (peer_receive(clients[0].peer, text, 5)) {
    }
    bool step = false;
    for (long until = now_ms() + 2000; !step && now_ms() < until;)
        step = peer_receive(clients[0].peer, text, 100) && text.rfind("(sense_body ", 0) == 0;
    if (!step) {
        why = "no sense_body";
        return false;
    }
    char buf[256];
    std::vector<std::string> commands;
    std::snprintf(buf, sizeof buf, "(move (ball) %g %g 0 %g %g)", scene.ball_x, scene.ball_y, scene.ball_vx,
                  scene.ball_vy);
    commands.push_back(buf);
    // Team and number come from the live connection, the position from the scene's client at the
    // same index.
    for (std::size_t i = 0; i < clients.size(); ++i) {
        const SceneClient &c = scene.clients[i];
        std::snprintf(buf, sizeof buf, "(move (player %s %d) %g %g %g)", clients[i].team.c_str(), clients[i].unum, c.x,
                      c.y, c.body);
        commands.push_back(buf);
    }
    commands.push_back(std::string("(change_mode ") + scene.mode + ")");
    std::vector<std::string> replies = trainer_burst(t, s.coach_port, commands);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        // Only the last command is a mode change. With two clients there are four commands: 0 to 2
        // expect "(ok move)", 3 expects "(ok change_mode)".
        bool ok = i + 1 == commands.size() ? replies[i] == "(ok change_mode)" : replies[i] == "(ok move)";
        if (!ok) {
            why = "trainer answered " + commands[i] + " with " + replies[i];
            return false;
        }
    }
    return true;
}

// Reads every client's datagrams and sends each one's script right after its sense_bodies,
// until every client has had `cycles` of them.
bool run_script(const Scene &scene, std::vector<LiveClient> &clients, const UdpPeer &trainer)
{
    // The end of the announcement: for play_on, "(hear 12 referee play_on)" matches whatever its
    // time is.
    const std::string announced = std::string(" referee ") + scene.mode + ")";
    std::vector<pollfd> fds;
    for (LiveClient &c : clients)
        fds.push_back({c.peer.fd, POLLIN, 0});
    fds.push_back({trainer.fd, POLLIN, 0});  // drained: replies may trail
    // Allows 10 s plus four times the nominal length of the scene.
    long until = now_ms() + 10000 + static_cast<long>(scene.cycles) * REAL_STEP_MS * 4;
    for (;;) {
        bool done = true;
        // One sense_body more than `cycles` is awaited, because the next one closes a cycle: with
        // 20 cycles the 21st shows that cycle 20 is complete.
        for (const LiveClient &c : clients)
            done = done && c.cycle > scene.cycles;
        if (done)
            return true;
        if (now_ms() > until)
            return false;
        // A timeout or an interrupted poll goes back to the top, where the deadline is checked
        // again.
        if (poll(fds.data(), fds.size(), 100) <= 0)
            continue;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            char buf[8192];
            ssize_t n = recv(fds[i].fd, buf, sizeof buf, 0);
            // The last entry is the trainer. Its datagram has been read by now, which keeps poll
            // from reporting it again, and is then dropped.
            if (n <= 0 || i == clients.size())
                continue;
            LiveClient &c = clients[i];
            std::string text = without_nul(std::string(buf, static_cast<std::size_t>(n)));
            // Earlier texts are dropped, while the announcement itself passes the next test and
            // becomes the first one recorded.
            if (!c.started && text.rfind("(hear ", 0) == 0 && text.size() > announced.size() &&
                text.compare(text.size() - announced.size(), announced.size(), announced) == 0)
                c.started = true;
            if (!c.started)
                continue;
            c.received.push_back(text);
            if (text.rfind("(sense_body ", 0) != 0)
                continue;
            // Counted before the script is searched, so a line for cycle 1 goes out on the first
            // sense_body. Several lines for one cycle are sent in script order.
            ++c.cycle;
            for (const ScriptLine &l : scene.script)
                if (l.client == static_cast<int>(i) && l.cycle == c.cycle)
                    peer_send(c.peer, c.server_port, l.text);
        }
    }
}

ClientRecord group_by_cycle(const LiveClient &c)
{
    ClientRecord r;
    // Entry 0 takes what came before the first sense_body, and each sense_body opens a new entry,
    // so the index equals the cycle number. A hear, a sense_body and a see give entry 0 with the
    // hear and entry 1 with the other two.
    r.cycles.emplace_back();
    for (const std::string &text : c.received) {
        if (text.rfind("(sense_body ", 0) == 0) {
            r.cycles.emplace_back();
            r.cycles.back().sense_body = text;
        } else if (text.rfind("(see ", 0) == 0) {
            r.cycles.back().sees.push_back(text);
        } else if (text.rfind("(hear ", 0) == 0) {
            r.cycles.back().hears.push_back(text);
        } else {
            r.cycles.back().other.push_back(text);
        }
    }
    return r;
}

}  // namespace

SceneRecord play_scene(const Scene &scene, ServerKind kind, const std::string &work_dir)
{
    SceneRecord r;
    std::string dir = work_dir + "/" + scene.name + (kind == ServerKind::pitch ? "-pitch" : "-rcssserver");
    // mkdir creates one level at a time, so the parent comes first. A directory left from an
    // earlier run is simply used again.
    mkdir(work_dir.c_str(), 0755);
    mkdir(dir.c_str(), 0755);
    ServerUnderTest s;
    s.kind = kind;
    if (kind == ServerKind::pitch) {
        if (!start_pitch(s, dir)) {
            r.failure = "pitch did not start in " + dir;
            stop_server(s);
            return r;
        }
    } else {
        RealServerSetup setup;
        setup.no_noise = true;
        setup.half_cycles = 3000;
        setup.game_over_wait = 5;
        if (!start_real_server(s.real, dir, setup)) {
            r.failure = "rcssserver did not start in " + dir;
            stop_server(s);
            return r;
        }
        s.port = s.real.port;
        s.coach_port = s.real.coach_port;
    }
    // Both vectors get their full size here, so an index stays valid for every client even when
    // connecting stops halfway.
    std::vector<LiveClient> clients(scene.clients.size());
    r.clients.resize(scene.clients.size());
    for (std::size_t i = 0; i < clients.size(); ++i) {
        if (!connect_client(clients[i], scene.clients[i], s.port, r.clients[i].init_reply)) {
            r.failure = "client " + std::to_string(i) + " did not connect: " + r.clients[i].init_reply;
            break;
        }
    }
    // An empty failure text means that all has gone well so far; the files below are written in
    // either case.
    if (r.failure.empty()) {
        usleep(3 * REAL_STEP_MS * 1000);  // the view changes answered before the scene starts
        std::string why;
        if (!set_scene(s, scene, clients, why))
            r.failure = why;
        else if (!run_script(scene, clients, s.trainer()))
            r.failure = "the scene did not run its cycles";
    }
    for (std::size_t i = 0; i < clients.size(); ++i) {
        // Everything the client was told, for whoever reads a failure.
        if (std::FILE *f = std::fopen((dir + "/client" + std::to_string(i) + ".txt").c_str(), "w")) {
            for (const std::string &t : clients[i].received)
                std::fprintf(f, "%s\n", t.c_str());
            std::fclose(f);
        }
        // group_by_cycle returns a new record without the init reply, so the reply is carried
        // across the assignment.
        std::string init = r.clients[i].init_reply;
        r.clients[i] = group_by_cycle(clients[i]);
        r.clients[i].init_reply = init;
        close_peer(clients[i].peer);
    }
    stop_server(s);
    r.ok = r.failure.empty();
    return r;
}
