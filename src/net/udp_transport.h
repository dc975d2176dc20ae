// The one UDP socket to the server: where the receive road starts and the alarm road ends.
#pragma once

#include <cstddef>
#include <netinet/in.h>

constexpr int RECEIVE_BUFFER_SIZE = 4096;  // message bytes; buffers hold one more for the zero

struct Connection {
    int socket;                  // -1 when opening failed
    sockaddr_in server_address;  // the port follows the server's replies
    long last_heard_ms;          // monotonic time of the server's last datagram
    int wait_limit_ms;           // the receive timeout the socket holds now; 0 none
    unsigned datagrams_sent;     // whole datagrams sent on the socket since it opened
};

constexpr int RECEIVE_SILENT = -1;  // the server said nothing for the whole silence

extern Connection connection;

constexpr int RECEIVE_BATCH_SIZE = 8;

// The datagrams one read took from the socket, in the order they came, handed out one at a time.
struct ReceiveBatch {
    char text[RECEIVE_BATCH_SIZE][RECEIVE_BUFFER_SIZE + 1];
    unsigned length[RECEIVE_BATCH_SIZE];
    sockaddr_in from[RECEIVE_BATCH_SIZE];
    socklen_t from_length[RECEIVE_BATCH_SIZE];
    int count;  // taken by the last read
    int next;   // the next one to hand out
};

// The connection's batch; opening a socket empties it.
extern ReceiveBatch received;

// A socket bound to any local port, aimed at host (name or dotted address) and port; socket -1
// when the host does not resolve or the socket cannot be opened.
Connection open_socket(const char *host, unsigned short port);
// Sends the text as one datagram, 1 when the whole text went out, 0 otherwise; between
// begin_datagram and end_datagram adds it to the one datagram being gathered instead (1 added).
int send_message(Connection &conn, const char *text);
// Starts gathering the texts of send_message into one datagram.
void begin_datagram();
// Sends what was gathered as one datagram and stops gathering: 1 sent or nothing to send, 0 failed.
int end_datagram(Connection &conn);
// Receives one datagram from the server's address into buf (capacity bytes plus a zero byte); its
// port becomes the target. 1 received, 0 nothing, an error or another sender (buf emptied).
int receive_message(Connection &conn, char *buf, std::size_t capacity);
// Waits for the first datagram, then takes every one already queued behind it (one system
// call): their number; 0 after an error; RECEIVE_SILENT once the server has said nothing for
// silence_ms (0: never). A signal handler's interruption does not end the wait.
int receive_batch(Connection &conn, ReceiveBatch &batch, int silence_ms);
// The batch's next datagram into *text, zero-ended: 1 a non-empty one from the server (whose
// port is adopted), 0 an empty or foreign one, -1 when the batch is used up.
int take_message(Connection &conn, ReceiveBatch &batch, char **text);
// 1 while the batch holds datagrams not yet handed out.
int batch_pending(const ReceiveBatch &batch);
// Blocks until a datagram waits; a termination or interrupt held meanwhile is let through, so a
// player whose server never answers the handshake can still be stopped. 1 readable, 0 on error.
int await_datagram(const Connection &conn);
// Zero-timeout readability check of the socket: 1 when a datagram waits.
int datagram_waiting(const Connection &conn);
// Says "(bye)" and closes the socket (socket -1).
void close_connection(Connection &conn);
