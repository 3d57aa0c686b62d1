/* The fluid bake in the running program with its window on a private X server: the bake runs
 * as a job while the window goes on, and Escape aborts it, keeping the frames already written
 * and never leaving a frame half written. */

#include "document_reader.h"
#include "run_program.h"

#include "qv_test_wait.h"
#include "qv_test_xvfb.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <signal.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

struct FluidBakeWindow : ProgramFolderTest {
  void SetUp() override
  {
    QV_XVFB_REQUIRE();
    ProgramFolderTest::SetUp();
    fs::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  }
  int surfaces()
  {
    int n = 0;
    for (const auto &entry : fs::directory_iterator(folder / "cache")) {
      n += entry.path().filename().string().rfind("fluidsurface_final_", 0) == 0;
    }
    return n;
  }
};

/* The whole of a surface file reads back: counts, vertices, normals, triangles, nothing more. */
bool surface_complete(const fs::path &file)
{
  gzFile gz = gzopen(file.c_str(), "rb");
  if (!gz) {
    return false;
  }
  bool ok = true;
  for (int part = 0; part < 3 && ok; part++) {
    int count = 0;
    ok = gzread(gz, &count, 4) == 4 && count >= 0;
    std::string values(size_t(count) * 12, '\0');
    ok = ok && gzread(gz, values.data(), unsigned(values.size())) == int(values.size());
  }
  char extra;
  ok = ok && gzread(gz, &extra, 1) == 0;
  gzclose(gz);
  return ok;
}

TEST_F(FluidBakeWindow, EscapeAbortsTheBakeAndKeepsWholeFrames)
{
  fs::create_directories(folder / "cache");
  write_text_file(folder / "s.py",
                  "import qpy\n"
                  "qpy.context.scene.frame_end = 400\n"
                  "dom = qpy.data.objects['Cube']\n"
                  "m = dom.modifiers.new('Fluid', 'FLUID_SIMULATION')\n"
                  "m.settings.type = 'DOMAIN'\n"
                  "m.settings.resolution = 32\n"
                  "m.settings.path = '" + (folder / "cache").string() + "/'\n"
                  "qpy.ops.mesh.primitive_cube_add(location=(0, 0, -0.4))\n"
                  "water = qpy.context.active_object\n"
                  "water.scale = (0.6, 0.6, 0.5)\n"
                  "water.modifiers.new('Fluid', 'FLUID_SIMULATION').settings.type = 'FLUID'\n"
                  "qpy.context.scene.objects.active = dom\n"
                  "print('bake', qpy.ops.fluid.bake())\n");
  int pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(), {"doc.quorv", "-P", "s.py"});
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(QV_wait_until([&] { return surfaces() >= 3; }, std::chrono::seconds(120),
                            std::chrono::milliseconds(50)))
      << read_text_file(folder / "out.txt");
  _XDisplay *display = XOpenDisplay(QV_xvfb_display().c_str());
  ASSERT_NE(display, nullptr);
  const Window window = QV_xvfb_top_window(display, 100, 30000);
  ASSERT_NE(window, 0u);
  QV_xtest_pointer_to_middle(display, window);
  QV_xtest_key(display, XK_Escape);
  /* Once aborted, no frame is added for several frames' time (a frame takes about one second). */
  int last = surfaces();
  EXPECT_TRUE(QV_wait_until_quiet(
      [&] {
        const int now = surfaces();
        return std::exchange(last, now) != now;
      },
      std::chrono::seconds(120), 50, std::chrono::milliseconds(100)));
  EXPECT_EQ(kill(pid, 0), 0) << "the program goes on";
  QV_test_program_stop(&pid);
  XCloseDisplay(display);
  EXPECT_GE(last, 3);
  EXPECT_LT(last, 401);
  for (const auto &entry : fs::directory_iterator(folder / "cache")) {
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_TRUE(surface_complete(entry.path()));
  }
  EXPECT_TRUE(fs::exists(folder / "cache" / "fluidsurface_final_0000.bobj.gz"));
}

}  // namespace
