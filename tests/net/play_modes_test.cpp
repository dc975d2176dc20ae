/*
 * Checks the play mode table both ways, from number to name and from text to number.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "net/play_modes.h"

namespace {

TEST(PlayModes, EveryNameFindsItsModeAndBack)
{
    // The text search takes the first table entry found, so this round trip also fails if an
    // earlier name is contained in a later one.
    for (int mode = 0; mode < PM_ERROR; ++mode) {
        const char *name = play_mode_name(mode);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(play_mode_from_text(name), mode) << name;
    }
    EXPECT_STREQ(play_mode_name(PM_ERROR), "Error");
    EXPECT_EQ(play_mode_name(-1), nullptr);
    EXPECT_EQ(play_mode_name(PM_ERROR + 1), nullptr);
}

TEST(PlayModes, TextsFoundAnywhereInTableOrder)
{
    // The name may stand inside a longer text, so indirect_free_kick_r gives PM_FREE_KICK_R, but
    // case counts and Play_On finds nothing.
    struct Case {
        const char *text;
        PlayMode mode;
    } cases[] = {
        {"goal_l_1", PM_GOAL_L},
        {"kick_off_r", PM_KICK_OFF_R},
        {"before_kick_off", PM_BEFORE_KICK_OFF},
        {"xx free_kick_l yy", PM_FREE_KICK_L},
        {"indirect_free_kick_r", PM_FREE_KICK_R},
        {"free_kick_fault_l", PM_ERROR},
        {"drop_ball", PM_ERROR},
        {"goalie_catch_ball_l", PM_ERROR},
        {"half_time", PM_ERROR},
        {"Play_On", PM_ERROR},
        {"", PM_ERROR},
    };
    for (const Case &c : cases)
        EXPECT_EQ(play_mode_from_text(c.text), c.mode) << c.text;
}

}  // namespace
