// Server datagrams into the world through the receive loop's own intake: each text goes from a
// loopback peer to the agent's connection and one receive batch parses and folds it in.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <initializer_list>

#include "net/sensor_record.h"
#include "support/agent_link.h"

constexpr const char *TEST_TEAM = "Testers";

struct IntakeLink {
    AgentLink link;
    struct sigaction saved_alarm;
};

// Opens the link, names the team TEST_TEAM and ignores the alarm the sense_body arms.
void open_intake(IntakeLink &intake);
void close_intake(IntakeLink &intake);

// Sends the texts (the peer adds the NUL the server ends datagrams with), then runs one receive
// batch over them; returns its result.
int deliver_batch(const IntakeLink &intake, std::initializer_list<const char *> texts);
int deliver(const IntakeLink &intake, const char *text);

// The record the last batch ended on: for a lone see, that see.
const SensorRecord &last_record();

// A test with the intake open around it.
class WorldIntakeTest : public ::testing::Test {
protected:
    void SetUp() override { open_intake(intake); }
    void TearDown() override { close_intake(intake); }
    int deliver(const char *text) { return ::deliver(intake, text); }
    int deliver_batch(std::initializer_list<const char *> texts) { return ::deliver_batch(intake, texts); }

    IntakeLink intake;
};
