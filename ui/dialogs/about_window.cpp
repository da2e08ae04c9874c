// SPDX-License-Identifier: MIT
#include "about_window.h"

#include <quintaro/version.h>

#include <QPainter>
#include <QPushButton>

#include "assets/pictures.h"
#include "design_dialog.h"
#include "ui/style.h"

namespace quintaro {
namespace {

// A picture stretched to fill the control, rendered at the ratio of the screen it is on
// at each paint, so that it stays sharp when the window moves to another screen.
class PictureBox : public QWidget {
 public:
  PictureBox(QWidget* parent, pictures::Picture picture) : QWidget(parent), m_picture(picture) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawPixmap(rect(), pictures::Render(m_picture, size(), devicePixelRatioF()));
  }

 private:
  pictures::Picture m_picture;
};

// A horizontal line `thickness` pixels deep whose top edge lies on `y`; the last point of a
// design line is not drawn.
QWidget* AddLine(QWidget* parent, const char* name, double x1Twips, double x2Twips, double yTwips,
                 int thickness, const QColor& colour) {
  auto* line = new QWidget(parent);
  line->setObjectName(QString::fromLatin1(name));
  const int left = style::TwipsToPixels(x1Twips);
  line->setGeometry(left, style::TwipsToPixels(yTwips), style::TwipsToPixels(x2Twips) - left,
                    thickness);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, colour);
  line->setPalette(palette);
  line->setAutoFillBackground(true);
  return line;
}

}  // namespace

QDialog* CreateAboutWindow(QWidget* parent) {
  using dialogs::AddLabel;

  auto* window = new dialogs::DesignDialog(parent, QStringLiteral("frmAbout"),
                                           QStringLiteral("About Quintaro"), {4800, 2490});

  auto* image = new PictureBox(window, pictures::ImageList1(6));
  image->setObjectName(QStringLiteral("Image1"));
  image->setGeometry(style::TwipRect(120, 120, 1080, 1140));

  const QFont body = style::DesignFont(8.25);
  AddLabel(window,
           {"lblTitle", {1320, 120, 3885, 480}, style::kWhite, style::DesignFont(13.5), true, true},
           QStringLiteral("Quintaro"));
  AddLabel(window, {"lblVersion", {1320, 480, 3885, 225}, style::kWhite, body},
           QStringLiteral("Version ") + QString::fromUtf8(build::kShortVersion));
  // The label runs past the window's right edge, so the lines are broken by hand to stay
  // inside the part that shows.
  AddLabel(window, {"Label1", {1320, 840, 3975, 495}, style::kWhite, body},
           QStringLiteral("Support: %1\nWeb: %2")
               .arg(QString::fromUtf8(build::kContactAddress), QString::fromUtf8(build::kHomepage)));

  // The grey line lies in front of the white one: together they make one etched rule.
  AddLine(window, "Line1_0", 105, 4680, 1800, 2, style::kWhite);
  AddLine(window, "Line1_1", 90, 4680, 1800, 1, style::kGrey);

  // The notice runs under the button in the design; its text ends before the button starts.
  AddLabel(window, {"lblDisclaimer", {120, 1920, 3870, 345}, style::kWhite, body},
           QStringLiteral("\u00a9 %1. MIT License.").arg(QString::fromUtf8(build::kTeamName)));

  QPushButton* ok =
      dialogs::AddButton(window, "cmdOK", {3240, 1920, 1260, 345}, QStringLiteral("OK"));
  ok->setDefault(true);
  window->SetCancelButton(ok);
  ok->setFocus();
  QObject::connect(ok, &QPushButton::clicked, window, &QDialog::accept);
  return window;
}

void ShowAbout(QWidget* parent) { CreateAboutWindow(parent)->exec(); }

}  // namespace quintaro
