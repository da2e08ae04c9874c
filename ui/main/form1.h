// SPDX-License-Identifier: MIT
// The game window: its controls, built from the design, its menus, and its layout.
#pragma once

#include <QMainWindow>
#include <optional>

#include "engine/services.h"
#include "form1_controls.h"

namespace quintaro {

class GameController;

class Form1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit Form1(GameServices services, QWidget* parent = nullptr);
  ~Form1() override;

  const Form1Controls& controls() const { return m_c; }
  GameController& controller() const { return *m_controller; }

  // Spreads the board and its scores over the current outer size; does nothing while
  // the window is minimised.
  void LayoutMainWindow();

  // The outer size in twips: the client area below the menu bar plus a fixed allowance
  // for frame, caption and menu bar.
  double OuterWidthTwips() const;
  double OuterHeightTwips() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls(QWidget* client);
  void BuildMenus();
  void ForceOuterSize(double widthTwips, double heightTwips);

  Form1Controls m_c;
  GameController* m_controller = nullptr;
  std::optional<QSize> m_forcedSize;  // the last minimum size asked of the window system
};

}  // namespace quintaro
