/*
 * Lists launch records newest first and words for each row when, from where and how it was
 * started, and how it differs from the launch shown. Load builds entries_, from the index where it
 * can; shown_ maps rows to entries_, so Cell and Compare take rows while Fill and RecordOf take
 * places in entries_. Records are read on demand by Fill, whose words stay in the entry after the
 * record is let go of. Differences are against own_, which Load reads before other records. Load
 * comes first; with a filter set, FilterStep then runs until it returns false.
 */
#include "view/journal_model.h"

#include <algorithm>
#include <map>
#include <utility>

#include "text/launch_baseline.h"
#include "text/launch_changes.h"
#include "view/shown_text.h"

namespace view {
namespace {

constexpr std::string_view kRecordSuffix = "_RUN.json";
// The '=' is part of the match: without it GIO_LAUNCHED_DESKTOP_FILE_PID would be taken as well.
constexpr std::string_view kDesktopVariable = "GIO_LAUNCHED_DESKTOP_FILE=";

bool Digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The last part of a path, on either system's separators.
std::string_view FileNameOf(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Bytes outside A to Z are left alone, so a UTF-8 sequence is never changed and lengths stay the
// same.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = FoldAscii(c);
  return out;
}

// The needle must be lowered already: only the haystack's bytes are folded, one at a time as they
// are compared, which saves a copy of it.
bool HoldsFolded(std::string_view haystack, std::string_view folded_needle) {
  // For an empty haystack and an empty needle std::search returns end(), which would read as not
  // held.
  if (folded_needle.empty()) return true;
  const auto it = std::search(haystack.begin(), haystack.end(), folded_needle.begin(), folded_needle.end(),
                              [](char a, char b) { return FoldAscii(a) == b; });
  return it != haystack.end();
}

std::string ForReader(std::string_view bytes) {
  std::string out;
  AppendShownUtf8(bytes, out);
  return out;
}

// The name a changes line is about: "~Param 2: a -> b" is about "Param 2", "-HOME=/x" about
// "HOME", "~Handle 1 (standard output): ..." about "Handle 1".
std::string ChangeName(std::string_view line, bool environment) {
  // Drops the '-', '+' or '~'. The line must not be empty, which DifferenceInShort sees to.
  line.remove_prefix(1);
  size_t end = environment ? line.find_first_of("=:") : line.find(':');
  if (end == std::string_view::npos) end = line.size();
  std::string_view name = line.substr(0, end);
  if (!environment) {
    if (const size_t paren = name.find(" ("); paren != std::string_view::npos) name = name.substr(0, paren);
  }
  return std::string(name);
}

// Rows keyed by name, each name's values in order; the same name twice pairs occurrence by
// occurrence, as the changes section compares them.
struct KeyedRows {
  std::vector<std::pair<std::string, size_t>> order;  // name, occurrence
  std::map<std::pair<std::string, size_t>, std::string> values;
};

KeyedRows KeyRows(const std::vector<std::string>& lines, char separator) {
  KeyedRows out;
  std::map<std::string, size_t, std::less<>> seen;
  for (const std::string& line : lines) {
    // Splits at the first separator, so a value may hold more of them. A line without one is all
    // name, with an empty value.
    const size_t at = line.find(separator);
    std::string name = line.substr(0, at);
    std::string value = at == std::string::npos ? std::string() : line.substr(at + 1);
    if (separator == ':' && value.starts_with(' ')) value.erase(0, 1);
    // Counts from 0: "A=1" and "A=2" become (A, 0) and (A, 1), so a repeated name loses no value.
    const size_t occurrence = seen[name]++;
    out.order.emplace_back(name, occurrence);
    out.values.emplace(std::make_pair(std::move(name), occurrence), std::move(value));
  }
  return out;
}

void AddKeyed(std::vector<SideRow>& rows, const std::vector<std::string>& left, const std::vector<std::string>& right,
              char separator, bool context) {
  const KeyedRows l = KeyRows(left, separator);
  const KeyedRows r = KeyRows(right, separator);
  std::vector<std::pair<std::string, size_t>> order = l.order;
  // Names found only on the right come after all of the left's, in their own order.
  for (const auto& key : r.order) {
    if (!l.values.contains(key)) order.push_back(key);
  }
  for (const auto& key : order) {
    SideRow row;
    row.label = key.first;
    const auto li = l.values.find(key);
    const auto ri = r.values.find(key);
    // Absence has its own flag, as a missing value and an empty one both leave the text empty.
    row.absent_left = li == l.values.end();
    row.absent_right = ri == r.values.end();
    if (!row.absent_left) row.left = li->second;
    if (!row.absent_right) row.right = ri->second;
    if (row.absent_left || row.absent_right) {
      row.differs = true;
    } else if (context) {
      // The numbers that differ on every launch by nature are no difference.
      const std::string name = key.first + ": ";
      row.differs = text::WithoutProcessIds(name + row.left) != text::WithoutProcessIds(name + row.right);
    } else {
      row.differs = row.left != row.right;
    }
    rows.push_back(std::move(row));
  }
}

SideRow Heading(std::string label) {
  SideRow row;
  row.label = std::move(label);
  row.heading = true;
  return row;
}

std::string InputInShort(const text::StdInSummary& in) {
  if (in.bytes == 0 && in.lines == 0) return "empty";
  return std::to_string(in.lines) + (in.lines == 1 ? " line, " : " lines, ") + std::to_string(in.bytes) +
         (in.bytes == 1 ? " byte" : " bytes") + (in.line_ends.empty() ? "" : ", " + in.line_ends);
}

}  // namespace

std::string_view JournalHeading(JournalColumn column) {
  switch (column) {
    case JournalColumn::kTime: return "Time";
    case JournalColumn::kFrom: return "From";
    case JournalColumn::kCommand: return "Command line";
    case JournalColumn::kDifference: return "Differs from this launch";
  }
  return {};
}

// Only the first 19 characters are checked and used: after the eight digits of the day,
// "_142530_123_RUN.json" reads as "14:25:30.123". The length is tested first, because the places
// looked at next must exist. A name of another form is shown whole.
std::string StampTime(std::string_view file_name) {
  // yyyymmdd_hhnnss_zzz
  if (file_name.size() < 19 || file_name[8] != '_' || file_name[15] != '_' || !Digits(file_name.substr(0, 8)) ||
      !Digits(file_name.substr(9, 6)) || !Digits(file_name.substr(16, 3))) {
    return ForReader(file_name);
  }
  std::string out;
  out.append(file_name.substr(0, 4)).append("-").append(file_name.substr(4, 2)).append("-");
  out.append(file_name.substr(6, 2)).append(" ").append(file_name.substr(9, 2)).append(":");
  out.append(file_name.substr(11, 2)).append(":").append(file_name.substr(13, 2)).append(".");
  out.append(file_name.substr(16, 3));
  return out;
}

// Gaps are named unless all three are empty: "/usr/bin/make" on "pts/3" gives "make on pts/3", and
// without a terminal "make, no terminal".
std::string LaunchFrom(std::string_view parent_program, std::string_view terminal, std::string_view desktop_entry) {
  if (parent_program.empty() && terminal.empty() && desktop_entry.empty()) return "unknown";
  std::string out = parent_program.empty() ? std::string("an unknown program") : ForReader(FileNameOf(parent_program));
  out += terminal.empty() ? std::string(", no terminal") : " on " + ForReader(terminal);
  if (!desktop_entry.empty()) out += ", entry " + ForReader(FileNameOf(desktop_entry));
  return out;
}

std::string DesktopEntryOf(const std::vector<std::string>& environment) {
  for (const std::string& variable : environment) {
    if (variable.starts_with(kDesktopVariable)) return variable.substr(kDesktopVariable.size());
  }
  return {};
}

// Takes the lines of LaunchChanges and names at most three things that differ. Lines without '-',
// '+' or '~' are headings, which tell whether the names after them are variables. The lines
// "~Commandline: ...", "~Param 2: a -> b", "Environment:" and "-HOME=/x" come to "Param 2, HOME";
// five parts end in "and 2 more".
std::string DifferenceInShort(const std::vector<std::string>& changes) {
  if (changes.empty()) return "not readable";
  // What differs in the changes section's order; the variables, which may be many, as one
  // part where there are more than two.
  std::vector<std::string> parts;
  std::vector<std::string> variables;
  size_t variables_at = 0;
  bool params = false;
  bool environment = false;
  for (const std::string& line : changes) {
    if (line == "No differences") return "same";
    if (line.empty()) continue;
    if (line[0] != '-' && line[0] != '+' && line[0] != '~') {
      environment = line == "Environment:";
      // Remembers where the variables belong among the parts, since parts from later sections are
      // appended behind this place.
      if (environment) variables_at = parts.size();
      continue;
    }
    std::string name = ChangeName(line, environment);
    if (environment) {
      variables.push_back(std::move(name));
      continue;
    }
    if (name.starts_with("Param ")) params = true;
    // A name met twice, say once with '-' and once with '+', is one part.
    if (std::find(parts.begin(), parts.end(), name) == parts.end()) parts.push_back(std::move(name));
  }
  // A changed parameter changes the command line too: the parameter says more.
  if (params) {
    const auto it = std::find(parts.begin(), parts.end(), std::string("Commandline"));
    if (it != parts.end()) {
      // With the parts Commandline and Param 2 the variables' place moves from 2 to 1. Without an
      // environment section it is 0, and the test keeps it from wrapping.
      if (static_cast<size_t>(it - parts.begin()) < variables_at) --variables_at;
      parts.erase(it);
    }
  }
  const auto at = parts.begin() + static_cast<std::ptrdiff_t>(std::min(variables_at, parts.size()));
  if (variables.size() > 2) {
    parts.insert(at, std::to_string(variables.size()) + " variables");
  } else {
    parts.insert(at, variables.begin(), variables.end());
  }
  if (parts.empty()) return "same";
  constexpr size_t kNamed = 3;
  std::string out;
  for (size_t i = 0; i < parts.size() && i < kNamed; ++i) {
    if (!out.empty()) out += ", ";
    out += parts[i];
  }
  if (parts.size() > kNamed) out += " and " + std::to_string(parts.size() - kNamed) + " more";
  return ForReader(out);
}

// Shortens the program's path to its file name and keeps the rest as it is: "/opt/a b/run" -v
// becomes run -v.
std::string CommandInShort(std::string_view command_line) {
  // The program's name, quoted or not, up to the first space outside quotes.
  size_t end = 0;
  if (!command_line.empty() && command_line[0] == '"') {
    end = command_line.find('"', 1);
    end = end == std::string_view::npos ? command_line.size() : end + 1;
  }
  // After a quoted name the search starts behind the closing quote, so spaces inside are passed
  // over. No space gives npos, which min turns into the whole length.
  end = std::min(command_line.find(' ', end), command_line.size());
  std::string_view program = command_line.substr(0, end);
  const bool quoted = program.size() >= 2 && program.front() == '"' && program.back() == '"';
  if (quoted) program = program.substr(1, program.size() - 2);
  std::string out(FileNameOf(program));
  // A program part that ends in a separator, as in /opt/bin/ -v, has no file name, so the line is
  // kept whole.
  if (out.empty()) return std::string(command_line);
  out.append(command_line.substr(end));
  return out;
}

// The needle must lie within one parameter, one variable, one context line or the parent program;
// text that spans two parameters is not found. Variables are searched with their names, so
// "home=/r" finds "HOME=/root".
bool RecordHolds(const text::LaunchRecord& record, std::string_view needle) {
  const std::string folded = Folded(needle);
  if (folded.empty()) return true;
  for (const std::string& param : record.params) {
    if (HoldsFolded(param, folded)) return true;
  }
  for (const std::string& variable : record.environment) {
    if (HoldsFolded(variable, folded)) return true;
  }
  for (const std::string& line : record.context) {
    if ((line.starts_with("Directory:") || line.starts_with("Parent:")) && HoldsFolded(line, folded)) return true;
  }
  return record.origin && HoldsFolded(record.origin->parent_program, folded);
}

// Parameters are paired by position, so one put in front shifts the rest: a b against x a b gives
// a/x, b/a and a row absent on the left. The headings bound the sections, which FoldAlike relies
// on.
std::vector<SideRow> SideBySide(const text::LaunchRecord& left, const text::LaunchRecord& right) {
  std::vector<SideRow> rows;
  rows.push_back(Heading("* Commandline:"));
  SideRow command;
  command.label = "Commandline";
  command.left = left.command_line;
  command.right = right.command_line;
  command.differs = left.command_line != right.command_line;
  rows.push_back(std::move(command));

  rows.push_back(Heading("* Params:"));
  for (size_t i = 0; i < std::max(left.params.size(), right.params.size()); ++i) {
    SideRow row;
    row.label = "Param " + std::to_string(i);
    row.absent_left = i >= left.params.size();
    row.absent_right = i >= right.params.size();
    if (!row.absent_left) row.left = left.params[i];
    if (!row.absent_right) row.right = right.params[i];
    row.differs = row.absent_left || row.absent_right || row.left != row.right;
    rows.push_back(std::move(row));
  }

  rows.push_back(Heading("* Environment:"));
  AddKeyed(rows, left.environment, right.environment, '=', false);
  rows.push_back(Heading("* Context:"));
  AddKeyed(rows, left.context, right.context, ':', true);

  rows.push_back(Heading("* StdIn:"));
  SideRow in;
  in.label = "StdIn";
  in.left = InputInShort(left.stdin_summary);
  in.right = InputInShort(right.stdin_summary);
  // Decided by the hash and the counts, not by the words shown: two inputs of the same size with
  // other bytes may read alike here and still differ.
  in.differs = left.stdin_summary.sha256 != right.stdin_summary.sha256 || left.stdin_summary.bytes != right.stdin_summary.bytes ||
               left.stdin_summary.lines != right.stdin_summary.lines;
  rows.push_back(std::move(in));
  return rows;
}

// Replaces runs of alike rows by one row with their count. With context 1, nine rows, a heading at
// 0 and a difference at 5, rows 0, 4, 5 and 6 stay, 1 to 3 become "3 rows alike", 7 and 8 "2 rows
// alike". Order is kept and each fold counts just the rows it replaces, which
// JournalController::Unfold needs to find them again.
std::vector<SideRow> FoldAlike(const std::vector<SideRow>& rows, size_t context) {
  // A row is kept when it is a heading, differs, or lies within context rows of a difference
  // in its own section.
  std::vector<bool> keep(rows.size(), false);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].heading) keep[i] = true;
    if (!rows[i].differs) continue;
    keep[i] = true;
    // The test k <= i keeps i - k from wrapping below row 0. A heading ends the context, so it
    // never reaches into another section.
    for (size_t k = 1; k <= context && k <= i && !rows[i - k].heading; ++k) keep[i - k] = true;
    for (size_t k = 1; k <= context && i + k < rows.size() && !rows[i + k].heading; ++k) keep[i + k] = true;
  }
  std::vector<SideRow> out;
  for (size_t i = 0; i < rows.size();) {
    if (keep[i]) {
      out.push_back(rows[i++]);
      continue;
    }
    size_t end = i;
    while (end < rows.size() && !keep[end]) ++end;
    // One alike row reads as well as a row saying it is folded.
    if (end - i == 1) {
      out.push_back(rows[i++]);
      continue;
    }
    SideRow fold;
    fold.folded = end - i;
    fold.label = std::to_string(fold.folded) + " rows alike";
    out.push_back(std::move(fold));
    i = end;
  }
  return out;
}

void JournalModel::Load(JournalSource& source) {
  source_ = &source;
  entries_.clear();
  shown_.clear();
  own_.reset();
  filter_at_ = 0;
  std::vector<std::string> names = source.RecordNames();
  const std::string own = source.OwnRecordName();

  // An index that still names the records listed gives every row's words without opening
  // one; the records it does not name yet are the newest (written since it was), listed first.
  std::vector<text::LaunchIndexEntry> indexed;
  // Without a usable index every record counts as unlisted, and its words come when Fill reads it.
  std::vector<std::string> unlisted = names;
  if (const std::optional<std::string> index_text = source.ReadIndex()) {
    if (std::optional<std::vector<text::LaunchIndexEntry>> index = text::ReadLaunchIndex(*index_text)) {
      text::IndexCheck check = text::CheckLaunchIndex(std::move(*index), names, own);
      indexed = std::move(check.kept);
      unlisted = std::move(check.unlisted);
      // If the check puts the shown launch in neither list although the folder has it, it is added
      // here so that it still gets a row.
      if (std::find(names.begin(), names.end(), own) != names.end() &&
          std::none_of(indexed.begin(), indexed.end(), [&own](const auto& e) { return e.file_name == own; }) &&
          std::find(unlisted.begin(), unlisted.end(), own) == unlisted.end()) {
        unlisted.push_back(own);
      }
      // The loop over indexed below sets readable without opening a record, so entries marked
      // otherwise must be gone by then.
      std::erase_if(indexed, [](const text::LaunchIndexEntry& e) { return !e.readable; });
      text::SortNewestFirst(indexed);
    }
  }
  // A stamp names local time to the millisecond: newest first by name.
  std::sort(unlisted.begin(), unlisted.end(), std::greater<>());
  entries_.reserve(unlisted.size() + indexed.size());
  for (std::string& name : unlisted) {
    JournalEntry entry;
    entry.listed.file_name = std::move(name);
    entries_.push_back(std::move(entry));
  }
  for (text::LaunchIndexEntry& listed : indexed) {
    JournalEntry entry;
    entry.listed = std::move(listed);
    // The index gives the row its words at once, but no difference: that waits until Fill reads
    // the record.
    entry.from_index = true;
    entry.readable = true;
    entries_.push_back(std::move(entry));
  }
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].listed.file_name == own) {
      entries_[i].own = true;
      // Read now, because Fill can word another row's difference only once own_ is set.
      Fill(i);
      if (entries_[i].record) own_ = entries_[i].record;
      entries_[i].difference = "this launch";
    }
  }

  const text::BaselineChoice choice = text::ChooseBaseline(source.CompareWith(), kRecordSuffix);
  baseline_.clear();
  if (choice.kind == text::BaselineChoice::Kind::kNamed) {
    baseline_ = choice.name;
  } else {
    // The newest or the oldest other than the launch shown (by the order listed).
    const auto is_other = [](const JournalEntry& e) { return !e.own; };
    // With the rows own, B, C the newest is B, found from the front, and the oldest is C, found
    // from the back. With no other launch baseline_ stays empty.
    if (choice.kind == text::BaselineChoice::Kind::kNewest) {
      const auto it = std::find_if(entries_.begin(), entries_.end(), is_other);
      if (it != entries_.end()) baseline_ = it->listed.file_name;
    } else {
      const auto it = std::find_if(entries_.rbegin(), entries_.rend(), is_other);
      if (it != entries_.rend()) baseline_ = it->listed.file_name;
    }
  }
  Refilter();
}

// Looks through all entries, also those the filter hides, while RowOf finds only rows shown.
bool JournalModel::Lists(std::string_view file_name) const {
  return std::any_of(entries_.begin(), entries_.end(), [file_name](const JournalEntry& e) { return e.listed.file_name == file_name; });
}

std::optional<size_t> JournalModel::RowOf(std::string_view file_name) const {
  for (size_t row = 0; row < shown_.size(); ++row) {
    if (entries_[shown_[row]].listed.file_name == file_name) return row;
  }
  return std::nullopt;
}

std::string JournalModel::Cell(size_t row, JournalColumn column) const {
  const JournalEntry& entry = Entry(row);
  // Until Fill has run, an entry that is not from the index has only its time to show; its other
  // cells are empty.
  const bool known = entry.from_index || (entry.read && entry.readable);
  switch (column) {
    case JournalColumn::kTime: return StampTime(entry.listed.file_name);
    case JournalColumn::kFrom:
      return known ? LaunchFrom(entry.listed.parent_program, entry.listed.terminal, entry.listed.desktop_entry) : std::string();
    case JournalColumn::kCommand:
      if (entry.read && !entry.readable) return "(not a readable launch record)";
      return known ? ForReader(CommandInShort(entry.listed.command)) : std::string();
    case JournalColumn::kDifference: return entry.difference;
  }
  return {};
}

void JournalModel::Fill(size_t index) {
  JournalEntry& entry = entries_[index];
  if (entry.read || source_ == nullptr) return;
  // Set before reading, so a record that can't be read is tried once and not at every repaint.
  entry.read = true;
  const std::optional<std::string> bytes = source_->ReadRecord(entry.listed.file_name);
  if (bytes) entry.record = text::ReadLaunchRecord(*bytes);
  entry.readable = entry.record.has_value();
  if (!entry.readable) {
    entry.difference.clear();
    return;
  }
  if (!entry.from_index) {
    entry.listed = text::IndexEntryOf(entry.listed.file_name, *entry.record, entry.record->written_utc.value_or(0));
  }
  if (entry.own) {
    entry.difference = "this launch";
  } else if (own_) {
    // Without own_ this is passed over and the difference stays empty until CatchUpOwn has the
    // entry read again.
    entry.difference = DifferenceInShort(text::LaunchChanges(*own_, &*entry.record, "", {}));
  }
}

// The pointer leads into the entry and holds only until the record is let go of, as Showing,
// FilterStep, CatchUpOwn and Load may do. It is null when the record can't be read.
const text::LaunchRecord* JournalModel::RecordOf(size_t index) {
  JournalEntry& entry = entries_[index];
  // Clearing read lets Fill work again; an unreadable record keeps it set and is not tried anew.
  if (!entry.record && entry.read && entry.readable) entry.read = false;  // let go of: read again
  Fill(index);
  return entry.record ? &*entry.record : nullptr;
}

void JournalModel::Showing(size_t first, size_t count) {
  if (first >= shown_.size()) count = 0;
  // Cuts the range at the last row: 20 rows asked for from row 95 of 100 become 5.
  count = std::min(count, shown_.size() - std::min(first, shown_.size()));
  near_first_ = first;
  near_count_ = count;
  for (size_t row = first; row < first + count; ++row) {
    const size_t index = shown_[row];
    if (!entries_[index].read) Fill(index);
    if (entries_[index].own && entries_[index].difference.empty()) entries_[index].difference = "this launch";
  }
  // Records far off the screen are let go of, so memory stays that of a few screens; what
  // was said of them stays.
  const size_t keep_from = first > 2 * count ? first - 2 * count : 0;
  // Keeps about two screens on either side: with first 100 and count 30, rows 40 to 190 hold on to
  // their records. Entries the filter hides have no row, so theirs go too.
  const size_t keep_to = first + 3 * count + 1;
  std::vector<bool> near(entries_.size(), false);
  for (size_t row = keep_from; row < keep_to && row < shown_.size(); ++row) near[shown_[row]] = true;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!near[i] && !entries_[i].own && entries_[i].record) entries_[i].record.reset();
  }
}

const text::LaunchRecord* JournalModel::Shown() const { return own_ ? &*own_ : nullptr; }

void JournalModel::SetFilter(std::string_view utf8) {
  filter_ = std::string(utf8);
  folded_filter_ = Folded(utf8);
  filter_at_ = 0;
  Refilter();
}

// With a filter set, filter_at_ is not touched here, so callers set it to 0 first and FilterStep
// then fills shown_.
void JournalModel::Refilter() {
  shown_.clear();
  if (folded_filter_.empty()) {
    shown_.resize(entries_.size());
    // Without a filter row and entry are the same, and filter_at_ at the end leaves nothing to
    // look at.
    for (size_t i = 0; i < entries_.size(); ++i) shown_[i] = i;
    filter_at_ = entries_.size();
  }
}

// The budget counts records looked at, not matches, and the result says whether some are left: 150
// records in steps of 64 stop at 64, 128 and 150. Matches are appended in list order, so rows
// already shown keep their numbers.
bool JournalModel::FilterStep(size_t budget) {
  if (folded_filter_.empty()) return false;
  for (size_t n = 0; n < budget && filter_at_ < entries_.size(); ++n, ++filter_at_) {
    JournalEntry& entry = entries_[filter_at_];
    const bool held = entry.record.has_value();
    const text::LaunchRecord* record = RecordOf(filter_at_);
    if (record != nullptr && RecordHolds(*record, filter_)) shown_.push_back(filter_at_);
    // Looked at, not shown yet: let go of, as Showing does.
    if (!held && !entry.own) entry.record.reset();
  }
  return filter_at_ < entries_.size();
}

// Does nothing once own_ is set. When the launch's record has turned up since, entries already
// read are marked unread, so that Showing fills them again with a difference against it.
void JournalModel::CatchUpOwn() {
  if (own_ || source_ == nullptr) return;
  const std::string name = source_->OwnRecordName();
  if (name.empty()) return;
  const std::optional<std::string> bytes = source_->ReadRecord(name);
  if (bytes) own_ = text::ReadLaunchRecord(*bytes);
  if (!own_) return;
  // Every difference said so far was against no launch: made anew as the rows show again.
  for (JournalEntry& entry : entries_) {
    if (entry.own || !entry.read || !entry.readable) continue;
    entry.read = false;
    entry.record.reset();
    entry.difference.clear();
  }
}

std::vector<std::string> JournalModel::ChangesAgainst(size_t row) {
  // The launch's record may have been written since the folder was listed (input still
  // coming in when the journal opened).
  CatchUpOwn();
  const size_t index = shown_[row];
  // Taken only after CatchUpOwn, which drops records: a pointer from before it could dangle.
  const text::LaunchRecord* earlier = RecordOf(index);
  const std::string& name = entries_[index].listed.file_name;
  if (!own_) return {"Compared with: none (this launch's record is not in the folder: not written yet, or it can't be)"};
  if (earlier == nullptr) return text::LaunchChanges(*own_, nullptr, "none (" + name + " is not a readable launch record)", {});
  return text::LaunchChanges(*own_, earlier, text::DescribeBaseline(name, *earlier, earlier->written_utc, own_->written_utc), {});
}

std::vector<SideRow> JournalModel::Compare(size_t left_row, size_t right_row) {
  const size_t left_index = shown_[left_row];
  const size_t right_index = shown_[right_row];
  // Both held at once: the second read must not let go of the first.
  std::optional<text::LaunchRecord> left;
  if (const text::LaunchRecord* record = RecordOf(left_index)) left = *record;
  const text::LaunchRecord* right = RecordOf(right_index);
  if (!left || right == nullptr) return {};
  return SideBySide(*left, *right);
}

bool JournalModel::KeepBaseline(size_t row) {
  if (source_ == nullptr) return false;
  const std::string& name = entries_[shown_[row]].listed.file_name;
  // The name is taken over only once the source has stored it, so after a failure the old baseline
  // stays marked.
  if (!source_->KeepBaseline(name)) return false;
  baseline_ = name;
  return true;
}

}  // namespace view
