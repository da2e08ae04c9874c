// SPDX-License-Identifier: MIT
// The real clock, dice generator and settings store behind the engine's interfaces.
#pragma once

#include <QString>
#include <memory>
#include <random>

#include "engine/high_scores.h"

class QSettings;

namespace quintaro {

class SystemClock final : public Clock {
 public:
  LocalDateTime Now() const override;
};

// A standard generator reseeded at every roll. Next() never returns 1: the standard
// float distributions may round up to exactly 1.0f, which would make a die of 7.
class StdRandomSource final : public RandomSource {
 public:
  void Reseed(unsigned seed) override;
  float Next() override;

 private:
  std::mt19937 m_engine;
};

// The per-user INI file ~/.config/QTR.ini (under XDG_CONFIG_HOME when set).
class QSettingsStore final : public SettingsStore {
 public:
  QSettingsStore();                             // the user's own file
  explicit QSettingsStore(const QString& path);  // a given file, for tests and tools
  ~QSettingsStore() override;

  std::optional<std::string> ReadValue(std::string_view application, std::string_view section,
                                       std::string_view key,
                                       std::string_view defaultValue) override;
  bool WriteValue(std::string_view application, std::string_view section, std::string_view key,
                  std::string_view value) override;
  void BeginUpdate() override;
  void EndUpdate() override;

  QString FileName() const;

 private:
  struct Private;
  std::unique_ptr<Private> m_d;
};

}  // namespace quintaro
