/*
 * Checks a view change or a say text and puts it into this cycle's slot, refusing when the slot
 * already holds a command.
 */
#include "skills/command_requests.h"

#include <cstdio>
#include <cstring>

#include "init/team_config.h"
#include "log/run_statistics.h"
#include "world/world_state.h"

namespace {

constexpr std::size_t SAY_MESSAGE_LIMIT = 512;  // the server's say_msg_size: texts stay below it

}  // namespace

int request_change_view(int width, int quality)
{
    if (width < VIEW_NARROW || width > VIEW_WIDE)
        return 0;
    if (quality != VIEW_HIGH && quality != VIEW_LOW)
        return 0;
    // Asking for the view already in force is refused as well, so 0 need not mean a bad argument.
    if (width == world.self.view_width && quality == world.self.view_quality)
        return 0;
    CommandSlot &slot = world.slots.view_slot;
    if (slot.type != CMD_NONE)
        return 0;
    slot.view_width = width;
    slot.view_quality = quality;
    slot.type = CMD_CHANGE_VIEW;
    return 1;
}

namespace {

// Teammates recognise our says by the team name before the '?'.
constexpr const char *SAY_FORMAT = "%s %u ?%s";

}  // namespace

int say_text_room()
{
    int prefix = std::snprintf(nullptr, 0, SAY_FORMAT, team_config.team_name,
                               static_cast<unsigned>(world.self.body_time), "");
    // One byte goes to the closing null: a prefix of 14 characters leaves 512 - 1 - 14 = 497.
    int room = static_cast<int>(SAY_MESSAGE_LIMIT) - 1 - prefix;
    return prefix < 0 || room < 0 ? 0 : room;
}

int request_say(const char *text)
{
    CommandSlot &slot = world.slots.say_slot;
    if (!text || std::strlen(text) >= SAY_MESSAGE_LIMIT || slot.type != CMD_NONE)
        return 0;
    // A text longer than say_text_room() is still placed and counted; snprintf cuts off its tail.
    int n = std::snprintf(slot.say_text, SAY_MESSAGE_LIMIT, SAY_FORMAT, team_config.team_name,
                          static_cast<unsigned>(world.self.body_time), text);
    if (n < 0)
        return 0;
    slot.type = CMD_SAY;
    run_stats.say_tried_count++;
    return 1;
}
