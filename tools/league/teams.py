"""The two teams of a league: our team at the working tree or at a git revision, each with a
conf/ directory of its own, or one of pitch's practice teams.

A revision is built once: its tree (git archive) into CACHE/builds/SHA/src, the agent target
alone, RelWithDebInfo, and the program kept as CACHE/builds/SHA/agent; a later league reuses
it. Builds of the same revision by two leagues at once wait for each other (a lock file).
"""

import fcntl
import hashlib
import os
import shutil
import subprocess
import sys

PRACTICE = ("chasers", "statues")
WORKTREE = ("worktree", ".")


class TeamError(Exception):
    pass


def git(repo, *args):
    r = subprocess.run(["git", "-C", repo, *args], capture_output=True, text=True)
    if r.returncode != 0:
        raise TeamError(f"git {' '.join(args)}: {r.stderr.strip()}")
    return r.stdout.strip()


def file_hash(*paths):
    """A short hash of the files' contents (missing files count as empty)."""
    h = hashlib.sha256()
    for p in paths:
        try:
            with open(p, "rb") as f:
                h.update(f.read())
        except OSError:
            pass
        h.update(b"\0")
    return h.hexdigest()[:12]


def conf_hash(conf_dir):
    return file_hash(os.path.join(conf_dir, "team.conf"), os.path.join(conf_dir, "server.conf"))


def team_name(conf_dir):
    """The [Team] line of CONF_DIR/team.conf."""
    with open(os.path.join(conf_dir, "team.conf")) as f:
        text = f.read()
    section = None
    for line in text.splitlines():
        line = "".join(line.split())
        if not line or line.startswith("#"):
            continue
        if line.startswith("["):
            section = line
        elif section == "[Team]":
            return line
    raise TeamError(f"{conf_dir}/team.conf has no [Team] name")


def build_revision(repo, sha, cache, log):
    """The agent program of revision SHA, built into the cache unless it is there already."""
    home = os.path.join(cache, "builds", sha)
    agent = os.path.join(home, "agent")
    if os.access(agent, os.X_OK):
        return agent
    os.makedirs(os.path.join(cache, "builds"), exist_ok=True)
    with open(os.path.join(cache, "builds", sha + ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.access(agent, os.X_OK):
            return agent
        tmp = home + ".tmp"
        shutil.rmtree(tmp, ignore_errors=True)
        src, bld = os.path.join(tmp, "src"), os.path.join(tmp, "build")
        os.makedirs(src)
        log(f"building {sha[:10]} into {home} ...")
        archive = subprocess.Popen(["git", "-C", repo, "archive", sha], stdout=subprocess.PIPE)
        subprocess.run(["tar", "-x", "-C", src], stdin=archive.stdout, check=True)
        archive.stdout.close()
        if archive.wait() != 0:
            raise TeamError(f"git archive {sha} failed")
        jobs = str(min(os.cpu_count() or 2, 8))
        with open(os.path.join(tmp, "build.log"), "w") as out:
            for cmd in (["cmake", "-S", src, "-B", bld, "-DCMAKE_BUILD_TYPE=RelWithDebInfo"],
                        ["cmake", "--build", bld, "--target", "agent", "-j", jobs]):
                if subprocess.run(cmd, stdout=out, stderr=subprocess.STDOUT).returncode != 0:
                    raise TeamError(f"the build of {sha[:10]} failed; see {tmp}/build.log")
        shutil.copy2(os.path.join(bld, "src", "agent"), os.path.join(tmp, "agent"))
        shutil.rmtree(bld)  # the program and the tree (its conf/) are all a league needs
        os.rename(tmp, home)
    return agent


def resolve(choice, conf, repo, cache, worktree_agent, log=lambda m: None, build=True):
    """The team of CHOICE ("worktree", a git revision, or a practice team) with CONF (a conf/
    directory, default its revision's own). WORKTREE_AGENT is the working tree's program
    (built by the caller). Returns a plain dict: choice, kind, sha, dirty, agent, conf, name,
    conf_hash, agent_hash."""
    if choice in PRACTICE:
        if conf:
            raise TeamError(f"{choice} is one of pitch's practice teams: it has no conf/")
        return {"choice": choice, "kind": "practice", "name": choice.capitalize()}
    if choice in WORKTREE:
        sha = git(repo, "rev-parse", "HEAD")
        dirty = bool(git(repo, "status", "--porcelain", "--untracked-files=no", "--", "src",
                         "conf", "CMakeLists.txt"))
        agent = worktree_agent
        own_conf = os.path.join(repo, "conf")
        kind = "worktree"
    else:
        try:
            sha = git(repo, "rev-parse", "--verify", "--quiet", choice + "^{commit}")
        except TeamError:
            raise TeamError(f"{choice!r} is neither worktree, a practice team ({', '.join(PRACTICE)})"
                            f" nor a git revision") from None
        dirty = False
        agent = build_revision(repo, sha, cache, log) if build else \
            os.path.join(cache, "builds", sha, "agent")
        own_conf = os.path.join(cache, "builds", sha, "src", "conf")
        kind = "revision"
    conf_dir = os.path.abspath(conf or own_conf)
    for f in ("team.conf", "server.conf"):
        if not os.path.exists(os.path.join(conf_dir, f)):
            raise TeamError(f"{conf_dir} has no {f}")
    return {"choice": choice, "kind": kind, "sha": sha, "dirty": dirty, "agent": agent,
            "conf": conf_dir, "name": team_name(conf_dir), "conf_hash": conf_hash(conf_dir),
            "agent_hash": file_hash(agent)}


def identity(team):
    """What makes two teams the same team: the program and the configuration, not the paths;
    for the working tree its program's bytes rather than the commit (a commit elsewhere in the
    tree changes no team)."""
    keys = ("kind", "choice", "conf_hash", "agent_hash") if team["kind"] == "worktree" else \
        ("kind", "choice", "sha", "conf_hash", "agent_hash")
    return {k: team.get(k) for k in keys if k in team}


def label(team):
    """A short human name: 'worktree (c0e47ed)', 'baseline (c0e47ed)' or 'chasers', with the
    hash of its conf/."""
    if team["kind"] == "practice":
        return team["choice"]
    text = "worktree" + ("+changes" if team["dirty"] else "") if team["kind"] == "worktree" \
        else team["choice"]
    if not team["sha"].startswith(team["choice"]):
        text += f" ({team['sha'][:7]})"
    return f"{text}, conf {team['conf_hash'][:7]}"


def distinct_names(ours, theirs):
    """Names for the two teams on the server. A name is part of every say (and longer says are
    cut sooner), so the two get names of one length, neither the start of the other: their
    team.conf names when they are so, else the first one's with A and with B."""
    a, b = ours["name"], theirs["name"]
    if len(a) != len(b) or a.startswith(b) or b.startswith(a):
        a, b = a[:14] + "A", a[:14] + "B"
    return a, b


if __name__ == "__main__":
    sys.exit("teams.py is a module of scripts/league")
