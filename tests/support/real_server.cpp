/*
 * Starts rcssserver on free ports in a directory of its own, connects a trainer to it and ends it
 * again. start_real_server finds the binary, picks ports, forks the server and polls until the
 * coach port is bound; a failed attempt goes through stop_real_server before the next ports are
 * tried. RealServer carries the state: a pid above 0 is a child not yet reaped, and it becomes -1
 * once the exit status is collected. Waiting and stopping both rest on real_server_running, while
 * the log lookups need only the directory.
 */
#include "support/real_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "support/trainer_link.h"

namespace {

long now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

bool executable(const std::string &path)
{
    // access alone would accept a directory, whose X bit means search, so the regular file test
    // has to stay.
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool port_free(unsigned short port)
{
    // The server speaks UDP, so a datagram socket makes the test. The bind is only a probe:
    // closing the socket gives the port back, and nothing holds it until the server binds it
    // itself.
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);  // the server binds every address
    a.sin_port = htons(port);
    bool free = bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    close(fd);
    return free;
}

// Three free ports in a row, away from the default 6000 and from the kernel's own range.
unsigned short free_port_triple()
{
    static std::mt19937 random(static_cast<unsigned>(getpid() * 7919 + now_ms()));
    for (int attempt = 0; attempt < 200; ++attempt) {
        // Bases lie three apart, from 20000 to 20000 + 11999 * 3 = 55997, so two different triples
        // never share a port and the last port still fits 16 bits.
        unsigned short base = static_cast<unsigned short>(20000 + random() % 12000 * 3);
        if (port_free(base) && port_free(base + 1) && port_free(base + 2))
            return base;
    }
    return 0;
}

std::vector<std::string> options_for(const RealServer &s, const RealServerSetup &setup)
{
    auto opt = [](const char *name, long value) { return std::string("server::") + name + "=" + std::to_string(value); };
    int step = setup.step_ms;
    // At a step of 40 ms this gives send_step 60 and recv_step 4; a step below 10 ms would divide
    // to 0, so recv_step is then held at 1.
    std::vector<std::string> o = {
        opt("port", s.port), opt("coach_port", s.coach_port), opt("olcoach_port", s.olcoach_port),
        // the settings our team plays with
        "server::min_dash_power=-100", "server::say_msg_size=512", "player::allow_mult_default_type=true",
        // unattended, with the trainer and the referee both at work
        "server::auto_mode=true", "server::coach_w_referee=true",
        "server::game_log_dir=" + s.dir + "/logs", "server::text_log_dir=" + s.dir + "/logs",
        // the default flags and goals, not a landmark file found in someone's home
        "server::landmark_file=" + s.dir + "/conf/landmark.xml",
        // every timer scaled with the step, as the players' server.conf scales theirs
        opt("simulator_step", step), opt("sense_body_step", step), opt("send_vi_step", step),
        opt("send_step", step * 3 / 2), opt("recv_step", step / 10 > 0 ? step / 10 : 1),
        opt("half_time", (static_cast<long>(setup.half_cycles) * step + 999) / 1000),
        opt("nr_normal_halfs", setup.halves), "server::nr_extra_halfs=0", "server::penalty_shoot_outs=false",
        opt("kick_off_wait", setup.kick_off_wait), opt("connect_wait", setup.connect_wait),
        opt("game_over_wait", setup.game_over_wait),
    };
    if (setup.no_noise) {
        for (const char *quiet : {"server::player_rand=0", "server::ball_rand=0", "server::kick_rand=0",
                                  "server::wind_none=true", "server::wind_rand=0", "server::foul_detect_probability=0"})
            o.push_back(quiet);
    }
    o.insert(o.end(), setup.extra.begin(), setup.extra.end());
    return o;
}

pid_t spawn_server(const std::string &binary, const RealServer &s, const std::vector<std::string> &options)
{
    std::vector<std::string> args = {binary};
    args.insert(args.end(), options.begin(), options.end());
    std::string conf = "RCSS_CONF_DIR=" + s.dir + "/conf";
    pid_t pid = fork();
    if (pid > 0)
        setpgid(pid, pid);  // a group of its own, stopped as one (set on both sides: no race)
    if (pid != 0)
        return pid;
    setpgid(0, 0);
    // exec keeps the signal mask and the ignored signals, so the child resets them first;
    // otherwise the SIGTERM of stop_real_server could stay blocked.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    int out = open((s.dir + "/server.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open((s.dir + "/server.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || chdir(s.dir.c_str()) != 0)
        _exit(127);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    putenv(conf.data());
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

std::string log_file(const RealServer &s, const char *extension)
{
    std::string logs = s.dir + "/logs/";
    std::string incomplete = logs + "incomplete" + extension;
    if (access(incomplete.c_str(), R_OK) == 0)
        return incomplete;
    // With no incomplete log, the last matching name readdir yields wins, in no set order. The
    // length test asks for at least one character before the extension.
    std::string found;
    if (DIR *d = opendir(logs.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string name = e->d_name;
            if (name.size() > std::strlen(extension) &&
                name.compare(name.size() - std::strlen(extension), std::string::npos, extension) == 0)
                found = logs + name;
        }
        closedir(d);
    }
    return found;
}

}  // namespace

std::string find_rcssserver()
{
    // A set RCSSSERVER decides alone: when it is not executable the result is empty, and neither
    // PATH nor the cache is tried.
    if (const char *env = std::getenv("RCSSSERVER"); env && *env)
        return executable(env) ? env : "";
    if (const char *path = std::getenv("PATH")) {
        std::string all = path;
        // In "/a::/b" the entries run from 0 to 2, 3 to 3 and 4 to 6; e > b skips the empty one.
        // The last entry puts b at size + 1, which ends the loop.
        for (std::size_t b = 0; b <= all.size();) {
            std::size_t e = all.find(':', b);
            if (e == std::string::npos)
                e = all.size();
            std::string candidate = all.substr(b, e - b) + "/rcssserver";
            if (e > b && executable(candidate))
                return candidate;
            b = e + 1;
        }
    }
    std::string cached = std::string(SOURCE_DIR) + "/.cache/rcssserver/bin/rcssserver";
    return executable(cached) ? cached : "";
}

std::string rcssserver_missing()
{
    const char *env = std::getenv("RCSSSERVER");
    if (env && *env)
        return std::string("RCSSSERVER=") + env + " is not an executable file: the real server's tests are skipped";
    return "no rcssserver ($RCSSSERVER, PATH, " SOURCE_DIR "/.cache/rcssserver/bin): the real server's tests are "
           "skipped; scripts/install-rcssserver builds it";
}

int real_half_cycles(int cycles, int step_ms)
{
    // 310 cycles of 40 ms are 12400 ms and round up to 13 s, which hold 325 cycles; 300 cycles are
    // exactly 12 s and stay 300.
    long seconds = (static_cast<long>(cycles) * step_ms + 999) / 1000;
    return static_cast<int>(seconds * 1000 / step_ms);
}

bool start_real_server(RealServer &s, const std::string &dir, const RealServerSetup &setup)
{
    std::string binary = find_rcssserver();
    if (binary.empty()) {
        std::fprintf(stderr, "%s\n", rcssserver_missing().c_str());
        return false;
    }
    s.dir = dir;
    s.step_ms = setup.step_ms;
    s.half_cycles = real_half_cycles(setup.half_cycles, setup.step_ms);
    for (const char *sub : {"", "/conf", "/logs"})
        mkdir((dir + sub).c_str(), 0755);
    // Other servers start on this machine at the same time: a port taken between the check and
    // the server's bind ends the server at once, and the next ports are tried.
    for (int attempt = 0; attempt < 5; ++attempt) {
        s.port = free_port_triple();
        s.coach_port = s.port + 1;
        s.olcoach_port = s.port + 2;
        if (s.port == 0)
            break;
        s.pid = spawn_server(binary, s, options_for(s, setup));
        if (s.pid <= 0)
            break;
        // A fresh peer for each attempt, because stop_real_server closes the one of a failed
        // attempt.
        s.trainer = open_peer();
        // Up once it has bound its coach port (a busy machine may be slow to start it).
        for (long until = now_ms() + 20000; now_ms() < until && real_server_running(s) && port_free(s.coach_port);)
            usleep(5000);
        if (real_server_running(s) && trainer_connect(s.trainer, s.coach_port, 5000))
            return true;
        stop_real_server(s);
    }
    std::fprintf(stderr, "%s did not come up in %s (see server.err there)\n", binary.c_str(), dir.c_str());
    return false;
}

bool real_server_running(RealServer &s)
{
    if (s.pid <= 0)
        return false;
    int status = 0;
    // waitpid hands out the status only once. Setting pid to -1 keeps later calls from waiting
    // for, or signalling, a process id that is no longer ours.
    if (waitpid(s.pid, &status, WNOHANG) == s.pid) {
        s.status = status;
        s.pid = -1;
        return false;
    }
    return true;
}

bool wait_real_server(RealServer &s, int timeout_ms)
{
    // The running check comes before the deadline, so a server that has already ended counts as
    // ended even with a timeout of 0.
    for (long until = now_ms() + timeout_ms; real_server_running(s);) {
        if (now_ms() >= until)
            return false;
        usleep(10000);
    }
    return true;
}

void stop_real_server(RealServer &s)
{
    if (s.pid > 0) {
        // The negative pid addresses the whole group, which spawn_server made with the pid as its
        // id. A successful wait has already reaped the server; after SIGKILL the blocking waitpid
        // does it.
        kill(-s.pid, SIGTERM);
        if (!wait_real_server(s, 2000)) {
            kill(-s.pid, SIGKILL);
            waitpid(s.pid, &s.status, 0);
            s.pid = -1;
        }
    }
    close_peer(s.trainer);
}

std::string real_game_log(const RealServer &s) { return log_file(s, ".rcg"); }

std::string real_text_log(const RealServer &s) { return log_file(s, ".rcl"); }
