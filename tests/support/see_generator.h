// Server messages for a known situation, written as the server writes them for protocol 6: the
// see a player at a pose gets (exact, or quantised and truncated like the server) and sense_body
// texts. Everything is in the server's global frame, angles in degrees; no mirroring for the
// right team (the server never mirrors).
#pragma once

struct SeenBall {
    double x, y;
    double vx, vy;
};

struct SeenPlayer {
    const char *team;
    int unum;
    int goalie;
    double x, y;
    double vx, vy;
    double body, neck;  // degrees, the neck relative to the body
};

enum SeeMode { SEE_EXACT = 0, SEE_QUANTISED = 1 };

struct SeeSetup {
    double x, y;        // the observer
    double body, neck;  // degrees
    double vx = 0, vy = 0;
    int view_width = 1;  // 0 narrow, 1 normal, 2 wide
    int low_quality = 0;
    SeeMode mode = SEE_QUANTISED;
    int flags = 1;  // landmarks (flags and goals)
    int lines = 1;
    const SeenBall *ball = nullptr;
    const SeenPlayer *players = nullptr;
    int player_count = 0;
};

// "(see T ...)" with its trailing NUL into buf; returns the length without the NUL (or -1 when
// it does not fit).
int write_see(char *buf, int size, int time, const SeeSetup &s);

struct SenseBodyText {
    int time;
    double stamina = 8000, effort = 1;
    double speed = 0, speed_dir = 0;
    int head_angle = 0;
    int kick = 0, dash = 0, turn = 0, say = 0, turn_neck = 0;
    const char *width = "normal";
    const char *quality = "high";
};

int write_sense_body(char *buf, int size, const SenseBodyText &b);

// The server's distance quantisation: q(exp(q(ln(d + 1e-10), step)), 0.1).
double server_quantise(double d, double step);
