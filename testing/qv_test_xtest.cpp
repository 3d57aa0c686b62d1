/* Key presses and saves through XTest for the real-program window tests; apart from the server
 * start-up so that programs without XTest can still compile that. */

#include "qv_test_wait.h"
#include "qv_test_xvfb.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <filesystem>

void QV_xtest_key(_XDisplay *display, unsigned long sym, std::initializer_list<unsigned long> modifiers)
{
  for (unsigned long m : modifiers) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, m), True, 0);
  }
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), True, 0);
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), False, 0);
  for (unsigned long m : modifiers) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, m), False, 0);
  }
  XSync(display, False);
  QV_xtest_sync(display);
}

std::string QV_xtest_save_copy(_XDisplay *display, const std::string &document,
                               const std::string &copy)
{
  namespace fs = std::filesystem;
  const auto before = fs::last_write_time(document);
  auto written_anew = [&] {
    std::error_code ec;
    return fs::last_write_time(document, ec) != before && !ec;
  };
  QV_xtest_key(display, XK_s, {XK_Control_L});
  /* Saving over an existing file asks first: the key has been handled, so no file yet means
   * the question is up, and Return answers it. */
  if (!QV_wait_until(written_anew, std::chrono::milliseconds(500))) {
    QV_xtest_key(display, XK_Return);
  }
  const bool written = QV_wait_until(written_anew, std::chrono::seconds(20));
  if (!written) {
    return {};
  }
  /* The save has run to its end once the program answers. */
  QV_xtest_sync(display);
  fs::copy_file(document, copy, fs::copy_options::overwrite_existing);
  return copy;
}
