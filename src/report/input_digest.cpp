#include "report/input_digest.h"

#include <new>
#include <system_error>
#include <utility>

namespace {

constexpr size_t kSummedHere = size_t{1} << 20;  // a small input never waits for a thread
constexpr size_t kBlock = size_t{256} << 10;
constexpr size_t kBlocksWaiting = 8;

}  // namespace

InputDigest::~InputDigest() { Stop(); }

void InputDigest::SumUp(Kind kind, std::string_view piece) {
  if (kind == Kind::kText) {
    digest_.Feed(piece);
  } else {
    digest_.Received(piece);
  }
}

bool InputDigest::StartWorker() {
  worker_tried_ = true;
  if (std::thread::hardware_concurrency() < 2) return false;
  try {
    worker_ = std::thread([this] { Work(); });
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void InputDigest::Add(Kind kind, std::string_view piece) {
  if (!worker_.joinable()) {
    if (summed_here_ < kSummedHere || worker_tried_ || !StartWorker()) {
      summed_here_ += piece.size();
      SumUp(kind, piece);
      return;
    }
  }
  try {
    while (!piece.empty()) {
      if (filling_.kind != kind && !filling_.bytes.empty()) Hand();
      filling_.kind = kind;
      if (filling_.bytes.capacity() < kBlock) filling_.bytes.reserve(kBlock);
      const size_t room = kBlock - std::min(kBlock, filling_.bytes.size());
      const size_t n = std::min(room, piece.size());
      filling_.bytes.append(piece.substr(0, n));
      piece.remove_prefix(n);
      if (filling_.bytes.size() >= kBlock) Hand();
    }
  } catch (const std::bad_alloc&) {
    // No memory for a copy: what waits is summed first, then the rest of this piece, here.
    Stop();
    SumUp(kind, piece);
  }
}

// The block being filled goes to the worker; on a failure (no memory) it stays where it was.
void InputDigest::Hand() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return waiting_.size() < kBlocksWaiting; });
  waiting_.push_back(std::move(filling_));
  filling_ = Block{};
  if (!spare_.empty()) {
    filling_.bytes = std::move(spare_.back());
    spare_.pop_back();
  }
  changed_.notify_all();
}

void InputDigest::Work() {
  for (;;) {
    Block block;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !waiting_.empty() || ending_; });
      if (waiting_.empty()) return;
      block = std::move(waiting_.front());
      waiting_.pop_front();
      changed_.notify_all();
    }
    SumUp(block.kind, block.bytes);
    block.bytes.clear();
    std::lock_guard lock(mutex_);
    if (spare_.size() < 2) spare_.push_back(std::move(block.bytes));
  }
}

// The worker sums up what waits and ends; what was still being filled is summed here after.
void InputDigest::Stop() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  worker_.join();
  ending_ = false;
  if (!filling_.bytes.empty()) SumUp(filling_.kind, filling_.bytes);
  filling_ = Block{};
}

text::StdInSummary InputDigest::Finish() {
  Stop();
  return digest_.Finish();
}
