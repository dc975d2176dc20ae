// The command line "agent -n Name [-g][-r Unum][-h server_host]" and the configuration step.
#pragma once

struct CommandLine {
    char player_name[17];
    char server_host[33];  // empty: team.conf gives it
    int name_given;
    int goalie;
    int reconnect;
    int unum;  // with -r, 1..11
};

extern CommandLine command_line;

// Reads the command line, server.conf and team.conf. 0 success; 2 arguments but no -n;
// 3 name too long; 4 host too long or -r number out of range; 10 server.conf; 11 team.conf.
int init_config(int argc, char **argv);
