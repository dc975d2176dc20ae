/*
 * Checks the limit on repeated messages, and that writing a message never holds up the program.
 * The tests replace the clock in the global diagnostics with one they set by hand, capture what
 * reaches a descriptor and compare it with the counters kept for each kind of message. SetUp and
 * TearDown reset those counters, so no test sees another's.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "log/diagnostics.h"
#include "support/fd_capture.h"

namespace {

long fake_now;
long fake_clock() { return fake_now; }

class DiagnosticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock pointer is global too, so TearDown has to put monotonic_ms back for code that
        // runs later.
        diagnostics.clock_ms = fake_clock;
        reset_diagnostics();
        fake_now = 50000;
    }
    void TearDown() override
    {
        diagnostics.clock_ms = monotonic_ms;
        reset_diagnostics();
    }
};

}  // namespace

TEST_F(DiagnosticsTest, FirstLinesInFullThenOneASecondWithWhatWasLeftOut)
{
    // Five lines pass at once, then one for each 1000 ms since the last one written. The three
    // left out at 50000, 50400 and 50999 are announced at 51000; the one at 51500 is announced at
    // 52000.
    struct Step {
        long at_ms;
        const char *wanted;  // what reaches the output; "" for a line left out
    } steps[] = {
        {50000, "bad\n"}, {50000, "bad\n"}, {50000, "bad\n"}, {50000, "bad\n"}, {50000, "bad\n"},
        {50000, ""},      {50400, ""},      {50999, ""},
        {51000, "bad\n(3 more of these left out)\n"},
        {51500, ""},
        {52000, "bad\n(1 more of these left out)\n"},
        {60000, "bad\n"},  // nothing left out since the last: no count
    };
    for (const Step &s : steps) {
        fake_now = s.at_ms;
        std::string out = capture_fd(STDOUT_FILENO, [] { report_bad_input(DIAG_SEE_REJECTED, 1, "bad\n"); });
        EXPECT_EQ(out, s.wanted) << "at " << s.at_ms;
    }
    const DiagnosticKindCount &k = diagnostics.kinds[DIAG_SEE_REJECTED];
    EXPECT_EQ(k.count, std::size(steps));
    EXPECT_EQ(k.written, 8u);
    // A running total, 3 + 1, which is not cleared when a count is printed.
    EXPECT_EQ(k.left_out, 4u);
}

TEST_F(DiagnosticsTest, EachKindHasItsOwnLimit)
{
    std::string out = capture_fd(STDERR_FILENO, [] {
        // The clock stands still during the loop, so 5 of the 20 calls are written and 15 left
        // out. The other kind still gets its line through.
        for (int i = 0; i < 20; ++i)
            report_bad_input(DIAG_SENSE_BODY_REJECTED, 2, "s\n");
        report_bad_input(DIAG_RECEIVE_WARNING, 2, "w\n");
    });
    EXPECT_EQ(out, "s\ns\ns\ns\ns\nw\n");
    EXPECT_EQ(diagnostics.kinds[DIAG_SENSE_BODY_REJECTED].count, 20u);
    EXPECT_EQ(diagnostics.kinds[DIAG_SENSE_BODY_REJECTED].left_out, 15u);
    EXPECT_EQ(diagnostics.kinds[DIAG_RECEIVE_WARNING].count, 1u);
    EXPECT_EQ(diagnostics.kinds[DIAG_SEE_REJECTED].count, 0u);
}

// A pipe nobody reads: a line finds no room, is dropped and counted, and the write returns.
TEST_F(DiagnosticsTest, FullPipeDropsTheLineInsteadOfBlocking)
{
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    // Without this the filling loop would block on the full pipe instead of ending with a failed
    // write.
    fcntl(p[1], F_SETFL, O_NONBLOCK);
    std::string block(4096, 'x');
    while (write(p[1], block.data(), block.size()) > 0) {
    }
    fcntl(p[1], F_SETFL, 0);  // the descriptor itself blocks again, as an inherited one would
    int saved = dup(STDERR_FILENO);
    dup2(p[1], STDERR_FILENO);
    // The results are kept and checked after standard error is restored, so that it does not stay
    // redirected if a check fails.
    int plain = diagnostic_write(2, "lost\n", 5);
    // The deadline comes from the real clock, because the fake one never advances by itself.
    int waited = diagnostic_write_until(2, "lost too\n", 9, monotonic_ms() + 20);
    int limited = report_bad_input(DIAG_RECEIVE_WARNING, 2, "and this\n");
    dup2(saved, STDERR_FILENO);
    close(saved);
    EXPECT_EQ(plain, 0);
    EXPECT_EQ(waited, 0);
    EXPECT_EQ(limited, 0);
    EXPECT_EQ(diagnostics.dropped_lines, 3u);
    EXPECT_EQ(diagnostics.kinds[DIAG_RECEIVE_WARNING].written, 1u) << "handed over, though lost";
    close(p[0]);
    close(p[1]);
}
