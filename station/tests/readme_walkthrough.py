#!/usr/bin/env python3
"""The README's walk-through, run as a newcomer runs it, from the README.

The command blocks of the "Walk-through" section are read from README.md and
run in their order in a fresh directory that holds the build output under
test and the bundled tree (dist), so every data directory the commands make
(build/manager, build/registry, build/station-data) starts empty. As on a
fresh clone, build/bin appears only when ./run.sh has built it: a command
that needs a program before that fails. What needs the window is stood in
for:

  ./run.sh          the build output appears, then the set-up without the
                    window: kestrova-dist-setup on the bundled tree and
                    build/station-data, as run.sh calls it
  the window steps  (test, repair, complete the unit) readme-station-log logs
                    the simulated handset's unit as the station does, once
                    the station and the manager are up

A command that serves (kmorv -NAME:PORT) is started in the background and
must print what its comment says it prints; every other block runs with
bash -e and must succeed, and a comment after a command names what its
output must hold. The manager's port 2323 becomes a free port, so the test
never meets a manager someone else runs.

Usage: readme_walkthrough.py SOURCE_DIR BIN_DIR STAND_IN
"""
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

README_PORT = "2323"
SERVER = re.compile(r"build/bin/kmorv\s+-\w+:\d+")
SERVER_WAIT_S = 20
BLOCK_WAIT_S = 60


def walkthrough_blocks(readme_text):
    """The indented command blocks of the walk-through, in order."""
    start = readme_text.index("\n## Walk-through")
    end = readme_text.find("\n## ", start + 1)
    section = readme_text[start:end if end >= 0 else None]
    blocks, block = [], []
    for line in section.split("\n"):
        # List items indent their text by three blanks, their code by seven.
        if line.startswith(" " * 7) and line.strip():
            block.append(line[7:])
            continue
        if block:
            blocks.append(block)
            block = []
    if block:
        blocks.append(block)
    return blocks


def expectations(block):
    """What the output must hold, from the comments after the commands."""
    wanted = []
    for line in block:
        if "#" not in line:
            continue
        comment = line.split("#", 1)[1].strip()
        printed = re.match(r'prints "(.*)"', comment)
        wanted.append(printed.group(1) if printed else comment)
    return wanted


def fail(message):
    print("README walk-through: " + message, file=sys.stderr)
    sys.exit(1)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def run_bash(script, cwd, env, what):
    result = subprocess.run(["bash", "-e", "-c", script], cwd=cwd, env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            timeout=BLOCK_WAIT_S, check=False)
    output = result.stdout.decode(errors="replace")
    if result.returncode != 0:
        fail("%s failed (exit %d):\n%s\n%s" % (what, result.returncode, script, output))
    return output


def start_server(prelude, command, cwd, env, logs):
    """Runs `prelude`, then `command` in the background; waits for its line."""
    log_path = os.path.join(logs, "server.log")
    script = "\n".join(prelude + ["exec " + command.split("#", 1)[0].strip() +
                                  " > %s 2>&1" % log_path])
    server = subprocess.Popen(["bash", "-e", "-c", script], cwd=cwd, env=env,
                              start_new_session=True)
    wanted = expectations([command])
    deadline = time.monotonic() + SERVER_WAIT_S
    while time.monotonic() < deadline:
        log = open(log_path).read() if os.path.exists(log_path) else ""
        if server.poll() is not None:
            fail("the server ended (exit %d):\n%s\n%s" % (server.returncode, script, log))
        if all(w in log for w in wanted):
            return server
        time.sleep(0.05)
    fail("the server did not print %r in %d s:\n%s" % (wanted, SERVER_WAIT_S, log))
    return None


def main():
    if len(sys.argv) != 4:
        fail("usage: readme_walkthrough.py SOURCE_DIR BIN_DIR STAND_IN")
    source, bin_dir, stand_in = sys.argv[1:]
    readme = open(os.path.join(source, "README.md")).read()
    run_sh = open(os.path.join(source, "run.sh")).read()
    if not re.search(r'build/bin/kestrova-dist-setup "\$kestrova_root/dist" "\$station_data"',
                     run_sh) or "station_data=$kestrova_root/build/station-data" not in run_sh:
        fail("run.sh no longer prepares the station as this test stands in for it")
    blocks = walkthrough_blocks(readme)
    if not blocks:
        fail("no command blocks in the walk-through")

    port = str(free_port())
    work = tempfile.mkdtemp(prefix="readme-walkthrough-")
    server = None
    try:
        # A fresh clone: the tree is there, the build output not yet.
        os.symlink(os.path.join(os.path.abspath(source), "dist"), os.path.join(work, "dist"))
        env = dict(os.environ)
        env.update({"KESTROVA_REGISTRY": os.path.join(work, "build", "registry"),
                    "ODBCINI": os.path.join(work, "build", "station-data", "odbc.ini"),
                    "XDG_RUNTIME_DIR": work, "TMPDIR": work, "TMP": work, "HOME": work})
        station_up = manager_up = units_logged = False
        for number, block in enumerate(blocks, 1):
            block = [line.replace(README_PORT, port) for line in block]
            what = "block %d" % number
            commands = [line.split("#", 1)[0].strip() for line in block]
            if commands == ["./run.sh"]:
                # run.sh builds everything into build/ first.
                os.makedirs(os.path.join(work, "build"), exist_ok=True)
                os.symlink(os.path.abspath(bin_dir), os.path.join(work, "build", "bin"))
                os.makedirs(os.path.join(work, "build", "registry"))
                os.makedirs(os.path.join(work, "build", "station-data"))
                run_bash("build/bin/kestrova-dist-setup dist build/station-data", work, env,
                         what + " (the station's set-up)")
                station_up = True
                continue
            if station_up and manager_up and not units_logged:
                run_bash('"%s" %s' % (stand_in, port), work, env, "the window's steps")
                units_logged = True
            served = [i for i, line in enumerate(block) if SERVER.search(line)]
            if served:
                if served[0] != len(block) - 1:
                    fail(what + ": the server is not the block's last command")
                server = start_server(block[:-1], block[-1], work, env, work)
                manager_up = True
                continue
            output = run_bash("\n".join(block), work, env, what)
            for wanted in expectations(block):
                if " ".join(wanted.split()) not in " ".join(output.split()):
                    fail("%s: the output lacks %r:\n%s" % (what, wanted, output))
        if not (station_up and manager_up and units_logged):
            fail("the walk-through no longer starts the station, then the manager, then "
                 "queries what they kept (station %s, manager %s, queries %s)" %
                 (station_up, manager_up, units_logged))
    finally:
        if server is not None and server.poll() is None:
            os.killpg(server.pid, signal.SIGTERM)
            try:
                server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(server.pid, signal.SIGKILL)
                server.wait()
        shutil.rmtree(work, ignore_errors=True)
    print("README walk-through: %d blocks ran as written" % len(blocks))


if __name__ == "__main__":
    main()
