// Rating every teammate as a receiver and choosing the PassPlan, for the choice in play and the
// pass behaviours on the alarm road. Scores 0..1; points relative to the body unless named field.
#pragma once

#include <array>

#include "geometry/vector2.h"
#include "world/world_state.h"

// The best score over every teammate; writes world.pass_plan (valid 0 when none scores).
double choose_pass();
// The score of world.field.mates[i] as receiver, plan filled for the best point: at him, near
// him, or the lead point of a through ball. 0 when he is offside or out of reach.
double evaluate_receiver(int i, PassPlan &plan);
// The score of a pass to point for the receiver there, who runs `run` metres to it; 0 for a
// point off the field, in the own penalty area, too near or beyond any kick.
double rate_pass_point(PolarVector point, PolarVector receiver, double run);
// The ball speed (metres per cycle) wanted at target for a receiver seen `age` cycles ago;
// never below player_speed_max * player_decay.
double pass_end_speed(PolarVector target, PolarVector receiver, int age);
// Where a through ball sends a runner at field (x, y): forward to x 36 at most (47 from x 36
// on), and out toward the touchline on its side.
PolarVector lead_point(double x, double y);
// 1 when no opponent stands in the corridor from field (x, y) forward to lead_x.
int corridor_clear(double x, double y, double lead_x);
// The nearest opponent in the lane from the receiver at t to the point q, or none.
PlayerState *pass_lane_opponent(PolarVector t, PolarVector q);

// The pass value weighed by the choice in play: the best score of choose_pass.
double pass_value();

// One row of the zone table: the passer's zone and the target's zone (x1, y1, x2, y2, edges
// included) and the weight added to a pass between them; a row with a non-zero end marker
// closes the table.
struct PassZoneRow {
    std::array<double, 4> passer;
    std::array<double, 4> target;
    double weight;
    int end;
};

constexpr int PASS_ZONE_ROWS = 58;
extern const std::array<PassZoneRow, PASS_ZONE_ROWS + 1> pass_zone_table;

// Weight of the first row whose zones hold passer and target; 0 when none does. *row (if
// given) is the row's index, or -1.
double pass_zone_weight(Vector2 passer, Vector2 target, int *row = nullptr);

// How much each part of a pass's score counts.
struct PassWeights {
    double safety;
    double lane;
    double progress;
    double distance;
};

// The score weights for a passer of this role (PlayerRole) standing at global x.
PassWeights pass_role_weights(int role, double x);
