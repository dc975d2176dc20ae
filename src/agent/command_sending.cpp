/*
 * Sends command slots and keeps the run statistics in step with what really went out. Outside
 * gathering, send_slot counts a command at once. Between begin_commands and send_commands it notes
 * the command in a shared array instead, and send_commands settles all noted entries by the one
 * result of the datagram. send_body_and_neck goes through send_slot, so it works in either mode.
 */
#include "agent/command_sending.h"

#include <array>

#include "geometry/vector2.h"
#include "log/run_statistics.h"
#include "net/client_commands.h"
#include "world/world_state.h"

namespace {

// The sender of one slot; `counter` is the per-kind counter its success raises, -1 for none.
int send_by_type(CommandSlot &slot, int &counter)
{
    Connection &c = connection;
    switch (slot.type) {
    case CMD_NONE:
        counter = CNT_NONE;
        return 1;
    case CMD_MOVE:
        // A move has no counter of its own but still adds to all_sends.
        counter = -1;
        return send_move(c, slot.move_x, slot.move_y);
    case CMD_DASH:
        counter = CNT_DASH;
        return send_dash(c, slot.dash_power);
    case CMD_KICK:
        counter = CNT_KICK;
        // Slots hold angles in radians; the send calls are given degrees.
        return send_kick(c, slot.kick_power, rad_to_deg(slot.kick_direction));
    case CMD_TURN:
        counter = CNT_TURN;
        return send_turn(c, rad_to_deg(slot.turn_moment));
    case CMD_TURN_NECK:
        counter = CNT_TURN_NECK;
        return send_turn_neck(c, rad_to_deg(slot.neck_angle));
    case CMD_CATCH:
        counter = CNT_CATCH;
        return send_catch(c, rad_to_deg(slot.catch_direction));
    case CMD_CHANGE_VIEW:
        counter = CNT_CHANGE_VIEW;
        world.view_change_sent = 1;
        return send_change_view(c, slot.view_width, slot.view_quality);
    case CMD_SAY:
        counter = CNT_SAY;
        run_stats.say_sent_count++;
        return send_say(c, slot.say_text);
    default:
        counter = -1;
        return 0;
    }
}

// A command added to the gathered datagram is counted once the datagram is out; its slot may
// be emptied meanwhile.
struct GatheredCommand {
    // Must stay valid until send_commands, which stamps sent_time through it.
    CommandSlot *slot;
    int type;
    int counter;
};

std::array<GatheredCommand, 4> gathered;
std::size_t gathered_count;
int gathering;

void count_sent(CommandSlot &slot, int type, int counter)
{
    // The guard keeps -1 from being used as an index.
    if (counter >= 0)
        run_stats.sent[counter]++;
    slot.sent_time = world.self.body_time;
    if (type != CMD_NONE)
        run_stats.all_sends++;
    // Matched by address, so only a kick from the body slot sets the mark; type is the noted one,
    // as the slot may have changed since.
    if (&slot == &world.slots.body_slot && type == CMD_KICK)
        world.decision.kicked_since_referee = 1;
}

}  // namespace

int send_slot(CommandSlot &slot)
{
    int counter = -1;
    if (!send_by_type(slot, counter)) {
        run_stats.faults++;
        return 0;
    }
    // Once the array is full, a further command is counted at once.
    if (gathering && gathered_count < gathered.size())
        gathered[gathered_count++] = {&slot, slot.type, counter};
    else
        count_sent(slot, slot.type, counter);
    return 1;
}

void begin_commands()
{
    begin_datagram();
    gathering = 1;
    gathered_count = 0;
}

int send_commands()
{
    // Cleared first, so later send_slot calls count directly again.
    gathering = 0;
    int ok = end_datagram(connection);
    for (std::size_t i = 0; i < gathered_count; ++i) {
        if (ok)
            count_sent(*gathered[i].slot, gathered[i].type, gathered[i].counter);
        else
            run_stats.faults++;
    }
    gathered_count = 0;
    return ok;
}

int send_body_and_neck()
{
    CommandSlots &s = world.slots;
    int sent = 0;
    if (s.body_slot.type != CMD_NONE) {
        // While gathering, count_sent runs only in send_commands, so this stamp sets the time
        // already now.
        s.body_slot.sent_time = world.self.body_time;
        sent |= send_slot(s.body_slot);
    }
    if (s.neck_slot.type != CMD_NONE) {
        s.neck_slot.sent_time = world.self.body_time;
        // The neck is tried even if the body failed; 0 then 1 gives 1.
        sent |= send_slot(s.neck_slot);
    }
    return sent;
}
