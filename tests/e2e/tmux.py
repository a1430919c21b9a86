"""A small driver for running the real lawdesk binary inside tmux.

    with Tmux(["/path/lawdesk"], cwd=office) as t:
        t.wait_for("Is this a Hard-Disk System?")
        t.send("Y")
        t.send_key("Enter")
        rows = t.rows()          # 25 strings of 80 characters
        code = t.wait_exit()     # the program's exit code

Each driver uses its own tmux server socket, so tests never touch another
tmux session on the machine.  The program runs under a shell that writes
its exit status to a file: tmux does not always learn the status of a
pane's process (its child can stay unreaped, the pane dead without one).
"""
import os
import shlex
import shutil
import subprocess
import tempfile
import termios
import time


class TmuxError(AssertionError):
    pass


class Tmux:
    def __init__(self, argv, cwd, width=80, height=25, env=None, timeout=15):
        if shutil.which("tmux") is None:
            raise TmuxError("tmux is not installed")
        self.socket = "lawdesk-e2e-%d-%d" % (os.getpid(), int(time.monotonic() * 1000))
        self.timeout = timeout
        self.width, self.height = width, height
        full_env = dict(os.environ)
        full_env.setdefault("TERM", "xterm-256color")
        full_env.update(env or {})
        # tmux gives its panes its own TERM; the program is started through
        # env so that it sees the terminal type whose mouse reports (SGR)
        # click() sends, and every variable given in `env` (LC_ALL ...).
        given = ["%s=%s" % (k, v) for k, v in (env or {}).items() if k != "TERM"]
        self._status_dir = tempfile.mkdtemp(prefix="lawdesk-e2e-")
        self._status = os.path.join(self._status_dir, "status")
        self._tmux("-f", "/dev/null", "new-session", "-d", "-s", "t", "-x", str(width),
                   "-y", str(height), "-c", str(cwd),
                   "/bin/sh", "-c", '"$@"; echo $? > %s' % shlex.quote(self._status), "sh",
                   "env", "TERM=" + full_env["TERM"], *given, *map(str, argv))
        self._tmux("set-option", "-t", "t", "remain-on-exit", "on")
        self._tmux("set-option", "-t", "t", "status", "off")
        self._tmux("resize-window", "-t", "t", "-x", str(width), "-y", str(height))

    def _tmux(self, *args, check=True):
        r = subprocess.run(["tmux", "-L", self.socket, *args], capture_output=True, text=True)
        if check and r.returncode != 0:
            raise TmuxError("tmux %s: %s" % (" ".join(args), r.stderr.strip()))
        return r.stdout

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)
        shutil.rmtree(self._status_dir, ignore_errors=True)

    # Input ---------------------------------------------------------------
    def send(self, text):
        """Types text literally, one key per character."""
        if text:
            self._tmux("send-keys", "-t", "t", "-l", "--", text)  # "--": a text may begin with "-"

    def send_key(self, *names):
        """Named keys as tmux knows them: Enter, Escape, Up, Down, Left,
        Right, F1, M-a (Alt-A), ..."""
        for n in names:
            self._tmux("send-keys", "-t", "t", n)
            # An Esc that the program reads together with the next key is
            # Alt + that key; give it longer than the terminal's escape delay.
            time.sleep(0.3 if n in ("Escape", "Esc", "C-[") else 0.05)

    def click(self, row, col):
        """A left-button press and release at a cell (SGR mouse reporting)."""
        seq = "\x1b[<0;%d;%dM\x1b[<0;%d;%dm" % (col + 1, row + 1, col + 1, row + 1)
        self._tmux("send-keys", "-t", "t", "-l", seq)

    # Output --------------------------------------------------------------
    def rows(self):
        out = self._tmux("capture-pane", "-t", "t", "-p", "-J")
        lines = out.split("\n")[: self.height]
        lines += [""] * (self.height - len(lines))
        return [ln.ljust(self.width) for ln in lines]

    def text(self):
        return "\n".join(self.rows())

    def wait_for(self, needle, timeout=None, row=None):
        """Waits until `needle` shows (on `row`, when given); the rows."""
        end = time.monotonic() + (timeout or self.timeout)
        while True:
            rows = self.rows()
            hay = rows[row] if row is not None else "\n".join(rows)
            if needle in hay:
                return rows
            if self.dead() or time.monotonic() > end:
                raise TmuxError("never saw %r; screen:\n%s" % (needle, "\n".join(rows)))
            time.sleep(0.05)

    def wait_gone(self, needle, timeout=None):
        end = time.monotonic() + (timeout or self.timeout)
        while needle in self.text():
            if time.monotonic() > end:
                raise TmuxError("%r stayed; screen:\n%s" % (needle, self.text()))
            time.sleep(0.05)

    # Menus ---------------------------------------------------------------
    def menu(self, letter, bar):
        """Chooses a menu item by its letter and waits for its bar on row 0."""
        self.send(letter)
        self.wait_for(bar, row=0)

    def escape_to(self, *bars):
        """Esc once per bar, each time waiting for that bar on row 0."""
        for bar in bars:
            self.send_key("Escape")
            self.wait_for(bar, row=0)

    def quit_yes(self):
        """Quit and Yes from the main menu; the program must end with 0."""
        self.send("q")
        self.wait_for("No Yes", row=0)
        self.send("y")
        assert self.wait_exit(timeout=20) == 0

    # The process ---------------------------------------------------------
    def wait_raw(self, timeout=None):
        """Waits until the program reads its terminal key by key (the pane's
        terminal out of line mode): what is sent from then on reaches the
        program's next read of the keyboard, whatever it is doing meanwhile."""
        tty = self._tmux("display-message", "-t", "t", "-p", "#{pane_tty}").strip()
        fd = os.open(tty, os.O_RDWR | os.O_NOCTTY)
        try:
            end = time.monotonic() + (timeout or self.timeout)
            while termios.tcgetattr(fd)[3] & termios.ICANON:
                if self.dead() or time.monotonic() > end:
                    raise TmuxError("the program never took its terminal; screen:\n" + self.text())
                time.sleep(0.01)
        finally:
            os.close(fd)

    def program_pid(self):
        """The process id of the program: the child of the shell that runs
        it in the pane."""
        shell = int(self._tmux("display-message", "-t", "t", "-p", "#{pane_pid}").strip())
        end = time.monotonic() + self.timeout
        while True:
            for entry in os.listdir("/proc"):
                if not entry.isdigit():
                    continue
                try:
                    with open("/proc/%s/stat" % entry) as f:
                        stat = f.read()
                except OSError:
                    continue
                if int(stat.rsplit(")", 1)[1].split()[1]) == shell:
                    return int(entry)
            if time.monotonic() > end:
                raise TmuxError("the program is not running; screen:\n" + self.text())
            time.sleep(0.05)

    def exit_status(self):
        """The program's exit code once it has ended (128 + the signal that
        ended it), else None."""
        try:
            with open(self._status) as f:
                text = f.read()
        except FileNotFoundError:
            return None
        return int(text) if text.endswith("\n") else None

    def dead(self):
        if self.exit_status() is not None:
            return True
        out = self._tmux("display-message", "-t", "t", "-p", "#{pane_dead}", check=False)
        return out.strip() == "1"

    def wait_exit(self, timeout=None):
        """The program's exit code (128 + the signal that ended it)."""
        end = time.monotonic() + (timeout or self.timeout)
        while True:
            code = self.exit_status()
            if code is not None:
                return code
            if time.monotonic() > end:
                raise TmuxError("the program did not end; screen:\n" + self.text())
            time.sleep(0.05)
