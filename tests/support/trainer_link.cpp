/*
 * Talks to the coach port over a UdpPeer and sorts what comes back into replies and other traffic
 * by prefix. Questions and bursts wait against a deadline taken once, so unrelated datagrams do
 * not stretch the wait. Connecting is one question followed by reading until the line has been
 * silent for 50 ms.
 */
#include "support/trainer_link.h"

#include <time.h>

namespace {

long now_ms()
{
    // The monotonic clock keeps deadlines right when the wall clock is set.
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

bool is_reply(const std::string &text)
{
    // rfind with start 0 matches only at the beginning, so this is a prefix check.
    return text.rfind("(ok", 0) == 0 || text.rfind("(error", 0) == 0 || text.rfind("(init", 0) == 0;
}

}  // namespace

std::string trainer_ask(const UdpPeer &trainer, unsigned short coach_port, const std::string &command,
                        std::vector<std::string> *other, int timeout_ms)
{
    if (!peer_send(trainer, coach_port, command))
        return {};
    std::string text;
    for (long until = now_ms() + timeout_ms; now_ms() < until;) {
        if (!peer_receive(trainer, text, static_cast<int>(until - now_ms())))
            break;
        // A NUL left at the end would make the comparison with "(init ok)" fail.
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        if (is_reply(text))
            return text;
        if (other)
            other->push_back(text);
    }
    return {};
}

std::vector<std::string> trainer_burst(const UdpPeer &trainer, unsigned short coach_port,
                                       const std::vector<std::string> &commands, int timeout_ms)
{
    for (const std::string &c : commands)
        peer_send(trainer, coach_port, c);
    std::vector<std::string> replies;
    std::string text;
    long until = now_ms() + timeout_ms;
    while (replies.size() < commands.size() && now_ms() < until &&
           peer_receive(trainer, text, static_cast<int>(until - now_ms()))) {
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        if (is_reply(text))
            replies.push_back(text);
    }
    // Two replies to three commands leave a third, empty entry.
    replies.resize(commands.size());
    return replies;
}

bool trainer_connect(const UdpPeer &trainer, unsigned short coach_port, int timeout_ms)
{
    if (trainer_ask(trainer, coach_port, "(init (version 7))", nullptr, timeout_ms) != "(init ok)")
        return false;
    // The real server follows with server_param, player_param and the player types.
    std::string text;
    while (peer_receive(trainer, text, 50)) {
    }
    return true;
}
