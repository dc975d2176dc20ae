/*
 * Runs the client's UDP transport over real loopback sockets, with a UdpPeer playing the server.
 * The fixture opens a connection for each test and closes it afterwards. The state the tests
 * follow is the server port kept in the connection: it moves when a datagram comes from another
 * port of the same address and stays when the address differs. The last test opens sockets without
 * the fixture to try good and bad host names.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "net/udp_peer.h"
#include "net/udp_transport.h"

namespace {

struct Transport : testing::Test {
    UdpPeer server;
    Connection conn{};
    // One byte longer than the size passed to receive_message, so the terminator of a full buffer
    // has a place.
    char buf[RECEIVE_BUFFER_SIZE + 1];

    void SetUp() override
    {
        ASSERT_GE(server.fd, 0);
        conn = open_socket("127.0.0.1", server.port());
        ASSERT_GE(conn.socket, 0);
        limit_receive_wait(conn);
    }
    void TearDown() override
    {
        if (conn.socket >= 0)
            close(conn.socket);
    }
};

TEST_F(Transport, SendsTheTextWithoutTerminator)
{
    EXPECT_EQ(send_message(conn, "(dash 10.000000)\n"), 1);
    EXPECT_EQ(server.receive(), "(dash 10.000000)\n");
}

TEST_F(Transport, LaterMessagesGoToThePortTheServerLastSpokeFrom)
{
    UdpPeer player_port;
    // The explicit length keeps the NULs in the payload: 26 characters of text, the written \0 and
    // the literal's own terminator make 28.
    ASSERT_TRUE(player_port.send_to(conn, std::string("(init l 3 before_kick_off)\0", 28)));
    ASSERT_EQ(receive_message(conn, buf, RECEIVE_BUFFER_SIZE), 1);
    EXPECT_STREQ(buf, "(init l 3 before_kick_off)");
    EXPECT_EQ(server_port(conn), player_port.port());

    EXPECT_EQ(send_message(conn, "(turn 1.000000)\n"), 1);
    EXPECT_EQ(player_port.receive(), "(turn 1.000000)\n");
    EXPECT_FALSE(server.pending());
}

TEST_F(Transport, EmptyDatagramYieldsNothingButMovesThePort)
{
    UdpPeer player_port;
    ASSERT_TRUE(player_port.send_to(conn, ""));
    EXPECT_EQ(receive_message(conn, buf, RECEIVE_BUFFER_SIZE), 0);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(server_port(conn), player_port.port());
}

TEST_F(Transport, DatagramFromAnotherAddressIsDroppedUnread)
{
    UdpPeer stranger("127.0.0.2");
    if (stranger.fd < 0)
        GTEST_SKIP() << "127.0.0.2 not bindable here";
    ASSERT_TRUE(stranger.send_to(conn, "(hear 5 referee time_over)"));
    // Filled with non-zero bytes so that an empty string afterwards can only come from
    // receive_message writing the terminator, even for a dropped datagram.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(receive_message(conn, buf, RECEIVE_BUFFER_SIZE), 0);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(server_port(conn), server.port());

    // The server itself is still heard afterwards.
    ASSERT_TRUE(server.send_to(conn, "(hear 5 referee play_on)"));
    EXPECT_EQ(receive_message(conn, buf, RECEIVE_BUFFER_SIZE), 1);
    EXPECT_STREQ(buf, "(hear 5 referee play_on)");
}

TEST_F(Transport, FullSizeDatagramIsTerminatedInsideTheBuffer)
{
    std::string big(RECEIVE_BUFFER_SIZE + 500, 'a');
    big[0] = '(';
    ASSERT_TRUE(server.send_to(conn, big));
    // A non-zero guard: the check on this byte passes only if the terminator is written exactly
    // here, after RECEIVE_BUFFER_SIZE bytes of text.
    buf[RECEIVE_BUFFER_SIZE] = 'x';
    EXPECT_EQ(receive_message(conn, buf, RECEIVE_BUFFER_SIZE), 1);
    EXPECT_EQ(std::strlen(buf), static_cast<std::size_t>(RECEIVE_BUFFER_SIZE));
    EXPECT_EQ(buf[RECEIVE_BUFFER_SIZE], '\0');
}

TEST_F(Transport, WaitingDatagramIsSeenWithoutBlocking)
{
    EXPECT_EQ(datagram_waiting(conn), 0);
    ASSERT_TRUE(server.send_to(conn, "(see 1)"));
    // Polls for up to about 200 ms, because the datagram need not be visible the moment send_to
    // returns.
    for (int i = 0; i < 200 && !datagram_waiting(conn); ++i)
        usleep(1000);
    EXPECT_EQ(datagram_waiting(conn), 1);
}

TEST_F(Transport, CloseSaysByeWithNewline)
{
    close_connection(conn);
    EXPECT_EQ(server.receive(), "(bye)\n");
}

TEST(TransportOpen, HostForms)
{
    struct Case {
        const char *host;
        bool opens;
    } cases[] = {
        {"127.0.0.1", true},
        {"localhost", true},
        {"no-such-host.invalid", false},
        {"", false},
    };
    for (const Case &c : cases) {
        // Cleared for each case, or an errno left by an earlier one could satisfy the check below.
        errno = 0;
        Connection conn = open_socket(c.host, 6000);
        EXPECT_EQ(conn.socket >= 0, c.opens) << c.host;
        // The caller reports the failure with perror: it must not read "Success".
        if (!c.opens) {
            EXPECT_NE(errno, 0) << c.host;
        }
        if (conn.socket >= 0) {
            EXPECT_EQ(server_port(conn), 6000) << c.host;
            EXPECT_EQ(ntohl(conn.server_address.sin_addr.s_addr), 0x7f000001u) << c.host;
            close(conn.socket);
        }
    }
}

}  // namespace
