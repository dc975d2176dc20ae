// The 28 named behaviours: identity to action, name and describe function. The decision step
// runs the current behaviour through it on the alarm road.
#pragma once

#include "world/behaviour_id.h"

struct BehaviourEntry {
    BehaviourId id;
    int (*action)();
    char name[32];
    void (*describe)();
};

// The rows in table order, ended by a row whose action is nullptr. A behaviour has a row
// once its action exists.
extern const BehaviourEntry behaviour_table[];

// The table's row for a behaviour, or nullptr when it has none (yet).
const BehaviourEntry *behaviour_entry(BehaviourId id);
// The behaviour's name as traces print it; "" for BH_NONE and unknown ids.
const char *behaviour_name(BehaviourId id);
// Makes a behaviour current.
void set_behaviour(BehaviourId id);
