#include "report/report_outputs.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "platform/large_buffer.h"

namespace {

// Bytes in memory; standard output gets them through the output's WriteStdOut.
class MemoryStore final : public ReportStore {
 public:
  MemoryStore(ReportOutput& output, uint64_t expected) : output_(output), bytes_(std::make_shared<platform::LargeBuffer>()) {
    // Room up front, when the size is known (line ends may add a little); never more than
    // memory could hold, which the first append past it finds out.
    const uint64_t room = expected + expected / 16 + 4096;
    bytes_->TryReserve(static_cast<size_t>(std::min<uint64_t>(room, SIZE_MAX / 2)));
  }
  bool Append(std::string_view bytes) override {
    if (failed_) return false;
    try {
      bytes_->Append(bytes);
    } catch (const std::bad_alloc&) {
      failed_ = true;
    }
    return !failed_;
  }
  // In memory: every size and offset below what memory holds.
  void Truncate(uint64_t size) override { bytes_->Truncate(static_cast<size_t>(size)); }
  uint64_t Size() const override { return bytes_->size(); }
  void CopyToStdOut(uint64_t from, uint64_t n) override {
    output_.WriteStdOut(bytes_->View().substr(static_cast<size_t>(from), static_cast<size_t>(n)));
  }
  bool Commit() override { return false; }
  ReportBytes Share() override { return {bytes_, bytes_->View()}; }

 private:
  ReportOutput& output_;
  std::shared_ptr<platform::LargeBuffer> bytes_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<ReportStore> ReportOutput::OpenSpill(SpillUse use, uint64_t expected) {
  (void)use;
  return std::make_unique<MemoryStore>(*this, expected);
}
