"""A small hand-made game log in the simulation server's version-6 text format, with the facts
the replay tests check."""

LAST_CYCLE = 40
GOAL_CYCLE = 20


def ball_at(t):
    return (t * 0.5 - 5, 5.0)


def _player(side, unum, state, x, y, body, neck, counts=12):
    c = " ".join(["0"] * counts)
    fp = " (fp 0 0)" if counts == 12 else ""
    att = " (f l 1)" if (side, unum) == ("r", 5) else ""
    return (f"(({side} {unum}) 0 {state} {x} {y} 0 0 {body} {neck} (v h 90){fp}"
            f" (s 8000 1 1 130600){att} (c {c}))")


def players(t, counts=12):
    """Left goalie, left 7 and right goalie and right 5 on the field; the other slots empty."""
    out = []
    for unum in range(1, 12):
        if unum == 1:
            out.append(_player("l", 1, "0x9", -50, 0, 0, 0, counts))
        elif unum == 7:
            kicked = "0x3" if t == 12 else "0x1"
            out.append(_player("l", 7, kicked, -20, -10, 0, 0, counts))
        else:
            out.append(_player("l", unum, "0", 0, 0, 0, 0, counts))
    for unum in range(1, 12):
        if unum == 1:
            out.append(_player("r", 1, "0x9", 50, 0, 180, 0, counts))
        elif unum == 5:
            out.append(_player("r", 5, "0x1", 10, 20, -90, 45, counts))
        else:
            out.append(_player("r", unum, "0", 0, 0, 0, 0, counts))
    return out


def show(t, counts=12):
    bx, by = ball_at(t)
    return f"(show {t} ((b) {bx:g} {by:g} 0.5 0) " + " ".join(players(t, counts)) + ")"


def game_log(version=6):
    counts = 12 if version == 6 else 11
    lines = [f"ULG{version}",
             "(server_param (goal_width 14.02)(simulator_step 100)(team_name \"x\"))",
             "(player_param (player_types 18))",
             "(player_type (id 0)(player_speed_max 1.05))",
             "(team 0 Alpha null 0 0)",
             "(team 0 Alpha Beta 0 0)",
             "(playmode 0 kick_off_l)"]
    for t in range(0, LAST_CYCLE + 1):
        if t == 1:
            lines.append("(playmode 1 play_on)")
        if t == GOAL_CYCLE:
            lines.append("(playmode 20 goal_l)")
            lines.append("(team 20 Alpha Beta 1 0)")
        if t == 24:
            lines.append("(playmode 24 kick_off_r)")
        if t == 26:
            lines.append("(playmode 26 play_on)")
        if t == 30:
            lines.append("(playmode 30 free_kick_r)")
            lines.append(show(t, counts))
            lines.append(show(t, counts))
        if t == 31:
            lines.append("(playmode 31 play_on)")
        lines.append(show(t, counts))
    lines.append(f'(msg {LAST_CYCLE} 1 "(result Alpha_1-vs-Beta_0)")')
    return "\n".join(lines) + "\n"


# The label files of the fixture's players: left 7 and the right goalie of the match, and a
# player of another team that a directory of several matches may hold too.
LABEL_FILES = {
    "Alpha-07-Seven.labels": (
        "labels\t1\tAlpha\tl\t7\tSeven\n"
        "0\t0\tobserving\tbefore_kick_off\tnot in memory\n"
        "0\t0\tinit_position\tbefore_kick_off\tfar\n"
        "0\t0\tinit_position\tkick_off_l\tfar\n"     # the last of equal keys holds
        "5\t0\tintercept ball\tplay_on\tnear\n"
        "12\t0\tdribble\tplay_on\tcontrol\n"
        "30\t1\tkickin\tfree_kick_r\tnear\n"          # the second show line of cycle 30
        "31\t0\tdefensive pos\tfree_kick_r\tfar\n"    # the player has not heard play_on yet
        "33\t0\tdefensive pos\tplay_on\tfar\n"
        "35\t0\tattack pl"),                          # cut by a killed player
    "Beta-01-Keeper.labels": (
        "labels\t1\tBeta\tr\t1\tKeeper\n"
        "1\t0\tgoalie base position\tplay_on\tfar\n"),
    "Gamma-07-Other.labels": (
        "labels\t1\tGamma\tl\t7\tOther\n"
        "1\t0\tshoot\tplay_on\tcontrol\n"),
}


def write_label_files(directory):
    import os
    for name, text in LABEL_FILES.items():
        with open(os.path.join(directory, name), "w") as f:
            f.write(text)
