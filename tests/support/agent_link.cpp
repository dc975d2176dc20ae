#include "support/agent_link.h"

#include <unistd.h>

#include "net/udp_transport.h"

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
    connection.socket = -1;
    close_peer(link.server);
}

std::vector<std::string> sent_by_agent(const AgentLink &link, int quiet_ms)
{
    std::vector<std::string> out;
    std::string one;
    while (peer_receive(link.server, one, quiet_ms))
        out.push_back(one);
    return out;
}
