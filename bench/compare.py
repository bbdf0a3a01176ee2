#!/usr/bin/env python3
"""Times the tool against the yardstick and the write floor; see README.md.

    compare.sh BUILD [N]                 timed rounds (default N = 6000)
    compare.sh BUILD --memory [N]        peak memory only (default N = 200000)

BUILD is a build folder holding dmatrix and bench/{gen_coords,yardstick,
write_bytes,peak_rss}.  The runs happen in a scratch folder on the same
file system (default BUILD/bench-run); big outputs are deleted at the end.
"""

import argparse
import decimal
import hashlib
import os
import platform
import shutil
import statistics
import subprocess
import sys

MIB = 1 << 20


def find_tool(build, name):
    for path in (os.path.join(build, "bench", name), os.path.join(build, name)):
        if os.access(path, os.X_OK):
            return os.path.abspath(path)
    sys.exit(f"compare: {name} not found in {build} (build the benchmarks first)")


def build_type(build):
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith("CMAKE_BUILD_TYPE:"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return "?"


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "?"


def run_checked(cmd, **kw):
    r = subprocess.run(cmd, **kw)
    if r.returncode != 0:
        sys.exit(f"compare: {' '.join(cmd)} failed with status {r.returncode}")
    return r


def generate(tools, folder, n, seed):
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "coord.txt")
    with open(path, "wb") as out:
        run_checked([tools["gen_coords"], str(n), str(seed)], stdout=out)
    return path


def measure(tools, folder, cmd, limit=None):
    """Runs cmd in folder under peak_rss; returns its report as a dict."""
    report = os.path.join(folder, "peak_rss.report")
    wrapper = [tools["peak_rss"], "-o", report, "-C", folder]
    if limit is not None:
        wrapper += ["-t", str(limit)]
    r = subprocess.run(wrapper + ["--"] + cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if r.returncode != 0:
        sys.exit(f"compare: peak_rss failed: {r.stderr.decode(errors='replace')}")
    with open(report) as f:
        fields = dict(item.split("=", 1) for item in f.read().split())
    os.remove(report)
    res = {k: float(v) for k, v in fields.items()}
    res["stdout"] = r.stdout
    return res


def scratch_write(tools, folder, size):
    """Writes and deletes a file of `size` bytes, untimed.

    On this kind of virtual machine memory that the host took back makes the
    first large write after it slow; this gets it back before a timed run,
    the same for every contender."""
    path = os.path.join(folder, "scratch.bin")
    run_checked([tools["write_bytes"], path, str(size)])
    os.remove(path)


def remove(path):
    try:
        os.remove(path)
    except FileNotFoundError:
        pass


def file_hash(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        while chunk := f.read(4 * MIB):
            h.update(chunk)
    return h.hexdigest()


def tie_differences(ours, theirs):
    """Counts the lines that differ and how many of them a tie rounded to
    even by the C library explains (ours one unit in the last place above
    theirs, theirs ending in an even digit)."""
    if os.path.getsize(ours) != os.path.getsize(theirs):
        return None
    differing = 0
    explained = 0
    with open(ours, "rb") as a, open(theirs, "rb") as b:
        while True:
            x = a.read(4 * MIB)
            if not x:
                break
            x += a.readline()
            y = b.read(len(x))
            if x == y:
                continue
            for p, q in zip(x.split(b"\n"), y.split(b"\n")):
                if p == q:
                    continue
                differing += 1
                try:
                    dp = decimal.Decimal(p.strip().decode())
                    dq = decimal.Decimal(q.strip().decode())
                except (decimal.InvalidOperation, UnicodeDecodeError):
                    continue
                unit = decimal.Decimal(1).scaleb(dq.as_tuple().exponent)
                last = dq.as_tuple().digits[-1] if dq.as_tuple().digits else 0
                if abs(dp) - abs(dq) == unit and last % 2 == 0:
                    explained += 1
    return differing, explained


def fmt_mib(kib):
    return f"{kib / 1024:.2f} MiB"


def timed(args, tools):
    n = args.n if args.n is not None else 6000
    pairs = n * (n - 1) // 2
    # Every distance of points in [0, 10000)^2 is below 10^6, so every
    # distance line is 12 characters and CR LF.
    size = len(f"{n} 0 {0.0:11.3f}\r\n") + 14 * pairs
    folder = os.path.abspath(args.dir or os.path.join(args.build, "bench-run"))
    os.makedirs(folder, exist_ok=True)
    free = shutil.disk_usage(folder).free
    if free < 4 * size + 256 * MIB:
        sys.exit(f"compare: {free / MIB:.0f} MiB free in {folder}, need about {4 * size / MIB:.0f} MiB")

    dirs = {name: os.path.join(folder, name) for name in ("dmatrix", "yardstick", "floor", "floor_ahead")}
    coord = generate(tools, dirs["dmatrix"], n, args.seed)
    os.makedirs(dirs["yardstick"], exist_ok=True)
    os.makedirs(dirs["floor"], exist_ok=True)
    os.makedirs(dirs["floor_ahead"], exist_ok=True)
    shutil.copyfile(coord, os.path.join(dirs["yardstick"], "coord.txt"))
    outputs = {
        "dmatrix": os.path.join(dirs["dmatrix"], "dmatrix.txt"),
        "yardstick": os.path.join(dirs["yardstick"], "dmatrix.txt"),
        "floor": os.path.join(dirs["floor"], "floor.txt"),
        "floor_ahead": os.path.join(dirs["floor_ahead"], "floor.txt"),
    }
    commands = {
        "dmatrix": [tools["dmatrix"]],
        "yardstick": [tools["yardstick"]],
        "floor": [tools["write_bytes"], outputs["floor"], str(size), str(args.floor_buffer)],
        # The same writes with the file's blocks asked for ahead of them,
        # as the tool does on Linux (64 MiB at a time).
        "floor_ahead": [tools["write_bytes"], outputs["floor_ahead"], str(size), str(args.floor_buffer),
                        str(64 * MIB)],
    }

    print(f"N = {n}: {pairs} distance lines, {size} bytes ({size / 1e6:.1f} MB) per output")
    print(f"build {os.path.abspath(args.build)} ({build_type(args.build)}), {os.cpu_count()} cpus, {cpu_model()}")
    print(f"dmatrix {tools['dmatrix']}")
    print(f"scratch folder {folder}, {args.rounds} rounds, interleaved; floor in writes of {args.floor_buffer} bytes")
    print(f"load average at start {os.getloadavg()[0]:.2f} (other work on the machine slows every contender)")

    names = ["dmatrix", "floor", "floor_ahead"]
    if not args.no_yardstick:
        names.insert(1, "yardstick")
    results = {name: [] for name in names}
    hashes = {name: [] for name in names}
    ties = None
    try:
        for rnd in range(args.rounds):
            order = names[rnd % len(names):] + names[:rnd % len(names)]
            for name in order:
                remove(outputs[name])
                # Each contender starts with nothing in the page cache left
                # to write back: at large N the other contenders' files, still
                # dirty, would otherwise have the kernel throttle this one's
                # writes, by an amount that depends on the order of the round.
                # Before the scratch write, so that the memory it gets back is
                # not given away again while the disk catches up.
                os.sync()
                scratch_write(tools, folder, size)
                res = measure(tools, dirs[name], commands[name])
                if res["stdout"]:
                    print(f"  {name} printed: {res['stdout'].decode(errors='replace').strip()}")
                if res["limited"] or res["signal"]:
                    sys.exit(f"compare: {name} was killed by signal {int(res['signal'])}")
                got = os.path.getsize(outputs[name])
                if got != size:
                    sys.exit(f"compare: {name} wrote {got} bytes, expected {size}")
                results[name].append(res)
                if not name.startswith("floor"):
                    hashes[name].append(file_hash(outputs[name]))
                print(f"  round {rnd + 1} {name:<9} {res['wall']:8.3f} s  "
                      f"cpu {res['user'] + res['sys']:7.3f} s  peak {fmt_mib(res['maxrss_kib'])}", flush=True)
            if ties is None and not args.no_yardstick and os.path.exists(outputs["dmatrix"]) and os.path.exists(outputs["yardstick"]):
                ties = tie_differences(outputs["dmatrix"], outputs["yardstick"])
    finally:
        if not args.keep:
            for path in outputs.values():
                remove(path)

    print(f"load average at end {os.getloadavg()[0]:.2f}")
    print()
    header = "| contender | best s | median s | cpu s (median) | lines/s (best) | MB/s (best) | peak RSS |"
    rows = [header, "|---|---:|---:|---:|---:|---:|---:|"]
    med = {}
    best = {}
    cpu_med = {}
    for name in names:
        walls = [r["wall"] for r in results[name]]
        best[name] = min(walls)
        med[name] = statistics.median(walls)
        cpu = cpu_med[name] = statistics.median(r["user"] + r["sys"] for r in results[name])
        peak = max(r["maxrss_kib"] for r in results[name])
        rows.append(f"| {name} | {best[name]:.3f} | {med[name]:.3f} | {cpu:.3f} | "
                    f"{pairs / best[name] / 1e6:.2f} M | {size / best[name] / 1e6:.0f} | {fmt_mib(peak)} |")
    print("\n".join(rows))
    print()
    if not args.no_yardstick:
        print(f"speed-up dmatrix vs yardstick: {med['yardstick'] / med['dmatrix']:.2f}x median, "
              f"{best['yardstick'] / best['dmatrix']:.2f}x best")
    print(f"time dmatrix / floor:          {med['dmatrix'] / med['floor']:.2f} median, "
          f"{best['dmatrix'] / best['floor']:.2f} best")
    print(f"time dmatrix / floor_ahead:    {med['dmatrix'] / med['floor_ahead']:.2f} median, "
          f"{best['dmatrix'] / best['floor_ahead']:.2f} best (the floor's blocks asked for ahead too)")
    if not args.no_yardstick:
        print(f"by median cpu seconds:         {cpu_med['yardstick'] / cpu_med['dmatrix']:.2f}x speed-up, "
              f"{cpu_med['dmatrix'] / cpu_med['floor']:.2f} times the floor")
    same = len(set(hashes["dmatrix"])) == 1
    print(f"dmatrix.txt identical over rounds: {'yes' if same else 'NO'} (sha256 {hashes['dmatrix'][0]})")
    if args.no_yardstick:
        pass
    elif len(set(hashes["yardstick"])) != 1:
        print("yardstick output differs between rounds!")
    if args.no_yardstick:
        pass
    elif ties is None:
        print("dmatrix and yardstick outputs differ in size")
    else:
        differing, explained = ties
        print(f"lines where yardstick differs: {differing} ({100.0 * differing / max(pairs, 1):.3f}%), "
              f"{explained} of them exact ties the C library rounds to even")
    return 0 if same else 1


def memory(args, tools):
    n = args.n if args.n is not None else 200000
    folder = os.path.join(os.path.abspath(args.dir or os.path.join(args.build, "bench-run")), "memory")
    budget_kib = (8 * n + 4 * MIB) / 1024
    print(f"memory mode: N = {n}, each run stopped after {args.limit} s; "
          f"budget 8 B/point + 4 MiB = {fmt_mib(budget_kib)}")
    print(f"build {os.path.abspath(args.build)} ({build_type(args.build)}), dmatrix {tools['dmatrix']}")

    # The fixed cost: a run small enough to finish, yet long enough to
    # cycle the output buffer, with next to nothing for its points.
    small_n = min(n, 1000)
    small = os.path.join(folder, "small")
    generate(tools, small, small_n, args.seed)
    full = os.path.join(folder, "full")
    generate(tools, full, n, args.seed)
    ok = True
    try:
        base = measure(tools, small, [tools["dmatrix"]])
        print(f"dmatrix, {small_n} points (to the end, the fixed cost): peak {fmt_mib(base['maxrss_kib'])}")
        for name in ("dmatrix", "yardstick"):
            remove(os.path.join(full, "dmatrix.txt"))
            res = measure(tools, full, [tools[name]], limit=args.limit)
            written = os.path.getsize(os.path.join(full, "dmatrix.txt"))
            state = "stopped" if res["limited"] else "finished"
            line = (f"{name}, {n} points ({state} at {res['wall']:.2f} s, {written / 1e6:.0f} MB written): "
                    f"peak {fmt_mib(res['maxrss_kib'])}")
            if name == "dmatrix":
                extra = (res["maxrss_kib"] - base["maxrss_kib"]) * 1024 / max(n - small_n, 1)
                within = res["maxrss_kib"] <= budget_kib
                ok = ok and within
                line += f", {extra:.1f} B/point above the fixed cost, {'within' if within else 'OVER'} budget"
            print(line, flush=True)
    finally:
        if not args.keep:
            remove(os.path.join(full, "dmatrix.txt"))
            remove(os.path.join(small, "dmatrix.txt"))
    return 0 if ok else 1


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("build", help="build folder")
    p.add_argument("n", nargs="?", type=int, help="point count (6000 timed, 200000 memory)")
    p.add_argument("--memory", action="store_true", help="peak memory only, runs stopped early")
    p.add_argument("--rounds", type=int, default=5, help="timed rounds (default 5)")
    # The floor writes in pieces of the tool's own buffer size (the
    # buffer_size of src/dmatrix_file.cpp): the kernel's copy is cheaper
    # from a buffer that stays in the cache, and the floor must get the
    # same chance.
    p.add_argument("--floor-buffer", type=int, default=256 * 1024,
                   help="bytes per write of the floor (default 262144, the tool's buffer)")
    p.add_argument("--seed", type=int, default=1, help="coord.txt seed (default 1)")
    p.add_argument("--dir", help="scratch folder (default BUILD/bench-run)")
    p.add_argument("--limit", type=float, default=2.0, help="memory mode: seconds per run (default 2)")
    p.add_argument("--keep", action="store_true", help="keep the outputs")
    p.add_argument("--dmatrix", help="time this dmatrix binary instead of BUILD/dmatrix")
    p.add_argument("--no-yardstick", action="store_true",
                   help="time only dmatrix and the floor (large N, where the yardstick takes minutes)")
    args = p.parse_intermixed_args()
    if args.rounds < 1 or args.floor_buffer < 1 or (args.n is not None and args.n < 0):
        p.error("rounds must be at least 1 and N not negative")
    tools = {name: find_tool(args.build, name)
             for name in ("dmatrix", "gen_coords", "yardstick", "write_bytes", "peak_rss")}
    if args.dmatrix:
        if not os.access(args.dmatrix, os.X_OK):
            p.error(f"{args.dmatrix} is not an executable")
        tools["dmatrix"] = os.path.abspath(args.dmatrix)
    return memory(args, tools) if args.memory else timed(args, tools)


if __name__ == "__main__":
    sys.exit(main())
