/*
 * Builds game scenes by hand and checks which behaviour the in-play choice picks for them. Data
 * passes through the global world: build_choice_scene() fills it from a ChoiceScene,
 * choose_in_play() reads it and leaves its answer in world.decision.current_behaviour, while
 * control_choice() takes four ratings as an argument and returns its answer. A table covers the
 * plain choices; the tests after it change single fields of the world between building and
 * choosing, so those assignments have to follow the build. The last two also send referee texts
 * through handle_hear() and call dispatch_play_mode(), to follow set_play_taker, the mark that
 * keeps the taker of a set play away from the ball.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "decide/ball_situation.h"
#include "decide/behaviour_table.h"
#include "decide/decision_cycle.h"
#include "decide/in_play_choice.h"
#include "sensoric/referee.h"
#include "support/world_fixture.h"

namespace {

// The numbers are x, y and the cycles to the ball. The time is stated, not worked out from the
// position, so a row can combine a place and a speed that the distance alone would not give.
constexpr ScenePlayer MATE_SLOWER = {-5, 0, 7};  // behind me and slower
// Three metres beyond the default ball at x 5. In the first "mo" row the ball lies at x -1, 9 m
// from this opponent, and his time is still 3: moving the ball in a row does not change who is
// faster.
constexpr ScenePlayer OPP_NEAR = {8, 0, 3};

// One line of the decision table. Many rows come in pairs on both sides of a limit, and changing a
// limit in the choice should break just one of the two. With the ball 20 m off, stamina 1000 is
// below 55 x 20 = 1100 and gives the slow approach, while exactly 1100 still intercepts. With my
// time 5 and the opponent nearest, a teammate with time 3 makes me cover, but one with time 4 does
// not. For the goalie, an attacker in the area with time 4 is met one by one, with time 5 no
// longer.
struct Row {
    // Printed when the row fails, and the only way to find it, since rows carry no number. The
    // short prefixes name the block: tn is teammate nearest, mo me and opponent, on opponent
    // nearest, ot opponent and teammate, g goalie.
    const char *what;
    // A row names just the fields that differ; the others keep the defaults of ChoiceScene, so
    // changing a default changes the meaning of many rows at once. C++ accepts the named fields in
    // their declaration order only: role, self, ball, situation, my_time, the mates, opp1 and then
    // the special conditions.
    ChoiceScene scene;
    // Picks the entry point. With 0 the values are not used and rows leave them as {}; with 1 the
    // ratings are handed over directly, which lets a row place them exactly on a tie that would be
    // hard to reach through positions.
    int given;             // 1: the control choice from these values, 0: choose_in_play()
    // Ties are part of the contract. In the own area with an opponent 4 m away, pass 0.4 against
    // drib 0.4 passes, and drib 0.5 dribbles. A shot equal to the pass shoots, a clearance equal
    // to the pass does not clear. Near their goal a shot of 0.3 wins even against a pass of 0.8,
    // while 0.29 loses to it; from x 28, about 25 m out, 0.3 loses as well.
    ControlValues values;  // clear, shot, pass, drib
    // Some expectations fix the order of the checks and not just their result. The goalie's
    // after-catch row also has an unseen ball, which by itself leads to the search, so the
    // after-catch check must come first. In the own area an opponent 2 m away forces the shot out
    // even against a dribble rated 1.
    BehaviourId expected;
};

// Self at (0, 0) as a midfielder with the ball 5 m ahead unless a row says otherwise.
const Row rows[] = {
    // situations
    {"not in memory", {.situation = BS_NOT_IN_MEMORY}, 0, {}, BH_SEARCH_BALL},
    {"near", {.situation = BS_NEAR}, 0, {}, BH_INTERCEPT_BALL},
    {"near, ball leaves the field", {.situation = BS_NEAR, .leaves_field = 1}, 0, {}, BH_SLOWLY_GO_TO_BALL},
    {"near, leaves, forward", {.role = ROLE_F, .situation = BS_NEAR, .leaves_field = 1}, 0, {}, BH_INTERCEPT_BALL},
    {"middle", {.situation = BS_MIDDLE}, 0, {}, BH_INTERCEPT_BALL},
    {"middle, leaves, forward", {.role = ROLE_F, .situation = BS_MIDDLE, .leaves_field = 1}, 0, {}, BH_INTERCEPT_BALL},
    {"middle, leaves, midfielder", {.situation = BS_MIDDLE, .leaves_field = 1}, 0, {}, BH_OFFENSIVE_POS},
    {"middle, leaves, defender", {.role = ROLE_D, .situation = BS_MIDDLE, .leaves_field = 1}, 0, {}, BH_DEFENSIVE_POS},
    {"far, 55 x 20 > stamina 1000", {.ball = {20, 0}, .situation = BS_FAR, .stamina = 1000}, 0, {}, BH_SLOWLY_GO_TO_BALL},
    {"far, 55 x 20 = stamina 1100", {.ball = {20, 0}, .situation = BS_FAR, .stamina = 1100}, 0, {}, BH_INTERCEPT_BALL},
    {"far, fresh, leaves, stopper", {.role = ROLE_S, .ball = {20, 0}, .situation = BS_FAR, .leaves_field = 1}, 0, {}, BH_DEFENSIVE_POS},
    {"me and teammate, no mate1", {.situation = BS_ME_AND_TEAMMATE}, 0, {}, BH_SLOWLY_GO_TO_BALL},
    {"me and teammate, tired", {.situation = BS_ME_AND_TEAMMATE, .mate1 = {3, 3, 5}, .stamina = 2000}, 0, {}, BH_SEE_BALL},
    {"me and teammate", {.situation = BS_ME_AND_TEAMMATE, .mate1 = {3, 3, 5}}, 0, {}, BH_INTERCEPT_BALL},
    {"two teammates, tired", {.situation = BS_OPPONENT_AND_TWO_TEAMMATES, .stamina = 2399}, 0, {}, BH_SEE_BALL},
    {"two teammates, stopper near", {.role = ROLE_S, .situation = BS_OPPONENT_AND_TWO_TEAMMATES}, 0, {}, BH_COVER_ZONE},
    {"two teammates, defender far", {.role = ROLE_D, .ball = {25, 0}, .situation = BS_OPPONENT_AND_TWO_TEAMMATES}, 0, {}, BH_OFFENSIVE_POS},
    {"two teammates, midfielder", {.situation = BS_OPPONENT_AND_TWO_TEAMMATES}, 0, {}, BH_OFFENSIVE_POS},
    {"unknown", {.situation = BS_UNKNOWN}, 0, {}, BH_SLOWLY_GO_TO_BALL},
    {"the gap value 7", {.situation = BS_RESERVED}, 0, {}, BH_SLOWLY_GO_TO_BALL},
    {"out of range", {.situation = 42}, 0, {}, BH_SLOWLY_GO_TO_BALL},

    // control choice
    {"own area, opponent 2 m", {.self = {-45, 0}, .ball = {-44.5, 0}, .situation = BS_CONTROL, .opp1 = {-43, 0, 1}}, 0, {}, BH_SHOOT_OUT},
    {"own area, opponent 2 m, values", {.self = {-45, 0}, .situation = BS_CONTROL, .opp1 = {-43, 0, 1}}, 1, {0, 0, 0, 1}, BH_SHOOT_OUT},
    {"own area, opponent 4 m, drib > pass", {.self = {-45, 0}, .situation = BS_CONTROL, .opp1 = {-41, 0, 3}}, 1, {0, 0, 0.4, 0.5}, BH_DRIBBLE},
    {"own area, drib = pass", {.self = {-45, 0}, .situation = BS_CONTROL, .opp1 = {-41, 0, 3}}, 1, {0, 0, 0.4, 0.4}, BH_PASS},
    {"own area, direction lost", {.self = {-45, 0}, .situation = BS_CONTROL, .opp1 = {-43, 0, 1}, .body_unknown = 1}, 1, {0.2, 0, 0.5, 0.1}, BH_PASS},
    {"pass side, shot >= pass", {.situation = BS_CONTROL}, 1, {0, 0.5, 0.5, 0.1}, BH_SHOOT},
    {"pass side, shot 0.01", {.situation = BS_CONTROL}, 1, {0, 0.01, 0.005, 0}, BH_PASS},
    {"pass side, clear > pass", {.situation = BS_CONTROL}, 1, {0.4, 0.2, 0.3, 0.1}, BH_CLEAR_BALL},
    {"pass side, clear > pass, x -31.5", {.self = {-31.5, 0}, .situation = BS_CONTROL}, 1, {0.4, 0.2, 0.3, 0.1}, BH_SHOOT_OUT},
    {"pass side, clear = pass", {.situation = BS_CONTROL}, 1, {0.3, 0.2, 0.3, 0.1}, BH_PASS},
    {"passable 0.5 tips to dribbling", {.situation = BS_CONTROL, .passable = 0.5}, 1, {0, 0, 0.3, 0.2}, BH_DRIBBLE},
    {"dribble side, shot >= drib", {.situation = BS_CONTROL}, 1, {0, 0.5, 0.4, 0.5}, BH_SHOOT},
    {"nothing rates, midfielder: no shot from afar", {.situation = BS_CONTROL}, 1, {0, 0, 0, 0}, BH_DRIBBLE},
    {"nothing rates, stopper", {.role = ROLE_S, .situation = BS_CONTROL}, 1, {0, 0, 0, 0}, BH_SHOOT_OUT},
    {"only the clearance rates", {.situation = BS_CONTROL}, 1, {0.2, 0, 0, 0}, BH_CLEAR_BALL},
    {"dribble side, stopper x 0", {.role = ROLE_S, .situation = BS_CONTROL}, 1, {0, 0, 0, 0.39}, BH_SHOOT_OUT},
    {"dribble side, defender x 9", {.role = ROLE_D, .self = {9, 0}, .situation = BS_CONTROL}, 1, {0, 0, 0, 0.39}, BH_DRIBBLE},
    {"close shot 0.3 beats a better pass", {.role = ROLE_F, .self = {40, 0}, .situation = BS_CONTROL}, 1, {0, 0.3, 0.8, 0.5}, BH_SHOOT},
    {"close shot 0.3 beats a better dribble", {.self = {36, 5}, .situation = BS_CONTROL}, 1, {0, 0.3, 0.1, 0.9}, BH_SHOOT},
    {"shot 0.29 close: the pass", {.role = ROLE_F, .self = {40, 0}, .situation = BS_CONTROL}, 1, {0, 0.29, 0.8, 0.1}, BH_PASS},
    {"shot 0.3 from 25 m: the pass", {.self = {28, 0}, .situation = BS_CONTROL}, 1, {0, 0.3, 0.8, 0.1}, BH_PASS},
    {"forward x 40 y 0", {.role = ROLE_F, .self = {40, 0}, .situation = BS_CONTROL}, 1, {0, 0.1, 0.1, 0.2}, BH_PASS_TO_STD_WING},
    {"forward x 40 y 25", {.role = ROLE_F, .self = {40, 25}, .situation = BS_CONTROL}, 1, {0, 0.1, 0.1, 0.2}, BH_PASS_TO_STD_CENTER},
    {"forward x 31 y -34", {.role = ROLE_F, .self = {31, -34}, .situation = BS_CONTROL}, 1, {0, 0.1, 0.1, 0.2}, BH_PASS_TO_STD_CENTER},
    {"forward x 25 y 0", {.role = ROLE_F, .self = {25, 0}, .situation = BS_CONTROL}, 1, {0, 0.1, 0.1, 0.2}, BH_DRIBBLE},
    {"forward drib 0.3", {.role = ROLE_F, .self = {40, 0}, .situation = BS_CONTROL}, 1, {0.5, 0.1, 0.1, 0.3}, BH_DRIBBLE},
    {"midfielder, clear > drib", {.situation = BS_CONTROL}, 1, {0.3, 0, 0, 0.2}, BH_CLEAR_BALL},
    {"midfielder, clear > drib, x 9", {.self = {9, 0}, .situation = BS_CONTROL}, 1, {0.3, 0, 0, 0.2}, BH_DRIBBLE},

    // teammate nearest
    {"tn ball x -40, forward", {.role = ROLE_F, .self = {-45, 0}, .ball = {-40, 0}, .situation = BS_TEAMMATE_NEAREST}, 0, {}, BH_SEE_BALL},
    {"tn ball x -40, stopper", {.role = ROLE_S, .self = {-35, 0}, .ball = {-40, 0}, .situation = BS_TEAMMATE_NEAREST}, 0, {}, BH_SEE_BALL},
    {"tn tired", {.situation = BS_TEAMMATE_NEAREST, .stamina = 100}, 0, {}, BH_SEE_BALL},
    {"tn behind ball deep, stopper", {.role = ROLE_S, .self = {-30, 0}, .ball = {-25, 0}, .situation = BS_TEAMMATE_NEAREST}, 0, {}, BH_COVER_GATE},
    {"tn behind ball deep, defender", {.role = ROLE_D, .self = {-30, 0}, .ball = {-25, 0}, .situation = BS_TEAMMATE_NEAREST}, 0, {}, BH_COVER_ZONE},
    {"tn behind ball deep, midfielder", {.self = {-30, 0}, .ball = {-25, 0}, .situation = BS_TEAMMATE_NEAREST}, 0, {}, BH_DEFENSIVE_POS},
    {"tn behind ball, forward", {.role = ROLE_F, .self = {0, 0}, .ball = {10, 0}, .situation = BS_TEAMMATE_NEAREST}, 0, {}, BH_FAST_ATTACKING},
    {"tn midfielder, ball x -27", {.self = {-20, 0}, .ball = {-27, 0}, .situation = BS_TEAMMATE_NEAREST}, 0, {}, BH_COVER_ZONE},
    {"tn midfielder, ball x -26", {.self = {-20, 0}, .ball = {-26, 0}, .situation = BS_TEAMMATE_NEAREST}, 0, {}, BH_OFFENSIVE_POS},
    {"tn defender, ball x -16", {.role = ROLE_D, .self = {-10, 0}, .ball = {-16, 0}, .situation = BS_TEAMMATE_NEAREST}, 0, {}, BH_COVER_ZONE},
    {"tn defender, ball x -15", {.role = ROLE_D, .self = {-10, 0}, .ball = {-15, 0}, .situation = BS_TEAMMATE_NEAREST}, 0, {}, BH_OFFENSIVE_POS},
    {"tn forward ahead of the ball", {.role = ROLE_F, .self = {10, 0}, .situation = BS_TEAMMATE_NEAREST}, 0, {}, BH_OFFENSIVE_POS},

    // me and opponent
    {"mo ahead, tired, ball beyond active", {.self = {10, 0}, .ball = {-1, 0}, .situation = BS_ME_AND_OPPONENT, .mate1 = MATE_SLOWER, .opp1 = OPP_NEAR, .stamina = 2000}, 0, {}, BH_SLOWLY_GO_TO_BALL},
    {"mo ahead, tired, ball within active", {.self = {10, 0}, .ball = {1, 0}, .situation = BS_ME_AND_OPPONENT, .mate1 = MATE_SLOWER, .opp1 = OPP_NEAR, .stamina = 2000}, 0, {}, BH_INTERCEPT_BALL},
    {"mo ahead, tired, direction lost", {.self = {10, 0}, .ball = {-1, 0}, .situation = BS_ME_AND_OPPONENT, .mate1 = MATE_SLOWER, .opp1 = OPP_NEAR, .stamina = 2000, .body_unknown = 1}, 0, {}, BH_INTERCEPT_BALL},
    {"mo no opp1", {.situation = BS_ME_AND_OPPONENT, .mate1 = MATE_SLOWER}, 0, {}, BH_SLOWLY_GO_TO_BALL},
    {"mo deep without mate1", {.self = {-25, 0}, .ball = {-20, 0}, .situation = BS_ME_AND_OPPONENT, .opp1 = {-17, 0, 5}}, 0, {}, BH_ATTACK_PLAYER},
    {"mo deep with mate1", {.self = {-25, 0}, .ball = {-20, 0}, .situation = BS_ME_AND_OPPONENT, .mate1 = {-30, 0, 7}, .opp1 = {-17, 0, 5}}, 0, {}, BH_INTERCEPT_BALL},
    {"mo x -21 without mate1", {.self = {-21, 0}, .ball = {-16, 0}, .situation = BS_ME_AND_OPPONENT, .opp1 = {-13, 0, 5}}, 0, {}, BH_INTERCEPT_BALL},

    // opponent nearest
    {"on forward in their half", {.role = ROLE_F, .self = {5, 0}, .ball = {10, 0}, .situation = BS_OPPONENT_NEAREST, .mate1 = {0, 5, 6}, .opp1 = {12, 0, 2}}, 0, {}, BH_INTERCEPT_BALL},
    {"on forward, opp1 time 1", {.role = ROLE_F, .self = {5, 0}, .ball = {10, 0}, .situation = BS_OPPONENT_NEAREST, .opp1 = {12, 0, 1}}, 0, {}, BH_ATTACK_PLAYER},
    {"on ball beyond passive", {.ball = {25, 0}, .situation = BS_OPPONENT_NEAREST, .opp1 = {26, 0, 1}}, 0, {}, BH_OFFENSIVE_POS},
    {"on ball beyond passive, contested", {.ball = {25, 0}, .situation = BS_OPPONENT_NEAREST, .opp1 = {25.5, 0, 0}, .contested = 1}, 0, {}, BH_ATTACK_PLAYER},
    {"on forward pressing 0.5", {.role = ROLE_F, .self = {-10, 0}, .ball = {5, 0}, .situation = BS_OPPONENT_NEAREST, .opp1 = {6, 0, 1}, .pressing = 0.5}, 0, {}, BH_OFFENSIVE_POS},
    {"on midfielder pressing 0.5", {.self = {-10, 0}, .ball = {5, 0}, .situation = BS_OPPONENT_NEAREST, .opp1 = {6, 0, 1}, .pressing = 0.5}, 0, {}, BH_ATTACK_PLAYER},
    {"on no mate1", {.situation = BS_OPPONENT_NEAREST, .opp1 = OPP_NEAR}, 0, {}, BH_ATTACK_PLAYER},
    {"on mate1 not faster, tired", {.situation = BS_OPPONENT_NEAREST, .mate1 = {-5, 0, 4}, .opp1 = OPP_NEAR, .stamina = 2000}, 0, {}, BH_SEE_BALL},
    {"on mate1 not faster, ball 10 behind", {.self = {20, 0}, .ball = {10, 0}, .situation = BS_OPPONENT_NEAREST, .mate1 = {15, 0, 4}, .opp1 = {9, 0, 2}}, 0, {}, BH_DEFENSIVE_POS},
    {"on mate1 not faster, direction lost", {.situation = BS_OPPONENT_NEAREST, .mate1 = {-5, 0, 4}, .opp1 = OPP_NEAR, .body_unknown = 1}, 0, {}, BH_ATTACK_PLAYER},
    {"on mate1 not faster, in line ahead", {.self = {-5, 0}, .ball = {-16, 1}, .situation = BS_OPPONENT_NEAREST, .mate1 = {-20, 0, 4}, .opp1 = {-17, 1, 2}}, 0, {}, BH_COVER_ZONE},
    {"on mate1 not faster, off line", {.self = {-5, 0}, .ball = {-16, 5}, .situation = BS_OPPONENT_NEAREST, .mate1 = {-20, 0, 4}, .opp1 = {-17, 5, 2}}, 0, {}, BH_ATTACK_PLAYER},
    {"on mate1 not faster, near", {.situation = BS_OPPONENT_NEAREST, .mate1 = {-5, 0, 4}, .opp1 = OPP_NEAR}, 0, {}, BH_ATTACK_PLAYER},
    {"on two faster, tired", {.situation = BS_OPPONENT_NEAREST, .my_time = 8, .mate1 = {-5, 0, 3}, .mate2 = {-5, 5, 9}, .opp1 = OPP_NEAR, .stamina = 2000}, 0, {}, BH_SEE_BALL},
    {"on two faster, ahead of the ball", {.self = {5, 0}, .ball = {0, 0}, .situation = BS_OPPONENT_NEAREST, .my_time = 8, .mate1 = {-5, 0, 3}, .mate2 = {-5, 5, 4}, .opp1 = {1, 0, 2}}, 0, {}, BH_COVER_ZONE},
    {"on two faster, behind, stopper", {.role = ROLE_S, .self = {-10, 0}, .ball = {0, 0}, .situation = BS_OPPONENT_NEAREST, .my_time = 8, .mate1 = {-5, 0, 3}, .mate2 = {-5, 5, 4}, .opp1 = {1, 0, 2}}, 0, {}, BH_COVER_GATE},
    {"on two faster, behind, defender", {.role = ROLE_D, .self = {-10, 0}, .ball = {0, 0}, .situation = BS_OPPONENT_NEAREST, .my_time = 8, .mate1 = {-5, 0, 3}, .mate2 = {-5, 5, 4}, .opp1 = {1, 0, 2}}, 0, {}, BH_COVER_ZONE},
    {"on two faster, behind, midfielder", {.self = {-10, 0}, .ball = {0, 0}, .situation = BS_OPPONENT_NEAREST, .my_time = 8, .mate1 = {-5, 0, 3}, .mate2 = {-5, 5, 4}, .opp1 = {1, 0, 2}}, 0, {}, BH_DEFENSIVE_POS},
    {"on two faster, level, midfielder", {.ball = {0, 5}, .situation = BS_OPPONENT_NEAREST, .my_time = 8, .mate1 = {-5, 0, 3}, .mate2 = {-5, 5, 4}, .opp1 = {1, 5, 2}}, 0, {}, BH_SEE_BALL},
    {"on mate1 faster, near, well ahead", {.self = {12, 0}, .ball = {6, 0}, .situation = BS_OPPONENT_NEAREST, .my_time = 8, .mate1 = {5, 3, 3}, .mate2 = {20, 0, 9}, .opp1 = {5, 0, 2}}, 0, {}, BH_OFFENSIVE_POS},
    {"on mate1 two cycles faster", {.situation = BS_OPPONENT_NEAREST, .my_time = 5, .mate1 = {-3, 0, 3}, .opp1 = OPP_NEAR}, 0, {}, BH_COVER_ZONE},
    {"on mate1 one cycle faster", {.situation = BS_OPPONENT_NEAREST, .my_time = 5, .mate1 = {-3, 0, 4}, .opp1 = OPP_NEAR}, 0, {}, BH_ATTACK_PLAYER},
    {"on mate1 faster, near, same side", {.situation = BS_OPPONENT_NEAREST, .my_time = 8, .mate1 = {-3, 0, 3}, .opp1 = OPP_NEAR}, 0, {}, BH_COVER_ZONE},
    {"on mate1 faster, near, other side", {.situation = BS_OPPONENT_NEAREST, .my_time = 8, .mate1 = {8, 3, 3}, .opp1 = OPP_NEAR}, 0, {}, BH_ATTACK_PLAYER},
    {"on mate1 level with ball, me ahead", {.self = {6, 0}, .situation = BS_OPPONENT_NEAREST, .my_time = 8, .mate1 = {5, 3, 3}, .opp1 = {4, 0, 2}}, 0, {}, BH_COVER_ZONE},
    {"on mate1 level with ball, me behind", {.self = {4, 0}, .situation = BS_OPPONENT_NEAREST, .my_time = 8, .mate1 = {5, 3, 3}, .opp1 = {6, 0, 2}}, 0, {}, BH_ATTACK_PLAYER},
    {"on mate1 faster, middle, stopper behind", {.role = ROLE_S, .ball = {15, 0}, .situation = BS_OPPONENT_NEAREST, .my_time = 8, .mate1 = {-5, 0, 3}, .opp1 = {16, 0, 2}}, 0, {}, BH_COVER_GATE},
    {"on mate1 faster, middle, stopper ahead", {.role = ROLE_S, .self = {15, 0}, .ball = {0, 0}, .situation = BS_OPPONENT_NEAREST, .my_time = 8, .mate1 = {10, 0, 3}, .opp1 = {1, 0, 2}}, 0, {}, BH_COVER_ZONE},
    {"on mate1 faster, middle, midfielder", {.ball = {15, 0}, .situation = BS_OPPONENT_NEAREST, .my_time = 8, .mate1 = {-5, 0, 3}, .opp1 = {16, 0, 2}}, 0, {}, BH_COVER_ZONE},
    {"on mate1 faster, middle, other side", {.ball = {15, 0}, .situation = BS_OPPONENT_NEAREST, .my_time = 8, .mate1 = {20, 0, 3}, .opp1 = {16, 0, 2}}, 0, {}, BH_ATTACK_PLAYER},
    {"on mate1 faster, far, ahead", {.self = {25, 0}, .ball = {0, 0}, .situation = BS_OPPONENT_NEAREST, .my_time = 8, .mate1 = {20, 0, 3}, .opp1 = {1, 0, 2}}, 0, {}, BH_COVER_ZONE},
    {"on mate1 faster, far, ahead, tired", {.self = {25, 0}, .ball = {0, 0}, .situation = BS_OPPONENT_NEAREST, .my_time = 8, .mate1 = {20, 0, 3}, .opp1 = {1, 0, 2}, .stamina = 2000}, 0, {}, BH_SEE_BALL},
    {"on mate1 faster, far, lost, defender", {.role = ROLE_D, .self = {25, 0}, .ball = {0, 0}, .situation = BS_OPPONENT_NEAREST, .my_time = 8, .mate1 = {20, 0, 3}, .opp1 = {1, 0, 2}, .body_unknown = 1}, 0, {}, BH_COVER_ZONE},
    {"on mate1 faster, far, lost, midfielder", {.self = {25, 0}, .ball = {0, 0}, .situation = BS_OPPONENT_NEAREST, .my_time = 8, .mate1 = {20, 0, 3}, .opp1 = {1, 0, 2}, .body_unknown = 1}, 0, {}, BH_DEFENSIVE_POS},

    // opponent and teammate
    {"ot tired", {.situation = BS_OPPONENT_AND_TEAMMATE, .mate1 = {8, 2, 3}, .opp1 = {8, -2, 3}, .stamina = 2000}, 0, {}, BH_SEE_BALL},
    {"ot ball x 25, forward, mate1 first", {.role = ROLE_F, .self = {20, 0}, .ball = {25, 0}, .situation = BS_OPPONENT_AND_TEAMMATE, .mate1 = {28, 2, 3}, .opp1 = {28, -2, 4}}, 0, {}, BH_FAST_ATTACKING},
    {"ot ball x 25, forward, level", {.role = ROLE_F, .self = {20, 0}, .ball = {25, 0}, .situation = BS_OPPONENT_AND_TEAMMATE, .mate1 = {28, 2, 4}, .opp1 = {28, -2, 4}}, 0, {}, BH_OFFENSIVE_POS},
    {"ot ball x 25, midfielder", {.self = {20, 0}, .ball = {25, 0}, .situation = BS_OPPONENT_AND_TEAMMATE, .mate1 = {28, 2, 3}, .opp1 = {28, -2, 4}}, 0, {}, BH_OFFENSIVE_POS},
    {"ot no mate1", {.situation = BS_OPPONENT_AND_TEAMMATE, .opp1 = {8, -2, 3}}, 0, {}, BH_ATTACK_PLAYER},
    {"ot near, mate2 faster", {.situation = BS_OPPONENT_AND_TEAMMATE, .mate1 = {8, 2, 3}, .mate2 = {8, 4, 4}, .opp1 = {8, -2, 3}}, 0, {}, BH_COVER_ZONE},
    {"ot near, mate1 beyond the ball", {.situation = BS_OPPONENT_AND_TEAMMATE, .mate1 = {10, 0, 3}, .opp1 = {8, -2, 3}}, 0, {}, BH_ATTACK_PLAYER},
    {"ot near, mate1 across, me ahead", {.self = {5, 0}, .ball = {0, 0}, .situation = BS_OPPONENT_AND_TEAMMATE, .mate1 = {0, 10, 3}, .opp1 = {-2, 0, 3}}, 0, {}, BH_COVER_ZONE},
    {"ot near, mate1 across, lost", {.self = {5, 0}, .ball = {0, 0}, .situation = BS_OPPONENT_AND_TEAMMATE, .mate1 = {0, 10, 3}, .opp1 = {-2, 0, 3}, .body_unknown = 1}, 0, {}, BH_ATTACK_PLAYER},
    {"ot near, mate1 across, me behind", {.situation = BS_OPPONENT_AND_TEAMMATE, .mate1 = {5, -10, 3}, .opp1 = {8, -2, 3}}, 0, {}, BH_ATTACK_PLAYER},
    {"ot middle, stopper", {.role = ROLE_S, .ball = {15, 0}, .situation = BS_OPPONENT_AND_TEAMMATE, .mate1 = {18, 2, 3}, .opp1 = {18, -2, 3}}, 0, {}, BH_COVER_GATE},
    {"ot middle, defender", {.role = ROLE_D, .ball = {15, 0}, .situation = BS_OPPONENT_AND_TEAMMATE, .mate1 = {18, 2, 3}, .opp1 = {18, -2, 3}}, 0, {}, BH_COVER_ZONE},
    {"ot middle, midfielder deep", {.self = {-40, 0}, .ball = {-25, 0}, .situation = BS_OPPONENT_AND_TEAMMATE, .mate1 = {-22, 2, 3}, .opp1 = {-22, -2, 3}}, 0, {}, BH_COVER_ZONE},
    {"ot middle, midfielder", {.self = {-15, 0}, .ball = {0, 0}, .situation = BS_OPPONENT_AND_TEAMMATE, .mate1 = {3, 2, 3}, .opp1 = {3, -2, 3}}, 0, {}, BH_OFFENSIVE_POS},
    {"ot middle, forward behind", {.role = ROLE_F, .self = {-15, 0}, .ball = {0, 0}, .situation = BS_OPPONENT_AND_TEAMMATE, .mate1 = {3, 2, 3}, .opp1 = {3, -2, 3}}, 0, {}, BH_FAST_ATTACKING},
    {"ot middle, forward ahead", {.role = ROLE_F, .self = {15, 0}, .ball = {0, 0}, .situation = BS_OPPONENT_AND_TEAMMATE, .mate1 = {3, 2, 3}, .opp1 = {3, -2, 3}}, 0, {}, BH_OFFENSIVE_POS},
    {"ot far, forward behind", {.role = ROLE_F, .self = {-25, 0}, .ball = {0, 0}, .situation = BS_OPPONENT_AND_TEAMMATE, .mate1 = {3, 2, 3}, .opp1 = {3, -2, 3}}, 0, {}, BH_FAST_ATTACKING},
    {"ot far, forward ahead", {.role = ROLE_F, .self = {20, 0}, .ball = {-5, 0}, .situation = BS_OPPONENT_AND_TEAMMATE, .mate1 = {-8, 2, 3}, .opp1 = {-8, -2, 3}}, 0, {}, BH_OFFENSIVE_POS},
    {"ot far, midfielder", {.self = {-25, 0}, .ball = {0, 0}, .situation = BS_OPPONENT_AND_TEAMMATE, .mate1 = {3, 2, 3}, .opp1 = {3, -2, 3}}, 0, {}, BH_DEFENSIVE_POS},

    // goalie (Rba 10, Rbp 20)
    {"g after catch is kept", {.self = {-50, 0}, .ball = {-49.7, 0}, .goalie = 1, .ball_unseen = 1, .current = BH_GOALIE_AFTER_CATCH_BALL}, 0, {}, BH_GOALIE_AFTER_CATCH_BALL},
    {"g ball never seen", {.self = {-50, 0}, .goalie = 1, .ball_unseen = 1}, 0, {}, BH_SEARCH_BALL},
    {"g ball controllable", {.self = {-50, 0}, .ball = {-49.5, 0}, .goalie = 1}, 0, {}, BH_INTERCEPT_BALL},
    {"g first to a point in the area", {.self = {-50, 0}, .ball = {-40, 5}, .my_time = 3, .mate1 = {-35, 5, 5}, .opp1 = {-35, 8, 5}, .goalie = 1}, 0, {}, BH_INTERCEPT_BALL},
    {"g ball 25 m away beyond Rbp", {.self = {-50, 0}, .ball = {-25, 0}, .my_time = 3, .opp1 = {-24, 0, 5}, .goalie = 1}, 0, {}, BH_GOALIE_BASE_POSITION},
    {"g level with both in the area", {.self = {-50, 0}, .ball = {-38, 0}, .my_time = 4, .mate1 = {-36, 3, 5}, .opp1 = {-37, 0, 3}, .goalie = 1}, 0, {}, BH_INTERCEPT_BALL},
    {"g ball within Rba, opponent at it", {.self = {-50, 0}, .ball = {-42, 0}, .my_time = 4, .opp1 = {-41, 0, 2}, .goalie = 1}, 0, {}, BH_GOALIE_SEE_BALL},
    {"g attacker in the area", {.self = {-50, 0}, .ball = {-40, 0}, .my_time = 7, .opp1 = {-42, 3, 4}, .goalie = 1}, 0, {}, BH_GOALIE_ONE_BY_ONE},
    {"g attacker in the area, time 5", {.self = {-50, 0}, .ball = {-40, 0}, .my_time = 7, .opp1 = {-42, 3, 5}, .goalie = 1}, 0, {}, BH_GOALIE_BASE_POSITION},
    {"g attacker outside the area", {.self = {-50, 0}, .ball = {-33, 0}, .my_time = 12, .opp1 = {-35, 0, 3}, .goalie = 1}, 0, {}, BH_GOALIE_BASE_POSITION},
};

}  // namespace

// Runs the table through whichever entry point the row asks for. The checks are EXPECTs, so a
// failing row does not stop the loop and one run lists all the rows that a change has moved.
TEST(InPlayChoice, EveryRowOfTheTables)
{
    // The order of the rows carries no meaning, so one can be added to or taken out of a block
    // freely, provided it describes its whole scene by itself.
    for (const Row &r : rows) {
        // Has to overwrite whatever the row before left in the world. If something stayed behind,
        // say the goalie flag or a lost body direction, a row that does not mention it would be
        // judged under the wrong conditions.
        build_choice_scene(r.scene);
        BehaviourId got;
        if (r.given) {
            // The ratings come from the row, but the scene still counts: role, position, the
            // opponent and passable are read besides them. With passable 0.5 a pass rated 0.3
            // loses to a dribble rated 0.2.
            got = control_choice(r.values);
        } else {
            // Returns nothing to the test, so the answer is read back from the world. The goalie
            // rows take this way too and name no situation: what decides there is the goalie flag
            // together with positions and times.
            choose_in_play();
            got = world.decision.current_behaviour;
        }
        // Compares names so that a failure prints two readable behaviours instead of two numbers.
        // Two behaviours sharing one name would look equal here, so names in the behaviour table
        // have to stay distinct.
        EXPECT_STREQ(behaviour_name(got), behaviour_name(r.expected)) << r.what;
    }
}

// The choice only stores the behaviour: redecide stays as it was for the behaviour to clear.
TEST(InPlayChoice, LeavesRedecideToTheBehaviour)
{
    // Both start values are needed: 0 would reveal a choice that raises the flag, 1 a choice that
    // clears it.
    for (int redecide : {0, 1}) {
        build_choice_scene({.situation = BS_MIDDLE});
        // Set after the build, so that the value under test is the one the choice finds and not
        // one the scene brought along.
        world.decision.redecide = redecide;
        choose_in_play();
        // If the choice cleared the flag itself, a behaviour could no longer tell that it has just
        // been chosen and must start afresh.
        EXPECT_EQ(world.decision.redecide, redecide);
    }
}

// Without a current formation line the neutral one is taken.
TEST(InPlayChoice, NeutralFormationWhenNoneIsCurrent)
{
    // This scene is picked because its answer depends on the role: with the ball leaving the field
    // a forward intercepts, a midfielder takes an offensive position and a defender a defensive
    // one. The result therefore tells whose role was read.
    build_choice_scene({.role = ROLE_F, .situation = BS_MIDDLE, .leaves_field = 1});
    // With no current line the role can come from the neutral slot alone. The interception
    // expected below is the forward's answer, so that slot has to hold the scene's role too.
    world.self.current_formation = nullptr;
    choose_in_play();
    EXPECT_EQ(world.decision.current_behaviour, BH_INTERCEPT_BALL);
    // A copy, so that changing the role does not touch the formation the slot pointed to.
    // Everything but the role stays equal, which leaves the role as the one possible reason for a
    // different answer.
    Formation defender = *world.self.formations[SLOT_NEUTRAL];
    defender.role = ROLE_D;
    // The current line is still null, so the second call must look into the slot again. Moving
    // from interception to the defensive position shows that the role is read at each choice and
    // not kept from the first one.
    world.self.formations[SLOT_NEUTRAL] = &defender;
    choose_in_play();
    EXPECT_EQ(world.decision.current_behaviour, BH_DEFENSIVE_POS);
}

// The flag that the intercept leaves the field comes from this cycle's analysis only: a ball of
// unknown motion clears what an earlier prediction left, and the choice goes for the ball.
TEST(InPlayChoice, LeavingTheFieldIsThisCyclesNews)
{
    // The flag set here plays the part of an earlier prediction. Left standing, it would turn the
    // interception into the slow approach, as the table row "near, ball leaves the field" shows.
    build_choice_scene({.situation = BS_NEAR, .leaves_field = 1});
    // Without a direction of motion the ball's path cannot be predicted, so this analysis has no
    // ground to say that the ball leaves the field.
    world.field.ball.vdir = DIR_ERR;
    // Runs the real analysis instead of using the situation from the scene, because clearing the
    // old flag is its task. The result is stored by hand, since the choice reads the situation
    // from the world.
    world.field.ball_situation = analyse_ball_situation();
    // Guards the check below: under another situation an interception would prove nothing about
    // the flag.
    EXPECT_EQ(world.field.ball_situation, BS_NEAR);
    choose_in_play();
    EXPECT_EQ(world.decision.current_behaviour, BH_INTERCEPT_BALL);
}

// Whoever put the ball into play from a set play leaves it to the others until a see shows that
// another player touched it, or a new stoppage begins: touching it again after a dash is a fault,
// also when another player stands at the ball without having touched it.
TEST(InPlayChoice, SetPlayTakerLeavesTheBallToOthers)
{
    // The same kind of scene as in the big table, but with the taker mark set. Near and untired
    // the choice would normally intercept, and far and tired it would approach slowly; for the
    // taker both become an offensive position.
    struct Case {
        const char *what;
        ChoiceScene scene;
        // Behaviours that do not go for the ball pass through unchanged: the stopper who would
        // cover the zone anyway still covers it, though he is the taker.
        BehaviourId expected;
        // Stays 1 even with a player at the ball with time 0. Standing there is no proof of a
        // touch, and the choice must not drop the mark because of it.
        int still_taker;
    } cases[] = {
        {"near", {.situation = BS_NEAR}, BH_OFFENSIVE_POS, 1},
        {"at my feet", {.ball = {0.5, 0}, .situation = BS_CONTROL}, BH_OFFENSIVE_POS, 1},
        {"far and tired", {.ball = {20, 0}, .situation = BS_FAR, .stamina = 1000}, BH_OFFENSIVE_POS, 1},
        {"covering", {.role = ROLE_S, .situation = BS_OPPONENT_AND_TWO_TEAMMATES}, BH_COVER_ZONE, 1},
        {"a teammate at the ball", {.situation = BS_TEAMMATE_NEAREST, .mate1 = {5.5, 0, 0}}, BH_OFFENSIVE_POS, 1},
        {"an opponent at the ball", {.ball = {-5, 0}, .situation = BS_ME_AND_OPPONENT, .my_time = 1, .opp1 = {-5.5, 0, 0}}, BH_OFFENSIVE_POS, 1},
    };
    for (const Case &c : cases) {
        build_choice_scene(c.scene);
        // Set after the scene is built, for the same reason as redecide above: the build prepares
        // the world from its own fields.
        world.decision.set_play_taker = 1;
        choose_in_play();
        EXPECT_EQ(world.decision.current_behaviour, c.expected) << c.what;
        // The choice may read the mark but not change it; otherwise the taker would be kept off
        // for one decision and go for the ball at the next.
        EXPECT_EQ(world.decision.set_play_taker, c.still_taker) << c.what;
    }
    build_choice_scene({.situation = BS_NEAR});
    // The mark is set again because the scene was rebuilt, so that the zero expected below can
    // come from the referee's text alone.
    world.decision.set_play_taker = 1;
    HearInfo h{};
    h.sender = HEAR_REFEREE;
    // The text is copied with its closing zero, here 9 characters and 1 more, so the field must
    // hold at least 10 bytes. The longest text used further down, "goal_kick_l", needs 12.
    std::strcpy(h.text, "kick_in_r");
    handle_hear(h);
    EXPECT_EQ(world.decision.set_play_taker, 0) << "a new stoppage";
    // The same scene as the last case above, where the taker had to get open. Only the mark
    // differs now, so going for the ball shows that the mark alone held him back.
    build_choice_scene({.ball = {-5, 0}, .situation = BS_ME_AND_OPPONENT, .my_time = 1, .opp1 = {-5.5, 0, 0}});
    world.decision.set_play_taker = 0;  // the opponent touched it (object memory)
    choose_in_play();
    EXPECT_EQ(world.decision.current_behaviour, BH_INTERCEPT_BALL) << "touched by another";
    world.decision.set_play_taker = 0;
    // The scene is kept and the choice is reached through the play mode this time: in play_on the
    // dispatch must end with the same answer as the direct call.
    world.field.play_mode = PM_PLAY_ON;
    dispatch_play_mode();
    EXPECT_EQ(world.decision.current_behaviour, BH_INTERCEPT_BALL);
}

// Our goal kick stays a goal kick until the ball has left the penalty area, and touching it
// again before then is a fault as well: its taker keeps away from it meanwhile. The referee's
// play_on that ends a set play makes whoever kicked since its last text the taker; any other
// play mode is a new stoppage.
TEST(InPlayChoice, GoalKickTakerKeepsAwayUntilAnotherTouch)
{
    // The ball lies about 3.6 m from me and well inside our penalty area, whose front line is at x
    // -36, 16.5 m from the goal line at -52.5. The goal kick is therefore not yet complete.
    build_choice_scene({.self = {-45, 5}, .ball = {-42, 3}, .situation = BS_NEAR});
    // In this mode a player of the left team would normally be sent to take the kick. With the
    // mark set he must not be, as he would then touch the ball a second time.
    world.field.play_mode = PM_GOAL_KICK_L;
    world.decision.set_play_taker = TAKER_IN_PLAY;
    world.decision.redecide = 1;
    dispatch_play_mode();
    EXPECT_EQ(world.decision.current_behaviour, BH_OFFENSIVE_POS);
    // Both the mark and the play mode must outlast the decision. They change on news from outside,
    // such as a referee text, and not because the player has moved away.
    EXPECT_EQ(world.decision.set_play_taker, TAKER_IN_PLAY);
    EXPECT_EQ(world.field.play_mode, PM_GOAL_KICK_L);

    struct Case {
        int taker, kicked;
        std::vector<const char *> texts;
        int expected;
    } cases[] = {
        {TAKER_IN_PLAY, 1, {"play_on"}, TAKER_IN_PLAY},
        {TAKER_NONE, 1, {"play_on"}, TAKER_IN_PLAY},  // dribbled out of the area during our goal kick
        {TAKER_NONE, 0, {"play_on"}, TAKER_NONE},
        {TAKER_IN_PLAY, 0, {"play_on"}, TAKER_IN_PLAY},
        {TAKER_IN_PLAY, 1, {"kick_in_l"}, TAKER_NONE},
        {TAKER_IN_PLAY, 0, {"goal_kick_l"}, TAKER_NONE},  // an opponent touched it first: again
        {TAKER_IN_PLAY, 0, {"drop_ball"}, TAKER_NONE},
        {TAKER_NONE, 1, {"goal_kick_l", "play_on"}, TAKER_NONE},  // kicked before the set play
        {TAKER_NONE, 1, {"drop_ball", "play_on"}, TAKER_NONE},
    };
    // The world is not rebuilt between these cases; just the two fields below are set anew, and
    // the play mode carries on from the texts before. A new case that depends on anything else has
    // to set it itself.
    for (const Case &c : cases) {
        world.decision.set_play_taker = c.taker;
        world.decision.kicked_since_referee = c.kicked;
        for (const char *text : c.texts) {
            // A fresh, zeroed message for each text, so nothing of a longer text before it remains
            // in the buffer.
            HearInfo h{};
            h.sender = HEAR_REFEREE;
            std::strcpy(h.text, text);
            handle_hear(h);
        }
        // Checked once after the last text, so a case with two texts tests their combined effect
        // and not the state in between.
        EXPECT_EQ(world.decision.set_play_taker, c.expected) << c.texts.back() << " after " << c.texts.front();
        // Any of these texts uses up the noted kick, also a "play_on" that has just turned it into
        // the mark. Otherwise one old kick could make me the taker again at a later restart that
        // somebody else took.
        EXPECT_EQ(world.decision.kicked_since_referee, 0);
    }
}
