/* The game started from the editor as a new user does: P over the 3D view runs the game of the
 * document in the view, keys typed meanwhile go to the game only, and Esc gives the editor back
 * with its scene as it was. A document flagged to start its game does so at once under -Y. */

#include "document_reader.h"
#include "run_program.h"

#include "qv_test_wait.h"
#include "qv_test_xvfb.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <string>

namespace
{

namespace fs = std::filesystem;

constexpr const char *kStarted = "\nQuorvix Game Engine Started\n\n";
constexpr const char *kFinished = "\nQuorvix Game Engine Finished\n\n";

/* The start-up cube painted red, the framing blue (drawn only outside letterboxed views);
 * auto_start as given. */
std::string document_script(bool auto_start)
{
  return std::string("import qpy\n"
                     "cube = qpy.data.objects['Cube']\n"
                     "qpy.context.scene.objects.active = cube\n"
                     "qpy.ops.mesh.vertex_color_add()\n"
                     "for f in cube.data.vertex_colors[0].data:\n"
                     "    f.color1 = f.color2 = f.color3 = f.color4 = (1.0, 0.0, 0.0)\n"
                     "qpy.context.scene.game_data.framing_color = (0.0, 0.0, 1.0)\n"
                     "qpy.context.scene.game_data.auto_start = ") +
         (auto_start ? "True" : "False") + "\nqpy.ops.wm.save_as_mainfile(path='doc.quorv')\n";
}

/* What a later reader sees of the editor's scene. */
constexpr const char *kStateScript =
    "import qpy\n"
    "s = qpy.context.scene\n"
    "c = qpy.data.objects.get('Cube')\n"
    "print('STATE', [i for i, on in enumerate(s.layers) if on], s.camera.name,\n"
    "      c is not None and tuple(round(v, 4) for v in c.location), len(qpy.data.objects))\n";

struct GameStartWindow : ProgramFolderTest {
  void SetUp() override
  {
    QV_XVFB_REQUIRE();
    ProgramFolderTest::SetUp();
    fs::copy_file(QV_STARTUP_DOC, folder / "startup.quorv");
  }
  void TearDown() override
  {
    if (display != nullptr) {
      XCloseDisplay(display);
    }
    QV_test_program_stop(&pid);
    ProgramFolderTest::TearDown();
  }
  void make_document(bool auto_start)
  {
    write_text_file(folder / "make.py", document_script(auto_start));
    const Outcome made = run_quorvix({"-b", "startup.quorv", "-P", "make.py"}, folder);
    ASSERT_TRUE(fs::exists(folder / "doc.quorv")) << made.out << made.err;
  }
  std::string state_of(const std::string &document)
  {
    write_text_file(folder / "state.py", kStateScript);
    const Outcome run = run_quorvix({"-b", document, "-P", "state.py"}, folder);
    const size_t at = run.out.find("STATE");
    return at == std::string::npos ? run.out + run.err : run.out.substr(at, run.out.find('\n', at) - at);
  }
  std::string output() { return read_text_file(folder / "out.txt"); }
  bool printed(const char *text, int times = 1)
  {
    return QV_wait_until(
        [&] {
          const std::string out = output();
          int n = 0;
          for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) {
            n++;
          }
          return n >= times;
        },
        std::chrono::seconds(60), std::chrono::milliseconds(50));
  }
  void open_window(const std::vector<std::string> &args)
  {
    pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(), args);
    ASSERT_GT(pid, 0);
    display = XOpenDisplay(QV_xvfb_display().c_str());
    ASSERT_NE(display, nullptr);
    window = QV_xvfb_top_window(display, 100, 30000);
    ASSERT_NE(window, 0u);
  }

  /* Pixels of the window that pass test, as the window shows them now. */
  long count_pixels(const std::function<bool(int r, int g, int b)> &test)
  {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
      return -1;
    }
    XImage *image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
      return -1;
    }
    long n = 0;
    for (int y = 0; y < attributes.height; y++) {
      for (int x = 0; x < attributes.width; x++) {
        const unsigned long p = XGetPixel(image, x, y);
        n += test(int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff));
      }
    }
    XDestroyImage(image);
    return n;
  }
  bool shows(const std::function<bool(int r, int g, int b)> &test, long at_least)
  {
    return QV_wait_until([&] { return count_pixels(test) >= at_least; }, std::chrono::seconds(30),
                         std::chrono::milliseconds(50));
  }

  int pid = 0;
  _XDisplay *display = nullptr;
  unsigned long window = 0;
};

TEST_F(GameStartWindow, PRunsTheGameAndEscGivesTheEditorBackUnchanged)
{
  make_document(false);
  const std::string before = state_of("doc.quorv");
  ASSERT_NE(before.rfind("STATE", 0), std::string::npos) << before;
  open_window({"doc.quorv"});
  QV_xtest_pointer_to_middle(display, window);
  QV_xtest_key(display, XK_p);
  ASSERT_TRUE(printed(kStarted)) << output();
  EXPECT_EQ(output().find("The game engine is not built"), std::string::npos);
  const auto red = [](int r, int g, int b) { return r > 100 && g < 40 && b < 40; };
  /* Until the world settings are converted the game clears to the rasterizer's grey. */
  const auto background = [](int r, int g, int b) { return r == 0x70 && g == 0x70 && b == 0x70; };
  EXPECT_TRUE(shows(red, 400)) << "the cube, red";
  EXPECT_TRUE(shows(background, 100000)) << "the game's background where nothing is drawn";
  /* In the editor these would delete the cube, move it and switch layers. */
  QV_xtest_key(display, XK_x);
  QV_xtest_key(display, XK_Return);
  QV_xtest_key(display, XK_g);
  QV_xtest_key(display, XK_2);
  QV_xtest_key(display, XK_Escape);
  ASSERT_TRUE(printed(kFinished)) << output();
  EXPECT_TRUE(QV_wait_until([&] { return count_pixels(background) < 1000; }, std::chrono::seconds(30),
                            std::chrono::milliseconds(50)))
      << "the editor draws its view again";

  const std::string copy = QV_xtest_save_copy(display, (folder / "doc.quorv").string(),
                                              (folder / "after.quorv").string());
  ASSERT_FALSE(copy.empty()) << output();
  EXPECT_EQ(state_of("after.quorv"), before);
  EXPECT_EQ(output().find(kStarted), output().rfind(kStarted)) << "one game only";
}

TEST_F(GameStartWindow, AutoStartDocumentStartsAtOnceUnderY)
{
  make_document(true);
  open_window({"-Y", "doc.quorv"});
  ASSERT_TRUE(printed(kStarted)) << output();
  QV_xtest_pointer_to_middle(display, window);
  QV_xtest_key(display, XK_Escape);
  ASSERT_TRUE(printed(kFinished)) << output();
}

}  // namespace
