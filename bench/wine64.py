#!/usr/bin/env python3
"""Times the 64-bit dmatrix.exe under wine64 against the Linux build; see README.md.

    wine64.py BUILD EXE [N]

BUILD is a Linux build folder holding dmatrix and bench/gen_coords, EXE a
64-bit dmatrix.exe (build-win64/dmatrix.exe).  Both run on the same
seeded coord.txt of N points (default 6000), in rounds whose order
rotates; each time is the best of the rounds, less the best time of a
run on 0 points on the same platform: what is left is the run's own
work, without the start of the process (for Wine, the start of Wine
itself, some tenths of a second).  Two kinds of runs: dmatrix.txt a link
to /dev/null, so that only the computation counts, and a real file (on
the file system of the scratch folder), where every write costs more
under Wine than on Linux.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

# Shared with the native benchmark beside this one.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare import cpu_model, file_hash, remove  # noqa: E402

MIB = 1 << 20


def run_once(cmd, folder):
    """Wall seconds of one run in folder; the tool ends with status 1."""
    start = time.perf_counter()
    r = subprocess.run(cmd, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    if r.returncode != 1 or r.stdout:
        sys.exit(f"wine64: {' '.join(cmd)} in {folder}: status {r.returncode}, "
                 f"printed {r.stdout.decode(errors='replace').strip()!r}")
    return wall


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("build", help="Linux build folder (dmatrix, bench/gen_coords)")
    p.add_argument("exe", help="the 64-bit dmatrix.exe")
    p.add_argument("n", nargs="?", type=int, default=6000, help="point count (default 6000)")
    p.add_argument("--rounds", type=int, default=7, help="interleaved rounds (default 7)")
    p.add_argument("--seed", type=int, default=1, help="coord.txt seed (default 1)")
    p.add_argument("--dir", help="scratch folder (default BUILD/bench-wine64)")
    p.add_argument("--wine", default="/usr/lib/wine/wine64", help="Wine's 64-bit loader (default %(default)s)")
    p.add_argument("--null-only", action="store_true", help="only the runs into /dev/null")
    args = p.parse_args()
    if args.rounds < 1 or args.n < 2:
        p.error("rounds must be at least 1 and N at least 2")
    linux = os.path.abspath(os.path.join(args.build, "dmatrix"))
    gen = os.path.abspath(os.path.join(args.build, "bench", "gen_coords"))
    exe = os.path.abspath(args.exe)
    for path in (linux, gen, args.wine):
        if not os.access(path, os.X_OK):
            sys.exit(f"wine64: {path} is not an executable (build the benchmarks, install wine64)")
    if not os.path.isfile(exe):
        sys.exit(f"wine64: no {exe}")

    folder = os.path.abspath(args.dir or os.path.join(args.build, "bench-wine64"))
    os.makedirs(folder, exist_ok=True)
    pairs = args.n * (args.n - 1) // 2
    size = len(f"{args.n} 0 {0.0:11.3f}\r\n") + 14 * pairs
    kinds = ["null"] if args.null_only else ["null", "file"]
    if "file" in kinds and shutil.disk_usage(folder).free < 3 * size + 256 * MIB:
        sys.exit(f"wine64: too little room in {folder} for two outputs of {size / MIB:.0f} MiB")

    # A Wine prefix of its own, its server kept up for the whole run and
    # stopped at the end, so that no round pays for a server starting.
    prefix = tempfile.mkdtemp(prefix="dmatrix-wine-bench-")
    os.environ.update(WINEPREFIX=prefix, WINEARCH="win64", WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree=;mshtml=")
    server = os.path.join(os.path.dirname(args.wine), "wineserver64")
    if not os.access(server, os.X_OK):
        server = "wineserver"
    subprocess.run([server, "-p"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run([args.wine, "wineboot", "-i"], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    contenders = {"linux": [linux], "wine64": [args.wine, exe]}
    folders = {}
    try:
        with open(os.path.join(folder, "coord.txt"), "wb") as out:
            subprocess.run([gen, str(args.n), str(args.seed)], stdout=out, check=True)
        for name in contenders:
            for kind in kinds + ["zero"]:
                d = folders[name, kind] = os.path.join(folder, f"{name}-{kind}")
                os.makedirs(d, exist_ok=True)
                remove(os.path.join(d, "dmatrix.txt"))
                if kind == "zero":
                    with open(os.path.join(d, "coord.txt"), "w") as f:
                        f.write("0 0 0\n")
                else:
                    shutil.copyfile(os.path.join(folder, "coord.txt"), os.path.join(d, "coord.txt"))
                if kind == "null":
                    os.symlink("/dev/null", os.path.join(d, "dmatrix.txt"))

        wine_version = subprocess.run([args.wine, "--version"], stdout=subprocess.PIPE).stdout.decode().strip()
        print(f"N = {args.n}: {pairs} distance lines, {size} bytes ({size / 1e6:.1f} MB) in a real file")
        print(f"linux  {linux}")
        print(f"wine64 {exe} under {args.wine} ({wine_version})")
        print(f"{os.cpu_count()} cpus, {cpu_model()}; {args.rounds} interleaved rounds, scratch folder {folder}")
        print(f"load average at start {os.getloadavg()[0]:.2f} (other work on the machine slows every run)")

        runs = [(name, kind) for kind in kinds + ["zero"] for name in contenders]
        times = {run: [] for run in runs}
        hashes = set()
        for rnd in range(args.rounds):
            order = runs[rnd % len(runs):] + runs[:rnd % len(runs)]
            for name, kind in order:
                d = folders[name, kind]
                out = os.path.join(d, "dmatrix.txt")
                if kind == "file":
                    remove(out)
                    os.sync()  # nothing of the runs before left to write back
                wall = run_once(contenders[name], d)
                if kind == "file":
                    if os.path.getsize(out) != size:
                        sys.exit(f"wine64: {name} wrote {os.path.getsize(out)} bytes, expected {size}")
                    hashes.add(file_hash(out))
                    remove(out)
                elif kind == "null" and not os.path.islink(out):
                    sys.exit(f"wine64: {name} replaced the link to /dev/null")
                times[name, kind].append(wall)
            print(f"  round {rnd + 1}: " + ", ".join(f"{name} {kind} {times[name, kind][-1]:.3f} s"
                                                   for name, kind in runs), flush=True)
        print(f"load average at end {os.getloadavg()[0]:.2f}")
        if len(hashes) > 1:
            sys.exit("wine64: the two builds, or two rounds, wrote different files")
    finally:
        subprocess.run([server, "-k"], stderr=subprocess.DEVNULL)
        shutil.rmtree(prefix, ignore_errors=True)
        for (name, kind), d in folders.items():
            remove(os.path.join(d, "dmatrix.txt"))

    best = {run: min(t) for run, t in times.items()}
    print()
    print("| run | linux s | wine64 s | wine64 / linux |")
    print("|---|---:|---:|---:|")
    print(f"| 0 points (the start) | {best['linux', 'zero']:.3f} | {best['wine64', 'zero']:.3f} | |")
    labels = {"null": "dmatrix.txt a link to /dev/null", "file": "dmatrix.txt a real file"}
    for kind in kinds:
        net = {name: best[name, kind] - best[name, "zero"] for name in contenders}
        print(f"| {labels[kind]}, best | {best['linux', kind]:.3f} | {best['wine64', kind]:.3f} | |")
        print(f"| {labels[kind]}, each less its start | {net['linux']:.3f} | {net['wine64']:.3f} | "
              f"**{net['wine64'] / net['linux']:.2f}** |")
        # Wine's start taken off alone: the Linux run keeps the start of
        # its process, which a program started by Windows itself pays too.
        print(f"| {labels[kind]}, wine64 less its start, linux whole | {best['linux', kind]:.3f} | "
              f"{net['wine64']:.3f} | {net['wine64'] / best['linux', kind]:.2f} |")
    if hashes:
        print(f"\ndmatrix.txt the same in every round and from both builds (sha256 {hashes.pop()})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
