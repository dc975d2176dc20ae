// The behaviour label file: a side file of short text lines, gathered in a static buffer and
// written in blocks of a few kilobytes (and at exit), so the cycle neither allocates nor makes a
// system call for each line. Opened at start-up, written from the alarm road.
#pragma once

// Opens (creates or empties) the file and arranges the last block's write at exit; 0 opened,
// 1 not opened (the file stays closed and lines are dropped).
int label_file_open(const char *path);
// Whether a label file is open.
bool label_file_is_open();
// Appends n bytes; writes the buffer out once it holds a block. Nothing when no file is open.
void label_file_append(const char *text, int n);
// Writes out what the buffer holds.
void label_file_flush();
// Writes out the buffer and closes the file.
void label_file_close();
