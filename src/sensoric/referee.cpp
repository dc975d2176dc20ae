#include "sensoric/referee.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "comm/pass_announcements.h"
#include "comm/teammate_info.h"
#include "init/team_config.h"
#include "net/play_modes.h"
#include "world/world_state.h"

namespace {

constexpr std::size_t LONGEST_TEAMMATE_TEXT = 512;

void apply_play_mode(int mode)
{
    switch (mode) {
    case PM_BEFORE_KICK_OFF:
    case PM_GOAL_L:
    case PM_GOAL_R:
    case PM_OFFSIDE_L:
    case PM_OFFSIDE_R:
        world.field.ball.time = TIME_EMPTY;
        world.clock_stopped = 1;
        world.decision.setplay_ball_stored = 0;
        world.own_goalie_has_ball = 0;
        break;
    case PM_PLAY_ON:
    case PM_KICK_IN_L:
    case PM_KICK_IN_R:
        world.decision.setplay_ball_stored = 0;
        world.clock_stopped = 0;
        world.own_goalie_has_ball = 0;
        world.goalie_moves_used = 0;
        break;
    case PM_TIME_OVER:
        world.stop_flag = 1;
        break;
    case PM_KICK_OFF_L:
    case PM_KICK_OFF_R:
    case PM_CORNER_KICK_L:
    case PM_CORNER_KICK_R:
    case PM_GOAL_KICK_L:
    case PM_GOAL_KICK_R:
        world.own_goalie_has_ball = 0;
        world.decision.setplay_ball_stored = 0;
        world.clock_stopped = 0;
        break;
    case PM_FREE_KICK_L:
    case PM_FREE_KICK_R:
        // The goalie's free kick after a catch keeps the ball his.
        world.decision.setplay_ball_stored = 0;
        world.clock_stopped = 0;
        break;
    default:
        break;
    }
}

// The server's other stopped modes (a foul, a back pass, a free-kick or catch fault, an illegal
// defence) stop play as an offside does: the ball cannot be kicked until the other side's free
// kick 30 cycles later. Read as the offside of the same side; otherwise the players played on
// at a ball no kick could move.
PlayMode stopped_mode_from_text(const char *text)
{
    static constexpr std::array<const char *, 6> stopped = {
        "foul_charge_", "foul_push_", "back_pass_", "free_kick_fault_", "catch_fault_", "illegal_defense_",
    };
    for (const char *name : stopped) {
        const char *at = std::strstr(text, name);
        if (!at)
            continue;
        char letter = at[std::strlen(name)];
        if (letter == 'l')
            return PM_OFFSIDE_L;
        if (letter == 'r')
            return PM_OFFSIDE_R;
    }
    return PM_ERROR;
}

void handle_referee(const char *text)
{
    PlayMode mode = play_mode_from_text(text);
    if (mode == PM_ERROR)
        mode = stopped_mode_from_text(text);
    int kicked = world.decision.kicked_since_referee;
    world.decision.kicked_since_referee = 0;
    if (mode == PM_ERROR) {
        // The first event reader that recognises the text ends the handling.
        if (!read_goalie_catch(text) && !read_half_time(text) && !read_time_up(text))
            read_drop_ball(text);
        return;
    }
    if (mode == PM_PLAY_ON && kicked)
        world.decision.set_play_taker = TAKER_IN_PLAY;
    else if (mode != PM_PLAY_ON)
        world.decision.set_play_taker = TAKER_NONE;  // a new stoppage (or our goal kick again)
    if (mode != world.field.play_mode) {
        world.decision.redecide = 1;
        world.decision.cycles_since_play_mode_change = 0;
    }
    world.field.play_mode = mode;
    apply_play_mode(mode);
}

// Our says begin with the team name and a blank. A text that only mentions it, or one of a
// team whose name begins with ours ("Seagulls2" beside "Seagulls"), comes from the other side:
// its positions are in the other half's frame.
bool from_our_team(const char *text)
{
    std::size_t n = std::strlen(team_config.team_name);
    return n > 0 && std::strncmp(text, team_config.team_name, n) == 0 && text[n] == ' ';
}

// Our says read "team cycle ?message"; the readers get the message after the '?'.
void handle_teammate(const char *text, double direction)
{
    if (std::strlen(text) > LONGEST_TEAMMATE_TEXT)
        return;
    if (!from_our_team(text))
        return;
    const char *mark = std::strchr(text, '?');
    if (!mark)
        return;
    const char *message = mark + 1;
    if (!read_info(message, direction) && !read_you_first(message, direction) &&
        !read_passing(message, direction))
        read_before_pass(message, direction);
}

}  // namespace

int read_goalie_catch(const char *text)
{
    const char *at = std::strstr(text, "goalie_catch_ball");
    if (!at)
        return 0;
    char letter;
    if (std::sscanf(at, "goalie_catch_ball_%c", &letter) != 1)
        return 0;
    int side = letter == 'l' ? 1 : letter == 'r' ? 2 : 0;
    if (side != 0 && side == world.side) {
        world.decision.redecide = 0;
        if (world.self.is_goalie)
            world.decision.current_behaviour = BH_GOALIE_AFTER_CATCH_BALL;
        world.own_goalie_has_ball = 1;
    }
    return 1;
}

int read_half_time(const char *text)
{
    if (std::strstr(text, "half_time"))
        world.field.kickoff_phase = 2;
    else if (std::strstr(text, "time_extended"))
        world.field.kickoff_phase = 3;
    else
        return 0;
    world.decision.redecide = 0;
    return 1;
}

int read_time_up(const char *text)
{
    if (!std::strstr(text, "time_up"))
        return 0;
    world.stop_flag = 1;
    return 1;
}

int read_drop_ball(const char *text)
{
    if (!std::strstr(text, "drop_ball"))
        return 0;
    world.decision.redecide = 1;
    world.decision.set_play_taker = TAKER_NONE;
    world.field.play_mode = PM_PLAY_ON;
    world.own_goalie_has_ball = 0;
    return 1;
}

void handle_hear(const HearInfo &hear)
{
    if (hear.sender == HEAR_REFEREE)
        handle_referee(hear.text);
    else if (hear.sender == HEAR_PLAYER)
        handle_teammate(hear.text, hear.direction);
}
