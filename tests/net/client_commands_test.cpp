/*
 * Drives the client's command senders over loopback UDP and checks the exact bytes that leave and
 * the replies that are accepted. The base fixture opens a server socket and a client connection to
 * it for each test; the derived one adds a second socket whose replies are queued at the client
 * before the blocking handshake call, so one thread can play both sides. After an accepted reply
 * the connection points at the port that reply came from, so later requests in the same test
 * arrive at the second socket.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "geometry/vector2.h"
#include "net/client_commands.h"
#include "net/play_modes.h"
#include "net/udp_peer.h"

namespace {

struct Commands : testing::Test {
    UdpPeer server;
    Connection conn{};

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

TEST_F(Commands, TextsAreByteExact)
{
    // The lambdas give senders with different parameters one shape. Numbers are expected with six
    // decimals: PI / 2 becomes 90 degrees and goes out as 90.000000.
    struct Case {
        std::function<int(Connection &)> send;
        const char *text;
    } cases[] = {
        {[](Connection &c) { return send_kick(c, 50, rad_to_deg(PI / 2)); }, "(kick 50.000000 90.000000)\n"},
        {[](Connection &c) { return send_move(c, -10.5, 3); }, "(move -10.500000 3.000000)\n"},
        {[](Connection &c) { return send_turn(c, -45.25); }, "(turn -45.250000)\n"},
        {[](Connection &c) { return send_turn_neck(c, 90); }, "(turn_neck 90.000000)\n"},
        {[](Connection &c) { return send_dash(c, -100); }, "(dash -100.000000)\n"},
        {[](Connection &c) { return send_catch(c, 0.5); }, "(catch 0.500000)\n"},
        {[](Connection &c) { return send_say(c, "Seagulls 12 ?hi"); }, "(say Seagulls 12 ?hi)\n"},
        {[](Connection &c) { return send_change_view(c, 0, 0); }, "(change_view narrow high)\n"},
        {[](Connection &c) { return send_change_view(c, 1, 1); }, "(change_view normal low)\n"},
        {[](Connection &c) { return send_change_view(c, 2, 0); }, "(change_view wide high)\n"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.send(conn), 1) << c.text;
        // Compares a whole datagram including its length, so a missing newline or an extra zero
        // byte at the end would fail.
        EXPECT_EQ(server.receive(), c.text);
    }
}

TEST_F(Commands, BadViewWordsAndOversizedTextsAreNotSent)
{
    // Widths 0 to 2 and qualities 0 and 1 have words; these calls step just outside those ranges.
    EXPECT_EQ(send_change_view(conn, 3, 0), 0);
    EXPECT_EQ(send_change_view(conn, -1, 0), 0);
    EXPECT_EQ(send_change_view(conn, 1, 2), 0);
    // A say that does not fit the command buffer would go out cut, without its closing ')'.
    EXPECT_EQ(send_say(conn, std::string(4096, 'a').c_str()), 0);
    // Polled once after all four calls, so a datagram from any one of them fails here.
    EXPECT_FALSE(server.pending());
}

TEST_F(Commands, FailedSocketSendsNothing)
{
    // Only the copy loses its descriptor; conn keeps the open one for TearDown to close.
    Connection dead = conn;
    dead.socket = -1;
    EXPECT_EQ(send_dash(dead, 10), 0);
}

// The client socket is bound before the handshake, so the scripted replies can be queued first;
// they come from a second socket, i.e. from a new port, as the real server answers.
struct Handshake : Commands {
    UdpPeer player_port;

    // Sends the replies in order to the client's own port, where they wait until a handshake call
    // reads them. A failed ASSERT_TRUE returns from this helper only, so the calling test still
    // goes on.
    void queue(const std::vector<std::string> &replies)
    {
        for (const std::string &r : replies)
            ASSERT_TRUE(player_port.send_to(conn, r));
        usleep(2000);
    }
    // Drains both sockets and returns how many datagrams they held. Both are polled because
    // requests move from server to player_port once a reply is accepted, and a leftover request
    // would be counted in the next round.
    int requests_received()
    {
        int n = 0;
        while (server.pending() || player_port.pending()) {
            server.pending() ? server.receive() : player_port.receive();
            ++n;
        }
        return n;
    }
};

TEST_F(Handshake, InitTextsAreByteExact)
{
    queue({"(init l 1 before_kick_off)"});
    send_init(conn, "Seagulls", PROTOCOL_VERSION, 0);
    EXPECT_EQ(server.receive(), "(init Seagulls (version 6.050))");

    queue({"(init l 1 before_kick_off)"});
    send_init(conn, "Seagulls", PROTOCOL_VERSION, 1);
    EXPECT_EQ(player_port.receive(), "(init Seagulls (version 6.050) (goalie))");

    queue({"(reconnect l before_kick_off)"});
    send_reconnect(conn, "Seagulls", 7);
    EXPECT_EQ(player_port.receive(), "(reconnect Seagulls 7)");
}

TEST_F(Handshake, InitReplies)
{
    using namespace std::string_literals;
    // The reply is a std::string so that rows with an explicit zero byte send it too. An unknown
    // mode word does not spoil the reply: side and number are kept, the mode is PM_ERROR and the
    // word stays readable.
    struct Case {
        std::string reply;
        int side, unum, mode;
        const char *mode_name;
    } cases[] = {
        {"(init l 3 before_kick_off)\0"s, 1, 3, PM_BEFORE_KICK_OFF, "before_kick_off"},
        {"(init r 11 play_on)\0"s, 2, 11, PM_PLAY_ON, "play_on"},
        {"(init l 2 goal_r)"s, 1, 2, PM_GOAL_R, "goal_r"},
        {"(init l 4 foul_charge_l)"s, 1, 4, PM_ERROR, "foul_charge_l"},
        {"(error no_more_team)\0"s, 0, 0, PM_ERROR, ""},
        {"(error no_more_player_or_goalie_or_illegal_client_version)"s, 0, 0, PM_ERROR, ""},
        {"(init x 3 play_on)"s, 0, 0, PM_ERROR, ""},
        {"(initial l 3 play_on)"s, 0, 0, PM_ERROR, ""},
        {"(init)"s, 0, 0, PM_ERROR, ""},
        {"(init l)"s, 0, 0, PM_ERROR, ""},
        {"(reconnect l play_on)"s, 0, 0, PM_ERROR, ""},
    };
    for (const Case &c : cases) {
        queue({c.reply});
        InitReply r = send_init(conn, "Seagulls", PROTOCOL_VERSION, 0);
        EXPECT_EQ(r.side, c.side) << c.reply;
        EXPECT_EQ(r.unum, c.unum) << c.reply;
        // For a refused reply only the zero side and number are compared; the mode columns of
        // those rows are fillers.
        if (c.side) {
            EXPECT_EQ(r.play_mode, c.mode) << c.reply;
            EXPECT_STREQ(r.play_mode_name, c.mode_name) << c.reply;
            EXPECT_EQ(server_port(conn), player_port.port());
        }
        requests_received();
    }
}

TEST_F(Handshake, ReconnectReplies)
{
    struct Case {
        const char *reply;
        int side, mode;
    } cases[] = {
        {"(reconnect r play_on)", 2, PM_PLAY_ON},
        {"(reconnect l before_kick_off)", 1, PM_BEFORE_KICK_OFF},
        {"(error cannot_reconnect_while_playon)", 0, 0},
        {"(init l 3 play_on)", 0, 0},
        {"(reconnect z play_on)", 0, 0},
    };
    for (const Case &c : cases) {
        queue({c.reply});
        InitReply r = send_reconnect(conn, "Seagulls", 9);
        EXPECT_EQ(r.side, c.side) << c.reply;
        if (c.side) {
            // The reply carries no number, so the 9 can only come from the call's own argument.
            EXPECT_EQ(r.unum, 9) << c.reply;
            EXPECT_EQ(r.play_mode, c.mode) << c.reply;
        } else {
            EXPECT_EQ(r.unum, 0) << c.reply;
        }
        requests_received();
    }
}

TEST_F(Handshake, EmptyAndForeignDatagramsUseUpAttempts)
{
    // Two empty replies: the init goes out three times and the third reply counts.
    queue({"", "", "(init r 5 play_on)"});
    InitReply r = send_init(conn, "Seagulls", PROTOCOL_VERSION, 0);
    EXPECT_EQ(r.side, 2);
    EXPECT_EQ(r.unum, 5);
    EXPECT_EQ(requests_received(), 3);

    // Three empty replies: no fourth attempt.
    queue({"", "", ""});
    EXPECT_EQ(send_init(conn, "Seagulls", PROTOCOL_VERSION, 0).side, 0);
    EXPECT_EQ(requests_received(), 3);

    UdpPeer stranger("127.0.0.2");
    if (stranger.fd < 0)
        GTEST_SKIP() << "127.0.0.2 not bindable here";
    // Queued ahead of the genuine reply, so taking it would give side 1 and number 1 instead of 2
    // and 6.
    ASSERT_TRUE(stranger.send_to(conn, "(init l 1 play_on)"));
    queue({"(init r 6 play_on)"});
    r = send_init(conn, "Seagulls", PROTOCOL_VERSION, 0);
    EXPECT_EQ(r.side, 2);
    EXPECT_EQ(r.unum, 6);
    EXPECT_EQ(server_port(conn), player_port.port());
    requests_received();
}

TEST_F(Handshake, SendFailureEndsAtOnce)
{
    Connection dead = conn;
    dead.socket = -1;
    EXPECT_EQ(send_init(dead, "Seagulls", PROTOCOL_VERSION, 0).side, 0);
    EXPECT_EQ(send_reconnect(dead, "Seagulls", 3).side, 0);
}

}  // namespace
