// The referee's play modes and their texts: read from the referee on the receive road, dispatched
// on by the decision step on the alarm road.
#pragma once

#include <string_view>

enum PlayMode : int {
    PM_BEFORE_KICK_OFF = 0,
    PM_PLAY_ON = 1,
    PM_TIME_OVER = 2,
    PM_KICK_OFF_L = 3,
    PM_KICK_OFF_R = 4,
    PM_KICK_IN_L = 5,
    PM_KICK_IN_R = 6,
    PM_FREE_KICK_L = 7,
    PM_FREE_KICK_R = 8,
    PM_CORNER_KICK_L = 9,
    PM_CORNER_KICK_R = 10,
    PM_GOAL_KICK_L = 11,
    PM_GOAL_KICK_R = 12,
    PM_GOAL_L = 13,
    PM_GOAL_R = 14,
    PM_OFFSIDE_L = 15,
    PM_OFFSIDE_R = 16,
    PM_ERROR = 17,
};

// The first table name, in table order, found anywhere in the text; PM_ERROR when none.
PlayMode play_mode_from_text(std::string_view text);

// The text of a play mode, or nullptr for a number outside the table.
const char *play_mode_name(int mode);
