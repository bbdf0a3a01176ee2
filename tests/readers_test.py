"""The README's lines that write coord.txt and read dmatrix.txt, run
exactly as the README gives them.

    python3 readers_test.py BIN TOP [numpy | pandas | r]

BIN is the built dmatrix, TOP the source tree.  The blocks that follow the
README's marker lines "<!-- python lines: ... -->" and "<!-- R lines: ...
-->" are taken from it, so that they cannot drift.  The Python blocks are,
in order: numpy's and pandas' lines that write coord.txt, the lines that
read dmatrix.txt, and those that read the markers as infinity and not a
number; the R block writes coord.txt.  Each part is a test of its own,
for it needs its own packages:

- numpy (the default; numpy and SciPy): numpy's writing lines, and the
  reading lines on files the program writes, checked against SciPy's own
  pdist of the single-precision coordinates, to the printed precision,
  and against the clustering of that; the markers against what the
  README says they do;
- pandas (numpy and pandas): pandas' writing lines;
- r (Rscript): R's writing lines.

A writing block must give a coord.txt that the program reads without a
word into the very points of its input, rounded to single precision: the
dmatrix.txt it writes from it is the one it writes from those values in
full.  Without the packages a part is skipped and says why (ctest reads
the line "skipped: ..."; the reason goes where the tests of this tree
leave theirs, DMATRIX_SKIP_LOG).
"""

import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import textwrap

MODE = sys.argv[3] if len(sys.argv) > 3 else "numpy"
NAME = {"numpy": "Readers.PythonLinesOfTheReadme", "pandas": "Readers.PandasLinesOfTheReadme",
        "r": "Readers.RLinesOfTheReadme"}[MODE]


def skip(reason):
    folder = os.environ.get("DMATRIX_SKIP_LOG", "")
    if folder:
        try:
            with open(os.path.join(folder, NAME.replace(" ", "_") + ".txt"), "w") as log:
                log.write(f"{NAME}: {reason}\n")
        except OSError:
            pass
    print(f"skipped: {reason}")
    sys.exit(0)


if MODE == "numpy":
    try:
        import numpy as np
        from scipy.cluster.hierarchy import linkage
        from scipy.spatial.distance import pdist, squareform
    except ImportError as missing:
        skip(f"numpy and SciPy are needed (apt-get install python3-numpy python3-scipy): {missing}")
elif MODE == "pandas":
    try:
        import numpy as np
        import pandas as pd
    except ImportError as missing:
        skip(f"numpy and pandas are needed (apt-get install python3-numpy python3-pandas): {missing}")
else:
    RSCRIPT = shutil.which("Rscript")
    if RSCRIPT is None:
        skip("R is needed (apt-get install r-base-core): no Rscript on the PATH")

BIN, TOP = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def readme_blocks(language):
    """The indented blocks after each marker line of `language`, their
    indent taken off."""
    with open(os.path.join(TOP, "README.md"), encoding="utf-8") as f:
        lines = f.read().split("\n")
    blocks = []
    for k, line in enumerate(lines):
        if not line.strip().startswith(f"<!-- {language} lines:"):
            continue
        marker_indent = len(line) - len(line.lstrip())
        body = []
        for rest in lines[k + 1:]:
            if rest.strip() == "":
                body.append("")
                continue
            if len(rest) - len(rest.lstrip()) < marker_indent + 4:
                if any(body):
                    break
                continue
            body.append(rest)
        blocks.append(textwrap.dedent("\n".join(body)).strip() + "\n")
    return blocks


BLOCKS = readme_blocks("python")
R_BLOCKS = readme_blocks("R")
if len(BLOCKS) != 4 or len(R_BLOCKS) != 1:
    print(f"README.md: {len(BLOCKS)} Python blocks after its markers, not 4, and {len(R_BLOCKS)} R blocks, not 1")
    sys.exit(1)
WRITE_NUMPY, WRITE_PANDAS, READ, MARKS = BLOCKS
(WRITE_R,) = R_BLOCKS


def run_block(block, folder, names=None):
    """Runs a README block in `folder`, with `names` defined before it;
    returns the names it leaves."""
    scope = dict(names or {})
    here = os.getcwd()
    os.chdir(folder)
    try:
        exec(compile(block, "README.md", "exec"), scope)
    finally:
        os.chdir(here)
    return scope


def write_run(folder, coord):
    with open(os.path.join(folder, "coord.txt"), "w", encoding="ascii") as f:
        f.write(coord)
    r = subprocess.run([BIN], cwd=folder, capture_output=True)
    if r.returncode != 1 or r.stdout or r.stderr:
        failures.append(f"{BIN}: status {r.returncode}, output {r.stdout!r}, errors {r.stderr!r}")


def coord_text(points, head="0 0.0"):
    return f"{len(points)} {head}\n" + "".join(f"{x} {y}\n" for x, y in points)


def single(points):
    """The coordinates as the program holds them: text to nearest single."""
    return np.array([[np.float32(x), np.float32(y)] for x, y in points], dtype=np.float32)


def tolerance(reference):
    # The program rounds each squared distance to single precision and its
    # root may end one unit above the correctly rounded one: two units of
    # the single's last place, and half of the printed last decimal.
    return 0.5e-5 + 2.0 * np.spacing(reference.astype(np.float32)).astype(np.float64) + 1e-12


def seeded(seed, count):
    rng = random.Random(seed)
    return [(f"{rng.uniform(0, 10):.6f}", f"{rng.uniform(0, 10):.6f}") for _ in range(count)]


def reading():
    """The reading lines and the markers' lines, against SciPy."""
    # The matrix against pdist of the single-precision coordinates, on the
    # example and on seeded points.
    with open(os.path.join(TOP, "example", "coord.txt"), encoding="ascii") as f:
        example_text = f.read()
    example_values = example_text.split()
    example = list(zip(example_values[3::2], example_values[4::2]))
    sets = [("the example", example_text, example)]
    for seed in (1, 2, 3):
        pts = seeded(seed, 300)
        sets.append((f"300 seeded points, seed {seed}", coord_text(pts), pts))
    for name, coord, pts in sets:
        with tempfile.TemporaryDirectory() as folder:
            write_run(folder, coord)
            scope = run_block(READ, folder)
        condensed, matrix = scope.get("condensed"), scope.get("matrix")
        reference = pdist(single(pts).astype(np.float64))
        n = len(pts)
        check(condensed is not None and condensed.shape == (n * (n - 1) // 2,), f"{name}: condensed {condensed!r:.80}")
        check(matrix is not None and matrix.shape == (n, n), f"{name}: matrix shape")
        if matrix is None or matrix.shape != (n, n):
            continue
        square = squareform(reference)
        off = np.abs(matrix - square)
        bound = squareform(tolerance(reference))
        check(bool(np.all(off <= bound)), f"{name}: {int(np.sum(off > bound))} distances off, worst {off.max()}")
        check(bool(np.all(matrix == matrix.T)) and bool(np.all(np.diag(matrix) == 0)), f"{name}: not a distance matrix")

    # The same merges, by each method, on seeded points whose merge heights
    # lie further apart than the program's distances can be from pdist's: the
    # first seed from 100 on whose heights are that far apart.
    for method in ("single", "complete", "average"):
        found = None
        for seed in range(100, 400):
            pts = seeded(seed, 200)
            reference = pdist(single(pts).astype(np.float64))
            tree = linkage(reference, method)
            heights = np.sort(tree[:, 2])
            if np.min(np.diff(heights)) > 4.0 * tolerance(reference).max():
                found = (seed, pts, reference, tree)
                break
        check(found is not None, f"{method}: no seeded points with merge heights far enough apart")
        if found is None:
            continue
        seed, pts, reference, tree = found
        with tempfile.TemporaryDirectory() as folder:
            write_run(folder, coord_text(pts))
            scope = run_block(READ, folder)
        ours = linkage(scope["condensed"], method)
        check(bool(np.array_equal(ours[:, :2], tree[:, :2])), f"{method}, seed {seed}: other merges")
        check(bool(np.all(np.abs(ours[:, 2] - tree[:, 2]) <= 4.0 * tolerance(reference).max())),
              f"{method}, seed {seed}: merge heights off")

    # The markers.  Points 0 and 3 are 3e-23 apart (an infinite distance, on
    # row 2), point 4 is 2e19 away from every other (not a number).
    marked = [("0", "0"), ("3", "4"), ("6", "8"), ("3e-23", "0"), ("2e19", "0")]
    with tempfile.TemporaryDirectory() as folder:
        write_run(folder, coord_text(marked))
        with open(os.path.join(folder, "dmatrix.txt"), "rb") as f:
            lines = f.read().split(b"\r\n")[1:-1]
        check(lines[2].strip() == b"1.#INF0" and lines[3].strip() == b"-1.#IND0", f"markers: {lines!r}")
        # The README's lines stop at the first marker, naming its row.
        try:
            run_block(READ, folder)
            failures.append("markers: the README's lines read them")
        except ValueError as e:
            check("could not convert string '1.#INF0' to float64 at row 2, column 1." in str(e), f"markers: {e}")
        # Without comments=None, silently 1.0 and -1.0: what the README warns of.
        plain = np.loadtxt(os.path.join(folder, "dmatrix.txt"), skiprows=1)
        check(plain[2] == 1.0 and plain[3] == -1.0, f"markers read with comments: {plain!r}")
        scope = run_block(MARKS, folder, {"np": np})
        got = scope["condensed"]
        check(bool(np.isinf(got[2])) and got[2] > 0 and bool(np.isnan(got[3])), f"markers read as: {got!r}")
        check(int(np.sum(np.isnan(got))) == 4 and int(np.sum(np.isinf(got))) == 1, f"markers read as: {got!r}")
        square = squareform(got)
        check(bool(np.isinf(square[0, 3])) and bool(np.isnan(square[4, 0])), "squareform of the markers")
        try:
            linkage(got, "average")
            failures.append("linkage took the markers")
        except ValueError as e:
            check("The condensed distance matrix must contain only finite values." in str(e), f"linkage: {e}")
        # The marker without a sign, as the README lists it.
        with open(os.path.join(folder, "dmatrix.txt"), "wb") as f:
            f.write(b"2 0       0.000\r\n     1.#IND0\r\n")
        check(np.loadtxt(os.path.join(folder, "dmatrix.txt"), skiprows=1, ndmin=1)[0] == 1.0, "1.#IND0 with comments")
        check(bool(np.isnan(run_block(MARKS, folder, {"np": np})["condensed"][0])), "1.#IND0 read by the README")


def as_single(value):
    """A double rounded to single precision (to nearest, ties to even), as
    a double."""
    return struct.unpack("f", struct.pack("f", value))[0]


def written_points():
    """Points a writing block is given: seeded ones over many magnitudes
    and both signs, whose digits beyond single precision tell a writer that
    rounds them twice or cuts them; map coordinates in metres; a point
    alone."""
    rng = random.Random(34)
    spread = [(rng.uniform(-1, 1) * 10.0 ** rng.randint(-4, 6), rng.uniform(-1, 1) * 10.0 ** rng.randint(-4, 6))
              for _ in range(300)]
    maps = [(500000 + rng.uniform(0, 1000), 5000000 + rng.uniform(0, 1000)) for _ in range(100)]
    return [("300 points over ten magnitudes", spread), ("100 map points", maps), ("one point", spread[:1])]


# The first words of the notice of points far from the origin, which map
# coordinates in metres get.
FAR_ORIGIN = b"\nArquivo de dados [coord.txt] com pontos longe da origem: "


def run_coord(folder, what, far=False):
    """The program run in `folder`: dmatrix.txt, or None with a failure
    noted when the run said anything (but the notice of a far origin, where
    `far`) or ended otherwise."""
    r = subprocess.run([BIN], cwd=folder, capture_output=True)
    told = r.stderr.startswith(FAR_ORIGIN) and r.stderr.count(b"\n") == 2
    if r.returncode != 1 or r.stdout or (r.stderr and not (far and told)) or (far and not told):
        failures.append(f"{what}: status {r.returncode}, output {r.stdout!r}, errors {r.stderr!r}")
        return None
    with open(os.path.join(folder, "dmatrix.txt"), "rb") as f:
        return f.read()


def writing(language, write):
    """`write(folder, points)` writes coord.txt in `folder` from the points
    (pairs of doubles) by a README block.  The program must read it without
    a word (map coordinates get only the notice of their far origin) and
    write the dmatrix.txt it writes from the points rounded to
    single precision and given in full (repr of a double that is a single
    reads back as exactly that single)."""
    for name, points in written_points():
        with tempfile.TemporaryDirectory() as ours, tempfile.TemporaryDirectory() as exact:
            try:
                write(ours, points)
            except Exception as e:  # the README's lines themselves failed
                failures.append(f"{language}, {name}: the README's lines failed: {e!r}")
                continue
            with open(os.path.join(exact, "coord.txt"), "w", encoding="ascii") as f:
                f.write(f"{len(points)} 0 0\n")
                f.writelines(f"{as_single(x)!r} {as_single(y)!r}\n" for x, y in points)
            far = name == "100 map points"
            got, want = run_coord(ours, f"{language}, {name}", far), run_coord(exact, f"{name} in full", far)
            if got is not None and want is not None and got != want:
                with open(os.path.join(ours, "coord.txt"), encoding="ascii", errors="replace") as f:
                    head = f.read(200)
                failures.append(f"{language}, {name}: another dmatrix.txt than from the points in full; "
                                f"coord.txt begins {head!r}")


def write_numpy(folder, points):
    run_block(WRITE_NUMPY, folder, {"pts": np.array(points, dtype=np.float64)})


def write_pandas(folder, points):
    # With an index that is not 0, 1, ... and a column besides x and y,
    # which the file must hold neither of.
    df = pd.DataFrame({"name": [f"p{k}" for k in range(len(points))],
                       "x": [x for x, _ in points], "y": [y for _, y in points]},
                      index=range(100, 100 + len(points)))
    run_block(WRITE_PANDAS, folder, {"df": df})


def write_r(folder, points, frame):
    # The points reach R in full (repr of a double reads back as it), as a
    # matrix or as a data frame.
    with open(os.path.join(folder, "points.txt"), "w", encoding="ascii") as f:
        f.writelines(f"{x!r} {y!r}\n" for x, y in points)
    load = 'pts <- read.table("points.txt")' if frame else 'pts <- as.matrix(read.table("points.txt"))'
    script = f"{load}\nfile.remove(\"points.txt\")\n{WRITE_R}"
    r = subprocess.run([RSCRIPT, "--vanilla", "-e", script], cwd=folder, capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError(f"Rscript: status {r.returncode}: {r.stderr.strip()}")


if MODE == "numpy":
    writing("numpy", write_numpy)
    reading()
    what = f"The README's {len(BLOCKS)} Python blocks agree with pdist, linkage and the markers"
elif MODE == "pandas":
    writing("pandas", write_pandas)
    what = "The README's pandas lines write the points in full"
else:
    writing("R, a matrix", lambda folder, points: write_r(folder, points, False))
    writing("R, a data frame", lambda folder, points: write_r(folder, points, True))
    what = "The README's R lines write the points in full"

if failures:
    print("The README's lines disagree with the program, SciPy or the points given:")
    for f in failures:
        print("  " + f)
    sys.exit(1)
print(what)
