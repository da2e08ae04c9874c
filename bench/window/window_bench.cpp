// SPDX-License-Identifier: MIT
// The game window with the real clock, dice and settings store, on a real display, timed
// from inside: what a roll's reveal costs the processor against how long the player
// watches it, what the same pause would cost as counted event-loop yields, and how long one
// relayout takes while the window is dragged through many sizes.
//
//   bench_window [--rolls N] [--yields N] [--storm N]
//
// Prints one key=value per line (times in milliseconds).
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "ui/main/controls.h"
#include "ui/main/form1.h"
#include "ui/main/game_controller.h"
#include <quintaro/version.h>

namespace quintaro {
namespace {

const QString kSelectLocation = QStringLiteral("Select A Location for the Roll on the Grid");

double WallMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Every thread of the process, the toolkit's own event reader included.
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Max(const std::vector<double>& v) { return v.empty() ? -1 : *std::max_element(v.begin(), v.end()); }

// The game window, with every relayout that a size change sets off timed.
class TimedForm1 final : public Form1 {
 public:
  using Form1::Form1;
  std::vector<double> layoutMs;
  bool timing = false;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    if (!timing) {
      Form1::resizeEvent(event);
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    Form1::resizeEvent(event);
    layoutMs.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
};

// Marks the moment the status panel is painted with the prompt that ends a reveal.
class PromptWatch final : public QObject {
 public:
  explicit PromptWatch(QLabel* panel) : m_panel(panel) { panel->installEventFilter(this); }
  QEventLoop loop;
  double shownWall = -1;
  double shownCpu = -1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_panel && event->type() == QEvent::Paint && shownWall < 0 &&
        m_panel->text() == kSelectLocation) {
      shownCpu = CpuMs();
      shownWall = WallMs();
      loop.quit();
    }
    return false;
  }

 private:
  QLabel* m_panel;
};

// Lets the event loop run, with nothing else to do, for a while.
void RunFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

int IntOption(int argc, char* argv[], const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == name) return std::stoi(argv[i + 1]);
  return fallback;
}

void Report(const char* key, double value) { std::printf("%s=%.6f\n", key, value); }

int Run(int argc, char* argv[]) {
  const int rolls = std::clamp(IntOption(argc, argv, "--rolls", 6), 1, 25);
  const int yields = IntOption(argc, argv, "--yields", 250'000);
  const int storm = IntOption(argc, argv, "--storm", 200);

  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName(QString::fromLatin1(build::kAppId));
  InstallControlAccessibility();

  PlatformServices platform;
  TimedForm1 window(platform.Services());
  window.show();
  if (!WaitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); },
                 10'000)) {
    std::fputs("bench_window: the window was never exposed\n", stderr);
    return 1;
  }
  RunFor(300);

  // A roll's reveal, from the command to the prompt on screen, several turns in a row.
  GameController& controller = window.controller();
  std::vector<double> revealWall;
  std::vector<double> revealCpu;
  std::vector<double> revealShare;
  for (int turn = 0; turn < rolls; ++turn) {
    PromptWatch watch(window.controls().statusPanel);
    QTimer::singleShot(10'000, &watch.loop, &QEventLoop::quit);
    const double cpu0 = CpuMs();
    const double wall0 = WallMs();
    controller.RollCommand();
    watch.loop.exec();
    if (watch.shownWall < 0) {
      std::fputs("bench_window: the reveal never ended\n", stderr);
      return 1;
    }
    const double wall = watch.shownWall - wall0;
    const double cpu = watch.shownCpu - cpu0;
    revealWall.push_back(wall);
    revealCpu.push_back(cpu);
    revealShare.push_back(100.0 * cpu / wall);
    controller.PlaceCommand(turn / 5 + 1, turn % 5 + 1);
    RunFor(100);
  }
  Report("reveal_turns", rolls);
  Report("reveal_wall_ms", Median(revealWall));
  Report("reveal_cpu_ms", Median(revealCpu));
  Report("reveal_cpu_max_ms", Max(revealCpu));
  Report("reveal_cpu_percent", Median(revealShare));
  Report("reveal_cpu_percent_max", Max(revealShare));

  // The same pause as counted yields, each one a full pass of the event loop.
  {
    const double cpu0 = CpuMs();
    const double wall0 = WallMs();
    for (int i = 0; i < yields; ++i) QCoreApplication::processEvents();
    const double wall = WallMs() - wall0;
    const double cpu = CpuMs() - cpu0;
    Report("yields", yields);
    Report("yield_pause_wall_ms", wall);
    Report("yield_pause_cpu_ms", cpu);
    Report("yield_pause_cpu_percent", wall > 0 ? 100.0 * cpu / wall : -1);
  }

  // A resize storm: the window dragged through `storm` sizes above its minimum, each size
  // waited for before the next, so that every relayout runs on a live, painted window.
  {
    const QSize base = window.size();
    window.timing = true;
    int granted = 0;
    for (int step = 0; step < storm; ++step) {
      const QSize size(base.width() + (step * 37) % 420, base.height() + (step * 53) % 330);
      window.resize(size);
      if (WaitUntil([&] { return window.size() == size; }, 500)) ++granted;
    }
    window.timing = false;
    Report("storm_steps", storm);
    Report("storm_granted", granted);
    Report("storm_layouts", static_cast<double>(window.layoutMs.size()));
    Report("layout_ms_median", Median(window.layoutMs));
    Report("layout_ms_max", Max(window.layoutMs));
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace
}  // namespace quintaro

int main(int argc, char* argv[]) { return quintaro::Run(argc, argv); }
