"""Tuning team.conf by league: one number of the formation lines (a column, for the players of
chosen roles and formations) is set to each value of a grid in turn, and each variant plays a
league against the unchanged conf with a sequential test. The table of the variants says which,
if any, the league accepts.

    scripts/tune --column shootable --roles F,M --values +5,+10 -- --server rcssserver \
                 --step-ms 40 --half-cycles 1500 --matches 300 --jobs 8 --sprt 0 20

A value is a number to set ("35"), to add ("+5", "-2") or to multiply by ("*1.2"); for the
offside column it is Y or N. Everything after "--" goes to scripts/league unchanged. Each
variant's league lives in OUT/<column>-<value>/ beside its conf/, so running the same command
again resumes where it stopped; OUT/tune.md is the table, rewritten after each variant.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
LEAGUE = os.path.join(REPO, "scripts", "league")
sys.path.insert(0, HERE)

import league_report  # noqa: E402
import league_stats  # noqa: E402
import results  # noqa: E402

# The numbers after the four positions of a formation line, in their order.
COLUMNS = ("active_radius", "passive_radius", "pressing", "passable", "shootable", "play_style",
           "offside")
ROLES = "GSDMF"

NUM = r"[-+]?\d+(?:\.\d*)?"
LINE = re.compile(r"^(\s*\d+\s*=\s*\(\s*)([A-Z])(\s*,\s*[A-Z]\s*,"
                  r"(?:\s*\(\s*" + NUM + r"\s*,\s*" + NUM + r"\s*\)\s*,){4})(.*)\)\s*$")
SECTION = re.compile(r"^\s*\[([^\]]+)\]\s*$")


class TuneError(Exception):
    pass


def parse_value(column, text):
    """("set"|"add"|"mul", value) of a grid value; offside takes only Y or N."""
    t = text.strip()
    if column == "offside":
        if t.upper() not in ("Y", "N"):
            raise TuneError(f"offside takes Y or N, not {text!r}")
        return ("set", t.upper())
    try:
        if t.startswith("*"):
            return ("mul", float(t[1:]))
        if t.startswith(("+", "-")) and len(t) > 1:
            return ("add", float(t))
        return ("set", float(t))
    except ValueError:
        raise TuneError(f"{text!r} is not a number, +N, -N or *N") from None


def apply_value(old, op):
    """The field OLD (text) after OP, in as many characters as it had where that is enough."""
    kind, v = op
    if kind == "set" and isinstance(v, str):
        new = v
    else:
        x = float(old)
        x = v if kind == "set" else x + v if kind == "add" else x * v
        x = round(x, 3)
        if x == int(x):
            new = f"{x:.1f}" if "." in old else f"{int(x)}"
        else:
            new = f"{x:g}"
    width = len(old.strip())
    lead = old[:len(old) - len(old.lstrip())]
    trail = old[len(old.rstrip()):]
    return lead + new.rjust(width) + trail


def rewrite(text, column, op, roles, formations):
    """TEXT (a team.conf) with COLUMN changed by OP on the description lines of ROLES in
    FORMATIONS (None: every formation), and how many lines changed."""
    k = COLUMNS.index(column)
    section = None
    in_descriptions = False
    changed = 0
    out = []
    for line in text.splitlines(keepends=True):
        body = line.rstrip("\n")
        m = SECTION.match(body)
        if m:
            name = m.group(1).strip()
            if name == "FormationsDescriptions":
                in_descriptions = True
            elif name in ("Server", "Team", "Players", "FormationsNames", "EndFile"):
                in_descriptions = False
            section = name
            out.append(line)
            continue
        m = LINE.match(body)
        if (m and in_descriptions and m.group(2) in roles
                and (formations is None or section in formations)):
            fields = m.group(4).split(",")
            if len(fields) != len(COLUMNS):
                raise TuneError(f"[{section}] {body.strip()}: {len(fields)} numbers after the "
                                f"positions, {len(COLUMNS)} expected")
            fields[k] = apply_value(fields[k], op)
            body = m.group(1) + m.group(2) + m.group(3) + ",".join(fields) + ")"
            changed += 1
            out.append(body + ("\n" if line.endswith("\n") else ""))
            continue
        out.append(line)
    return "".join(out), changed


def variant_name(column, value):
    v = value.strip().replace("*", "x").replace("+", "p").replace("-", "m")
    return f"{column}-{v}"


def make_variant(base_conf, dst, column, op, roles, formations):
    """DST as a copy of BASE_CONF with team.conf rewritten; the lines changed."""
    os.makedirs(dst, exist_ok=True)
    for f in ("team.conf", "server.conf"):
        shutil.copyfile(os.path.join(base_conf, f), os.path.join(dst, f))
    path = os.path.join(dst, "team.conf")
    with open(path) as f:
        text, changed = rewrite(f.read(), column, op, roles, formations)
    if not changed:
        raise TuneError(f"no line of {base_conf}/team.conf has a role of {roles!r}"
                        + (f" in {sorted(formations)}" if formations else ""))
    with open(path, "w") as f:
        f.write(text)
    return changed


def sprt_of(league_args):
    """(elo0, elo1, alpha, beta) as the league's own --sprt/--alpha/--beta give them, or None."""
    ap = argparse.ArgumentParser(add_help=False)
    ap.add_argument("--sprt", nargs=2, type=float)
    ap.add_argument("--alpha", type=float, default=league_stats.DEFAULT_ALPHA)
    ap.add_argument("--beta", type=float, default=league_stats.DEFAULT_BETA)
    a, _ = ap.parse_known_args(league_args)
    return (a.sprt[0], a.sprt[1], a.alpha, a.beta) if a.sprt else None


def row_of(value, league_dir, sprt):
    recs = results.load(os.path.join(league_dir, "results.jsonl"))
    scores = [tuple(r["score"]) for r in recs if r.get("valid")]
    st = league_stats.summary(scores, sprt)
    row = {"value": value, "played": len(recs), "valid": st["matches"],
           "wdl": (st["wins"], st["draws"], st["losses"]), "elo": st["elo"], "verdict": "-"}
    if "sprt" in st:
        row["verdict"] = f"{st['sprt']['verdict']}, LLR {st['sprt']['llr']:.2f}"
    return row


def table(column, roles, formations, rows):
    head = (f"# Tuning {column} ({', '.join(roles)}"
            + (f"; formations {', '.join(sorted(formations))}" if formations else "") + ")\n\n")
    lines = ["| value | matches (valid) | W / D / L | Elo [95 %] | SPRT |", "|---|---|---|---|---|"]
    fmt = league_report.fmt_elo
    for r in rows:
        elo, lo, hi = r["elo"]
        w, d, l = r["wdl"]
        lines.append(f"| {r['value']} | {r['played']} ({r['valid']}) | {w} / {d} / {l} | "
                     f"{fmt(elo)} [{fmt(lo)}, {fmt(hi)}] | {r['verdict']} |")
    return head + "\n".join(lines) + "\n"


def run_league(cmd):
    """The league's exit status. A stop sent to tune alone (kill PID rather than Ctrl-C, which
    reaches both) is passed on to the league, which ends its matches and keeps its results."""
    child = subprocess.Popen(cmd)

    def forward(sig, _frame):
        if child.poll() is None:
            child.send_signal(signal.SIGINT)

    old = {s: signal.signal(s, forward) for s in (signal.SIGINT, signal.SIGTERM)}
    try:
        while True:
            try:
                return child.wait()
            except InterruptedError:
                continue
    finally:
        for s, h in old.items():
            signal.signal(s, h)


def parse_args(argv):
    if "--" in argv:
        i = argv.index("--")
        argv, league_args = argv[:i], argv[i + 1:]
    else:
        league_args = []
    ap = argparse.ArgumentParser(
        prog="tune", description="Plays a league for each value of one team.conf column and "
        "tables which the league accepts. Arguments after -- go to scripts/league.")
    ap.add_argument("--column", required=True, choices=COLUMNS)
    ap.add_argument("--values", required=True,
                    help="comma-separated: N sets, +N/-N adds, *N multiplies (Y/N for offside)")
    ap.add_argument("--roles", default="SDMF", help="roles whose lines change (default: all "
                    "but the goalie), e.g. F,M")
    ap.add_argument("--formation", action="append",
                    help="a formation to change (repeatable; default: every one)")
    ap.add_argument("--conf", default=os.path.join(REPO, "conf"),
                    help="the conf/ the variants start from and play against (default: conf/)")
    ap.add_argument("--out", default=os.path.join(REPO, "out", "tune"),
                    help="directory of the variants' confs and leagues (out/tune/)")
    ap.add_argument("--dry-run", action="store_true",
                    help="write the variants' confs and say what would run")
    a = ap.parse_args(argv)
    a.roles = "".join(r for r in a.roles.upper() if r in ROLES)
    if not a.roles:
        ap.error("--roles names none of G, S, D, M, F")
    a.value_list = [v for v in a.values.split(",") if v.strip()]
    if not a.value_list:
        ap.error("--values is empty")
    return a, league_args


def main(argv):
    a, league_args = parse_args(argv)
    for bad in ("--conf", "--opponent-conf", "--out", "--opponent"):
        if bad in league_args:
            raise TuneError(f"{bad} is set by tune itself")
    formations = set(a.formation) if a.formation else None
    sprt = sprt_of(league_args)
    os.makedirs(a.out, exist_ok=True)
    base_conf = os.path.abspath(a.conf)
    rows = []
    for value in a.value_list:
        op = parse_value(a.column, value)
        d = os.path.join(a.out, variant_name(a.column, value))
        conf = os.path.join(d, "conf")
        changed = make_variant(base_conf, conf, a.column, op, a.roles, formations)
        cmd = [LEAGUE, "--conf", conf, "--opponent", "copy", "--opponent-conf", base_conf,
               "--out", os.path.join(d, "league")] + league_args
        print(f"tune: {a.column} {value} on {changed} line(s): {' '.join(cmd)}", flush=True)
        if a.dry_run:
            continue
        rc = run_league(cmd)
        if rc == 130 or rc < 0:
            return 130  # stopped: the same command resumes
        if rc != 0:
            raise TuneError(f"the league of {value} failed (status {rc})")
        rows.append(row_of(value, os.path.join(d, "league"), sprt))
        text = table(a.column, a.roles, formations, rows)
        with open(os.path.join(a.out, "tune.md"), "w") as f:
            f.write(text)
        print(text, flush=True)
    return 0


def entry(argv):
    try:
        return main(argv)
    except (TuneError, OSError) as e:
        print(f"tune: {e}", file=sys.stderr)
        return 2
    except KeyboardInterrupt:
        return 130
