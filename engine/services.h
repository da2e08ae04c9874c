// SPDX-License-Identifier: MIT
// The engine's seams: what the rules need from the world (the dice generator, the clock, the
// settings store) as interfaces, and the bundle of them that the game window is given. The
// platform supplies the real ones (platform/platform.h), the tests fixed ones.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quintaro {

// The generator as the game uses it; the platform supplies the real one.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual void Reseed(unsigned seed) = 0;
  virtual float Next() = 0;  // 0 <= r < 1
};

struct LocalDateTime {
  int year = 1970;
  int month = 1;   // 1 to 12
  int day = 1;     // 1 to 31
  int hour = 0;    // 0 to 23
  int minute = 0;  // 0 to 59
  int second = 0;  // 0 to 59
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalDateTime Now() const = 0;
};

// A per-user persistent store of text values addressed by application, section and key.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // The text stored at the address, `defaultValue` when nothing is stored there, or
  // nothing at all when the store could not be read.
  virtual std::optional<std::string> ReadValue(std::string_view application,
                                               std::string_view section, std::string_view key,
                                               std::string_view defaultValue) = 0;

  // Stores the text, replacing any earlier value. False when the write failed.
  virtual bool WriteValue(std::string_view application, std::string_view section,
                          std::string_view key, std::string_view value) = 0;

  // Between BeginUpdate and EndUpdate the reads all see one state of the store, and the
  // writes are kept as one change: scores offered to the table when it was read first, a
  // table set outright (a Reset) when it was written without reading. A store used by one
  // process alone may ignore both.
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}
};

// Holds one update open for the lifetime of the object.
class StoreUpdate {
 public:
  explicit StoreUpdate(SettingsStore& store) : m_store(store) { m_store.BeginUpdate(); }
  ~StoreUpdate() { m_store.EndUpdate(); }
  StoreUpdate(const StoreUpdate&) = delete;
  StoreUpdate& operator=(const StoreUpdate&) = delete;

 private:
  SettingsStore& m_store;
};

// What the game window needs from outside: the real ones in the program, fixed ones in tests.
struct GameServices {
  RandomSource* random = nullptr;
  const Clock* clock = nullptr;
  SettingsStore* store = nullptr;
  // Each of the two pauses of a roll's reveal.
  std::chrono::milliseconds revealPause{250};
  // Ends the program at once; by default closes every window and leaves the event loop.
  std::function<void()> quit;
};

}  // namespace quintaro
