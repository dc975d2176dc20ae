// Every command text the agent sends, at the end of the alarm road, and the init/reconnect
// handshake of the start-up.
#pragma once

#include "net/udp_transport.h"

constexpr double PROTOCOL_VERSION = 6.05;

struct InitReply {
    int side;  // 1 left, 2 right, 0 failed
    int unum;
    char play_mode_name[32];
    int play_mode;
};

// Angles in degrees, as printed. 1 sent, 0 not (a text that does not fit is never sent cut).
int send_move(Connection &conn, double x, double y);
int send_turn(Connection &conn, double moment);
int send_turn_neck(Connection &conn, double angle);
int send_dash(Connection &conn, double power);
int send_kick(Connection &conn, double power, double direction);
int send_catch(Connection &conn, double direction);
int send_say(Connection &conn, const char *text);
int send_change_view(Connection &conn, int width, int quality);

// The handshake, up to three tries; side 0 and play_mode PM_ERROR when no fitting reply came.
InitReply send_init(Connection &conn, const char *team_name, double version, int goalie);
InitReply send_reconnect(Connection &conn, const char *team_name, int unum);
