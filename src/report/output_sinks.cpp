#include "report/output_sinks.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/atomic_file.h"
#include "platform/file_io.h"
#include "platform/file_part.h"
#include "platform/file_removal.h"
#include "platform/name_claim.h"
#include "platform/spill_store.h"
#include "platform/stdout_writer.h"
#include "text/time_stamp.h"

namespace {

// How far past the clock a run moves its stamp before it gives its side files up.
constexpr int kStampsTried = 1000;

// One existing name is enough to rule the prefix out, even if this run would not write that kind
// of file.
bool AnyOutputNameTaken(const std::string& prefix) {
  for (std::string_view suffix : kOutputFileSuffixes) {
    if (platform::NameTaken(prefix + std::string(suffix))) return true;
  }
  return false;
}

}  // namespace

std::string ComputeOutputPrefix(const std::string& folder, text::LocalTime time) {
  if (folder.empty()) return {};
  // Runs started in the same millisecond each claim a stamp of their own: the first takes the
  // clock's, the others the next free millisecond. A stamp under which any file already
  // stands is passed over too, so an older file is never replaced by a new run's; its claim
  // is let go at once, so passing over many costs nothing held.
  const std::string identity = platform::FolderIdentity(folder);
  // From a clock at .250 the tries run through .249 of the next second. With .250 claimed by
  // another run and a file standing under .251, the run gets .252.
  for (int tried = 0; tried < kStampsTried; ++tried, time = text::NextMillisecond(time)) {
    const std::string stamp = text::FormatTimeStamp(time);
    std::string prefix = folder + stamp;
    // Refers to this round's prefix, so it must not be called after the round ends.
    auto free_of_files = [&prefix] { return !AnyOutputNameTaken(prefix); };
    // Without a folder identity there is no key to claim under, so the stamp counts as unclaimable
    // and the file check alone decides.
    const platform::Claim claim =
        identity.empty() ? platform::Claim::kUnavailable : platform::ClaimUntilExit(identity + "/" + stamp, free_of_files);
    // The claim was made with free_of_files as its condition, so the names need no second check
    // here.
    if (claim == platform::Claim::kClaimed) return prefix;
    if (claim == platform::Claim::kUnavailable && free_of_files()) return prefix;
  }
  return {};
}

std::string ComputeOutputPrefix(const std::string& folder) {
  return ComputeOutputPrefix(folder, platform::LocalTimeNow());
}

bool SaveStringToFile(const std::string& file_name, std::string_view text) {
  return platform::WriteWholeFile(file_name, text);
}

void WriteStdOutText(std::string_view text) { platform::WriteStdOut(text); }

bool DeliveryGate::Pass(const std::function<bool()>& delivery) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  return delivery();
}

void DeliveryGate::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
}

namespace {

template <typename Delivery>
bool Through(DeliveryGate* gate, const Delivery& delivery) {
  return gate != nullptr ? gate->Pass(delivery) : delivery();
}

class FileStore final : public ReportStore {
 public:
  FileStore(const std::string& file_name, DeliveryGate* gate) : file_(file_name), gate_(gate) {}
  bool Append(std::string_view bytes) override { return file_.Write(bytes); }
  void Truncate(uint64_t size) override { file_.Truncate(size); }
  uint64_t Size() const override { return file_.size(); }
  void CopyToStdOut(uint64_t from, uint64_t n) override {
    Through(gate_, [&] {
      file_.CopyToStdOut(from, n);
      return true;
    });
  }
  bool Commit() override {
    return Through(gate_, [&] { return file_.Commit(); });
  }
  // Never shared: others may rewrite the file once it has its name. Read back from its own
  // descriptor, which nobody else holds.
  ReportBytes Share() override { return {}; }
  bool ReadAt(uint64_t from, size_t n, char* into) override { return file_.ReadAt(from, n, into); }

 private:
  platform::AtomicFile file_;
  DeliveryGate* gate_;
};

class SpillingStore final : public ReportStore {
 public:
  SpillingStore(size_t threshold, DeliveryGate* gate) : spill_(threshold, std::string()), gate_(gate) {}
  bool Append(std::string_view bytes) override { return spill_.Append(bytes); }
  void Truncate(uint64_t size) override { spill_.Truncate(size); }
  uint64_t Size() const override { return spill_.size(); }
  void CopyToStdOut(uint64_t from, uint64_t n) override {
    Through(gate_, [&] {
      spill_.CopyToStdOut(from, n);
      return true;
    });
  }
  bool Commit() override { return false; }
  ReportBytes Share() override {
    auto [keeper, bytes] = spill_.Share();
    return {std::move(keeper), bytes, {}};
  }
  bool ReadAt(uint64_t from, size_t n, char* into) override { return spill_.ReadAt(from, n, into); }

 private:
  platform::SpillStore spill_;
  DeliveryGate* gate_;
};

}  // namespace

bool ProcessOutput::SaveToFile(const std::string& file_name, std::string_view text) {
  return Through(gate_, [&] { return SaveStringToFile(file_name, text); });
}

void ProcessOutput::WriteStdOut(std::string_view text) {
  Through(gate_, [&] {
    WriteStdOutText(text);
    return true;
  });
}

std::unique_ptr<ReportStore> ProcessOutput::OpenFile(const std::string& file_name) {
  return std::make_unique<FileStore>(file_name, gate_);
}

bool ProcessOutput::RemoveFile(const std::string& folder, const std::string& name) {
  return Through(gate_, [&] { return platform::RemoveRegularFile(folder, name); });
}

bool ProcessOutput::AppendToFile(const std::string& file_name, std::string_view text) {
  return Through(gate_, [&] { return platform::AppendToFile(file_name, text); });
}

std::unique_ptr<ReportStore> ProcessOutput::OpenSpill(SpillUse use, uint64_t expected) {
  // Input read back once gains nothing from memory beyond a few windows of it; bytes known to
  // pass the threshold would only be copied from memory into the file later.
  size_t threshold = use == SpillUse::kReadBack ? std::min(spill_threshold_, kReadBackThreshold) : spill_threshold_;
  if (expected > threshold) threshold = 0;
  return std::make_unique<SpillingStore>(threshold, gate_);
}
