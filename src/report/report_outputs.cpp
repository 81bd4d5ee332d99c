#include "report/report_outputs.h"

#include <new>

#include "platform/large_buffer.h"

namespace {

// Bytes in memory; standard output gets them through the output's WriteStdOut.
class MemoryStore final : public ReportStore {
 public:
  MemoryStore(ReportOutput& output, size_t expected) : output_(output), bytes_(std::make_shared<platform::LargeBuffer>()) {
    // Room up front, when the size is known (line ends may add a little).
    bytes_->TryReserve(expected + expected / 16 + 4096);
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
  void Truncate(size_t size) override { bytes_->Truncate(size); }
  size_t Size() const override { return bytes_->size(); }
  void CopyToStdOut(size_t from, size_t n) override { output_.WriteStdOut(bytes_->View().substr(from, n)); }
  bool Commit() override { return false; }
  ReportBytes Share() override { return {bytes_, bytes_->View()}; }

 private:
  ReportOutput& output_;
  std::shared_ptr<platform::LargeBuffer> bytes_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<ReportStore> ReportOutput::OpenSpill(SpillUse use, size_t expected) {
  (void)use;
  return std::make_unique<MemoryStore>(*this, expected);
}
