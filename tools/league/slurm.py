"""A league on a Slurm cluster: the matches go out as job arrays (sbatch --array), each task
plays one match with scripts/play and writes its result line as OUT/slurm/results/NNNN.json;
the league collects those files into results.jsonl as they come, exactly as a local league
appends its own, and cancels the jobs when it stops. OUT must be on a directory every node
sees. A stopped league collects what its tasks left and submits only the matches still missing.
"""

import json
import math
import os
import shutil
import signal
import subprocess
import sys
import time

import results

# Slurm's default MaxArraySize is 1001: larger leagues go out as several arrays
ARRAY_MAX = 1000
HERE = os.path.dirname(os.path.abspath(__file__))
LEAGUE = os.path.join(os.path.dirname(os.path.dirname(HERE)), "scripts", "league")


class SlurmError(Exception):
    pass


def results_dir(out):
    return os.path.join(out, "slurm", "results")


def collect(out, recs, results_path, key=None):
    """Appends the task result files not yet in RECS (by index) to the results file, oldest
    first; returns the new records."""
    d = results_dir(out)
    if not os.path.isdir(d):
        return []
    have = {r["index"] for r in recs}
    files = [os.path.join(d, f) for f in os.listdir(d) if f.endswith(".json")]
    new = []
    for path in sorted(files, key=lambda p: (os.path.getmtime(p), p)):
        try:
            with open(path) as f:
                rec = json.load(f)
        except (OSError, ValueError):
            continue
        if rec["index"] in have or (key and rec.get("league") != key):
            continue
        have.add(rec["index"])
        results.append(results_path, rec)
        new.append(rec)
    return new


def run_command(cmd):
    r = subprocess.run(cmd, capture_output=True, text=True)
    if r.returncode != 0:
        raise SlurmError(f"{' '.join(cmd)}: {r.stderr.strip() or r.stdout.strip()}")
    return r.stdout.strip()


def submit(out, settings, indices, a, cpus, say):
    """Submits INDICES as job arrays; returns the job ids."""
    if not shutil.which("sbatch"):
        raise SlurmError("no sbatch here: --slurm needs a Slurm client (Debian's slurm-client)")
    sd = os.path.join(out, "slurm")
    os.makedirs(os.path.join(sd, "logs"), exist_ok=True)
    os.makedirs(results_dir(out), exist_ok=True)
    script = os.path.join(sd, "job.sh")
    with open(script, "w") as f:
        f.write(f"#!/bin/sh\n# one match of the league in {out}\n"
                f"exec {sys.executable} {LEAGUE} --slurm-task {out} \"$1\"\n")
    os.chmod(script, 0o755)
    ids = []
    stamp = time.strftime("%Y%m%d-%H%M%S")
    for n in range(0, len(indices), ARRAY_MAX):
        chunk = indices[n:n + ARRAY_MAX]
        batch = os.path.join(sd, f"batch-{stamp}-{n // ARRAY_MAX}.json")
        with open(batch, "w") as f:
            json.dump({"indices": chunk}, f)
        cmd = ["sbatch", "--parsable", f"--array=0-{len(chunk) - 1}",
               f"--job-name=league-{settings['key'][:8]}", f"--cpus-per-task={cpus}",
               f"--output={os.path.join(sd, 'logs', '%A_%a.log')}", f"--chdir={out}"]
        if a.partition:
            cmd.append(f"--partition={a.partition}")
        job = run_command(cmd + [script, batch]).split(";")[0]
        ids.append(job)
        say(f"submitted job array {job}: {len(chunk)} matches")
    return ids


def queue_states(ids):
    """{state: count} of the jobs' tasks still in the queue (squeue)."""
    r = subprocess.run(["squeue", "-h", "-r", "-j", ",".join(ids), "-o", "%T"],
                       capture_output=True, text=True)
    if r.returncode != 0:  # the jobs are gone from the controller's memory
        return {}
    states = {}
    for s in r.stdout.split():
        states[s] = states.get(s, 0) + 1
    return states


def cancel(ids, say):
    subprocess.run(["scancel", *ids], capture_output=True)
    say(f"cancelled job(s) {', '.join(ids)}")


def run(out, settings, pending, a, take, tick, should_stop, say):
    """Plays PENDING on the cluster; the same contract as local_runner.run."""
    from league import cores_per_match
    cpus = a.cpus_per_match or max(1, math.ceil(cores_per_match(
        settings["step_ms"], settings["players"], settings["server"])))
    ids = submit(out, settings, pending, a, cpus, say)
    results_path = os.path.join(out, "results.jsonl")
    have = results.load(results_path)
    want = set(pending)
    last_tick = 0.0
    empty_since = None
    while want:
        if should_stop():
            cancel(ids, say)
            return "interrupted"
        recs = collect(out, have, results_path, settings["key"])
        for rec in recs:
            have.append(rec)
            want.discard(rec["index"])
            # collect() has appended it already; take() must not append it again
            if take(rec, appended=True):
                cancel(ids, say)
                return "stopped"
        states = queue_states(ids)
        now = time.monotonic()
        if recs or now - last_tick > 1.0:
            tick(states.get("RUNNING", 0))
            last_tick = now
        if not states and want:
            # the queue is empty: give the last files a moment to appear, then say which are
            # missing (a resumed league plays them)
            empty_since = empty_since or now
            if now - empty_since > 5:
                say(f"{len(want)} task(s) ended without a result: matches "
                    f"{', '.join(map(str, sorted(want)[:20]))}; see {out}/slurm/logs/")
                return "done"
        time.sleep(0.5)
    return "done"


def task_main(out, batch, play_command, record_of):
    """One array task: plays its match and writes its result file."""
    with open(os.path.join(out, "league.json")) as f:
        settings = json.load(f)
    with open(batch) as f:
        indices = json.load(f)["indices"]
    index = indices[int(os.environ["SLURM_ARRAY_TASK_ID"])]
    cmd = play_command(settings, index, out)
    d = os.path.join(out, "matches", f"{index:04d}")
    os.makedirs(d, exist_ok=True)
    t0 = time.monotonic()
    with open(os.path.join(d, "play.log"), "w") as log:
        p = subprocess.Popen(cmd, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)

        def forward(sig, _frame):
            p.send_signal(signal.SIGTERM)

        signal.signal(signal.SIGTERM, forward)
        signal.signal(signal.SIGINT, forward)
        _, status, usage = os.wait4(p.pid, 0)
    status = os.waitstatus_to_exitcode(status)
    if status in (130, -signal.SIGTERM):  # stopped: no result, a resumed league plays it
        return 1
    rec = record_of(settings, out, index, status, time.monotonic() - t0,
                    usage.ru_utime + usage.ru_stime)
    rec["slurm"] = {"job": os.environ.get("SLURM_ARRAY_JOB_ID"),
                    "task": os.environ.get("SLURM_ARRAY_TASK_ID"),
                    "node": os.environ.get("SLURMD_NODENAME")}
    path = os.path.join(results_dir(out), f"{index:04d}.json")
    os.makedirs(results_dir(out), exist_ok=True)
    with open(path + ".tmp", "w") as f:
        json.dump(rec, f)
    os.replace(path + ".tmp", path)
    return 0
