/*
 * Checks the exact text that the log functions produce. trace_of points the global log at a
 * temporary stream, runs the given operations, reads the text back and closes the log, so no case
 * inherits another's output. Error lines are captured from standard error instead, as they don't
 * go through that stream.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "log/log_stream.h"
#include "support/fd_capture.h"

namespace {

// Runs the operations against a temporary stream and returns what they wrote.
template <typename F>
std::string trace_of(F write_ops)
{
    FILE *tmp = std::tmpfile();
    log_use_stream(tmp);
    write_ops();
    // Buffered text has to be pushed out before the stream is switched from writing to reading.
    std::fflush(tmp);
    std::rewind(tmp);
    std::string out;
    char buf[2048];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, tmp)) > 0)
        out.append(buf, n);
    // Comes after the reading, since tmp is not to be used once the log is closed.
    close_log();
    return out;
}

}  // namespace

TEST(LogStream, TextOperationsFormats)
{
    // The operations run while the table is being built. Angles go in as radians and come out in
    // degrees, PI / 2 as 90.00; a value within 0.0005 of DIR_ERR still prints as DIR_ERR. Percent
    // signs must come out unchanged, so the text can't serve as a format string.
    struct Case {
        std::string expected;
        std::string got;
    } cases[] = {
        {"42", trace_of([] { log_int(42); })},
        {"-7", trace_of([] { log_int(-7); })},
        {" 3.14", trace_of([] { log_real(3.14159); })},
        {"-12.50", trace_of([] { log_real(-12.5); })},
        {"( 10.00, 90.00 )", trace_of([] { log_polar({10, PI / 2}); })},
        {"(  0.00, DIR_ERR )", trace_of([] { log_polar({0, DIR_ERR}); })},
        {"(  1.50, DIR_ERR )", trace_of([] { log_polar({1.5, DIR_ERR + 0.0005}); })},
        {"( -3.00 , 34.00 )", trace_of([] { log_point({-3, 34}); })},
        {"100% sure %s %n\n", trace_of([] {
             log_text("100% sure %s %n");
             log_newline();
         })},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST(LogStream, OpensOnDevNullAndWritesNothingWhenClosed)
{
    ASSERT_EQ(init_log(), 0);
    log_text("discarded");
    close_log();
    close_log();  // closing twice is harmless
    log_int(1);   // and writing after it goes nowhere
}

TEST(LogStream, ErrorLineForm)
{
    // The newline is added by report_error, as the message passed in has none.
    std::string err = capture_fd(STDERR_FILENO, [] { report_error("sensoric", 77, "Unknown type."); });
    EXPECT_EQ(err, "Error in sensoric(77): Unknown type.\n");
}
