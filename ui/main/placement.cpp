// SPDX-License-Identifier: MIT
#include "placement.h"

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace quintaro {

QPoint CentredFrameTopLeft(const QRect& available, const QSize& frameSize) {
  const int x = available.left() + (available.width() - frameSize.width()) / 2;
  const int y = available.top() + (available.height() - frameSize.height()) / 2;
  return {std::max(x, available.left()), std::max(y, available.top())};
}

#if QT_CONFIG(xcb)
namespace {

template <typename Reply>
std::unique_ptr<Reply, decltype(&std::free)> Own(Reply* reply) {
  return {reply, &std::free};
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  auto reply = Own(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The first 32-bit value of a property, or XCB_NONE.
std::uint32_t FirstValue(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
  auto reply = Own(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1), nullptr));
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return XCB_NONE;
  return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

// A window manager is running, by its own check window, and it says it answers requests for
// frame extents.
bool ManagerAnswersFrameRequests(xcb_connection_t* c, xcb_window_t root, xcb_atom_t request) {
  const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
  const std::uint32_t wm = FirstValue(c, root, check, XCB_ATOM_WINDOW);
  // A manager that has gone leaves its properties on the root window; its check window
  // goes with it.
  if (wm == XCB_NONE || FirstValue(c, wm, check, XCB_ATOM_WINDOW) != wm) return false;
  auto supported = Own(xcb_get_property_reply(
      c, xcb_get_property(c, 0, root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096), nullptr));
  if (!supported || supported->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
  const int count = xcb_get_property_value_length(supported.get()) / 4;
  return std::find(atoms, atoms + count, request) != atoms + count;
}

QMargins AskX11Manager(xcb_connection_t* c, xcb_window_t window) {
  auto geometry = Own(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
  if (!geometry) return {};
  const xcb_window_t root = geometry->root;
  const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
  const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
  if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE || !ManagerAnswersFrameRequests(c, root, request))
    return {};

  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = request;
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(c);

  // The answer is a property on the window; the toolkit reads the connection's events, so
  // the property is polled. A manager answers within a millisecond or two; one that takes
  // longer than a player would notice is not waited for.
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(200);
  do {
    auto reply = Own(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 16) {
      const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
      // left, right, top, bottom
      return QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                      static_cast<int>(v[3]));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(250));
  } while (Clock::now() < deadline);
  return {};
}

}  // namespace
#endif

QMargins ExpectedFrameMargins(QWidget& window) {
#if QT_CONFIG(xcb)
  // Other platforms may answer for X11 too (offscreen does, with no connection).
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 && x11->connection() && QGuiApplication::platformName() == QLatin1String("xcb")) {
    const auto id = static_cast<xcb_window_t>(window.winId());
    const QMargins device = AskX11Manager(x11->connection(), id);
    // The manager counts device pixels; the window is placed in its own.
    const qreal ratio = window.devicePixelRatioF();
    return QMargins(qRound(device.left() / ratio), qRound(device.top() / ratio),
                    qRound(device.right() / ratio), qRound(device.bottom() / ratio));
  }
#endif
  (void)window;
  return {};
}

}  // namespace quintaro
