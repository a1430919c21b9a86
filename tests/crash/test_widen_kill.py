"""The kill test of lawdesk-table widen: an older office (make-big-office,
its CURRENT and CLOSED made N 8,2 byte by byte) widened under the preloaded
kill_shim, killed at its write calls; the next start (crash-month recover)
must leave no journal and no half-made copy, both tables either as they were
or widened whole, every value as it was (read with dbfread), the office
sound to lawdesk-table check, and a second widen must finish the work.

    test_widen_kill.py CRASH_MONTH KILL_SHIM LAWDESK_TABLE MAKE_BIG_OFFICE [--all]
"""
import os
import shutil
import subprocess
import sys
import tempfile

from office import dbf, find
from test_large_figures import BALANCES, narrow


class Failed(Exception):
    pass


def run(cmd, env=None):
    full = dict(os.environ)
    full.update(env or {})
    p = subprocess.run(cmd, env=full, capture_output=True, text=True, timeout=120)
    return p.returncode, (p.stdout + p.stderr).strip()


def tables(office):
    """The records of CURRENT and CLOSED, and the widths of their balance fields."""
    out = {}
    for t in ("CURRENT", "CLOSED"):
        table = dbf(office, t, ignore_missing_memofile=True)
        widths = {f.length for f in table.fields if f.name in BALANCES}
        out[t] = ([dict(r) for r in table] + [("deleted", dict(r)) for r in table.deleted], widths)
    return out


def main():
    month, shim, tool, maker = map(os.path.abspath, sys.argv[1:5])
    root = tempfile.mkdtemp(prefix="lawdesk-widen-kill-")
    failures = []
    try:
        pristine = os.path.join(root, "pristine")
        subprocess.run([maker, pristine, "--casefiles", "200", "--entries", "1000", "--docket",
                        "20", "--closed", "30", "--settings", "--arrays"], check=True,
                       capture_output=True)
        for t in ("CURRENT", "CLOSED"):
            narrow(find(pristine, t + ".DBF"), [])
        for cmd in ([tool, "reindex", pristine], [month, "recover", pristine]):
            code, said = run(cmd)
            if code != 0:
                raise Failed("%s: exit %d: %s" % (cmd[1], code, said))
        before = tables(pristine)
        assert all(w == {8} for _, w in before.values()), before

        reference = os.path.join(root, "reference")
        shutil.copytree(pristine, reference)
        count = os.path.join(root, "count")
        code, said = run([tool, "widen", reference], {"LD_PRELOAD": shim, "LAWDESK_COUNT_TO": count})
        if code != 0:
            raise Failed("widen without a kill: exit %d: %s" % (code, said))
        total = int(open(count).read())
        points = list(range(1, total + 1))
        if "--all" not in sys.argv and total > 40:
            points = sorted({1 + (i * (total - 1)) // 39 for i in range(40)})

        for k in points:
            office = os.path.join(root, "kill-%d" % k)
            shutil.copytree(pristine, office)
            try:
                code, said = run([tool, "widen", office],
                                 {"LD_PRELOAD": shim, "LAWDESK_KILL_AT": str(k)})
                if code != -9:
                    raise Failed("not killed (exit %d): %s" % (code, said))
                code, said = run([month, "recover", office])
                if code != 0:
                    raise Failed("the next start: exit %d: %s" % (code, said))
                left = [f for f in os.listdir(office)
                        if f.upper() in ("LAWDESK.JNL", "WIDENTMP.DBF", "WIDENTMP.DBT")]
                if left:
                    raise Failed("left behind: %s" % left)
                now = tables(office)
                for t, (records, widths) in now.items():
                    if widths not in ({8}, {12}):
                        raise Failed("%s has balance fields of widths %s" % (t, widths))
                    if records != before[t][0]:
                        raise Failed("%s does not hold the records it held" % t)
                code, said = run([tool, "check", office])
                if code != 0:
                    raise Failed("check: %s" % said)
                code, said = run([tool, "widen", office])
                if code != 0:
                    raise Failed("widen again: exit %d: %s" % (code, said))
                now = tables(office)
                for t, (records, widths) in now.items():
                    if widths != {12} or records != before[t][0]:
                        raise Failed("%s after widening again: widths %s" % (t, widths))
                shutil.rmtree(office)
            except (Failed, subprocess.TimeoutExpired, OSError, AssertionError) as e:
                failures.append("kill at write call %d: %s" % (k, e))
        print("write points: %d in the widening, %d killed at, %d failed"
              % (total, len(points), len(failures)))
        for f in failures:
            print("FAILED", f)
    except Failed as e:
        failures.append(str(e))
        print("FAILED", e)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
