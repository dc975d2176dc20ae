// The command line "agent -n Name [-g][-r Unum][-h server_host]" and the configuration step,
// run once at start-up before either road. "-l FILE" also writes the behaviour labels to FILE
// (log/label_file.h).
#pragma once

struct CommandLine {
    char player_name[17];
    char server_host[33];  // empty: team.conf gives it
    int name_given;
    int goalie;
    int reconnect;
    int unum;  // with -r, 1..11
    char label_path[256];  // with -l; empty: no label file
};

extern CommandLine command_line;

// Reads the command line, server.conf and team.conf. 0 success; 2 arguments but no -n;
// 3 name too long; 4 host too long or -r number out of range; 5 -l without a file or with one
// longer than 255 characters; 10 server.conf; 11 team.conf; 12 the label file not opened.
int init_config(int argc, char **argv);
