// SPDX-License-Identifier: MIT
#include "platform/platform.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <array>

namespace quintaro {

LocalDateTime SystemClock::Now() const {
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

namespace {

constexpr int kStateWords = 8;  // 256 bits of start-up state

}  // namespace

// QRandomGenerator::system() rather than std::random_device: Qt promises the operating
// system's own entropy source (getrandom on Linux) on every platform, while the standard
// allows random_device to be a fixed sequence where no entropy source is known.
StdRandomSource::StdRandomSource() {
  std::array<std::uint32_t, kStateWords> words;
  QRandomGenerator::system()->fillRange(words.data(), words.size());
  std::seed_seq seq(words.begin(), words.end());
  m_engine.seed(seq);
}

StdRandomSource::StdRandomSource(std::uint64_t startSeed) {
  std::seed_seq seq{static_cast<std::uint32_t>(startSeed), static_cast<std::uint32_t>(startSeed >> 32)};
  m_engine.seed(seq);
}

void StdRandomSource::Reseed(unsigned seed) {
  // The new state is a hash of words drawn from the current one and of the seed: the same
  // second twice in a row gives two different states, and no second maps to a fixed one.
  std::array<std::uint32_t, kStateWords + 1> words;
  for (int i = 0; i < kStateWords; ++i) words[i] = m_engine();
  words[kStateWords] = seed;
  std::seed_seq seq(words.begin(), words.end());
  m_engine.seed(seq);
}

float StdRandomSource::Next() {
  return static_cast<float>(m_engine() >> 8) * 0x1p-24f;
}

}  // namespace quintaro
