#!/usr/bin/python3
"""Runs a program over the link stand-in with the DVX device simulator behind its infrared channel.

Usage: with_standin.py STANDIN_FOLDER [--param FILE] -- PROGRAM [ARGUMENTS...]

Starts the simulator as the try-out device (tryout_device.py: type 100 in data mode with a token file, its
option, configuration and measurement-text files and real measurements) on a new pseudo-terminal, puts the
stand-in's folder first in the library path, names the terminal in MX9_LINK_STANDIN_IR and runs the program.
With --param, FILE is copied to where the program keeps its downloaded parametrisation file (below
$MX9_DATA_ROOT, else below $XDG_DATA_HOME, else ~/.local/share), unless a copy is there already. Ends the
simulator when the program ends and exits with the program's status.
"""
import os
import pathlib
import shutil
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
TOKEN = b"eyJhbGciOiJIUzI1NiJ9.device.token"
CPU = 0x00C0FFEE12345678
SERIAL = 77

sys.path.insert(0, str(HERE))
import tryout_device  # noqa: E402


def main():
    args = sys.argv[1:]
    if "--" not in args or len(args) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    split = args.index("--")
    options, program = args[:split], args[split + 1:]
    standin = options[0]
    param = options[options.index("--param") + 1] if "--param" in options else None
    if param:
        # Where the program looks: the generic data folder, which $XDG_DATA_HOME moves when it is set.
        root = pathlib.Path(os.environ.get("MX9_DATA_ROOT") or os.environ.get("XDG_DATA_HOME")
                            or pathlib.Path.home() / ".local/share")
        target = root / "ValmorGmbH" / "Api" / "param.zvq"
        if not target.exists():
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(param, target)
            print("parametrisation file: " + str(target), flush=True)

    sim = subprocess.Popen(["/usr/bin/python3", str(HERE / "dvx_sim.py"), "--cpu", "0x%016X" % CPU],
                           stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    first = sim.stdout.readline().strip()
    if not first.startswith("PTY "):
        print("simulator did not start: " + first, file=sys.stderr)
        sim.kill()
        return 1

    def control(line):
        sim.stdin.write(line + "\n")
        sim.stdin.flush()
        return sim.stdout.readline().strip()

    token = bytes([0xC4, len(TOKEN)]) + TOKEN
    for line in tryout_device.control_lines(SERIAL, CPU) + ["file /dev_mode 01",
                                                            "file /sdcard/EXT/TOKEN.JWT " + token.hex()]:
        if control(line) != "ok":
            print("simulator refused: " + line, file=sys.stderr)
    env = dict(os.environ)
    env["LD_LIBRARY_PATH"] = standin + (":" + env["LD_LIBRARY_PATH"] if env.get("LD_LIBRARY_PATH") else "")
    env["MX9_LINK_STANDIN_IR"] = first[4:]
    print("device simulator on " + first[4:], flush=True)
    try:
        status = subprocess.call(program, env=env)
    finally:
        control("quit")
        sim.wait(timeout=10)
    return status


if __name__ == "__main__":
    sys.exit(main())
