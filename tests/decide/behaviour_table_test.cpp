#include <gtest/gtest.h>

#include <cstring>

#include "decide/behaviour_table.h"

TEST(BehaviourTable, NamesAndRowsInTableOrder)
{
    struct Case {
        BehaviourId id;
        const char *name;
    };
    const Case cases[] = {
        {BH_GOALIE_BASE_POSITION, "goalie base position"},
        {BH_PASS_TO_STD_CENTER, "pass to std center"},
        {BH_SEARCH_BALL, "search ball"},
        {BH_OBSERVING_2, "observing_2"},
        {BH_INIT_POSITION, "init_position"},
        {BH_SEE_BALL, "see ball"},
        {BH_NONE, ""},
        {BEHAVIOUR_COUNT, ""},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(behaviour_name(c.id), c.name) << c.id;

    // Every row names its behaviour as the list does, rows keep the list's order, and a
    // behaviour is found by its identity.
    int last = BH_NONE;
    for (const BehaviourEntry *e = behaviour_table; e->action; e++) {
        EXPECT_GT(e->id, last);
        last = e->id;
        EXPECT_STREQ(e->name, behaviour_name(e->id));
        EXPECT_EQ(behaviour_entry(e->id), e);
    }
    EXPECT_EQ(behaviour_entry(BH_NONE), nullptr);
}
