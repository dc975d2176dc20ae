"""Plays a league's matches on this machine: up to JOBS scripts/play runs at once, each in a
session of its own (its server and players in their own process groups below it, on free
ports). A stop (Ctrl-C, SIGTERM, or the SPRT's verdict) sends SIGTERM to every running play,
which ends its server and players; a play that has not ended 30 s later is killed with every
process below it."""

import os
import signal
import subprocess
import time

STOP_GRACE_S = 30


class Running:
    def __init__(self, index, proc, started, log):
        self.index = index
        self.proc = proc
        self.started = started
        self.log = log
        self.term_at = None


def start(index, cmd, match_dir):
    os.makedirs(match_dir, exist_ok=True)
    log = open(os.path.join(match_dir, "play.log"), "w")
    proc = subprocess.Popen(cmd, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                            start_new_session=True)
    return Running(index, proc, time.monotonic(), log)


def reap(run):
    """(status, cpu seconds of the play and everything it waited for) once it ended, else None."""
    try:
        pid, status, usage = os.wait4(run.proc.pid, os.WNOHANG)
    except ChildProcessError:
        return None
    if not pid:
        return None
    run.proc.returncode = os.waitstatus_to_exitcode(status)
    run.log.close()
    return run.proc.returncode, usage.ru_utime + usage.ru_stime


def descendants(pid):
    """Every process below PID (from /proc), children before their children."""
    kids = {}
    for d in os.listdir("/proc"):
        if d.isdigit():
            try:
                with open(f"/proc/{d}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            kids.setdefault(ppid, []).append(int(d))
    out, todo = [], [pid]
    while todo:
        for k in kids.get(todo.pop(0), []):
            out.append(k)
            todo.append(k)
    return out


def terminate(runs):
    """Asks every running play to stop; kills those that outlast the grace time."""
    now = time.monotonic()
    for r in runs:
        if r.term_at is None:
            r.term_at = now
            try:
                os.kill(r.proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        elif now - r.term_at > STOP_GRACE_S:
            # its server and players are in sessions of their own: kill them by pid
            for pid in [r.proc.pid] + descendants(r.proc.pid):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass


def run(pending, jobs, command_of, dir_of, on_done, on_tick, should_stop, start_gap=0.0):
    """Plays the matches of PENDING (indices, in order), JOBS at once (a number, or a function
    asked before each start), each started at least START_GAP seconds after the one before.
    COMMAND_OF(i) and DIR_OF(i) give a
    match's play command and directory; ON_DONE(i, status, wall_s, cpu_s) takes each ended
    match and returns True to stop the league; ON_TICK(running count) redraws the progress;
    SHOULD_STOP() tells of a signal. Returns 'done', 'stopped' (by ON_DONE) or 'interrupted'.
    Matches ended by the stop are not reported to ON_DONE; one that ended by itself is."""
    queue = list(pending)
    running = []
    limit = jobs if callable(jobs) else (lambda: jobs)
    outcome = "done"
    last_tick = 0.0
    last_start = None
    while queue or running:
        if outcome == "done" and should_stop():
            outcome = "interrupted"
        if outcome != "done":
            queue = []
            terminate(running)
        ended = False
        for r in list(running):
            got = reap(r)
            if got is None:
                continue
            running.remove(r)
            ended = True
            if r.term_at is not None:  # stopped by us: not a result
                continue
            status, cpu = got
            if on_done(r.index, status, time.monotonic() - r.started, cpu) and outcome == "done":
                outcome = "stopped"
        if outcome == "done" and should_stop():
            outcome = "interrupted"
        if outcome != "done":
            queue = []
        while queue and len(running) < limit():
            if last_start is not None and time.monotonic() - last_start < start_gap:
                break
            i = queue.pop(0)
            running.append(start(i, command_of(i), dir_of(i)))
            last_start = running[-1].started
        now = time.monotonic()
        if ended or now - last_tick > 1.0:
            on_tick(len(running))
            last_tick = now
        if not ended:
            time.sleep(0.1)
    return outcome
