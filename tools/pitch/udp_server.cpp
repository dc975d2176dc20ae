/*
 * Carries the match over UDP on the loopback interface. The init port takes connect requests, each
 * accepted player then gets a socket of its own, and an optional coach port serves one trainer.
 * udp_poll waits on all of these and passes each datagram to the matching handler; answers come
 * back through the send functions that udp_open and udp_open_coach install in the Pitch.
 * Player::client and Client::player refer to each other by index, so entries in the client list
 * are marked closed rather than removed.
 */
#include "udp_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "command_parser.h"
#include "connection.h"
#include "player_commands.h"
#include "trainer.h"

namespace pitch {

namespace {

// Limits one pass over a socket, so a flood on one cannot keep the others waiting without end.
constexpr int kMaxReadsPerSocket = 64;

// Both fields are in network byte order, which is enough for an equality test.
bool same_addr(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// Sending does not block, and a failed send is ignored like any lost datagram.
void raw_send(int fd, const std::string& data) {
  if (fd >= 0) (void)::send(fd, data.data(), data.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

void reply_from_init(UdpServer& s, const sockaddr_in& to, const std::string& text) {
  std::string data = text;
  // The terminating zero byte is part of the datagram, since size() now counts it.
  data += '\0';
  (void)::sendto(s.init_fd, data.data(), data.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to);
}

void reply_from_coach(UdpServer& s, const sockaddr_in& to, std::string_view text) {
  std::string data(text);
  data += '\0';
  (void)::sendto(s.coach_fd, data.data(), data.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to);
}

void handle_coach_datagram(UdpServer& s, Pitch& p, const sockaddr_in& from, std::string_view text) {
  if (s.has_trainer && same_addr(from, s.trainer_addr)) {
    handle_trainer_datagram(p, text);
    // The handler resets p.trainer on a bye; seeing that here frees the place for another address.
    if (!p.trainer.connected) s.has_trainer = false;  // bye
    return;
  }
  bool accepted = false;
  std::string reply = trainer_connect(p, text, accepted);
  if (accepted) {
    s.has_trainer = true;
    s.trainer_addr = from;
  }
  reply_from_coach(s, from, reply);
}

int open_player_socket(const UdpServer& s, const sockaddr_in& to) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free one. The client learns it from the sender address of its
  // first reply.
  local.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  (void)s;
  return fd;
}

// Leaves the entry in the list with fd -1, so the indices of other clients stay valid. An index
// out of range is ignored, and closing twice is harmless.
void close_client(UdpServer& s, int ci) {
  if (ci < 0 || ci >= static_cast<int>(s.clients.size())) return;
  Client& c = s.clients[ci];
  if (c.fd >= 0) ::close(c.fd);
  c.fd = -1;
  c.player = -1;
  c.holding = false;
}

void handle_new_address(UdpServer& s, Pitch& p, const sockaddr_in& from, std::string_view text) {
  InitRequest req;
  if (!parse_connect_request(text, req)) {
    reply_from_init(s, from, "(error unknown_command)");
    return;
  }
  std::string reply;
  if (!req.error.empty()) {
    reply_from_init(s, from, req.error);
    return;
  }
  // The socket is opened before the request is accepted, so a failure here does not take up a
  // player slot.
  int fd = open_player_socket(s, from);
  if (fd < 0) {
    reply_from_init(s, from, req.reconnect ? "(error socket_open_failed)" : "(error connection_failed)");
    return;
  }
  int slot = req.reconnect ? accept_reconnect(p, req, reply) : accept_init(p, req, reply);
  if (slot < 0) {
    ::close(fd);
    reply_from_init(s, from, reply);
    return;
  }
  Player& pl = p.players[slot];
  if (pl.client >= 0) close_client(s, pl.client);  // a reconnect replaces the old address
  Client c;
  c.fd = fd;
  c.addr = from;
  c.player = slot;
  s.clients.push_back(c);
  // The new entry is the last in the list. It must be linked before the reply, because
  // udp_send_player finds the socket through pl.client.
  pl.client = static_cast<int>(s.clients.size()) - 1;
  udp_send_player(s, p, slot, reply);
}

// Reads one datagram; returns its length, 0 for nothing more, or -1 for one to ignore.
long read_datagram(UdpServer& s, int fd, sockaddr_in* from) {
  socklen_t len = sizeof(sockaddr_in);
  // MSG_TRUNC makes recvfrom return the datagram's real length, which is how an oversized one is
  // noticed.
  ssize_t n = ::recvfrom(fd, s.buf.data(), s.buf.size(), MSG_DONTWAIT | MSG_TRUNC,
                         reinterpret_cast<sockaddr*>(from), from ? &len : nullptr);
  // Other errors return -1 so that the caller goes on reading. A connected socket can report an
  // earlier refused send this way.
  if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  s.received++;
  if (static_cast<size_t>(n) > s.buf.size()) {
    s.oversized++;  // larger than the buffer: dropped whole, never overrun
    return -1;
  }
  // An empty datagram gives -1, because 0 would tell the caller that the queue is drained.
  return n == 0 ? -1 : n;
}

// A socket bound to 127.0.0.1:port, or -1 with a message on stderr.
int bind_local(int port) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    std::perror("pitch: socket");
    return -1;
  }
  // No SO_REUSEADDR: on UDP it would let a second pitch share the port.
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  local.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    std::fprintf(stderr, "pitch: cannot bind 127.0.0.1:%d: %s\n", port, std::strerror(errno));
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool udp_open(UdpServer& s, int port, Pitch& p) {
  s.init_fd = bind_local(port);
  if (s.init_fd < 0) return false;
  s.port = port;
  s.loss = p.opts.loss;
  s.duplicate = p.opts.duplicate;
  s.reorder = p.opts.reorder;
  // The callbacks keep references to `s` and `p`, so both must stay where they are for as long as
  // the callbacks can be called.
  p.send = [&s, &p](int player, std::string_view text) { udp_send_player(s, p, player, text); };
  p.drop_client = [&s, &p](int player) {
    int ci = p.players[player].client;
    if (ci >= 0) {
      // Held messages go out first; after the close there would be no socket to send them on.
      udp_flush_held(s);
      close_client(s, ci);
    }
  };
  return true;
}

bool udp_open_coach(UdpServer& s, int port, Pitch& p) {
  s.coach_fd = bind_local(port);
  if (s.coach_fd < 0) return false;
  p.send_trainer = [&s](std::string_view text) {
    // Trainer replies go out directly, without the loss, duplication and reordering applied to
    // players.
    if (!s.closed && s.has_trainer) reply_from_coach(s, s.trainer_addr, text);
  };
  return true;
}

// Applies the configured faults in a fixed order: loss, release of a held message, reordering,
// duplication. A player without an open socket is skipped silently.
void udp_send_player(UdpServer& s, Pitch& p, int player, std::string_view text) {
  if (s.closed) return;
  int ci = p.players[player].client;
  if (ci < 0 || ci >= static_cast<int>(s.clients.size()) || s.clients[ci].fd < 0) return;
  Client& c = s.clients[ci];
  std::string data(text);
  data += '\0';
  std::uniform_real_distribution<double> u(0, 1);
  // The draw lies in [0, 1), so a loss of 1 drops everything and 0 draws no random number. A
  // dropped message does not release one that is held.
  if (s.loss > 0 && u(s.fault_rng) < s.loss) {
    s.dropped++;
    return;
  }
  // This is where the swap happens: if A was held and B comes now, the client receives B and then
  // A.
  if (c.holding) {
    raw_send(c.fd, data);
    raw_send(c.fd, c.held);
    s.sent += 2;
    c.holding = false;
    c.held.clear();
    return;
  }
  if (s.reorder > 0 && u(s.fault_rng) < s.reorder) {
    c.holding = true;
    c.held = std::move(data);
    return;
  }
  raw_send(c.fd, data);
  s.sent++;
  if (s.duplicate > 0 && u(s.fault_rng) < s.duplicate) {
    raw_send(c.fd, data);
    s.sent++;
  }
}

void udp_flush_held(UdpServer& s) {
  for (Client& c : s.clients) {
    if (!c.holding) continue;
    raw_send(c.fd, c.held);
    s.sent++;
    c.holding = false;
    c.held.clear();
  }
}

void udp_poll(UdpServer& s, Pitch& p, int64_t timeout_ns) {
  // With the sockets gone this only sleeps, so a caller that loops until a deadline does not spin.
  if (s.closed) {
    timespec ts{static_cast<time_t>(timeout_ns / 1000000000), static_cast<long>(timeout_ns % 1000000000)};
    nanosleep(&ts, nullptr);
    return;
  }
  std::vector<pollfd> fds;
  // The two lists run in parallel and are fixed before the wait; a client accepted during this
  // call is polled in the next one.
  std::vector<int> owner;  // -1 for the init port, -2 for the coach port, else the client index
  fds.reserve(s.clients.size() + 1);
  fds.push_back({s.init_fd, POLLIN, 0});
  owner.push_back(-1);
  if (s.coach_fd >= 0) {
    fds.push_back({s.coach_fd, POLLIN, 0});
    owner.push_back(-2);
  }
  for (size_t i = 0; i < s.clients.size(); ++i) {
    if (s.clients[i].fd < 0) continue;
    fds.push_back({s.clients[i].fd, POLLIN, 0});
    owner.push_back(static_cast<int>(i));
  }
  // A deadline already passed becomes a check without waiting, since ppoll rejects a negative
  // time.
  if (timeout_ns < 0) timeout_ns = 0;
  timespec ts{static_cast<time_t>(timeout_ns / 1000000000), static_cast<long>(timeout_ns % 1000000000)};
  int ready = ::ppoll(fds.data(), fds.size(), &ts, nullptr);
  if (ready <= 0) return;
  for (size_t k = 0; k < fds.size(); ++k) {
    // POLLERR is read as well, because the read fetches and clears the socket's pending error.
    if (!(fds[k].revents & (POLLIN | POLLERR))) continue;
    for (int reads = 0; reads < kMaxReadsPerSocket && !s.closed; ++reads) {
      int ci = owner[k];
      // Handling a datagram can close a client, so the descriptor is checked again before each
      // read.
      if (ci >= 0 && s.clients[ci].fd != fds[k].fd) break;  // closed meanwhile
      sockaddr_in from{};
      long n = read_datagram(s, fds[k].fd, ci < 0 ? &from : nullptr);
      if (n == 0) break;
      if (n < 0) continue;
      // The view points into the shared buffer and holds until the next read.
      std::string_view text(s.buf.data(), static_cast<size_t>(n));
      if (ci == -2) {
        handle_coach_datagram(s, p, from, text);
        continue;
      }
      if (ci >= 0) {
        handle_player_datagram(p, s.clients[ci].player, text);
        continue;
      }
      // A known address on the init port is not a new player; the version of its player decides
      // whether the text is handled or refused.
      int known = -1;
      for (size_t c = 0; c < s.clients.size(); ++c)
        if (s.clients[c].fd >= 0 && same_addr(s.clients[c].addr, from)) known = static_cast<int>(c);
      if (known < 0) {
        handle_new_address(s, p, from, text);
      } else if (p.players[s.clients[known].player].version >= 8) {
        reply_from_init(s, from, "(error only_init_allowed_on_init_port)");
      } else {
        handle_player_datagram(p, s.clients[known].player, text);  // v6 may use the init port
      }
    }
  }
}

void udp_close_all(UdpServer& s) {
  for (size_t i = 0; i < s.clients.size(); ++i) close_client(s, static_cast<int>(i));
  if (s.init_fd >= 0) ::close(s.init_fd);
  s.init_fd = -1;
  if (s.coach_fd >= 0) ::close(s.coach_fd);
  s.coach_fd = -1;
  s.has_trainer = false;
  // Stops later sends and makes udp_poll a plain sleep.
  s.closed = true;
}

int connected_clients(const UdpServer& s) {
  int n = 0;
  // Closed entries remain in the list, so open descriptors are counted rather than its size.
  for (const Client& c : s.clients) n += c.fd >= 0;
  return n;
}

}  // namespace pitch
