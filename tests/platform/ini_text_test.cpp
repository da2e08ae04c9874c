// SPDX-License-Identifier: MIT
// The file's own text layer against the real QSettings: each reads what the other writes, the
// lines nobody changed stay byte for byte, and no file, however hostile, brings it down.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

#include "platform/ini_text.h"

namespace quintaro {
namespace {

// Checks IniText by running the same bytes through it and through QSettings. A test parses bytes,
// reads or sets a value and serialises; Write puts the bytes in a file and QtValue reads that file
// with a new QSettings, whose answer is compared with IniText's or with the expected text. The
// tests share only the fixture's folder and file counter, and GoogleTest builds a new fixture for
// each test, so no test sees another's files.
class IniTextTest : public ::testing::Test {
 protected:
  // A file name of its own for every file: QSettings keeps what it read of a file by name.
  QString Write(const QByteArray& bytes) {
    const QString path = m_dir.filePath(QStringLiteral("t%1.ini").arg(++m_files));
    // The QFile closes when Write returns, which flushes the bytes; a QSettings opened on the
    // returned path then finds the whole file.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  // What QSettings reads as text, as the game's store read it before: a string, or a list's
  // items joined by ", "; nothing for a missing key or a value of another type.
  static std::optional<QString> QtValue(const QString& path, const QString& group,
                                        const QString& key) {
    QSettings settings(path, QSettings::IniFormat);
    // QSettings names the keys of [General] without a group. "General/Score1" would mean a group
    // written as [%General] instead, so the prefix is left off here.
    const QVariant value =
        settings.value(group == QStringLiteral("General") ? key : group + u'/' + key);
    if (value.typeId() == QMetaType::QString) return value.toString();
    // An unquoted comma makes QSettings return a list: "1, 2 ,3" arrives as three items and leaves
    // here as "1, 2, 3". A missing key gives an invalid QVariant, which matches neither type and
    // falls through to nullopt.
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(u", ");
    return std::nullopt;
  }
  QTemporaryDir m_dir;
  int m_files = 0;
};

const QString kGroup = QStringLiteral("HighScores");
const QString kKey = QStringLiteral("Score1");

// Values a stamp may hold, each a way a careless INI writer or reader goes wrong.
const std::vector<QString> kValues = {
    QString(), QStringLiteral("120"), QStringLiteral("a, b"), QStringLiteral("1,2,3"),
    QStringLiteral(" leading"), QStringLiteral("trailing "), QStringLiteral("semi;colon"),
    QStringLiteral(";first"), QStringLiteral("say \"hi\""), QStringLiteral("\""),
    QStringLiteral("back\\slash\\"), QStringLiteral("two\nlines\r\n"), QStringLiteral("tab\t"),
    QStringLiteral("Grüße 日本 😀"), QStringLiteral("@first"), QStringLiteral("@@twice"),
    QStringLiteral("@Variant(x)"), QStringLiteral("@ByteArray(ab)"), QStringLiteral("@String(s)"),
    QStringLiteral("eq=uals"), QString::fromUtf16(u"nul\0" u"0a\0", 7),
    QString::fromUtf16(u"\x01" u"1f\x7f", 4), QStringLiteral("%41 %U0041"),
    QStringLiteral("[HighScores]"), QStringLiteral("\\x41\\0"), QStringLiteral("  "),
    QString::fromUtf16(u"\xfeff" u"bom\xfeff", 5),
};

TEST_F(IniTextTest, QSettingsReadsBackWhatItWrites) {
  // HighScores stands last and has no Score1, and there is no General group or key outside a
  // group. Whatever group a case sets, the new text can therefore only follow these bytes, which
  // the startsWith check below relies on.
  const QByteArray start = "; a comment\n[Other]\nk=1\n\n[HighScores]\nScore2=5\n";
  for (const QString& group :
       {kGroup, QStringLiteral("General"), QStringLiteral("Neue Gruppe/ü")}) {
    for (const QString& value : kValues) {
      SCOPED_TRACE((group + QStringLiteral(" = ") + value).toStdString());
      IniText text = IniText::Parse(start);
      text.SetValue(group, kKey, value);
      // QString treats null and empty as equal, so the first value, QString(), matches an empty
      // text; a missing key would be nullopt and fail.
      EXPECT_EQ(text.Value(group, kKey), value);
      const QByteArray bytes = text.Serialize();
      EXPECT_EQ(QtValue(Write(bytes), group, kKey), value) << bytes.toStdString();
      EXPECT_EQ(IniText::Parse(bytes).Value(group, kKey), value);
      EXPECT_TRUE(bytes.startsWith(start)) << bytes.toStdString();
    }
  }
}

TEST_F(IniTextTest, ReadsWhatQSettingsWrites) {
  // The third group and the second key hold a space, a slash, a percent sign, a comma, an equals
  // sign and letters outside ASCII, so names have to survive escaping as well as values.
  for (const QString& group : {kGroup, QStringLiteral("General"), QStringLiteral("a b/ü%")}) {
    for (const QString& key : {kKey, QStringLiteral("Grüße, Welt=1")}) {
      for (const QString& value : kValues) {
        SCOPED_TRACE((group + u'/' + key + QStringLiteral(" = ") + value).toStdString());
        const QString path = Write({});
        {
          // The inner scope matters: QSettings writes its changes to disk at the latest when it is
          // destroyed, and the file is read right after.
          QSettings settings(path, QSettings::IniFormat);
          // A second group in the file, so that the Keys check below also shows that keys of other
          // groups are left out.
          settings.setValue(QStringLiteral("Other/k"), 1);
          settings.setValue(group == QStringLiteral("General") ? key : group + u'/' + key, value);
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const IniText text = IniText::Parse(bytes);
        // QSettings itself loses a U+FEFF that starts a value's text; we read what another
        // QSettings reads of the file (the one that wrote it would answer from memory).
        EXPECT_EQ(text.Value(group, key), QtValue(Write(bytes), group, key));
        if (!value.startsWith(QChar(0xFEFF))) {
          EXPECT_EQ(text.Value(group, key), value);
        }
        EXPECT_EQ(text.Keys(group), QStringList{key});
      }
    }
  }
}

// Hand-written files as players and other programs leave them: what we read is what QSettings
// reads, and a value of another type ("@Variant", "@ByteArray") is its own text.
TEST_F(IniTextTest, ReadsHandWrittenFilesAsQSettingsDoes) {
  struct Case {
    QByteArray file;
    QString group, key;
    // nullopt means that the key must not be found, which differs from a key with an empty value.
    std::optional<QString> value;
  };
  const QString general = QStringLiteral("General");
  // Some rules these cases pin down: of repeated keys the last counts (1, 2, then 3 in a reopened
  // group gives 3); "\101" is octal for A, while the unknown escape "\q" vanishes; a quote left
  // open swallows the lines after it, so the Score2 below it is not found. The case with a raw
  // zero byte passes its length, 24, because a QByteArray made from a plain literal would end at
  // that byte.
  const std::vector<Case> cases = {
      {"[HighScores]\nScore1=\"a, b\"\n", kGroup, kKey, QStringLiteral("a, b")},
      {"[HighScores]\nScore1 = 1, 2 ,3\n", kGroup, kKey, QStringLiteral("1, 2, 3")},
      {"[HighScores]\nScore1=  x  ; comment\n", kGroup, kKey, QStringLiteral("x")},
      {"[HighScores]\nScore1=\" x \"y\n", kGroup, kKey, QStringLiteral(" x y")},
      {"[HighScores]\nScore1=\\x41\\x20AC\\t\\0\\101\\q\\a\n", kGroup, kKey,
       QString::fromUtf16(u"A\x20ac\t\0A\a", 6)},
      {"[HighScores]\nScore1=@@x\n", kGroup, kKey, QStringLiteral("@x")},
      {"[HighScores]\nScore1=@String(s)\n", kGroup, kKey, QStringLiteral("s")},
      {"[HighScores]\nScore1=a\\\n b\n", kGroup, kKey, QStringLiteral("a b")},
      {"[HighScores]\nScore1=\"a\nb\"\n", kGroup, kKey, QStringLiteral("a\nb")},
      {"[HighScores]\r\nScore1=crlf\r\nScore2=x\r\n", kGroup, kKey, QStringLiteral("crlf")},
      {"[HighScores]\rScore1=cr\rScore2=x", kGroup, kKey, QStringLiteral("cr")},
      {"[HighScores]\nScore1=1\nScore1=2\n[Other]\n[HighScores]\nScore1=3\n", kGroup, kKey,
       QStringLiteral("3")},
      // QSettings takes the groups in the order of their names: the later name counts.
      {"[HighScores]\nScore1=group\n[General]\nHighScores\\Score1=root\n", kGroup, kKey,
       QStringLiteral("group")},
      {"[ %48igh%U0053cores ]\n%53core1=coded\n", kGroup, kKey, QStringLiteral("coded")},
      {"[Gr%C3%BC%C3%9Fe]\nScore1=x\n[Grüße]\nk\xc3\xa9y=\xc3\xa9t\xc3\xa9\n",
       QStringLiteral("Grüße"), QStringLiteral("kéy"), QStringLiteral("été")},
      {"\xef\xbb\xbfScore1=root\n[HighScores]\n", general, kKey, QStringLiteral("root")},
      {"[General]\nScore1=root\n", general, kKey, QStringLiteral("root")},
      {"[%General]\nScore1=group\n", general, kKey, std::nullopt},
      {"[HighScores]\n;Score1=1\nScore1\n", kGroup, kKey, std::nullopt},
      {"[HighScores]\nScore1=\xff\xc3\\t\xa9\n", kGroup, kKey, QStringLiteral("\uFFFD\té")},
      {"[HighScores]\nScore1=\"\xf0\x9f,\x98\x80\"\n", kGroup, kKey,
       QStringLiteral("\uFFFD\uFFFD\uFFFD")},
      {QByteArray("[HighScores]\nScore1=a\0b\n", 24), kGroup, kKey,
       QString::fromUtf16(u"a\0b", 3)},
      {"[HighScores]\nScore1=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\0\\x1)\n", kGroup, kKey,
       QStringLiteral("@Variant(\0\0\0\x02\0\0\0\0\x01)")},
      {"[HighScores]\nScore1=@ByteArray(\xc3\xa9)\n", kGroup, kKey,
       QStringLiteral("@ByteArray(é)")},
      {"[HighScores]\nScore1=\"open\n[HighScores]\nScore2=x\n", kGroup, QStringLiteral("Score2"),
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    const IniText text = IniText::Parse(c.file);
    EXPECT_EQ(text.Value(c.group, c.key), c.value);
    // QSettings turns these two forms into other types, for which QtValue gives nullopt, while
    // IniText keeps their text; only the expected value can be compared.
    if (!c.file.contains("@Variant") && !c.file.contains("@ByteArray")) {
      EXPECT_EQ(QtValue(Write(c.file), c.group, c.key), c.value);
    }
    EXPECT_EQ(text.Serialize(), c.file);
  }
}

TEST_F(IniTextTest, ChangesOnlyTheLinesItSets) {
  struct Case {
    QByteArray before;
    QString group, key;
    QByteArray after;
  };
  // A new group after an unfinished last line first has to end that line. An open quote gets its
  // closing quote, or the new lines would become part of x. After a trailing backslash one line
  // break is used up as a continuation, so outside quotes a second one follows, and inside quotes
  // the closing quote comes on the next line, where the backslash cannot escape it. Added lines
  // take the file's own ending, "\r\n" in "[A]\r\nx=1", and a replaced value keeps the ending its
  // line had.
  const std::vector<Case> cases = {
      {"; mine\n[A]\nx = \"old\" ; note\n\n[HighScores]\nScore1=1\r\nUser1=\xff\x01\n", kGroup,
       QStringLiteral("Score1"),
       "; mine\n[A]\nx = \"old\" ; note\n\n[HighScores]\nScore1=v\r\nUser1=\xff\x01\n"},
      {"[HighScores]\nScore1=1\n\n[B]\n", kGroup, QStringLiteral("Score2"),
       "[HighScores]\nScore1=1\nScore2=v\n\n[B]\n"},
      {"[A]\r\nx=1", kGroup, kKey, "[A]\r\nx=1\r\n[HighScores]\r\nScore1=v\r\n"},
      {"[A]\rx=1\r", QStringLiteral("A"), QStringLiteral("x"), "[A]\rx=v\r"},
      {"[A]\nx=\"a\nb\"\ny=2", QStringLiteral("A"), QStringLiteral("x"), "[A]\nx=v\ny=2"},
      {"x=1\n[A]\n", QStringLiteral("General"), QStringLiteral("y"), "x=1\ny=v\n[A]\n"},
      {"[A]\nx=\"open", kGroup, kKey, "[A]\nx=\"open\"\n[HighScores]\nScore1=v\n"},
      {"[A]\nx=open\\", kGroup, kKey, "[A]\nx=open\\\n\n[HighScores]\nScore1=v\n"},
      {"[A]\r\nx=\"open\\\n", kGroup, kKey,
       "[A]\r\nx=\"open\\\n\"\r\n[HighScores]\r\nScore1=v\r\n"},
      {"[A]\nx=\"open\\", kGroup, kKey, "[A]\nx=\"open\\\n\"\n[HighScores]\nScore1=v\n"},
      {"", kGroup, kKey, "[HighScores]\nScore1=v\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before.toStdString());
    IniText text = IniText::Parse(c.before);
    EXPECT_EQ(text.Serialize(), c.before);
    // Read before the change and compared afterwards with what QSettings reads, so that closing an
    // open quote or a continuation is shown not to alter x. It is nullopt in the files without
    // A/x.
    const std::optional<QString> other = text.Value(QStringLiteral("A"), QStringLiteral("x"));
    text.SetValue(c.group, c.key, QStringLiteral("v"));
    EXPECT_EQ(text.Serialize(), c.after);
    const QString path = Write(text.Serialize());
    EXPECT_EQ(QtValue(path, c.group, c.key), QStringLiteral("v"));
    if (c.key != QStringLiteral("x")) {
      EXPECT_EQ(QtValue(path, QStringLiteral("A"), QStringLiteral("x")), other);
    }
  }

  IniText text = IniText::Parse("[HighScores]\nScore1=1\n[A]\nx=1\n[HighScores]\nUser1=u\n"
                                "HighScores\\Score2=nested\n[HighScores\\Sub]\nk=1\n[B]\ny=2");
  // Both [HighScores] sections count as one group. "HighScores\Score2" inside it and the key of
  // [HighScores\Sub] lie in subgroups, so Keys lists neither.
  EXPECT_EQ(text.Keys(kGroup), (QStringList{QStringLiteral("Score1"), QStringLiteral("User1")}));
  text.RemoveGroup(kGroup);
  // Removing the group takes both its sections and the subgroup's section too; the last line still
  // has no line break, as before.
  EXPECT_EQ(text.Serialize(), "[A]\nx=1\n[B]\ny=2");
  EXPECT_EQ(text.Value(kGroup, kKey), std::nullopt);
  EXPECT_TRUE(text.Keys(kGroup).isEmpty());
}

// Files nobody should have to read: each loads, answers and writes back at once, without a
// crash, and what was in them stays as it stood.
TEST_F(IniTextTest, HostileFilesLoad) {
  constexpr int kMiB = 1 << 20;
  QByteArray nested = "[HighScores]\nScore1=@Variant(";
  // The doubled backslashes put escape sequences in the file, not raw bytes. A round adds 31
  // characters, so 28000 rounds make 868,000 bytes, a single value just under 1 MiB.
  for (int i = 0; i < 28000; ++i) nested += "\\0\\0\\0\\b\\0\\0\\0\\0\\x1\\0\\0\\0\\x2\\0k";
  nested += ")\nScore2=7\n";
  QByteArray manyKeys = "[HighScores]\n";
  // The loop stops once the text reaches 1 MiB, and Score2 comes after it, behind all the other
  // keys.
  for (int i = 0; manyKeys.size() < kMiB; ++i) manyKeys += "k" + QByteArray::number(i) + "=1\n";
  manyKeys += "Score2=7\n";
  QByteArray noise(kMiB, '\0');
  // The noise is computed, so every run gets the same bytes. The multiplication is unsigned
  // because the product passes 32 bits, where an int would overflow. Only the low byte is kept,
  // which alone would repeat every 256 bytes; the shifted index breaks up that pattern. For i = 1
  // the byte is 0xEF.
  for (int i = 0; i < kMiB; ++i) noise[i] = char((unsigned(i) * 7919u) ^ (i >> 5));
  const std::vector<QByteArray> files = {
      nested,
      manyKeys,
      QByteArray(kMiB, 'x'),
      QByteArray(kMiB, '"'),
      QByteArray(kMiB, '\\'),
      QByteArray(kMiB, '['),
      QByteArray(kMiB, '\r'),
      QByteArray(kMiB, '\0'),
      "[HighScores]\nScore1=\"" + QByteArray(kMiB, ','),
      "[HighScores]\nScore1=" + QByteArray(kMiB, '%') + "\n" + QByteArray(kMiB / 2, '\xff'),
      "[HighScores]\nScore2=7\n" + noise,
  };
  for (const QByteArray& file : files) {
    SCOPED_TRACE(file.left(40).toStdString());
    IniText text = IniText::Parse(file);
    (void)text.Value(kGroup, kKey);
    // Holds for three of the files: the key has to be found after a huge value, after a long run
    // of keys, and ahead of the noise.
    if (file.contains("Score2=7\n")) {
      EXPECT_EQ(text.Value(kGroup, QStringLiteral("Score2")), QStringLiteral("7"));
    }
    EXPECT_EQ(text.Serialize(), file);
    // User1 is new in all of these files, so it has to be added where the text before it, such as
    // an open quote or a trailing backslash, cannot swallow it.
    text.SetValue(kGroup, QStringLiteral("User1"), QStringLiteral("x"));
    const QByteArray written = text.Serialize();
    EXPECT_EQ(IniText::Parse(written).Value(kGroup, QStringLiteral("User1")), QStringLiteral("x"));
    // QSettings would deserialise the nested value when it reads the file, so that file is checked
    // through IniText alone.
    if (!file.contains("@Variant")) {
      EXPECT_EQ(QtValue(Write(written), kGroup, QStringLiteral("User1")), QStringLiteral("x"));
    }
  }
  EXPECT_TRUE(IniText::Parse(nested).Value(kGroup, kKey)->startsWith(u"@Variant(\0\0\0\b"));
}

}  // namespace
}  // namespace quintaro
