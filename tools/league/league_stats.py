"""Statistics of a league, always from the side of the team under test ("ours"): a match's score
is 1 for a win, 1/2 for a draw and 0 for a loss; goals for, against and the difference are ours.

The formulas and where they come from:

- Score rate s = (W + D/2) / N, and its per-match variance from the trinomial outcome
      var = (W (1 - s)^2 + D (1/2 - s)^2 + L (0 - s)^2) / N
  (the sample variance of the three-valued score, as chess-engine match tools count it); the
  95 % interval of s is s +- z sqrt(var / N), z = 1.95996 (normal approximation).
- Elo difference under the logistic model: expected score E(d) = 1 / (1 + 10^(-d/400)), so
      d = -400 log10(1/s - 1);
  its 95 % interval is the score interval mapped through the same function (Elo's logistic
  model as used by cutechess and Fishtest).
- Win rate W / N with the Wilson score interval (Wilson 1927), which stays inside [0, 1] and is
  sound for few matches or a rate near 0 or 1.
- Likelihood of superiority LOS = Phi((W - L) / sqrt(W + L)), draws ignored (the normal
  approximation of the sign test, as cutechess reports it).
- Goal difference per match: mean with a 95 % interval mean +- z sd / sqrt(N).
- SPRT of H0: d = ELO0 against H1: d = ELO1 (Wald), s0 = E(ELO0), s1 = E(ELO1), as a
  generalised SPRT on the trinomial outcome (Michel Van den Bergh's GSPRT, as Fishtest runs it):
      LLR = sum over W, D, L of n_i log(p1_i / p0_i),
  where p_j is the maximum-likelihood trinomial whose expected score is s_j:
      p_j,i = (n_i / N) / (1 + theta (a_i - s_j)),  a = (1, 1/2, 0),
  theta the root of sum (n_i / N)(a_i - s_j) / (1 + theta (a_i - s_j)) = 0 (found by bisection);
  counts of 0 are taken as 1e-3 first (Fishtest's regularisation), so that the first matches,
  all alike, do not decide. Close to the middle this equals Van den Bergh's approximation
      LLR ~ N (s1 - s0) (2 s - s0 - s1) / (2 var)
  (llr_approx below; Fishtest's and cutechess's formula), but where var is near 0 (a run of
  draws, or of wins) the approximation blows up: with the same regularisation a single 0-0 draw
  would reject H1 (ELO1 50), while the exact ratio needs twenty in a row. Wald's bounds: accept H0 when LLR <= log(beta / (1 - alpha)),
  accept H1 when LLR >= log((1 - beta) / alpha). Defaults alpha = beta = 0.05, as in Fishtest.

Draws: a soccer league has many (0-0 is common). A draw scores 1/2, so draws pull s towards 1/2
and shrink var; the Elo interval is then narrower than the count of decisive matches alone would
give, which is right: many draws are evidence that the two teams are close. While every match so
far is a draw (var = 0) the interval is the single point 0. The Elo scale depends on the match
conditions (length, step, server): compare figures only between leagues played alike.
"""

import math
from statistics import NormalDist

Z95 = NormalDist().inv_cdf(0.975)
DEFAULT_ALPHA = 0.05
DEFAULT_BETA = 0.05


def outcome(goals_for, goals_against):
    """'W', 'D' or 'L' of a match from our side."""
    if goals_for > goals_against:
        return "W"
    return "D" if goals_for == goals_against else "L"


def counts(scores):
    """(W, D, L) of a list of (goals for, goals against)."""
    w = d = l = 0
    for gf, ga in scores:
        o = outcome(gf, ga)
        w, d, l = w + (o == "W"), d + (o == "D"), l + (o == "L")
    return w, d, l


def score_mean_var(w, d, l):
    """(s, var) of the trinomial score: mean and per-match variance; (None, None) for no match."""
    n = w + d + l
    if n == 0:
        return None, None
    s = (w + 0.5 * d) / n
    var = (w * (1 - s) ** 2 + d * (0.5 - s) ** 2 + l * s ** 2) / n
    return s, var


def expected_score(elo):
    """Logistic expected score of a side d Elo stronger."""
    return 1 / (1 + 10 ** (-elo / 400))


def elo_of(s):
    """Elo difference whose expected score is s; +-inf at s = 1 or 0, None for no s."""
    if s is None:
        return None
    if s >= 1:
        return math.inf
    if s <= 0:
        return -math.inf
    return -400 * math.log10(1 / s - 1)


def score_interval(w, d, l, z=Z95):
    """(low, high) of the score rate: s +- z sqrt(var / N), kept within [0, 1]."""
    s, var = score_mean_var(w, d, l)
    if s is None:
        return None, None
    half = z * math.sqrt(var / (w + d + l))
    return max(0.0, s - half), min(1.0, s + half)


def elo_interval(w, d, l, z=Z95):
    """(elo, low, high): the Elo difference and its interval, the score interval mapped."""
    s, _ = score_mean_var(w, d, l)
    lo, hi = score_interval(w, d, l, z)
    return elo_of(s), elo_of(lo), elo_of(hi)


def wilson_interval(k, n, z=Z95):
    """(low, high) of a rate k / n by Wilson's score interval; (None, None) for n = 0."""
    if n == 0:
        return None, None
    p = k / n
    centre = (p + z * z / (2 * n)) / (1 + z * z / n)
    half = z / (1 + z * z / n) * math.sqrt(p * (1 - p) / n + z * z / (4 * n * n))
    return max(0.0, centre - half), min(1.0, centre + half)


def los(w, l):
    """Likelihood of superiority from the decisive matches; None without any."""
    if w + l == 0:
        return None
    return 0.5 * (1 + math.erf((w - l) / math.sqrt(2 * (w + l))))


def mean_interval(values, z=Z95):
    """(mean, sd, low, high) of a sample; the sd is the sample's (n - 1); None's when empty."""
    n = len(values)
    if n == 0:
        return None, None, None, None
    m = sum(values) / n
    sd = math.sqrt(sum((v - m) ** 2 for v in values) / (n - 1)) if n > 1 else 0.0
    half = z * sd / math.sqrt(n)
    return m, sd, m - half, m + half


def histogram(values):
    """{value: count} over the integers from the smallest to the largest value."""
    if not values:
        return {}
    h = {v: 0 for v in range(min(values), max(values) + 1)}
    for v in values:
        h[v] += 1
    return h


def sprt_bounds(alpha=DEFAULT_ALPHA, beta=DEFAULT_BETA):
    """Wald's (lower, upper) bounds of the log-likelihood ratio."""
    return math.log(beta / (1 - alpha)), math.log((1 - beta) / alpha)


def llr_approx(w, d, l, elo0, elo1):
    """Van den Bergh's approximation of the log-likelihood ratio; 0 while var is 0."""
    s, var = score_mean_var(w, d, l)
    if s is None or var == 0:
        return 0.0
    s0, s1 = expected_score(elo0), expected_score(elo1)
    return (w + d + l) * (s1 - s0) * (2 * s - s0 - s1) / (2 * var)


REGULARISE = 1e-3
SCORES = (1.0, 0.5, 0.0)  # W, D, L


def constrained_mle(freqs, s):
    """The trinomial (W, D, L) nearest FREQS in likelihood whose expected score is S."""
    lo, hi = -1 / (1 - s), 1 / s  # where every 1 + theta (a - s) stays positive

    def f(theta):
        return sum(p * (a - s) / (1 + theta * (a - s)) for p, a in zip(freqs, SCORES))

    for _ in range(200):  # f falls with theta
        mid = (lo + hi) / 2
        if f(mid) > 0:
            lo = mid
        else:
            hi = mid
    theta = (lo + hi) / 2
    return [p / (1 + theta * (a - s)) for p, a in zip(freqs, SCORES)]


def llr(w, d, l, elo0, elo1):
    """The GSPRT log-likelihood ratio of H1 (elo1) against H0 (elo0) on the trinomial counts;
    0 for no match."""
    if w + d + l == 0:
        return 0.0
    n = [max(c, REGULARISE) for c in (w, d, l)]
    total = sum(n)
    freqs = [c / total for c in n]
    p0 = constrained_mle(freqs, expected_score(elo0))
    p1 = constrained_mle(freqs, expected_score(elo1))
    return sum(c * math.log(b / a) for c, a, b in zip(n, p0, p1))


def sprt(scores, elo0, elo1, alpha=DEFAULT_ALPHA, beta=DEFAULT_BETA):
    """The test run over the scores in the order they came: {'llr': final LLR, 'trace': LLR
    after each match, 'bounds', 'verdict': 'H1' / 'H0' / None, 'decided_after': matches}.
    The verdict is the first bound crossed; matches after it do not change it."""
    lower, upper = sprt_bounds(alpha, beta)
    w = d = l = 0
    trace = []
    verdict = decided = None
    for gf, ga in scores:
        o = outcome(gf, ga)
        w, d, l = w + (o == "W"), d + (o == "D"), l + (o == "L")
        x = llr(w, d, l, elo0, elo1)
        trace.append(x)
        if verdict is None:
            if x >= upper:
                verdict, decided = "H1", len(trace)
            elif x <= lower:
                verdict, decided = "H0", len(trace)
    return {"elo0": elo0, "elo1": elo1, "alpha": alpha, "beta": beta,
            "bounds": (lower, upper), "llr": trace[-1] if trace else 0.0, "trace": trace,
            "verdict": verdict, "decided_after": decided}


def elo_trace(scores, z=Z95):
    """(elo, low, high) after each match, in the order they came."""
    w = d = l = 0
    out = []
    for gf, ga in scores:
        o = outcome(gf, ga)
        w, d, l = w + (o == "W"), d + (o == "D"), l + (o == "L")
        out.append(elo_interval(w, d, l, z))
    return out


def summary(scores, sprt_args=None):
    """Every figure of the league from a list of (goals for, goals against) in match order.
    SPRT_ARGS is (elo0, elo1, alpha, beta) or None."""
    w, d, l = counts(scores)
    n = w + d + l
    s, var = score_mean_var(w, d, l)
    gf = [a for a, _ in scores]
    ga = [b for _, b in scores]
    diff = [a - b for a, b in scores]
    out = {
        "matches": n, "wins": w, "draws": d, "losses": l,
        "points": 3 * w + d, "points_per_match": (3 * w + d) / n if n else None,
        "score": s, "score_var": var, "score_interval": score_interval(w, d, l),
        "win_rate": w / n if n else None, "win_interval": wilson_interval(w, n),
        "draw_rate": d / n if n else None,
        "elo": elo_interval(w, d, l), "los": los(w, l),
        "goals_for": mean_interval(gf), "goals_against": mean_interval(ga),
        "goal_diff": mean_interval(diff),
        "hist_for": histogram(gf), "hist_against": histogram(ga), "hist_diff": histogram(diff),
    }
    if sprt_args is not None:
        out["sprt"] = sprt(scores, *sprt_args)
    return out
