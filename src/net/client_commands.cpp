/*
 * Turns the agent's actions into bracketed command texts and sends them over the connection, and
 * carries out the start-up handshake. A command is formatted into a stack buffer and sent once,
 * with no wait for an answer. The two handshake calls share one path: build the request, exchange
 * it for a reply, check the first word, then read side and play mode from the rest.
 */
#include "net/client_commands.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "net/play_modes.h"

namespace {

constexpr int COMMAND_BUFFER_SIZE = 4096;
constexpr int HANDSHAKE_ATTEMPTS = 3;

// A command that does not fit the buffer whole is not sent: a cut text is a malformed command.
[[gnu::format(printf, 2, 3)]] int send_formatted(Connection &conn, const char *format, ...)
{
    char buf[COMMAND_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n < 0 || n >= static_cast<int>(sizeof buf))
        return 0;
    return send_message(conn, buf);
}

// The name is zeroed too, so a caller may print it after a failure.
InitReply failed_reply() { return InitReply{0, 0, {}, PM_ERROR}; }

int side_of_letter(char c)
{
    if (c == 'l')
        return 1;
    if (c == 'r')
        return 2;
    return 0;
}

// Sends the handshake text and waits for the first non-empty reply; 0 when none came. The reply
// has its own buffer so that a resend after an empty datagram still carries the request.
int exchange(Connection &conn, const char *request, char *reply, std::size_t reply_size)
{
    // A send that fails ends the handshake at once. A wait that runs out or an empty datagram uses
    // up one of the three attempts, and the next one sends the request again.
    for (int attempt = 0; attempt < HANDSHAKE_ATTEMPTS; ++attempt) {
        if (!send_message(conn, request))
            return 0;
        if (await_datagram(conn) && receive_message(conn, reply, reply_size - 1))
            return 1;
    }
    return 0;
}

bool first_word_is(const char *reply, const char *word)
{
    // The word ends at a blank, so "(init l 3 ..." gives "init" and a refusal that starts with
    // another word fails the comparison. The width 63 leaves room for the terminator.
    char first[64];
    return std::sscanf(reply, "(%63s ", first) == 1 && std::strcmp(first, word) == 0;
}

void set_play_mode(InitReply &reply, const char *text)
{
    std::snprintf(reply.play_mode_name, sizeof reply.play_mode_name, "%s", text);
    // The mode was read up to the next blank and so still carries the closing bracket; the lookup
    // needs the bare name.
    if (char *close = std::strchr(reply.play_mode_name, ')'))
        *close = '\0';
    reply.play_mode = play_mode_from_text(reply.play_mode_name);
}

}  // namespace

int send_move(Connection &conn, double x, double y) { return send_formatted(conn, "(move %f %f)\n", x, y); }

int send_turn(Connection &conn, double moment) { return send_formatted(conn, "(turn %f)\n", moment); }

int send_turn_neck(Connection &conn, double angle) { return send_formatted(conn, "(turn_neck %f)\n", angle); }

int send_dash(Connection &conn, double power) { return send_formatted(conn, "(dash %f)\n", power); }

int send_kick(Connection &conn, double power, double direction)
{
    return send_formatted(conn, "(kick %f %f)\n", power, direction);
}

int send_catch(Connection &conn, double direction) { return send_formatted(conn, "(catch %f)\n", direction); }

int send_say(Connection &conn, const char *text) { return send_formatted(conn, "(say %s)\n", text); }

int send_change_view(Connection &conn, int width, int quality)
{
    static constexpr const char *width_words[] = {"narrow", "normal", "wide"};
    static constexpr const char *quality_words[] = {"high", "low"};
    // Checked before the tables are indexed. The numbers are the ones parse_sense_body stores:
    // width 0 narrow, 1 normal, 2 wide; quality 0 high, 1 low.
    if (width < 0 || width > 2 || quality < 0 || quality > 1)
        return 0;
    return send_formatted(conn, "(change_view %s %s)\n", width_words[width], quality_words[quality]);
}

InitReply send_init(Connection &conn, const char *team_name, double version, int goalie)
{
    char request[COMMAND_BUFFER_SIZE];
    char buf[RECEIVE_BUFFER_SIZE + 1];
    const char *format = goalie ? "(init %s (version %5.3f) (goalie))" : "(init %s (version %5.3f))";
    int n = std::snprintf(request, sizeof request, format, team_name, version);
    if (n < 0 || n >= static_cast<int>(sizeof request) || !exchange(conn, request, buf, sizeof buf))
        return failed_reply();
    if (!first_word_is(buf, "init"))
        return failed_reply();

    InitReply reply = failed_reply();
    char side = 0;
    char mode[32] = {};
    // "(init l 3 play_on)" gives side 'l', unum 3 and mode "play_on)": %31s takes the bracket as
    // well, and the count is still 3. The number goes straight into reply, so a partial match
    // returns a fresh failed_reply and not a half-filled one.
    if (std::sscanf(buf, "(init %c %d %31s)", &side, &reply.unum, mode) != 3 || !side_of_letter(side))
        return failed_reply();
    reply.side = side_of_letter(side);
    set_play_mode(reply, mode);
    return reply;
}

InitReply send_reconnect(Connection &conn, const char *team_name, int unum)
{
    char request[COMMAND_BUFFER_SIZE];
    char buf[RECEIVE_BUFFER_SIZE + 1];
    int n = std::snprintf(request, sizeof request, "(reconnect %s %d)", team_name, unum);
    if (n < 0 || n >= static_cast<int>(sizeof request) || !exchange(conn, request, buf, sizeof buf))
        return failed_reply();
    if (!first_word_is(buf, "reconnect"))
        return failed_reply();

    InitReply reply = failed_reply();
    char side = 0;
    char mode[32] = {};
    // This reply is read without a shirt number, so unum is taken from the caller's argument.
    if (std::sscanf(buf, "(reconnect %c %31s)", &side, mode) != 2 || !side_of_letter(side))
        return failed_reply();
    reply.side = side_of_letter(side);
    reply.unum = unum;
    set_play_mode(reply, mode);
    return reply;
}
