#!/usr/bin/env python3
"""Benchmark: a full match of 22 idle clients; reports the CPU time pitch used.

usage: bench_idle_clients.py PITCH_BINARY [--step-ms N] [--half-cycles N] [--port N]

The clients connect (11 a side, one goalie each), then only drain what they are sent.
The figure that matters is CPU seconds per simulated cycle; at the real step of 100 ms
the share of one core is that figure divided by 0.1 s.
"""
import argparse
import resource
import selectors
import socket
import subprocess
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("pitch")
    ap.add_argument("--step-ms", type=int, default=10)
    ap.add_argument("--half-cycles", type=int, default=3000)
    ap.add_argument("--port", type=int, default=0)
    args = ap.parse_args()
    port = args.port
    if port == 0:
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
        s.close()
    cmd = [args.pitch, "--port", str(port), "--step-ms", str(args.step_ms), "--half-cycles",
           str(args.half_cycles), "--break-wait", "10", "--game-over-wait", "5", "--quiet"]
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, text=True)
    time.sleep(0.3)
    sel = selectors.DefaultSelector()
    socks = []
    for team in ("Left", "Right"):
        for unum in range(1, 12):
            c = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            c.setblocking(False)
            goalie = " (goalie)" if unum == 1 else ""
            c.sendto(f"(init {team} (version 6.05){goalie})".encode(), ("127.0.0.1", port))
            sel.register(c, selectors.EVENT_READ)
            socks.append(c)
            time.sleep(0.005)
    received = 0
    start = time.time()
    while proc.poll() is None:
        for key, _ in sel.select(timeout=0.2):
            try:
                while True:
                    key.fileobj.recv(16384)
                    received += 1
            except (BlockingIOError, ConnectionRefusedError):
                pass
    wall = time.time() - start
    out = proc.stdout.read()
    # poll() has reaped the child: its usage is in the children totals.
    ru = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = ru.ru_utime + ru.ru_stime
    cycles = 2 * args.half_cycles
    print(out.strip())
    print(f"clients 22, cycles {cycles}, step {args.step_ms} ms, wall {wall:.1f} s, datagrams received {received}")
    print(f"pitch cpu {cpu:.2f} s = {1000 * cpu / cycles:.3f} ms per cycle "
          f"= {100 * cpu / cycles / 0.1:.2f}% of a core at the 100 ms step")


if __name__ == "__main__":
    main()
