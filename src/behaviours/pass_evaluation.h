// Rating every teammate as a receiver and choosing the PassPlan.
#pragma once

#include <array>

#include "geometry/vector2.h"
#include "world/world_state.h"

double choose_pass();
double evaluate_receiver(int i, PassPlan &plan);
double rate_pass_point(PolarVector point, PolarVector receiver, double run);
double pass_end_speed(PolarVector target, PolarVector receiver, int age);
PolarVector lead_point(double x, double y);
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

struct PassWeights {
    double safety;
    double lane;
    double progress;
    double distance;
};

// The score weights for a passer of this role (PlayerRole) standing at global x.
PassWeights pass_role_weights(int role, double x);
