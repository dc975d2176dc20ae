/*
 * Takes the process from the command line to its exit status. run_agent blocks the signals, zeroes
 * the shared records, reads the configuration, shakes hands with the server, fills the player's
 * own state and installs the handlers; only then does it unblock and receive sensor batches until
 * world.stop_flag is set. The order matters, since each step reads what an earlier one left in the
 * global records. A failure up to the log returns -1 at once, while later ones write the exit
 * report first.
 */
#include "agent/startup.h"

#include <cstdio>
#include <cstring>

#include "agent/cycle_timer.h"
#include "agent/exit_report.h"
#include "init/command_line.h"
#include "init/server_params.h"
#include "init/team_config.h"
#include "log/diagnostics.h"
#include "log/log_stream.h"
#include "log/run_statistics.h"
#include "net/client_commands.h"
#include "net/udp_transport.h"
#include "sensoric/sensor_intake.h"
#include "world/world_state.h"

namespace {

constexpr double UNLOCALISED_X = 105.0;  // off the pitch: not yet localised
constexpr double UNLOCALISED_Y = 68.0;

template <typename T>
void clear_record(T &record)
{
    // Works only for plain records whose all-zero bytes are a valid empty state; a member with a
    // constructor or a virtual function would be overwritten. The size is that of the referenced
    // object, so a pointer must not be passed here.
    std::memset(static_cast<void *>(&record), 0, sizeof record);
}

void clear_agent_state()
{
    reset_diagnostics();
    clear_record(world);
    clear_record(run_stats);
    clear_record(server_params);
    clear_record(command_line);
    clear_record(team_config);
    clear_record(connection);
    // Zero is a valid descriptor, so the cleared record needs -1 to mean that no socket is open.
    connection.socket = -1;
}

// What the configuration found about this player goes into its own record.
void take_config_into_self()
{
    SelfState &me = world.self;
    std::snprintf(me.name, sizeof me.name, "%s", command_line.player_name);
    me.is_goalie = command_line.goalie;
    // Provisional: init_connection replaces it with the number in the server's reply.
    me.unum = command_line.unum;
    me.player_index = static_cast<int>(team_config.player_index);
    me.formations = team_config.formations;
    me.current_formation = team_config.current_formation;
}

int fail(int line, const char *message)
{
    report_error("agent", line, message);
    return -1;
}

}  // namespace

int init_connection()
{
    const char *host = team_config.server_host;
    unsigned short port = static_cast<unsigned short>(server_params.port);
    std::fprintf(stderr, "Init connection with server => %s : %u ...\n", host, port);
    connection = open_socket(host, port);
    if (connection.socket == -1) {
        std::perror("Init connection");
        return 1;
    }
    InitReply reply;
    if (!command_line.reconnect) {
        reply = send_init(connection, team_config.team_name, PROTOCOL_VERSION,
                          command_line.goalie);
        if (reply.side == 0) {
            report_error("init", __LINE__, "Unable init connect with server.");
            return 2;
        }
    } else {
        reply = send_reconnect(connection, team_config.team_name, command_line.unum);
        if (reply.side == 0) {
            report_error("init", __LINE__, "Unable reinit connect with server.");
            return 3;
        }
    }
    std::fprintf(stderr, "Init info: team=%s unum=%d side=%d mode=%d\n", team_config.team_name,
                 reply.unum, reply.side, reply.play_mode);
    // The server's answer overrides the command line here, and init_self derives opp_side and its
    // starting count from these values, so it has to run after the handshake.
    world.self.unum = reply.unum;
    world.side = reply.side;
    world.field.play_mode = reply.play_mode;
    return 0;
}

int init_self()
{
    SelfState &me = world.self;
    world.field.kickoff_phase = command_line.reconnect ? 2 : 1;
    me.x = UNLOCALISED_X;
    me.y = UNLOCALISED_Y;
    me.body_dir = DIR_ERR;
    world.decision.redecide = 1;
    // Gives each shirt number its own starting count: odd numbers keep theirs, even ones add 6, so
    // 3 starts at 3 and 4 at 10. The two groups cannot collide because parity is kept.
    world.decision.cycles_since_info = (me.unum % 2 == 1) ? me.unum : me.unum + 6;
    me.current_formation = me.formations[SLOT_NEUTRAL];
    me.stamina = server_params.stamina_max;
    me.effort = 1.0;
    me.recovery = 1.0;
    world.decision.announce_countdown = 0;
    world.decision.you_first_holdoff = 0;
    timing_clear(run_stats.decide);
    timing_clear(run_stats.see);
    reset_field();
    world.field.see_time = -1;
    world.opp_side = (world.side == 1) ? 2 : 1;
    return 0;
}

int run_agent(int argc, char **argv)
{
    decision_enabled = 1;
    world.catch_ban_left = 0;
    signals_blocked = 0;
    hold_signals_in_kernel = 1;  // no handler is there yet to hold a signal itself
    Block_sig();
    init_diagnostics();
    clear_agent_state();

    if (init_config(argc, argv) != 0)
        return fail(__LINE__, "Agent: unable init cfg.");
    take_config_into_self();
    if (init_connection() != 0)
        return fail(__LINE__, "Agent: unable init server.");
    if (init_log() != 0)
        return fail(__LINE__, "Agent: unable init log.");
    if (init_self() != 0) {
        fail(__LINE__, "Agent: unable init self.");
        print_run_statistics();
        return -1;
    }
    if (init_events() != 0) {
        fail(__LINE__, "Agent: unable init events.");
        print_run_statistics();
        return -1;
    }
    hold_signals_in_kernel = 0;
    // A signal that arrived during start-up has been pending in the kernel and is delivered here.
    // With the handlers installed, a termination now writes the exit report instead of ending the
    // process by the default action.
    Unblock_sig();

    // Doubles as flag and value: non-zero is the silence in milliseconds for the report, and it
    // selects the exit status. The loop tests only stop_flag.
    server_gone = 0;
    while (!world.stop_flag)
        receive_sensor_batch();

    // No alarm may send on the socket the report closes, and no signal may repeat the report.
    Block_sig();
    if (server_gone)
        report_server_gone(server_gone);
    if (print_run_statistics() != 0)
        return fail(__LINE__, "Agent: unable normal quit.");
    return server_gone ? SERVER_GONE_STATUS : 0;
}
