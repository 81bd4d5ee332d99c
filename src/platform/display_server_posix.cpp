#include "platform/display_server.h"

#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace platform {
namespace {

constexpr uint32_t kMaxPropertyWords = 1024;

// The child's side: connects as the GUI library will, then writes "1" and the AT_SPI_BUS
// property when the server is usable; writes nothing otherwise. A usable connection is kept
// open until the parent closes its end of out (or ends).
void TellXServer(const std::string& display, int out) {
  int screen_number = 0;
  xcb_connection_t* connection = xcb_connect(display.c_str(), &screen_number);
  if (xcb_connection_has_error(connection)) return;
  const xcb_setup_t* setup = xcb_get_setup(connection);
  if (screen_number < 0 || screen_number >= xcb_setup_roots_length(setup)) return;
  auto screen = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&screen);
  std::string answer = "1";
  static const char kName[] = "AT_SPI_BUS";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof kName - 1, kName), nullptr);
  if (atom != nullptr && atom->atom != XCB_ATOM_NONE) {
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, screen.data->root, atom->atom, XCB_ATOM_STRING, 0, kMaxPropertyWords),
        nullptr);
    if (property != nullptr && property->type == XCB_ATOM_STRING && property->format == 8) {
      answer.append(static_cast<const char*>(xcb_get_property_value(property)),
                    static_cast<size_t>(xcb_get_property_value_length(property)));
    }
    std::free(property);
  }
  std::free(atom);
  size_t done = 0;
  while (done < answer.size()) {
    const ssize_t n = write(out, answer.data() + done, answer.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
  // The answer is complete; the connection stays until the parent lets go.
  shutdown(out, SHUT_WR);
  char ignored;
  while (read(out, &ignored, 1) != 0 && errno == EINTR) {
  }
}

// Done or stuck, the child goes now.
void EndChild(pid_t child) {
  kill(child, SIGKILL);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Everything fd delivers until its writer closes it or the deadline passes (nothing then), or
// until enough bytes have come.
std::string ReadUntilEnd(int fd, std::chrono::steady_clock::time_point deadline, size_t enough = SIZE_MAX) {
  std::string text;
  char block[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd waiter{fd, POLLIN, 0};
    const int ready = poll(&waiter, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return {};
    const ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {};
    if (n == 0) return text;
    text.append(block, static_cast<size_t>(n));
    if (text.size() >= enough) return text;
  }
}

}  // namespace

XServerHold& XServerHold::operator=(XServerHold&& other) noexcept {
  if (this != &other) {
    Release();
    child_ = other.child_;
    other.child_ = -1;
    line_ = std::move(other.line_);
  }
  return *this;
}

void XServerHold::Release() noexcept {
  line_.Reset();
  if (child_ > 0) EndChild(child_);
  child_ = -1;
}

XServerAnswer AskXServer(const std::string& display, std::chrono::milliseconds bound) {
  if (display.empty()) return {};
  // The window's start asks twice (is there a display; which accessibility bus does it name).
  static std::string last_display;
  static std::string last_bus;
  if (!last_display.empty() && display == last_display) return {true, last_bus, {}};
  const auto deadline = std::chrono::steady_clock::now() + bound;
  // Both ways: the answer comes up it, and closing this end lets the child go.
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return {};
  OwnedFd ours(ends[0]);
  OwnedFd theirs(ends[1]);
  const pid_t child = fork();
  if (child < 0) return {};
  if (child == 0) {
    ours.Release();
    close(ends[0]);
    TellXServer(display, ends[1]);
    _exit(0);
  }
  theirs.Reset();
  const std::string answer = ReadUntilEnd(ours.get(), deadline);
  if (answer.empty() || answer[0] != '1') {
    ours.Reset();
    EndChild(child);
    return {};
  }
  last_display = display;
  last_bus = answer.substr(1);
  return {true, last_bus, XServerHold(child, std::move(ours))};
}

bool WaylandCompositorAnswers(const std::string& name, const std::string& runtime_dir,
                              std::chrono::milliseconds bound) {
  if (name.empty()) return false;
  std::string path = name;
  if (path[0] != '/') {
    if (runtime_dir.empty()) return false;
    path = runtime_dir + "/" + path;
  }
  sockaddr_un address {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  path.copy(address.sun_path, path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (ok) {
    // wl_display.sync (object 1, request 0, 12 bytes) with callback object 2: a live
    // compositor answers with the callback's done event at once.
    const uint32_t sync[3] = {1, 12u << 16, 2};
    ok = send(fd, sync, sizeof sync, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof sync);
    if (ok) ok = !ReadUntilEnd(fd, std::chrono::steady_clock::now() + bound, 1).empty();
  }
  close(fd);
  return ok;
}

// Asked for by name in the copy already loaded, so that nothing is loaded for it.
void QuietLostXConnection() {
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (x11 == nullptr) return;
  using Handler = int (*)(void* display);
  using SetHandler = Handler (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetIOErrorHandler"))) {
    set([](void*) -> int { std::exit(1); });
  }
  dlclose(x11);  // drops only the reference taken here
}

}  // namespace platform
