// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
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
  struct Line {
    QByteArray bytes;   // the line as it stands in the file, without its line end
    QString group;      // the group it belongs to ("General" before any header)
    QString key;        // empty for headers, comments, blank and unparsed lines
    bool header = false;
  };
  std::vector<Line> m_lines;
  QByteArray m_lineEnd = "\n";
  bool m_endsWithLineEnd = true;
};

}  // namespace quintaro
