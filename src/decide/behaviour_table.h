// The 28 named behaviours: identity to action, name and describe function.
#pragma once

#include "world/behaviour_id.h"

struct BehaviourEntry {
    BehaviourId id;
    int (*action)();
    char name[32];
    void (*describe)();
};

// The table's row for a behaviour, or nullptr when it has none (yet).
const BehaviourEntry *behaviour_entry(BehaviourId id);
// Makes a behaviour current.
void set_behaviour(BehaviourId id);
