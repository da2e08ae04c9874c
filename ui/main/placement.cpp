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
#include <vector>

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

xcb_intern_atom_cookie_t AskAtom(xcb_connection_t* c, const char* name) {
  return xcb_intern_atom(c, 1, static_cast<std::uint16_t>(std::strlen(name)), name);
}

xcb_atom_t AtomOf(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie) {
  auto reply = Own(xcb_intern_atom_reply(c, cookie, nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

xcb_get_property_cookie_t AskProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                      xcb_atom_t type, std::uint32_t longs) {
  return xcb_get_property(c, 0, window, property, type, 0, longs);
}

// The property's 32-bit values; empty when it is missing or of another kind.
std::vector<std::uint32_t> Values(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
  auto reply = Own(xcb_get_property_reply(c, cookie, nullptr));
  if (!reply || reply->format != 32) return {};
  const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  return {v, v + xcb_get_property_value_length(reply.get()) / 4};
}

// Requests go out together and their answers are collected after, so the questions below
// cost three round trips to the server, well under a millisecond, when no manager is there.
QMargins AskX11Manager(xcb_connection_t* c, xcb_window_t window) {
  const auto geometryCookie = xcb_get_geometry(c, window);
  const auto requestCookie = AskAtom(c, "_NET_REQUEST_FRAME_EXTENTS");
  const auto extentsCookie = AskAtom(c, "_NET_FRAME_EXTENTS");
  const auto checkCookie = AskAtom(c, "_NET_SUPPORTING_WM_CHECK");
  const auto supportedCookie = AskAtom(c, "_NET_SUPPORTED");
  auto geometry = Own(xcb_get_geometry_reply(c, geometryCookie, nullptr));
  const xcb_atom_t request = AtomOf(c, requestCookie);
  const xcb_atom_t extents = AtomOf(c, extentsCookie);
  const xcb_atom_t check = AtomOf(c, checkCookie);
  const xcb_atom_t supported = AtomOf(c, supportedCookie);
  if (!geometry || request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE || check == XCB_ATOM_NONE ||
      supported == XCB_ATOM_NONE)
    return {};
  const xcb_window_t root = geometry->root;

  // A window manager is running, by its own check window (one that has gone leaves its
  // properties on the root window, but its check window goes with it), and it says that it
  // answers requests for frame extents.
  const auto managerCookie = AskProperty(c, root, check, XCB_ATOM_WINDOW, 1);
  const auto supportCookie = AskProperty(c, root, supported, XCB_ATOM_ATOM, 4096);
  const std::vector<std::uint32_t> manager = Values(c, managerCookie);
  const std::vector<std::uint32_t> supports = Values(c, supportCookie);
  if (manager.size() != 1 || std::find(supports.begin(), supports.end(), request) == supports.end())
    return {};
  if (Values(c, AskProperty(c, manager[0], check, XCB_ATOM_WINDOW, 1)) != manager) return {};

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
    const std::vector<std::uint32_t> v = Values(c, AskProperty(c, window, extents, XCB_ATOM_CARDINAL, 4));
    if (v.size() == 4) {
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
