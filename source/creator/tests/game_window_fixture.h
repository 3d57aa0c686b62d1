/* A game tried in the editor's window as a new user would: a -P script makes doc.quorv from the
 * start-up document, the program opens it under Xvfb, XTest types into it and the window's
 * pixels and the program's output are read back. */

#pragma once

#include "document_reader.h"
#include "run_program.h"

#include "qv_test_wait.h"
#include "qv_test_xvfb.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

constexpr const char *kGameStarted = "\nQuorvix Game Engine Started\n\n";
constexpr const char *kGameFinished = "\nQuorvix Game Engine Finished\n\n";

/* The start of a -P script: the start-up cube, dynamic with a box bound, ten units over a static
 * plane and active; s is the scene. */
constexpr const char *kFallingCubeScript =
    "import qpy\n"
    "s = qpy.context.scene\n"
    "cube = qpy.data.objects['Cube']\n"
    "cube.location = (0.0, 0.0, 10.0)\n"
    "cube.game.physics_type = 'DYNAMIC'\n"
    "cube.game.use_collision_bounds = True\n"
    "cube.game.collision_bounds = 'BOX'\n"
    "qpy.ops.mesh.primitive_plane_add()\n"
    "plane = qpy.context.active_object\n"
    "plane.scale = (20.0, 20.0, 1.0)\n"
    "plane.game.physics_type = 'STATIC'\n"
    "s.objects.active = cube\n";

struct GameWindowTest : ProgramFolderTest {
  void SetUp() override
  {
    QV_XVFB_REQUIRE();
    ProgramFolderTest::SetUp();
    std::filesystem::copy_file(QV_STARTUP_DOC, folder / "startup.quorv");
  }
  void TearDown() override
  {
    if (display != nullptr) {
      XCloseDisplay(display);
    }
    QV_test_program_stop(&pid);
    ProgramFolderTest::TearDown();
  }
  /* Runs script (which saves document) on the start-up document. */
  void make_document(const std::string &script, const std::string &document = "doc.quorv")
  {
    write_text_file(folder / "make.py", script);
    const Outcome made = run_quorvix({"-b", "startup.quorv", "-P", "make.py"}, folder);
    ASSERT_TRUE(std::filesystem::exists(folder / document)) << made.out << made.err;
  }
  /* The line starting with "STATE" that script prints when run on document under -b; all the
   * output when there is none. */
  std::string state_of(const std::string &document, const std::string &script)
  {
    write_text_file(folder / "state.py", script);
    const Outcome run = run_quorvix({"-b", document, "-P", "state.py"}, folder);
    const size_t at = run.out.find("STATE");
    return at == std::string::npos ? run.out + run.err
                                   : run.out.substr(at, run.out.find('\n', at) - at);
  }
  std::string output() { return read_text_file(folder / "out.txt"); }
  int times_printed(const char *text)
  {
    const std::string out = output();
    int n = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) {
      n++;
    }
    return n;
  }
  /* Waits up to a minute for text to be printed that many times. */
  bool printed(const char *text, int times = 1)
  {
    return QV_wait_until([&] { return times_printed(text) >= times; }, std::chrono::seconds(60),
                         std::chrono::milliseconds(50));
  }
  /* Starts the program with args (and env added to its environment) and waits for its window;
   * the pointer goes to its middle. */
  void open_window(const std::vector<std::string> &args, const std::vector<std::string> &env = {})
  {
    if (env.empty()) {
      pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(), args);
    }
    else {
      std::vector<std::string> command = env;
      command.push_back(QV_QUORVIX_EXE);
      command.insert(command.end(), args.begin(), args.end());
      pid = QV_test_program_start("/usr/bin/env", folder.string(), command);
    }
    ASSERT_GT(pid, 0);
    display = XOpenDisplay(QV_xvfb_display().c_str());
    ASSERT_NE(display, nullptr);
    window = QV_xvfb_top_window(display, 100, 30000);
    ASSERT_NE(window, 0u);
    QV_xtest_pointer_to_middle(display, window);
  }
  /* Calls visit with every pixel of the window as it shows now; false when it cannot be read. */
  bool visit_pixels(const std::function<void(int x, int y, int r, int g, int b)> &visit)
  {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
      return false;
    }
    XImage *image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
      return false;
    }
    for (int y = 0; y < attributes.height; y++) {
      for (int x = 0; x < attributes.width; x++) {
        const unsigned long p = XGetPixel(image, x, y);
        visit(x, y, int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff));
      }
    }
    XDestroyImage(image);
    return true;
  }
  /* Pixels of the window that pass test, as the window shows them now. */
  long count_pixels(const std::function<bool(int r, int g, int b)> &test)
  {
    long n = 0;
    const bool read = visit_pixels([&](int, int, int r, int g, int b) { n += test(r, g, b); });
    return read ? n : -1;
  }
  /* Holds the key down until done answers (up to 30 s): a press and its release read in one slow
   * frame count as no press at all. The server's repeat is off meanwhile, so the hold is one press
   * however long it lasts. */
  bool press_until(unsigned long sym, const std::function<bool()> &done)
  {
    const unsigned int key = XKeysymToKeycode(display, sym);
    XAutoRepeatOff(display);
    XTestFakeKeyEvent(display, key, True, 0);
    XSync(display, False);
    const bool answered =
        QV_wait_until(done, std::chrono::seconds(30), std::chrono::milliseconds(50));
    XTestFakeKeyEvent(display, key, False, 0);
    XAutoRepeatOn(display);
    XSync(display, False);
    return answered;
  }
  /* Waits up to 30 s for at least that many pixels to pass test. */
  bool shows(const std::function<bool(int r, int g, int b)> &test, long at_least)
  {
    return QV_wait_until([&] { return count_pixels(test) >= at_least; }, std::chrono::seconds(30),
                         std::chrono::milliseconds(50));
  }

  int pid = 0;
  _XDisplay *display = nullptr;
  unsigned long window = 0;
};
