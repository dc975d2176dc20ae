"""The players' behaviour label files (agent -l FILE; scripts/start-team --labels DIR).

A file starts with a header line and then has one line whenever the player's running behaviour,
its idea of the play mode or its ball situation changed, tab-separated:

    labels  1  TEAM  SIDE  UNUM  NAME        header (version 1); again after a reconnect
    T  K  BEHAVIOUR  MODE  SITUATION         from game time T on, its K-th step at that time

K tells apart the steps of a stopped clock (the server's time stands still in the stopped
modes, and the game log repeats T there): the label applies to the K-th show line of time T and
on, until the player's next line.
"""

import os

HEADER = "labels"


class Label:
    __slots__ = ("t", "k", "behaviour", "mode", "situation")

    def __init__(self, t, k, behaviour, mode, situation):
        self.t, self.k = t, k
        self.behaviour, self.mode, self.situation = behaviour, mode, situation

    def key(self):
        return (self.t, self.k)

    def __repr__(self):
        return f"Label({self.t}, {self.k}, {self.behaviour!r}, {self.mode!r}, {self.situation!r})"


def read_label_lines(lines):
    """[(team, side, unum, name, [Label...])], one entry per header; lines that do not parse are
    skipped (a file cut by a killed player ends in half a line)."""
    out = []
    for raw in lines:
        f = raw.rstrip("\n").split("\t")
        if f[0] == HEADER:
            if len(f) >= 6 and f[3] in ("l", "r") and f[4].isdigit():
                out.append((f[2], f[3], int(f[4]), f[5], []))
            continue
        if not out or len(f) != 5:
            continue
        try:
            t, k = int(f[0]), int(f[1])
        except ValueError:
            continue
        out[-1][4].append(Label(t, k, f[2], f[3], f[4]))
    return out


def read_label_dir(path, teams=None):
    """{(side, unum): [Label...] in time order} from every *.labels file under PATH (a file or a
    directory, searched recursively). With TEAMS (the game log's [left, right] names), a file of
    another team is left out, and a team's files count for the side it has in the log."""
    files = []
    if os.path.isdir(path):
        for root, _dirs, names in os.walk(path):
            files += [os.path.join(root, n) for n in names if n.endswith(".labels")]
    elif os.path.exists(path):
        files = [path]
    players = {}
    for name in sorted(files):
        with open(name, errors="replace") as f:
            for team, side, unum, _player, labels in read_label_lines(f):
                if teams is not None:
                    if team not in teams:
                        continue
                    side = "l" if team == teams[0] else "r"
                players.setdefault((side, unum), []).extend(labels)
    for labels in players.values():
        labels.sort(key=Label.key)
    return players


def frame_keys(times):
    """(T, K) of each show line: K counts the earlier show lines of the same time T."""
    keys, last, k = [], None, 0
    for t in times:
        k = k + 1 if t == last else 0
        last = t
        keys.append((t, k))
    return keys


def labels_per_frame(labels, keys):
    """For each frame key, the index in LABELS (time-ordered) of the label in force, -1 before
    the first."""
    out, j = [], -1
    for key in keys:
        while j + 1 < len(labels) and labels[j + 1].key() <= key:
            j += 1
        out.append(j)
    return out


class LabelIndex:
    """The label in force for each player at each frame of a match."""

    def __init__(self, players, times):
        keys = frame_keys(times)
        self.players = players
        self.per_frame = {p: labels_per_frame(lb, keys) for p, lb in players.items()}

    def at(self, side, unum, i):
        """The player's Label at frame i, or None."""
        idx = self.per_frame.get((side, unum))
        if idx is None or i < 0 or i >= len(idx) or idx[i] < 0:
            return None
        return self.players[(side, unum)][idx[i]]

    def behaviour(self, side, unum, i):
        lb = self.at(side, unum, i)
        return lb.behaviour if lb else None

    def __bool__(self):
        return bool(self.players)
