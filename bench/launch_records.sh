#!/usr/bin/env bash
# A launch with Changes on beside a Record-only launch, in an output folder already holding
# 0, 1,000 and 10,000 records: what finding the launch before costs as records pile up. Each
# pair runs back to back with no input and standard output to /dev/null; prints both medians
# and means, the paired ratios' median, spread (lowest-highest) and mean, the first launch with
# Changes (which makes the index from every record) and the index's size. With more than 128
# pairs the runs include the index made anew after 256 lines were added to it. With a second
# build, the same for its program (one without the launch index, say) in the same run.
# Usage: bench/launch_records.sh BUILD_DIR [RUNS] [OTHER_BUILD_DIR]
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
build="${1:?build dir}"; runs="${2:-301}"; other="${3:-}"
bench_work records "$build"
[ -z "$other" ] || cp "$other/tarvel" "$work/tarvel-other"

python3 - "$work" "$runs" <<'PY'
import os, re, shutil, statistics, subprocess, sys, time
work, runs = sys.argv[1], int(sys.argv[2])
record_only = b"[LogTo]\r\nScreen=0\r\nStdOut=0\r\n[SaveToFile]\r\nRecord=1\r\n"
changes = b"[LogTo]\r\nScreen=0\r\nStdOut=0\r\n[SaveToFile]\r\nRecord=1\r\n[Report]\r\nChanges=1\r\n"
devnull = os.open(os.devnull, os.O_RDWR)

def launch(folder, program, settings, args):
    with open(os.path.join(folder, "Tarvel.ini"), "wb") as f:
        f.write(settings)
    start = time.perf_counter_ns()
    subprocess.run([os.path.join(folder, program)] + args, stdin=devnull, stdout=devnull, stderr=devnull,
                   env={"PATH": "/usr/bin:/bin", "HOME": "/tmp", "LANG": "C.UTF-8"})
    return (time.perf_counter_ns() - start) / 1e6

def folder_of(program, count):
    folder = os.path.join(work, f"{program}-{count}")
    os.mkdir(folder)
    shutil.copy(os.path.join(work, program), folder)
    launch(folder, program, record_only, ["template"])
    [template] = [n for n in os.listdir(folder) if n.endswith("_RUN.json")]
    text = open(os.path.join(folder, template), "rb").read()
    os.unlink(os.path.join(folder, template))
    # Records of a year's launches, each with its own stamp and time, as runs would leave them.
    for i in range(count):
        s, ms = divmod(i * 3217, 1000)
        stamp = time.strftime("%Y%m%d_%H%M%S", time.gmtime(1735689600 + s)) + "_%03d" % ms
        utc = time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(1735689600 + s)) + ".%03d000000Z" % ms
        body = re.sub(rb'"written_utc":"[^"]*"', b'"written_utc":"' + utc.encode() + b'"', text, count=1)
        body = re.sub(rb'"stamp":"[^"]*"', b'"stamp":"' + stamp.encode() + b'"', body, count=1)
        body = body.replace(b"template", b"launch %d" % i)
        with open(os.path.join(folder, stamp + "_RUN.json"), "wb") as f:
            f.write(body)
    return folder

def measure(program, label):
    for count in (0, 1000, 10000):
        folder = folder_of(program, count)
        # The first launch with Changes makes the index; the ones measured find it there.
        first = launch(folder, program, changes, ["first"])
        a, b = [], []
        for i in range(runs):
            a.append(launch(folder, program, changes, ["changes", str(i)]))
            b.append(launch(folder, program, record_only, ["record", str(i)]))
        ratios = sorted(x / y for x, y in zip(a, b))
        index = os.path.join(folder, "Tarvel_RUN.index")
        size = os.path.getsize(index) if os.path.exists(index) else 0
        print("  %-6s %6d records: Changes=1 %6.2f ms (mean %6.2f)   Record only %6.2f ms (mean %5.2f)   "
              "%5.2fx (paired %.2f-%.2f, mean of ratios %.2f)   first Changes launch %7.2f ms, index %d KiB" %
              (label, count, statistics.median(a), statistics.mean(a), statistics.median(b), statistics.mean(b),
               statistics.median(ratios), ratios[0], ratios[-1], statistics.mean(ratios), first, size // 1024))
        shutil.rmtree(folder)

print(f"a launch with Changes=1 beside a Record-only launch, medians of {runs} pairs")
measure("tarvel", "tarvel")
if os.path.exists(os.path.join(work, "tarvel-other")):
    measure("tarvel-other", "other")
PY
