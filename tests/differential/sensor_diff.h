// What a client is told, compared field by field between two servers: sense_body, see and hear
// within the quantisation the protocol applies, everything else word for word.
#pragma once

#include <string>
#include <vector>

#include "scene_runner.h"

// One object of a see: its name as written ("f c", "b", "p \"Left\" 2 goalie", "l t", "F") and
// its numbers.
struct SeenObject {
    std::string name;
    std::vector<double> values;
};

// The objects of a see, in their order; false when it does not parse.
bool parse_see(const std::string &text, int &time, std::vector<SeenObject> &objects);

// The differences between two records of the same client and scene, each a line naming the
// cycle and the field; `a_name` and `b_name` label the two servers. `cone` is the view cone in
// degrees (objects that only one server shows near its edge are not a difference).
std::vector<std::string> compare_records(const ClientRecord &a, const ClientRecord &b, const char *a_name,
                                         const char *b_name, double cone);
