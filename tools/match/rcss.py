"""The real simulation server (rcssserver) for our scripts and tests: finding its binary and
running it for one unattended match on free ports, with its logs in the match folder.

    import sys; sys.path.insert(0, "<repo>/tools/match"); import rcss
    binary = rcss.find_rcssserver(cli_path)           # raises rcss.Missing with one line
    server = rcss.Server(binary, out_dir, step_ms=50, halves=2, half_cycles=1000)
    server.start()                                    # False: see server.log
    ... start the players on server.port ...
    server.kick_off()        # only needed when fewer than 22 players play
    server.wait(); or server.stop()

The server runs with our three settings (negative dashes, 512-character says, the default
player type for everybody), in auto mode (kick-off once all 22 players are connected, the
second half after the break, exit after the end), with a private RCSS_CONF_DIR and landmark
file, the game log game.rcg and the text log game.rcl in the match folder, in its own process
group.
"""

import os
import re
import shutil
import signal
import socket
import subprocess
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
INSTALL = "scripts/install-rcssserver"
ENV = "RCSSSERVER"

# The settings our team plays with (see conf/server.conf's head).
OUR_SETTINGS = ["server::min_dash_power=-100", "server::say_msg_size=512",
                "player::allow_mult_default_type=true"]

# Steps from complete teams to the kick-off (and of the break between halves), and after the
# end before the server exits. The players move to their places within a few steps.
KICK_OFF_WAIT = 50
GAME_OVER_WAIT = 20
# Auto mode would kick off this many steps after its start even with teams incomplete; with
# fewer than 22 players kick_off() starts the match instead, once all have connected.
CONNECT_WAIT = 1000000
# The server's own random seed cannot be set in version 19 (only the player types' seed).
SEED_APPLIES = False


class Missing(Exception):
    """No usable rcssserver binary; the text is one line naming the install command."""


def cache_binary(repo=REPO):
    """Where scripts/install-rcssserver puts the binary by default."""
    return os.path.join(repo, ".cache", "rcssserver", "bin", "rcssserver")


def _runnable(path):
    return os.path.isfile(path) and os.access(path, os.X_OK)


def find_rcssserver(cli_path=None, environ=None, repo=REPO):
    """The binary to use: CLI_PATH (a --rcssserver option, relative to the working directory),
    else $RCSSSERVER, else rcssserver on the PATH, else the project's cache. Raises Missing."""
    environ = os.environ if environ is None else environ
    if cli_path:
        path = os.path.abspath(cli_path)
        if not _runnable(path):
            raise Missing(f"--rcssserver {cli_path}: no such program "
                          f"(build the server with {INSTALL})")
        return path
    if environ.get(ENV):
        path = os.path.abspath(environ[ENV])
        if not _runnable(path):
            raise Missing(f"${ENV}={environ[ENV]}: no such program "
                          f"(build the server with {INSTALL})")
        return path
    on_path = shutil.which("rcssserver", path=environ.get("PATH", os.defpath))
    if on_path:
        return os.path.abspath(on_path)
    cached = cache_binary(repo)
    if _runnable(cached):
        return cached
    raise Missing(f"no rcssserver (not given by --rcssserver or ${ENV}, not on the PATH, not in "
                  f"{os.path.relpath(os.path.dirname(cached), repo)}/): build it with {INSTALL}")


def step_params(step_ms):
    """The server's timing parameters for STEP_MS steps, scaled like the players' server.conf
    (scripts/start-team): the visual step 1.5 steps, the receive poll a tenth of one."""
    return {
        "simulator_step": step_ms,
        "sense_body_step": step_ms,
        "send_vi_step": step_ms,
        "send_step": max(1, round(step_ms * 1.5)),
        "recv_step": max(1, round(step_ms / 10)),
    }


def half_time_seconds(step_ms, half_cycles):
    """The server's half_time (whole seconds of simulated time) for HALF_CYCLES steps of
    STEP_MS, or None when no whole number of seconds gives exactly that many steps."""
    ms = step_ms * half_cycles
    return ms // 1000 if ms % 1000 == 0 else None


def server_args(port, log_dir, conf_dir, step_ms, halves, half_cycles, extra=()):
    """The command-line options of one match. Raises ValueError for a half length the server
    cannot play."""
    half = half_time_seconds(step_ms, half_cycles)
    if half is None:
        raise ValueError(f"the real server's halves last whole seconds: {half_cycles} cycles of "
                         f"{step_ms} ms are {step_ms * half_cycles / 1000:g} s")
    args = [f"server::port={port}", f"server::coach_port={port + 1}",
            f"server::olcoach_port={port + 2}"] + OUR_SETTINGS + [
        "server::auto_mode=true",
        f"server::connect_wait={CONNECT_WAIT}", f"server::kick_off_wait={KICK_OFF_WAIT}",
        f"server::game_over_wait={GAME_OVER_WAIT}",
        f"server::half_time={half}", f"server::nr_normal_halfs={halves}",
        "server::nr_extra_halfs=0", "server::penalty_shoot_outs=false",
        "server::game_logging=true", "server::text_logging=true",
        f"server::game_log_dir={log_dir}", f"server::text_log_dir={log_dir}",
        "server::game_log_fixed=true", "server::game_log_fixed_name=game",
        "server::text_log_fixed=true", "server::text_log_fixed_name=game",
        "server::game_log_compression=0",
        f"server::landmark_file={os.path.join(conf_dir, 'landmark.xml')}",
    ]
    args += [f"server::{k}={v}" for k, v in step_params(step_ms).items()]
    return args + list(extra)


def _ports_free(ports):
    socks = []
    try:
        for p in ports:
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            socks.append(s)
            s.bind(("", p))
        return True
    except OSError:
        return False
    finally:
        for s in socks:
            s.close()


def free_port_triple():
    """A port P with P, P+1 and P+2 free for UDP (players, trainer, online coach)."""
    for _ in range(200):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.bind(("", 0))
            port = s.getsockname()[1]
        if port + 2 <= 65535 and _ports_free([port, port + 1, port + 2]):
            return port
    raise OSError("no three free UDP ports in a row")


def probe(port, timeout=0.2, host="127.0.0.1"):
    """Whether a server answers on PORT: an unknown command gets an error reply and changes
    nothing."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.settimeout(timeout)
        try:
            s.sendto(b"(probe)\0", (host, port))
            data, _ = s.recvfrom(256)
        except OSError:
            return False
    return data.startswith(b"(error")


class Server:
    """One rcssserver process playing one match; its output goes to OUT_DIR/rcssserver.log."""

    def __init__(self, binary, out_dir, step_ms=100, halves=2, half_cycles=3000, port=None,
                 extra=()):
        self.binary = binary
        self.out_dir = os.path.abspath(out_dir)
        self.step_ms = step_ms
        self.halves = halves
        self.half_cycles = half_cycles
        self.fixed_port = port
        self.extra = list(extra)
        self.port = port
        self.proc = None
        self.usage = None
        self.conf_dir = os.path.join(self.out_dir, "rcssserver-conf")
        self.log_path = os.path.join(self.out_dir, "rcssserver.log")
        self.game_log = os.path.join(self.out_dir, "game.rcg")
        self.text_log = os.path.join(self.out_dir, "game.rcl")
        # raises ValueError now rather than at start
        server_args(0, self.out_dir, self.conf_dir, step_ms, halves, half_cycles)

    def command(self):
        return [self.binary] + server_args(self.port, self.out_dir, self.conf_dir, self.step_ms,
                                           self.halves, self.half_cycles, self.extra)

    def start(self, timeout=15.0, attempts=3):
        """Starts the server and waits until it answers on its port. On a port another program
        took in the meantime it tries new ones. Returns False when it did not come up (the
        reason is in the log)."""
        os.makedirs(self.conf_dir, exist_ok=True)
        env = dict(os.environ, RCSS_CONF_DIR=self.conf_dir)
        for _ in range(attempts):
            self.port = self.fixed_port or free_port_triple()
            with open(self.log_path, "a") as log:
                self.proc = subprocess.Popen(self.command(), stdout=log, stderr=subprocess.STDOUT,
                                             stdin=subprocess.DEVNULL, env=env, cwd=self.out_dir,
                                             start_new_session=True)
            deadline = time.monotonic() + timeout
            while self.proc.poll() is None and time.monotonic() < deadline:
                if probe(self.port):
                    time.sleep(0.05)  # a bind failure ends the process at once
                    if self.proc.poll() is None:
                        return True
                time.sleep(0.05)
            if self.proc.poll() is None:  # no answer in time
                self.stop()
                return False
            if self.fixed_port:
                return False
        return False

    def kick_off(self, timeout=2.0, attempts=3):
        """Kicks off the first half as a monitor does ((dispstart)), for a match with fewer
        than 22 players, where auto mode would not. Returns whether the clock started: the
        monitor is told the game's time, and a start the server missed is asked for again."""
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.settimeout(timeout)
            try:
                s.sendto(b"(dispinit version 4)\0", ("127.0.0.1", self.port))
                _, monitor_addr = s.recvfrom(65536)  # its first message comes from its own port
                started = False
                for _ in range(attempts):
                    s.sendto(b"(dispstart)\0", monitor_addr)
                    started = self._clock_runs(s, timeout)
                    if started:
                        break
                s.sendto(b"(dispbye)\0", monitor_addr)
            except OSError:
                return False
        return started

    @staticmethod
    def _clock_runs(s, timeout):
        """Whether a show of a time after 0 reaches the monitor socket within TIMEOUT s."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                data = s.recv(65536)
            except socket.timeout:
                return False
            m = re.match(rb"\(show (\d+)", data)
            if m and int(m.group(1)) > 0:
                return True
        return False

    def running(self):
        """Whether the server still runs; once it ended, usage holds its CPU times."""
        p = self.proc
        if p is None:
            return False
        if p.returncode is None:
            try:
                pid, status, usage = os.wait4(p.pid, os.WNOHANG)
            except ChildProcessError:
                return p.poll() is None
            if pid:
                p.returncode = os.waitstatus_to_exitcode(status)
                self.usage = usage
        return p.returncode is None

    def wait(self, timeout=None):
        """The exit status, or None if it still runs after TIMEOUT seconds."""
        deadline = None if timeout is None else time.monotonic() + timeout
        while self.running():
            if deadline is not None and time.monotonic() > deadline:
                return None
            time.sleep(0.05)
        return self.proc.returncode

    def stop(self, grace=10.0):
        """Ends the server as Ctrl-C does (it closes its logs), then kills what is left of its
        process group. Returns the exit status."""
        if self.proc is None:
            return None
        if self.running():
            try:
                os.killpg(self.proc.pid, signal.SIGINT)
            except ProcessLookupError:
                pass
        if self.wait(timeout=grace) is None:  # (a reaped server's group id may be reused)
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        return self.wait()


class GameLogTail:
    """The progress of a match from the complete lines added to a text game log (the server
    flushes it every step): the last show's cycle, the play mode and the score."""

    def __init__(self, path):
        self.path = path
        self.pos = 0
        self.rest = ""
        self.cycle = 0
        self.mode = "before_kick_off"
        self.score = [0, 0]
        self.steps = 0
        self.seen = False

    def poll(self):
        """A dict with cycle, mode, score and step (show lines so far; the cycle stands still
        in the stopped modes) once the log has a show line, else None."""
        try:
            with open(self.path, errors="replace") as f:
                f.seek(self.pos)
                data = f.read()
                self.pos = f.tell()
        except OSError:
            data = ""
        lines = (self.rest + data).split("\n")
        self.rest = lines.pop()
        for line in lines:
            if line.startswith("(show "):
                words = line.split(None, 2)
                if len(words) > 1 and words[1].isdigit():
                    self.cycle = int(words[1])
                    self.steps += 1
                    self.seen = True
            elif line.startswith("(playmode "):
                words = line.rstrip(")\r").split()
                if len(words) >= 3:
                    self.mode = words[2]
            elif line.startswith("(team "):
                words = line.rstrip(")\r").split()
                if len(words) >= 6 and words[4].isdigit() and words[5].isdigit():
                    self.score = [int(words[4]), int(words[5])]
        if not self.seen:
            return None
        return {"cycle": self.cycle, "mode": self.mode, "score": list(self.score),
                "step": self.steps}
