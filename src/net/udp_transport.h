// The one UDP socket to the server.
#pragma once

#include <cstddef>
#include <netinet/in.h>

constexpr int RECEIVE_BUFFER_SIZE = 4096;  // message bytes; buffers hold one more for the zero

struct Connection {
    int socket;                  // -1 when opening failed
    sockaddr_in server_address;  // the port follows the server's replies
};

extern Connection connection;

Connection open_socket(const char *host, unsigned short port);
int send_message(Connection &conn, const char *text);
// Receives one datagram from the server's address into buf (capacity bytes plus a zero byte).
int receive_message(Connection &conn, char *buf, std::size_t capacity);
// Blocks until a datagram waits; a termination or interrupt held meanwhile is let through, so a
// player whose server never answers the handshake can still be stopped. 1 readable, 0 on error.
int await_datagram(const Connection &conn);
// Zero-timeout readability check of the socket: 1 when a datagram waits.
int datagram_waiting(const Connection &conn);
void close_connection(Connection &conn);
