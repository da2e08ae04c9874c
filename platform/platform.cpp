// SPDX-License-Identifier: MIT
#include "platform.h"

#include <QDateTime>
#include <QSettings>
#include <cmath>

namespace quintaro {

LocalDateTime SystemClock::Now() const {
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

void StdRandomSource::Reseed(unsigned seed) { m_engine.seed(seed); }

float StdRandomSource::Next() {
  const float r = std::generate_canonical<float, 24>(m_engine);
  return r < 1.0f ? r : std::nextafter(1.0f, 0.0f);
}

struct QSettingsStore::Private {
  std::unique_ptr<QSettings> settings;
};

QSettingsStore::QSettingsStore() : m_d(std::make_unique<Private>()) {
  m_d->settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                              QString::fromLatin1(kStoreApplication.data(),
                                                                  qsizetype(kStoreApplication.size())));
}

QSettingsStore::QSettingsStore(const QString& path) : m_d(std::make_unique<Private>()) {
  m_d->settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

QSettingsStore::~QSettingsStore() = default;

QString QSettingsStore::FileName() const { return m_d->settings->fileName(); }

static QString Key(std::string_view section, std::string_view key) {
  return QString::fromUtf8(section.data(), qsizetype(section.size())) + QLatin1Char('/') +
         QString::fromUtf8(key.data(), qsizetype(key.size()));
}

std::optional<std::string> QSettingsStore::ReadValue(std::string_view, std::string_view section,
                                                     std::string_view key,
                                                     std::string_view defaultValue) {
  const QVariant v = m_d->settings->value(Key(section, key));
  if (!v.isValid()) return std::string(defaultValue);
  return v.toString().toStdString();
}

bool QSettingsStore::WriteValue(std::string_view, std::string_view section, std::string_view key,
                                std::string_view value) {
  m_d->settings->setValue(Key(section, key),
                          QString::fromUtf8(value.data(), qsizetype(value.size())));
  return true;
}

void QSettingsStore::BeginUpdate() { m_d->settings->sync(); }

void QSettingsStore::EndUpdate() { m_d->settings->sync(); }

}  // namespace quintaro
