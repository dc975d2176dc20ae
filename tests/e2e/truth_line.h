// What happened in one simulation step, as the end-to-end tests judge a match: from pitch's
// ground truth, or from the real server's game log and text log.
#pragma once

#include <string>
#include <vector>

struct TruthPlayer {
    char side;
    int unum;
    bool goalie;
    double x, y, body;
    bool kick, catched, holds;
    std::vector<std::string> cmds;  // the commands since the previous step: "kick 100 -30", "say ...", ...
};

struct TruthLine {
    int cycle;
    std::string mode;
    int score[2];
    double ball_x, ball_y;
    std::vector<TruthPlayer> players;
    std::vector<std::string> referee;  // the referee's texts since the previous line
};
