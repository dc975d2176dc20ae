/*
 * Checks when text handed to label_file_append reaches the disk. The file is read back through a
 * separate stream, so a test sees only what has left the writer's buffer, and compares that with
 * all the text appended so far. The writer is a single global one: opening, flushing and closing
 * act on whichever file is current.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "init/temp_dir.h"
#include "log/label_file.h"

namespace {

std::string contents(const char *path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A 40-byte line: 4096 bytes gather after 103 of them.
std::string line_of(int i)
{
    std::string l = std::to_string(i) + "\tintercept ball\tplay_on\tnear";
    // Pads to 39 characters, and the newline makes 40. With a number of three digits the text is
    // 31 long, so nothing is cut off.
    l.resize(39, ' ');
    return l + "\n";
}

void append(const std::string &s) { label_file_append(s.data(), static_cast<int>(s.size())); }

TEST(LabelFile, WritesWholeBlocksAndTheRestAtClose)
{
    TempDir dir;
    ASSERT_EQ(label_file_open("labels.txt"), 0);
    std::string all;
    for (int i = 0; i < 102; i++) {
        all += line_of(i);
        append(line_of(i));
    }
    EXPECT_EQ(std::filesystem::file_size("labels.txt"), 0u) << "4080 bytes stay in the buffer";
    all += line_of(102);
    append(line_of(102));
    // 103 lines are 4120 bytes. The waiting 4080 go out together with the new line, not just the
    // first 4096 bytes.
    EXPECT_EQ(contents("labels.txt"), all) << "the 103rd line passes 4096 bytes: one write";
    for (int i = 103; i < 150; i++) {
        all += line_of(i);
        append(line_of(i));
    }
    // The next 47 lines are 1880 bytes, too few for another block, so the size stays at 4120 until
    // the flush.
    EXPECT_EQ(std::filesystem::file_size("labels.txt"), 103u * 40u);
    label_file_flush();
    EXPECT_EQ(contents("labels.txt"), all);
    // A flush leaves the file open, so this line is accepted and written by the close.
    append(line_of(150));
    all += line_of(150);
    label_file_close();
    EXPECT_EQ(contents("labels.txt"), all);
    EXPECT_FALSE(label_file_is_open());
    append(line_of(151));  // closed: dropped
    EXPECT_EQ(contents("labels.txt"), all);
}

TEST(LabelFile, LongTextsAndReopening)
{
    TempDir dir;
    ASSERT_EQ(label_file_open("labels.txt"), 0);
    append("first\n");
    std::string big(9000, 'x');  // larger than the buffer: written straight after what waits
    append(big);
    EXPECT_EQ(contents("labels.txt"), "first\n" + big);
    append("last\n");
    ASSERT_EQ(label_file_open("other.txt"), 0) << "opening another file closes the first";
    EXPECT_EQ(contents("labels.txt"), "first\n" + big + "last\n");
    append("again\n");
    label_file_close();
    // The file held "again" from before, so an empty result shows that opening truncates it.
    ASSERT_EQ(label_file_open("other.txt"), 0) << "a file opened again starts empty";
    label_file_close();
    EXPECT_EQ(contents("other.txt"), "");

    EXPECT_EQ(label_file_open("no/such/dir/labels.txt"), 1);
    EXPECT_FALSE(label_file_is_open());
    // After a failed open the text is dropped; the call only has to return.
    append("nowhere\n");
}

}  // namespace
