// pitch held against the real server: the same scenes, set by each server's trainer, and the
// same scripted commands from raw clients, noise off; what every client is told must agree
// field by field within the protocol's quantisation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "scene_runner.h"
#include "sensor_diff.h"
#include "support/real_server.h"

namespace {

SceneClient left(double x, double y, double body, bool goalie = false)
{
    SceneClient c;
    c.team = "Left";
    c.x = x;
    c.y = y;
    c.body = body;
    c.goalie = goalie;
    return c;
}

SceneClient right(double x, double y, double body, bool goalie = false)
{
    SceneClient c = left(x, y, body, goalie);
    c.team = "Right";
    return c;
}

struct Ball {
    double x, y, vx = 0, vy = 0;
};

Scene scene(const char *name, std::vector<SceneClient> clients, Ball ball, const char *mode, int cycles,
            std::vector<ScriptLine> script, std::vector<std::string> expect = {})
{
    Scene s;
    s.name = name;
    s.clients = std::move(clients);
    s.ball_x = ball.x;
    s.ball_y = ball.y;
    s.ball_vx = ball.vx;
    s.ball_vy = ball.vy;
    s.mode = mode;
    s.cycles = cycles;
    s.script = std::move(script);
    s.expect = std::move(expect);
    return s;
}

// The same command from `client` in every cycle of [from, to].
std::vector<ScriptLine> every(int client, int from, int to, const char *text)
{
    std::vector<ScriptLine> out;
    for (int k = from; k <= to; ++k)
        out.push_back({client, k, text});
    return out;
}

std::vector<ScriptLine> join(std::vector<std::vector<ScriptLine>> parts)
{
    std::vector<ScriptLine> out;
    for (std::vector<ScriptLine> &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Every scene puts its players where it wants them: y grows toward the bottom touch line, the
// left team attacks toward +x. The clients' view is narrow with synch_see: one see right after
// every step, a 60 degree cone.
std::vector<Scene> scenes()
{
    const std::string long_say(513, 'x');
    return {
        // Dashes forward, backward (min_dash_power -100), sideways and at an angle with what they
        // cost, then turns while still moving (inertia).
        scene("dashes", {left(-20, 0, 0)}, {-10, 5}, "play_on", 24,
              {{0, 1, "(dash 100)"},      {0, 2, "(dash 100)"},     {0, 3, "(dash 50)"},      {0, 4, "(dash -100)"},
               {0, 5, "(dash -50)"},      {0, 6, "(dash 100 90)"},  {0, 7, "(dash 100 180)"}, {0, 8, "(dash 80 -45)"},
               {0, 9, "(dash 0)"},        {0, 10, "(turn 60)"},     {0, 11, "(dash 100)"},    {0, 12, "(turn -90)"},
               {0, 13, "(dash 100)"},     {0, 14, "(dash 100)"},    {0, 15, "(turn 180)"}}),
        // Turns at rest, the neck to its limits, a turn and a turn_neck in one datagram, a second
        // body command and a second turn_neck in a cycle (dropped), a moment beyond the range.
        scene("turns", {left(-5, 10, 90)}, {-5, 20}, "play_on", 14,
              {{0, 1, "(turn 45)"}, {0, 2, "(turn_neck 60)"}, {0, 3, "(turn -120)(turn_neck -150)"},
               {0, 4, "(turn_neck 100)"}, {0, 5, "(dash 100)(turn 90)"}, {0, 6, "(turn 400)"},
               {0, 8, "(turn_neck -30)(turn_neck -30)"}}),
        // Kicks: full power ahead from the edge of the kickable area, watched down the field; a
        // weaker one to the side of a ball off the body's direction; a backward one (negative
        // power); a kick at a ball out of reach (it fails and still uses the cycle).
        scene("kick_full_ahead", {left(-10, 0, 0), left(10, 3, 180)}, {-9.2, 0}, "play_on", 16,
              {{0, 1, "(kick 100 0)"}}),
        scene("kick_to_the_side", {left(-10, 0, 30), left(0, -5, 150)}, {-10, 0.8}, "play_on", 16,
              {{0, 1, "(kick 40 -60)"}, {0, 2, "(dash 100)"}}),
        scene("kick_backward", {left(0, 5, 0), left(-15, 2, 0)}, {0.7, 4.8}, "play_on", 14,
              {{0, 1, "(kick -70 20)"}, {0, 3, "(kick 50 0)"}}),
        // Running into the ball, and two players running into each other.
        scene("collisions", {left(-20, 0, 0), left(-10, 10, -90), left(-10, 4, 90)}, {-17.5, 0}, "play_on", 14,
              join({every(0, 1, 6, "(dash 100)"), every(1, 1, 6, "(dash 100)"), every(2, 1, 6, "(dash 100)")})),
        scene("tackle", {left(0, 10, 0), left(12, 12, 180)}, {0.6, 10}, "play_on", 12, {{0, 1, "(tackle 100)"}}),
        // The ball over each line: a kick-in, a goal kick and a corner for the other side, and a
        // ball nobody touched since the mode changed (dropped where it went out).
        scene("out_over_the_top_line", {left(10, -33, -90)}, {10, -33.6}, "play_on", 10, {{0, 1, "(kick 50 0)"}},
              {"kick_in_r"}),
        scene("out_over_the_right_goal_line", {left(50, 20, 0)}, {50.6, 20}, "play_on", 10, {{0, 1, "(kick 50 0)"}},
              {"goal_kick_r"}),
        scene("out_over_our_goal_line", {left(-50, -20, 180)}, {-50.6, -20}, "play_on", 10, {{0, 1, "(kick 50 0)"}},
              {"corner_kick_r"}),
        scene("out_untouched", {left(0, 20, 90)}, {0, 32, 0, 2}, "play_on", 6, {}, {"drop_ball"}),
        // A goal, the wait after it and the kick-off for the other side, with the scorer back
        // in its own half.
        scene("goal", {left(40, 0, 0), right(20, -10, 0)}, {40.7, 0}, "play_on", 64, {{0, 1, "(kick 100 0)"}},
              {"goal_l_1", "kick_off_r"}),
        // Offside: the attacker beyond the second-last defender tries to play the pass.
        scene("offside", {left(10, 0, 0), left(30, 0, 180), right(50, 0, 180, true), right(20, 8, 180)}, {10.7, 0},
              "play_on", 34, join({{{0, 1, "(kick 60 0)"}}, every(1, 2, 34, "(kick 10 0)")}), {"offside_l"}),
        // A back pass caught by our goalie, and a catch of a ball nobody played: the goalie's free
        // kick, its two moves and a third refused, then its kick.
        scene("back_pass", {left(-50, 0, 0, true), left(-45, 0, 180)}, {-45.6, 0}, "play_on", 12,
              {{1, 1, "(kick 40 0)"}, {0, 5, "(catch 0)"}}, {"back_pass_l"}),
        scene("goalie_catch", {left(-48, 0, 0, true), left(-30, 5, 180)}, {-40, 0, -1, 0}, "play_on", 22,
              {{0, 9, "(catch 0)"}, {0, 12, "(move -45 10)"}, {0, 14, "(move -44 -10)"}, {0, 16, "(move -43 0)"},
               {0, 18, "(kick 50 0)"}},
              {"goalie_catch_ball_l", "free_kick_l"}),
        scene("catch_outside_the_area", {left(-30, 0, 0, true), left(-20, 5, 180)}, {-22, 0, -1, 0}, "play_on", 12,
              {{0, 9, "(catch 0)"}}, {"catch_fault_l"}),
        // An indirect free kick near the goal: the defenders kept away, but not those on the
        // goal line.
        scene("indirect_free_kick", {left(46.5, 3, 0), right(46, -2, 180), right(52.5, 1, 180), right(42, 0, 180)},
              {48, 0}, "indirect_free_kick_l", 4, {}),
        // Say and hear: within and beyond audio_cut_dist, to team-mates and opponents, one
        // message from a team a cycle, and a message over say_msg_size dropped.
        scene("say_and_hear", {left(0, 0, 0), left(10, 0, 180), left(0, 30, 0), left(-45, 25, 0), right(0, -20, 90)},
              {20, 20}, "play_on", 12,
              {{0, 2, "(say hello_all)"}, {4, 4, "(say from_right 7)"}, {1, 6, "(say pass 10 to 7 (-5.5 20))"},
               {0, 8, "(say one)(say two)"}, {2, 10, "(say " + long_say + ")"}}),
        // Set plays: the taker touches the ball again before anyone else, by a kick after a
        // dash, or by running into it once it has dashed.
        scene("free_kick_fault_by_a_second_kick", {left(10, 33.5, 0)}, {10.6, 33.5}, "kick_in_l", 10,
              join({{{0, 1, "(kick 15 0)"}, {0, 2, "(dash 70)"}, {0, 3, "(dash 70)"}}, every(0, 4, 8, "(kick 15 0)")}),
              {"free_kick_fault_l"}),
        scene("free_kick_fault_by_running_into_the_ball", {left(10, 33.5, 0)}, {10.6, 33.5}, "kick_in_l", 12,
              join({{{0, 1, "(kick 10 0)"}}, every(0, 2, 8, "(dash 100)")}), {"free_kick_fault_l"}),
        scene("goal_kick_touched_twice_in_the_area", {left(-47.6, 9.16, 0)}, {-47, 9.16}, "goal_kick_l", 10,
              join({{{0, 1, "(kick 10 0)"}, {0, 2, "(dash 50)"}}, every(0, 3, 8, "(kick 10 0)")})),
        // The kick-off: a player in the wrong half and an opponent in the centre circle put back,
        // then the kick.
        scene("kick_off", {left(5, 2, 180), left(-0.6, 0, 0), right(3, -3, 180)}, {0, 0}, "kick_off_l", 8,
              {{1, 3, "(kick 30 0)"}}),
        // Before the kick-off: moves (one onto the opponents' side of the line, which warns),
        // turns, and commands the mode refuses.
        scene("before_kick_off", {left(-10, 0, 0), left(-20, 10, 0)}, {0, 0}, "before_kick_off", 8,
              {{0, 1, "(move -12 -5)"}, {1, 1, "(move -0.1 3)"}, {0, 2, "(turn 30)"}, {1, 3, "(kick 100 0)"},
               {0, 4, "(move -15 5)(turn 20)"}, {1, 5, "(catch 0)"}}),
        // Replies and errors: commands a version-6 client may send, malformed ones, and the
        // view changes that synch_see allows and refuses.
        scene("replies_and_errors", {left(-10, 0, 0)}, {-5, 0}, "play_on", 12,
              {{0, 1, "(score)"}, {0, 2, "(sense_body)"}, {0, 3, "(fly 10)"}, {0, 4, "(dash)"},
               {0, 5, "(turn 30 40)"}, {0, 6, "(change_view wide low)"}, {0, 7, "(change_view normal high)"},
               {0, 8, "(clang (ver 7 8))"}, {0, 9, "(move 1 2)"}, {0, 10, "(change_view narrow high)(turn_neck 10)"},
               {0, 11, "(kick 10)"}}),
        // Running backward until the stamina is gone: the extra stamina, then the effort and the
        // recovery going down.
        scene("stamina_runs_out", {left(40, -30, 180)}, {0, 0}, "play_on", 72, every(0, 1, 70, "(dash -100)")),
        // A shot against the post, a catch whose ban lasts five cycles, and a player run beyond
        // the field's margin.
        scene("post", {left(45, 6, 0), right(30, 15, 0)}, {45.7, 6.5}, "play_on", 14, {{0, 1, "(kick 60 5)"}}),
        scene("catch_ban", {left(-48, 0, 0, true)}, {-40, 0.2, -1, 0}, "play_on", 12,
              {{0, 1, "(catch 0)"}, {0, 4, "(catch 0)"}, {0, 9, "(catch 0)"}}, {"goalie_catch_ball_l"}),
        scene("beyond_the_margin", {left(0, -37.5, -90)}, {0, 0}, "play_on", 10, every(0, 1, 8, "(dash 100)")),
        // A set play nobody takes: the drop ball after drop_ball_time, everybody pushed away.
        scene("free_kick_not_taken", {left(0, -10, 90), right(3, -12, 90)}, {0, -12}, "free_kick_l", 104, {},
              {"drop_ball"}),
    };
}

double cone_of(const SceneClient &c)
{
    if (c.view.find("wide") != std::string::npos)
        return 180;
    return c.view.find("normal") != std::string::npos ? 120 : 60;
}

bool heard_referee(const SceneRecord &r, const std::string &text)
{
    for (const ClientRecord &c : r.clients)
        for (const CycleRecord &k : c.cycles)
            for (const std::string &h : k.hears)
                if (h.size() > text.size() + 1 && h.compare(h.size() - text.size() - 1, text.size(), text) == 0 &&
                    h.find(" referee ") != std::string::npos)
                    return true;
    return false;
}

class Differential : public ::testing::TestWithParam<Scene> {};

TEST_P(Differential, TheClientIsToldTheSameOnBothServers)
{
    if (find_rcssserver().empty())
        GTEST_SKIP() << rcssserver_missing();
    const Scene &scene = GetParam();
    std::string work = testing::TempDir() + "differential." + std::to_string(getpid());
    SceneRecord on_pitch = play_scene(scene, ServerKind::pitch, work);
    ASSERT_TRUE(on_pitch.ok) << "pitch: " << on_pitch.failure;
    SceneRecord on_real = play_scene(scene, ServerKind::rcssserver, work);
    ASSERT_TRUE(on_real.ok) << "rcssserver: " << on_real.failure;
    for (const std::string &text : scene.expect)
        EXPECT_TRUE(heard_referee(on_real, text)) << "the scene never brought about " << text << " (" << work << ")";
    for (std::size_t i = 0; i < scene.clients.size(); ++i) {
        std::vector<std::string> diffs =
            compare_records(on_pitch.clients[i], on_real.clients[i], "pitch", "rcssserver", cone_of(scene.clients[i]));
        std::string all;
        for (const std::string &d : diffs)
            all += "\n  " + d;
        EXPECT_TRUE(diffs.empty()) << scene.name << ", client " << i << " (" << scene.clients[i].team << "), "
                                   << work << ":" << all;
    }
    if (!HasFailure())
        std::system(("rm -rf '" + work + "/" + scene.name + "-pitch' '" + work + "/" + scene.name + "-rcssserver'")
                        .c_str());
}

INSTANTIATE_TEST_SUITE_P(Scenes, Differential, ::testing::ValuesIn(scenes()),
                         [](const ::testing::TestParamInfo<Scene> &info) { return std::string(info.param.name); });

}  // namespace
