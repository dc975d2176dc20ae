// One scene played on a server by raw scripted clients: the trainer sets it (players, ball, play
// mode), every client sends its script cycle by cycle, and what each client is told is kept.
#pragma once

#include <ostream>
#include <string>
#include <vector>

enum class ServerKind { pitch, rcssserver };

struct SceneClient {
    std::string team;  // the first team to connect plays from the left
    bool goalie = false;
    double x = 0, y = 0, body = 0;  // where the trainer puts it: global, body in degrees
    std::string view = "(change_view narrow high)";  // with synch_see: a see right after every step
};

// Sent by `client` right after its sense_body of scene cycle `cycle` (the first sense_body after
// the scene's play mode was announced is cycle 1).
struct ScriptLine {
    int client;
    int cycle;
    std::string text;
};

struct Scene {
    const char *name;
    std::vector<SceneClient> clients;
    double ball_x = 0, ball_y = 0, ball_vx = 0, ball_vy = 0;
    const char *mode = "play_on";  // set last, by the trainer; it starts the scene's cycles
    int cycles = 20;
    std::vector<ScriptLine> script;
    std::vector<std::string> expect;  // referee texts the scene is there to bring about
};

// gtest prints a scene by its name.
inline void PrintTo(const Scene &s, std::ostream *os) { *os << s.name; }

// What one client was told in one scene cycle: from its sense_body up to the next one.
struct CycleRecord {
    std::string sense_body;
    std::vector<std::string> sees, hears, other;
};

struct ClientRecord {
    std::string init_reply;
    std::vector<CycleRecord> cycles;  // index 0: from the mode's announcement to sense_body 1
};

struct SceneRecord {
    bool ok = false;
    std::string failure;  // why it did not play
    std::vector<ClientRecord> clients;
};

// Plays the scene on a fresh server of that kind at the real server's test step, noise off.
SceneRecord play_scene(const Scene &scene, ServerKind kind, const std::string &work_dir);
