// SPDX-License-Identifier: MIT
// The file's text layer against the real QSettings on any bytes. The input picks a group and
// a key, then gives a value and a file: what we read of the file (the value, the group's
// keys) is what QSettings reads; the file comes back byte for byte; after we set the value QSettings reads exactly it and
// every other key as before; what QSettings writes we read back; and a second parse of what
// we wrote gives the same text.
//
// Input: one byte choosing the group (low two bits) and the key (next two), one byte of the
// value's length, the value's bytes (as UTF-8), then the file.
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

#include "platform/ini_text.h"

namespace {

using quintaro::IniText;

// A failed check names its line, so that a kept input can be read against it.
void Check(bool holds, int line = __builtin_LINE()) {
  if (holds) return;
  std::fprintf(stderr, "ini_text_fuzz: the check on line %d failed\n", line);
  std::abort();
}

QString WriteFile(const QByteArray& bytes) {
  static QTemporaryDir dir;
  static int files = 0;
  // A name of its own for every file: QSettings keeps what it read of a file by its name.
  const QString path = dir.filePath(QStringLiteral("f%1.ini").arg(++files));
  QFile file(path);
  Check(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
  return path;
}

QString FullKey(const QString& group, const QString& key) {
  return group == QStringLiteral("General") ? key : group + u'/' + key;
}

// A value as text, as the game's store read it through QSettings; nothing for a value of
// another type, which our layer keeps as its text.
std::optional<QString> AsText(const QVariant& value) {
  if (value.typeId() == QMetaType::QString) return value.toString();
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(u", ");
  return std::nullopt;
}

// Every key QSettings reads in a file, with the text it reads. A key such as "/k" or "a//b"
// is left out: QSettings lists it but looks up "k" or "a/b" when asked for it.
std::map<QString, std::optional<QString>> AllValues(const QString& path) {
  QSettings settings(path, QSettings::IniFormat);
  std::map<QString, std::optional<QString>> all;
  for (const QString& key : settings.allKeys()) {
    if (!key.isEmpty() && !key.startsWith(u'/') && !key.endsWith(u'/') &&
        !key.contains(QStringLiteral("//")))
      all[key] = AsText(settings.value(key));
  }
  return all;
}

}  // namespace

// What QSettings says of the files (types it cannot make, empty keys) is not the point here.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static const QString groups[] = {QStringLiteral("HighScores"), QStringLiteral("General"),
                                   QStringLiteral("a b"), QStringLiteral("\u00e9/x")};
  static const QString keys[] = {QStringLiteral("Score1"), QStringLiteral("User1"),
                                 QStringLiteral("k"), QStringLiteral("\u00e9 =,")};
  const QString& group = groups[data[0] & 3];
  const QString& key = keys[(data[0] >> 2) & 3];
  const std::size_t length = std::min<std::size_t>(data[1], size - 2);
  const auto* bytes = reinterpret_cast<const char*>(data + 2);
  const QString value = QString::fromUtf8(bytes, qsizetype(length));
  const QByteArray file(bytes + length, qsizetype(size - 2 - length));

  // Reading: byte for byte back, and the value QSettings reads (where it reads text).
  IniText text = IniText::Parse(file);
  Check(text.Serialize() == file);
  // QSettings, the yardstick here, deserialises "@Variant(" values itself, and one of them
  // can make it ask for gigabytes: such a file is only read by our own layer, which keeps
  // them as text.
  if (file.contains("@Variant(")) {
    (void)text.Value(group, key);
    text.SetValue(group, key, value);
    Check(IniText::Parse(text.Serialize()).Value(group, key) == value);
    return 0;
  }
  const QString before = WriteFile(file);
  const std::map<QString, std::optional<QString>> old = AllValues(before);
  const auto found = old.find(FullKey(group, key));
  if (found != old.end() && found->second) Check(text.Value(group, key) == found->second);
  if (found == old.end()) Check(!text.Value(group, key));
  {
    QSettings settings(before, QSettings::IniFormat);
    if (group != QStringLiteral("General")) settings.beginGroup(group);
    QStringList theirs = settings.childKeys(), ours = text.Keys(group);
    theirs.removeAll(QString());
    theirs.sort();
    ours.sort();
    Check(ours == theirs);
  }
  QFile::remove(before);

  // Writing: QSettings reads the value set and every other key as it stood; a new key only
  // adds text, the file's own bytes stay as they were around it.
  const bool isNew = !text.Value(group, key);
  text.SetValue(group, key, value);
  const QByteArray written = text.Serialize();
  if (isNew) {
    qsizetype same = 0;
    while (same < file.size() && file[same] == written[same]) ++same;
    Check(written.endsWith(file.sliced(same)));
  }
  Check(IniText::Parse(written).Serialize() == written);
  Check(IniText::Parse(written).Value(group, key) == value);
  const QString after = WriteFile(written);
  std::map<QString, std::optional<QString>> now = AllValues(after);
  Check(now[FullKey(group, key)] == value);
  now.erase(FullKey(group, key));
  std::map<QString, std::optional<QString>> rest = old;
  rest.erase(FullKey(group, key));
  Check(now == rest);
  QFile::remove(after);

  // What QSettings writes, we read.
  const QString fresh = WriteFile({});
  {
    QSettings settings(fresh, QSettings::IniFormat);
    settings.setValue(QStringLiteral("Other/k"), 1);
    settings.setValue(FullKey(group, key), value);
  }
  QFile readBack(fresh);
  Check(readBack.open(QIODevice::ReadOnly));
  const QByteArray itsText = readBack.readAll();
  QFile::remove(fresh);
  // Another QSettings reads its file afresh under a new name (one that wrote it answers from
  // memory); it loses a U+FEFF that starts the value's text, and then we read what it reads.
  const QString copy = WriteFile(itsText);
  const std::optional<QString> read =
      AsText(QSettings(copy, QSettings::IniFormat).value(FullKey(group, key)));
  Check(read == value || (value.contains(QChar(0xFEFF)) && read));
  Check(IniText::Parse(itsText).Value(group, key) == read);
  QFile::remove(copy);
  return 0;
}
