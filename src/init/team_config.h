// The team file: server host, team name, this player's line and its five formations, read at
// start-up; the behaviours on the alarm road read the formation in force.
#pragma once

#include <array>

#include "geometry/vector2.h"

enum PlayerRole : int { ROLE_NONE = 0, ROLE_G = 1, ROLE_S = 2, ROLE_D = 3, ROLE_M = 4, ROLE_F = 5 };
enum Flank : int { FLANK_NONE = 0, FLANK_R = 1, FLANK_C = 2, FLANK_L = 3 };

// This player's line of one formation (only that line is stored).
struct Formation {
    char name[16];
    double active_radius;   // goalie: "Rba"
    double passive_radius;  // goalie: "Rbp"
    double pressing;
    double shootable;       // goalie: "DeepParam(Shootable)"
    double passable;
    double play_style;
    Vector2 kickoff_own;    // own team kicks off
    Vector2 kickoff_opp;    // opponents kick off; also the init_position target
    Vector2 defence_pos;
    Vector2 attack_pos;
    PlayerRole role;
    Flank flank;
    int offside_limit;
};

enum FormationSlot : int { SLOT_NEUTRAL = 0, SLOT_WIN1, SLOT_WIN2, SLOT_LOSE1, SLOT_LOSE2, FORMATION_SLOTS };

struct TeamConfig {
    char server_host[33];  // final host: -h, else "[Server]"
    char team_name[32];
    unsigned player_index;
    std::array<Formation *, FORMATION_SLOTS> formations;  // equal names share one record
    Formation *current_formation;
};

extern TeamConfig team_config;

// Reads ./team.conf for the player named on the command line; 0 success, 1 failure.
int load_team_config();
