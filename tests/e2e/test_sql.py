"""lawdesk-table sql loaded by psql into a PostgreSQL cluster of the test's
own (initdb and pg_ctl on a free local port, its socket and files in a
temporary folder; as root the cluster runs as the user postgres, or nobody).

For two offices, the sample practice of lawdesk-newoffice (help texts in
INHELP, whose fields LEFT and RIGHT are SQL words; memos) and an office of
make-big-office with three closed months in HISTORY and BILLS:

- psql loads the script with ON_ERROR_STOP into a fresh database;
- every table has as many rows as the office's table file has records, and
  every numeric field sums to what the table file's fields sum to;
- the texts are the table's code page 437 texts in UTF-8;
- the amounts by casefile of a query over history equal the time report.

Exits 77 (skipped) saying why where PostgreSQL cannot run here.
"""
import csv
import glob
import io
import os
import pwd
import shutil
import socket
import subprocess
import sys
import tempfile
from collections import defaultdict
from decimal import Decimal

from office import make_big_office, newoffice_beside, raw_records

SKIP = 77


class Failure(Exception):
    pass


class Skip(Exception):
    pass


def check(ok, message):
    if not ok:
        raise Failure(message)


def field_types(path):
    with open(path, "rb") as f:
        data = f.read(32 * 130)
    out, at = {}, 32
    while data[at] != 0x0D:
        out[data[at:at + 11].split(b"\0", 1)[0].decode()] = chr(data[at + 11])
        at += 32
    return out


def office_figures(office):
    """{table: (records, {numeric field: sum})} from the table files."""
    out = {}
    for path in glob.glob(os.path.join(office, "*.DBF")):
        table = os.path.basename(path)[:-4]
        if table == "TEMP":
            continue
        types = field_types(path)
        sums = defaultdict(Decimal)
        recs = raw_records(path)
        for _, vals in recs:
            for name, raw in vals.items():
                if types[name] == "N":
                    sums[name] += Decimal(raw.decode("ascii").strip() or "0")
        out[table] = (len(recs), {n: sums[n] for n, t in types.items() if t == "N"})
    return out


def tool_path(lawdesk):
    return os.path.join(os.path.dirname(os.path.abspath(lawdesk)), "lawdesk-table")


class Cluster:
    """A PostgreSQL cluster in `root`, stopped by stop()."""

    def __init__(self, root):
        bins = sorted(glob.glob("/usr/lib/postgresql/*/bin"))
        initdb = shutil.which("initdb") or (bins and os.path.join(bins[-1], "initdb"))
        if not initdb or not os.path.exists(initdb):
            raise Skip("no initdb (Debian's postgresql package)")
        bindir = os.path.dirname(os.path.realpath(initdb))
        self.pg_ctl = os.path.join(bindir, "pg_ctl")
        self.psql_bin = shutil.which("psql") or os.path.join(bindir, "psql")
        self.as_user = []
        self.dir = os.path.join(root, "pg")
        os.makedirs(self.dir)
        if os.geteuid() == 0:
            # initdb refuses root: the cluster runs as a user of its own.
            name = "postgres"
            try:
                user = pwd.getpwnam(name)
            except KeyError:
                name, user = "nobody", pwd.getpwnam("nobody")
            runuser = shutil.which("runuser")
            if not runuser:
                raise Skip("running as root without runuser to start PostgreSQL as " + name)
            os.chmod(root, 0o755)
            os.chown(self.dir, user.pw_uid, user.pw_gid)
            self.as_user = [runuser, "-u", name, "--"]
        self.data = os.path.join(self.dir, "data")
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            self.port = str(s.getsockname()[1])
        env = dict(os.environ, LC_ALL="C")
        p = subprocess.run(self.as_user + [initdb, "-D", self.data, "-U", "lawdesk",
                                           "--auth=trust", "-E", "UTF8", "--locale=C"],
                           capture_output=True, text=True, env=env, timeout=120)
        if p.returncode != 0:
            raise Skip("initdb failed: " + (p.stderr or p.stdout).strip()[-300:])
        p = subprocess.run(self.as_user + [
            self.pg_ctl, "-D", self.data, "-l", os.path.join(self.dir, "log"), "-w", "-t", "60",
            "-o", "-k %s -p %s -c listen_addresses=''" % (self.dir, self.port), "start"],
            capture_output=True, text=True, env=env, timeout=120)
        if p.returncode != 0:
            raise Skip("PostgreSQL did not start: " + (p.stderr or p.stdout).strip()[-300:])

    def psql(self, database, *args):
        p = subprocess.run([self.psql_bin, "-h", self.dir, "-p", self.port, "-U", "lawdesk",
                            "-d", database, "-v", "ON_ERROR_STOP=1", "-X", "-q", "-A", "-t",
                            *args], capture_output=True, text=True, timeout=300)
        check(p.returncode == 0, "psql %s: %s" % (" ".join(args)[:80], p.stderr.strip()[-500:]))
        return p.stdout

    def query(self, database, sql):
        out = self.psql(database, "-F", "\t", "-c", sql)
        return [line.split("\t") for line in out.splitlines() if line]

    def stop(self):
        subprocess.run(self.as_user + [self.pg_ctl, "-D", self.data, "-m", "immediate", "-w",
                                       "stop"], capture_output=True, timeout=120)


def load_and_compare(cluster, tool, office, database):
    script = os.path.join(os.path.dirname(office), database + ".sql")
    p = subprocess.run([tool, "sql", script, "--office", office], capture_output=True, text=True,
                       timeout=300)
    check(p.returncode == 0, "lawdesk-table sql: %s" % p.stderr)
    cluster.psql("postgres", "-c", "CREATE DATABASE %s" % database)
    cluster.psql(database, "-f", script)
    figures = office_figures(office)
    check("HISTORY" in figures and "BILLS" in figures, "%s: no HISTORY or BILLS" % database)
    for table, (count, sums) in figures.items():
        name = table.lower()
        got = cluster.query(database, 'SELECT count(*) FROM "%s"' % name)
        check(int(got[0][0]) == count, "%s.%s: %s rows, the office %d records"
              % (database, name, got[0][0], count))
        if sums:
            cols = ", ".join('coalesce(sum("%s"), 0)' % f.lower() for f in sums)
            got = cluster.query(database, 'SELECT %s FROM "%s"' % (cols, name))[0]
            for (field, want), have in zip(sums.items(), got):
                check(Decimal(have) == want, "%s.%s.%s sums to %s, the office %s"
                      % (database, name, field, have, want))
    return figures


def main(argv):
    tool = tool_path(argv[1])
    root = tempfile.mkdtemp(prefix="lawdesk-sql-")
    cluster = None
    try:
        cluster = Cluster(root)
        sample = os.path.join(root, "sample")
        subprocess.run([newoffice_beside(argv[1]), sample, "--sample"], check=True,
                       capture_output=True, timeout=120)
        load_and_compare(cluster, tool, sample, "sample")
        # INHELP's LEFT and RIGHT, and the texts in UTF-8.
        got = cluster.query("sample", 'SELECT count(*), sum("left"), sum("right") FROM inhelp')
        check(int(got[0][0]) > 0, "the sample office's help texts did not load")
        names = sorted(r[0] for r in cluster.query("sample", "SELECT clientname FROM current"))
        want = []
        for _, vals in raw_records(os.path.join(sample, "CURRENT.DBF")):
            want.append(vals["CLIENTNAME"].decode("cp437").rstrip())
        check(names == sorted(want), "client names differ: %r / %r" % (names[:3], sorted(want)[:3]))

        big = os.path.join(root, "big")
        subprocess.run([make_big_office(), big, "--casefiles", "400", "--entries", "3000",
                        "--history-months", "3", "--history-entries", "2", "--docket", "50"],
                       check=True, capture_output=True, timeout=120)
        load_and_compare(cluster, tool, big, "big")
        pk = cluster.query("big", "SELECT count(*) FROM information_schema.table_constraints "
                                  "WHERE constraint_type = 'PRIMARY KEY' AND table_name = 'current'")
        check(pk == [["1"]], "current has no primary key")
        # The time report's amounts by casefile from a query of our own.
        rows = cluster.query("big", "SELECT file_nmbr, sum(hours), sum(amount) FROM history "
                                    "WHERE kind = 'SER' GROUP BY file_nmbr ORDER BY file_nmbr")
        queried = {r[0]: (Decimal(r[1]), Decimal(r[2])) for r in rows}
        p = subprocess.run([tool, "report", "time", "--csv", "-", "--office", big],
                           capture_output=True, text=True, timeout=120)
        check(p.returncode == 0, "report time: %s" % p.stderr)
        report = {r[0]: (Decimal(r[5]), Decimal(r[6]))
                  for r in csv.reader(io.StringIO(p.stdout)) if len(r) > 1 and r[1] == "Total"}
        check(len(queried) > 100 and queried == report,
              "amounts by casefile differ from the time report (%d and %d casefiles)"
              % (len(queried), len(report)))
    except Skip as e:
        print("SKIP: " + str(e))
        return SKIP
    finally:
        if cluster:
            cluster.stop()
        shutil.rmtree(root, ignore_errors=True)
    print("sql: ok")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except Failure as e:
        print("FAIL:", e)
        sys.exit(1)
