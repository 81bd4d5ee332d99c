// Times a window program from its start: until its first window is mapped, and until text is
// painted in it. Prints "map_ms painted_ms peak_rss_kib". Needs an X server on DISPLAY and no
// window manager, so that the program's own window is what gets mapped.
// --then: once painted, clicks into the middle of the window, presses KEYS (xdotool names) and
// times until the CLIPBOARD has an owner, printed as a fourth figure: select all and copy.
// --exit: no window expected; times the program until it ends, printed as painted_ms, its
// standard output going to /dev/null.
// Usage: window_timing [--stdin FILE] [--then KEYS | --exit] -- PROGRAM [ARGS...]
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// True once text shows in the upper left part of the window (clear of scroll bars and
// buttons): dark pixels beside light ones. Before its first paint a window is all black, and
// an empty view all white.
bool TextPainted(xcb_connection_t* c, xcb_window_t window) {
  auto geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  if (geometry == nullptr) return false;
  const int width = geometry->width, height = geometry->height;
  free(geometry);
  if (width < 16 || height < 16) return false;
  auto image = xcb_get_image_reply(
      c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 4, 4, static_cast<uint16_t>(width * 3 / 5),
                       static_cast<uint16_t>(height * 2 / 5), ~0u),
      nullptr);
  if (image == nullptr) return false;
  const uint8_t* pixels = xcb_get_image_data(image);
  const int length = xcb_get_image_data_length(image);
  bool dark = false, light = false;
  for (int i = 0; i + 3 < length && !(dark && light); i += 4) {
    dark = dark || (pixels[i] < 0x60 && pixels[i + 1] < 0x60 && pixels[i + 2] < 0x60);
    light = light || (pixels[i] > 0xe0 && pixels[i + 1] > 0xe0 && pixels[i + 2] > 0xe0);
  }
  free(image);
  return dark && light;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  auto reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name),
                                     nullptr);
  xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  free(reply);
  return atom;
}

bool HasOwner(xcb_connection_t* c, xcb_atom_t selection) {
  auto reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
  bool owned = reply != nullptr && reply->owner != XCB_WINDOW_NONE;
  free(reply);
  return owned;
}

// Starts xdotool: a click into the middle of window, then keys.
pid_t ClickAndPress(xcb_connection_t* c, xcb_window_t window, const std::string& keys) {
  auto geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  auto root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  auto at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
  const int x = (at ? at->dst_x : 0) + (geometry ? geometry->width / 2 : 0);
  const int y = (at ? at->dst_y : 0) + (geometry ? geometry->height / 2 : 0);
  free(geometry);
  free(at);
  std::vector<std::string> args = {"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click",
                                   "1",       "key"};
  for (size_t start = 0; start < keys.size();) {
    size_t end = keys.find(' ', start);
    if (end == std::string::npos) end = keys.size();
    if (end > start) args.push_back(keys.substr(start, end - start));
    start = end + 1;
  }
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  const char* stdin_file = "/dev/null";
  std::string then_keys;
  bool until_exit = false;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--stdin") == 0 && i + 1 < argc) stdin_file = argv[++i];
    if (std::strcmp(argv[i], "--then") == 0 && i + 1 < argc) then_keys = argv[++i];
    if (std::strcmp(argv[i], "--exit") == 0) until_exit = true;
  }
  if (i + 1 >= argc) {
    std::fprintf(stderr, "usage: window_timing [--stdin FILE] [--then KEYS | --exit] -- PROGRAM [ARGS...]\n");
    return 2;
  }
  char** program = argv + i + 1;

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return 2;
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);

  int out[2];
  if (pipe(out) != 0) return 2;
  std::signal(SIGPIPE, SIG_IGN);
  const auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(stdin_file, O_RDONLY);
    dup2(in, 0);
    // A program without a window may write its report: what it costs to read it is not its own.
    dup2(until_exit ? open("/dev/null", O_WRONLY) : out[1], 1);
    close(out[0]);
    execvp(program[0], program);
    _exit(127);
  }
  close(out[1]);

  if (until_exit) {
    char buffer[1 << 16];
    while (read(out[0], buffer, sizeof buffer) > 0) {
    }
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    std::printf("-1 %.1f %ld\n", MsSince(start), usage.ru_maxrss);
    return 0;
  }

  double map_ms = -1, idle_ms = -1;
  xcb_window_t window = XCB_WINDOW_NONE;
  char sink[1 << 16];
  while (idle_ms < 0 && MsSince(start) < 60000) {
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {out[0], POLLIN, 0}};
    poll(fds, 2, 2);
    // Keep the program's standard output flowing so it never blocks on a full pipe.
    if (fds[1].revents & POLLIN) (void)!read(out[0], sink, sizeof sink);
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && window == XCB_WINDOW_NONE) {
        auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
        if (!map->override_redirect) {
          window = map->window;
          map_ms = MsSince(start);
        }
      }
      free(event);
    }
    if (window != XCB_WINDOW_NONE && TextPainted(c, window)) idle_ms = MsSince(start);
  }
  double then_ms = -1;
  if (idle_ms >= 0 && !then_keys.empty()) {
    const xcb_atom_t clipboard = Atom(c, "CLIPBOARD");
    const auto keys_start = Clock::now();
    pid_t keys = ClickAndPress(c, window, then_keys);
    while (then_ms < 0 && MsSince(keys_start) < 60000) {
      pollfd fds[1] = {{out[0], POLLIN, 0}};
      poll(fds, 1, 1);
      if (fds[0].revents & POLLIN) (void)!read(out[0], sink, sizeof sink);
      if (HasOwner(c, clipboard)) then_ms = MsSince(keys_start);
    }
    waitpid(keys, nullptr, 0);
  }
  kill(pid, SIGTERM);
  int status = 0;
  rusage usage {};
  wait4(pid, &status, 0, &usage);
  if (then_keys.empty()) {
    std::printf("%.1f %.1f %ld\n", map_ms, idle_ms, usage.ru_maxrss);
  } else {
    std::printf("%.1f %.1f %ld %.1f\n", map_ms, idle_ms, usage.ru_maxrss, then_ms);
  }
  xcb_disconnect(c);
  return map_ms < 0 || idle_ms < 0 ? 1 : 0;
}
