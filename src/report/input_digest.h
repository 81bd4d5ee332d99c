// The input's summary for the record, taken while the run streams it: on a thread of its own
// once the input is large, so hashing it costs the run no time where a second processor is free.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "text/launch_record.h"

/// Feeds a text::StdInDigest the line text and the received bytes in their order. The first
/// MiB is summed where it arrives; beyond it, when more than one processor is there, the
/// pieces are copied into a few blocks that a thread of its own sums up (the run waits only
/// when all of them are full). Finish waits for the last and gives the summary. Nothing throws:
/// without memory or a thread, everything is summed where it arrives.
class InputDigest {
 public:
  InputDigest() = default;
  ~InputDigest();
  InputDigest(const InputDigest&) = delete;
  InputDigest& operator=(const InputDigest&) = delete;

  void Feed(std::string_view line_text) { Add(Kind::kText, line_text); }
  void Received(std::string_view bytes) { Add(Kind::kBytes, bytes); }
  text::StdInSummary Finish();

 private:
  enum class Kind { kText, kBytes };
  struct Block {
    Kind kind = Kind::kText;
    std::string bytes;
  };

  void Add(Kind kind, std::string_view piece);
  void SumUp(Kind kind, std::string_view piece);
  bool StartWorker();
  void Work();
  void Hand();
  void Stop();

  text::StdInDigest digest_;  // the worker's alone while it runs
  size_t summed_here_ = 0;
  bool worker_tried_ = false;
  Block filling_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Block> waiting_;
  std::vector<std::string> spare_;
  bool ending_ = false;
  std::thread worker_;
};
