// SPDX-License-Identifier: MIT
// The game's colours, shared by the pictures and the windows that show them.
#pragma once

#include <QColor>

namespace quintaro::palette {

inline const QColor kTableGreen{0, 128, 0};
inline const QColor kWhite{255, 255, 255};
inline const QColor kLightGrey{224, 224, 224};
inline const QColor kLightYellow{255, 255, 192};
inline const QColor kGrey{128, 128, 128};

}  // namespace quintaro::palette
