"""The league's report: a text summary and one self-contained HTML page (the goal-difference
histogram, the Elo estimate with its interval as the matches came in, the SPRT's
log-likelihood ratio against its bounds, and the table of matches with links to their replay
pages). Charts are inline SVG drawn here; the page needs no script and no network."""

import html
import math
import os

import league_stats

BAR = "#1f77b4"
BAND = "#aec7e8"
LINE = "#d62728"
BOUND = "#2ca02c"


def fmt_elo(x):
    if x is None:
        return "-"
    if math.isinf(x):
        return "+inf" if x > 0 else "-inf"
    return f"{round(x):+d}" if round(x) else "0"


def fmt_duration(s):
    s = int(round(s))
    if s < 60:
        return f"{s} s"
    if s < 3600:
        return f"{s // 60} min {s % 60:02d} s"
    return f"{s // 3600} h {s % 3600 // 60:02d} min"


def pct(x):
    return "-" if x is None else f"{100 * x:.1f} %"


def interval(iv, f=pct):
    lo, hi = iv
    return "-" if lo is None else f"[{f(lo)}, {f(hi)}]"


def side_means(recs, side, key):
    vals = [(r.get("stats") or {}).get(side) or {} for r in recs]
    vals = [v.get(key) for v in vals if v.get(key) is not None]
    return sum(vals) / len(vals) if vals else None


def fault_means(recs, side):
    out = {}
    n = 0
    for r in recs:
        st = (r.get("stats") or {}).get(side)
        if not st:
            continue
        n += 1
        for k, v in (st.get("faults") or {}).items():
            out[k] = out.get(k, 0) + v
    return {k: v / n for k, v in out.items()} if n else {}


def teams_line(recs, settings):
    if settings:
        from teams import label
        o, t = settings["ours"], settings["theirs"]
        return f"{label(o)} ({settings['names'][0]})  v  {label(t)} ({settings['names'][1]})"
    if recs:
        return f"{recs[0]['ours']['label']}  v  {recs[0]['theirs']['label']}"
    return "(no matches)"


def conditions_line(recs, settings):
    if settings:
        s = settings
    elif recs:
        s = dict(recs[0], players=recs[0].get("players_per_team"), seed=None)
    else:
        return ""
    seed = f", seed {s['seed']}" if s.get("seed") is not None else ""
    return (f"{s['server']}, {s['halves']} x {s['half_cycles']} cycles at {s['step_ms']} ms, "
            f"{s['players']} a side{seed}")


def summary_text(recs, settings, sprt):
    """The text summary of RECS (all ended matches, valid or not)."""
    valid = [r for r in recs if r.get("valid")]
    scores = [tuple(r["score"]) for r in valid]
    st = league_stats.summary(scores, sprt)
    n = st["matches"]
    lines = [f"League  {teams_line(recs, settings)}",
             f"        {conditions_line(recs, settings)}",
             f"        {len(recs)} matches: {n} valid, {len(recs) - n} not valid; "
             f"figures from our side (the first team), valid matches only", ""]
    if n:
        w, d, l = st["wins"], st["draws"], st["losses"]
        elo, lo, hi = st["elo"]
        rows = [
            ("wins / draws / losses", f"{w} / {d} / {l}   ({pct(w / n)} / {pct(d / n)} / "
                                      f"{pct(l / n)})"),
            ("points (3 a win)", f"{st['points']}   ({st['points_per_match']:.2f} a match)"),
            ("score rate (draw 1/2)", f"{pct(st['score'])}   {interval(st['score_interval'])}"),
            ("win rate", f"{pct(st['win_rate'])}   {interval(st['win_interval'])} (Wilson)"),
            ("Elo difference", f"{fmt_elo(elo)}   [{fmt_elo(lo)}, {fmt_elo(hi)}]"),
            ("LOS", pct(st["los"])),
        ]
        for key, what in (("goals_for", "goals for"), ("goals_against", "goals against"),
                          ("goal_diff", "goal difference")):
            m, sd, glo, ghi = st[key]
            rows.append((what, f"{m:+.2f} a match (sd {sd:.2f})   [{glo:+.2f}, {ghi:+.2f}]"
                         if key == "goal_diff" else f"{m:.2f} a match (sd {sd:.2f})"))
        lines += [f"  {k:<24}{v}" for k, v in rows]
        lines.append("  (intervals 95 %)")
        lines.append("")
        h = st["hist_diff"]
        lines.append("  goal difference " + "".join(f"{k:>+5d}" if k else "    0" for k in h))
        lines.append("  matches         " + "".join(f"{v:>5d}" for v in h.values()))
        for key, what in (("hist_for", "goals for"), ("hist_against", "goals against")):
            lines.append(f"  {what:<16}" + "  ".join(f"{k}: {v}" for k, v in
                                                     st[key].items()))
        lines.append("")
        figs = []
        for key, what, f in (("shots", "shots", "{:.1f}"),
                             ("shots_on_target", "on target", "{:.1f}"),
                             ("possession", "possession", None),
                             ("passes", "passes", "{:.1f}"), ("kicks", "kicks", "{:.0f}")):
            a, b = side_means(valid, "ours", key), side_means(valid, "theirs", key)
            if a is None or b is None:
                continue
            figs.append((what, pct(a) if f is None else f.format(a),
                         pct(b) if f is None else f.format(b)))
        fa, fb = fault_means(valid, "ours"), fault_means(valid, "theirs")
        for k in sorted(set(fa) | set(fb)):
            if fa.get(k) or fb.get(k):
                figs.append((k.replace("_", " "), f"{fa.get(k, 0):.2f}", f"{fb.get(k, 0):.2f}"))
        if figs:
            lines.append(f"  {'a match':<24}{'ours':>10}{'theirs':>10}")
            lines += [f"  {k:<24}{a:>10}{b:>10}" for k, a, b in figs]
            lines.append("")
    if sprt:
        t = st["sprt"]
        state = (f"{t['verdict']} accepted after {t['decided_after']} matches"
                 if t["verdict"] else "undecided")
        lines.append(f"  SPRT  H0: Elo {t['elo0']:g}  v  H1: Elo {t['elo1']:g}  "
                     f"(alpha {t['alpha']:g}, beta {t['beta']:g}): LLR {t['llr']:.2f} in "
                     f"({t['bounds'][0]:.2f}, {t['bounds'][1]:.2f}): {state}")
        if t["verdict"] == "H1":
            lines.append(f"        our team is stronger: nearer {t['elo1']:g} Elo than "
                         f"{t['elo0']:g} (a team only {t['elo0']:g} Elo stronger passes this "
                         f"test at most {100 * t['alpha']:g} % of the time)")
        elif t["verdict"] == "H0":
            lines.append(f"        our team is not {t['elo1']:g} Elo stronger: nearer "
                         f"{t['elo0']:g} (a team {t['elo1']:g} Elo stronger fails this test at "
                         f"most {100 * t['beta']:g} % of the time); see the Elo interval")
        lines.append("")
    missed = [p.get("missed_cycles") or 0 for r in recs for p in r.get("players", [])]
    if missed:
        worst = max(recs, key=lambda r: r.get("max_missed") or 0)
        most = worst.get("max_missed") or 0
        lines.append(f"  missed cycles: {sum(missed)} over {len(missed)} player-matches; most by "
                     f"one player in one match {most}"
                     + (f" (match {worst['index']})" if most else ""))
    cpu = [r["cpu_s"] for r in recs if isinstance(r.get("cpu_s"), dict) and r["cpu_s"]["total"]]
    walls = [r["wall_s"] for r in recs if r.get("wall_s")]
    if cpu and walls:
        tot = sum(c["total"] for c in cpu) / len(cpu)
        pl = [c["players"] for c in cpu if c.get("players") is not None]
        sv = [c["server"] for c in cpu if c.get("server") is not None]
        parts = []
        if pl:
            parts.append(f"players {sum(pl) / len(pl):.1f} s")
        if sv:
            parts.append(f"server {sum(sv) / len(sv):.1f} s")
        if pl and sv:
            parts.append(f"the rest {tot - sum(pl) / len(pl) - sum(sv) / len(sv):.1f} s")
        lines.append(f"  a match took {sum(walls) / len(walls):.1f} s and {tot:.1f} s of CPU"
                     + (f" ({', '.join(parts)})" if parts else ""))
    bad = [r for r in recs if not r.get("valid")]
    if bad:
        lines.append("  not valid:")
        for r in sorted(bad, key=lambda r: r["index"]):
            lines.append(f"    match {r['index']} ({r.get('dir', '')}): "
                         f"{'; '.join(r.get('invalid_reasons') or ['?'])}")
    return "\n".join(lines) + "\n"


def svg_histogram(h):
    if not h:
        return '<svg id="hist" width="480" height="40"></svg>'
    keys = list(h)
    most = max(h.values()) or 1
    bw, H, base = 36, 180, 200
    width = 40 + bw * len(keys)
    out = [f'<svg id="hist" xmlns="http://www.w3.org/2000/svg" width="{width}" height="230" '
           f'font-size="11" font-family="sans-serif">']
    for i, k in enumerate(keys):
        v = h[k]
        bh = H * v / most
        x = 30 + i * bw
        out.append(f'<rect class="bar" data-diff="{k}" data-count="{v}" x="{x + 3}" '
                   f'y="{base - bh:.1f}" width="{bw - 6}" height="{bh:.1f}" fill="{BAR}"/>')
        out.append(f'<text x="{x + bw / 2}" y="{base - bh - 3:.1f}" text-anchor="middle">'
                   f'{v}</text>')
        out.append(f'<text x="{x + bw / 2}" y="{base + 14}" text-anchor="middle">'
                   f'{f"{k:+d}" if k else "0"}</text>')
    out.append(f'<line x1="28" y1="{base}" x2="{width - 8}" y2="{base}" stroke="#333"/>')
    out.append(f'<text x="{width / 2}" y="228" text-anchor="middle">goal difference '
               f'(ours - theirs)</text></svg>')
    return "\n".join(out)


def svg_series(ident, series, band=None, hlines=(), clip=None, ylabel=""):
    """A line over the matches (x: matches played), with an optional band and level lines."""
    W, H, L, T = 640, 240, 48, 12
    n = len(series)
    pts = [(i + 1, y) for i, y in enumerate(series) if y is not None and math.isfinite(y)]
    ys = [y for _, y in pts] + [y for y, _ in hlines]
    if band:
        ys += [v for lo_hi in band for v in lo_hi if v is not None and math.isfinite(v)]
    lo, hi = (min(ys), max(ys)) if ys else (-1, 1)
    if clip:
        lo, hi = max(lo, clip[0]), min(hi, clip[1])
    if hi - lo < 1e-9:
        lo, hi = lo - 1, hi + 1
    pad = (hi - lo) * 0.08
    lo, hi = lo - pad, hi + pad

    def X(i):
        return L + (W - L - 10) * (i - 1) / max(1, n - 1)

    def Y(y):
        y = min(hi, max(lo, y))
        return T + (H - T - 30) * (hi - y) / (hi - lo)

    out = [f'<svg id="{ident}" xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" '
           f'font-size="11" font-family="sans-serif" data-points="{len(pts)}">',
           f'<rect x="{L}" y="{T}" width="{W - L - 10}" height="{H - T - 30}" fill="#fafafa" '
           f'stroke="#ccc"/>']
    if band and n:
        up = [(i + 1, b[1]) for i, b in enumerate(band) if b[1] is not None]
        dn = [(i + 1, b[0]) for i, b in enumerate(band) if b[0] is not None]
        poly = [(X(i), Y(y if math.isfinite(y) else (hi if y > 0 else lo))) for i, y in up] + \
            [(X(i), Y(y if math.isfinite(y) else (hi if y > 0 else lo))) for i, y in dn[::-1]]
        if poly:
            out.append('<polygon class="band" fill="%s" points="%s"/>' % (
                BAND, " ".join(f"{x:.1f},{y:.1f}" for x, y in poly)))
    for y, name in hlines:
        out.append(f'<line class="level" x1="{L}" x2="{W - 10}" y1="{Y(y):.1f}" y2="{Y(y):.1f}" '
                   f'stroke="{BOUND}" stroke-dasharray="5,3"/>')
        out.append(f'<text x="{W - 12}" y="{Y(y) - 3:.1f}" text-anchor="end" '
                   f'fill="{BOUND}">{html.escape(name)}</text>')
    if pts:
        out.append('<polyline class="line" fill="none" stroke="%s" stroke-width="2" points="%s"/>'
                   % (LINE, " ".join(f"{X(i):.1f},{Y(y):.1f}" for i, y in pts)))
    ticks = [lo, hi] + ([0.0] if lo < 0 < hi else [(lo + hi) / 2])
    for v in ticks:
        out.append(f'<text x="{L - 4}" y="{Y(v) + 4:.1f}" text-anchor="end">{v:.3g}</text>')
    out.append(f'<text x="{L}" y="{H - 8}">1</text><text x="{W - 10}" y="{H - 8}" '
               f'text-anchor="end">{n} matches</text>')
    out.append(f'<text x="{(W + L) / 2}" y="{H - 8}" text-anchor="middle">{html.escape(ylabel)}'
               f'</text></svg>')
    return "\n".join(out)


def match_rows(recs):
    rows = []
    for r in sorted(recs, key=lambda r: r["index"]):
        a, b = r["score"]
        res = league_stats.outcome(a, b) if r.get("valid") else "-"
        so, st = (r.get("stats") or {}).get("ours") or {}, (r.get("stats") or {}).get("theirs") or {}
        link = (f'<a href="{html.escape(r["replay"])}">replay</a>' if r.get("replay") else "")
        why = html.escape("; ".join(r.get("invalid_reasons") or []))
        rows.append(
            f'<tr class="{"valid" if r.get("valid") else "invalid"}" data-index="{r["index"]}">'
            f'<td>{r["index"]}</td><td>{r["seed"]}</td><td>{r["ours_side"]}</td>'
            f'<td class="score">{a} - {b}</td><td>{res}</td>'
            f'<td>{so.get("shots", "")} / {st.get("shots", "")}</td>'
            f'<td>{pct(so.get("possession"))}</td>'
            f'<td>{so.get("passes", "")} / {st.get("passes", "")}</td>'
            f'<td>{r.get("max_missed", "")}</td>'
            f'<td>{"yes" if r.get("valid") else "no: " + why}</td><td>{link}</td></tr>')
    return "\n".join(rows)


def write_page(out, recs, settings, sprt, final):
    """Writes OUT/league.html; returns its path. A page of a running league reloads itself."""
    valid = [r for r in recs if r.get("valid")]
    scores = [tuple(r["score"]) for r in valid]
    st = league_stats.summary(scores, sprt)
    trace = league_stats.elo_trace(scores)
    elo_chart = svg_series("elo-chart", [t[0] for t in trace], band=[t[1:] for t in trace],
                           hlines=[(0, "0")], clip=(-800, 800),
                           ylabel="Elo difference (95 % interval)")
    if sprt:
        t = st["sprt"]
        llr_chart = svg_series("llr-chart", t["trace"],
                               hlines=[(t["bounds"][0], f"accept H0 ({t['bounds'][0]:.2f})"),
                                       (t["bounds"][1], f"accept H1 ({t['bounds'][1]:.2f})")],
                               ylabel=f"LLR, H0 Elo {t['elo0']:g} v H1 Elo {t['elo1']:g}")
        verdict = (f"{t['verdict']} accepted after {t['decided_after']} matches"
                   if t["verdict"] else "undecided")
        sprt_html = (f'<h2>SPRT</h2><p id="sprt-verdict" data-verdict="{t["verdict"] or ""}">'
                     f'{html.escape(verdict)}; LLR {t["llr"]:.2f}</p>{llr_chart}')
    else:
        sprt_html = '<p id="sprt-verdict" data-verdict="">no SPRT (run with --sprt ELO0 ELO1)</p>'
    refresh = "" if final else '<meta http-equiv="refresh" content="20">'
    elo = st["elo"]
    page = f"""<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">{refresh}
<title>League: {html.escape(teams_line(recs, settings))}</title>
<style>
body {{ font-family: sans-serif; margin: 1.5em; color: #222; }}
pre {{ background: #f4f4f4; padding: 0.8em; font-size: 12px; }}
table {{ border-collapse: collapse; font-size: 13px; }}
td, th {{ border: 1px solid #ccc; padding: 2px 6px; text-align: right; }}
tr.invalid {{ background: #fde0e0; }}
</style></head><body>
<h1>League</h1>
<p id="teams">{html.escape(teams_line(recs, settings))}</p>
<p id="conditions">{html.escape(conditions_line(recs, settings))}</p>
<p id="headline" data-matches="{st['matches']}" data-wins="{st['wins']}" data-draws="{st['draws']}"
 data-losses="{st['losses']}">{st['matches']} valid matches: {st['wins']} W, {st['draws']} D,
{st['losses']} L; Elo <span id="elo">{fmt_elo(elo[0])}</span> [{fmt_elo(elo[1])},
{fmt_elo(elo[2])}]</p>
<h2>Goal difference</h2>
{svg_histogram(st['hist_diff'])}
<h2>Elo as the matches came in</h2>
{elo_chart}
{sprt_html}
<h2>Summary</h2>
<pre id="summary">{html.escape(summary_text(recs, settings, sprt))}</pre>
<h2>Matches</h2>
<table id="matches"><tr><th>match</th><th>seed</th><th>our side</th><th>score (ours - theirs)</th>
<th>result</th><th>shots</th><th>our possession</th><th>passes</th><th>most missed cycles</th>
<th>valid</th><th></th></tr>
{match_rows(recs)}
</table>
</body></html>
"""
    path = os.path.join(out, "league.html")
    with open(path + ".tmp", "w") as f:
        f.write(page)
    os.replace(path + ".tmp", path)
    return path
