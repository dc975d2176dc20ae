// Checks of the world record that every scenario step must pass.
#pragma once

#include <string>

// The violated list invariants as text, "" when none. after_see adds what holds once a see has
// been folded in: no unknown-team records, no repeated numbers, a forgotten ball's direction of
// motion unknown.
std::string world_invariant_violations(bool after_see);
