#!/usr/bin/python3
"""The edits of a program that is told to end.

Logout, shutdown and a closed terminal end the program with SIGTERM or
SIGHUP. Each is sent to the real program (the driver's "edit" step: a
saved document with a new rectangle, and an untitled window with one) in a
fresh home; the program must end by itself, with the titled document's
edits in its file and the untitled one's in the data folder's autosaves,
from where the next start brings it back.

Then the same under a file-size limit (`ulimit -f`) that the new version
of the document no longer fits in: the program must not be killed by
SIGXFSZ; the write fails, the file keeps its saved contents, the failure is
told on standard error and the untitled document, which fits, is kept.

Last, a file replaced by another program just before the signal: it stays
the other program's, and the edits are kept beside it as a copy.

usage: signals.py <kestrova_program_driver>
"""

import glob
import json
import os
import resource
import signal
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from end_to_end import (  # noqa: E402
    RUN_TIMEOUT, check, environment, failures, prepare_home, run_driver)


def items_in(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f).get("items", [])


def edit_then_signal(driver, home, document, number, size_limit=None, before_signal=None):
    """Runs the edit step, sends the signal once it has edited (after
    before_signal, when given); the exit status, standard output lines and
    standard error."""
    def limit():
        if size_limit is not None:
            hard = resource.getrlimit(resource.RLIMIT_FSIZE)[1]
            resource.setrlimit(resource.RLIMIT_FSIZE, (size_limit, hard))

    process = subprocess.Popen([driver, "edit", document], env=environment(home),
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               preexec_fn=limit)
    watchdog = threading.Timer(RUN_TIMEOUT, process.kill)
    watchdog.start()
    errors = []
    reader = threading.Thread(target=lambda: errors.append(process.stderr.read()))
    reader.start()
    lines = []
    try:
        for raw in process.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            lines.append(line)
            print(line, flush=True)
            if line.startswith("edited:"):
                if before_signal:
                    before_signal()
                process.send_signal(number)
            if line.startswith("FAIL:"):
                process.kill()
        status = process.wait()
    finally:
        watchdog.cancel()
    reader.join()
    err = errors[0].decode("utf-8", "replace") if errors else ""
    print(f"--- exit {status}, its messages:\n{err}", flush=True)
    return status, lines, err


def autosaves(home):
    return sorted(glob.glob(os.path.join(home, "data", "Kestrova", "Autosave", "*.kestrova")))


def session(driver, tmp, name):
    """A home with a saved document of two items (the end-to-end draw step)."""
    home = os.path.join(tmp, name)
    prepare_home(home)
    document = os.path.join(tmp, name + ".kestrova")
    status, _ = run_driver(driver, home, ["draw", document])
    check(status == 0 and os.path.isfile(document), f"{name}: the document was not drawn")
    return home, document


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    driver = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="kestrova-signals-") as tmp:
        for number in (signal.SIGTERM, signal.SIGHUP):
            name = signal.Signals(number).name
            home, document = session(driver, tmp, name)
            if failures:
                break
            status, lines, _ = edit_then_signal(driver, home, document, number)
            check(any(l.startswith("edited: 3 items") for l in lines), f"{name}: no edits made")
            check(status == 0, f"{name}: the program ended with {status}, not by itself")
            check(lines and lines[-1] == "exit status 0, 0 failed checks",
                  f"{name}: the program did not end cleanly")
            check(len(items_in(document)) == 3,
                  f"{name}: the document holds {len(items_in(document))} items, not the 3 edited")
            kept = autosaves(home)
            if check(len(kept) == 1, f"{name}: {len(kept)} untitled autosaves, not 1"):
                check(len(items_in(kept[0])) == 1, f"{name}: the untitled autosave is not the edit")

        # A file-size limit the edited document does not fit in, though its
        # saved version (copied aside first) and the untitled one do.
        home, document = session(driver, tmp, "limit")
        with open(document, "rb") as f:
            saved = f.read()
        status, lines, err = edit_then_signal(driver, home, document, signal.SIGTERM,
                                              size_limit=len(saved) + 16)
        check(status == 0, f"limit: the program ended with {status}, not by itself")
        with open(document, "rb") as f:
            check(f.read() == saved, "limit: the document is not its saved version")
        check("could not be autosaved" in err, "limit: the failed autosave was not told")
        check(len(autosaves(home)) == 1, "limit: the untitled document was not autosaved")

        # The file replaced by another program (written elsewhere, renamed
        # over it) after the edits: it is not written over, and the edits
        # are kept beside it as a copy.
        home, document = session(driver, tmp, "outside")
        theirs = json.dumps({"items": []}).encode()

        def replace():
            other = document + ".other"
            with open(other, "wb") as f:
                f.write(theirs)
            os.replace(other, document)

        status, lines, err = edit_then_signal(driver, home, document, signal.SIGTERM,
                                              before_signal=replace)
        check(status == 0, f"outside: the program ended with {status}, not by itself")
        with open(document, "rb") as f:
            check(f.read() == theirs, "outside: the other program's file was written over")
        copy = os.path.join(tmp, "outside copy.kestrova")
        if check(os.path.isfile(copy), "outside: the edits were not kept beside the file"):
            check(len(items_in(copy)) == 3, f"outside: the copy holds {len(items_in(copy))} items")

    if failures:
        print(f"{len(failures)} failed checks")
        sys.exit(1)
    print("all checks passed")


if __name__ == "__main__":
    main()
