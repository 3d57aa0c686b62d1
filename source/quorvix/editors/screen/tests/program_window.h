/* The interactive program on the tests' private X server, driven with XTest: its window's
 * pixels, key presses, typing and pointer use, waits for what the window shows, and its exit. */
#pragma once

#include "qv_test_wait.h"
#include "qv_test_xvfb.h"

#include <gtest/gtest.h>

/* After gtest: Xlib's macros would clash with its names. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

/* The window's pixels as 0xRRGGBB, rows from the top. */
struct WindowShot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;

  bool operator==(const WindowShot &other) const
  {
    return width == other.width && height == other.height && pixels == other.pixels;
  }
  /* Pixels that differ from other and their bounding box, for a message. */
  std::string difference(const WindowShot &other) const
  {
    if (width != other.width || height != other.height) {
      return "the window's size changed";
    }
    long count = 0;
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) {
        const size_t i = size_t(y) * size_t(width) + size_t(x);
        if (pixels[i] != other.pixels[i]) {
          count++;
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
      }
    }
    return std::to_string(count) + " pixels differ, within x " + std::to_string(x0) + ".." +
           std::to_string(x1) + ", y " + std::to_string(y0) + ".." + std::to_string(y1) +
           " (from the top)";
  }
  /* Writes a binary PPM for a person to look at. */
  void save(const std::string &path) const
  {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (uint32_t p : pixels) {
      const char rgb[3] = {char((p >> 16) & 0xff), char((p >> 8) & 0xff), char(p & 0xff)};
      out.write(rgb, 3);
    }
  }
};

class ProgramWindow : public testing::Test
{
protected:
  using clock = std::chrono::steady_clock;
  std::filesystem::path folder;
  Display *display = nullptr;
  int pid = -1;
  Window window = 0;
  int origin_x = 0, origin_y = 0;

  void SetUp() override
  {
    QV_XVFB_REQUIRE();
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_program_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
    folder = std::filesystem::canonical(pattern);
    display = XOpenDisplay(QV_xvfb_display().c_str());
    ASSERT_NE(display, nullptr);
  }
  void TearDown() override
  {
    QV_test_program_stop(&pid);
    if (display) {
      XCloseDisplay(display);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  /* Runs the program on document (empty: its start-up document) until its window opens. */
  void open(const std::string &document)
  {
    open(document.empty() ? std::vector<std::string>{} : std::vector<std::string>{document});
  }
  /* The same with the program's whole argument list. */
  void open(const std::vector<std::string> &args)
  {
    pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(), args);
    ASSERT_GE(pid, 0);
    window = QV_xvfb_top_window(display, 100, 30000);
    ASSERT_NE(window, 0u) << "no window opened\n" << output();
    Window child;
    ASSERT_TRUE(XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &origin_x,
                                      &origin_y, &child));
  }
  /* Runs the program on its start-up document and waits until its window shows a picture that
   * rests, with the splash closed; *first is that picture. */
  void start(WindowShot *first)
  {
    open("");
    if (testing::Test::HasFatalFailure()) {
      return;
    }
    /* The 3D view's background shows once the first full picture is in. */
    ASSERT_TRUE(wait_for([&](const WindowShot &shot) { return count_of(shot, 0x393939) > 100000; },
                         first))
        << "the 3D view never showed\n" << output();
    settle(first);
    /* Started without a document, the program shows its splash: Escape closes it. */
    pointer_to(first->width / 2, first->height / 2);
    key(XK_Escape);
    QV_xtest_sync(display);
    settle(first);
  }

  static long count_of(const WindowShot &shot, uint32_t colour)
  {
    return long(std::count(shot.pixels.begin(), shot.pixels.end(), colour));
  }

  bool read(WindowShot *shot)
  {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
      return false;
    }
    XImage *image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image) {
      return false;
    }
    shot->width = attributes.width;
    shot->height = attributes.height;
    shot->pixels.resize(size_t(shot->width) * size_t(shot->height));
    for (int y = 0; y < shot->height; y++) {
      for (int x = 0; x < shot->width; x++) {
        shot->pixels[size_t(y) * size_t(shot->width) + size_t(x)] =
            uint32_t(XGetPixel(image, x, y) & 0xffffff);
      }
    }
    XDestroyImage(image);
    return true;
  }

  /* Reads the window until what it shows passes test, for up to 30 s; *last is the last read. */
  bool wait_for(const std::function<bool(const WindowShot &)> &test, WindowShot *last)
  {
    return QV_wait_until([&] { return read(last) && test(*last); }, std::chrono::seconds(30),
                         std::chrono::milliseconds(50));
  }
  bool wait_changed(const WindowShot &from, WindowShot *to)
  {
    return wait_for([&](const WindowShot &shot) { return !(shot == from); }, to);
  }
  /* Reads again, each time once the program has answered a sync (handled its input and drawn),
   * until two reads agree (for up to 30 s). */
  void settle(WindowShot *shot)
  {
    QV_wait_until(
        [&] {
          QV_xtest_sync(display);
          WindowShot again;
          if (!read(&again)) {
            return false;
          }
          if (again == *shot) {
            return true;
          }
          *shot = std::move(again);
          return false;
        },
        std::chrono::seconds(30), std::chrono::milliseconds(20));
  }

  void key(KeySym sym, std::initializer_list<KeySym> modifiers = {})
  {
    for (KeySym m : modifiers) {
      XTestFakeKeyEvent(display, XKeysymToKeycode(display, m), True, 0);
    }
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), True, 0);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), False, 0);
    for (KeySym m : modifiers) {
      XTestFakeKeyEvent(display, XKeysymToKeycode(display, m), False, 0);
    }
    XSync(display, False);
  }
  /* Lower-case letters and spaces. */
  void type(const std::string &text)
  {
    for (char c : text) {
      key(c == ' ' ? XK_space : KeySym(c));
    }
  }
  /* x, y in window pixels from the top left. */
  void pointer_to(int x, int y)
  {
    XTestFakeMotionEvent(display, -1, origin_x + x, origin_y + y, 0);
    XSync(display, False);
  }
  void button(unsigned int which, bool press)
  {
    XTestFakeButtonEvent(display, which, press ? True : False, 0);
    XSync(display, False);
  }
  /* A left click at x, y, once the program has handled the pointer's move and the click. */
  void click(int x, int y)
  {
    pointer_to(x, y);
    QV_xtest_sync(display);
    button(1, true);
    button(1, false);
    QV_xtest_sync(display);
  }
  /* The window's title, as the window manager shows it. */
  std::string title()
  {
    char *name = nullptr;
    std::string text;
    if (XFetchName(display, window, &name) && name) {
      text = name;
      XFree(name);
    }
    return text;
  }
  /* Asks the window to close, as a window manager's close button does. */
  void close_window()
  {
    QV_xtest_close_window(display, window);
  }

  /* The exit status, or -1 when the program did not end within 30 s. */
  int wait_exit()
  {
    int status = 0;
    if (!QV_wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; },
                       std::chrono::seconds(30), std::chrono::milliseconds(20))) {
      return -1;
    }
    QV_xvfb_wait_windows_gone(pid);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  /* The status expected (0, or 143 after the termination signal), the quit message last and
   * no guarded block left over. */
  void expect_clean_end(int status, int expected_status = 0)
  {
    const std::string out = output();
    EXPECT_EQ(status, expected_status) << out;
    EXPECT_EQ(out.find("Error Totblock"), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with("\nQuorvix quit\n")) << out;
    /* The sanitizer build's findings. */
    EXPECT_EQ(out.find("runtime error:"), std::string::npos) << out;
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
  }
  /* Standard output and error of the program, interleaved. */
  std::string output() const
  {
    std::ifstream in(folder / "out.txt", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool wait_output(const std::string &text)
  {
    return QV_wait_until([&] { return output().find(text) != std::string::npos; },
                         std::chrono::seconds(30), std::chrono::milliseconds(20));
  }
};
