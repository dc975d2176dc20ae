// One server message as plain numbers: see, hear or sense_body, as the parser hands it to the
// world on the receive road. Directions in degrees, as sent.
#pragma once

#include <array>

enum SensorKind : int { SENSOR_SEE = 0, SENSOR_HEAR = 1, SENSOR_SENSE_BODY = 2 };

enum SeeObjectKind : int {
    OBJ_NONE = 0,
    OBJ_BALL = 1,
    OBJ_PLAYER = 2,
    OBJ_GOAL = 3,
    OBJ_FLAG = 4,
    OBJ_LINE = 5,
};

// Markers of values a see entry does not give.
constexpr double SEE_NO_DIST = 1000.0;  // distance and change places
constexpr double SEE_NO_DIR = 3600.0;   // direction places

constexpr int SEE_MAX_OBJECTS = 82;

struct SeeObject {
    int kind;        // SeeObjectKind
    int identified;  // 1 named in lower case, 0 upper case (too far)
    int detail;      // player: team 1 own, -1 other, 0 not given; goal: 1 l, 2 r; flag: landmark
                     // key (53 unknown); line: 1 l, 2 t, 3 b, 4 r
    int unum;        // players: -1 when not given
    int goalie;      // players
    double distance;          // or the direction (degrees) when it is the only number
    double direction;         // degrees, as sent
    double distance_change;
    double direction_change;
    double body_direction;    // degrees
    double head_direction;    // degrees
};

struct SeeInfo {
    int time;
    int count;
    std::array<SeeObject, SEE_MAX_OBJECTS> objects;
};

enum HearSender : int { HEAR_SELF = 0, HEAR_REFEREE = 1, HEAR_PLAYER = 2 };

constexpr int HEAR_TEXT_SIZE = 4097;

struct HearInfo {
    int time;
    int sender;        // HearSender
    double direction;  // degrees, players only
    char text[HEAR_TEXT_SIZE];
};

struct SenseBodyInfo {
    int time;
    int view_quality;  // 0 high, 1 low
    int view_width;    // 0 narrow, 1 normal, 2 wide
    double stamina;
    double effort;
    double speed;
    double speed_direction;  // degrees
    double head_angle;       // degrees
    int kick_count;          // -1 when absent
    int dash_count;
    int turn_count;
    int say_count;
    int catch_count;
    int turn_neck_count;
};

struct SensorRecord {
    int kind;  // SensorKind
    union {
        SeeInfo see;
        HearInfo hear;
        SenseBodyInfo sense_body;
    };
};
