// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <utility>
#include <vector>

namespace quintaro {

// The text of one INI file in the form QSettings reads and writes, kept as its own lines, so
// that everything the game does not change is written back byte for byte. Values are plain
// text: nothing is ever deserialised ("@Variant(...)" and "@ByteArray(...)" read as the text
// they are), and a value that QSettings would read as a list reads as its items joined by
// ", ". Groups and keys are the decoded names QSettings shows ("HighScores", "Score1").
class IniText {
 public:
  // Takes any bytes: invalid UTF-8, NUL, endless lines or nesting never fail; what cannot be
  // understood is kept as it stands and ignored.
  static IniText Parse(QByteArrayView bytes);

  // The value of `key` in `group` as text, or nothing when the file has no such key. Where
  // a key stands twice, the last one counts, as for QSettings.
  std::optional<QString> Value(QStringView group, QStringView key) const;

  // Sets the value, written so that QSettings reads back exactly `value` as a string: the key
  // line is replaced in place, or added at the end of its group, or the group is added at the
  // end of the file.
  void SetValue(QStringView group, QStringView key, QStringView value);

  // Removes every line of `group` (its header included); nothing when it is not there.
  void RemoveGroup(QStringView group);

  // The keys of `group` in file order, each once.
  QStringList Keys(QStringView group) const;

  // The whole file: untouched lines exactly as parsed, changed ones as QSettings writes them.
  QByteArray Serialize() const;

 private:
  // A key line or a header is one entry of QSettings' reading, with the whole lines it spans;
  // the text between them (comments, blank and unreadable lines) is kept as lines of its own.
  struct Line {
    Line(QByteArray text, QString group) : bytes(std::move(text)), section(std::move(group)) {}
    QByteArray bytes;     // as it stands in the file, its line end included
    QString section;      // the decoded group it belongs to with its '/', "" for General
    QString key;          // a key line's full key, as QSettings names it: section and key
    qsizetype valueFrom = -1, valueTo = -1;  // where its value stands in `bytes`; -1: no key
    bool header = false;
    QByteArray closing;   // what the file's last line needs before another line may follow
  };
  static QString Prefix(QStringView group);
  static Line KeyLine(const QString& section, QStringView key, QStringView value);
  qsizetype Find(const QString& fullKey) const;
  void InsertAfter(qsizetype at, Line line);

  std::vector<Line> m_lines;
  QByteArray m_lineEnd = "\n";
};

}  // namespace quintaro
