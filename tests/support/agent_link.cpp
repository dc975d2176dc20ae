/*
 * Points the agent's global connection at a loopback peer, reads back what the agent sent, and
 * resets the globals that runtime tests share. The peer opens first because the connection needs
 * its port.
 */
#include "support/agent_link.h"

#include <cstring>
#include <sys/time.h>
#include <unistd.h>

#include "init/team_config.h"
#include "log/run_statistics.h"
#include "net/udp_transport.h"
#include "support/world_fixture.h"

AgentLink open_agent_link()
{
    AgentLink link;
    link.server = open_peer();
    connection = open_socket("127.0.0.1", link.server.port);
    link.agent_port = local_port(connection.socket);
    return link;
}

void close_agent_link(AgentLink &link)
{
    if (connection.socket >= 0)
        close(connection.socket);
    // Marks the socket as closed, so a second call cannot close a descriptor number that has since
    // been reused.
    connection.socket = -1;
    close_peer(link.server);
}

std::vector<std::string> sent_by_agent(const AgentLink &link, int quiet_ms)
{
    // Only the agent's: a datagram from another test's process to a port since reused is not.
    std::vector<std::string> out;
    std::string one;
    unsigned short from = 0;
    // The wait starts anew for each datagram; the loop ends at the first one that brings nothing.
    while (peer_receive(link.server, one, quiet_ms, &from))
        if (from == link.agent_port)
            out.push_back(one);
    return out;
}

void reset_runtime_world()
{
    set_test_server_params();
    reset_test_world();
    run_stats = RunStatistics{};
    std::strcpy(team_config.team_name, "Blue");
}

IgnoredTimer::IgnoredTimer()
{
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGALRM, &ignore, &saved_);
}

IgnoredTimer::~IgnoredTimer()
{
    // Disarm before restoring the action: a late SIGALRM under the default action would end the
    // process.
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &saved_, nullptr);
}
