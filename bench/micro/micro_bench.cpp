// SPDX-License-Identifier: MIT
// The engine's hot operations and the pure layout, timed with Google Benchmark.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/hand.h"
#include "engine/high_scores.h"
#include "engine/scoring.h"
#include "platform/platform.h"
#include "ui/main/layout.h"

namespace quintaro {
namespace {

// Full boards of two-dice sums, drawn with the dice's own odds, as a finished game has them.
std::vector<Board> RandomFullBoards(std::size_t count) {
  std::mt19937 engine(20240307);
  std::uniform_int_distribution<int> die(1, 6);
  std::vector<Board> boards(count);
  for (Board& board : boards)
    for (int r = 1; r <= kBoardSize; ++r)
      for (int c = 1; c <= kBoardSize; ++c)
        board.Set(r, c, static_cast<std::int16_t>(die(engine) + die(engine)));
  return boards;
}

void BM_ScoreBoard_RandomFull(benchmark::State& state) {
  const std::vector<Board> boards = RandomFullBoards(4096);
  std::size_t i = 0;
  for (auto _ : state) {
    ScoreSheet sheet = ScoreBoard(boards[i]);
    benchmark::DoNotOptimize(sheet);
    i = (i + 1) % boards.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScoreBoard_RandomFull);

// Outer sizes in twips from below the minimum (forced up) to a large desktop window.
void BM_ComputeMainWindowLayout(benchmark::State& state) {
  std::vector<std::array<double, 2>> sizes;
  for (int i = 0; i < 64; ++i)
    sizes.push_back({5000.0 + 331.0 * i, 7000.0 + 227.0 * ((i * 7) % 64)});
  std::size_t i = 0;
  for (auto _ : state) {
    MainWindowLayout layout = ComputeMainWindowLayout(sizes[i][0], sizes[i][1]);
    benchmark::DoNotOptimize(layout);
    i = (i + 1) % sizes.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComputeMainWindowLayout);

class FixedClock final : public Clock {
 public:
  LocalDateTime Now() const override { return {2024, 3, 7, 9, 5, 0}; }
};

// The end of a game with the real store on disk, as the window's thread pays for it: read the
// table, take the lock, read it again, write the whole text through QSaveFile with fsync and
// rename it into place. Totals cycle so that some enter and some do not. The folder is
// QUINTARO_BENCH_DIR when set (to time the disk the player's table is on), else a temporary
// one. Reported with the median and the 99th percentile of single calls.
void BM_RecordRoundScore_IniScoreStore(benchmark::State& state) {
  const QByteArray base = qgetenv("QUINTARO_BENCH_DIR");
  QTemporaryDir dir(base.isEmpty() ? QDir::tempPath() + QStringLiteral("/bench-XXXXXX")
                                   : QString::fromLocal8Bit(base) + QStringLiteral("/bench-XXXXXX"));
  if (!dir.isValid()) {
    state.SkipWithError("no temporary directory");
    return;
  }
  IniScoreStore store(dir.filePath(QStringLiteral("QTR.ini")));
  const FixedClock clock;
  HighScoreTable table;
  std::int16_t total = 0;
  std::vector<double> calls;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(RecordRoundScore(table, store, clock, total));
    calls.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    total = static_cast<std::int16_t>((total + 37) % 501);
  }
  state.SetItemsProcessed(state.iterations());
  std::sort(calls.begin(), calls.end());
  if (!calls.empty()) {
    state.counters["p50_us"] = calls[calls.size() / 2];
    state.counters["p99_us"] = calls[std::min(calls.size() - 1, calls.size() * 99 / 100)];
  }
}
// Wall time: most of a call is the fsync.
BENCHMARK(BM_RecordRoundScore_IniScoreStore)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace quintaro

int main(int argc, char* argv[]) {
  // Qt's file handling wants an application object for its locale.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
