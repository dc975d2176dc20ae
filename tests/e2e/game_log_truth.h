// The real server's game log (.rcg, ULG5 or ULG6) and text log (.rcl) read as truth lines while
// the server writes them: one line per show, with the mode, the score, every player on the field,
// the kicks and catches its counts and flags show, the commands the text log saw arrive and the
// referee's texts.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "truth_line.h"

struct GameLogTruth {
    std::string rcg_path, rcl_path;
    std::FILE *rcg = nullptr, *rcl = nullptr;  // kept open: the server renames the files at its end
    std::string rcg_partial, rcl_partial;
    std::string mode = "before_kick_off";
    int score[2] = {0, 0};
    std::string team[2];
    std::map<std::pair<char, int>, int> kicks;  // the kick counts of the previous show
    int last_time = -1, repeats = 0;            // the previous show's time, and how often it came
    // Text-log lines not yet given to a show, keyed by the server's (time, stoppage) when logged.
    struct Entry {
        int time, stoppage;
        bool referee;
        std::string who, text;  // "Left_3" and its datagram, or the referee's text
    };
    std::vector<Entry> pending;

    GameLogTruth() = default;
    GameLogTruth(const GameLogTruth &) = delete;
    GameLogTruth &operator=(const GameLogTruth &) = delete;
    ~GameLogTruth();
};

// Opens the two files once they exist; false while they do not.
bool open_game_log(GameLogTruth &g);

// Appends the lines of the shows written since the last call.
void poll_game_log(GameLogTruth &g, std::vector<TruthLine> &out);

// The commands of one datagram as pitch's ground truth lists them: "(dash 100)(turn_neck 10)"
// gives "dash 100" and "turn_neck 10".
std::vector<std::string> split_commands(const std::string &datagram);

// One player of a show line.
struct ShownPlayer {
    char side;
    int unum;
    unsigned state;  // 0: not on the field; 0x8 goalie, 0x10 caught, 0x20 catch failed
    double x, y, body;
    int kicks;  // kicks executed so far
};

// "(show T ((b) X Y VX VY) ((l 1) TYPE STATE X Y VX VY BODY NECK ...) ...)" into its time, the
// ball and every slot; false when the line is not a show.
bool parse_show(const std::string &line, int &time, double &ball_x, double &ball_y, std::vector<ShownPlayer> &players);
