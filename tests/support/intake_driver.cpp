/*
 * Feeds sensor texts to the agent over a loopback link and lets it take them in, with SIGALRM
 * ignored from open_intake to close_intake.
 */
#include "support/intake_driver.h"

#include <cstring>
#include <sys/time.h>

#include "init/team_config.h"
#include "sensoric/sensor_intake.h"

void open_intake(IntakeLink &intake)
{
    std::strcpy(team_config.team_name, TEST_TEAM);
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGALRM, &ignore, &intake.saved_alarm);
    intake.link = open_agent_link();
}

void close_intake(IntakeLink &intake)
{
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &intake.saved_alarm, nullptr);
    close_agent_link(intake.link);
}

// Sends every text before the single receive, so they can be taken in as one batch. Returns -1 if
// a send fails, without receiving.
int deliver_batch(const IntakeLink &intake, std::initializer_list<const char *> texts)
{
    for (const char *t : texts)
        if (!peer_send(intake.link.server, intake.link.agent_port, t))
            return -1;
    return receive_sensor_batch();
}

int deliver(const IntakeLink &intake, const char *text) { return deliver_batch(intake, {text}); }

const SensorRecord &last_record() { return sensor_slots.records[sensor_slots.current]; }
