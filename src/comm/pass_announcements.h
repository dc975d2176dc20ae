// Pass announcements: composing "Passing" and "Before pass" says on the alarm road, and reading
// teammates' ones on the receive road (through the referee's hear handling).
#pragma once

// "Passing" about world.pass_exec, with the ball as my kick in the body slot sends it (fresh,
// repeated by the next two decision steps) or as it rolls now. 1 placed in the say slot, 0 not.
int announce_pass(int fresh);
// "Before pass" about world.pass_plan; 0 without a valid plan or when the say is refused.
int announce_before_pass();
// 1 when the text (after the '?') was this kind of message. They write world.heard, the passer's
// record and a newer heard ball, and may make "receive pass", "run for on go", "fast attacking"
// or "search ball" current. The hear direction is not used.
int read_passing(const char *text, double direction);
int read_before_pass(const char *text, double direction);
