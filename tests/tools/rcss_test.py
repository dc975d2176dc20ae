#!/usr/bin/env python3
"""Finding and running the real server: the lookup order with stand-in binaries, the install
script's second run, the match options, the game-log tail, and (when a real server is found) one
short unattended match of the launcher without players."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
INSTALL = os.path.join(REPO, "scripts", "install-rcssserver")
DEPS = os.path.join(REPO, "scripts", "install-deps")
sys.path.insert(0, os.path.join(REPO, "tools", "match"))

import rcss  # noqa: E402


def fake_binary(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("#!/bin/sh\necho rcssserver-19.0.0\n")
    os.chmod(path, 0o755)
    return path


class Lookup(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="rcss-test-")
        d = self.tmp.name
        self.repo = os.path.join(d, "repo")
        self.cli = fake_binary(os.path.join(d, "cli", "rcssserver"))
        self.env = fake_binary(os.path.join(d, "env", "rcssserver"))
        self.on_path = fake_binary(os.path.join(d, "bin", "rcssserver"))
        self.cache = fake_binary(rcss.cache_binary(self.repo))

    def tearDown(self):
        self.tmp.cleanup()

    def test_order_cli_then_environment_then_path_then_cache(self):
        path = os.path.dirname(self.on_path)
        cases = [  # --rcssserver, $RCSSSERVER, PATH, expected
            (self.cli, self.env, path, self.cli),
            (None, self.env, path, self.env),
            (None, "", path, self.on_path),           # an empty variable is no choice
            (None, None, "/nonexistent", self.cache),
        ]
        for cli, env, search, want in cases:
            with self.subTest(cli=cli, env=env, path=search):
                environ = {"PATH": search}
                if env is not None:
                    environ["RCSSSERVER"] = env
                self.assertEqual(rcss.find_rcssserver(cli, environ, self.repo), want)

    def test_relative_option_is_the_callers(self):
        old = os.getcwd()
        os.chdir(os.path.dirname(os.path.dirname(self.cli)))
        try:
            self.assertEqual(rcss.find_rcssserver("cli/rcssserver", {}, self.repo), self.cli)
        finally:
            os.chdir(old)

    def test_missing_server_is_one_line_naming_the_install_command(self):
        os.remove(self.cache)
        cases = [  # --rcssserver, environment: a wrong explicit choice does not fall through
            (None, {"PATH": "/nonexistent"}),
            ("/nonexistent/rcssserver", {"PATH": os.path.dirname(self.on_path)}),
            (None, {"RCSSSERVER": "/nonexistent/rcssserver", "PATH": os.path.dirname(self.on_path)}),
        ]
        for cli, environ in cases:
            with self.subTest(cli=cli, environ=environ):
                with self.assertRaises(rcss.Missing) as cm:
                    rcss.find_rcssserver(cli, environ, self.repo)
                text = str(cm.exception)
                self.assertNotIn("\n", text)
                self.assertIn("scripts/install-rcssserver", text)


class InstallScripts(unittest.TestCase):
    def test_second_run_with_the_binary_in_place_does_nothing(self):
        with tempfile.TemporaryDirectory(prefix="rcss-install-") as d:
            binary = fake_binary(os.path.join(d, "pre", "bin", "rcssserver"))
            # a relative prefix is the caller's; no tarball is needed, nothing is built
            r = subprocess.run([INSTALL, os.path.join(d, "no-such.tar.gz"), "--prefix", "pre"],
                               cwd=d, capture_output=True, text=True, timeout=60)
            self.assertEqual((r.returncode, r.stdout, r.stderr), (0, binary + "\n", ""))
            self.assertEqual(os.listdir(os.path.join(d, "pre")), ["bin"])

    def test_missing_tarball_is_named(self):
        with tempfile.TemporaryDirectory(prefix="rcss-install-") as d:
            r = subprocess.run([INSTALL, "no-such.tar.gz", "--prefix", os.path.join(d, "p")],
                               cwd=d, capture_output=True, text=True, timeout=60)
            self.assertEqual(r.returncode, 1)
            self.assertIn(f"no tarball at {os.path.join(d, 'no-such.tar.gz')}", r.stderr)
            self.assertFalse(os.path.exists(os.path.join(d, "p", "bin")))

    def test_a_fresh_clone_finds_the_tarball_beside_its_origin(self):
        # CI clones into /tmp, where nothing lies beside the clone; the origin's neighbour has it
        with tempfile.TemporaryDirectory(prefix="rcss-clone-") as d:
            origin, clone = os.path.join(d, "work", "repo"), os.path.join(d, "tmp", "clone")
            third = os.path.join(d, "work", "shared", "third_party")
            os.makedirs(third)
            with open(os.path.join(third, "rcssserver-19.0.0.tar.gz"), "w") as f:
                f.write("not a tarball")
            for repo in (origin, clone):
                os.makedirs(os.path.join(repo, "scripts"))
                for script in (INSTALL, DEPS):
                    shutil.copy(script, os.path.join(repo, "scripts"))
            subprocess.run(["git", "init", "-q", clone], check=True)
            subprocess.run(["git", "-C", clone, "remote", "add", "origin", origin], check=True)
            env = dict(os.environ)
            env.pop("RCSSSERVER_TARBALL", None)
            run = [os.path.join(clone, "scripts", "install-rcssserver"), "--prefix",
                   os.path.join(d, "p")]
            r = subprocess.run(run, capture_output=True, text=True, timeout=120, env=env)
            # found, and then its (fake) build fails
            self.assertEqual(r.returncode, 1, r.stderr)
            self.assertIn("building rcssserver-19.0.0.tar.gz", r.stderr)
            shutil.rmtree(os.path.join(d, "work", "shared"))
            r = subprocess.run(run, capture_output=True, text=True, timeout=120, env=env)
            self.assertEqual(r.returncode, 3, r.stderr)
            self.assertIn("no rcssserver-19.0.0.tar.gz in shared/third_party/", r.stderr)


    def test_missing_packages_without_root_give_the_apt_get_line(self):
        # a machine with bash and nothing else on the PATH, and a user who is not root
        with tempfile.TemporaryDirectory(prefix="rcss-deps-") as d:
            for tool in ("bash", "sed", "dpkg-query", "grep"):
                found = shutil.which(tool)
                if found:
                    os.symlink(found, os.path.join(d, tool))
            with open(os.path.join(d, "id"), "w") as f:
                f.write("#!/bin/sh\necho 1000\n")
            os.chmod(os.path.join(d, "id"), 0o755)
            r = subprocess.run([os.path.join(d, "bash"), DEPS, "build", "rcssserver"],
                               env={"PATH": d}, capture_output=True, text=True, timeout=60)
            self.assertEqual(r.returncode, 1, r.stderr)
            lines = r.stderr.splitlines()
            self.assertEqual(len(lines), 1, r.stderr)
            want = "cmake g++"
            self.assertIn(f"missing packages: {want}", lines[0])
            self.assertIn(f"apt-get update && apt-get install -y {want} ", lines[0])
            self.assertIn("bison flex", lines[0])
            self.assertEqual(lines[0].count(" cmake "), 2, "a package named twice")


class Options(unittest.TestCase):
    def test_half_length_in_whole_seconds(self):
        cases = [(100, 3000, 300), (50, 1000, 50), (20, 150, 3), (10, 100, 1), (40, 25, 1),
                 (50, 150, None), (30, 100, 3), (7, 100, None)]
        for step, cycles, want in cases:
            with self.subTest(step=step, cycles=cycles):
                self.assertEqual(rcss.half_time_seconds(step, cycles), want)
        with self.assertRaises(ValueError):
            rcss.server_args(6000, "/l", "/c", 50, 2, 150)

    def test_match_options(self):
        args = rcss.server_args(41000, "/logs", "/conf", 20, 1, 500, ["server::use_offside=false"])
        opts = dict(a.split("=", 1) for a in args)
        want = {
            "server::port": "41000", "server::coach_port": "41001",
            "server::olcoach_port": "41002", "server::min_dash_power": "-100",
            "server::say_msg_size": "512", "player::allow_mult_default_type": "true",
            "server::auto_mode": "true", "server::half_time": "10",
            "server::nr_normal_halfs": "1", "server::nr_extra_halfs": "0",
            "server::penalty_shoot_outs": "false", "server::game_log_dir": "/logs",
            "server::text_log_dir": "/logs", "server::landmark_file": "/conf/landmark.xml",
            "server::simulator_step": "20", "server::sense_body_step": "20",
            "server::send_vi_step": "20", "server::send_step": "30", "server::recv_step": "2",
            "server::use_offside": "false",
        }
        for k, v in want.items():
            self.assertEqual(opts.get(k), v, k)
        self.assertEqual(len(opts), len(args), "an option given twice")


class Tail(unittest.TestCase):
    def test_progress_from_complete_lines_only(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "game.rcg")
            tail = rcss.GameLogTail(path)
            self.assertIsNone(tail.poll())  # no file yet
            with open(path, "w") as f:
                f.write("ULG6\n(server_param (half_time 300))\n(playmode 0 kick_off_l)\n"
                        "(team 0 A B 0 0)\n(show 1 ((b) 0 0 0 0))\n(show 2 ((b)")
            self.assertEqual(tail.poll(), {"cycle": 1, "mode": "kick_off_l", "score": [0, 0],
                                           "step": 1})
            with open(path, "a") as f:
                f.write(" 0 0 0 0))\n(playmode 2 play_on)\n(team 7 A B 1 0)\n(show 7 ((b) 0 0 0 0))\n"
                        "(show 7 ((b) 0 0 0 0))\n")
            self.assertEqual(tail.poll(), {"cycle": 7, "mode": "play_on", "score": [1, 0],
                                           "step": 4})


class RealServer(unittest.TestCase):
    def test_short_match_without_players(self):
        try:
            binary = rcss.find_rcssserver()
        except rcss.Missing as e:
            self.skipTest(str(e))
        with tempfile.TemporaryDirectory(prefix="rcss-run-") as d:
            server = rcss.Server(binary, d, step_ms=10, halves=2, half_cycles=100)
            if not server.start():
                with open(server.log_path) as f:
                    self.fail(f.read())
            try:
                self.assertNotEqual(server.port, 6000)
                self.assertTrue(rcss.probe(server.port))
                self.assertTrue(server.kick_off())
                status = server.wait(timeout=60)
            finally:
                server.stop()
            self.assertEqual(status, 0)
            with open(server.game_log) as f:
                lines = f.read().splitlines()
            self.assertEqual(lines[0], "ULG6")
            shows = [int(l.split()[1]) for l in lines if l.startswith("(show ")]
            self.assertEqual(shows[-1], 200)
            self.assertIn("(playmode 200 time_over)", lines)
            self.assertTrue(os.path.exists(server.text_log))
            # its configuration is private: the folder has it, the home directory is untouched
            self.assertTrue(os.path.exists(os.path.join(server.conf_dir, "server.conf")))


if __name__ == "__main__":
    unittest.main(verbosity=2)
