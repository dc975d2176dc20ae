"""The processes a test left behind: those whose command line names a path, or that run in it."""

import os


def processes_under(path):
    """Processes whose command line names PATH or whose working directory lies under it (a
    league's matches do both), as "pid: command line"; the caller itself left out."""
    found = []
    for d in os.listdir("/proc"):
        if d.isdigit() and int(d) != os.getpid():
            try:
                with open(f"/proc/{d}/cmdline", "rb") as f:
                    cmd = f.read().replace(b"\0", b" ").decode(errors="replace")
                cwd = os.readlink(f"/proc/{d}/cwd")
            except OSError:
                continue
            if path in cmd or cwd.startswith(path):
                found.append(f"{d}: {cmd}")
    return found
