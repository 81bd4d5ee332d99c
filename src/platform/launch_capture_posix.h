// The sources of the launch that more than one part of the capture reads (the context lines,
// the hand-on, the start): each read from the system once, by CaptureLaunch, before anything
// of this process opens a descriptor or changes a signal.
#pragma once

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "platform/process_start.h"
#include "platform/signal_masks_linux.h"

namespace platform {

struct StartDescriptors {
  std::vector<int> open;  // sorted
  bool listed = false;    // /proc listed them; otherwise each number below asked_below was asked
  int asked_below = 0;
  bool Open(int fd) const;
};

struct StartSignals {
  SignalMasks masks;   // ignored and blocked, signals 32 and 33 included where /proc tells
  sigset_t blocked{};  // the blocked mask as the C library gives it, to be given back so
};

struct StartFolder {
  std::string path;  // the working directory; empty when it could not be read
  int error = 0;     // why not (an errno value)
};

struct StartSources {
  StartDescriptors descriptors;
  StartSignals signals;
  StartFolder folder;
};

/// The descriptors open now (this call's own excluded), the signals ignored and blocked, the
/// working directory.
StartSources ReadStartSources();

/// The context lines' part of the launch (launch_context_linux.cpp); whatever it opens itself
/// is closed again before it returns.
std::shared_ptr<const LaunchContext> CaptureLaunchContext(const StartSources& sources);

/// What a program handed on must be given back (hand_on_linux.cpp); argv_given: the launcher's
/// argument vector is not empty.
std::shared_ptr<const HandOnKept> KeepForHandOn(const StartSources& sources, bool argv_given);

}  // namespace platform
