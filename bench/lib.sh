# Sourced by the benchmarks: medians and the inputs they measure with. Also brings in
# scripts/lib.sh (root folder, building, a private Xvfb).
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"

# bench_work NAME BUILD_DIR [SETTINGS]: a folder of the benchmark's own in $work, removed at
# exit, holding a copy of BUILD_DIR/tarvel and, when given, a settings file of SETTINGS (its
# backslash escapes, \r\n, taken as bytes).
bench_work() {
  work="$(mktemp -d "/tmp/tarvel-$1-XXXXXX")"
  trap 'rm -rf "$work"' EXIT
  cp "$2/tarvel" "$work/tarvel"
  [ $# -lt 3 ] || printf '%b' "$3" >"$work/Tarvel.ini"
}

# The median of the numbers on standard input, one per line (-1 for none).
median() { sort -n | awk '{a[NR]=$1} END {if (NR == 0) print -1; else print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

# The text of the 80-byte line (79 bytes and LF) the line inputs repeat.
bench_line='The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor'

# stream_lines BYTES: BYTES of 80-byte lines on standard output, as a log or a listing would
# bring; the last line is cut where the size ends. make_lines BYTES FILE: the same in a file.
stream_lines() { { yes "$bench_line" | head -c "$1" || true; }; }
make_lines() { stream_lines "$1" >"$2"; }

# make_long_line BYTES FILE: one line of BYTES x's and LF, without a break opportunity.
make_long_line() {
  { head -c "$1" /dev/zero | tr '\0' 'x'; echo; } >"$2"
}

# make_mixes BYTES FOLDER: one file of BYTES per byte mix of standard input, named by it: lf
# (80-byte LF lines), crlf, lone_cr, sub_in_line (byte 26 inside lines), nul, random_mix (all
# of them at random, the same every time).
make_mixes() {
  python3 - "$2" "$1" <<'PY'
import os, random, sys
work, size = sys.argv[1], int(sys.argv[2])
line = b"The quick brown fox jumps over the lazy dog; pack my box with five dozen liquo"
def fill(name, unit):
    with open(os.path.join(work, name), "wb") as f:
        f.write((unit * (size // len(unit) + 1))[:size])
fill("lf", line + b"\n")
fill("crlf", line[:-1] + b"\r\n")
fill("lone_cr", b"\r")
fill("sub_in_line", b"ab\x1acd\n")
fill("nul", b"\0")
random.seed(26)
alphabet = [b"\n", b"\r\n", b"\r", b"a\x1a", b"\0", b"x", b"yz"]
chunk = b"".join(random.choice(alphabet) for _ in range(1 << 20))
fill("random_mix", chunk)
PY
}
