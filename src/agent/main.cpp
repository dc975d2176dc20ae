// Process entry of the player: "agent -n Name [-g][-r Unum][-h server_host]".
#include "agent/startup.h"

int main(int argc, char **argv) { return run_agent(argc, argv); }
