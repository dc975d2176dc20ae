/*
 * Drives the see timing by hand and counts the messages that reach one player. The tests call
 * visual_tick for the slots that is_visual_tick picks, or after_step in place of a real step, on a
 * Server that points at the fixture's pitch. A player with synch_see gets its sees from after_step
 * and none from the visual ticks.
 */
#include "server_loop.h"

#include <gtest/gtest.h>

#include "pitch_fixture.h"

namespace pitch {
namespace {

// Sees over 30 cycles (300 tenths of a step) for each view mode.
TEST(SeeSchedule, ViewWidthAndQualitySetHowOftenSeesCome) {
  // Of 80 ticks, narrow high uses every second one (40) and wide high every eighth (10). Low
  // quality doubles the rate.
  struct Case {
    ViewWidth width;
    bool low;
    int sees;
  } cases[] = {
      {ViewWidth::Narrow, false, 40}, {ViewWidth::Normal, false, 20}, {ViewWidth::Wide, false, 10},
      {ViewWidth::Narrow, true, 80},  {ViewWidth::Normal, true, 40},  {ViewWidth::Wide, true, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.width) << (c.low ? " low" : " high"));
    PitchFixture f;
    int i = f.add(kLeft, 1, {-10, 0});
    f.p.players[i].width = c.width;
    f.p.players[i].low_quality = c.low;
    Server s;
    s.pitch = &f.p;
    int ticks = 0;
    for (long slot = 1; slot <= 300; ++slot)
      if (is_visual_tick(slot)) ++ticks, visual_tick(s);
    EXPECT_EQ(ticks, 80);  // 8 ticks every 3 steps
    int sees = 0;
    for (const std::string& t : f.texts_to(i)) sees += t.rfind("(see ", 0) == 0;
    EXPECT_EQ(sees, c.sees);
  }
}

TEST(SeeSchedule, SynchSeeComesRightAfterTheStep) {
  PitchFixture f;
  int i = f.add(kLeft, 1, {-10, 0});
  f.p.players[i].synch_see = true;
  f.p.players[i].width = ViewWidth::Normal;  // every second cycle
  Server s;
  s.pitch = &f.p;
  for (long slot = 1; slot <= 300; ++slot)
    if (is_visual_tick(slot)) visual_tick(s);
  EXPECT_TRUE(f.texts_to(i).empty());
  for (int k = 0; k < 6; ++k) after_step(s);
  std::vector<std::string> t = f.texts_to(i);
  int sees = 0;
  for (const std::string& m : t) sees += m.rfind("(see ", 0) == 0;
  // Six steps at every second cycle give 3 sees.
  EXPECT_EQ(sees, 3);
  EXPECT_EQ(t.size(), 9u);  // and a sense_body each step
}

}  // namespace
}  // namespace pitch
