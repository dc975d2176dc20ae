/*
 * Reads text step by step through a PlainScan that the caller passes to one function after
 * another. A step that fails clears ok and every later step then returns at once, so a chain can
 * run through and be checked once at its end. A step writes its output only when it succeeds, so a
 * stopped chain leaves the outputs of its earlier steps filled. plain_real takes its value from
 * plain_decimal, which keeps no state and can also be called alone.
 */
#include "net/plain_scan.h"

#include <cstdlib>
#include <cstring>

namespace {

// Powers of ten a double holds exactly.
constexpr double EXACT_TENS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The longest plain decimal read: longer ones go to strtod through a copy of this size.
constexpr int MAX_PLAIN = 64;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool digit(char c) { return c >= '0' && c <= '9'; }

void skip_blanks(PlainScan &s)
{
    while (blank(*s.pos))
        ++s.pos;
}

}  // namespace

PlainScan plain_scan(const char *text) { return {text, text != nullptr, false}; }

void plain_space(PlainScan &s)
{
    if (s.ok)
        skip_blanks(s);
}

void plain_literal(PlainScan &s, const char *text)
{
    if (!s.ok)
        return;
    std::size_t n = std::strlen(text);
    // The comparison ends at the text's zero byte, so a text that is too short counts as a
    // mismatch.
    if (std::strncmp(s.pos, text, n) != 0) {
        s.ok = false;
        s.refused = true;
        return;
    }
    s.pos += n;
}

void plain_int(PlainScan &s, int width, int &out)
{
    if (!s.ok)
        return;
    skip_blanks(s);
    const char *p = s.pos;
    bool negative = *p == '-';
    if (negative)
        ++p;
    int value = 0;
    int digits = 0;
    // The sign counts towards the width: at width 3, "-12" is read whole, while "-123" leaves a
    // digit over and stops the reader. Nine digits at most keep value within int.
    while (digit(*p) && (p - s.pos) < width) {
        value = value * 10 + (*p - '0');
        ++digits;
        ++p;
    }
    // Nothing read, a '+', or digits beyond the width: sscanf's own business.
    if (digits == 0 || digit(*p) || width > 9) {
        s.ok = false;
        return;
    }
    out = negative ? -value : value;
    s.pos = p;
}

void plain_unsigned(PlainScan &s, int width, unsigned &out)
{
    if (!s.ok)
        return;
    skip_blanks(s);
    if (*s.pos == '-') {
        s.ok = false;
        return;
    }
    int v = 0;
    plain_int(s, width, v);
    if (s.ok)
        out = static_cast<unsigned>(v);
}

void plain_word(PlainScan &s, int width, char *out)
{
    if (!s.ok)
        return;
    skip_blanks(s);
    int n = 0;
    while (s.pos[n] && !blank(s.pos[n]) && n < width)
        ++n;
    if (n == 0 || (s.pos[n] && !blank(s.pos[n]))) {
        s.ok = false;
        return;
    }
    std::memcpy(out, s.pos, static_cast<std::size_t>(n));
    out[n] = '\0';
    s.pos += n;
}

void plain_real(PlainScan &s, int width, double &out)
{
    if (!s.ok)
        return;
    // plain_decimal skips no blanks, and the width counts from the first character after them.
    skip_blanks(s);
    const char *end = nullptr;
    double v = 0.0;
    // A second point, or a number as long as the width, is left to sscanf.
    if (!plain_decimal(s.pos, v, &end) || *end == '.' || (width > 0 && end - s.pos >= width)) {
        s.ok = false;
        return;
    }
    out = v;
    s.pos = end;
}

bool plain_decimal(const char *s, double &out, const char **end)
{
    const char *p = s;
    bool negative = *p == '-';
    if (negative)
        ++p;
    long long digits = 0;
    int count = 0;
    int scale = 0;
    bool point = false;
    for (;; ++p) {
        char c = *p;
        if (digit(c)) {
            // Digits past the 18th are counted but not added, which keeps the sum within long
            // long; such long numbers go to strtod.
            if (count < 18)
                digits = digits * 10 + (c - '0');
            ++count;
            // Counts the digits after the point: "-12.5" gives digits 125 and scale 1, so 125 /
            // 10, then negated.
            scale += point;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    char stop = *p;
    if (count == 0 || stop == 'e' || stop == 'E' || stop == 'x' || stop == 'X' || p - s >= MAX_PLAIN)
        return false;
    double v;
    if (count <= 15) {
        // An exact integer over an exact power of ten: one rounding, the correctly rounded value.
        v = static_cast<double>(digits) / EXACT_TENS[scale];
        // Negating the double, not the integer, keeps the sign of "-0".
        if (negative)
            v = -v;
    } else {
        char copy[MAX_PLAIN + 1];
        std::size_t n = static_cast<std::size_t>(p - s);
        std::memcpy(copy, s, n);
        copy[n] = '\0';
        v = std::strtod(copy, nullptr);
    }
    out = v;
    if (end)
        *end = p;
    return true;
}
