// Pass announcements: composing "Passing" and "Before pass" says, and reading teammates' ones.
#pragma once

int announce_pass(int fresh);
int announce_before_pass();
// 1 when the text (after the '?') was this kind of message.
int read_passing(const char *text, double direction);
int read_before_pass(const char *text, double direction);
