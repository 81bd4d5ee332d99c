#include "app/journal_seam.h"

#include <string>
#include <vector>

namespace {

void AssignTo(void* to, const char* bytes, size_t size) { static_cast<std::string*>(to)->assign(bytes, size); }
void AppendTo(void* to, const char* bytes, size_t size) { static_cast<std::vector<std::string>*>(to)->emplace_back(bytes, size); }

class SeamRecords final : public view::JournalSource {
 public:
  explicit SeamRecords(const TarvelProgramCalls& program) : program_(program) {}

  std::vector<std::string> RecordNames() override {
    std::vector<std::string> names;
    program_.journal_names(program_.session, AppendTo, &names);
    return names;
  }
  std::optional<std::string> ReadRecord(const std::string& name) override { return Read(0, name); }
  std::optional<std::string> ReadIndex() override { return Read(1, {}); }
  std::string OwnRecordName() override { return Text(0); }
  std::string CompareWith() override { return Text(1); }
  bool KeepBaseline(const std::string& name) override {
    return program_.journal_keep(program_.session, name.data(), name.size()) != 0;
  }

 private:
  std::optional<std::string> Read(int what, const std::string& name) {
    std::string bytes;
    if (program_.journal_read(program_.session, what, name.data(), name.size(), AssignTo, &bytes) == 0) return std::nullopt;
    return bytes;
  }
  std::string Text(int what) {
    std::string text;
    program_.journal_text(program_.session, what, AssignTo, &text);
    return text;
  }

  const TarvelProgramCalls& program_;
};

}  // namespace

bool SeamOffersJournal(const TarvelProgramCalls& program) {
  return program.journal_offered != nullptr && program.journal_names != nullptr && program.journal_read != nullptr &&
         program.journal_text != nullptr && program.journal_keep != nullptr &&
         program.journal_offered(program.session) != 0;
}

std::unique_ptr<view::JournalSource> SeamJournalSource(const TarvelProgramCalls& program) {
  return std::make_unique<SeamRecords>(program);
}
