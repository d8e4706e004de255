#!/usr/bin/python3
"""The dialog read as a screen reader reads it: through the AT-SPI bus.

    qt_atspi_test.py VORANT EXAMPLES_FOLDER

Runs on the X screen that tests/support/x_run.sh gives it (DISPLAY). Starts a D-Bus
session (dbus-launch) whose accessibility bus the session starts on demand,
and the dialog with Qt's bridge to that bus switched on, listing the eSKD
files of EXAMPLES_FOLDER. Then walks the dialog's tree as a reader does and
fails on a control without a name, on a wrong name, on a list whose cells or
headings cannot be read, and on a selected row that is not reported
selected.

Exits 77 (skipped) with the reason where there is no bus or no reader
library to read it with; cleans up every process it started.
"""

import importlib.util
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
TIMEOUT = 120  # the whole test, whatever hangs


def skip(reason):
    print(f"SKIPPED: {reason}", flush=True)
    sys.exit(SKIP)


def wait_for(predicate, seconds, step=0.2):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


class Session:
    """A D-Bus session and the dialog; stopped in reverse order."""

    def __init__(self):
        self.procs = []
        self.dbus_pid = None
        self.tmp = tempfile.mkdtemp(prefix="vorant-atspi-")

    def start_dbus(self):
        out = subprocess.run(["dbus-launch", "--sh-syntax"], capture_output=True, text=True,
                             timeout=30)
        if out.returncode != 0:
            return False
        for line in out.stdout.splitlines():
            if "=" not in line:
                continue
            name, _, value = line.rstrip(";").partition("=")
            value = value.strip("'")
            if name == "DBUS_SESSION_BUS_ADDRESS":
                os.environ[name] = value
            elif name == "DBUS_SESSION_BUS_PID":
                self.dbus_pid = int(value)
        return "DBUS_SESSION_BUS_ADDRESS" in os.environ and self.dbus_pid is not None

    def a11y_bus(self):
        """The accessibility bus's address, as the session gives it to a reader."""
        try:
            out = subprocess.run(
                ["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                 "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                capture_output=True, text=True, timeout=20)
        except (OSError, subprocess.TimeoutExpired):
            return None
        address = out.stdout.strip()
        return address if out.returncode == 0 and address else None

    def start_dialog(self, vorant, examples):
        # The dialog's start folder is C:\ of a Wine prefix of its own.
        prefix = os.path.join(self.tmp, "prefix")
        drive = os.path.join(prefix, "drive_c")
        os.makedirs(os.path.join(prefix, "dosdevices"))
        shutil.copytree(examples, drive)
        os.symlink("../drive_c", os.path.join(prefix, "dosdevices", "c:"))
        env = dict(os.environ, WINEPREFIX=prefix, HOME=self.tmp, QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", XDG_RUNTIME_DIR=self.tmp,
                   VORANT_FOLDER_CHOOSER="own")
        env.pop("QT_ACCESSIBILITY", None)
        self.procs.append(subprocess.Popen([vorant], env=env))
        return drive

    def stop(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        if self.dbus_pid:
            # The session bus; the accessibility bus it started ends with it.
            try:
                os.kill(self.dbus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        shutil.rmtree(self.tmp, ignore_errors=True)


def walk(node, path, out):
    """Every showing node of the tree below `node`, with its path."""
    if node is None:
        return
    out.append((path, node))
    for i in range(node.childCount):
        try:
            child = node.getChildAtIndex(i)
        except Exception:  # a child that went away while read
            continue
        walk(child, f"{path}/{i}", out)


CHOOSER_TITLE = "Öppna katalog med eSKD-filer som ska anpassas."


def read_chooser(app, drive, check):
    """The folder chooser, opened by Alt+B as a user opens it, read as a
    reader reads it: its title said once, the tree and the field each by
    one name of their own, no heading, rows with their level, the focus on
    the start folder's row."""
    import pyatspi

    windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Anpassa filer f"],
                             capture_output=True, text=True, timeout=20).stdout.split()
    if not windows:
        check(False, "the main window can be found on the X screen")
        return
    subprocess.run(["xdotool", "windowfocus", "--sync", windows[0]], timeout=20)
    subprocess.run(["xdotool", "key", "alt+b"], timeout=20)

    def chooser_nodes():
        nodes = []
        walk(app, "vorant", nodes)
        trees = [n for _, n in nodes if n.name == "Kataloger"]
        if trees and trees[0].queryTable().nRows > 1:
            return nodes
        return None

    nodes = wait_for(chooser_nodes, 30, 0.5)
    if nodes is None:
        check(False, "the folder chooser shows up on the bus with its tree")
        return
    showing = [(p, n) for p, n in nodes if n.getState().contains(pyatspi.STATE_SHOWING)]
    titled = [n for _, n in showing if n.name == CHOOSER_TITLE]
    check(len(titled) == 1 and titled[0].getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME,
                                                       pyatspi.ROLE_WINDOW),
          f"the chooser's title is said once, by the dialog ({len(titled)} nodes)")
    trees = [n for _, n in showing if n.name == "Kataloger"]
    check(len(trees) == 1, "one tree named 'Kataloger'")
    fields = [n for _, n in showing if n.getRole() in (pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT)
              and n.name.startswith("Katalog")]
    check(len(fields) == 1, f"one field named 'Katalog:' ({[n.name for n in fields]})")
    if fields:
        state = fields[0].getState()
        read_only = getattr(pyatspi, "STATE_READ_ONLY", None)
        check(state.contains(pyatspi.STATE_EDITABLE) and
              (read_only is None or not state.contains(read_only)),
              "the field can be typed in, and is not reported read-only")
    if not trees:
        return
    tree = trees[0]
    table = tree.queryTable()
    header = table.getColumnHeader(0) if table.nColumns else None
    header_name = header.name if header else ""
    check(header is None or header_name in ("", "Kataloger"),
          f"no heading of its own is said ({header_name!r})")
    cells = [table.getAccessibleAt(r, 0) for r in range(table.nRows)]
    start = os.path.basename(drive.rstrip("/"))
    focused = [c for c in cells if c is not None and c.getState().contains(pyatspi.STATE_FOCUSED)]
    check([c.name for c in focused] == [start],
          f"the focus is on the start folder's row ({[c.name for c in focused]})")
    levels = {}
    for cell in cells:
        if cell is None:
            continue
        attributes = dict(a.split(":", 1) for a in cell.getAttributes() if ":" in a)
        levels[cell.name] = attributes.get("level")
    # Qt's bridge says a row's level as its "level" attribute where it has
    # one (Qt 6.4's has none); where it does, it must be right.
    if any(level is not None for level in levels.values()):
        check(levels.get("/") is not None and levels.get(start) is not None and
              int(levels[start]) > int(levels["/"]),
              f"rows say their level: '/' {levels.get('/')}, {start!r} {levels.get(start)}")
    else:
        print("note  this Qt's accessibility bridge reports no row levels", flush=True)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    vorant, examples = sys.argv[1], sys.argv[2]
    if not os.environ.get("DISPLAY"):
        print("FAIL: no X screen (DISPLAY): run under tests/support/x_run.sh", file=sys.stderr)
        return 2
    for tool in ("dbus-launch", "dbus-send"):
        if not shutil.which(tool):
            skip(f"{tool} is not installed")
    if importlib.util.find_spec("pyatspi") is None:
        skip("python3-pyatspi is not installed")

    failures = []

    def check(ok, what):
        print(("ok    " if ok else "FAIL  ") + what, flush=True)
        if not ok:
            failures.append(what)

    session = Session()
    signal.signal(signal.SIGALRM, lambda *_: (_ for _ in ()).throw(TimeoutError("test hung")))
    signal.alarm(TIMEOUT)
    try:
        if not session.start_dbus():
            skip("no D-Bus session could be started (dbus-launch)")
        if not wait_for(session.a11y_bus, 15, 0.5):
            skip("the session starts no accessibility bus (at-spi2-core's bus launcher)")

        # The reader's library connects on import, to the bus of this session.
        import pyatspi

        drive = session.start_dialog(vorant, examples)
        desktop = pyatspi.Registry.getDesktop(0)

        def application():
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.name == "vorant":
                    return app
            return None

        app = wait_for(application, 30)
        if app is None:
            check(False, "the dialog shows up on the accessibility bus")
            return 1

        def dialog_with_rows():
            nodes = []
            walk(app, "vorant", nodes)
            tables = [n for _, n in nodes if n.getRole() in (pyatspi.ROLE_TREE_TABLE,
                                                            pyatspi.ROLE_TREE, pyatspi.ROLE_TABLE)]
            if tables and tables[0].queryTable().nRows == 3:
                return nodes
            return None

        nodes = wait_for(dialog_with_rows, 30, 0.5)
        if nodes is None:
            check(False, "the list on the bus shows the folder's three rows")
            return 1

        # Every node a reader stops at says a name.
        announced = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT,
                     pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE,
                     pyatspi.ROLE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE_CELL,
                     pyatspi.ROLE_TREE_ITEM, pyatspi.ROLE_LIST_ITEM,
                     pyatspi.ROLE_COLUMN_HEADER, pyatspi.ROLE_TABLE_COLUMN_HEADER,
                     pyatspi.ROLE_LABEL, pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME,
                     pyatspi.ROLE_WINDOW, pyatspi.ROLE_PANEL, pyatspi.ROLE_GROUPING,
                     pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_COMBO_BOX}
        controls = 0
        for path, node in nodes:
            if not node.getState().contains(pyatspi.STATE_SHOWING):
                continue
            if node.getRole() in announced:
                controls += 1
                check(bool(node.name.strip()),
                      f"{path} ({node.getRoleName()}) has a name: {node.name!r}")

        def find(role, name):
            return [n for _, n in nodes if n.getRole() in role and n.name == name]

        entry = (pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT)
        expected = [
            (entry, "Sökväg till eSKD-filer"),
            (entry, "Organisationsnr:"),
            ((pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_TABLE), "eSKD-filer"),
            ((pyatspi.ROLE_PUSH_BUTTON,), "Bläddra..."),
            ((pyatspi.ROLE_PUSH_BUTTON,), "Anpassa eSKD-fil"),
            ((pyatspi.ROLE_PUSH_BUTTON,), "Stäng"),
        ]
        for role, name in expected:
            check(len(find(role, name)) == 1, f"one control named {name!r}")
        folder = find(entry, "Sökväg till eSKD-filer")
        if folder:
            text = folder[0].queryText()
            check(text.getText(0, -1) == drive, "the folder field reads the folder shown")

        # The rows: four cells each, each with its heading.
        table_node = find((pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_TABLE),
                          "eSKD-filer")
        if not table_node:
            check(False, "the list can be read as a table")
            return 1
        table = table_node[0].queryTable()
        check(table.nColumns == 4, f"the list has four columns ({table.nColumns})")
        headings = []
        for c in range(table.nColumns):
            header = table.getColumnHeader(c)
            headings.append(header.name if header else None)
        check(headings == ["Filnamn", "Org.nr.", "Period", "Status"], f"headings {headings}")
        rows = [[table.getAccessibleAt(r, c).name for c in range(table.nColumns)]
                for r in range(table.nRows)]
        check(rows[1] == ["moms_201412_556677-8899.xml", "556677-8899", "201412", "FEL"],
              f"the second row reads as its four cells: {rows[1]}")

        # The selected row is reported selected, and only that one.
        check(table.addRowSelection(1), "a row can be selected through the bus")

        def selected_cells():
            return [(r, c) for r in range(table.nRows) for c in range(table.nColumns)
                    if table.getAccessibleAt(r, c).getState().contains(pyatspi.STATE_SELECTED)]

        wait_for(lambda: selected_cells() == [(1, c) for c in range(4)], 5)
        check(selected_cells() == [(1, c) for c in range(4)],
              f"the cells of the selected row are selected: {selected_cells()}")
        check(list(table.getSelectedRows()) == [1],
              f"the list reports row 1 selected: {list(table.getSelectedRows())}")
        check(controls >= 9, f"the walk met the dialog's controls ({controls} named nodes)")
        read_chooser(app, drive, check)
    except TimeoutError as error:
        check(False, str(error))
    finally:
        signal.alarm(0)
        session.stop()
    print(f"{len(failures)} failure(s)", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
