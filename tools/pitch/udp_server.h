// The sockets: the init port on 127.0.0.1 and one connected socket per player, with the
// fault injection on the way out.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "world.h"

namespace pitch {

constexpr size_t kRecvBuffer = 8192;

struct Client {
  int fd = -1;
  sockaddr_in addr{};
  int player = -1;
  bool holding = false;  // a datagram held back to be sent after the next one
  std::string held;
};

struct UdpServer {
  int init_fd = -1;
  int port = 0;
  int coach_fd = -1;  // the offline coach's port
  bool has_trainer = false;
  sockaddr_in trainer_addr{};
  std::vector<Client> clients;
  std::vector<char> buf = std::vector<char>(kRecvBuffer);
  std::mt19937_64 fault_rng;
  double loss = 0, duplicate = 0, reorder = 0;
  bool closed = false;
  uint64_t received = 0, sent = 0, oversized = 0, dropped = 0;
};

// Binds the init port; returns false with a message on stderr when it cannot.
bool udp_open(UdpServer& s, int port, Pitch& p);
// Binds the offline coach's port; returns false with a message on stderr when it cannot.
bool udp_open_coach(UdpServer& s, int port, Pitch& p);
// Waits for input for at most `timeout_ns` and handles every datagram that arrives.
void udp_poll(UdpServer& s, Pitch& p, int64_t timeout_ns);
// A datagram to one player's client, NUL-terminated, through the fault injection.
void udp_send_player(UdpServer& s, Pitch& p, int player, std::string_view text);
// Sends what the reorder fault held back.
void udp_flush_held(UdpServer& s);
void udp_close_all(UdpServer& s);
int connected_clients(const UdpServer& s);

}  // namespace pitch
