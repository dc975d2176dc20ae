// Every command text the agent sends, and the init/reconnect handshake.
#pragma once

#include "net/udp_transport.h"

constexpr double PROTOCOL_VERSION = 6.05;

struct InitReply {
    int side;  // 1 left, 2 right, 0 failed
    int unum;
    char play_mode_name[32];
    int play_mode;
};

// Angles in degrees, as printed.
int send_move(Connection &conn, double x, double y);
int send_turn(Connection &conn, double moment);
int send_turn_neck(Connection &conn, double angle);
int send_dash(Connection &conn, double power);
int send_kick(Connection &conn, double power, double direction);
int send_catch(Connection &conn, double direction);
int send_say(Connection &conn, const char *text);
int send_change_view(Connection &conn, int width, int quality);

InitReply send_init(Connection &conn, const char *team_name, double version, int goalie);
InitReply send_reconnect(Connection &conn, const char *team_name, int unum);
