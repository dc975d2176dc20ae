"""A one-node Slurm cluster for a test, started and stopped by it: munged with a key and socket
of its own, slurmctld and slurmd in the foreground in sessions of their own, on free ports,
with every state, spool, pid and log file in a private directory. Needs root and Debian's
slurmctld, slurmd, slurm-client and munge."""

import os
import pwd
import shutil
import signal
import socket
import subprocess
import time

PROGRAMS = ("munged", "slurmctld", "slurmd", "sbatch", "sinfo", "squeue", "scancel", "runuser")


def missing():
    """What this machine lacks to run the cluster ([] when nothing)."""
    out = [p for p in PROGRAMS if not shutil.which(p) and
           not os.path.exists(os.path.join("/usr/sbin", p))]
    if os.geteuid() != 0:
        out.append("root")
    try:
        pwd.getpwnam("munge")
    except KeyError:
        out.append("the munge user")
    return out


def which(p):
    return shutil.which(p) or os.path.join("/usr/sbin", p)


def free_tcp_ports(n):
    socks, ports = [], []
    for _ in range(n):
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        socks.append(s)
        ports.append(s.getsockname()[1])
    for s in socks:
        s.close()
    return ports


class Cluster:
    def __init__(self, root):
        self.root = root
        self.procs = []
        self.env = None

    def start(self, timeout=60):
        r = self.root
        munge = pwd.getpwnam("munge")
        mdir = os.path.join(r, "munge")
        os.makedirs(mdir)
        os.chmod(r, 0o755)
        os.chown(mdir, munge.pw_uid, munge.pw_gid)
        os.chmod(mdir, 0o755)  # the socket must be reachable by everyone
        key = os.path.join(mdir, "munge.key")
        with open(key, "wb") as f:
            f.write(os.urandom(1024))
        os.chown(key, munge.pw_uid, munge.pw_gid)
        os.chmod(key, 0o400)
        self.socket = os.path.join(mdir, "munge.socket")
        m = subprocess.run(
            ["runuser", "-u", "munge", "--", which("munged"), f"--socket={self.socket}",
             f"--key-file={key}", f"--pid-file={mdir}/munged.pid",
             f"--log-file={mdir}/munged.log", f"--seed-file={mdir}/munged.seed"],
            capture_output=True, text=True)
        if m.returncode != 0:
            raise RuntimeError(f"munged did not start: {m.stderr.strip()}")
        self.munged_pid_file = os.path.join(mdir, "munged.pid")

        host = socket.gethostname().split(".")[0]
        cpus = os.cpu_count() or 1
        with open("/proc/meminfo") as f:
            free_mb = int(next(l for l in f if l.startswith("MemAvailable")).split()[1]) // 1024
        ctl_port, d_port = free_tcp_ports(2)
        for d in ("state", "spool", "log"):
            os.makedirs(os.path.join(r, d))
        conf = os.path.join(r, "slurm.conf")
        with open(conf, "w") as f:
            f.write(f"""ClusterName=leaguetest
SlurmctldHost={host}
SlurmctldPort={ctl_port}
SlurmdPort={d_port}
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket={self.socket}
ProctrackType=proctrack/pgid
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
ReturnToService=2
MailProg=/bin/true
StateSaveLocation={r}/state
SlurmdSpoolDir={r}/spool
SlurmctldPidFile={r}/slurmctld.pid
SlurmdPidFile={r}/slurmd.pid
SlurmctldLogFile={r}/log/slurmctld.log
SlurmdLogFile={r}/log/slurmd.log
NodeName={host} CPUs={cpus} RealMemory={max(256, int(free_mb * 0.8))} State=UNKNOWN
PartitionName=league Nodes={host} Default=YES MaxTime=INFINITE State=UP
""")
        self.env = dict(os.environ, SLURM_CONF=conf)
        for cmd in ([which("slurmctld"), "-D", "-i"], [which("slurmd"), "-D"]):
            log = open(os.path.join(r, "log", os.path.basename(cmd[0]) + ".out"), "w")
            self.procs.append(subprocess.Popen(cmd, env=self.env, stdout=log,
                                               stderr=subprocess.STDOUT,
                                               stdin=subprocess.DEVNULL, start_new_session=True))
            log.close()
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            s = subprocess.run(["sinfo", "-h", "-o", "%T"], env=self.env, capture_output=True,
                               text=True)
            if s.stdout.strip() == "idle":
                return
            if any(p.poll() is not None for p in self.procs):
                break
            time.sleep(0.3)
        raise RuntimeError(f"the cluster did not come up; see {r}/log:\n" + self.logs())

    def logs(self):
        out = []
        d = os.path.join(self.root, "log")
        for name in sorted(os.listdir(d)) if os.path.isdir(d) else []:
            with open(os.path.join(d, name), errors="replace") as f:
                out.append(f"--- {name}\n{f.read()[-3000:]}")
        return "\n".join(out)

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
        for p in reversed(self.procs):
            try:
                p.wait(timeout=20)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
        try:
            with open(self.munged_pid_file) as f:
                pid = int(f.read().strip())
            os.kill(pid, signal.SIGTERM)
            for _ in range(100):
                os.kill(pid, 0)
                time.sleep(0.05)
        except (OSError, ValueError, AttributeError):
            pass
