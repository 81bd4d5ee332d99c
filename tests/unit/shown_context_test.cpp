/*
 * Checks how raw facts about the program's start, one "Name: value" line each, are turned into
 * text for a reader. ContextSummary draws one sentence from several lines, and ShownContextLine
 * explains a single line or returns it unchanged. ShownContext joins the two: the summary first,
 * if there is one, then each line in its given order. The raw lines come in a POSIX and a Windows
 * form, and both are covered.
 */
#include "text/shown_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The sentence has a fixed order (starter, terminal or console, input, output, directory),
// whatever the order of the raw lines: some cases give the directory last. A missing fact is
// called unknown rather than left out, so {"Directory: /x", "Umask: 0022"} still gives a full
// sentence. Only when no line holds a fact it uses, as with Umask and Nice alone, is the summary
// empty.
TEST(ShownContext, SummarySaysWhoWhereAndWhatInOneLine) {
  // The starter is named by the last part of its path, so /usr/bin/bash gives bash. The path ends
  // at ", command line" and not at the first comma: /opt/a, b/run must give run, not a. A parent
  // that has ended is told apart from one whose program is unknown, and the pid is shown in both
  // cases when it is given.
  const struct {
    const char* name;
    // Output to the session's own terminal is called just "terminal", since that terminal is
    // already named; another one, such as /dev/pts/3 in a session on /dev/pts/1, is given with its
    // path. /dev/null reads as "nothing" for input and "discarded" for output. A Console line, as
    // Windows has, replaces the terminal wording with "with a console" or "without a console".
    Lines raw;
    std::string expected;
  } cases[] = {
      {"from a shell on a terminal, input piped",
       {"Directory: /home/me/work", "User: uid 1000 (me)", "Parent: pid 2211, /usr/bin/bash, command line bash -l",
        "Session: session 2211, process group 2300, terminal /dev/pts/1", "Handle 0: pipe",
        "Handle 1: terminal /dev/pts/1", "Handle 2: terminal /dev/pts/1"},
       "Started by bash (pid 2211) on terminal /dev/pts/1; input: pipe; output: terminal; directory: /home/me/work"},
      {"from cron, without a terminal",
       {"Directory: /root", "Parent: pid 812, /usr/sbin/cron, command line /usr/sbin/CRON -f",
        "Session: session 812, process group 812, terminal none", "Handle 0: device /dev/null", "Handle 1: pipe"},
       "Started by cron (pid 812) without a terminal; input: nothing (/dev/null); output: pipe; directory: /root"},
      {"output on another terminal, input from a file, output to nowhere",
       {"Parent: pid 5, /bin/sh", "Session: session 5, process group 5, terminal /dev/pts/1",
        "Handle 0: file /home/me/in.txt", "Handle 1: terminal /dev/pts/3", "Directory: /"},
       "Started by sh (pid 5) on terminal /dev/pts/1; input: file /home/me/in.txt; output: terminal /dev/pts/3; "
       "directory: /"},
      {"output discarded, input closed",
       {"Parent: pid 5, /bin/sh", "Session: session 5, process group 5, terminal none", "Handle 0: closed",
        "Handle 1: device /dev/null", "Directory: /"},
       "Started by sh (pid 5) without a terminal; input: closed; output: discarded (/dev/null); directory: /"},
      {"parent's program unknown, terminal unknown, directory deleted",
       {"Directory: cannot be read (it was deleted), was /tmp/x (deleted)", "Parent: pid 9, program unknown",
        "Session: session 9, process group 9, terminal unknown", "Handle 0: pipe", "Handle 1: pipe"},
       "Started by an unknown program (pid 9), terminal unknown; input: pipe; output: pipe; directory: cannot be read "
       "(it was deleted), was /tmp/x (deleted)"},
      {"only the directory known",
       {"Directory: /x", "Umask: 0022"},
       "Started by an unknown program, terminal unknown; input: unknown; output: unknown; directory: /x"},
      {"a parent's path with a comma", {"Parent: pid 3, /opt/a, b/run, command line run"},
       "Started by run (pid 3), terminal unknown; input: unknown; output: unknown; directory: unknown"},
      {"none of its facts", {"Umask: 0022", "Nice: 0"}, ""},
      {"no lines", {}, ""},
      {"Windows, from Explorer without a console",
       {"Directory: C:\\Users\\me", "User: PC\\me, not elevated, integrity medium",
        "Parent: pid 4242, C:\\Windows\\explorer.exe", "Handle input: none", "Handle output: none",
        "Handle error: none", "Console: none"},
       "Started by explorer.exe (pid 4242) without a console; input: none; output: none; directory: C:\\Users\\me"},
      {"Windows, a parent that has ended, in a console",
       {"Directory: C:\\", "Parent: pid 77, ended", "Handle input: console", "Handle output: pipe",
        "Console: attached"},
       "Started by a program that has ended (pid 77) with a console; input: console; output: pipe; directory: C:\\"},
      {"Windows, parent not ours to ask, directory unreadable",
       {"Directory: cannot be read", "Parent: pid 8, program unknown (gone or not ours to ask)",
        "Handle input: file C:\\in.txt", "Handle output: file C:\\out.txt", "Console: none"},
       "Started by an unknown program (pid 8) without a console; input: file C:\\in.txt; output: file C:\\out.txt; "
       "directory: cannot be read"},
      {"Windows, parent unknown", {"Parent: unknown", "Handle input: pipe", "Console: none"},
       "Started by an unknown program without a console; input: pipe; output: unknown; directory: unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text::ContextSummary(c.raw), c.expected);
  }
}

// Byte limits take the largest unit that divides them evenly: 8388608 is 8 x 1024 x 1024, so 8
// MiB, while 5242880000 stays 5000 MiB because it is no whole number of GiB. From 1024 up, a value
// that no unit divides keeps its exact bytes and gains a rounded figure, as 1536 does with about
// 1.5 KiB. Counts such as NOFILE get no unit, so 1024 stays 1024. Numbers that are negative or too
// large for 64 bits are passed on as text.
TEST(ShownContext, DetailsAreNamedForAReader) {
  // A signal's remark depends on the list it is in: INT is explained differently when ignored and
  // when blocked, and CHLD only when ignored. For control groups the entry starting with 0:: wins
  // wherever it stands, and its whole path is shown. Without it, only the last part of a path is
  // given, as a unit, and an entry at / gives way to one with a longer path. A space alone does
  // not end an entry, so /a b/c d.scope stays whole.
  const struct {
    std::string raw, expected;
  } cases[] = {
      // Standard handles by name; others, and Windows' named ones, as they are.
      {"Handle 0: pipe", "Handle 0 (standard input): pipe"},
      {"Handle 1: terminal /dev/pts/1", "Handle 1 (standard output): terminal /dev/pts/1"},
      {"Handle 2: closed", "Handle 2 (standard error): closed"},
      {"Handle 10: pipe", "Handle 10: pipe"},
      {"Handle 7: file /home/me/.cache/lock", "Handle 7: file /home/me/.cache/lock"},
      {"Handle input: pipe", "Handle input: pipe"},
      // Limits: what they limit, bytes with units, exact where whole.
      {"Limit NOFILE: soft 1024, hard 4096", "Limit NOFILE (open files): soft 1024, hard 4096"},
      {"Limit NPROC: soft 63412, hard unlimited", "Limit NPROC (processes): soft 63412, hard unlimited"},
      {"Limit STACK: soft 8388608, hard unlimited", "Limit STACK (stack size): soft 8 MiB, hard unlimited"},
      {"Limit CORE: soft 0, hard unlimited", "Limit CORE (core file size): soft 0 (no core files), hard unlimited"},
      {"Limit AS: soft 1024, hard 1073741824", "Limit AS (address space): soft 1 KiB, hard 1 GiB"},
      {"Limit FSIZE: soft 1, hard 1000", "Limit FSIZE (file size): soft 1 byte, hard 1000 bytes"},
      {"Limit FSIZE: soft 8388609, hard 1536", "Limit FSIZE (file size): soft 8388609 bytes (about 8.0 MiB), hard 1536 "
                                               "bytes (about 1.5 KiB)"},
      {"Limit AS: soft 1152921504606846976, hard 18446744073709551614",
       "Limit AS (address space): soft 1 EiB, hard 18446744073709551614 bytes (about 16.0 EiB)"},
      {"Limit STACK: soft 3072, hard 5242880000", "Limit STACK (stack size): soft 3 KiB, hard 5000 MiB"},
      {"Limit STACK: unknown", "Limit STACK (stack size): unknown"},
      {"Limit STACK: soft -1, hard 99999999999999999999999", "Limit STACK (stack size): soft -1, hard 99999999999999999999999"},
      {"Limit RTTIME: soft 1, hard 2", "Limit RTTIME: soft 1, hard 2"},
      // Signals: what ignoring or blocking them means, where it matters.
      {"Signals ignored: none", "Signals ignored: none"},
      {"Signals ignored: INT", "Signals ignored: INT (Ctrl+C does not stop it)"},
      {"Signals ignored: HUP PIPE 32 33",
       "Signals ignored: HUP (closing its terminal does not end it), PIPE (writing to a closed pipe does not end it), "
       "32, 33"},
      {"Signals ignored: CHLD", "Signals ignored: CHLD (ended children leave no exit status to wait for)"},
      {"Signals blocked: INT USR1", "Signals blocked: INT (Ctrl+C is held back), USR1"},
      {"Signals blocked: CHLD RTMIN+2", "Signals blocked: CHLD, RTMIN+2"},
      // The control group: the unified path, or the unit.
      {"Control group: 0::/system.slice/cron.service", "Control group: /system.slice/cron.service"},
      {"Control group: 12:pids:/user.slice 1:name=systemd:/user.slice/session-2.scope 0::/user.slice/session-2.scope",
       "Control group: /user.slice/session-2.scope"},
      {"Control group: 2:cpu,cpuacct:/ 1:name=systemd:/system.slice/cron.service", "Control group: unit cron.service"},
      {"Control group: 3:memory:/docker/abc 2:cpu:/docker/abc", "Control group: unit abc"},
      {"Control group: 1:name=systemd:/", "Control group: /"},
      {"Control group: 0::/a b/c d.scope", "Control group: /a b/c d.scope"},
      {"Control group: 0::/", "Control group: /"},
      {"Control group: unknown", "Control group: unknown"},
      {"Control group: not a group", "Control group: not a group"},
      // Everything else as it is.
      {"Umask: 0027", "Umask: 0027"},
      {"Session: session 1, process group 1, terminal none", "Session: session 1, process group 1, terminal none"},
      {"Hand on: cannot hand on to /x: No such file or directory", "Hand on: cannot hand on to /x: No such file or directory"},
      {"Limit", "Limit"},
      {"", ""},
  };
  // The cases have no name, so the raw line itself labels a failure.
  for (const auto& c : cases) EXPECT_EQ(text::ShownContextLine(c.raw), c.expected) << c.raw;
}

TEST(ShownContext, SummaryComesFirstThenEveryLine) {
  // Umask plays no part in the summary, so this also shows that such a line is still listed.
  const Lines raw = {"Directory: /", "Parent: pid 1, /sbin/init", "Session: session 1, process group 1, terminal none",
                     "Handle 0: device /dev/null", "Handle 1: pipe", "Umask: 0022"};
  // Facts used in the summary are not taken out of the list: the directory and the parent appear
  // in both.
  EXPECT_EQ(text::ShownContext(raw),
            (Lines{"Started by init (pid 1) without a terminal; input: nothing (/dev/null); output: pipe; directory: /",
                   "Directory: /", "Parent: pid 1, /sbin/init", "Session: session 1, process group 1, terminal none",
                   "Handle 0 (standard input): device /dev/null", "Handle 1 (standard output): pipe", "Umask: 0022"}));
  // An empty summary adds no blank line at the front; the list starts with the first raw line.
  EXPECT_EQ(text::ShownContext({"Umask: 0022"}), (Lines{"Umask: 0022"}));
  // With no facts at all the result is an empty list, not a list holding one empty line.
  EXPECT_EQ(text::ShownContext({}), Lines{});
}

}  // namespace
