// SPDX-License-Identifier: MIT
#include "platform/platform.h"

#include <QDateTime>
#include <cmath>
#include <limits>

namespace quintaro {

LocalDateTime SystemClock::Now() const {
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

float KeepBelowOne(float r) {
  if (r >= 0.0f && r < 1.0f) return r;
  if (r >= 1.0f) return std::nextafter(1.0f, 0.0f);
  return 0.0f;
}

void StdRandomSource::Reseed(unsigned seed) { m_engine.seed(seed); }

float StdRandomSource::Next() {
  return KeepBelowOne(
      std::generate_canonical<float, std::numeric_limits<float>::digits>(m_engine));
}

}  // namespace quintaro
