// SPDX-License-Identifier: MIT
#include "form1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <cmath>

#include "controls.h"
#include "design.h"
#include "game_controller.h"
#include "held_keys.h"
#include "keyboard_play.h"
#include "layout.h"
#include "placement.h"
#include "screen_reader.h"
#include "ui/dialogs/design_dialog.h"
#include "ui/style.h"

namespace quintaro {

namespace {

using style::TwipsToPixels;

QPoint ToPixels(const Place& place) { return style::TwipsToPixels(place.left, place.top); }
QPoint ToPixels(double x, double y) { return style::TwipsToPixels(x, y); }

QLabel* MakeLabel(QWidget* client, const QString& name, const design::Rect& r, const QString& text,
                  double points, Qt::Alignment align, const QString& description) {
  auto* label = new QLabel(text, client);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setFont(style::DesignFont(points, true));
  label->setAlignment(align | Qt::AlignTop);
  label->setGeometry(style::TwipRect(r.left, r.top, r.width, r.height));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, style::kWhite);
  palette.setColor(QPalette::Window, style::kTableGreen);
  label->setPalette(palette);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->setAccessibleDescription(description);
  return label;
}

PictureControl* MakePicture(QWidget* client, const QString& name, const design::Rect& r,
                            pictures::Picture picture, bool clickable, bool shown) {
  auto* control = new PictureControl(picture, clickable, client);
  control->setObjectName(name);
  control->setGeometry(style::TwipRect(r.left, r.top, r.width, r.height));
  control->setVisible(shown);
  return control;
}

LineControl* MakeLine(QWidget* client, const QString& name, const design::Segment& s, QColor color,
                      double widthPixels, bool shown) {
  auto* line = new LineControl(color, static_cast<int>(widthPixels), client);
  line->setObjectName(name);
  line->setEnds(ToPixels(s.x1, s.y1), ToPixels(s.x2, s.y2));
  line->setVisible(shown);
  return line;
}

QString Numbered(const char* prefix, int n) { return QLatin1String(prefix) + QString::number(n); }

}  // namespace

Form1::Form1(GameServices services, QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Quintaro"));

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  QPalette palette = client->palette();
  palette.setColor(QPalette::Window, style::kTableGreen);
  client->setPalette(palette);
  client->setAutoFillBackground(true);
  setCentralWidget(client);

  BuildControls(client);
  BuildMenus();

  m_c.statusBar = new QStatusBar(this);
  m_c.statusBar->setObjectName(QStringLiteral("StatusBar1"));
  m_c.statusBar->setFixedHeight(TwipsToPixels(design::kStatusBar.height));
  m_c.statusPanel = new QLabel(m_c.statusBar);
  m_c.statusPanel->setObjectName(QStringLiteral("StatusBar1Panel1"));
  m_c.statusPanel->setTextFormat(Qt::PlainText);
  m_c.statusPanel->setFont(style::DesignFont(8.25));
  m_c.statusPanel->setAccessibleDescription(QStringLiteral("Status"));
  m_c.statusBar->addWidget(m_c.statusPanel, 1);
  setStatusBar(m_c.statusBar);

  if (!services.quit) {
    services.quit = [] {
      for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
      QCoreApplication::exit(0);
    };
  }
  m_controller = new GameController(m_c, std::move(services), this);

  for (int r = 1; r <= kBoardSize; ++r)
    for (int c = 1; c <= kBoardSize; ++c)
      connect(m_c.spots[r - 1][c - 1], &PictureControl::clicked, m_controller,
              [this, r, c] { m_controller->PlaceCommand(r, c); });
  connect(m_c.image1, &PictureControl::clicked, m_controller, &GameController::RollCommand);
  connect(m_c.mnuGameRoll, &QAction::triggered, m_controller, &GameController::RollCommand);
  // The commands that may open a modal window return at once and open it from the event
  // loop (the window's own loop would otherwise hold the menu entry, shortcut, picture or
  // screen reader's call that asked for it until the window closed).
  connect(m_c.newGame, &PictureControl::clicked, m_controller, &GameController::NewGameCommand);
  connect(m_c.mnuNewGame, &QAction::triggered, m_controller, &GameController::NewGameCommand);
  connect(m_c.mnuGameExit, &QAction::triggered, m_controller, &GameController::ExitCommand);
  connect(m_c.mnuGameHigh, &QAction::triggered, m_controller, &GameController::HighScoresCommand);
  connect(m_c.mnuHelpHow, &QAction::triggered, m_controller, &GameController::HowToPlayCommand);
  connect(m_c.mnuHelpAbout, &QAction::triggered, m_controller, &GameController::AboutCommand);

  m_controller->StartUp();
  new KeyboardPlay(m_c, *m_controller, client);
  new HeldKeys(this);
  dialogs::WatchInputDevice();
  new ScreenReaderFeed(m_c, *m_controller, client);

  // The client area (below the menu bar, status bar included) is the design's, and is
  // also the smallest the window may become.
  const QSize clientSize = style::TwipsToPixels(QSizeF(design::kClientWidth, design::kClientHeight));
  const int menuHeight = menuBar()->sizeHint().height();
  setMinimumSize(clientSize.width(), clientSize.height() + menuHeight);
  resize(clientSize.width(), clientSize.height() + menuHeight);

  // The icon is in place before the window is first shown: a title bar that the toolkit
  // draws itself (Wayland) shows it from the first frame. Its sizes are built in as raw
  // pixels, so this draws and decodes nothing. The dialogs show the program's icon too.
  if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(pictures::AppIcon());

  // The window opens with its frame centred on its screen; the frame is asked of the window
  // manager before the window is mapped, so the window never moves once it is shown.
  // The client area is placed (setGeometry), not the frame (move): the toolkit then asks
  // the manager to keep the client where it is put, whatever it knows of the frame.
  if (const QScreen* where = screen()) {
    const QMargins frame = ExpectedFrameMargins(*this);
    const QPoint frameTopLeft = CentredFrameTopLeft(where->availableGeometry(), size().grownBy(frame));
    setGeometry(QRect(frameTopLeft + QPoint(frame.left(), frame.top()), size()));
  }
}

Form1::~Form1() = default;

void Form1::BuildControls(QWidget* client) {
  using pictures::Kind;
  const QColor black(0, 0, 0);
  // Created back to front: a later sibling is drawn over an earlier one.
  for (int r = 5; r >= 1; --r)
    m_c.rowLines[r - 1] = MakeLine(client, Numbered("lin_row", r), design::kRowLines[r - 1], black,
                                   design::kScoreLineWidthPixels, false);
  for (int r = 5; r >= 1; --r) {
    m_c.rowMarkers[r - 1] = MakePicture(client, Numbered("img_row", r), design::RowMarker(r),
                                        {Kind::RightArrow, 1}, false, false);
    m_c.rowMarkers[r - 1]->setAccessibleName(Numbered("Row ", r) + QStringLiteral(" complete"));
  }
  for (int c = 5; c >= 2; --c)
    m_c.columnLines[c - 1] = MakeLine(client, Numbered("lin_col", c), design::kColumnLines[c - 1],
                                      black, design::kScoreLineWidthPixels, false);
  for (int c = 2; c <= 5; ++c)
    m_c.columnMarkers[c - 1] = MakePicture(client, Numbered("img_col", c), design::ColumnMarker(c),
                                           {Kind::DownArrow, 1}, false, false);
  m_c.columnLines[0] = MakeLine(client, QStringLiteral("lin_col1"), design::kColumnLines[0], black,
                                design::kScoreLineWidthPixels, false);
  m_c.columnMarkers[0] = MakePicture(client, QStringLiteral("img_col1"), design::ColumnMarker(1),
                                     {Kind::DownArrow, 1}, false, false);
  for (int c = 1; c <= 5; ++c)
    m_c.columnMarkers[c - 1]->setAccessibleName(Numbered("Column ", c) + QStringLiteral(" complete"));
  for (int r = 1; r <= 5; ++r) {
    m_c.rowLabels[r - 1] = MakeLabel(client, Numbered("lbl_row", r), design::RowLabel(r),
                                     QStringLiteral("55"), 9.75, Qt::AlignHCenter,
                                     Numbered("Row ", r) + QStringLiteral(" points"));
    m_c.rowLabels[r - 1]->hide();
  }
  for (int c = 1; c <= 5; ++c) {
    m_c.columnLabels[c - 1] = MakeLabel(client, Numbered("lbl_col", c), design::ColumnLabel(c),
                                        QStringLiteral("55"), 9.75, Qt::AlignHCenter,
                                        Numbered("Column ", c) + QStringLiteral(" points"));
    m_c.columnLabels[c - 1]->hide();
  }
  m_c.total = MakeLabel(client, QStringLiteral("lblTotal"), design::kTotal, QStringLiteral("222"),
                        24, Qt::AlignHCenter, QStringLiteral("Total"));
  m_c.rolledLabel = MakeLabel(client, QStringLiteral("lblRolled"), design::kRolledLabel, QString(),
                              24, Qt::AlignLeft, QStringLiteral("Roll"));
  m_c.rolledLabel->setAutoFillBackground(true);
  m_c.image1 = MakePicture(client, QStringLiteral("Image1"), design::kImage1, {Kind::Roll, 1}, true,
                           true);
  m_c.image1->setAccessibleName(QStringLiteral("Roll"));
  m_c.line1 = MakeLine(client, QStringLiteral("Line1"), design::kLine1, style::kWhite,
                       design::kLine1WidthPixels, true);
  m_c.rolled1 = MakePicture(client, QStringLiteral("imgRolled1"), design::kRolled1,
                            pictures::ImageList1(1), false, false);
  m_c.rolled2 = MakePicture(client, QStringLiteral("imgRolled2"), design::kRolled2,
                            pictures::ImageList1(1), false, false);
  for (int r = 1; r <= 5; ++r)
    for (int c = 1; c <= 5; ++c)
      m_c.spots[r - 1][c - 1] =
          MakePicture(client, QStringLiteral("img%1_%2").arg(r).arg(c), design::Spot(r, c),
                      pictures::ImageList2(1), true, true);
  m_c.newGame = MakePicture(client, QStringLiteral("imgNewGame"), design::kNewGame,
                            {Kind::NewGame, 1}, true, true);
  m_c.newGame->setAccessibleName(QStringLiteral("New Game"));
}

void Form1::BuildMenus() {
  auto add = [this](QMenu* menu, const char* name, const QString& caption, QKeySequence shortcut) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
  };
  QMenu* game = menuBar()->addMenu(QStringLiteral("&Game"));
  game->setObjectName(QStringLiteral("mnuGame"));
  m_c.mnuNewGame = add(game, "mnuNewGame", QStringLiteral("&New Game"), QKeySequence(Qt::CTRL | Qt::Key_N));
  m_c.mnuGameRoll = add(game, "mnuGameRoll", QStringLiteral("&Roll Dice"), QKeySequence(Qt::CTRL | Qt::Key_R));
  m_c.mnuGameHigh = add(game, "mnuGameHigh", QStringLiteral("High Scores"), QKeySequence());
  game->addSeparator()->setObjectName(QStringLiteral("mnuspace"));
  m_c.mnuGameExit = add(game, "mnuGameExit", QStringLiteral("E&xit"), QKeySequence(Qt::CTRL | Qt::Key_Q));
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("mnuHelp"));
  m_c.mnuHelpHow = add(help, "mnuHelpHow", QStringLiteral("How To Play"), QKeySequence(Qt::Key_F1));
  m_c.mnuHelpAbout = add(help, "mnuHelpAbout", QStringLiteral("&About Quintaro"), QKeySequence());
}

double Form1::OuterWidthTwips() const { return OuterWidthFromClient(style::PixelsToTwips(width())); }

double Form1::OuterHeightTwips() const {
  const int clientHeight = height() - (menuWidget() ? menuWidget()->height() : 0);
  return OuterHeightFromClient(style::PixelsToTwips(clientHeight));
}

void Form1::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // A size change that arrived while the window was minimised was not laid out; leaving
  // the minimised state lays out whatever size the window now has.
  if (event->type() == QEvent::WindowStateChange) LayoutMainWindow();
}

void Form1::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  LayoutMainWindow();
}

void Form1::LayoutMainWindow() {
  if (isMinimized()) return;
  const MainWindowLayout layout = ComputeMainWindowLayout(OuterWidthTwips(), OuterHeightTwips());

  for (int r = 1; r <= kBoardSize; ++r)
    for (int c = 1; c <= kBoardSize; ++c) m_c.spots[r - 1][c - 1]->move(ToPixels(layout.Spot(r, c)));
  for (int i = 1; i <= kBoardSize; ++i) {
    m_c.rowLabels[i - 1]->move(ToPixels(layout.RowLabel(i)));
    m_c.rowMarkers[i - 1]->move(ToPixels(layout.RowMarker(i)));
    m_c.columnLabels[i - 1]->move(ToPixels(layout.ColumnLabel(i)));
    m_c.columnMarkers[i - 1]->move(ToPixels(layout.ColumnMarker(i)));
    const LineEnds& row = layout.RowLine(i);
    m_c.rowLines[i - 1]->setEnds(ToPixels(row.x1, row.y1), ToPixels(row.x2, row.y2));
    const LineEnds& column = layout.ColumnLine(i);
    m_c.columnLines[i - 1]->setEnds(ToPixels(column.x1, column.y1), ToPixels(column.x2, column.y2));
  }
  m_c.total->move(ToPixels(layout.total));
  m_c.image1->move(ToPixels(layout.image1));
  m_c.newGame->move(ToPixels(layout.newGame));
  m_c.rolled1->move(ToPixels(layout.rolled1));
  m_c.rolled2->move(ToPixels(layout.rolled2));
  m_c.rolledLabel->move(ToPixels(layout.rolledLabel));
  m_c.line1->setEnds(ToPixels(layout.line1.x1, layout.line1.y1), ToPixels(layout.line1.x2, layout.line1.y2));

  if (layout.forceWidth || layout.forceHeight)
    ForceOuterSize(layout.forceWidth.value_or(OuterWidthTwips()),
                   layout.forceHeight.value_or(OuterHeightTwips()));
  else
    m_forcedSize.reset();
}

void Form1::ForceOuterSize(double widthTwips, double heightTwips) {
  const int menuHeight = menuWidget() ? menuWidget()->height() : 0;
  const QSize wanted(TwipsToPixels(ClientWidthFromOuter(widthTwips)),
                     TwipsToPixels(ClientHeightFromOuter(heightTwips)) + menuHeight);
  // Where the window system does not grant the size, asking again would never end; the
  // controls already stand where the minimum size puts them.
  if (m_forcedSize == wanted) return;
  m_forcedSize = wanted;
  resize(wanted);
}

void Form1::closeEvent(QCloseEvent* event) {
  // Closing the window ends the program without a question, whatever is in progress.
  event->accept();
  m_controller->EndProgram();
}

}  // namespace quintaro
