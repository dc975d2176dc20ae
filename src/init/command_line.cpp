/*
 * Fills the global command_line from the program's arguments, then loads server.conf and team.conf
 * and opens the label file if one was given. The arguments must come first, because
 * load_team_config takes the player's name and the host from command_line. The first failure ends
 * the run of steps with its own return code.
 */
#include "init/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "init/server_params.h"
#include "init/team_config.h"
#include "log/label_file.h"

CommandLine command_line;

namespace {

// Each limit is one less than its buffer in CommandLine (17, 33 and 256), which leaves strcpy room
// for the closing zero.
constexpr std::size_t MAX_NAME = 16;
constexpr std::size_t MAX_HOST = 32;
constexpr std::size_t MAX_LABEL_PATH = 255;

void print_usage()
{
    std::fputs("Usage : agent -n Name [-g][-r Unum][-h server_host]\n", stdout);
    std::fputs("        -r = for reconnect\n", stdout);
    std::fputs("        -g = for goalie\n", stdout);
    std::fputs(" where <Name> one of descripted in section [Players] of team.conf\n", stdout);
}

}  // namespace

int init_config(int argc, char **argv)
{
    CommandLine &cl = command_line;
    cl = CommandLine{};  // reconnect, goalie, host, name and number all start cleared
    if (argc <= 1) {
        print_usage();
        std::fputs("Use default parameters.\n", stdout);
    }

    // An option's value is also compared with the options that follow it in this order, as the
    // command line has always been read.
    for (int i = 1; i < argc; ++i) {
        // For "-n -g" the name becomes "-g" and, since i now stands on that value, the test for -g
        // below also sets goalie.
        if (std::strcmp(argv[i], "-n") == 0) {
            if (++i >= argc) {
                print_usage();
                return 2;  // the name is missing
            }
            if (std::strlen(argv[i]) > MAX_NAME)
                return 3;
            std::strcpy(cl.player_name, argv[i]);
            cl.name_given = 1;
        }
        if (std::strcmp(argv[i], "-h") == 0) {
            if (++i >= argc) {
                print_usage();
                return 4;  // the host is missing
            }
            if (std::strlen(argv[i]) > MAX_HOST)
                return 4;
            std::strcpy(cl.server_host, argv[i]);
        }
        if (std::strcmp(argv[i], "-g") == 0)
            cl.goalie = 1;
        if (std::strcmp(argv[i], "-r") == 0) {
            if (++i >= argc) {
                print_usage();
                return 4;  // the number is missing
            }
            // strtol gives 0 for text without a leading number, so the range test refuses that as
            // well.
            long unum = std::strtol(argv[i], nullptr, 10);
            if (unum < 1 || unum > 11)
                return 4;
            cl.unum = static_cast<int>(unum);
            cl.reconnect = 1;
        }
        if (std::strcmp(argv[i], "-l") == 0) {
            if (++i >= argc) {
                print_usage();
                return 5;  // the file is missing
            }
            if (std::strlen(argv[i]) > MAX_LABEL_PATH || argv[i][0] == '\0')
                return 5;
            std::strcpy(cl.label_path, argv[i]);
        }
    }
    // Checked before any file is read; a call with no arguments at all goes on to the
    // configuration files.
    if (argc > 1 && !cl.name_given)
        return 2;

    if (load_server_params() != 0)
        return 10;
    if (load_team_config() != 0)
        return 11;
    if (cl.label_path[0] && label_file_open(cl.label_path) != 0)
        return 12;
    return 0;
}
