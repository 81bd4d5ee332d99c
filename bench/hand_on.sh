#!/usr/bin/env bash
# What a hand-on adds to a launch: the program headless with only [SaveToFile] Record=1, handing
# on to a C program that does nothing, against starting that program directly. Rounds of
# launches of each in turn; prints the median time per launch of each, the median added time
# and the spread of the rounds' added times. With OTHER_TARVEL, that build of the program (say,
# one with the window's libraries linked in) is timed beside, in a folder of its own.
# The floor, a static C program that only replaces itself with the program, is timed beside, and
# a shell wrapper that logs the arguments and the environment and then execs the program, as
# launch loggers are commonly written. Each start's time is also given as a multiple of the
# floor's, paired round by round.
# Usage: bench/hand_on.sh BUILD_DIR [ROUNDS] [LAUNCHES_PER_ROUND] [OTHER_TARVEL]
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
build="${1:?build dir}"; rounds="${2:-11}"; per_round="${3:-40}"; other="${4:-}"
work="$(mktemp -d /tmp/tarvel-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT

cp "$build/tarvel" "$work/tarvel"
mkdir "$work/other"
[ -z "$other" ] || cp "$other" "$work/other/tarvel"
printf 'int main(void) { return 0; }\n' > "$work/nothing.c"
cc -O2 -o "$work/nothing" "$work/nothing.c"
# The floor of any stand-in that replaces itself with the program: a static C program that does
# nothing but that (one more exec, one more process image set up and torn down).
mkdir "$work/floor"
printf '#include <unistd.h>\nextern char** environ;\nint main(int c, char** v) { (void)c; execve("%s", v, environ); return 127; }\n' \
  "$work/nothing" > "$work/floor.c"
cc -O2 -static -o "$work/floor/exec-only" "$work/floor.c"
mkdir "$work/wrapper"
printf '#!/bin/sh\n{ printf "%%s\\n" "$0" "$@"; env; } >>"%s"\nexec "%s" "$@"\n' "$work/wrapper/log" "$work/nothing" \
  > "$work/wrapper/logging-wrapper"
chmod +x "$work/wrapper/logging-wrapper"
printf '[LogTo]\r\nScreen=0\r\n[SaveToFile]\r\nRecord=1\r\n[Forward]\r\nProgram=../nothing\r\n' > "$work/other/Tarvel.ini"
printf '[LogTo]\r\nScreen=0\r\n[SaveToFile]\r\nRecord=1\r\n[Forward]\r\nProgram=./nothing\r\n' > "$work/Tarvel.ini"

# Without a display, as a build or a script would start it; standard input from /dev/null.
env -u DISPLAY -u WAYLAND_DISPLAY python3 - "$work" "$rounds" "$per_round" <<'PY'
import glob, os, statistics, sys, time
work, rounds, per_round = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
null = os.open("/dev/null", os.O_RDWR)
env = dict(os.environ)
# Wall and processor time (user + system, the program's too: it is the same process or a child).
def launch(path):
    start = time.perf_counter_ns()
    pid = os.posix_spawn(path, [path], env, file_actions=[
        (os.POSIX_SPAWN_DUP2, null, 0), (os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)])
    _, _, usage = os.wait4(pid, 0)
    return (time.perf_counter_ns() - start) / 1e6, (usage.ru_utime + usage.ru_stime) * 1e3
starts = {"through tarvel": os.path.join(work, "tarvel")}
if os.path.exists(os.path.join(work, "other", "tarvel")):
    starts["through the other tarvel"] = os.path.join(work, "other", "tarvel")
starts["a C program that only execs it"] = os.path.join(work, "floor", "exec-only")
starts["a shell wrapper that logs"] = os.path.join(work, "wrapper", "logging-wrapper")
floor = "a C program that only execs it"
starts["directly"] = os.path.join(work, "nothing")
for _ in range(5):  # warm the page cache
    for path in starts.values(): launch(path)
wall = {name: [] for name in starts}; cpu = {name: [] for name in starts}
added = {name: [] for name in starts}; floors = {name: [] for name in starts}
for _ in range(rounds):
    medians = {}
    for name, path in starts.items():
        runs = [launch(path) for _ in range(per_round)]
        wall[name] += [w for w, _ in runs]; cpu[name] += [c for _, c in runs]
        medians[name] = statistics.median(w for w, _ in runs)
    for name in starts:
        added[name].append(medians[name] - medians["directly"])
        floors[name].append(medians[name] / medians[floor])
    for name in glob.glob(os.path.join(work, "*_RUN.json")) + glob.glob(os.path.join(work, "other", "*_RUN.json")):
        os.unlink(name)
    open(os.path.join(work, "wrapper", "log"), "w").close()
print(f"hand-on to a program that does nothing, headless with the record only, {rounds} rounds of {per_round} launches")
for name in starts:
    line = f"  {name:30} {statistics.median(wall[name]):7.2f} ms wall, {statistics.median(cpu[name]):6.2f} ms processor (medians)"
    if name != "directly":
        line += f"; added {statistics.median(added[name]):.2f} ms (rounds {min(added[name]):.2f} to {max(added[name]):.2f})"
    if name != floor:
        line += f"; {statistics.median(floors[name]):.2f}x the floor (rounds {min(floors[name]):.2f} to {max(floors[name]):.2f})"
    print(line)
PY
