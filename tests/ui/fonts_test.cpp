// SPDX-License-Identifier: MIT
// Every text of the game, the toolkit's own included, in a proportional sans-serif face on a
// machine that has only the fonts the build list installs. There fontconfig answers
// "sans-serif" and the toolkit's "Sans Serif" with Liberation Mono, so a font that leaves the
// face to the desktop's generic choice shows the menus and questions monospaced.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QTemporaryDir>
#include <QTest>

#include "ui/style.h"

namespace {

constexpr const char* kSansFontDir = QUINTARO_SANS_FONT_DIR;
constexpr const char* kScriptFontDir = QUINTARO_SCRIPT_FONT_DIR;

// A fontconfig of the test's own: the machine's rules, but only the build list's font folders.
bool WriteFontconfig(const QTemporaryDir& dir) {
  QFile conf(dir.filePath(QStringLiteral("fonts.conf")));
  if (!conf.open(QIODevice::WriteOnly)) return false;
  const QString text = QStringLiteral(
                           "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                           "<fontconfig>\n  <dir>%1</dir>\n  <dir>%2</dir>\n  <cachedir>%3</cachedir>\n"
                           "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n</fontconfig>\n")
                           .arg(QString::fromUtf8(kSansFontDir), QString::fromUtf8(kScriptFontDir),
                                dir.filePath(QStringLiteral("cache")));
  return conf.write(text.toUtf8()) > 0 && conf.flush();
}

}  // namespace

class FontsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY2(QDir(QString::fromUtf8(kSansFontDir)).exists(QStringLiteral("LiberationSans-Regular.ttf")),
             "Liberation Sans is missing: install the build list (scripts/install-deps build)");
  }

  void resolvesToProportionalSans_data() {
    using quintaro::style::ApplicationFont;
    using quintaro::style::DesignFont;
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QFont>("asked");  // what the desktop asked for, kept in size and weight
    const QFont toolkit = QApplication::font();
    const QFont generic(QStringLiteral("Sans Serif"), 9);
    const QFont absent(QStringLiteral("Cantarell"), 11, QFont::Bold);
    QTest::newRow("menus: the toolkit's default") << ApplicationFont(toolkit) << toolkit;
    QTest::newRow("menus: a desktop's Sans Serif 9") << ApplicationFont(generic) << generic;
    QTest::newRow("menus: a desktop face not installed") << ApplicationFont(absent) << absent;
    QTest::newRow("labels 8.25") << DesignFont(8.25) << QFont();
    QTest::newRow("score labels 9.75 bold") << DesignFont(9.75, true) << QFont();
    QTest::newRow("headings 13.5") << DesignFont(13.5) << QFont();
  }

  void resolvesToProportionalSans() {
    QFETCH(QFont, font);
    QFETCH(QFont, asked);
    const QFontInfo shown(font);
    QCOMPARE(shown.family(), QStringLiteral("Liberation Sans"));
    QVERIFY(!shown.fixedPitch());
    if (asked != QFont()) {
      QCOMPARE(font.pointSizeF(), asked.pointSizeF());
      QCOMPARE(shown.bold(), asked.bold());
    }
  }
};

int main(int argc, char* argv[]) {
  QTemporaryDir dir;
  if (!dir.isValid() || !WriteFontconfig(dir)) return EXIT_FAILURE;
  qputenv("FONTCONFIG_FILE", QFile::encodeName(dir.filePath(QStringLiteral("fonts.conf"))));
  QApplication app(argc, argv);
  FontsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "fonts_test.moc"
