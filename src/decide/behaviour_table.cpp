/*
 * Ties each behaviour id to the function that carries it out and to its printed text. Choosing
 * code stores an id through set_behaviour, and the decision step later finds the row for that id
 * and calls its action, so choosing and running stay apart. Names take a second path, straight
 * from an array indexed by id, and need no row. The current id in world.decision is the only state
 * written here.
 */
#include "decide/behaviour_table.h"

#include <array>

#include "behaviours/goalkeeping.h"
#include "behaviours/marking.h"
#include "behaviours/passing.h"
#include "behaviours/positioning.h"
#include "behaviours/set_plays.h"
#include "behaviours/shooting.h"
#include "skills/dribbling.h"
#include "skills/interception.h"
#include "world/world_state.h"

namespace {

// Indexed directly by BehaviourId, so the order must follow the enum: a text put in the wrong
// place mislabels its behaviour without any compile error. A missing text at the end would leave a
// nullptr there.
constexpr std::array<const char *, BEHAVIOUR_COUNT> names = {
    "",
    "goalie base position",
    "goalie after catch ball",
    "goalie one by one",
    "goalie see ball",
    "pass",
    "pass to std center",
    "pass to std wing",
    "run for on go",
    "receive pass",
    "shoot",
    "shoot out",
    "clear ball",
    "dribble",
    "search ball",
    "intercept ball",
    "slowly go to ball",
    "fast attacking",
    "offensive pos",
    "defensive pos",
    "attack player",
    "cover gate",
    "cover zone",
    "observing",
    "observing_2",
    "kickin",
    "init_position",
    "play stopping",
    "see ball",
};

}  // namespace

// One row per behaviour whose action exists, in the order of the names above.
const BehaviourEntry behaviour_table[] = {
    {BH_GOALIE_BASE_POSITION, goalie_base_position, "goalie base position", nullptr},
    {BH_GOALIE_AFTER_CATCH_BALL, goalie_after_catch_ball, "goalie after catch ball", nullptr},
    {BH_GOALIE_ONE_BY_ONE, goalie_one_by_one, "goalie one by one", nullptr},
    {BH_GOALIE_SEE_BALL, goalie_see_ball, "goalie see ball", nullptr},
    {BH_PASS, pass, "pass", describe_pass},
    {BH_PASS_TO_STD_CENTER, pass_to_std_center, "pass to std center", describe_pass},
    {BH_PASS_TO_STD_WING, pass_to_std_wing, "pass to std wing", describe_pass},
    {BH_RUN_FOR_ON_GO, run_for_on_go, "run for on go", nullptr},
    {BH_RECEIVE_PASS, receive_pass, "receive pass", nullptr},
    {BH_SHOOT, shoot, "shoot", describe_shot},
    {BH_SHOOT_OUT, shoot_out, "shoot out", describe_shot},
    {BH_CLEAR_BALL, clear_ball, "clear ball", describe_shot},
    {BH_DRIBBLE, dribble, "dribble", nullptr},
    {BH_SEARCH_BALL, search_ball, "search ball", nullptr},
    {BH_INTERCEPT_BALL, intercept_ball, "intercept ball", describe_intercept},
    {BH_SLOWLY_GO_TO_BALL, slowly_go_to_ball, "slowly go to ball", nullptr},
    {BH_FAST_ATTACKING, fast_attacking, "fast attacking", describe_positioning},
    {BH_OFFENSIVE_POS, offensive_pos, "offensive pos", describe_positioning},
    {BH_DEFENSIVE_POS, defensive_pos, "defensive pos", describe_positioning},
    {BH_ATTACK_PLAYER, attack_player, "attack player", describe_marking},
    {BH_COVER_GATE, cover_gate, "cover gate", nullptr},
    {BH_COVER_ZONE, cover_zone, "cover zone", describe_zone},
    {BH_OBSERVING, observing, "observing", nullptr},
    {BH_OBSERVING_2, observing_2, "observing_2", nullptr},
    {BH_KICKIN, kickin, "kickin", nullptr},
    {BH_INIT_POSITION, init_position, "init_position", nullptr},
    {BH_PLAY_STOPPING, play_stopping, "play stopping", nullptr},
    {BH_SEE_BALL, see_ball, "see ball", nullptr},
    {BH_NONE, nullptr, "", nullptr},
};

const BehaviourEntry *behaviour_entry(BehaviourId id)
{
    // The scan ends at the first row without an action, so a row placed after the BH_NONE row
    // would never be found, and BH_NONE itself yields nullptr.
    for (const BehaviourEntry *e = behaviour_table; e->action; e++)
        if (e->id == id)
            return e;
    return nullptr;
}

const char *behaviour_name(BehaviourId id)
{
    // The range test must come before the array access, since ids outside the enum's range would
    // read past the names.
    if (id <= BH_NONE || id >= BEHAVIOUR_COUNT)
        return "";
    return names[id];
}

// Only stores the id, unchecked; nothing runs until decide_step looks it up. When several calls
// happen in one dispatch, the last one counts.
void set_behaviour(BehaviourId id) { world.decision.current_behaviour = id; }
