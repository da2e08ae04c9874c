// SPDX-License-Identifier: MIT
// The floor the whole-process figures are held against: a bare Qt Widgets window of the
// game's size, with its menu bar, a status bar, twenty-five 50 x 50 pictures and ten text
// labels, and no logic at all. Whatever the game costs beyond this is the game's own doing.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);

  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Floor"));

  auto* client = new QWidget(&window);
  QPalette palette = client->palette();
  // The game's table green, so the start-up probe marks the first paint of both the same way.
  palette.setColor(QPalette::Window, QColor(0, 128, 0));
  client->setPalette(palette);
  client->setAutoFillBackground(true);
  window.setCentralWidget(client);

  QPixmap tile(50, 50);
  tile.fill(QColor(0, 96, 0));
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) {
      auto* label = new QLabel(client);
      label->setPixmap(tile);
      label->setGeometry(16 + 57 * c, 24 + 57 * r, 50, 50);
    }
  }
  // Ten text labels where the game keeps its row and column points: one right of each row,
  // one below each column, white on the table green. None covers the probe pixel.
  QPalette text = client->palette();
  text.setColor(QPalette::WindowText, Qt::white);
  for (int i = 0; i < 5; ++i) {
    auto* row = new QLabel(QStringLiteral("55"), client);
    row->setPalette(text);
    row->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    row->setGeometry(16 + 57 * 5, 24 + 57 * i + 17, 40, 16);
    auto* column = new QLabel(QStringLiteral("55"), client);
    column->setPalette(text);
    column->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->setGeometry(16 + 57 * i + 5, 24 + 57 * 5, 40, 16);
  }

  QMenu* game = window.menuBar()->addMenu(QStringLiteral("&Game"));
  game->addAction(QStringLiteral("&New Game"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  game->addAction(QStringLiteral("&Roll Dice"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  game->addAction(QStringLiteral("High Scores"));
  game->addSeparator();
  game->addAction(QStringLiteral("E&xit"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  QMenu* help = window.menuBar()->addMenu(QStringLiteral("&Help"));
  help->addAction(QStringLiteral("How To Play"))->setShortcut(QKeySequence(Qt::Key_F1));
  help->addAction(QStringLiteral("&About Quintaro"));

  auto* status = new QStatusBar(&window);
  status->setFixedHeight(20);
  status->addWidget(new QLabel(QStringLiteral("Roll The Dice"), status), 1);
  window.setStatusBar(status);

  // 410 x 487 pixels below the menu bar, as the game's client area.
  window.resize(410, 487 + window.menuBar()->sizeHint().height());
  if (const QScreen* screen = window.screen())
    window.move(screen->availableGeometry().center() - window.rect().center());
  window.show();
  return app.exec();
}
