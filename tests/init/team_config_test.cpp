/*
 * Checks how load_team_config fills the global team_config from team.conf and from the player name
 * and host in command_line. BASE is a small valid file; most tests derive a variant with replaced,
 * pass it to load, which writes it and runs the reader, and then look at the return code and the
 * global. The formation slots hold pointers, so several tests compare addresses to see which slots
 * share one record. The last test runs the real team file once for each of its eleven players.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "init/command_line.h"
#include "init/team_config.h"
#include "init/temp_dir.h"

namespace {

using namespace std::string_literals;

// Player 5 has a different role, flank and numbers in 442 and in 433, so a line stored in the
// wrong record shows up. The tests edit this text by exact search, so a change in spelling or
// spacing here also needs a change in their search strings.
const std::string BASE = R"(# test team
[Server]
10.0.0.7
[Team]
Testers
[Players]
1 Keeper
5 Five
10 Ten
[FormationsNames]
neutral = 442
win1 = 442
win2 = 442
lose1 = 433
lose2 = 433
[FormationsDescriptions]
[442]
1 = (G, C, (-50, 0), (-50, 0), (-49, 0), (-42, 0), 12, 20, 1, 1, 2, 1, N)
5 = (D, L, (-20, -20), (-21, -20), (-38, -18), (-10, -24), 10, 18, 0.9, 1.3, 20, 1.5, n)
10 = (F, R, (-1, 0), (-10, 2), (-5, 5), (38, 8), 12, 20, 1.2, 0.9, 30, 0.7, Y)
[433]
1 = (G, C, (-50, 0), (-50, 0), (-48, 0), (-40, 0), 11, 19, 1, 1, 2.5, 1, N)
5 = (M, C, (-10, 0), (-16, 0), (-28, 0), (8, 0), 12, 20, 1, 1.1, 25, -2, y)
10 = (S, L, (-2, -18), (-10, -20), (-5, -20), (40, -20), 13, 21, 1.2, 0.9, 31, 0.8, N)
[EndFile]
)";

// Changes the first match only, so the search text has to be unique or the wanted place has to
// come first. A text that is not found fails the test and comes back unchanged, which keeps a
// stale search string from passing unnoticed.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // std::string::replace throws when the position is npos, which would end the test before its
    // other checks.
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// An empty host leaves the choice to the file, and an empty player name selects the first player
// line.
int load(const std::string &content, const char *player = "Five", const char *host = "")
{
    TempDir::write("team.conf", content);
    // Both fields are set on each call because command_line is global and would keep the previous
    // test's values. strcpy checks no length, so the arguments have to fit the arrays.
    std::strcpy(command_line.player_name, player);
    std::strcpy(command_line.server_host, host);
    return load_team_config();
}

struct TeamConf : testing::Test {
    TempDir dir;
};

TEST_F(TeamConf, ReadsThisPlayersLines)
{
    ASSERT_EQ(load(BASE), 0);
    const TeamConfig &t = team_config;
    EXPECT_STREQ(t.server_host, "10.0.0.7");
    EXPECT_STREQ(t.team_name, "Testers");
    EXPECT_EQ(t.player_index, 5u);
    // Fatal checks, because these two pointers are dereferenced further down.
    ASSERT_NE(t.formations[SLOT_NEUTRAL], nullptr);
    ASSERT_NE(t.formations[SLOT_LOSE1], nullptr);
    // Slots that name the same formation must point to one record, not to equal copies: the three
    // 442 slots share one and the two 433 slots another.
    EXPECT_EQ(t.formations[SLOT_WIN1], t.formations[SLOT_NEUTRAL]);
    EXPECT_EQ(t.formations[SLOT_WIN2], t.formations[SLOT_NEUTRAL]);
    EXPECT_EQ(t.formations[SLOT_LOSE2], t.formations[SLOT_LOSE1]);
    EXPECT_NE(t.formations[SLOT_LOSE1], t.formations[SLOT_NEUTRAL]);
    EXPECT_EQ(t.current_formation, t.formations[SLOT_NEUTRAL]);

    const Formation &f = *t.formations[SLOT_NEUTRAL];
    EXPECT_STREQ(f.name, "442");
    EXPECT_EQ(f.role, ROLE_D);
    EXPECT_EQ(f.flank, FLANK_L);
    // The four pairs of the line go, in order, to kickoff_own, kickoff_opp, defence_pos and
    // attack_pos. The values differ slightly, as -20 against -21, so that swapped pairs are
    // noticed.
    EXPECT_DOUBLE_EQ(f.kickoff_own.x, -20);
    EXPECT_DOUBLE_EQ(f.kickoff_own.y, -20);
    EXPECT_DOUBLE_EQ(f.kickoff_opp.x, -21);
    EXPECT_DOUBLE_EQ(f.defence_pos.x, -38);
    EXPECT_DOUBLE_EQ(f.defence_pos.y, -18);
    EXPECT_DOUBLE_EQ(f.attack_pos.x, -10);
    EXPECT_DOUBLE_EQ(f.attack_pos.y, -24);
    EXPECT_DOUBLE_EQ(f.active_radius, 10);
    EXPECT_DOUBLE_EQ(f.passive_radius, 18);
    EXPECT_DOUBLE_EQ(f.pressing, 0.9);
    EXPECT_DOUBLE_EQ(f.passable, 1.3);
    EXPECT_DOUBLE_EQ(f.shootable, 20);
    EXPECT_DOUBLE_EQ(f.play_style, 1.5);
    // The letter counts in either case: n gives 0 here, and y gives 1 in the 433 record below.
    EXPECT_EQ(f.offside_limit, 0);

    // The shared 442 record was read once, so the 433 lines went into the 433 record.
    const Formation &g = *t.formations[SLOT_LOSE1];
    EXPECT_STREQ(g.name, "433");
    EXPECT_EQ(g.role, ROLE_M);
    EXPECT_EQ(g.flank, FLANK_C);
    EXPECT_DOUBLE_EQ(g.play_style, -2);
    EXPECT_EQ(g.offside_limit, 1);
}

TEST_F(TeamConf, PlayerLinesAndHosts)
{
    ASSERT_EQ(load(BASE, "Ten"), 0);
    EXPECT_EQ(team_config.player_index, 10u);
    EXPECT_EQ(team_config.formations[SLOT_NEUTRAL]->role, ROLE_F);
    EXPECT_EQ(team_config.formations[SLOT_NEUTRAL]->flank, FLANK_R);
    EXPECT_EQ(team_config.formations[SLOT_LOSE1]->role, ROLE_S);

    ASSERT_EQ(load(BASE, ""), 0);  // no name: the first player line
    EXPECT_EQ(team_config.player_index, 1u);
    EXPECT_EQ(team_config.formations[SLOT_NEUTRAL]->role, ROLE_G);

    ASSERT_EQ(load(BASE, "Five", "192.168.1.9"), 0);
    EXPECT_STREQ(team_config.server_host, "192.168.1.9");

    std::string long_host(40, 'h');
    ASSERT_EQ(load(replaced(BASE, "10.0.0.7", long_host)), 0);
    // The 40 characters are cut to 31 and the load still succeeds.
    EXPECT_EQ(std::string(team_config.server_host), std::string(31, 'h'));
}

TEST_F(TeamConf, FormationNameSharing)
{
    std::string five_equal = BASE;
    // The first eight characters are the key with its equals sign, so "lose1 = 433" becomes "lose1
    // = 442".
    for (const char *key : {"lose1 = 433", "lose2 = 433"})
        five_equal = replaced(five_equal, key, std::string(key).substr(0, 8) + "442");
    // The [433] section is still in the text though no slot names it any more, and that is no
    // error.
    ASSERT_EQ(load(five_equal), 0);
    for (Formation *f : team_config.formations)
        EXPECT_EQ(f, team_config.formations[SLOT_NEUTRAL]);
    EXPECT_EQ(team_config.formations[SLOT_NEUTRAL]->role, ROLE_D);

    // win1 = win2 and lose1 = lose2, neutral on its own: three records, three sections.
    std::string three = replaced(replaced(BASE, "win1 = 442", "win1 = 451"), "win2 = 442", "win2=451");
    // The new section needs a line for player 5 only, as load asks for Five. Its numbers run
    // upwards from 5, so the last one, 10, shows that play_style took the right item.
    three = replaced(three, "[EndFile]", "[451]\n5 = (S, R, (-1, 1), (-2, 2), (-3, 3), (-4, 4), 5, 6, 7, 8, 9, 10, Y)\n[EndFile]");
    ASSERT_EQ(load(three), 0);
    const auto &s = team_config.formations;
    EXPECT_EQ(s[SLOT_WIN1], s[SLOT_WIN2]);
    EXPECT_NE(s[SLOT_WIN1], s[SLOT_NEUTRAL]);
    EXPECT_NE(s[SLOT_WIN1], s[SLOT_LOSE1]);
    EXPECT_STREQ(s[SLOT_WIN1]->name, "451");
    EXPECT_EQ(s[SLOT_WIN1]->role, ROLE_S);
    EXPECT_DOUBLE_EQ(s[SLOT_WIN1]->play_style, 10);
}

TEST_F(TeamConf, FormationWithoutSectionStillLoads)
{
    // Cutting here removes the 433 section and the [EndFile] mark as well, while the lose slots
    // still name 433. Their record then exists with its name, but with ROLE_NONE and zero values,
    // so a caller can't take a successful load as proof that each formation was described.
    std::string text = BASE.substr(0, BASE.find("[433]"));
    ASSERT_EQ(load(text), 0);
    EXPECT_EQ(team_config.formations[SLOT_NEUTRAL]->role, ROLE_D);
    const Formation &g = *team_config.formations[SLOT_LOSE1];
    EXPECT_STREQ(g.name, "433");
    EXPECT_EQ(g.role, ROLE_NONE);
    EXPECT_DOUBLE_EQ(g.active_radius, 0);

    // The file ending inside a section reader is not a failure either.
    EXPECT_EQ(load(BASE.substr(0, BASE.find("[Players]") + 10)), 0);
    // The text ending right after a header is accepted, whereas a different section following
    // [Server] without a host line fails, as a row of the next test shows.
    EXPECT_EQ(load("[Server]\n"), 0);
    EXPECT_EQ(load(""), 0);
}

TEST_F(TeamConf, Failures)
{
    // This start occurs only in the 442 section, which keeps the replacement away from the 433
    // line of the same player.
    const std::string five_442 = "5 = (D, L, (-20, -20)";
    // The rows start from the valid BASE, which loads with 0 elsewhere, so a result of 1 comes
    // from the edit. Faults in player lines sit on number 5, the player that load asks for by
    // default.
    struct Case {
        const char *what;
        std::string content;
    } cases[] = {
        {"first section [Team]", replaced(BASE, "[Server]\n10.0.0.7\n", "")},
        {"sections out of order", replaced(replaced(BASE, "[Server]\n10.0.0.7\n[Team]\nTesters\n", "[Team]\nTesters\n[Server]\n10.0.0.7\n"), "", "")},
        {"empty host line", replaced(BASE, "10.0.0.7", "")},
        {"no host line", replaced(BASE, "10.0.0.7\n", "")},
        {"player not listed", replaced(BASE, "5 Five", "5 Someone")},
        {"player line without number", replaced(BASE, "5 Five", "Five")},
        {"empty line before the player", replaced(BASE, "5 Five", "\n5 Five")},
        {"a name key missing", replaced(BASE, "lose2 = 433\n", "")},
        {"a name without value", replaced(BASE, "neutral = 442", "neutral =")},
        {"leading zero", replaced(BASE, five_442, "05 = (D, L, (-20, -20)")},
        {"bad role", replaced(BASE, "5 = (D,", "5 = (X,")},
        {"bad flank", replaced(BASE, "5 = (D, L", "5 = (D, Q")},
        {"bad offside letter", replaced(BASE, "1.5, n)", "1.5, Z)")},
        {"too few items", replaced(BASE, "20, 1.5, n)", "20, 1.5)")},
        {"empty line before the description", replaced(BASE, "[442]\n", "[442]\n\n")},
        {"line without number before the description", replaced(BASE, "[442]\n", "[442]\nabc\n")},
        {"end of file mark among the descriptions", replaced(BASE, "[442]\n", "[EndFile]\n[442]\n")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(load(c.content), 1) << c.what;

    // The last row left its file behind, and it has to go before the missing file can be tested.
    // The reader is then called directly, because load would write the file again.
    TempDir::remove("team.conf");
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_team_config(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "load team cfg .: No such file or directory\n");
}

TEST_F(TeamConf, LineSyntaxEdges)
{
    // These variants have to load exactly like BASE. Blanks are dropped even inside words, so "neu
    // tral" with "4 4 2" means neutral and 442, and a hash after leading blanks still starts a
    // comment.
    struct Case {
        const char *what;
        std::string content;
    } cases[] = {
        {"blanks and tabs anywhere", replaced(replaced(BASE, "neutral = 442", "  neu tral\t=  4 4 2 "), "5 = (D, L",
                                              "  5 = ( D ,\tL")},
        {"CRLF line ends", [] {
             std::string t;
             // The s suffix makes both arms of the conditional a std::string; other characters
             // become strings of length one.
             for (char c : BASE)
                 t += c == '\n' ? "\r\n"s : std::string(1, c);
             return t;
         }()},
        {"indented comments", replaced(BASE, "[Players]\n", "[Players]\n   # 5 Five is not here\n")},
        {"overlong comment whose tail looks like a header",
         replaced(BASE, "[Team]", "#" + std::string(600, 'x') + "[Team]\n[Team]")},
        {"binary bytes in a comment", replaced(BASE, "[Team]", "#\x01\xff\x7f\n[Team]")},
        {"lines of other sections between", replaced(BASE, "[Players]", "junk line\n[Players]")},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(load(c.content), 0) << c.what;
        EXPECT_EQ(team_config.player_index, 5u) << c.what;
        ASSERT_NE(team_config.formations[SLOT_NEUTRAL], nullptr) << c.what;
        EXPECT_STREQ(team_config.formations[SLOT_NEUTRAL]->name, "442") << c.what;
        // In the first row a tab stands before this letter, so the check covers blanks inside the
        // description too.
        EXPECT_EQ(team_config.formations[SLOT_NEUTRAL]->flank, FLANK_L) << c.what;
        EXPECT_STREQ(team_config.team_name, "Testers") << c.what;
    }
}

TEST_F(TeamConf, OurTeamIsComplete)
{
    TempDir::copy_from_source("team.conf");
    // The order matters: the name at index i must belong to player number i + 1.
    const char *names[] = {"Albatross", "Petrel",    "Skua",   "Gannet",    "Puffin",   "Shearwater",
                           "Cormorant", "Kittiwake", "Fulmar", "Guillemot", "Razorbill"};
    for (unsigned i = 0; i < 11; ++i) {
        std::strcpy(command_line.player_name, names[i]);
        // Emptied so that the address comes from the file.
        command_line.server_host[0] = '\0';
        ASSERT_EQ(load_team_config(), 0) << names[i];
        EXPECT_EQ(team_config.player_index, i + 1) << names[i];
        EXPECT_STREQ(team_config.server_host, "127.0.0.1");
        EXPECT_STREQ(team_config.team_name, "Seagulls");
        int distinct = 0;
        for (int s = 0; s < FORMATION_SLOTS; ++s) {
            const Formation *f = team_config.formations[s];
            ASSERT_NE(f, nullptr);
            bool first = true;
            // A slot counts as distinct only when no earlier slot holds the same pointer: records
            // A, A, A, B, B count as 2.
            for (int e = 0; e < s; ++e)
                first = first && team_config.formations[e] != f;
            distinct += first;
            EXPECT_NE(f->role, ROLE_NONE) << names[i] << " " << f->name;
            // Compares two conditions, so it fails both when the first player is no goalkeeper and
            // when another player is one.
            EXPECT_EQ(f->role == ROLE_G, i == 0) << names[i] << " " << f->name;
            // At either kick-off a player has to stand in his own half, where x is negative. When
            // the opponent kicks off he also has to be outside the centre circle of 9.15 metres:
            // (-9, 0) would fail, (-10, 2) is about 10.2 away and passes.
            EXPECT_LT(f->kickoff_own.x, 0) << names[i] << " " << f->name;
            EXPECT_LT(f->kickoff_opp.x, 0) << names[i] << " " << f->name;
            EXPECT_GT(std::hypot(f->kickoff_opp.x, f->kickoff_opp.y), 9.15) << names[i] << " " << f->name;
            EXPECT_LT(f->active_radius, f->passive_radius) << names[i] << " " << f->name;
            EXPECT_GT(f->play_style, 0) << names[i] << " " << f->name;
            EXPECT_LE(f->defence_pos.x, f->attack_pos.x) << names[i] << " " << f->name;
        }
        // At least two records, so the file does not use one formation for all the slots.
        EXPECT_GE(distinct, 2);
    }
}

}  // namespace
