// SPDX-License-Identifier: MIT
// Starts a program under the X server and watches it from outside, as the player's desktop
// would: when its main window is mapped, when that window first shows its picture, how
// much memory and how many shared libraries it then holds, and what it does while nobody
// touches it. Nothing here talks to the program; it only reads the X server and /proc.
//
//   bench_start_probe [--settle S] [--idle S] [--probe X,Y] [--colour RRGGBB]
//                     [--timeout S] -- program [arguments]
//
// Prints one key=value per line: map_ms, paint_ms (-1 when the probe pixel never took the
// colour), rss_kb, hwm_kb, libraries, threads, idle_ticks, idle_switches.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quintaro {
namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  double settleSeconds = 2.0;
  double idleSeconds = 10.0;
  double timeoutSeconds = 30.0;
  int probeX = 400;
  int probeY = 300;
  std::uint32_t colour = 0x008000;
  std::vector<char*> command;
};

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "bench_start_probe: %s\n", why.c_str());
  std::exit(2);
}

Options ParseOptions(int argc, char* argv[]) {
  Options o;
  int i = 1;
  auto value = [&](const char* name) -> std::string {
    if (i + 1 >= argc) Fail(std::string(name) + " needs a value");
    return argv[++i];
  };
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      for (++i; i < argc; ++i) o.command.push_back(argv[i]);
      break;
    }
    if (arg == "--settle") {
      o.settleSeconds = std::stod(value("--settle"));
    } else if (arg == "--idle") {
      o.idleSeconds = std::stod(value("--idle"));
    } else if (arg == "--timeout") {
      o.timeoutSeconds = std::stod(value("--timeout"));
    } else if (arg == "--probe") {
      const std::string xy = value("--probe");
      if (std::sscanf(xy.c_str(), "%d,%d", &o.probeX, &o.probeY) != 2) Fail("--probe X,Y");
    } else if (arg == "--colour") {
      o.colour = static_cast<std::uint32_t>(std::stoul(value("--colour"), nullptr, 16));
    } else {
      Fail("unknown argument " + arg);
    }
  }
  if (o.command.empty()) Fail("no program given after --");
  o.command.push_back(nullptr);
  return o;
}

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPtr<Reply> Own(Reply* reply) {
  return ReplyPtr<Reply>(reply, &std::free);
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  auto reply = Own(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The pid a window's owner published, or -1.
long WindowPid(xcb_connection_t* c, xcb_window_t window, xcb_atom_t pidAtom) {
  auto reply = Own(xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
  if (!reply || xcb_get_property_value_length(reply.get()) < 4) return -1;
  return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

// The colour of one pixel of a viewable window, 0xRRGGBB, or -1 when it cannot be read.
long Pixel(xcb_connection_t* c, xcb_window_t window, int x, int y) {
  auto reply = Own(xcb_get_image_reply(
      c,
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(x),
                    static_cast<std::int16_t>(y), 1, 1, ~0u),
      nullptr));
  if (!reply || xcb_get_image_data_length(reply.get()) < 3) return -1;
  const std::uint8_t* p = xcb_get_image_data(reply.get());
  // 24-bit visuals come as B, G, R (and a pad byte) on every little-endian server.
  return (long{p[2]} << 16) | (long{p[1]} << 8) | long{p[0]};
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

long StatusField(const std::string& status, const std::string& field) {
  const auto at = status.find(field + ":");
  if (at == std::string::npos) return -1;
  return std::strtol(status.c_str() + at + field.size() + 1, nullptr, 10);
}

// Every distinct shared object in the address space.
int CountLibraries(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> libraries;
  std::string line;
  while (std::getline(maps, line)) {
    const auto slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    const std::string name = path.substr(path.rfind('/') + 1);
    const auto so = name.find(".so");
    if (so != std::string::npos && (so + 3 == name.size() || name[so + 3] == '.'))
      libraries.insert(path);
  }
  return static_cast<int>(libraries.size());
}

struct Activity {
  long ticks = 0;     // utime + stime, in clock ticks
  long switches = 0;  // voluntary + involuntary context switches
  int threads = 0;
};

Activity ReadActivity(pid_t pid) {
  Activity a;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    const std::string stat = ReadFile(task.path() / "stat");
    // The command name may hold blanks and parentheses: fields are counted after the last ')'.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int n = 3; fields >> field; ++n) {
      if (n == 14) utime = std::stol(field);
      if (n == 15) {
        stime = std::stol(field);
        break;
      }
    }
    const std::string status = ReadFile(task.path() / "status");
    a.ticks += utime + stime;
    a.switches += StatusField(status, "voluntary_ctxt_switches") +
                  StatusField(status, "nonvoluntary_ctxt_switches");
    ++a.threads;
  }
  return a;
}

void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

int Run(const Options& o) {
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(c)) Fail("cannot reach the X server named by DISPLAY");
  fcntl(xcb_get_file_descriptor(c), F_SETFD, FD_CLOEXEC);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
  const xcb_window_t root = screens.data->root;
  const xcb_atom_t pidAtom = Atom(c, "_NET_WM_PID");

  // Listening before the program exists, so its map cannot slip by unseen.
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  if (auto* error = xcb_request_check(
          c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask))) {
    std::free(error);
    Fail("cannot listen on the root window");
  }

  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) Fail("fork failed");
  if (pid == 0) {
    execvp(o.command[0], o.command.data());
    std::fprintf(stderr, "bench_start_probe: cannot run %s\n", o.command[0]);
    _exit(127);
  }

  const auto deadline = start + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(o.timeoutSeconds));
  xcb_window_t window = XCB_WINDOW_NONE;
  double mapMs = -1;
  std::vector<xcb_window_t> strangers;
  while (window == XCB_WINDOW_NONE) {
    if (Clock::now() > deadline) {
      Stop(pid);
      Fail("the program mapped no window in time");
    }
    if (waitpid(pid, nullptr, WNOHANG) == pid) Fail("the program ended before mapping a window");
    xcb_generic_event_t* event = xcb_poll_for_event(c);
    if (!event) {
      pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
      poll(&fd, 1, 50);
      continue;
    }
    const Clock::time_point seen = Clock::now();
    if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
      const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
      // Menus and tooltips bypass the window manager; the main window does not.
      if (map->event == root && !map->override_redirect &&
          WindowPid(c, map->window, pidAtom) == pid) {
        window = map->window;
        mapMs = std::chrono::duration<double, std::milli>(seen - start).count();
      }
    }
    std::free(event);
  }

  // The first paint: the moment the probe pixel of the client area shows its colour. Before
  // that the window shows whatever was beneath it.
  double paintMs = -1;
  const auto paintDeadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < paintDeadline) {
    if (Pixel(c, window, o.probeX, o.probeY) == static_cast<long>(o.colour)) {
      paintMs = MillisecondsSince(start);
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }

  const auto settled = start + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double, std::milli>(mapMs) +
                                   std::chrono::duration<double>(o.settleSeconds));
  std::this_thread::sleep_until(settled);
  const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
  const long rss = StatusField(status, "VmRSS");
  const long hwm = StatusField(status, "VmHWM");
  const int libraries = CountLibraries(pid);

  const Activity before = ReadActivity(pid);
  std::this_thread::sleep_for(std::chrono::duration<double>(o.idleSeconds));
  const Activity after = ReadActivity(pid);
  while (xcb_generic_event_t* event = xcb_poll_for_event(c)) std::free(event);

  const bool alive = waitpid(pid, nullptr, WNOHANG) == 0;
  if (alive) Stop(pid);
  xcb_disconnect(c);
  if (!alive) Fail("the program ended while it was watched");

  std::printf("map_ms=%.3f\npaint_ms=%.3f\nrss_kb=%ld\nhwm_kb=%ld\nlibraries=%d\nthreads=%d\n"
              "idle_ticks=%ld\nidle_switches=%ld\n",
              mapMs, paintMs, rss, hwm, libraries, after.threads, after.ticks - before.ticks,
              after.switches - before.switches);
  return 0;
}

}  // namespace
}  // namespace quintaro

int main(int argc, char* argv[]) { return quintaro::Run(quintaro::ParseOptions(argc, argv)); }
