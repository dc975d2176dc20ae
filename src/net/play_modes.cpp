/*
 * Both directions, text to mode and mode to text, use one table whose rows must stay in the order
 * of the PlayMode values.
 */
#include "net/play_modes.h"

#include <array>

namespace {

// Indexed by PlayMode; the last row is the text of "no play mode found".
constexpr std::array<const char *, PM_ERROR + 1> play_mode_texts = {
    "before_kick_off", "play_on",       "time_over",     "kick_off_l",    "kick_off_r",
    "kick_in_l",       "kick_in_r",     "free_kick_l",   "free_kick_r",   "corner_kick_l",
    "corner_kick_r",   "goal_kick_l",   "goal_kick_r",   "goal_l",        "goal_r",
    "offside_l",       "offside_r",     "Error",
};

}  // namespace

PlayMode play_mode_from_text(std::string_view text)
{
    for (int mode = 0; mode < PM_ERROR; ++mode)
        if (text.find(play_mode_texts[mode]) != std::string_view::npos)
            return static_cast<PlayMode>(mode);
    return PM_ERROR;
}

const char *play_mode_name(int mode)
{
    // PM_ERROR itself is inside the table: 17 gives "Error", 18 gives nullptr.
    if (mode < 0 || mode > PM_ERROR)
        return nullptr;
    return play_mode_texts[mode];
}
