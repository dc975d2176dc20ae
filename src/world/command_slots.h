// One pending command per kind per cycle: body, neck, view and voice. Near the end of the alarm
// road: the decision alarm empties them, the skills place commands, agent/ sends them. The sent
// body command stays for the next sense_body, which checks it ran and predicts its effect.
#pragma once

#include "geometry/vector2.h"

enum CommandType : int {
    CMD_NONE = 0,
    CMD_MOVE = 1,
    CMD_DASH = 2,
    CMD_KICK = 3,
    CMD_TURN = 4,
    CMD_TURN_NECK = 5,
    CMD_CATCH = 6,
    CMD_CHANGE_VIEW = 7,
    CMD_SAY = 8,
};

enum ViewWidth : int { VIEW_NARROW = 0, VIEW_NORMAL = 1, VIEW_WIDE = 2 };
enum ViewQuality : int { VIEW_HIGH = 0, VIEW_LOW = 1 };

// Half the width that neck and look-at checks allow for a view width (pi/8, pi/4, pi/2).
constexpr double view_half_width(int width)
{
    return width == VIEW_NARROW ? PI / 8 : width == VIEW_WIDE ? PI / 2 : PI / 4;
}

constexpr int SAY_TEXT_SIZE = 4096;

// Angles in radians; the sender prints degrees.
struct CommandSlot {
    int type;  // CommandType; CMD_NONE = empty
    double kick_power;
    double kick_direction;
    double dash_power;
    double turn_moment;
    double neck_angle;
    double move_x;
    double move_y;
    double catch_direction;
    int view_width;
    int view_quality;
    char say_text[SAY_TEXT_SIZE];
    int sent_time;
};

struct CommandSlots {
    CommandSlot body_slot;  // move, dash, kick, turn, catch
    CommandSlot neck_slot;  // turn_neck
    CommandSlot view_slot;  // change_view
    CommandSlot say_slot;   // say
};
