/*
 * Checks a set of small scanning steps against sscanf, which serves as the reference. A scan holds
 * its position and two flags while the steps run over it one after another. There are three
 * outcomes: ok means everything was read, refused means the text cannot match, and neither means
 * that the text has to go to sscanf. One test compares single steps over many texts, the other a
 * whole chain of steps with a single format.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "net/plain_scan.h"

namespace {

const char *texts[] = {
    "0",        "-0",       "+5",        "  12 ",     "\t-7)",      "123456789",  "1234567890", "-12345678",
    "-123456789", "08",     "1.0",       ".5",        "-.25",       "5.",         "7.5.2",      "1e3",
    "2E-2",     "0x1A",     "-inf",      "nan",       "-",          ".",          "",           "  ",
    "abc",      "OP 5",     "TP",        "B 1.0",     "TPX 3",      "-19.83 -21.27", "8000.00) *", "1.38778e-17",
    "123456789012345", "1234567890123456.5", "11897708130964.029", "0.000000000000000000001",
    "99999999999999999999999999999999999", "-1.00 )",
};

bool same_bits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// Each step, where it reads a text at all, reads what sscanf's directive reads: the same value
// and the same number of characters.
TEST(PlainScan, StepsReadWhatSscanfReads)
{
    // A text that a step leaves alone is not compared here; the next test fixes which forms must
    // be read and which must not.
    for (const char *t : texts) {
        SCOPED_TRACE(std::string("text \"") + t + "\"");
        {
            // Each block starts a new scan, because a step moves the position and may change the
            // flags.
            PlainScan s = plain_scan(t);
            int v = 0, w = 0, n = 0;
            plain_int(s, 9, v);
            if (s.ok) {
                // %n stores the number of characters read so far but is not counted in the result,
                // so one converted value gives 1.
                ASSERT_EQ(std::sscanf(t, "%9d%n", &w, &n), 1);
                EXPECT_EQ(v, w);
                EXPECT_EQ(s.pos - t, n);
            }
        }
        {
            PlainScan s = plain_scan(t);
            unsigned v = 0, w = 0;
            int n = 0;
            plain_unsigned(s, 9, v);
            if (s.ok) {
                ASSERT_EQ(std::sscanf(t, "%9u%n", &w, &n), 1);
                EXPECT_EQ(v, w);
                EXPECT_EQ(s.pos - t, n);
            }
        }
        {
            PlainScan s = plain_scan(t);
            // Room for two letters and the ending zero. On "TPX 3", %2s would stop inside the word
            // and leave the X, so the step must not accept it.
            char v[3] = {}, w[3] = {};
            int n = 0;
            plain_word(s, 2, v);
            if (s.ok) {
                ASSERT_EQ(std::sscanf(t, "%2s%n", w, &n), 1);
                EXPECT_STREQ(v, w);
                EXPECT_EQ(s.pos - t, n);
                EXPECT_TRUE(!*s.pos || *s.pos == ' ' || *s.pos == '\t');  // the whole word
            }
        }
        // Width 0 means no limit and is compared with plain %lf; 32 is compared with %32lf.
        for (int width : {0, 32}) {
            PlainScan s = plain_scan(t);
            double v = 0.0, w = 0.0;
            int n = 0;
            plain_real(s, width, v);
            if (s.ok) {
                ASSERT_EQ(std::sscanf(t, width ? "%32lf%n" : "%lf%n", &w, &n), 1);
                EXPECT_TRUE(same_bits(v, w)) << v << " against " << w;
                EXPECT_EQ(s.pos - t, n);
            }
        }
    }
}

// The plain forms are read without sscanf; the others are left to it, and a missing ordinary
// character is a refusal.
TEST(PlainScan, WhatItReadsAndWhatItLeaves)
{
    struct Case {
        const char *text;
        bool ok;
        bool refused;
    } cases[] = {
        {" ( 0 TP 5 -19.83 -21.27  -1.00 ", true, false},
        {" ( 0 OP 10 20.34 20.38 -1.00 ", true, false},
        {" ( 12 B 1.00 2.00 0.10 ", true, false},  // a ball block read as a player's reads the same
        {" ", false, true},
        {" [ 0 TP 5 1 2 3", false, true},
        {" ( 0 TPX 5 1 2 3", false, false},
        {" ( 0 TP 5 1e1 2 3", false, false},
        {" ( +1 TP 5 1 2 3", false, false},
        {" ( 1234567890 TP 5 1 2 3", false, false},
    };
    for (const Case &c : cases) {
        PlainScan s = plain_scan(c.text);
        int time = 0, unum = 0;
        char kind[3] = {};
        double x = 0, y = 0, z = 0;
        // The steps follow the sscanf format below one for one, with no check between them, so a
        // failure in an early step has to last until the flags are read.
        plain_space(s);
        plain_literal(s, "(");
        plain_int(s, 9, time);
        plain_word(s, 2, kind);
        plain_int(s, 9, unum);
        plain_real(s, 32, x);
        plain_real(s, 32, y);
        plain_real(s, 32, z);
        EXPECT_EQ(s.ok, c.ok) << c.text;
        EXPECT_EQ(s.refused, c.refused) << c.text;
        int st = 0, su = 0;
        char sk[3] = {};
        double sx = 0, sy = 0, sz = 0;
        int all = std::sscanf(c.text, " ( %9d %2s %9d %32lf %32lf %32lf", &st, sk, &su, &sx, &sy, &sz);
        // All six fields must agree with sscanf. In the row with B, 1.00 is split: the unum takes
        // 1, x takes .00, and y and z take 2.00 and 0.10.
        if (c.ok) {
            EXPECT_EQ(all, 6) << c.text;
            EXPECT_TRUE(time == st && unum == su && std::strcmp(kind, sk) == 0 && same_bits(x, sx) &&
                        same_bits(y, sy) && same_bits(z, sz))
                << c.text;
        }
        if (c.refused) {
            EXPECT_LT(all, 6) << c.text;
        }
    }
}

}  // namespace
