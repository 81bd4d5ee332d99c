/*
 * Finds out whether a D-Bus address leads to something that accepts a connection and then says
 * nothing. MessageBusStaysSilent parses the address, hands each entry to AskUnix or AskTcp by its
 * transport, and stops at the first verdict; an empty optional means the next entry is tried.
 * Connecting and waiting for a reply share one deadline set at the start, so a long list of
 * entries doesn't multiply the waiting time. The sockets are non-blocking for the same reason:
 * poll does the waiting.
 */
#include "platform/message_bus.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <netdb.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "platform/owned_fd_posix.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

struct Entry {
  std::string transport;
  std::vector<std::pair<std::string, std::string>> keys;

  // When a key is written twice, the first one counts.
  std::optional<std::string> Key(const std::string& name) const {
    for (const auto& [key, value] : keys) {
      if (key == name) return value;
    }
    return std::nullopt;
  }
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Values are %-escaped; a broken escape stays as written.
std::string Unescape(const std::string& text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a trailing "%2" is kept as written. "%2f" gives 2 *
    // 16 + 15 = 47, a slash.
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      plain += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

// Empty parts are kept: "a;;b" gives three, and an empty text gives one. ParseAddress drops them
// because they have no colon.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t begin = 0;
  for (;;) {
    const size_t end = text.find(separator, begin);
    parts.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
    if (end == std::string::npos) return parts;
    begin = end + 1;
  }
}

std::vector<Entry> ParseAddress(const std::string& address) {
  std::vector<Entry> entries;
  for (const std::string& item : Split(address, ';')) {
    const size_t colon = item.find(':');
    if (colon == std::string::npos) continue;
    Entry entry{item.substr(0, colon), {}};
    for (const std::string& pair : Split(item.substr(colon + 1), ',')) {
      const size_t equals = pair.find('=');
      // Unescaping comes after all splitting, so an escaped comma or semicolon stays part of its
      // value.
      if (equals != std::string::npos) entry.keys.emplace_back(pair.substr(0, equals), Unescape(pair.substr(equals + 1)));
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Never negative, because poll takes a negative time as waiting without end.
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for events on fd until the deadline; false when they did not come.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd waiter{fd, events, 0};
    // The time left is worked out anew after each interruption, so signals can't stretch the wait.
    // An error or hang-up on fd also counts as ready.
    const int ready = poll(&waiter, 1, MillisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
}

enum class Reach { Connected, Refused, TimedOut };

// Connects fd, non-blocking, to address within the deadline.
Reach Connect(int fd, const sockaddr* address, socklen_t size, Clock::time_point deadline) {
  if (connect(fd, address, size) == 0) return Reach::Connected;
  if (errno != EINPROGRESS && errno != EAGAIN) return Reach::Refused;
  if (!WaitFor(fd, POLLOUT, deadline)) return Reach::TimedOut;
  int error = 0;
  socklen_t length = sizeof error;
  // Being writable only says that the attempt has ended; SO_ERROR says whether it succeeded.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return Reach::Refused;
  return Reach::Connected;
}

// The D-Bus authentication opens with a NUL byte; a bare AUTH asks which mechanisms the bus
// offers, and any bus that is alive replies at once.
bool Answers(int fd, Clock::time_point deadline) {
  static const char kGreeting[] = "\0AUTH\r\n";
  // The length comes from the array because the text begins with a NUL and strlen would give 0: 8
  // bytes less the closing null leaves 7. MSG_NOSIGNAL turns a closed connection into an error
  // instead of a SIGPIPE that could end the program.
  if (send(fd, kGreeting, sizeof kGreeting - 1, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof kGreeting - 1)) {
    return true;  // closed at once: a library fails as fast
  }
  // The reply isn't read. A bus that hangs up also counts as answering, since a library wouldn't
  // wait on it.
  if (!WaitFor(fd, POLLIN, deadline)) return false;
  return true;
}

OwnedFd OpenSocket(int domain) { return OwnedFd(socket(domain, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)); }

// Silent: true; answers: false; can't be reached or asked: nothing, and the next entry is tried.
std::optional<bool> AskUnix(const Entry& entry, Clock::time_point deadline) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path;
  if (auto value = entry.Key("path")) {
    path = *value;
  } else if (auto abstract = entry.Key("abstract")) {
    path = std::string(1, '\0') + *abstract;  // a name in the abstract namespace, not a file
  } else {
    return std::nullopt;
  }
  // A path must leave one byte free for its terminating null, which the zeroed structure supplies.
  if (path.empty() || path.size() >= sizeof address.sun_path) return std::nullopt;
  path.copy(address.sun_path, path.size());
  const OwnedFd socket_fd = OpenSocket(AF_UNIX);
  if (!socket_fd) return std::nullopt;
  const bool abstract = path[0] == '\0';
  // For "/run/bus" the size is the offset plus 8 plus 1 for the null. An abstract name gets no
  // extra byte, as every byte counted belongs to the name.
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 0 : 1));
  switch (Connect(socket_fd.get(), reinterpret_cast<const sockaddr*>(&address), size, deadline)) {
    case Reach::Refused: return std::nullopt;
    case Reach::TimedOut: return true;
    case Reach::Connected: return !Answers(socket_fd.get(), deadline);
  }
  return std::nullopt;
}

std::optional<bool> AskTcp(const Entry& entry, Clock::time_point deadline) {
  const std::string host = entry.Key("host").value_or("localhost");
  const auto port = entry.Key("port");
  if (!port) return std::nullopt;
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  // A name would be looked up without any bound; only numbers and this machine are asked.
  hints.ai_flags = AI_NUMERICSERV | (host == "localhost" ? 0 : AI_NUMERICHOST);
  const std::string family = entry.Key("family").value_or("");
  hints.ai_family = family == "ipv4" ? AF_INET : family == "ipv6" ? AF_INET6 : AF_UNSPEC;
  addrinfo* found = nullptr;
  // A null host without AI_PASSIVE means the loopback addresses, so localhost needs no lookup by
  // name.
  if (getaddrinfo(host == "localhost" ? nullptr : host.c_str(), port->c_str(), &hints, &found) != 0) return std::nullopt;
  std::optional<bool> silent;
  for (addrinfo* a = found; a != nullptr && !silent; a = a->ai_next) {
    const OwnedFd socket_fd = OpenSocket(a->ai_family);
    if (!socket_fd) continue;
    switch (Connect(socket_fd.get(), a->ai_addr, a->ai_addrlen, deadline)) {
      case Reach::Refused: break;
      case Reach::TimedOut: silent = true; break;
      case Reach::Connected: silent = !Answers(socket_fd.get(), deadline); break;
    }
  }
  freeaddrinfo(found);
  return silent;
}

}  // namespace

bool MessageBusStaysSilent(const std::string& address, std::chrono::milliseconds bound) {
  const auto deadline = Clock::now() + bound;
  for (const Entry& entry : ParseAddress(address)) {
    std::optional<bool> silent;
    if (entry.transport == "unix") {
      silent = AskUnix(entry, deadline);
    } else if (entry.transport == "tcp") {
      silent = AskTcp(entry, deadline);
    } else {
      // Ends the search even if later entries could be asked, since a library trying them in order
      // would come to this one first.
      return false;
    }
    if (silent) return *silent;
  }
  return false;
}

}  // namespace platform
