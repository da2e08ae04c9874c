// SPDX-License-Identifier: MIT
#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/platform.h"
#include "ui/main/controls.h"
#include "ui/main/form1.h"
#include "ui/style.h"
#include <quintaro/version.h>

namespace {

// Without a display the toolkit aborts with a page of advice and a core dump; a player
// is better served by one line and an ordinary failure. What the toolkit says while it
// starts is held back until it is known to have started.
QStringList g_startupMessages;

void StartupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) {
    std::fputs("quintaro: cannot open a window: no display could be reached. Run it from a "
               "desktop session, or under xvfb-run.\n",
               stderr);
    std::_Exit(EXIT_FAILURE);
  }
  if (type != QtDebugMsg && type != QtInfoMsg) g_startupMessages << message;
}

}  // namespace

int main(int argc, char* argv[]) {
  // The game takes no command line. The toolkit is given the program's name alone, so none
  // of its own options (-stylesheet FILE, -reverse, -platform, -qwindowgeometry...) can change
  // what the game does or make it read a file; its environment variables still apply. Both
  // live as long as the application object, which keeps a reference to them.
  static char fallbackName[] = "quintaro";
  int toolkitArgc = 1;
  char* toolkitArgv[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr};

  // Under a file size limit (ulimit -f) a write past it must fail, not end the game: the
  // score store then keeps the score waiting instead.
  std::signal(SIGXFSZ, SIG_IGN);
  const QtMessageHandler previous = qInstallMessageHandler(StartupMessageHandler);
  QApplication app(toolkitArgc, toolkitArgv);
  qInstallMessageHandler(previous);
  for (const QString& message : std::exchange(g_startupMessages, {})) qWarning("%s", qPrintable(message));

  // The window class reads "quintaro", "Quintaro" (the desktop entry's StartupWMClass), and
  // the Wayland app id is the desktop entry's name. The display name is left to follow the
  // application name: set on its own, the toolkit would add it to every dialog's title.
  QCoreApplication::setApplicationName(QString::fromLatin1(quintaro::build::kDisplayName));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(quintaro::build::kAppId));
  QApplication::setFont(quintaro::style::ApplicationFont(QApplication::font()));
  quintaro::InstallControlAccessibility();

  quintaro::PlatformServices platform;
  quintaro::Form1 window(platform.Services());
  window.show();
  return app.exec();
}
