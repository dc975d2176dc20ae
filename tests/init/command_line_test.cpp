/*
 * Drives init_config with hand-built argument lists and checks its result code, what it prints on
 * stdout and what it leaves in command_line, team_config and server_params. Each test starts from
 * fresh copies of server.conf and team.conf, because a run whose options are accepted goes on to
 * read both. run() builds the argv, makes the call and keeps the captured stdout in out, which the
 * next run overwrites. The three records are global, so a second run in one test also shows
 * whether values of the first survive.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "init/command_line.h"
#include "init/server_params.h"
#include "init/team_config.h"
#include "init/temp_dir.h"
#include "log/label_file.h"

namespace {

const std::string USAGE = "Usage : agent -n Name [-g][-r Unum][-h server_host]\n"
                          "        -r = for reconnect\n"
                          "        -g = for goalie\n"
                          " where <Name> one of descripted in section [Players] of team.conf\n";

struct CommandLineTest : testing::Test {
    TempDir dir;
    std::string out;

    void SetUp() override
    {
        TempDir::copy_from_source("server.conf");
        TempDir::copy_from_source("team.conf");
    }

    // Takes the list by value because argv points into these very strings: "agent" has to be
    // inserted before the pointers are collected, and args has to outlive the call. The closing
    // null pointer is not counted in argc, as in a real main.
    int run(std::vector<std::string> args)
    {
        args.insert(args.begin(), "agent");
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        testing::internal::CaptureStdout();
        int result = init_config(static_cast<int>(args.size()), argv.data());
        out = testing::internal::GetCapturedStdout();
        return result;
    }
};

TEST_F(CommandLineTest, ResultCodes)
{
    // Pairs on both sides of each length limit. A name of 17 characters fails with 3 while
    // parsing, one of 16 passes that check and fails only at the player lookup with 11; a host may
    // have 32 characters but not 33.
    const std::string name16(16, 'n'), name17(17, 'n'), host32(32, 'h'), host33(33, 'h');
    struct Case {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{"-n", "Skua"}, 0},
        {{"-g", "-n", "Albatross"}, 0},
        {{"-g"}, 2},
        {{"Skua"}, 2},
        {{"-n", name17}, 3},
        {{"-n", name16}, 11},  // long enough, but not a player of our team
        {{"-n", "Skua", "-h", host33}, 4},
        {{"-n", "Skua", "-h", host32}, 0},
        {{"-n", "Skua", "-r", "0"}, 4},
        {{"-n", "Skua", "-r", "12"}, 4},
        {{"-n", "Skua", "-r", "-3"}, 4},
        {{"-n", "Skua", "-r", "x"}, 4},
        {{"-n", "Skua", "-r", "99999999999999999999"}, 4},
        {{"-n", "Skua", "-r", "11"}, 0},
        {{"-n", "Skua", "-x", "whatever"}, 0},
    };
    for (const Case &c : cases) {
        std::string line;
        for (const std::string &a : c.args)
            line += a + " ";
        EXPECT_EQ(run(c.args), c.code) << line;
        // Rejected values are reported by the code alone; the usage text belongs to options that
        // lack their value and to an empty argument list.
        EXPECT_EQ(out, "") << line;
    }
}

TEST_F(CommandLineTest, RecordsTheOptions)
{
    ASSERT_EQ(run({"-g", "-n", "Albatross", "-r", "1", "-h", "192.168.0.2"}), 0);
    EXPECT_STREQ(command_line.player_name, "Albatross");
    EXPECT_EQ(command_line.name_given, 1);
    EXPECT_EQ(command_line.goalie, 1);
    EXPECT_EQ(command_line.reconnect, 1);
    EXPECT_EQ(command_line.unum, 1);
    EXPECT_STREQ(team_config.server_host, "192.168.0.2");
    EXPECT_EQ(team_config.player_index, 1u);
    EXPECT_EQ(server_params.simulator_step, 100000);

    // Without -g, -r and -h the flags must drop back to 0 and the host to the default, although
    // the run before set all three.
    ASSERT_EQ(run({"-n", "Skua"}), 0);
    EXPECT_EQ(command_line.goalie, 0);
    EXPECT_EQ(command_line.reconnect, 0);
    EXPECT_STREQ(team_config.server_host, "127.0.0.1");
    EXPECT_EQ(team_config.player_index, 3u);

    // A value is also compared with the options after it: the name "-g" sets the goalie flag.
    run({"-n", "-g"});
    EXPECT_STREQ(command_line.player_name, "-g");
    EXPECT_EQ(command_line.goalie, 1);
}

TEST_F(CommandLineTest, NoArgumentsPrintsUsageAndPlaysTheFirstPlayer)
{
    // Only a wholly empty list selects the defaults: {"-g"} alone also lacks a name, but ends with
    // 2.
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(out, USAGE + "Use default parameters.\n");
    EXPECT_EQ(command_line.name_given, 0);
    EXPECT_EQ(team_config.player_index, 1u);
}

TEST_F(CommandLineTest, OptionWithoutValueIsAUsageError)
{
    struct Case {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{"-n"}, 2},
        {{"-n", "Skua", "-h"}, 4},
        {{"-n", "Skua", "-r"}, 4},
        {{"-g", "-n"}, 2},
        {{"-n", "Skua", "-l"}, 5},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(run(c.args), c.code) << c.args.back();
        EXPECT_EQ(out, USAGE) << c.args.back();
    }
}

TEST_F(CommandLineTest, LabelFileOption)
{
    const std::string long_path(256, 'p');
    struct Case {
        std::vector<std::string> args;
        int code;
        bool file_open;
    } cases[] = {
        {{"-n", "Skua"}, 0, false},
        {{"-n", "Skua", "-l", "labels.txt"}, 0, true},
        {{"-l", "labels.txt", "-n", "Skua", "-g"}, 0, true},
        {{"-n", "Skua", "-l", ""}, 5, false},
        {{"-n", "Skua", "-l", long_path}, 5, false},
        {{"-n", "Skua", "-l", "no/such/dir/labels.txt"}, 12, false},
    };
    for (const Case &c : cases) {
        std::string line;
        for (const std::string &a : c.args)
            line += a + " ";
        // Removed before the run and closed after it, so that both file checks speak about this
        // case and not about the one before.
        TempDir::remove("labels.txt");
        EXPECT_EQ(run(c.args), c.code) << line;
        EXPECT_EQ(label_file_is_open(), c.file_open) << line;
        EXPECT_EQ(std::filesystem::exists("labels.txt"), c.file_open) << line;
        label_file_close();
    }
    // The configuration must be read before the file is made: a failed start leaves none.
    TempDir::remove("team.conf");
    testing::internal::CaptureStderr();
    EXPECT_EQ(run({"-n", "Skua", "-l", "labels.txt"}), 11);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(std::filesystem::exists("labels.txt"));
}

TEST_F(CommandLineTest, MissingFiles)
{
    TempDir::remove("team.conf");
    testing::internal::CaptureStderr();
    EXPECT_EQ(run({"-n", "Skua"}), 11);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "load team cfg .: No such file or directory\n");

    // Now both files are gone, yet only server.conf is reported and the code is 10 instead of 11:
    // it is read first and its failure ends the loading.
    TempDir::remove("server.conf");
    testing::internal::CaptureStderr();
    EXPECT_EQ(run({"-n", "Skua"}), 10);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "load server cfg .: No such file or directory\n");
}

}  // namespace
