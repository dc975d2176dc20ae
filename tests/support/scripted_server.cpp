/*
 * Runs the agent binary as a child in a temporary directory and plays its server through two UDP
 * peers. start_agent makes the directory, opens the peers, writes the conf files and forks;
 * receive_handshake then takes the first text and notes the agent's port, which send_to_agent
 * needs, so it has to come first. wait_agent reads the output files into AgentProcess and
 * finish_agent deletes them, so wait before finishing. The conf helpers read the repository's
 * team.conf with its blanks removed.
 */
#include "support/scripted_server.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as an empty string, so callers see no difference from an
// empty file.
std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The team file's lines as its reader sees them: without blanks, comments dropped.
std::vector<std::string> team_conf_lines()
{
    std::vector<std::string> out;
    for (std::string line : lines_of(read_file(std::string(SOURCE_DIR) + "/conf/team.conf"))) {
        // Blanks inside a line go too: "[ Team ]" becomes "[Team]", the form the header searches
        // use.
        std::string clean;
        for (char c : line)
            if (c != ' ' && c != '\t' && c != '\r')
                clean += c;
        if (!clean.empty() && clean[0] != '#')
            out.push_back(clean);
    }
    return out;
}

std::string line_after(const char *header)
{
    std::vector<std::string> lines = team_conf_lines();
    // Stopping one short of the end keeps i + 1 valid; a header on the last line, or none at all,
    // gives an empty string.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].find(header) != std::string::npos)
            return lines[i + 1];
    return {};
}

// server.conf of the repository with the port of the scripted server.
std::string server_conf_for(unsigned short port)
{
    std::string out;
    for (const std::string &line : lines_of(read_file(std::string(SOURCE_DIR) + "/conf/server.conf"))) {
        std::string word;
        std::istringstream(line) >> word;
        // The whole first word is compared, so a coach_port line is copied unchanged.
        if (word == "port" || word == "port:")
            out += "port : " + std::to_string(port) + "\n";
        else
            out += line + "\n";
    }
    return out;
}

long now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

}  // namespace

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

std::string conf_team_name() { return line_after("[Team]"); }

std::string conf_first_player()
{
    std::string line = line_after("[Players]");
    std::size_t i = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9')
        ++i;
    // Blanks are gone by now, so "1 Keeper" arrives as "1Keeper" and leaves as "Keeper".
    return line.substr(i);
}

bool start_agent(AgentProcess &a, const std::vector<std::string> &args)
{
    return start_agent(a, args, AgentFiles{});
}

bool start_agent(AgentProcess &a, const std::vector<std::string> &args, const AgentFiles &files)
{
    char dir[] = "/tmp/agent_run_XXXXXX";
    if (!mkdtemp(dir))
        return false;
    // Stored before anything else can fail, so that finish_agent can remove the directory after an
    // early return.
    a.dir = dir;
    a.init_port = open_peer();
    a.player_port = open_peer();
    if (a.init_port.fd < 0 || a.player_port.fd < 0)
        return false;
    if (!files.no_server_conf)
        write_file(a.dir + "/server.conf", server_conf_for(a.init_port.port) + files.server_conf_tail);
    if (!files.no_team_conf)
        write_file(a.dir + "/team.conf", files.team_conf.empty()
                                             ? read_file(std::string(SOURCE_DIR) + "/conf/team.conf")
                                             : files.team_conf);

    // argv points into these strings, so they must stay unchanged and alive until execv.
    std::vector<std::string> argv_text = {AGENT_BINARY};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &s : argv_text)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    std::string out_path = a.dir + "/stdout", err_path = a.dir + "/stderr";

    a.pid = fork();
    if (a.pid < 0)
        return false;
    if (a.pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // A test started in the background of a script inherits an ignored SIGINT; the agent
        // keeps what it inherits until it installs its own handlers.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || chdir(a.dir.c_str()) != 0)
            _exit(127);
        // With a caller's descriptor the file is still created but stays empty, and wait_agent
        // then reads empty text for that stream.
        dup2(files.stdout_fd >= 0 ? files.stdout_fd : out, STDOUT_FILENO);
        dup2(files.stderr_fd >= 0 ? files.stderr_fd : err, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return true;
}

std::string receive_handshake(AgentProcess &a, int timeout_ms)
{
    std::string text;
    if (!peer_receive(a.init_port, text, timeout_ms, &a.agent_port))
        return {};
    return text;
}

bool send_to_agent(const AgentProcess &a, const std::string &text)
{
    return peer_send(a.player_port, a.agent_port, text);
}

int wait_agent(AgentProcess &a, int timeout_ms)
{
    long until = now_ms() + timeout_ms;
    int ended = 0;
    while ((ended = waitpid(a.pid, &a.status, WNOHANG)) == 0 && now_ms() < until)
        usleep(5000);
    // Not ended in time: a.out and a.err stay as they were. A death by signal also gives -1 below,
    // but with the output read.
    if (ended != a.pid) {
        kill(a.pid, SIGKILL);
        waitpid(a.pid, &a.status, 0);
        a.pid = -1;
        return -1;
    }
    a.pid = -1;
    a.out = read_file(a.dir + "/stdout");
    a.err = read_file(a.dir + "/stderr");
    return WIFEXITED(a.status) ? WEXITSTATUS(a.status) : -1;
}

void finish_agent(AgentProcess &a)
{
    if (a.pid > 0) {
        kill(a.pid, SIGKILL);
        waitpid(a.pid, &a.status, 0);
        a.pid = -1;
    }
    close_peer(a.init_port);
    close_peer(a.player_port);
    if (!a.dir.empty()) {
        // rmdir takes only an empty directory, so any new file made there has to join this list.
        for (const char *f : {"/server.conf", "/team.conf", "/stdout", "/stderr"})
            std::remove((a.dir + f).c_str());
        rmdir(a.dir.c_str());
    }
}
