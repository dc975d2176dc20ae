// The field's flags: names as the see message gives them and coordinates for the left team; the
// parser keys them, the self-localisation on the receive road places them.
#pragma once

#include <array>
#include <string_view>

constexpr int LANDMARK_COUNT = 54;
constexpr int LANDMARK_UNKNOWN = 53;

struct LandmarkRow {
    std::string_view name;  // the words after "f"
    int key;                // equals the row number
    double x;
    double y;
};

extern const std::array<LandmarkRow, LANDMARK_COUNT> landmark_table;

// Key of the flag named exactly `name`, or LANDMARK_UNKNOWN.
int landmark_key(std::string_view name);
