/* Key presses and saves through XTest for the real-program window tests; apart from the server
 * start-up so that programs without XTest can still compile that. */

#include "qv_test_wait.h"
#include "qv_test_xvfb.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

/* The key that types sym: the keyboard's own, or else a spare key (one of no symbols) that is
 * given sym for the rest of the server's run, as a national layout would have it; the programs
 * hear of the change before the key comes. */
static KeyCode keycode_of(Display *display, KeySym sym)
{
  const KeyCode code = XKeysymToKeycode(display, sym);
  if (code) {
    return code;
  }
  int first = 0, last = 0, per = 0;
  XDisplayKeycodes(display, &first, &last);
  KeySym *map = XGetKeyboardMapping(display, KeyCode(first), last - first + 1, &per);
  KeyCode spare = 0;
  for (int k = last; map && k >= first && !spare; k--) {
    bool empty = true;
    for (int j = 0; j < per; j++) {
      empty = empty && map[(k - first) * per + j] == NoSymbol;
    }
    if (empty) {
      spare = KeyCode(k);
    }
  }
  if (map) {
    XFree(map);
  }
  if (!spare) {
    /* The press would go nowhere: the test's failure then says why. */
    const char *name = XKeysymToString(sym);
    std::fprintf(stderr, "QV_xtest_key: no key types keysym %s and none is spare\n",
                 name ? name : "(unnamed)");
    return 0;
  }
  KeySym both[2] = {sym, sym};
  XChangeKeyboardMapping(display, spare, 2, both, 1);
  XSync(display, False);
  QV_xtest_sync(display);
  return spare;
}

void QV_xtest_key(_XDisplay *display, unsigned long sym, std::initializer_list<unsigned long> modifiers)
{
  for (unsigned long m : modifiers) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, m), True, 0);
  }
  const KeyCode code = keycode_of(display, sym);
  XTestFakeKeyEvent(display, code, True, 0);
  XTestFakeKeyEvent(display, code, False, 0);
  for (unsigned long m : modifiers) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, m), False, 0);
  }
  XSync(display, False);
  QV_xtest_sync(display);
}

void QV_xtest_pointer_to_middle(_XDisplay *display, unsigned long window)
{
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  XTestFakeMotionEvent(display, -1, attributes.x + attributes.width / 2,
                       attributes.y + attributes.height / 2, 0);
  XFlush(display);
}

bool QV_xtest_key_until(_XDisplay *display, unsigned long window, unsigned long sym,
                        const std::function<bool()> &done, int tries)
{
  for (int i = 0; i < tries; i++) {
    if (i > 0) {
      QV_xtest_pointer_to_middle(display, window);
    }
    QV_xtest_key(display, sym);
    if (done()) {
      return true;
    }
  }
  return false;
}

bool QV_xtest_save(_XDisplay *display, const std::string &document)
{
  namespace fs = std::filesystem;
  using namespace std::chrono;
  std::error_code ec;
  const auto before = fs::last_write_time(document, ec);
  auto written_anew = [&] {
    std::error_code now_ec;
    return fs::last_write_time(document, now_ec) != before && !now_ec;
  };
  QV_xtest_key(display, XK_s, {XK_Control_L});
  /* Saving over an existing file asks first; the program answers the key only once the question
   * is up and takes keys. One Return: a second one, should the save be slow, would go to whatever
   * lies under the pointer (a panel's header, which it folds). */
  if (!written_anew()) {
    QV_xtest_key(display, XK_Return);
  }
  /* Generous: under the sanitizers with every other test running, a save can take half a minute. */
  if (!QV_wait_until(written_anew, seconds(60))) {
    return false;
  }
  /* The save has run to its end once the program answers. */
  QV_xtest_sync(display);
  return true;
}

std::string QV_xtest_save_copy(_XDisplay *display, const std::string &document,
                               const std::string &copy)
{
  if (!QV_xtest_save(display, document)) {
    return {};
  }
  std::filesystem::copy_file(document, copy, std::filesystem::copy_options::overwrite_existing);
  return copy;
}

void QV_xtest_close_window(_XDisplay *display, unsigned long window)
{
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}
