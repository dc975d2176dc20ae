// The real binary over UDP, with a scripted client.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Binds to port 0, which lets the kernel choose, and reads the choice back. The port is released
// again on return, so another process can take it before the caller does.
int free_udp_port() {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// Whether process pid holds a UDP socket bound to 127.0.0.1:port (another process may have
// taken a port that was free a moment ago).
bool holds_port(pid_t pid, int port) {
  char local[32];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  std::ifstream table("/proc/net/udp");
  std::string line, inode;
  while (std::getline(table, line)) {
    std::istringstream in(line);
    std::string slot, addr, skip;
    in >> slot >> addr;
    if (addr != local) continue;
    for (int field = 3; field <= 9; ++field) in >> skip;  // remote address to timeout, then the inode
    in >> inode;
  }
  if (inode.empty()) return false;
  std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  // The form in which /proc shows a socket descriptor's link target; finding the inode among the
  // process's descriptors proves that it owns the port.
  std::string want = "socket:[" + inode + "]";
  DIR* d = opendir(fds.c_str());
  if (!d) return false;
  bool found = false;
  while (dirent* e = readdir(d)) {
    char target[64];
    // readlink adds no terminator, so the string below is built from the returned length.
    ssize_t n = readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == want) found = true;
  }
  closedir(d);
  return found;
}

// Runs the pitch binary as a child on a free port, with its standard output in a file. A pid above
// 0 means a child that has not been reaped; start and wait_exit set it back to -1 once the child
// has ended, and the destructor kills one still running.
struct PitchProcess {
  pid_t pid = -1;
  int port = 0;
  std::string out_path;

  explicit PitchProcess(const std::vector<std::string>& args) {
    // Another test may take the same free port meanwhile: then pitch exits and we try again.
    for (int attempt = 0; attempt < 5 && pid < 0; ++attempt) start(args);
  }
  // Takes the arguments by value because it puts the binary and a new port in front of them, and
  // each attempt needs the caller's original list.
  void start(std::vector<std::string> args) {
    port = free_udp_port();
    out_path = testing::TempDir() + "pitch_out_" + std::to_string(port) + ".txt";
    args.insert(args.begin(), {PITCH_BINARY, "--port", std::to_string(port)});
    pid = fork();
    if (pid == 0) {
      int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // Only standard output goes to the file; error messages still show up in the test's own
      // output.
      dup2(fd, 1);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // Reached only if execv fails. _exit leaves without running the test process's exit handlers
      // or flushing its copied buffers a second time.
      _exit(127);
    }
    // Until it has bound the port (a busy machine may take long to start it), or has ended.
    for (int waited = 0; waited < 20000; waited += 5) {
      int status = 0;
      // The child ended before it held the port, for example because the port was taken. Setting
      // pid to -1 makes the constructor try again with a new one.
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return;
      }
      if (holds_port(pid, port)) return;
      usleep(5000);
    }
  }
  ~PitchProcess() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      // Reaps the killed child so that no zombie is left for the rest of the test run.
      waitpid(pid, nullptr, 0);
    }
    std::remove(out_path.c_str());
  }
  // SIGTERM and wait; returns the exit status (or -1).
  int stop() {
    kill(pid, SIGTERM);
    return wait_exit(5000);
  }
  // Polls every 10 ms for about ms milliseconds. Returns the exit status, or -1 if a signal ended
  // the child or time ran out. After a timeout pid is kept, so the destructor still kills the
  // child; after an exit it is cleared, so that a reused pid is never signalled.
  int wait_exit(int ms) {
    for (int t = 0; t < ms; t += 10) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(10000);
    }
    return -1;
  }
  // The tests read this after stop or wait_exit, when the child has ended and its buffered output
  // has been written. The destructor deletes the file.
  std::string output() const {
    std::ifstream in(out_path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

// A scripted UDP client on an unconnected socket, so one descriptor can talk to the init port and
// to the player's own port. Each receive stores the sender in last_from, which is how a test
// learns the port to answer to.
struct Client {
  int fd;
  sockaddr_in server{};
  sockaddr_in last_from{};

  explicit Client(int port) {
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(static_cast<uint16_t>(port));
  }
  ~Client() { close(fd); }
  void send_to(const sockaddr_in& to, const std::string& text) {
    sendto(fd, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
  // The next datagram as text (the trailing NUL checked and removed); empty on timeout.
  std::string receive(int timeout_ms = 2000) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return "";
    char buf[9000];
    socklen_t len = sizeof last_from;
    ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&last_from), &len);
    if (n <= 0) return "";
    EXPECT_EQ(buf[n - 1], '\0') << "every datagram ends with a NUL";
    return std::string(buf, static_cast<size_t>(n - 1));
  }
  // Skips datagrams until one starts with `prefix`.
  std::string receive_starting(const std::string& prefix, int max = 200) {
    for (int i = 0; i < max; ++i) {
      std::string s = receive();
      if (s.empty()) return "";
      if (s.rfind(prefix, 0) == 0) return s;
    }
    return "";
  }
};

TEST(Protocol, HandshakeFirstMessagesAndErrors) {
  // The long kick-off wait keeps the match in before_kick_off with the clock at 0, and without
  // noise the messages can be compared as exact text.
  PitchProcess server({"--step-ms", "20", "--kickoff-wait", "100000", "--no-noise", "--seed", "3"});
  Client c(server.port);
  c.send_to(c.server, "(init Alpha (version 6.05))");
  EXPECT_EQ(c.receive(), "(init l 1 before_kick_off)");
  // Copied because the next receive overwrites last_from.
  sockaddr_in player_port = c.last_from;
  EXPECT_NE(ntohs(player_port.sin_port), server.port) << "the reply comes from a port of its own";

  EXPECT_EQ(c.receive_starting("(sense_body"),
            "(sense_body 0 (view_mode high normal) (stamina 8000 1) (speed 0 0) (head_angle 0) (kick 0) (dash 0)"
            " (turn 0) (say 0) (turn_neck 0))");

  // Stand before the own goal, then face it: a see with two landmarks and one line.
  c.send_to(player_port, "(move -50 0)");
  // Lets a cycle pass between move and turn: both are body commands, and a second one in the same
  // cycle would be dropped.
  c.receive_starting("(sense_body");
  c.send_to(player_port, "(turn 180)");
  // At rest the speed direction is that of global 0 seen from the head: -180.
  EXPECT_EQ(c.receive_starting("(sense_body"),
            "(sense_body 0 (view_mode high normal) (stamina 8000 1) (speed 0 -180) (head_angle 0) (kick 0) (dash 0)"
            " (turn 1) (say 0) (turn_neck 0))");
  // From x = -50, facing the own goal, the goal at -52.5 is 2.5 m away and the flag at -57.5 is
  // 7.5 m away, both straight ahead.
  EXPECT_EQ(c.receive_starting("(see"), "(see 0 ((g l) 2.5 0 0 0) ((f l 0) 7.5 0 0 0) ((l l) 2.5 90))");

  // Illegal forms get the error reply; the commands before it ran.
  c.send_to(player_port, "(turn_neck 20)(dash 10.)");
  EXPECT_EQ(c.receive_starting("(error"), "(error illegal_command_form)");
  EXPECT_NE(c.receive_starting("(sense_body").find("(head_angle 20)"), std::string::npos);

  // A v6 client may also use the init port; an oversized datagram is dropped without harm.
  c.send_to(c.server, "(change_view wide)");
  EXPECT_NE(c.receive_starting("(sense_body").find("(view_mode high wide)"), std::string::npos);
  c.send_to(player_port, std::string(20000, 'x'));
  // A further sense_body shows that the loop still runs and the player is still connected.
  EXPECT_FALSE(c.receive_starting("(sense_body").empty());

  // A stranger on the init port gets unknown_command from there.
  Client stranger(server.port);
  stranger.send_to(stranger.server, "(dash 100)");
  EXPECT_EQ(stranger.receive(), "(error unknown_command)");
  EXPECT_EQ(ntohs(stranger.last_from.sin_port), server.port);

  // On SIGTERM the server ends normally with status 0, and the score line checked next is still
  // printed.
  EXPECT_EQ(server.stop(), 0);
  EXPECT_NE(server.output().find("Alpha 0 - 0 (none)"), std::string::npos) << server.output();
}

TEST(Protocol, ShortMatchAgainstChasersEndsWithScoreAndLogs) {
  // Names of our own: other checkouts on the machine may run the same test at the same time.
  std::string tag = std::to_string(getpid());
  std::string truth = testing::TempDir() + "pitch_truth_" + tag + ".jsonl";
  std::string rcg = testing::TempDir() + "pitch_game_" + tag + ".rcg";
  // One half of 40 cycles at 10 ms, with short waits before and after, makes a whole match last
  // well under a second once it starts.
  PitchProcess server({"--step-ms", "10", "--halves", "1", "--half-cycles", "40", "--opponent", "chasers",
                       "--team-size", "1", "--complete-wait", "0", "--game-over-wait", "3", "--seed", "5",
                       "--truth", truth, "--game-log", rcg, "--quiet"});
  Client c(server.port);
  c.send_to(c.server, "(init Alpha (version 6.05) (goalie))");
  EXPECT_EQ(c.receive(), "(init l 1 before_kick_off)");
  EXPECT_EQ(c.receive_starting("(hear 0 referee kick_off_l"), "(hear 0 referee kick_off_l)");
  // A higher limit than the default, because the messages of all 40 cycles come before this one.
  EXPECT_EQ(c.receive_starting("(hear 40 referee time_up", 2000), "(hear 40 referee time_up)");
  EXPECT_EQ(server.wait_exit(5000), 0);
  EXPECT_NE(server.output().find("Alpha 0 - "), std::string::npos) << server.output();
  EXPECT_NE(server.output().find("match over at cycle 40"), std::string::npos) << server.output();

  std::ifstream t(truth);
  std::string line, last;
  int lines = 0;
  while (std::getline(t, line)) ++lines, last = line;
  EXPECT_GE(lines, 40);
  // The last record still says 40: the clock does not run on after time_up.
  EXPECT_EQ(last.rfind("{\"cycle\":40,", 0), 0u) << last;
  EXPECT_NE(last.find("\"side\":\"r\",\"unum\":11"), std::string::npos);

  std::ifstream g(rcg);
  std::getline(g, line);
  EXPECT_EQ(line, "ULG5");
  int shows = 0;
  while (std::getline(g, line)) shows += line.rfind("(show ", 0) == 0;
  EXPECT_GE(shows, 40);
  std::remove(truth.c_str());
  std::remove(rcg.c_str());
}

}  // namespace

namespace {

// The cycle of a sense_body message, or -1 for any other text. The prefix is 12 characters long
// and stoi stops at the first non-digit: "(sense_body 8 (view_mode" gives 8.
int sense_body_time(const std::string& s) { return s.rfind("(sense_body ", 0) == 0 ? std::stoi(s.substr(12)) : -1; }

TEST(FaultInjection, LossAndDuplicationOnTheWayToTheClient) {
  {
    PitchProcess server({"--step-ms", "20", "--loss", "1", "--quiet"});
    Client c(server.port);
    c.send_to(c.server, "(init Alpha)");
    // 300 ms is 15 steps of 20 ms, in which the init reply and the first cycles' messages would
    // have arrived.
    EXPECT_EQ(c.receive(300), "") << "everything to the client is lost";
  }
  PitchProcess server({"--step-ms", "20", "--duplicate", "1", "--quiet"});
  Client c(server.port);
  c.send_to(c.server, "(init Alpha)");
  EXPECT_EQ(c.receive(), "(init l 1 before_kick_off)");
  EXPECT_EQ(c.receive(), "(init l 1 before_kick_off)");
}

TEST(FaultInjection, DelayStallsTheLoopOnceAndVanishGoesSilent) {
  PitchProcess server({"--step-ms", "20", "--kickoff-wait", "1", "--delay-cycle", "3", "--delay-steps", "5",
                       "--vanish-at", "8", "--vanish-linger", "1", "--quiet"});
  Client c(server.port);
  c.send_to(c.server, "(init Alpha)");
  EXPECT_EQ(c.receive(), "(init l 1 before_kick_off)");
  // Reads until the sense_body of cycle t and returns when it arrived, or a zero time point after
  // a second of silence. Earlier messages are used up on the way, so cycles must be asked for in
  // rising order.
  auto t_of = [&](int t) {
    for (;;) {
      std::string s = c.receive(1000);
      if (s.empty()) return std::chrono::steady_clock::time_point{};
      if (sense_body_time(s) == t) return std::chrono::steady_clock::now();
    }
  };
  auto t3 = t_of(3);
  auto t4 = t_of(4);
  // Five steps of 20 ms make 100 ms; the bound of 90 leaves room for timing jitter, while a normal
  // step of 20 ms would fail it.
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(t4 - t3).count(), 90) << "a 5-step stall";
  // A zero time point would mean that cycle 8 never came, so the client is served up to the cycle
  // of the vanish.
  EXPECT_NE(t_of(8).time_since_epoch().count(), 0);
  // Nothing after the vanish; the process leaves by itself after the linger.
  std::string after;
  // Reads on until 300 ms pass without a datagram, keeping the last one, which must not be a
  // sense_body.
  for (std::string s = c.receive(300); !s.empty(); s = c.receive(300)) after = s;
  EXPECT_EQ(sense_body_time(after), -1) << after;
  EXPECT_EQ(server.wait_exit(5000), 0);
}

// A client that never reads, and then closes its socket (so that sends to it are refused), does
// not hold up the loop: the other client gets every cycle's sense_body up to the end of the match.
TEST(FaultInjection, SilentThenVanishedClientNeverStallsTheLoop) {
  PitchProcess server({"--step-ms", "10", "--halves", "1", "--half-cycles", "60", "--team-size", "1",
                       "--complete-wait", "0", "--game-over-wait", "3", "--coach-port", "0", "--quiet"});
  Client a(server.port);
  // Held by pointer so that its socket can be closed in the middle of the match.
  auto silent = std::make_unique<Client>(server.port);
  a.send_to(a.server, "(init Alpha)");
  // Waiting for this reply before Beta asks makes sure that Alpha gets the left side.
  ASSERT_EQ(a.receive(), "(init l 1 before_kick_off)");
  silent->send_to(silent->server, "(init Beta)");
  std::vector<int> times;
  bool time_up = false;
  // Needs both time_up and the sense_body of cycle 60, in whichever order they arrive; two seconds
  // of silence end the loop as well.
  for (std::string s = a.receive(); !s.empty() && !(time_up && !times.empty() && times.back() == 60);
       s = a.receive()) {
    int t = sense_body_time(s);
    // Skips cycle 0 before the kick-off, and takes a cycle once even if its number comes again
    // while the clock stands still.
    if (t > 0 && (times.empty() || t != times.back())) times.push_back(t);
    if (t == 30 && silent) silent.reset();  // its pending datagrams unread, its port closed
    time_up = time_up || s.rfind("(hear 60 referee time_up", 0) == 0;
  }
  EXPECT_TRUE(time_up);
  ASSERT_FALSE(times.empty());
  EXPECT_EQ(times.front(), 1);
  EXPECT_EQ(times.back(), 60);
  // With first 1, last 60 and repeats left out, a count of 60 means that no cycle was skipped,
  // including those after the other client closed its socket at 30.
  EXPECT_EQ(times.size(), 60u) << "one sense_body a cycle, none missing";
  EXPECT_EQ(server.wait_exit(5000), 0);
  EXPECT_NE(server.output().find("match over at cycle 60"), std::string::npos) << server.output();
}

}  // namespace

namespace {

TEST(TrainerProtocol, ScenesOverTheCoachPort) {
  int coach_port = free_udp_port();
  // The long kick-off wait leaves the change to play_on to the trainer, so the match cannot start
  // by itself in between.
  PitchProcess server({"--step-ms", "20", "--kickoff-wait", "100000", "--no-noise", "--seed", "3", "--coach-port",
                       std::to_string(coach_port), "--quiet"});
  Client c(server.port);
  c.send_to(c.server, "(init Alpha (version 6.05))");
  ASSERT_EQ(c.receive(), "(init l 1 before_kick_off)");

  Client t(coach_port);
  t.send_to(t.server, "(look)");
  EXPECT_EQ(t.receive(), "(error unknown_command)") << "nothing before init";
  t.send_to(t.server, "(init (version 7))");
  EXPECT_EQ(t.receive(), "(init ok)");
  EXPECT_EQ(ntohs(t.last_from.sin_port), coach_port) << "the trainer is answered from the coach port";

  for (const char* command : {"(move (player Alpha 1) -10 5 90)", "(move (ball) -9 5)"}) {
    t.send_to(t.server, command);
    EXPECT_EQ(t.receive(), "(ok move)");
  }
  t.send_to(t.server, "(change_mode play_on)");
  EXPECT_EQ(t.receive(), "(ok change_mode)");
  EXPECT_EQ(c.receive_starting("(hear "), "(hear 0 referee play_on)");
  // Moved and turned to 90 degrees, at rest: the speed direction is global 0 seen from the head.
  EXPECT_NE(c.receive_starting("(sense_body 2 ").find("(speed 0 -90)"), std::string::npos);
  t.send_to(t.server, "(look)");
  std::string look = t.receive();
  EXPECT_EQ(look.rfind("(ok look ", 0), 0u) << look;
  // The ball and the player are where the trainer put them, at rest, with the 90 of the move
  // command as the body direction.
  EXPECT_NE(look.find(" ((g r) 52.5 0) ((g l) -52.5 0) ((b) -9 5 0 0) ((p \"Alpha\" 1) -10 5 0 0 90 0))"),
            std::string::npos)
      << look;
  t.send_to(t.server, "(eye on)");
  EXPECT_EQ(t.receive(), "(ok eye on)");
  EXPECT_EQ(t.receive().rfind("(see_global ", 0), 0u);
  t.send_to(t.server, "(eye off)");
  EXPECT_EQ(t.receive(), "(ok eye off)");
  t.send_to(t.server, "(bye)");
  t.send_to(t.server, "(look)");
  // The bye itself gets no answer: the first datagram after it is the error for the look that
  // follows.
  EXPECT_EQ(t.receive(), "(error unknown_command)") << "gone after bye";
  EXPECT_EQ(server.stop(), 0);
}

TEST(TrainerProtocol, AnExplicitCoachPortInUseIsFatal) {
  int held = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(held, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  // Reads back the port the kernel chose. The socket stays open until the child has ended, so the
  // child cannot bind that port.
  getsockname(held, reinterpret_cast<sockaddr*>(&a), &len);
  std::string port = std::to_string(free_udp_port());
  std::string coach = std::to_string(ntohs(a.sin_port));
  pid_t pid = fork();
  if (pid == 0) {
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    // Started directly and not through PitchProcess, which takes an early exit as a failed start,
    // tries again and drops the exit status this test is about.
    execl(PITCH_BINARY, PITCH_BINARY, "--port", port.c_str(), "--coach-port", coach.c_str(), "--quiet",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  // Status 2 is the server's own refusal; 127 would mean that the binary could not be run.
  EXPECT_EQ(WEXITSTATUS(status), 2);
  close(held);
}

}  // namespace
