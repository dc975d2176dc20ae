"""The results file of a league: one JSON object per line, appended as each match ends, in the
order the matches ended. A match is known by its league's key and its number, a played match by
its id; a line cut short by a stop is skipped on reading (and said), so a stopped league resumes
from the lines it has."""

import json
import os


class ResultsError(Exception):
    pass


def load(path, warn=lambda m: None):
    """The records of PATH in file order ([] when it does not exist)."""
    out = []
    try:
        f = open(path)
    except FileNotFoundError:
        return out
    with f:
        for n, line in enumerate(f, start=1):
            if not line.strip():
                continue
            try:
                rec = json.loads(line)
            except ValueError:
                warn(f"{path}:{n}: not a whole JSON line (cut short by a stop?), skipped")
                continue
            if not isinstance(rec, dict) or "index" not in rec or "score" not in rec:
                warn(f"{path}:{n}: not a match record, skipped")
                continue
            out.append(rec)
    return out


def append(path, rec):
    """Appends one record as one line, written in one call and flushed to the disk."""
    line = json.dumps(rec, separators=(",", ":")) + "\n"
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o644)
    try:
        os.write(fd, line.encode())
        os.fsync(fd)
    finally:
        os.close(fd)


def key_of(rec):
    """One played match: its own id (the same line twice is one match; the same match
    number of two runs of one league is two, as the players' timing differs)."""
    return rec.get("id") or (rec.get("league"), rec["index"], rec.get("ended"))


def matchup(rec):
    """The two teams of a record, as they must agree for records to be counted together."""
    return json.dumps([rec.get("ours_id"), rec.get("theirs_id")], sort_keys=True)


def merge(record_lists, warn=lambda m: None):
    """One list of records from several: a played match once, the first seen kept; every
    record must be between the same two teams."""
    seen = set()
    out = []
    pair = None
    for recs in record_lists:
        for rec in recs:
            m = matchup(rec)
            if pair is None:
                pair = m
            elif m != pair:
                raise ResultsError(
                    f"match {rec['index']} of league {rec.get('league')} is between other teams "
                    f"({rec['ours']['label']} v {rec['theirs']['label']}); results of different "
                    f"teams are not merged")
            k = key_of(rec)
            if k in seen:
                warn(f"match {rec['index']} of league {rec.get('league')} is in more than one "
                     f"file; counted once")
                continue
            seen.add(k)
            out.append(rec)
    return out
