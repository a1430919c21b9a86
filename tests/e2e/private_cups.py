"""A CUPS server of a test's own, with one PDF printer whose device is a file.

    with PrivateCups("office-laser") as cups:
        run lp or the program with CUPS_SERVER=cups.socket in its environment
        cups.wait_idle()
        cups.documents()   # the files of each job's document as the server received it
        cups.device        # the file the printer's device is: the last job printed

Debian's cupsd runs in the foreground with a configuration of its own in a
temporary folder: its ServerRoot, spool, state and logs there, listening on
a socket there only, so the machine's own CUPS (if any) is never touched.
The queue is a PDF printer as a driverless office printer is one: its PPD
takes PDF documents only (through pdftopdf, of cups-filters-core-drivers),
so lp refuses a document that is not PDF, and the device is a file
(FileDevice), which each job replaces.  The server keeps every job's
document in its spool (PreserveJobFiles).

Unavailable is raised, with the reason, when cupsd cannot run here.
"""
import glob
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

CUPSD = "/usr/sbin/cupsd"
FILTER = "/usr/lib/cups/filter/pdftopdf"

# A PDF printer on US Letter paper: PDF in, PDF to the device.
PPD = """*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "PDFPRN.PPD"
*Manufacturer: "Generic"
*Product: "(PDF Printer)"
*ModelName: "Generic PDF Printer"
*ShortNickName: "Generic PDF Printer"
*NickName: "Generic PDF Printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: Letter
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*DefaultPageRegion: Letter
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: Letter
*ImageableArea Letter: "0 0 612 792"
*DefaultPaperDimension: Letter
*PaperDimension Letter: "612 792"
"""


class Unavailable(Exception):
    pass


class PrivateCups:
    def __init__(self, queue, timeout=20):
        self.queue = queue
        self.timeout = timeout
        self.dir = None
        self.proc = None
        self._out = None

    def __enter__(self):
        missing = [p for p in (CUPSD, FILTER) if not os.access(p, os.X_OK)]
        missing += [c for c in ("lp", "lpadmin", "lpstat") if shutil.which(c) is None]
        if missing:
            raise Unavailable("not installed: %s (cups-daemon, cups-client, "
                              "cups-filters-core-drivers; scripts/deps.sh)" % ", ".join(missing))
        self.dir = tempfile.mkdtemp(prefix="lawdesk-cups-")
        try:
            self._start()
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self._out is not None:
            self._out.close()
        if self.dir:
            shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    @property
    def socket(self):
        return self.path("cups.sock")

    def env(self):
        return dict(os.environ, CUPS_SERVER=self.socket)

    def _start(self):
        # The filters run as the lp user: the folders must be open to it.
        os.chmod(self.dir, 0o755)
        for d in ("root", "spool", "spool/tmp", "cache", "state", "log", "device"):
            os.makedirs(self.path(d), exist_ok=True)
            os.chmod(self.path(d), 0o755)
        with open(self.path("root", "cups-files.conf"), "w") as f:
            f.write("\n".join([
                "ServerRoot " + self.path("root"),
                "RequestRoot " + self.path("spool"),
                "TempDir " + self.path("spool", "tmp"),
                "CacheDir " + self.path("cache"),
                "StateDir " + self.path("state"),
                "ErrorLog " + self.path("log", "error_log"),
                "AccessLog " + self.path("log", "access_log"),
                "PageLog " + self.path("log", "page_log"),
                "FileDevice Yes",
                "Sandboxing Relaxed",
                ""]))
        with open(self.path("root", "cupsd.conf"), "w") as f:
            f.write("\n".join([
                "Listen " + self.socket,
                "LogLevel warn",
                "Browsing No",
                "WebInterface No",
                "PreserveJobFiles Yes",
                "<Location />",
                "  Order allow,deny",
                "  Allow all",
                "</Location>",
                ""]))
        with open(self.path("printer.ppd"), "w") as f:
            f.write(PPD)
        self._out = open(self.path("log", "cupsd.out"), "wb")
        self.proc = subprocess.Popen(
            [CUPSD, "-f", "-c", self.path("root", "cupsd.conf"),
             "-s", self.path("root", "cups-files.conf")],
            stdin=subprocess.DEVNULL, stdout=self._out, stderr=subprocess.STDOUT, env=self.env())
        deadline = time.monotonic() + self.timeout
        while True:
            if self.proc.poll() is not None:
                raise Unavailable("cupsd ended at its start (exit %d): %s" % (
                    self.proc.returncode, self.log()))
            r = subprocess.run(["lpstat", "-r"], capture_output=True, text=True, env=self.env())
            if r.returncode == 0 and "not running" not in r.stdout:
                break
            if time.monotonic() > deadline:
                raise Unavailable("cupsd did not answer on %s: %s" % (self.socket, self.log()))
            time.sleep(0.05)
        # Past this point the server runs: what goes wrong is a failure.
        self.lp_admin("-p", self.queue, "-E", "-v", "file://" + self.device,
                      "-P", self.path("printer.ppd"))

    def lp_admin(self, *args):
        r = subprocess.run(["lpadmin", *args], capture_output=True, text=True, env=self.env())
        # lpadmin warns that printer drivers are deprecated, and goes on.
        assert r.returncode == 0, "lpadmin %s: %s %s" % (" ".join(args), r.stderr, self.log())

    @property
    def device(self):
        return self.path("device", "printed")

    def log(self):
        text = ""
        for name in ("cupsd.out", "error_log"):
            try:
                with open(self.path("log", name), errors="replace") as f:
                    text += f.read()[-2000:]
            except OSError:
                pass
        return text

    def wait_idle(self):
        """Until no job of the queue is pending or printing; gives the ids
        of its completed jobs."""
        deadline = time.monotonic() + self.timeout
        while True:
            r = subprocess.run(["lpstat", "-o", self.queue], capture_output=True, text=True,
                               env=self.env())
            if r.returncode == 0 and not r.stdout.strip():
                break
            assert time.monotonic() < deadline, "jobs still queued: %s %s" % (r.stdout, self.log())
            time.sleep(0.1)
        r = subprocess.run(["lpstat", "-W", "completed", "-o", self.queue], capture_output=True,
                           text=True, env=self.env(), check=True)
        return [line.split()[0] for line in r.stdout.splitlines() if line.strip()]

    def documents(self):
        """The files of the jobs' documents as the server received them, in
        job order."""
        def number(path):
            return int(re.search(r"d(\d+)-\d+$", path).group(1))
        return sorted(glob.glob(self.path("spool", "d*-*")), key=number)
