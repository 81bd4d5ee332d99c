/*
 * Serves a session's kept launches to the journal: the folder part of the output prefix says where
 * records and the launch index are read, and the settings file takes a newly kept baseline. Names
 * and files are fetched from disk on each call, nothing is cached. Without a folder part the
 * listing is empty and both reads give nullopt.
 */
#include "app/journal_source.h"

#include "app/report_session.h"
#include "config/baseline_store.h"
#include "platform/directory_list.h"
#include "platform/file_io.h"
#include "text/launch_index.h"
#include "view/journal_controller.h"

namespace {

constexpr std::string_view kRecordSuffix = "_RUN.json";
// The largest record read, as the launch insight reads them: a larger file is no record.
constexpr size_t kMaxRecordBytes = size_t{8} << 20;

class SessionRecords final : public view::JournalSource {
 public:
  explicit SessionRecords(const ReportSession& session) : session_(session) {
    // The folder keeps its separator so that names can be appended as they are: "out/app1" gives
    // folder_ "out/" and own_ "app1_RUN.json". A prefix without a separator leaves folder_ empty,
    // yet own_ is still set.
    const std::string& prefix = session.OutputPrefix();
    const size_t slash = prefix.find_last_of("/\\");
    folder_ = slash == std::string::npos ? std::string() : prefix.substr(0, slash + 1);
    own_ = prefix.substr(folder_.size()) + std::string(kRecordSuffix);
  }

  std::vector<std::string> RecordNames() override {
    if (folder_.empty()) return {};
    return platform::FileNamesEndingWith(folder_, kRecordSuffix);
  }
  std::optional<std::string> ReadRecord(const std::string& name) override {
    // Only a name of the folder's own: a listed name holds no separator, a name handed in may.
    if (folder_.empty() || name.find_first_of("/\\") != std::string::npos) return std::nullopt;
    std::string bytes;
    if (platform::ReadWholeFile(folder_ + name, bytes, kMaxRecordBytes) != platform::FileRead::kRead) return std::nullopt;
    return bytes;
  }
  std::optional<std::string> ReadIndex() override {
    if (folder_.empty()) return std::nullopt;
    std::string bytes;
    if (platform::ReadWholeFile(folder_ + std::string(text::kLaunchIndexFileName), bytes, text::kMaxIndexBytes) !=
        platform::FileRead::kRead) {
      return std::nullopt;
    }
    return bytes;
  }
  std::string OwnRecordName() override { return own_; }
  std::string CompareWith() override { return compare_with_ ? *compare_with_ : session_.Settings().Insight.CompareWith; }
  bool KeepBaseline(const std::string& name) override {
    // Written first: a failed write leaves CompareWith() answering as before. After success the
    // kept name has to win, since session_ is const here and its settings are not updated.
    if (!WriteCompareWith(session_.Place().settings_file, name)) return false;
    compare_with_ = name;
    return true;
  }

 private:
  const ReportSession& session_;
  std::string folder_;
  std::string own_;
  std::optional<std::string> compare_with_;  // kept from the journal since start
};

}  // namespace

bool SessionOffersJournal(const ReportSession& session) {
  const InsightConfig& insight = session.Settings().Insight;
  return view::JournalOffered(insight.SaveToFileRecord || insight.ReportChanges, !session.OutputPrefix().empty());
}

std::unique_ptr<view::JournalSource> SessionJournalSource(const ReportSession& session) {
  return std::make_unique<SessionRecords>(session);
}
