// Matches of real agent processes on a server. Each agent talks to the server through a relay
// in the test process, which counts the body commands the agent sends in each server cycle and
// can itself lose, duplicate, reorder and stall what the server sends (pitch makes those faults
// itself; the real server needs the relay for them); the server's truth tells which commands it
// executed.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

#include "truth_line.h"

namespace match {

inline long now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

inline std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A UDP socket on 127.0.0.1 with a port of its own; -1 on failure.
inline int open_udp(unsigned short &port)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

// A port that was free a moment ago, for pitch's init port.
inline unsigned short free_port()
{
    unsigned short port = 0;
    int fd = open_udp(port);
    if (fd >= 0)
        close(fd);
    return port;
}

// Whether some socket is bound to 127.0.0.1:port.
inline bool port_taken(unsigned short port)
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

// Starts a program with its standard output and error in files; the pid, or -1.
inline pid_t spawn(const std::vector<std::string> &args, const std::string &dir, const std::string &out,
                   const std::string &err)
{
    std::vector<std::string> text = args;
    std::vector<char *> argv;
    for (std::string &s : text)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || chdir(dir.c_str()) != 0)
        _exit(127);
    dup2(o, STDOUT_FILENO);
    dup2(e, STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
}

// The exit status once the process ended; -2 while it still runs after timeout_ms.
inline int wait_exit_or_running(pid_t pid, int timeout_ms)
{
    long until = now_ms() + timeout_ms;
    int status = 0;
    int ended = 0;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && now_ms() < until)
        usleep(10000);
    if (ended != pid)
        return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The exit status once the process ended (killed after timeout_ms: -1).
inline int wait_exit(pid_t pid, int timeout_ms)
{
    int status = wait_exit_or_running(pid, timeout_ms);
    if (status != -2)
        return status;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// User and system CPU time of a process so far, in clock ticks.
inline long cpu_ticks(pid_t pid)
{
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    std::size_t close_paren = stat.rfind(')');
    if (close_paren == std::string::npos)
        return -1;
    std::istringstream in(stat.substr(close_paren + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14)
            utime = std::atol(field.c_str());
        if (i == 15)
            stime = std::atol(field.c_str());
    }
    return utime + stime;
}

// Body commands in one datagram of an agent (turn_neck, say and change_view are not).
inline int body_commands(const char *text)
{
    static const char *const names[] = {"(dash ", "(turn ", "(kick ", "(catch ", "(move ", "(tackle "};
    int n = 0;
    for (const char *name : names)
        for (const char *p = std::strstr(text, name); p; p = std::strstr(p + 1, name))
            ++n;
    return n;
}

// Commands in one datagram of an agent: it sends each cycle's commands together, each ended
// by its newline.
inline int commands_in(const char *text)
{
    int n = 0;
    for (const char *p = text; (p = std::strchr(p, '\n')); ++p)
        ++n;
    return n > 0 ? n : 1;
}

// One agent's link: the agent talks to agent_fd (its server.conf port); pitch to pitch_fd.
struct Link {
    int agent_fd = -1;
    int pitch_fd = -1;
    unsigned short agent_side_port = 0;
    sockaddr_in agent_addr{};
    bool agent_known = false;
    sockaddr_in pitch_addr{};  // the init port, then the port pitch answers from
    int cycle = -1;            // newest sense_body time forwarded
    // Server cycles as the agent meets them: a sense_body not older than the newest starts the
    // next one, unless it follows the previous start within a quarter step (a duplicate). The
    // time stands still in stopped play, so it cannot be the key itself.
    int key = -1;
    long key_ms = 0;
    std::map<int, int> body_per_cycle;  // key -> body commands
    std::map<int, std::string> body_offsets;  // key -> when they came, in ms after its start
    std::map<int, int> sent_per_cycle;  // key -> commands of any kind
    std::map<int, int> time_of_key;
    std::map<int, long> start_of_key;  // ms
    // The faults are meant for the game, not for the handshake, which has no retry: until the
    // init reply has been forwarded, what pitch sends first is held back, and a lost reply is
    // replaced by the one pitch gave (the relays connect in order, so the number is known).
    bool replied = false;
    std::vector<std::string> early;
    int unum = 0;
    long sent_after_silence = 0;  // commands from the agent once pitch went silent
    std::string held;             // a datagram held back by the relay's reordering
};

// Faults the relay makes on the way from the server to the agents, once the handshake is done:
// each datagram lost, sent twice or held back until after the next one with its probability;
// after the game time stall_at, nothing for stall_steps steps; after vanish_at, nothing more.
struct LinkFaults {
    double loss = 0, duplicate = 0, reorder = 0;
    int stall_at = -1, stall_steps = 0;
    int vanish_at = -1;
};

// Forwards datagrams both ways in a thread of its own.
class Relay {
public:
    Relay(int agents, unsigned short pitch_port, int step_ms, LinkFaults faults = {})
        : links_(agents), step_ms_(step_ms), faults_(faults)
    {
        int unum = 0;
        for (Link &l : links_) {
            l.unum = ++unum;
            unsigned short unused;
            l.agent_fd = open_udp(l.agent_side_port);
            l.pitch_fd = open_udp(unused);
            l.pitch_addr.sin_family = AF_INET;
            l.pitch_addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            l.pitch_addr.sin_port = htons(pitch_port);
        }
        thread_ = std::thread([this] { run(); });
    }
    ~Relay()
    {
        stop_ = true;
        thread_.join();
        for (Link &l : links_) {
            close(l.agent_fd);
            close(l.pitch_fd);
        }
    }
    Relay(const Relay &) = delete;
    Relay &operator=(const Relay &) = delete;

    unsigned short agent_port(int i) const { return links_[i].agent_side_port; }

    // From now on pitch is expected to be silent; count what the agents still send.
    void mark_silence() { silence_ = true; }

    // The largest excess of agent i's body commands in one cycle over what it may send there:
    // one, and one more for each safety period the cycle lasted without a sense_body. With the
    // cycle's sense_body time; {0, -1} when it never sent too many. `when` gets the arrival
    // times of that cycle's body commands.
    std::pair<int, int> excess_body_commands(int i, std::string *when = nullptr)
    {
        std::lock_guard<std::mutex> g(mutex_);
        Link &l = links_[i];
        std::pair<int, int> worst{0, -1};
        for (auto [key, n] : l.body_per_cycle) {
            if (key < 0)
                continue;
            auto next = l.start_of_key.find(key + 1);
            long end = next == l.start_of_key.end() ? now_ms() : next->second;
            int allowed = 1 + static_cast<int>((end - l.start_of_key[key]) / (3 * step_ms_));
            if (n - allowed > worst.first) {
                worst = {n - allowed, l.time_of_key[key]};
                if (when)
                    *when = "ms" + l.body_offsets[key] + " of a cycle of " +
                            std::to_string(end - l.start_of_key[key]) + " ms";
            }
        }
        return worst;
    }
    // Cycles that began with a sense_body, and those in which agent i sent a command.
    std::pair<int, int> cycles_with_commands(int i)
    {
        std::lock_guard<std::mutex> g(mutex_);
        const Link &l = links_[i];
        int with = 0;
        for (auto [key, n] : l.sent_per_cycle)
            with += key >= 0 && n > 0;
        return {l.key + 1, with};
    }
    long sent_after_silence(int i)
    {
        std::lock_guard<std::mutex> g(mutex_);
        return links_[i].sent_after_silence;
    }
    int cycle(int i)
    {
        std::lock_guard<std::mutex> g(mutex_);
        return links_[i].cycle;
    }

private:
    void run()
    {
        std::vector<pollfd> fds;
        for (Link &l : links_) {
            fds.push_back({l.agent_fd, POLLIN, 0});
            fds.push_back({l.pitch_fd, POLLIN, 0});
        }
        char buf[8193];
        while (!stop_) {
            if (poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            for (std::size_t k = 0; k < fds.size(); ++k) {
                if (!(fds[k].revents & POLLIN))
                    continue;
                Link &l = links_[k / 2];
                sockaddr_in from{};
                socklen_t len = sizeof from;
                ssize_t n = recvfrom(fds[k].fd, buf, sizeof buf - 1, 0, reinterpret_cast<sockaddr *>(&from), &len);
                if (n < 0)
                    continue;
                buf[n] = '\0';
                std::lock_guard<std::mutex> g(mutex_);
                if (k % 2 == 0) {
                    l.agent_addr = from;
                    l.agent_known = true;
                    // The agent decides a fixed offset (over half a step) after it has read a
                    // sense_body: a command in the first half of a cycle comes from a decision
                    // armed before, sent late because the machine was busy.
                    long since = now_ms() - l.key_ms;
                    int key = l.key > 0 && since < step_ms_ / 2 ? l.key - 1 : l.key;
                    int body = body_commands(buf);
                    l.body_per_cycle[key] += body;
                    if (body > 0) {
                        long at = key == l.key ? since : now_ms() - l.start_of_key[key];
                        l.body_offsets[key] += " " + std::to_string(at);
                    }
                    int commands = commands_in(buf);
                    l.sent_per_cycle[key] += commands;
                    if (silence_)
                        l.sent_after_silence += commands;
                    sendto(l.pitch_fd, buf, n, 0, reinterpret_cast<sockaddr *>(&l.pitch_addr), sizeof l.pitch_addr);
                } else {
                    l.pitch_addr = from;
                    if (!l.replied) {
                        bool reply = std::strncmp(buf, "(init ", 6) == 0 || std::strncmp(buf, "(error", 6) == 0;
                        if (!reply) {
                            l.early.emplace_back(buf, n);
                            if (l.early.size() < 4)
                                continue;
                            std::string made = "(init l " + std::to_string(l.unum) + " before_kick_off)";
                            l.early.insert(l.early.begin(), made + '\0');
                        } else {
                            l.early.insert(l.early.begin(), std::string(buf, n));
                        }
                        l.replied = true;
                        for (const std::string &d : l.early)
                            forward_from_pitch(l, d.data(), static_cast<ssize_t>(d.size()));
                        l.early.clear();
                        continue;
                    }
                    with_faults(l, buf, n);
                }
            }
        }
    }

    void with_faults(Link &l, const char *buf, ssize_t n)
    {
        int t;
        if (std::sscanf(buf, "(sense_body %d ", &t) == 1 || std::sscanf(buf, "(see %d ", &t) == 1)
            server_time_ = std::max(server_time_, t);
        // As pitch does: what a step at that time sends still goes out, then the faults begin.
        if (faults_.vanish_at >= 0 && server_time_ > faults_.vanish_at)
            return;
        if (faults_.stall_at >= 0 && server_time_ > faults_.stall_at && stall_until_ms_ == 0)
            stall_until_ms_ = now_ms() + faults_.stall_steps * step_ms_;
        if (stall_until_ms_ > 0 && now_ms() < stall_until_ms_)
            return;
        if (chance(faults_.loss))
            return;
        if (!l.held.empty()) {
            forward_from_pitch(l, buf, n);
            forward_from_pitch(l, l.held.data(), static_cast<ssize_t>(l.held.size()));
            l.held.clear();
            return;
        }
        if (chance(faults_.reorder)) {
            l.held.assign(buf, static_cast<std::size_t>(n));
            return;
        }
        forward_from_pitch(l, buf, n);
        if (chance(faults_.duplicate))
            forward_from_pitch(l, buf, n);
    }

    bool chance(double p) { return p > 0 && std::uniform_real_distribution<double>(0, 1)(random_) < p; }

    void forward_from_pitch(Link &l, const char *buf, ssize_t n)
    {
        int t;
        if (std::sscanf(buf, "(sense_body %d ", &t) == 1 && t >= l.cycle) {
            long now = now_ms();
            if (l.key < 0 || now - l.key_ms >= step_ms_ / 4) {
                l.key++;
                l.key_ms = now;
                l.time_of_key[l.key] = t;
                l.start_of_key[l.key] = now;
            }
            l.cycle = t;
        }
        if (l.agent_known)
            sendto(l.agent_fd, buf, n, 0, reinterpret_cast<const sockaddr *>(&l.agent_addr), sizeof l.agent_addr);
    }

    std::vector<Link> links_;
    int step_ms_;
    LinkFaults faults_;
    std::mt19937 random_{11};
    int server_time_ = -1;
    long stall_until_ms_ = 0;
    std::mutex mutex_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> silence_{false};
    std::thread thread_;
};

// server.conf of the repository for a pitch at step_ms, with the given port.
inline std::string server_conf(unsigned short port, int step_ms)
{
    std::string out;
    std::istringstream in(read_file(std::string(SOURCE_DIR) + "/conf/server.conf"));
    std::string line;
    while (std::getline(in, line)) {
        std::string word;
        std::istringstream(line) >> word;
        if (word == "port" || word == "port:")
            line = "port " + std::to_string(port);
        else if (word == "simulator_step")
            line = "simulator_step " + std::to_string(step_ms);
        else if (word == "send_step")
            line = "send_step " + std::to_string(step_ms * 3 / 2);
        else if (word == "recv_step")
            line = "recv_step " + std::to_string(step_ms / 10 > 0 ? step_ms / 10 : 1);
        out += line + "\n";
    }
    return out;
}

// Per left-side uniform number, the play_on cycles of the ground truth and those in which the
// server executed a body command of that player.
struct TruthCounts {
    std::map<int, int> play_on_cycles;
    std::map<int, int> with_body_command;
    int last_cycle = -1;
};

inline bool is_body_command(const std::string &cmd)
{
    std::string name = cmd.substr(0, cmd.find(' '));
    return name == "dash" || name == "turn" || name == "kick" || name == "catch" || name == "move" ||
           name == "tackle";
}

// The same from truth lines (the real server's game log).
inline TruthCounts count_truth(const std::vector<TruthLine> &lines, char side = 'l')
{
    TruthCounts c;
    for (const TruthLine &t : lines) {
        c.last_cycle = std::max(c.last_cycle, t.cycle);
        if (t.mode != "play_on")
            continue;
        for (const TruthPlayer &p : t.players) {
            if (p.side != side)
                continue;
            c.play_on_cycles[p.unum]++;
            for (const std::string &cmd : p.cmds)
                if (is_body_command(cmd)) {
                    c.with_body_command[p.unum]++;
                    break;
                }
        }
    }
    return c;
}

inline TruthCounts count_truth(const std::string &path, char side = 'l')
{
    TruthCounts c;
    std::istringstream in(read_file(path));
    std::string line;
    const std::string side_key = std::string("{\"side\":\"") + side + "\",\"unum\":";
    while (std::getline(in, line)) {
        std::size_t at = line.find("\"cycle\":");
        if (at == std::string::npos)
            continue;
        int cycle = std::atoi(line.c_str() + at + 8);
        if (cycle > c.last_cycle)
            c.last_cycle = cycle;
        if (line.find("\"mode\":\"play_on\"") == std::string::npos)
            continue;
        for (std::size_t p = line.find(side_key); p != std::string::npos; p = line.find(side_key, p + 1)) {
            int unum = std::atoi(line.c_str() + p + side_key.size());
            std::size_t cmds = line.find("\"cmds\":[", p);
            std::size_t end = cmds == std::string::npos ? cmds : line.find(']', cmds);
            if (end == std::string::npos)
                break;
            c.play_on_cycles[unum]++;
            std::string list = line.substr(cmds + 8, end - cmds - 8);
            for (std::size_t q = list.find('"'); q != std::string::npos; q = list.find('"', q + 1)) {
                std::size_t r = list.find('"', q + 1);
                if (r == std::string::npos)
                    break;
                if (is_body_command(list.substr(q + 1, r - q - 1))) {
                    c.with_body_command[unum]++;
                    break;
                }
                q = r;
            }
        }
    }
    return c;
}

}  // namespace match
