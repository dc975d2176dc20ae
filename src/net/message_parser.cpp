/*
 * Parses the server's see, hear and sense_body messages into a SensorRecord. parse_message reads
 * the first word and hands the text to one scanner; the scanners split it with next_element, which
 * writes terminators into the text, so a message can be parsed only once. Numbers are tried with
 * the plain scanner first and the C library second. The result is 1 for an accepted message and 0
 * for a rejected one, whose record may already be partly overwritten.
 */
#include "net/message_parser.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "log/diagnostics.h"
#include "net/landmarks.h"
#include "net/plain_scan.h"

namespace {

constexpr int MAX_QUOTED_TEAM = 125;  // longest team name that still fits the quoted buffer

// A decimal integer clamped to int; false (out unchanged) when nothing converts, so a failed
// scan keeps the old value.
bool scan_int(const char *s, int &out)
{
    char *end;
    // strtol stops at the first character that is no digit, so "42)" gives 42 and the closing
    // bracket need not be cut off first.
    long v = std::strtol(s, &end, 10);
    if (end == s)
        return false;
    out = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
    return true;
}

int to_int(const char *s)
{
    // scan_int leaves v alone when nothing converts, so such text reads as 0.
    int v = 0;
    scan_int(s, v);
    return v;
}

// What strtod gives for the number at s; the plain decimals the server writes are read without it.
double to_real(const char *s)
{
    double v;
    if (plain_decimal(s, v, nullptr))
        return v;
    return std::strtod(s, nullptr);
}

// Skips the leading words of a message ("see" and the time, ...) from just after its '('.
// Returns where the first list element starts, or nullptr; words[i] gets each skipped word.
char *skip_words(char *text, int count, char **words)
{
    char *pos = text[0] == '(' ? text + 1 : text;
    for (int i = 0; i < count; ++i) {
        // The message ended early: the words still wanted become nullptr, and callers must test
        // them. The last word present is still delivered, so "(see 12)" gives both words and no
        // elements.
        if (!pos) {
            words[i] = nullptr;
            continue;
        }
        words[i] = pos;
        pos = next_element(pos);
    }
    return pos;
}

void clear_object(SeeObject &obj)
{
    // Slots are used again from message to message. What an element leaves out must show as a
    // missing-value marker, not as the number of an earlier object.
    obj = SeeObject{};
    obj.distance = SEE_NO_DIST;
    obj.direction = SEE_NO_DIR;
    obj.distance_change = SEE_NO_DIST;
    obj.direction_change = SEE_NO_DIST;
    obj.body_direction = SEE_NO_DIR;
    obj.head_direction = SEE_NO_DIR;
}

void read_numbers(char *pos, SeeObject &obj)
{
    // Numbers are matched by position alone: an element with two sets distance and direction, and
    // the other four keep their markers.
    double *places[] = {&obj.distance,         &obj.direction,      &obj.distance_change,
                        &obj.direction_change, &obj.body_direction, &obj.head_direction};
    for (double *place : places) {
        if (!pos)
            return;
        char *number = pos;
        pos = next_element(pos);
        *place = to_real(number);
    }
}

// The word that follows in a name list (cut off), or nullptr.
char *next_word(char *&pos)
{
    if (!pos)
        return nullptr;
    char *word = pos;
    pos = next_element(pos);
    return word;
}

// Fills obj from a name list without its '(' ("p \"Team\" 3 goalie)"); false for an unknown name.
bool classify(char *names, SeeObject &obj, const char *quoted_team)
{
    char *rest = names;
    char *word = next_word(rest);
    // The kind is a word of exactly one letter. A small letter names an identified object; a
    // capital gives the kind only, so nothing after it is read.
    if (!word || !word[0] || word[1])
        return false;
    switch (word[0]) {
    case 'b':
    case 'B':
        obj.kind = OBJ_BALL;
        obj.identified = word[0] == 'b';
        return true;
    case 'p':
    case 'P':
        obj.kind = OBJ_PLAYER;
        obj.identified = word[0] == 'p';
        // Stays -1 when the message gives no shirt number.
        obj.unum = -1;
        if (word[0] == 'P')
            return true;
        // detail is 1 for our team, -1 for another and 0 when no team is named. The message's team
        // word keeps its quotes, which is why quoted_team has them too.
        if (char *team = next_word(rest))
            obj.detail = std::strcmp(team, quoted_team) == 0 ? 1 : -1;
        if (char *unum = next_word(rest))
            obj.unum = to_int(unum);
        if (char *marker = next_word(rest))
            obj.goalie = std::strcmp(marker, "goalie") == 0;
        return true;
    case 'g':
    case 'G':
        obj.kind = OBJ_GOAL;
        obj.identified = word[0] == 'g';
        if (char *side = word[0] == 'g' ? next_word(rest) : nullptr)
            obj.detail = side[0] == 'l' ? 1 : side[0] == 'r' ? 2 : 0;
        return true;
    case 'f':
    case 'F':
        obj.kind = OBJ_FLAG;
        obj.identified = word[0] == 'f';
        obj.detail = LANDMARK_UNKNOWN;
        if (word[0] == 'f' && rest) {
            // Flag names contain blanks, so the rest up to the bracket is taken whole instead of
            // word by word: "f g l t)" looks up "g l t", key 13.
            std::string_view name(rest, std::strcspn(rest, ")"));
            obj.detail = landmark_key(name);
        }
        return true;
    case 'l':
    case 'L':
        obj.kind = OBJ_LINE;
        obj.identified = word[0] == 'l';
        if (char *side = word[0] == 'l' ? next_word(rest) : nullptr) {
            switch (side[0]) {
            case 'l': obj.detail = 1; break;
            case 't': obj.detail = 2; break;
            case 'b': obj.detail = 3; break;
            case 'r': obj.detail = 4; break;
            default: break;
            }
        }
        return true;
    default:
        return false;
    }
}

// "%lf %lf" read without sscanf: true with both values set, false with neither.
bool two_reals(const char *text, double &a, double &b)
{
    // Read into locals first, so a failed scan leaves the caller's values as they were for the
    // sscanf that follows.
    PlainScan s = plain_scan(text);
    double x = 0.0, y = 0.0;
    plain_real(s, 0, x);
    plain_space(s);
    plain_real(s, 0, y);
    if (!s.ok)
        return false;
    a = x;
    b = y;
    return true;
}

void miss_object() { report_bad_input(DIAG_SEE_REJECTED, 1, "scan_visual_info: miss obj\n"); }

// "Illegal sense_body info:(name rest" with name and rest cut to DIAG_ECHO_MAX characters in
// all: a flood of long elements must not become a flood of bytes.
void illegal_sense_body(const char *name, const char *rest)
{
    // The fixed text takes 30 characters and the echo at most 120, so the line and its terminator
    // fit.
    char line[32 + 2 * DIAG_ECHO_MAX];
    int name_len = static_cast<int>(std::strlen(name));
    int rest_len = static_cast<int>(std::strlen(rest));
    constexpr int echo = static_cast<int>(DIAG_ECHO_MAX);
    bool cut = name_len + rest_len > echo;
    if (name_len > echo)
        name_len = echo;
    // The name has first claim on the space: with a name of 100 characters, at most 20 of the rest
    // are shown.
    if (rest_len > echo - name_len)
        rest_len = echo - name_len;
    std::snprintf(line, sizeof line, "Illegal sense_body info:(%.*s %.*s%s\n", name_len, name, rest_len, rest,
                  cut ? "..." : "");
    report_bad_input(DIAG_SENSE_BODY_REJECTED, 1, line);
}

}  // namespace

namespace {

// The characters next_element stops at: the end, brackets and the blank.
struct StopTable {
    bool stop[256];
};

constexpr StopTable stop_table()
{
    StopTable t{};
    // Indexed by unsigned char, so a byte above 127 cannot give a negative index.
    t.stop[0] = t.stop[static_cast<unsigned char>('(')] = t.stop[static_cast<unsigned char>(')')] =
        t.stop[static_cast<unsigned char>(' ')] = true;
    return t;
}

constexpr StopTable STOPS = stop_table();

}  // namespace

// Ends the element at pos by overwriting the blank or bracket after it, and returns where the next
// one starts, or nullptr when the list is over. Blanks inside nested brackets do not split: "(a b)
// c)" leaves "(a b)" and returns "c)"; the next call leaves "c" and returns nullptr. After a
// doubled blank the next element is an empty string, which the element loops skip.
char *next_element(char *pos)
{
    if (!pos)
        return nullptr;
    int depth = 0;
    for (;; ++pos) {
        while (!STOPS.stop[static_cast<unsigned char>(*pos)])
            ++pos;
        if (!*pos)
            break;
        if (*pos == '(') {
            ++depth;
        } else if (*pos == ')') {
            // A bracket not opened within this element closes the list that holds it, so this was
            // the last element.
            if (depth == 0) {
                *pos = '\0';
                return nullptr;
            }
            --depth;
        } else if (*pos == ' ' && depth == 0) {
            *pos = '\0';
            return pos + 1;
        }
    }
    return nullptr;
}

int parse_message(char *text, SensorRecord &record, const char *team_name)
{
    char first[32];
    // The first word is copied out without changing the text, because the scanners start again
    // from its opening bracket.
    PlainScan head = plain_scan(text);
    plain_literal(head, "(");
    plain_word(head, 31, first);
    if (!head.ok && std::sscanf(text, "(%31s ", first) != 1) {
        count_other_message();
        return 0;
    }
    if (std::strcmp(first, "see") == 0) {
        record.kind = SENSOR_SEE;
        // 125 characters, two quotes and the terminator make 128 bytes.
        char quoted[MAX_QUOTED_TEAM + 3];
        if (std::strlen(team_name) > MAX_QUOTED_TEAM) {
            static const char fatal[] = "FATAL ERROR: PARSER: teamname too long.\n";
            // The process ends next, so the line may wait up to a second for room instead of being
            // dropped at once.
            diagnostic_write_until(1, fatal, sizeof fatal - 1, monotonic_ms() + 1000);
            std::exit(-1);
        }
        std::snprintf(quoted, sizeof quoted, "\"%s\"", team_name);
        return scan_visual_info(text, record.see, quoted);
    }
    if (std::strcmp(first, "hear") == 0) {
        record.kind = SENSOR_HEAR;
        return parse_hear(text, record.hear);
    }
    if (std::strcmp(first, "sense_body") == 0) {
        // Values a message leaves out keep the slot's previous sense_body values, never the
        // bytes of another kind of message that shared the slot.
        if (record.kind != SENSOR_SENSE_BODY)
            record.sense_body = SenseBodyInfo{};
        record.kind = SENSOR_SENSE_BODY;
        return parse_sense_body(text, record.sense_body);
    }
    count_other_message();
    return 0;
}

int scan_visual_info(char *text, SeeInfo &see, const char *quoted_team)
{
    char *words[2];
    char *pos = skip_words(text, 2, words);
    see.time = words[1] ? to_int(words[1]) : 0;
    see.count = 0;
    while (pos) {
        char *element = pos;
        pos = next_element(pos);
        if (!element[0])
            continue;  // a doubled or trailing blank, not an object
        if (see.count == SEE_MAX_OBJECTS)
            break;  // more objects than a see can hold; the rest is dropped
        SeeObject &obj = see.objects[see.count];
        clear_object(obj);
        // Each object starts with two brackets, one for the element and one for its name list.
        // element[0] is known not to be the terminator, so reading element[1] stays inside the
        // text.
        if (element[0] != '(' || element[1] != '(') {
            miss_object();
            return 0;
        }
        char *names = element + 1;
        // For "((b) 10 5)" names becomes "(b)" and numbers "10 5)": the blank after the inner
        // bracket is the first one at depth 0.
        char *numbers = next_element(names);
        read_numbers(numbers, obj);
        if (!classify(names + 1, obj, quoted_team)) {
            miss_object();
            return 0;
        }
        // Counted only once it is complete, so entries below count are valid even when a later
        // element makes the message fail.
        ++see.count;
    }
    return 1;
}

int parse_hear(char *text, HearInfo &hear)
{
    char *words[3];
    char *pos = skip_words(text, 3, words);
    hear.time = words[1] ? to_int(words[1]) : 0;
    const char *sender = words[2] ? words[2] : "";
    if (std::strcmp(sender, "referee") == 0) {
        hear.sender = HEAR_REFEREE;
        hear.direction = 0;
    } else if (std::strcmp(sender, "self") == 0) {
        hear.sender = HEAR_SELF;
        hear.direction = 0;
    } else {
        hear.sender = HEAR_PLAYER;
        // A sender that is neither word is read as the direction the voice came from.
        hear.direction = to_real(sender);
    }
    std::size_t len = 0;
    if (pos) {
        // Searching from the end drops only the message's own bracket and keeps those in the
        // spoken text: "(a b))" is stored as "(a b)". Longer text is cut to the field.
        const char *last = std::strrchr(pos, ')');
        len = last ? static_cast<std::size_t>(last - pos) : std::strlen(pos);
        if (len > sizeof hear.text - 1)
            len = sizeof hear.text - 1;
        std::memcpy(hear.text, pos, len);
    }
    // Also makes the text empty when the message ended at the sender.
    hear.text[len] = '\0';
    return 1;
}

int parse_sense_body(char *text, SenseBodyInfo &body)
{
    char *words[2];
    char *pos = skip_words(text, 2, words);
    body.time = words[1] ? to_int(words[1]) : 0;
    // Counts start at -1, so one the message lacks, or whose number cannot be read, is not taken
    // for a real 0 or for the previous message's count.
    body.kick_count = body.dash_count = body.turn_count = -1;
    body.say_count = body.catch_count = body.turn_neck_count = -1;

    struct Counter {
        const char *name;
        int *value;
    } counters[] = {
        {"kick", &body.kick_count}, {"dash", &body.dash_count},           {"turn", &body.turn_count},
        {"say", &body.say_count},   {"turn_neck", &body.turn_neck_count}, {"catch", &body.catch_count},
    };

    while (pos) {
        char *element = pos;
        pos = next_element(pos);
        if (!element[0])
            continue;
        char *name = element[0] == '(' ? element + 1 : element;
        // Cuts the name off and leaves the values unsplit with their closing bracket: "(kick 5)"
        // gives name "kick" and values "5)".
        char *values = next_element(name);
        const char *rest = values ? values : "";

        if (std::strcmp(name, "view_mode") == 0) {
            // This call must come before the comparison below, since it cuts values down to the
            // quality word. The width is not split further and keeps its bracket, hence "wide)"
            // and "normal)". Another or missing width counts as 0, and a quality other than "high"
            // as 1.
            char *width = next_element(values);
            body.view_quality = values && std::strcmp(values, "high") == 0 ? 0 : 1;
            body.view_width = !width                          ? 0
                              : std::strcmp(width, "wide)") == 0   ? 2
                              : std::strcmp(width, "normal)") == 0 ? 1
                                                                   : 0;
            continue;
        }
        if (std::strcmp(name, "stamina") == 0) {
            // two_reals sets both values or neither. The fallback sets as many as it can read, so
            // with a single number the second field keeps its old value.
            if (!two_reals(rest, body.stamina, body.effort))
                std::sscanf(rest, "%lf %lf)", &body.stamina, &body.effort);
            continue;
        }
        if (std::strcmp(name, "speed") == 0) {
            if (!two_reals(rest, body.speed, body.speed_direction))
                std::sscanf(rest, "%lf %lf", &body.speed, &body.speed_direction);
            continue;
        }
        if (std::strcmp(name, "head_angle") == 0) {
            PlainScan one = plain_scan(rest);
            plain_real(one, 0, body.head_angle);
            if (!one.ok)
                std::sscanf(rest, "%lf", &body.head_angle);
            continue;
        }
        bool known = false;
        for (const Counter &c : counters) {
            if (std::strcmp(name, c.name) == 0) {
                scan_int(rest, *c.value);
                known = true;
                break;
            }
        }
        // One unknown name rejects the whole message, though the fields read before it stay
        // changed.
        if (!known) {
            illegal_sense_body(name, rest);
            return 0;
        }
    }
    return 1;
}
