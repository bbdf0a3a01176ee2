#!/usr/bin/env python3
"""Times a dmatrix.exe under Wine against the Linux build; see README.md.

    wine64.py BUILD EXE [N]

BUILD is a Linux build folder holding dmatrix and bench/gen_coords, EXE a
dmatrix.exe: the 64-bit one (build-win64/dmatrix.exe) runs under Debian's
64-bit Wine, the 32-bit one (build-win32/dmatrix.exe) under its 32-bit
Wine, which needs a machine that runs 32-bit programs; the script reads
which it is from the program's header.  Both run on the same
seeded coord.txt of N points (default 6000), in rounds whose order
rotates; each time is the best of the rounds, less the best time of a
run on 0 points on the same platform: what is left is the run's own
work, without the start of the process (for Wine, the start of Wine
itself, some tenths of a second).  Two kinds of runs: dmatrix.txt a link
to /dev/null, so that only the computation counts, and a real file (on
the file system of the scratch folder), where every write costs more
under Wine than on Linux.  Each real file is also timed against the
floor of its own platform: the same number of bytes written in pieces
of the tool's buffer size by bench/write_bytes on Linux, and under Wine
by write_bytes.exe, built for the same Windows as EXE (by default the one
in the bench folder beside EXE: configure the Windows build without
-DDMATRIX_BENCH=OFF and build its write_bytes target), each with its
process start in.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# Shared with the native benchmark beside this one.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare import cpu_model, file_hash, remove  # noqa: E402

MIB = 1 << 20


def exe_bits(path):
    """32 or 64: the machine field of the program's PE header."""
    with open(path, "rb") as f:
        head = f.read(4096)
    if head[:2] != b"MZ" or len(head) < 0x40:
        sys.exit(f"wine64: {path} is not a Windows program")
    pe = int.from_bytes(head[0x3C:0x40], "little")
    if head[pe:pe + 4] != b"PE\0\0":
        sys.exit(f"wine64: {path} has no PE header")
    machine = int.from_bytes(head[pe + 4:pe + 6], "little")
    bits = {0x14C: 32, 0x8664: 64}.get(machine)
    if bits is None:
        sys.exit(f"wine64: {path} is for machine 0x{machine:x}, neither i386 nor x86-64")
    return bits


def wine_server(loader, bits):
    """The Wine server that goes with the loader."""
    folder = os.path.dirname(loader)
    for name in (f"wineserver{bits}", "wineserver"):
        if os.access(os.path.join(folder, name), os.X_OK):
            return os.path.join(folder, name)
    return shutil.which("wineserver") or "wineserver"


def run_once(cmd, folder, status=1):
    """Wall seconds of one run in folder; the tool ends with status 1, the
    floor with 0."""
    start = time.perf_counter()
    r = subprocess.run(cmd, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    if r.returncode != status or r.stdout:
        sys.exit(f"wine64: {' '.join(cmd)} in {folder}: status {r.returncode}, "
                 f"printed {r.stdout.decode(errors='replace').strip()!r}")
    return wall


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("build", help="Linux build folder (dmatrix, bench/gen_coords)")
    p.add_argument("exe", help="a dmatrix.exe, 32-bit or 64-bit")
    p.add_argument("n", nargs="?", type=int, default=6000, help="point count (default 6000)")
    p.add_argument("--rounds", type=int, default=7, help="interleaved rounds (default 7)")
    p.add_argument("--seed", type=int, default=1, help="coord.txt seed (default 1)")
    p.add_argument("--dir", help="scratch folder (default BUILD/bench-wine64, or BUILD/bench-wine32 for a 32-bit program)")
    p.add_argument("--wine", help="Wine's loader (default /usr/lib/wine/wine64 for a 64-bit program, "
                   "/usr/lib/wine/wine or wine on the path for a 32-bit one)")
    p.add_argument("--null-only", action="store_true", help="only the runs into /dev/null")
    p.add_argument("--floor-exe", help="write_bytes.exe for the same Windows as EXE (default "
                   "bench/write_bytes.exe beside EXE, where there is one)")
    p.add_argument("--floor-buffer", type=int, default=262144,
                   help="the floors' write size, the tool's buffer (default 262144)")
    args = p.parse_args()
    if args.rounds < 1 or args.n < 2:
        p.error("rounds must be at least 1 and N at least 2")
    linux = os.path.abspath(os.path.join(args.build, "dmatrix"))
    gen = os.path.abspath(os.path.join(args.build, "bench", "gen_coords"))
    exe = os.path.abspath(args.exe)
    if not os.path.isfile(exe):
        sys.exit(f"wine64: no {exe}")
    bits = exe_bits(exe)
    wine_name = f"wine{bits}"
    if args.wine is None:
        if bits == 64:
            args.wine = "/usr/lib/wine/wine64"
        elif os.access("/usr/lib/wine/wine", os.X_OK):
            args.wine = "/usr/lib/wine/wine"
        else:
            args.wine = shutil.which("wine") or "/usr/lib/wine/wine"
    floor_linux = os.path.abspath(os.path.join(args.build, "bench", "write_bytes"))
    for path in (linux, gen, floor_linux, args.wine):
        if not os.access(path, os.X_OK):
            sys.exit(f"wine64: {path} is not an executable (build the benchmarks, install "
                     f"{'wine64' if bits == 64 else 'wine and wine32:i386'})")
    floor_exe = args.floor_exe or os.path.join(os.path.dirname(exe), "bench", "write_bytes.exe")
    floor_exe = os.path.abspath(floor_exe)
    if not os.path.isfile(floor_exe):
        if args.floor_exe:
            sys.exit(f"wine64: no {floor_exe}")
        floor_exe = None
    elif exe_bits(floor_exe) != bits:
        sys.exit(f"wine64: {floor_exe} is not a {bits}-bit program, as {exe} is")

    folder = os.path.abspath(args.dir or os.path.join(args.build, f"bench-{wine_name}"))
    os.makedirs(folder, exist_ok=True)
    pairs = args.n * (args.n - 1) // 2
    size = len(f"{args.n} 0 {0.0:11.3f}\r\n") + 14 * pairs
    kinds = ["null"] if args.null_only else ["null", "file"]
    if "file" in kinds and shutil.disk_usage(folder).free < 3 * size + 256 * MIB:
        sys.exit(f"wine64: too little room in {folder} for two outputs of {size / MIB:.0f} MiB")

    # A Wine prefix of its own, its server kept up for the whole run and
    # stopped at the end, so that no round pays for a server starting.
    prefix = tempfile.mkdtemp(prefix="dmatrix-wine-bench-")
    os.environ.update(WINEPREFIX=prefix, WINEARCH=f"win{bits}", WINEDEBUG="-all",
                      WINEDLLOVERRIDES="mscoree=;mshtml=")
    server = wine_server(args.wine, bits)
    subprocess.run([server, "-p"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run([args.wine, "wineboot", "-i"], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    contenders = {"linux": [linux], wine_name: [args.wine, exe]}
    # The floors, on the real file alone: the same bytes in writes of the
    # tool's buffer size.
    floors = {}
    if "file" in kinds:
        floors["linux"] = [floor_linux, "dmatrix.txt", str(size), str(args.floor_buffer)]
        if floor_exe:
            floors[wine_name] = [args.wine, floor_exe, "dmatrix.txt", str(size), str(args.floor_buffer)]
    folders = {}
    try:
        with open(os.path.join(folder, "coord.txt"), "wb") as out:
            subprocess.run([gen, str(args.n), str(args.seed)], stdout=out, check=True)
        for name in contenders:
            for kind in kinds + ["zero"] + (["floor"] if name in floors else []):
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
        print(f"{wine_name} {exe} ({bits}-bit) under {args.wine} ({wine_version})")
        for name, cmd in floors.items():
            print(f"floor under {name}: {' '.join(cmd)}")
        if "file" in kinds and wine_name not in floors:
            print(f"no write_bytes.exe for {wine_name} (--floor-exe): no floor of Wine's own")
        print(f"{os.cpu_count()} cpus, {cpu_model()}; {args.rounds} interleaved rounds, scratch folder {folder}")
        print(f"load average at start {os.getloadavg()[0]:.2f} (other work on the machine slows every run)")

        runs = [(name, kind) for kind in kinds + ["zero"] for name in contenders]
        runs += [(name, "floor") for name in floors]
        times = {run: [] for run in runs}
        hashes = set()
        for rnd in range(args.rounds):
            order = runs[rnd % len(runs):] + runs[:rnd % len(runs)]
            for name, kind in order:
                d = folders[name, kind]
                out = os.path.join(d, "dmatrix.txt")
                if kind in ("file", "floor"):
                    remove(out)
                    os.sync()  # nothing of the runs before left to write back
                if kind == "floor":
                    wall = run_once(floors[name], d, status=0)
                    if os.path.getsize(out) != size:
                        sys.exit(f"wine64: the floor under {name} wrote {os.path.getsize(out)} bytes, expected {size}")
                    remove(out)
                else:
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
    median = {run: statistics.median(t) for run, t in times.items()}
    print()
    print(f"| run | linux s | {wine_name} s | {wine_name} / linux |")
    print("|---|---:|---:|---:|")
    print(f"| 0 points (the start) | {best['linux', 'zero']:.3f} | {best[wine_name, 'zero']:.3f} | |")
    labels = {"null": "dmatrix.txt a link to /dev/null", "file": "dmatrix.txt a real file"}
    for kind in kinds:
        net = {name: best[name, kind] - best[name, "zero"] for name in contenders}
        print(f"| {labels[kind]}, best | {best['linux', kind]:.3f} | {best[wine_name, kind]:.3f} | |")
        print(f"| {labels[kind]}, each less its start | {net['linux']:.3f} | {net[wine_name]:.3f} | "
              f"**{net[wine_name] / net['linux']:.2f}** |")
        # Wine's start taken off alone: the Linux run keeps the start of
        # its process, which a program started by Windows itself pays too.
        print(f"| {labels[kind]}, {wine_name} less its start, linux whole | {best['linux', kind]:.3f} | "
              f"{net[wine_name]:.3f} | {net[wine_name] / best['linux', kind]:.2f} |")
        mid = {name: median[name, kind] - median[name, "zero"] for name in contenders}
        print(f"| {labels[kind]}, each less its start, medians | {mid['linux']:.3f} | {mid[wine_name]:.3f} | "
              f"{mid[wine_name] / mid['linux']:.2f} |")
    if floors:
        # Each less the 0-point run of its platform, the floor too: the
        # start of a process (of Wine) is no part of either's writing.
        print()
        print("| a real file against the floor of its platform, each less its start | best s | floor best s | "
              "best / floor | median s | floor median s | median / floor |")
        print("|---|---:|---:|---:|---:|---:|---:|")
        net = {}
        for name in floors:
            for kind in ("file", "floor"):
                net[name, kind, "best"] = best[name, kind] - best[name, "zero"]
                net[name, kind, "median"] = median[name, kind] - median[name, "zero"]
            print(f"| {name} | {net[name, 'file', 'best']:.3f} | {net[name, 'floor', 'best']:.3f} | "
                  f"**{net[name, 'file', 'best'] / net[name, 'floor', 'best']:.2f}** | "
                  f"{net[name, 'file', 'median']:.3f} | {net[name, 'floor', 'median']:.3f} | "
                  f"**{net[name, 'file', 'median'] / net[name, 'floor', 'median']:.2f}** |")
        if wine_name in floors:
            print(f"\nWine's floor against the Linux floor, each less its start: best "
                  f"{net[wine_name, 'floor', 'best'] / net['linux', 'floor', 'best']:.2f}, median "
                  f"{net[wine_name, 'floor', 'median'] / net['linux', 'floor', 'median']:.2f}")
    if hashes:
        print(f"\ndmatrix.txt the same in every round and from both builds (sha256 {hashes.pop()})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
