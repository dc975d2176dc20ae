// A reader for the plain forms in which the server and the team write numbers and words, step by
// step as sscanf's directives read them, and with the values sscanf and strtod give. A step that
// meets any other form (an exponent, hexadecimal, a word or number as long as its width, a sign
// the plain form does not have) stops the reader, and the caller hands the text to sscanf.
// Used on the receive road, where sscanf's reading of the format cost more than the numbers.
#pragma once

struct PlainScan {
    const char *pos;  // the next character to read
    bool ok;          // false once a step met a form it does not read
    bool refused;     // an ordinary character did not come: sscanf stops there too, short of the end
};

// Starts reading at text.
PlainScan plain_scan(const char *text);

// A blank in a format: skips any blanks, also none.
void plain_space(PlainScan &s);
// Ordinary characters of a format (no blanks): each must come as it stands, else the text is
// refused.
void plain_literal(PlainScan &s, const char *text);
// "%<width>d" for width 1 to 9: optional '-' and digits, after any blanks.
void plain_int(PlainScan &s, int width, int &out);
// "%<width>u" for width 1 to 9: digits only, after any blanks.
void plain_unsigned(PlainScan &s, int width, unsigned &out);
// "%<width>s": up to width non-blank characters (a longer word stops the reader) into out,
// which holds width + 1.
void plain_word(PlainScan &s, int width, char *out);
// "%<width>lf" (width 0: "%lf"): optional '-', digits and a decimal point, after any blanks.
void plain_real(PlainScan &s, int width, double &out);

// The value strtod gives for the plain decimal at s ("-12.5", "0.03", "7."); false (out
// unchanged) when s does not start with one, or one followed by an exponent or 'x'. *end (if
// given) gets the first character after it.
bool plain_decimal(const char *s, double &out, const char **end);
