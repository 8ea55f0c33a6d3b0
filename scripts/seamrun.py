"""Helpers of the scripts that drive the test build of the program
(build/testbin/murlo-seam, see tests/program/Seam.h): a private Xvfb, a
scratch copy of the game directory, and one run with its log and commands."""
import os, re, shutil, subprocess, time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
game = os.path.join(root, "build", "game")


def free_display():
    for n in range(90, 200):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
            return ":%d" % n
    raise SystemExit("seam: no free X display")


def mirror(dest):
    for base, dirs, files in os.walk(game):
        rel = os.path.relpath(base, game)
        os.makedirs(os.path.join(dest, rel), exist_ok=True)
        for f in files:
            if f != "savedata.dat":
                os.symlink(os.path.join(base, f), os.path.join(dest, rel, f))


live = []  # every run started, so that a script that fails ends them all


def end_all():
    for run in live:
        if run.proc.poll() is None:
            run.proc.kill()
            run.proc.wait()


class Run:
    def __init__(self, work, args=(), seam=os.path.join(root, "build", "testbin", "murlo-seam"), env=None,
                 prefix=()):
        self.log = os.path.join(work, "seam.log")
        self.control = os.path.join(work, "control")
        for p in (self.log, self.control):
            open(p, "w").close()
        env = dict(os.environ, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy",
                   MURLO_SEAM_LOG=self.log, MURLO_SEAM_CONTROL=self.control, **(env or {}))
        self.started = time.monotonic()
        self.stdout = open(os.path.join(work, "stdout"), "w")
        self.stderr = open(os.path.join(work, "stderr"), "w")
        # The program works in the directory its file lies in, links
        # resolved: it is placed in the scratch game directory itself.
        placed = os.path.join(work, os.path.basename(seam))
        if not os.path.exists(placed):
            try:
                os.link(seam, placed)
            except OSError:
                shutil.copy2(seam, placed)
        self.proc = subprocess.Popen([*prefix, placed, *args], cwd=work, env=env, stdout=self.stdout, stderr=self.stderr)
        self.peak_kb = 0
        self.marks = 0
        live.append(self)

    def sample(self):
        try:
            with open("/proc/%d/status" % self.proc.pid) as f:
                m = re.search(r"VmHWM:\s+(\d+)", f.read())
                if m:
                    self.peak_kb = max(self.peak_kb, int(m.group(1)))
        except OSError:
            pass

    def wait_log(self, text, timeout=60):
        """The first log line holding `text`, and when it was seen."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.sample()
            with open(self.log) as f:
                for line in f:
                    if text in line:
                        return line.strip(), time.monotonic()
            if self.proc.poll() is not None:
                break
            time.sleep(0.002)
        with open(self.log) as f:
            tail = f.readlines()[-15:]
        self.stderr.flush()
        with open(self.stderr.name) as f:
            errors = f.read()[-3000:]
        raise SystemExit("seam: no '%s' in the log (status %s); its last lines:\n%s\nstandard error:\n%s"
                         % (text, self.proc.poll(), "".join(tail), errors))

    def command(self, line):
        with open(self.control, "a") as f:
            f.write(line + "\n")
        self.marks += 1
        with open(self.control, "a") as f:
            f.write("mark b%d\n" % self.marks)
        return self.wait_log("mark b%d " % self.marks)

    def last(self, text):
        with open(self.log) as f:
            found = [line.strip() for line in f if text in line]
        return found[-1] if found else ""

    def window(self):
        return subprocess.run(["xdotool", "search", "--sync", "--name", "^MURLO$"], capture_output=True,
                              text=True, timeout=20).stdout.split()[0]

    def end(self):
        self.proc.kill()
        self.proc.wait()




def start_xvfb(prefix=()):
    """A private Xvfb, made the display of this process and its children;
    `prefix` goes before the server's command (e.g. taskset)."""
    display = free_display()
    xvfb = subprocess.Popen([*prefix, "Xvfb", display, "-screen", "0", "1024x768x24", "-noreset", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.environ["DISPLAY"] = display
    os.environ["LIBGL_ALWAYS_SOFTWARE"] = "1"
    time.sleep(1)
    return xvfb


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=20)
