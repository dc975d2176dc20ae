"""Plainly wrong moments of a side's play, found in the frames and the labels: a loose ball its
nearest player does not go for, a player running "intercept ball" away from a slow ball, a
set-play taker who stands by the ball it tapped until an opponent takes it, a goalie far from an
empty goal while the opponents have the ball in our half, a kick or catch at a ball out of
reach, a free-kick fault.

Each finder gives episodes: (kind, first frame, last frame, unum, what it was running, a note).
"""

import math

import classify
import events as ev

LOOSE = 2.0          # m: nobody nearer the ball than this controls it
SLOW = 0.8           # m a cycle: a ball anyone could take
MIN_EPISODE = 10     # cycles
GOALIE_FAR = 12.0    # m from the goal's centre


def _dist(ax, ay, bx, by):
    return math.hypot(ax - bx, ay - by)


def _episodes(flags, min_len):
    """(first, last) of every run of True at least MIN_LEN long."""
    out, start = [], None
    for i, on in enumerate(flags + [False]):
        if on and start is None:
            start = i
        elif not on and start is not None:
            if i - start >= min_len:
                out.append((start, i - 1))
            start = None
    return out


def loose_ball_left(facts, side):
    """Its nearest player, nearer than every opponent, does not go for a slow loose ball (its
    label is not "intercept ball" and it comes no nearer) for MIN_EPISODE cycles."""
    m = facts.match
    out = []
    flags = []
    who = []
    for i, f in enumerate(m.frames):
        on, unum = False, None
        if f.mode == "play_on" and math.hypot(f.bvx, f.bvy) < SLOW:
            d = sorted(((_dist(p.x, p.y, f.bx, f.by), p) for p in f.players), key=lambda e: e[0])
            if d and d[0][0] > LOOSE and d[0][1].side == side:
                p = d[0][1]
                lab = facts.label(side, p.unum, i)
                if lab is not None and lab != "intercept ball" and not lab.startswith("goalie"):
                    on, unum = True, p.unum
        flags.append(on and (not who or who[-1] in (None, unum)))  # the same player throughout
        who.append(unum)
    for a, b in _episodes(flags, MIN_EPISODE):
        unum = who[a]
        fa, fb = m.frames[a], m.frames[b]
        pa, pb = fa.player(side, unum), fb.player(side, unum)
        da, db = _dist(pa.x, pa.y, fa.bx, fa.by), _dist(pb.x, pb.y, fb.bx, fb.by)
        if db < da - 1.0:
            continue  # it was closing in anyway
        out.append(("loose ball not taken", a, b, unum, facts.label(side, unum, a),
                    f"ball {da:.1f} m -> {db:.1f} m"))
    return out


def intercept_away(facts, side):
    """Running "intercept ball" while the distance to a slow ball grows by 1.5 m or more over
    MIN_EPISODE cycles."""
    m = facts.match
    out = []
    players = {p.unum for f in m.frames[:50] for p in f.players if p.side == side}
    for unum in sorted(players):
        flags = []
        for i, f in enumerate(m.frames):
            p = f.player(side, unum)
            flags.append(p is not None and f.mode == "play_on"
                         and math.hypot(f.bvx, f.bvy) < SLOW
                         and facts.label(side, unum, i) == "intercept ball")
        for a, b in _episodes(flags, MIN_EPISODE):
            fa, fb = m.frames[a], m.frames[b]
            pa, pb = fa.player(side, unum), fb.player(side, unum)
            da, db = _dist(pa.x, pa.y, fa.bx, fa.by), _dist(pb.x, pb.y, fb.bx, fb.by)
            if db - da >= 1.5:
                out.append(("intercept ball away from a slow ball", a, b, unum, "intercept ball",
                            f"ball {da:.1f} m -> {db:.1f} m"))
    return out


def taker_waits(facts, side, plays):
    """After its first touch at our restart, the taker stays within 2 m of the ball for 5 cycles
    or more with no teammate coming, and an opponent touches it next."""
    m = facts.match
    out = []
    for sp in plays:
        if sp.side != side or sp.taker is None or sp.second is None or sp.second.side == side:
            continue
        t = sp.taker
        near = 0
        for i in range(t.i, sp.second.i):
            f = m.frames[i]
            p = f.player(side, t.unum)
            if p is not None and _dist(p.x, p.y, f.bx, f.by) < 2.0:
                near += 1
        if near >= 5:
            lab = facts.label(side, t.unum, t.i + 1)
            out.append(("set-play taker waits by the ball", t.i, sp.second.i, t.unum, lab,
                        f"{sp.restart.mode}: {near} cycles by the ball, then "
                        f"{sp.second.side}{sp.second.unum} took it"))
    return out


def goalie_away(facts, side):
    """Our goalie more than GOALIE_FAR from the goal's centre while an opponent was the last to
    touch the ball and the ball is in our half, for MIN_EPISODE cycles."""
    m = facts.match
    gx, gy = ev.goal_of(side)
    last = None
    flags = []
    goalie = None
    touches = {}
    for t in facts.touches:
        touches.setdefault(t.i, []).append(t)
    for i, f in enumerate(m.frames):
        for t in touches.get(i, []):
            if t.kind != "collide":
                last = t.side
        k = next((p for p in f.players if p.side == side and p.goalie), None)
        if k is not None:
            goalie = k.unum
        flags.append(k is not None and f.mode == "play_on" and last == ev.other(side)
                     and f.bx * ev.forward(side) < 0 and _dist(k.x, k.y, gx, gy) > GOALIE_FAR)
    out = []
    for a, b in _episodes(flags, MIN_EPISODE):
        k = m.frames[a].player(side, goalie)
        out.append(("goalie far from an empty goal", a, b, goalie, facts.label(side, goalie, a),
                    f"{_dist(k.x, k.y, gx, gy):.1f} m out, ball at "
                    f"({m.frames[a].bx:.1f},{m.frames[a].by:.1f})"))
    return out


def reach_and_set_play_faults(facts, side, plays):
    out = []
    frames = facts.match.frames
    for s, unum, i, what, lab, dist, speed in classify.kick_faults(facts):
        if s == side:
            note = f"{dist:.2f} m, ball at {speed:.2f} m a cycle"
            p = frames[i - 1].player(s, unum) if i else None
            if what == "catch" and p is not None:
                note += f", {classify.ball_bearing(frames[i - 1], p):.0f} degrees from his body"
            out.append((f"{what} at a ball out of reach", i, i, unum, lab, note))
    for sp in plays:
        if sp.side == side and sp.result == "fault" and sp.taker is not None:
            t = sp.taker
            fault_at = next((i for i, mode in facts.match.mode_changes
                             if i > t.i and mode.startswith("free_kick_fault")), t.i)
            again = [u for u in facts.touches if t.i < u.i <= fault_at
                     and (u.side, u.unum) == (t.side, t.unum)]
            second = again[-1] if again else t
            out.append(("free-kick fault", t.i, second.i, t.unum, facts.touch_label(second),
                        f"{sp.restart.mode}: tapped at {t.t} [{facts.touch_label(t)}], "
                        f"{second.kind} again at {second.t}"))
    return out


def faults(facts, side):
    """Every episode of every finder for SIDE, in frame order."""
    plays = classify.set_plays(facts)
    out = loose_ball_left(facts, side) + intercept_away(facts, side) + goalie_away(facts, side)
    out += taker_waits(facts, side, plays) + reach_and_set_play_faults(facts, side, plays)
    return sorted(out, key=lambda e: e[1])
