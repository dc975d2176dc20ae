#!/usr/bin/env python3
"""What costs goals: every goal of one or many matches classified by how the scorers got the
ball and how the finish came about, the attacks that ended without a shot, the set plays, the
shots by distance, who had the ball after our kicks, the kicks at a ball out of reach, and the
ball's territory, as ranked tables in text or markdown.

    tools/analysis/goals.py MATCH... [--ours NAME]... [--labels DIR] [--markdown FILE]
                            [--details] [--json FILE]

A MATCH is a text game log (.rcg, ULG5 or ULG6, of pitch or of the simulation server), pitch's
ground-truth record (--truth, .jsonl), or a directory searched for game logs (a league's
matches). Each match's behaviour labels (agent -l) are read from --labels (for a single match),
or else from a "labels" directory beside the log or one level up; the team names in their headers
pick the files of that match's teams.

"Ours" are the teams named by --ours (default: every team that is not one of pitch's practice
teams, Chasers and Statues). Goals conceded are those scored against ours, goals scored those
ours scored; in a match of ours against ours each goal is both.
"""

import argparse
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import classify  # noqa: E402
import events as ev  # noqa: E402
import faults as fault_finders  # noqa: E402
import labels as label_files  # noqa: E402
import rcg  # noqa: E402

PRACTICE_TEAMS = ("Chasers", "Statues")
STOPPAGE_WINDOW = 120
OPP_ENTRIES = "entries into opponents' penalty area"


def find_logs(paths):
    out = []
    for path in paths:
        if os.path.isdir(path):
            for root, _dirs, names in os.walk(path):
                out += [os.path.join(root, n) for n in sorted(names) if n.endswith(".rcg")]
        else:
            out.append(path)
    return sorted(set(out))


def labels_for(log_path, names, explicit=None):
    candidates = [explicit] if explicit else [
        os.path.join(os.path.dirname(log_path), "labels"),
        os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(log_path))), "labels")]
    for c in candidates:
        if c and os.path.isdir(c):
            players = label_files.read_label_dir(c, names)
            if players:
                return players
    return {}


class Tally:
    """Counts of named categories, ranked."""

    def __init__(self):
        self.counts = {}

    def add(self, key, n=1):
        self.counts[key] = self.counts.get(key, 0) + n

    def ranked(self):
        return sorted(self.counts.items(), key=lambda kv: (-kv[1], str(kv[0])))

    def total(self):
        return sum(self.counts.values())


class Report:
    def __init__(self):
        self.matches = 0
        self.labelled = 0
        self.conceded = []     # Goal
        self.scored = []
        self.attacks = Tally()           # (end) for our attacks
        self.attack_behaviour = Tally()  # (end, behaviour of our last player on the ball)
        self.their_attacks = Tally()
        self.set_plays = {}    # (whose, kind) -> [count, wait total, drop balls, faults, lost]
        self.shots = {}        # (whose, distance bin) -> Tally of how the shots ended
        self.kicks = {}        # (behaviour, third) -> Tally of who had the ball next
        self.kick_faults = Tally()
        self.faults = Tally()
        self.fault_behaviours = Tally()
        self.fault_examples = {}
        self.territory = {"play_on": 0, "own third": 0, "middle third": 0,
                          "opponents' third": 0, "own penalty area": 0,
                          "opponents' penalty area": 0, "entries into own penalty area": 0,
                          "entries into opponents' penalty area": 0, "possession": 0}
        self.perspectives = 0

    def add_match(self, match, labels, ours):
        self.matches += 1
        if labels:
            self.labelled += 1
        facts = classify.MatchFacts(match, labels)
        sides = [s for s, name in zip("lr", match.names) if name in ours]
        for goal in classify.goals(facts):
            if goal.defenders in sides:
                self.conceded.append(goal)
            if goal.scorers in sides:
                self.scored.append(goal)
        for side, end, poss in classify.attacks(facts):
            last = poss.touches[-1]
            if side in sides:
                self.attacks.add(end)
                self.attack_behaviour.add((end, facts.touch_label(last) or "-"))
            if ev.other(side) in sides:
                self.their_attacks.add(end)
        for sp in classify.set_plays(facts):
            for s in sides:
                whose = "ours" if sp.side == s else "theirs"
                if whose == "theirs" and sp.side in sides:
                    continue  # ours against ours: counted as ours
                name = sp.kind + (" (goalie's)" if sp.cause == "catch" else "")
                row = self.set_plays.setdefault((whose, name), [0, 0, 0, 0, 0, 0])
                row[0] += 1
                row[1] += sp.wait
                row[2] += sp.result == "drop ball"
                row[3] += sp.result == "fault"
                row[4] += sp.second is not None and sp.second.side != sp.side
                row[5] += sp.result == "lost"
        for t, dist, how in ev.shot_outcomes(match, facts.touches):
            for s in sides:
                whose = "ours" if t.side == s else "theirs"
                if whose == "theirs" and t.side in sides:
                    continue  # ours against ours: counted as ours
                self.shots.setdefault((whose, ev.shot_distance_bin(dist)), Tally()).add(how)
        for t, how in ev.kick_outcomes(match, facts.touches):
            if t.side in sides:
                key = (facts.touch_label(t) or "-", ev.third_of(t.side, t.x))
                self.kicks.setdefault(key, Tally()).add(how)
        for side, _unum, _i, what, behaviour, dist, _speed in classify.kick_faults(facts):
            if side in sides:
                reach = "at the edge (< 1.3 m)" if dist < 1.3 else "farther"
                self.kick_faults.add((what, behaviour or "-", reach))
        for s in sides:
            for kind, a, b, unum, lab, note in fault_finders.faults(facts, s):
                self.faults.add(kind)
                self.fault_behaviours.add((kind, lab or "-"))
                ex = self.fault_examples.setdefault(kind, [])
                if len(ex) < 8:
                    ex.append(f"{match.path} cycles {match.frames[a].t}-{match.frames[b].t}: "
                              f"{match.names[0 if s == 'l' else 1]} {unum} [{lab}] {note}")
        terr = ev.territory(match)
        for s in sides:
            self.perspectives += 1
            own, opp = ("left", "right") if s == "l" else ("right", "left")
            t = self.territory
            t["play_on"] += terr["play_on"]
            t["own third"] += terr["thirds"][own + " third"]
            t["middle third"] += terr["thirds"]["middle third"]
            t["opponents' third"] += terr["thirds"][opp + " third"]
            t["own penalty area"] += terr["areas"][own + " penalty area"]
            t["opponents' penalty area"] += terr["areas"][opp + " penalty area"]
            t["entries into own penalty area"] += terr["entries"][own + " penalty area"]
            t["entries into opponents' penalty area"] += terr["entries"][opp + " penalty area"]
            t["possession"] += terr["possession"][s]

    # -- tables: (title, header, rows) --

    def goal_tables(self, goals, whose):
        out = []
        n = len(goals)
        view = "" if whose == "conceded" else ", named from the conceding side"
        for what in ("origin", "manner"):
            tally = Tally()
            for g in goals:
                tally.add(getattr(g, what))
            out.append((f"Goals {whose} by {what} ({n}{view})", [what, "goals", "share"],
                        [[k, v, pct(v, n)] for k, v in tally.ranked()]))
        pairs = Tally()
        for g in goals:
            pairs.add((g.origin, g.manner))
        out.append((f"Goals {whose} by origin and manner{view}", ["origin", "manner", "goals"],
                    [[k[0], k[1], v] for k, v in pairs.ranked()]))
        chased = [c for c in (g.chased() for g in goals) if c]
        if chased:
            none = sum(1 for total, chasing in chased if chasing == 0)
            cycles = sum(total for total, _ in chased)
            out.append((f"Goals {whose}: the scorers' last possession before the shot",
                        ["goals with labels", "mean cycles", "cycles with one of the defenders "
                         "running intercept ball", "goals where none of them did"],
                        [[len(chased), f"{cycles / len(chased):.0f}",
                          pct(sum(c for _, c in chased), cycles), none]]))
        stop = Tally()
        for g in goals:
            stop.add(stoppage_class(g, g.defenders if whose == "conceded" else g.scorers))
        out.append((f"Goals {whose} by the last stoppage before the shot (within "
                    f"{STOPPAGE_WINDOW} cycles)", ["stoppage", "goals", "share"],
                    [[k, v, pct(v, n)] for k, v in stop.ranked()]))
        return out

    def tables(self):
        out = [("Matches", ["matches", "with labels", "goals conceded", "goals scored"],
                [[self.matches, self.labelled, len(self.conceded), len(self.scored)]])]
        out += self.goal_tables(self.conceded, "conceded")
        if self.scored and [id(g) for g in self.scored] != [id(g) for g in self.conceded]:
            out += self.goal_tables(self.scored, "scored")
        n = self.attacks.total()
        out.append((f"Our attacks into the final third that ended without a shot ({n})",
                    ["end", "attacks", "share"],
                    [[k, v, pct(v, n)] for k, v in self.attacks.ranked()]))
        if any(b != "-" for (_e, b) in self.attack_behaviour.counts):
            out.append(("The same, by what our last player on the ball was doing",
                        ["end", "behaviour", "attacks"],
                        [[k[0], k[1], v] for k, v in self.attack_behaviour.ranked()[:25]]))
        n = self.their_attacks.total()
        if n and self.their_attacks.counts != self.attacks.counts:
            out.append((f"Their attacks into our final third that ended without a shot ({n})",
                        ["end", "attacks", "share"],
                        [[k, v, pct(v, n)] for k, v in self.their_attacks.ranked()]))
        rows = []
        for (whose, kind), (c, wait, drops, faults, theirs, lost) in sorted(self.set_plays.items()):
            rows.append([whose, kind, c, f"{wait / c:.0f}", drops, faults, theirs, lost])
        out.append(("Set plays", ["whose", "restart", "count", "mean wait (cycles)",
                                  "drop balls", "free-kick faults", "second touch theirs",
                                  "lost within 50 cycles of the kick"], rows))
        if self.shots:
            order = [name for _top, name in ev.SHOT_BINS]
            rows = []
            for (whose, dist), tally in sorted(self.shots.items(),
                                               key=lambda kv: (kv[0][0], order.index(kv[0][1]))):
                n, c = tally.total(), tally.counts
                rows.append([whose, dist, n, c.get("goal", 0), pct(c.get("goal", 0), n),
                             c.get("caught", 0), c.get("the goalie's touch", 0),
                             c.get("hit a field player", 0), c.get("ours again", 0),
                             c.get("out", 0) + c.get("end", 0)])
            out.append(("Shots by the distance to the goal and how they ended",
                        ["whose", "distance", "shots", "goals", "share", "caught",
                         "the goalie's touch", "hit a field player", "the shooters' again",
                         "out"], rows))
        if self.kicks:
            rows = []
            for (behaviour, third), tally in sorted(self.kicks.items(),
                                                    key=lambda kv: (-kv[1].total(), kv[0])):
                n = tally.total()
                rows.append([behaviour, third, n] +
                            [pct(tally.counts.get(how, 0), n) for how in ev.KICK_OUTCOMES[:4]])
            out.append(("Our last kicks in play before another player's touch, by behaviour and "
                        "third, and who had the ball next",
                        ["behaviour", "third", "kicks"] + list(ev.KICK_OUTCOMES[:4]), rows))
        if self.kick_faults.total():
            out.append(("Our kicks and catches at a ball out of reach, by behaviour",
                        ["command", "behaviour", "ball", "count"],
                        [[k[0], k[1], k[2], v] for k, v in self.kick_faults.ranked()]))
        per = max(1, self.perspectives)
        out.append(("Faults seen in our play", ["fault", "count", "per team and match"],
                    [[k, v, f"{v / per:.1f}"] for k, v in self.faults.ranked()]))
        if any(b != "-" for (_k, b) in self.fault_behaviours.counts):
            out.append(("The same, by what the player was running", ["fault", "behaviour", "count"],
                        [[k[0], k[1], v] for k, v in self.fault_behaviours.ranked()[:30]]))
        t = self.territory
        p = max(1, t["play_on"])
        per = max(1, self.perspectives)
        out.append(("Territory and possession (play_on cycles, from our side)",
                    ["figure", "value"],
                    [["possession", pct(t["possession"], p)],
                     ["ball in own third", pct(t["own third"], p)],
                     ["ball in middle third", pct(t["middle third"], p)],
                     ["ball in opponents' third", pct(t["opponents' third"], p)],
                     ["ball in own penalty area", pct(t["own penalty area"], p)],
                     ["ball in opponents' penalty area", pct(t["opponents' penalty area"], p)],
                     ["entries into own penalty area per match",
                      f"{t['entries into own penalty area'] / per:.1f}"],
                     ["entries into opponents' penalty area per match",
                      f"{t[OPP_ENTRIES] / per:.1f}"]]))
        return out

    def details(self):
        out = []
        for kind, examples in sorted(self.fault_examples.items()):
            out.append(f"{kind}, first {len(examples)}:")
            out += ["  " + e for e in examples]
        seen = set()
        for g in self.conceded + self.scored:
            if id(g) in seen:
                continue
            seen.add(id(g))
            out += g.details()
        return out

    def as_json(self):
        def goal(g):
            return {"log": g.path, "cycle": g.t, "scorers": g.names[0], "defenders": g.names[1],
                    "origin": g.origin, "manner": g.manner,
                    "restart": g.restart.mode if g.restart else None,
                    "since_restart": g.since_restart,
                    "shot_distance": g.shot_distance, "goalie_distance": g.goalie_distance}
        return {"matches": self.matches, "conceded": [goal(g) for g in self.conceded],
                "scored": [goal(g) for g in self.scored],
                "attacks": self.attacks.counts, "territory": self.territory}


def stoppage_class(goal, ours):
    """The last restart within STOPPAGE_WINDOW cycles before the shot, "our" meaning the side
    OURS."""
    r = goal.restart
    if r is None or goal.since_restart is None or goal.since_restart > STOPPAGE_WINDOW:
        return "open play"
    if r.kind == "drop_ball":
        return "drop ball"
    whose = "our" if r.side == ours else "their"
    name = classify.RESTART_NAMES.get(r.kind, r.kind)
    if r.kind == "free_kick" and r.cause == "catch":
        name = "free kick after the goalie's catch"
    elif r.kind == "free_kick" and r.cause in classify.FAULT_ORIGINS:
        name = f"free kick after {r.cause.replace('_', ' ')}"
    return f"{whose} {name}"


def pct(v, n):
    return f"{100.0 * v / n:.0f} %" if n else "-"


def render_text(tables):
    out = []
    for title, header, rows in tables:
        out.append(title)
        cols = [header] + [[str(c) for c in r] for r in rows]
        widths = [max(len(r[i]) for r in cols) for i in range(len(header))]
        for r in cols:
            out.append("  " + "  ".join(c.ljust(w) if j == 0 or not c[:1].isdigit() else c.rjust(w)
                                        for j, (c, w) in enumerate(zip(r, widths))).rstrip())
        if not rows:
            out.append("  (none)")
        out.append("")
    return "\n".join(out)


def render_markdown(tables):
    out = []
    for title, header, rows in tables:
        out.append(f"### {title}\n")
        out.append("| " + " | ".join(header) + " |")
        out.append("|" + "|".join("---" for _ in header) + "|")
        for r in rows:
            out.append("| " + " | ".join(str(c).replace("|", "\\|") for c in r) + " |")
        if not rows:
            out.append("| (none) |" + " |" * (len(header) - 1))
        out.append("")
    return "\n".join(out)


def main(argv):
    ap = argparse.ArgumentParser(description="Classifies the goals and attacks of matches.")
    ap.add_argument("matches", nargs="+", help="game logs, truth records or directories")
    ap.add_argument("--ours", action="append", metavar="NAME",
                    help="a team of ours (repeatable; default: every non-practice team)")
    ap.add_argument("--labels", metavar="DIR", help="the label files of a single match")
    ap.add_argument("--markdown", metavar="FILE", help="also write the tables as markdown")
    ap.add_argument("--details", action="store_true", help="describe every goal")
    ap.add_argument("--json", metavar="FILE", help="the goals and figures as JSON")
    a = ap.parse_args(argv)
    logs = find_logs(a.matches)
    if not logs:
        sys.stderr.write("goals: no game log found\n")
        return 1
    if a.labels and len(logs) > 1:
        sys.stderr.write("goals: --labels belongs to a single match\n")
        return 2
    report = Report()
    failed = 0
    for path in logs:
        try:
            match = rcg.read_match(path)
        except (OSError, rcg.LogError) as e:
            sys.stderr.write(f"goals: {path}: {e}\n")
            failed += 1
            continue
        ours = a.ours or [n for n in match.names if n not in PRACTICE_TEAMS]
        players = labels_for(path, match.names, a.labels)
        index = label_files.LabelIndex(players, [f.t for f in match.frames]) if players else None
        report.add_match(match, index, ours)
    if not report.matches:
        return 1
    tables = report.tables()
    text = render_text(tables)
    if a.details:
        text += "\n" + "\n".join(report.details()) + "\n"
    sys.stdout.write(text)
    if a.markdown:
        md = render_markdown(tables)
        if a.details:
            md += "\n### Goals\n\n```\n" + "\n".join(report.details()) + "\n```\n"
        with open(a.markdown, "w") as f:
            f.write(md)
    if a.json:
        with open(a.json, "w") as f:
            json.dump(report.as_json(), f, indent=1)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
