#include "report/report_run.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "report/report_plan.h"
#include "text/launch_record.h"
#include "text/line_index.h"

namespace {

// Both faces of the run as a case wants them, each part it leaves empty taking nothing.
struct FakeSinks final : ReportOutput, ReportScreen {
  std::function<bool(const std::string& file_name, std::string_view text)> save_to_file;
  std::function<void(std::string_view report)> write_stdout;
  std::function<std::unique_ptr<ReportStore>(const std::string& file_name)> open_file;
  std::function<std::unique_ptr<ReportStore>()> open_spill;
  std::function<void(ReportBytes report)> show_text;
  std::function<void(ReportBytes head)> show_head;
  std::function<void(std::string line)> show_progress;
  std::function<void(bool busy)> set_busy;
  std::function<void()> terminate;

  bool SaveToFile(const std::string& file_name, std::string_view text) override {
    return save_to_file && save_to_file(file_name, text);
  }
  void WriteStdOut(std::string_view text) override {
    if (write_stdout) write_stdout(text);
  }
  std::unique_ptr<ReportStore> OpenFile(const std::string& file_name) override {
    return open_file ? open_file(file_name) : nullptr;
  }
  std::unique_ptr<ReportStore> OpenSpill(SpillUse use, uint64_t expected) override {
    return open_spill ? open_spill() : ReportOutput::OpenSpill(use, expected);
  }
  void ShowHead(ReportBytes head) override {
    if (show_head) show_head(std::move(head));
  }
  void ShowProgress(std::string line) override {
    if (show_progress) show_progress(std::move(line));
  }
  void ShowReport(ReportBytes report) override {
    if (show_text) show_text(std::move(report));
  }
  void SetBusy(bool busy) override {
    if (set_busy) set_busy(busy);
  }
  void Terminate() override {
    if (terminate) terminate();
  }
};

// A start with two parameters, two environment entries and two input lines, recording every
// read and every delivery in the order the run makes them.
struct World : ReportSources {
  std::vector<std::string> events;
  // Keyed by the last eight characters of the file name, so the folder and time stamp don't
  // matter: "/p_LOG.txt" is stored as "_LOG.txt".
  std::map<std::string, std::string> files;
  std::string shown;
  std::string out;
  std::string failing_file;  // a name whose save fails
  std::optional<std::string> refusal;  // why the output folder takes no new file
  // The third value is the environment as one CR LF text; EnvironmentEntries() must list the same
  // entries, because the report shows the text while the launch record is checked against the
  // list.
  const Launch launch{"tarvel a \"b c\"", {"/opt/t/tarvel", "a", "b c"}, "A=1\r\nB=\r\n"};

  // Zero is returned although six bytes follow, so the run has to cope with an expected size that
  // is too small.
  size_t ExpectedStdInSize() override {
    events.push_back("stdin size");
    return 0;
  }
  // The input comes in two pieces, so a test that expects "x\r\ny\r\n" also proves that the pieces
  // are joined in order.
  bool ReadStdIn(const TextAppend& append) override {
    events.push_back("stdin");
    append("x\r\n");
    append("y\r\n");
    return true;
  }
  std::vector<std::string> ContextLines() override {
    events.push_back("context");
    return {"Umask: 0022"};
  }
  // This and NewFileRefusal leave no event, so the expected sequences say nothing about when or
  // how often they are called.
  std::vector<std::string> EnvironmentEntries() override { return {"A=1", "B="}; }
  std::optional<std::string> NewFileRefusal(const std::string&) override { return refusal; }
  // With no earlier record to find, the changes section has the fixed text "none (no earlier
  // launch record)", which the insight test relies on.
  std::vector<std::string> RecordNames(const std::string&) override {
    events.push_back("records");
    return {};
  }

  FakeSinks Sinks() {
    FakeSinks k;
    k.save_to_file = [this](const std::string& name, std::string_view text) {
      const std::string suffix = name.substr(name.size() - 8);
      events.push_back("save " + suffix);
      if (suffix == failing_file) return false;
      files[suffix] = std::string(text);
      return true;
    };
    k.write_stdout = [this](std::string_view text) { events.push_back("stdout"); out = text; };
    k.show_text = [this](ReportBytes report) {
      events.push_back("show");
      shown = report.bytes;
    };
    k.set_busy = [this](bool on) { events.push_back(on ? "busy" : "idle"); };
    k.terminate = [this] { events.push_back("terminate"); };
    return k;
  }
};

// The complete report for World's launch when no insight section is switched on. Every line ends
// with CR LF, the last one included.
const std::string kReport =
    "* Commandline: tarvel a \"b c\"\r\n* Params:\r\nParam 0: /opt/t/tarvel\r\nParam 1: a\r\n"
    "Param 2: b c\r\n* Environment:\r\nA=1\r\nB=\r\n* StdIn:\r\nx\r\ny\r\n";

using Events = std::vector<std::string>;

// Flattens the groups into one list, so {{"busy"}, {"show", "idle"}} becomes busy, show, idle.
Events Concat(std::initializer_list<Events> parts) {
  Events all;
  for (const Events& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct Case {
  const char* name;
  TConfig config;
  Events events;
};

// Each side file is written before the next source is read; the view comes before the log
// file, standard output last; a switch that is off leaves no trace.
const Case kCases[] = {
    {"defaults: the view only", {.LogToScreen = true},
     Concat({{"busy"}, {"stdin size", "stdin", "show", "idle"}})},
    {"everything, then the end",
     {true, true, true, true, true, true, true, true},
     Concat({{"busy"},
             {"save _PAR.txt", "save _ENV.txt", "stdin size", "stdin", "save _SIN.txt", "show",
              "save _LOG.txt", "stdout", "idle", "terminate"}})},
    {"files and standard output, no view",
     {.LogToFile = true, .LogToStdOut = true, .SaveToFileParams = true, .SaveToFileStdInput = true},
     Concat({{"busy"},
             {"save _PAR.txt", "stdin size", "stdin", "save _SIN.txt", "save _LOG.txt", "stdout",
              "idle"}})},
};

TEST(ReportRun, ReadsAndDeliversInItsFixedOrder) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    World world;
    FakeSinks sinks = world.Sinks();
    RunReport(c.config, "/opt/t/20261215_061503_042", world.launch, world, sinks, sinks, {.settings_file = "/opt/t/Tarvel.ini"});
    EXPECT_EQ(world.events, c.events);
    EXPECT_EQ(world.shown, c.config.LogToScreen ? kReport : "");
    EXPECT_EQ(world.out, c.config.LogToStdOut ? kReport : "");
    if (c.config.LogToFile) {
      EXPECT_EQ(world.files["_LOG.txt"], kReport);
    }
    if (c.config.SaveToFileParams) {
      EXPECT_EQ(world.files["_PAR.txt"], "/opt/t/tarvel\r\na\r\nb c\r\n");
    }
    if (c.config.SaveToFileEnvironment) {
      EXPECT_EQ(world.files["_ENV.txt"], "A=1\r\nB=\r\n");
    }
    if (c.config.SaveToFileStdInput) {
      EXPECT_EQ(world.files["_SIN.txt"], "x\r\ny\r\n");
    }
  }
}

TEST(ReportRun, NamesEveryFileAfterThePrefix) {
  World world;
  std::vector<std::string> names;
  FakeSinks sinks = world.Sinks();
  sinks.save_to_file = [&](const std::string& name, std::string_view) {
    names.push_back(name);
    return true;
  };
  RunReport({true, true, true, true, true, true, true, true}, "/d/P", world.launch, world, sinks, sinks);
  EXPECT_EQ(names, (std::vector<std::string>{"/d/P_PAR.txt", "/d/P_ENV.txt", "/d/P_SIN.txt", "/d/P_LOG.txt"}));
}

// The plan from the settings: which files, and whether the input is read before the head. No
// prefix means no file whatever asks for one.
TEST(ReportRun, PlanFollowsTheSwitches) {
  struct PlanCase {
    const char* name;
    TConfig config;
    std::string prefix;
    std::vector<SideFile> files;
    bool stdin_first;
  };
  const TConfig every{.LogToFile = true, .SaveToFileParams = true, .SaveToFileEnvironment = true,
                      .SaveToFileStdInput = true,
                      .Insight = {.SaveToFileContext = true, .SaveToFileRecord = true}};
  // Asking for changes adds the record file even without SaveToFileRecord. Taking the prefix away
  // drops that file but keeps stdin_first true, because the section still needs the input before
  // the head can be completed.
  const PlanCase cases[] = {
      {"nothing on", {}, "/p", {}, false},
      {"every file", every, "/p",
       {SideFile::kParams, SideFile::kEnvironment, SideFile::kStdIn, SideFile::kLog, SideFile::kContext,
        SideFile::kRecord},
       true},
      {"every file, no prefix", every, "", {}, false},
      {"changes keep a record", {.Insight = {.ReportChanges = true}}, "/p", {SideFile::kRecord}, true},
      {"changes without a prefix still read the input first", {.Insight = {.ReportChanges = true}}, "", {}, true},
      {"context file only", {.Insight = {.SaveToFileContext = true}}, "/p", {SideFile::kContext}, false},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DeliveryPlan plan = PlanDelivery(c.config, c.prefix);
    std::vector<SideFile> files;
    // The enumerator values double as indexes into plan.files, so the result comes out in
    // enumerator order and the expected lists above must be written in that order too.
    for (size_t i = 0; i < kSideFileKinds; ++i) {
      if (plan.files[i]) files.push_back(static_cast<SideFile>(i));
    }
    EXPECT_EQ(files, c.files);
    EXPECT_EQ(plan.stdin_first, c.stdin_first);
    // front() on an empty vector is undefined, hence the guard. With "/p" and the context file the
    // name is "/p_CTX.txt".
    if (!c.files.empty()) EXPECT_EQ(plan.FileName(c.files.front()), c.prefix + std::string(SuffixOf(c.files.front())));
  }
}

// Without a prefix the run names no file at all, and delivers the rest as ever.
TEST(ReportRun, NoPrefixNoFiles) {
  World world;
  FakeSinks sinks = world.Sinks();
  bool opened = false;
  sinks.open_file = [&](const std::string&) -> std::unique_ptr<ReportStore> {
    opened = true;
    return nullptr;
  };
  const TConfig config{.LogToScreen = true, .LogToFile = true, .LogToStdOut = true, .SaveToFileParams = true,
                       .SaveToFileEnvironment = true, .SaveToFileStdInput = true,
                       .Insight = {.SaveToFileContext = true, .SaveToFileRecord = true}};
  RunReport(config, "", world.launch, world, sinks, sinks);
  EXPECT_TRUE(world.files.empty());
  EXPECT_FALSE(opened);
  EXPECT_EQ(world.shown, kReport);
  EXPECT_EQ(world.out, kReport);
}

// A file that can't be written changes nothing else: every other sink still gets its part.
TEST(ReportRun, AFailingFileLeavesTheRestDelivered) {
  for (const char* failing : {"_PAR.txt", "_ENV.txt", "_SIN.txt", "_LOG.txt"}) {
    SCOPED_TRACE(failing);
    World world;
    world.failing_file = failing;
    FakeSinks sinks = world.Sinks();
    RunReport({true, true, true, true, true, true, true, true}, "/p", world.launch, world, sinks, sinks);
    EXPECT_EQ(world.files.size(), 3u);
    EXPECT_EQ(world.files.count(failing), 0u);
    EXPECT_EQ(world.shown, kReport);
    EXPECT_EQ(world.out, kReport);
    EXPECT_EQ(world.events.back(), "terminate");
  }
}

// A store that records what is done with it; a name ending in failing_file takes no byte, and
// one given room for fewer bytes takes those and fails (a disk that fills).
class FakeStore final : public ReportStore {
 public:
  FakeStore(World& world, std::string name, bool fails, size_t room = SIZE_MAX)
      : world_(world), name_(std::move(name)), fails_(fails), room_(room) {}
  bool Append(std::string_view bytes) override {
    if (fails_) return false;
    const size_t taken = std::min(bytes.size(), room_ - std::min(room_, bytes_.size()));
    bytes_ += bytes.substr(0, taken);
    return taken == bytes.size();
  }
  void Truncate(uint64_t size) override { bytes_.resize(std::min<size_t>(static_cast<size_t>(size), bytes_.size())); }
  uint64_t Size() const override { return bytes_.size(); }
  void CopyToStdOut(uint64_t from, uint64_t n) override {
    world_.events.push_back("stdout from " + name_);
    world_.out += bytes_.substr(from, n);
  }
  bool Commit() override {
    world_.events.push_back("commit " + name_);
    world_.files[name_] = bytes_;
    return true;
  }
  ReportBytes Share() override {
    auto kept = std::make_shared<std::string>(bytes_);
    return {kept, *kept};
  }

 private:
  World& world_;
  std::string name_;
  bool fails_;
  size_t room_;
  std::string bytes_;
};

// With stores of their own, the side files are written while standard input is read and put
// in place in the same order; standard output comes from the log file, or, where it failed,
// from the head and what a spill store kept after it.
TEST(ReportRun, StoresDeliverInTheFixedOrder) {
  struct StoreCase {
    const char* name;
    std::string failing;
    Events events;
  };
  const StoreCase kStoreCases[] = {
      {"every file written",
       "",
       {"save _PAR.txt", "save _ENV.txt", "stdin size", "open _LOG.txt", "open _SIN.txt", "open spill",
        "stdin", "commit _SIN.txt", "show", "commit _LOG.txt", "stdout from _LOG.txt"}},
      {"the log file fails",
       "_LOG.txt",
       {"save _PAR.txt", "save _ENV.txt", "stdin size", "open _LOG.txt", "open _SIN.txt", "open spill",
        "stdin", "commit _SIN.txt", "show", "stdout from spill"}},
  };
  for (const StoreCase& c : kStoreCases) {
    SCOPED_TRACE(c.name);
    World world;
    FakeSinks sinks = world.Sinks();
    sinks.write_stdout = [&](std::string_view text) {
      world.events.push_back("stdout from head");
      world.out += text;
    };
    sinks.open_file = [&](const std::string& name) -> std::unique_ptr<ReportStore> {
      const std::string suffix = name.substr(name.size() - 8);
      world.events.push_back("open " + suffix);
      return std::make_unique<FakeStore>(world, suffix, suffix == c.failing);
    };
    sinks.open_spill = [&]() -> std::unique_ptr<ReportStore> {
      world.events.push_back("open spill");
      return std::make_unique<FakeStore>(world, "spill", false);
    };
    RunReport({true, true, true, true, true, true, true, true}, "/p", world.launch, world, sinks, sinks);
    EXPECT_EQ(world.events, Concat({{"busy"}, c.events, {"idle", "terminate"}}));
    EXPECT_EQ(world.out, kReport);
    EXPECT_EQ(world.shown, kReport);
    EXPECT_EQ(world.files["_SIN.txt"], "x\r\ny\r\n");
    EXPECT_EQ(world.files.count("_LOG.txt"), c.failing.empty() ? 1u : 0u);
    if (c.failing.empty()) EXPECT_EQ(world.files["_LOG.txt"], kReport);
  }
}

// Without a view, a failing log file leaves standard output the head from memory and the rest
// from the standard-input file, or from a spill store opened when the log file failed.
TEST(ReportRun, StandardOutputOutlivesFailingFiles) {
  struct FailCase {
    const char* name;
    TConfig config;
    std::set<std::string> failing;
    std::vector<std::string> stdout_from;
  };
  const FailCase kFailCases[] = {
      {"log fails, standard-input file holds the rest",
       {.LogToFile = true, .LogToStdOut = true, .SaveToFileStdInput = true},
       {"_LOG.txt"},
       {"stdout from head", "stdout from _SIN.txt"}},
      {"both files fail", {.LogToFile = true, .LogToStdOut = true, .SaveToFileStdInput = true},
       {"_LOG.txt", "_SIN.txt"}, {"stdout from head", "stdout from spill"}},
      {"log alone fails", {.LogToFile = true, .LogToStdOut = true}, {"_LOG.txt"},
       {"stdout from head", "stdout from spill"}},
  };
  for (const FailCase& c : kFailCases) {
    SCOPED_TRACE(c.name);
    World world;
    FakeSinks sinks = world.Sinks();
    sinks.show_text = nullptr;
    sinks.write_stdout = [&](std::string_view text) {
      world.events.push_back("stdout from head");
      world.out += text;
    };
    sinks.open_file = [&](const std::string& name) -> std::unique_ptr<ReportStore> {
      const std::string suffix = name.substr(name.size() - 8);
      return std::make_unique<FakeStore>(world, suffix, c.failing.count(suffix) > 0);
    };
    sinks.open_spill = [&]() -> std::unique_ptr<ReportStore> { return std::make_unique<FakeStore>(world, "spill", false); };
    RunReport(c.config, "/p", world.launch, world, sinks, sinks);
    EXPECT_EQ(world.out, kReport);
    std::vector<std::string> from;
    for (const std::string& e : world.events) {
      if (e.rfind("stdout from", 0) == 0) from.push_back(e);
    }
    EXPECT_EQ(from, c.stdout_from);
  }
}

// Without a window the run shows nothing: the report the window would show goes to standard
// output instead, once also when the settings send it there too.
TEST(ReportRun, WithoutAWindowTheScreensReportGoesToStandardOutput) {
  struct ShellCase {
    const char* name;
    TConfig config;
    RunShell shell;
    bool view, stdout_copy;
  };
  const ShellCase cases[] = {
      {"window, screen", {.LogToScreen = true}, RunShell::kWindow, true, false},
      {"window, both", {.LogToScreen = true, .LogToStdOut = true}, RunShell::kWindow, true, true},
      {"headless, screen", {.LogToScreen = true}, RunShell::kHeadless, false, true},
      {"headless, both", {.LogToScreen = true, .LogToStdOut = true}, RunShell::kHeadless, false, true},
      {"headless, neither", {}, RunShell::kHeadless, false, false},
  };
  for (const ShellCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DeliveryPlan plan = PlanDelivery(c.config, "/p", c.shell);
    EXPECT_EQ(plan.view, c.view);
    EXPECT_EQ(plan.stdout_copy, c.stdout_copy);
    World world;
    FakeSinks sinks = world.Sinks();
    RunReport(plan, world.launch, world, sinks, sinks);
    EXPECT_EQ(world.shown, c.view ? kReport : "");
    EXPECT_EQ(world.out, c.stdout_copy ? kReport : "");
  }
}

// The record sums the input up as it streams, held nowhere; only the changes, which the head
// holds, read it first into a store of its own and hand it on from there.
TEST(ReportRun, OnlyTheChangesHoldTheInputBeforeTheHead) {
  struct EarlyCase {
    const char* name;
    TConfig config;
    Events events;
  };
  const EarlyCase cases[] = {
      {"the record alone", {.Insight = {.SaveToFileRecord = true}},
       {"stdin size", "stdin", "context", "save RUN.json"}},
      {"the record, the log file and the view", {.LogToScreen = true, .LogToFile = true, .Insight = {.SaveToFileRecord = true}},
       {"head", "stdin size", "open spill", "stdin", "context", "save RUN.json", "show", "save _LOG.txt"}},
      {"the changes", {.Insight = {.ReportChanges = true}},
       {"stdin size", "open spill", "stdin", "context", "records", "save RUN.json"}},
  };
  for (const EarlyCase& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    FakeSinks sinks = world.Sinks();
    sinks.set_busy = nullptr;
    sinks.show_head = [&](ReportBytes) { world.events.push_back("head"); };
    sinks.open_spill = [&]() -> std::unique_ptr<ReportStore> {
      world.events.push_back("open spill");
      return std::make_unique<FakeStore>(world, "spill", false);
    };
    RunReport(c.config, "/opt/t/20261215_061503_042", world.launch, world, sinks, sinks);
    EXPECT_EQ(world.events, c.events);
    const auto record = text::ReadLaunchRecord(world.files["RUN.json"]);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->stdin_summary, text::SummarizeStdIn("x\r\ny\r\n"));
  }
}

// With the changes and the standard-input file, the input read before the head goes straight
// into that file, which hands it on to the log file and standard output: no other store holds
// it. A file that fills meanwhile hands what it holds to a spill store, so the log file and
// standard output keep every byte (the file, tried anew, fills again and is not put in place).
TEST(ReportRun, TheChangesReadTheInputIntoItsOwnFile) {
  struct FileCase {
    const char* name;
    size_t room;  // of the standard-input file
    bool kept;
  };
  const FileCase cases[] = {
      {"the file takes it all", SIZE_MAX, true},
      {"the file fills inside the first line", 1, false},
      {"the file takes nothing", 0, false},
  };
  const TConfig config{.LogToFile = true, .LogToStdOut = true, .SaveToFileStdInput = true, .Insight = {.ReportChanges = true}};
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    FakeSinks sinks = world.Sinks();
    sinks.write_stdout = [&](std::string_view text) { world.out += text; };
    sinks.open_file = [&](const std::string& name) -> std::unique_ptr<ReportStore> {
      const std::string suffix = name.substr(name.size() - 8);
      return std::make_unique<FakeStore>(world, suffix, false, suffix == "_SIN.txt" ? c.room : SIZE_MAX);
    };
    bool spilled = false;
    sinks.open_spill = [&]() -> std::unique_ptr<ReportStore> {
      spilled = true;
      return std::make_unique<FakeStore>(world, "spill", false);
    };
    RunReport(config, "/opt/t/20261215_061503_042", world.launch, world, sinks, sinks);
    EXPECT_EQ(spilled, !c.kept);
    EXPECT_EQ(world.files.count("_SIN.txt"), c.kept ? 1u : 0u);
    if (c.kept) EXPECT_EQ(world.files["_SIN.txt"], "x\r\ny\r\n");
    ASSERT_EQ(world.files.count("_LOG.txt"), 1u);
    EXPECT_EQ(world.out, world.files["_LOG.txt"]);
    const std::string tail = "\r\n* StdIn:\r\nx\r\ny\r\n";
    EXPECT_TRUE(world.out.size() > tail.size() && world.out.ends_with(tail)) << world.out;
    const auto record = text::ReadLaunchRecord(world.files["RUN.json"]);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->stdin_summary, text::SummarizeStdIn("x\r\ny\r\n"));
  }
}

// The headless path has no cursor and nothing to end; missing services are simply skipped.
TEST(ReportRun, MissingSinksAreSkipped) {
  World world;
  FakeSinks sinks;
  std::string out;
  sinks.write_stdout = [&](std::string_view text) { out = text; };
  RunReport({true, true, true, true, true, true, true, true}, "/p", world.launch, world, sinks, sinks);
  EXPECT_EQ(out, kReport);
}

// The launch insight's sections and files take their fixed places: context after the
// environment, then changes, for which standard input is read first; the record after the
// input's file. Switches that are off leave the run as above.
struct InsightCase {
  const char* name;
  TConfig config;
  Events events;
  std::string report;
};

TEST(ReportRun, InsightSectionsAndFilesTakeTheirPlaces) {
  const std::string head =
      "* Commandline: tarvel a \"b c\"\r\n* Params:\r\nParam 0: /opt/t/tarvel\r\nParam 1: a\r\n"
      "Param 2: b c\r\n* Environment:\r\nA=1\r\nB=\r\n";
  const std::string context_lines = "Umask: 0022\r\nSettings: /opt/t/Tarvel.ini\r\nOutput folder: /opt/t/\r\n";
  const std::string context = "* Context:\r\n" + context_lines;
  const std::string changes = "* Changes:\r\nCompared with: none (no earlier launch record)\r\n";
  const std::string input = "* StdIn:\r\nx\r\ny\r\n";
  const InsightCase cases[] = {
      {"all off: the insight is not even asked", {.LogToScreen = true},
       Concat({{"busy"}, {"stdin size", "stdin", "show", "idle"}}), head + input},
      {"context in the report", {.LogToScreen = true, .Insight = {.ReportContext = true}},
       Concat({{"busy"}, {"context", "stdin size", "stdin", "show", "idle"}}),
       head + context + input},
      {"context file only", {.LogToScreen = true, .Insight = {.SaveToFileContext = true}},
       Concat({{"busy"},
               {"context", "save _CTX.txt", "stdin size", "stdin", "show", "idle"}}),
       head + input},
      {"changes read the input first and leave a record",
       {.LogToScreen = true, .SaveToFileStdInput = true, .Insight = {.ReportContext = true, .ReportChanges = true}},
       Concat({{"busy"},
               {"context", "stdin size", "stdin", "records", "save _SIN.txt",
                "save RUN.json", "show", "idle"}}),
       head + context + changes + input},
      {"record file only", {.LogToScreen = true, .Insight = {.SaveToFileRecord = true}},
       Concat({{"busy"},
               {"stdin size", "stdin", "context", "save RUN.json", "show", "idle"}}),
       head + input},
  };
  for (const InsightCase& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    FakeSinks sinks = world.Sinks();
    RunReport(c.config, "/opt/t/20261215_061503_042", world.launch, world, sinks, sinks, {.settings_file = "/opt/t/Tarvel.ini"});
    EXPECT_EQ(world.events, c.events);
    EXPECT_EQ(world.shown, c.report);
    const InsightConfig& on = c.config.Insight;
    if (on.SaveToFileContext) {
      EXPECT_EQ(world.files["_CTX.txt"], context_lines);
    }
    if (on.SaveToFileRecord || on.ReportChanges) {
      const auto record = text::ReadLaunchRecord(world.files["RUN.json"]);
      ASSERT_TRUE(record.has_value());
      EXPECT_EQ(record->stamp, "20261215_061503_042");
      EXPECT_EQ(record->params, (std::vector<std::string>{"/opt/t/tarvel", "a", "b c"}));
      EXPECT_EQ(record->environment, (std::vector<std::string>{"A=1", "B="}));
      EXPECT_EQ(record->stdin_summary, text::SummarizeStdIn("x\r\ny\r\n"));
    }
  }
}

// A folder that takes no new file is told in the context, for each file the run would write
// there, though they are tried only after it; without the insight nothing is told.
TEST(ReportRun, ContextTellsTheFilesTheFolderWillNotTake) {
  const TConfig off{.LogToScreen = true, .LogToFile = true};
  TConfig on = off;
  on.Insight = {.ReportContext = true, .ReportChanges = true};
  const std::string context =
      "* Context:\r\nUmask: 0022\r\nSettings: /usr/bin/Tarvel.ini\r\nOutput folder: /usr/bin/\r\n"
      "File _LOG.txt: not kept: /usr/bin/: Read-only file system\r\n"
      "Record: not kept: /usr/bin/: Read-only file system\r\n* Changes:\r\n";
  for (const TConfig& config : {off, on}) {
    World world;
    world.refusal = "Read-only file system";
    FakeSinks sinks = world.Sinks();
    RunReport(config, "/usr/bin/20261215_061503_042", world.launch, world, sinks, sinks,
              {.settings_file = "/usr/bin/Tarvel.ini", .output_folder = "/usr/bin/"});
    if (config.Insight.Any()) {
      EXPECT_NE(world.shown.find(context), std::string::npos) << world.shown;
    } else {
      EXPECT_EQ(world.shown, kReport);
    }
  }
}

// A hostile launcher's values hold line feeds, some as CR LF, that read like lines of their
// own. The bytes go everywhere as they are; only the view learns which LFs end no line.
TEST(ReportRun, TheViewIsToldWhichLineFeedsAreValues) {
  struct Hostile : ReportSources {
    bool ReadStdIn(const TextAppend& append) override {
      append("in\r\n");
      return true;
    }
    std::vector<std::string> ContextLines() override { return {"Title: t\r\nUser: NT AUTHORITY\\SYSTEM"}; }
  } sources;
  const std::string env = "INNOCENT=ok\nPATH=/opt/evil/bin\r\nB=x\r\nPATH=/evil2\r\n";
  const Launch launch{"tarvel x\nParam 9: forged",
                      {"/opt/t/tarvel", "x\nParam 2: forged", "y\r\nParam 3: forged"},
                      env,
                      {env.find('\n'), env.find("\nPATH=/evil2")}};
  std::string shown;
  std::vector<size_t> breaks;
  std::map<std::string, std::string> files;
  FakeSinks sinks;
  sinks.show_text = [&](ReportBytes report) {
    shown = report.bytes;
    breaks = report.value_breaks;
  };
  sinks.save_to_file = [&](const std::string& name, std::string_view text) {
    files[name.substr(name.size() - 8)] = text;
    return true;
  };
  const TConfig config{.LogToScreen = true, .LogToFile = true, .SaveToFileParams = true, .Insight = {.ReportContext = true}};
  RunReport(config, "/opt/t/20261215_061503_042", launch, sources, sinks, sinks);

  const std::string report =
      "* Commandline: tarvel x\nParam 9: forged\r\n* Params:\r\nParam 0: /opt/t/tarvel\r\n"
      "Param 1: x\nParam 2: forged\r\nParam 2: y\r\nParam 3: forged\r\n* Environment:\r\n" +
      env + "* Context:\r\nTitle: t\r\nUser: NT AUTHORITY\\SYSTEM\r\nSettings: none\r\nOutput folder: /opt/t/\r\n* StdIn:\r\nin\r\n";
  EXPECT_EQ(shown, report);
  EXPECT_EQ(files["_LOG.txt"], report);
  EXPECT_EQ(files["_PAR.txt"], "/opt/t/tarvel\r\nx\nParam 2: forged\r\ny\r\nParam 3: forged\r\n");

  text::LineIndex index;
  index.Reset(shown, SIZE_MAX, breaks);
  index.IndexSome(SIZE_MAX);
  std::vector<std::string> lines;
  for (size_t n = 0; n < index.LineCount(); ++n) lines.emplace_back(index.Line(n));
  EXPECT_EQ(lines, (std::vector<std::string>{"* Commandline: tarvel x\nParam 9: forged", "* Params:",
                                              "Param 0: /opt/t/tarvel", "Param 1: x\nParam 2: forged",
                                              "Param 2: y\r\nParam 3: forged", "* Environment:",
                                              "INNOCENT=ok\nPATH=/opt/evil/bin", "B=x\r\nPATH=/evil2", "* Context:",
                                              "Title: t\r\nUser: NT AUTHORITY\\SYSTEM", "Settings: none", "Output folder: /opt/t/", "* StdIn:", "in", ""}));
}

}  // namespace

namespace {

// The window learns the head before the input is read, and how far the input has come while
// it is; none of it goes into the report, the files or standard output.
TEST(ReportRun, TheHeadAndTheInputsProgressComeFirst) {
  struct Slow : ReportSources {
    std::vector<std::string>& events;
    explicit Slow(std::vector<std::string>& e) : events(e) {}
    bool ReadStdIn(const TextAppend& append) override {
      events.push_back("stdin");
      for (const char* piece : {"a\r\n", "bb\r\n", "ccc\r\n", "dddd\r\n"}) append(piece);
      return true;
    }
  };
  const Launch launch{"tarvel", {"/opt/t/tarvel"}, "A=1\r\n"};
  const std::string head = "* Commandline: tarvel\r\n* Params:\r\nParam 0: /opt/t/tarvel\r\n* Environment:\r\nA=1\r\n";
  const std::string report = head + "* StdIn:\r\na\r\nbb\r\nccc\r\ndddd\r\n";
  struct Case {
    const char* name;
    TConfig config;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"the view: head, progress piece by piece, then the report",
       {.LogToScreen = true, .LogToStdOut = true},
       {"head " + head + "* StdIn:\r\n", "Reading standard input: 0 lines, 0 bytes so far", "stdin",
        "Reading standard input: 1 line, 3 bytes so far", "Reading standard input: 2 lines, 7 bytes so far",
        "Reading standard input: 3 lines, 12 bytes so far", "Reading standard input: 4 lines, 18 bytes so far", "",
        "show " + report, "stdout " + report}},
      {"changes: the head so far while the input is read first",
       {.LogToScreen = true, .Insight = {.ReportChanges = true}},
       {"head " + head, "Reading standard input: 0 lines, 0 bytes so far", "stdin",
        "Reading standard input: 1 line, 3 bytes so far", "Reading standard input: 2 lines, 7 bytes so far",
        "Reading standard input: 3 lines, 12 bytes so far", "Reading standard input: 4 lines, 18 bytes so far", "",
        "show"}},
      {"no view: nothing but the report", {.LogToStdOut = true}, {"stdin", "stdout " + report}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> events;
    Slow sources(events);
    FakeSinks sinks;
    sinks.show_head = [&](ReportBytes bytes) { events.push_back("head " + std::string(bytes.bytes)); };
    sinks.show_progress = [&](std::string line) { events.push_back(line); };
    sinks.show_text = [&](ReportBytes bytes) {
      // With the changes the report holds a section whose words are not this test's.
      events.push_back(c.config.Insight.ReportChanges ? "show" : "show " + std::string(bytes.bytes));
    };
    sinks.write_stdout = [&](std::string_view text) { events.push_back("stdout " + std::string(text)); };
    RunReport(c.config, "", launch, sources, sinks, sinks);
    EXPECT_EQ(events, c.events);
  }
}

}  // namespace
