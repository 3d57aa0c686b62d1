/* The render operators and the preferences editor in the running program with its window on a
 * private X server: a script renders, OpenGL-renders animations into images and a movie, and
 * fills a preferences area with a panel it registers. */

#include "document_reader.h"
#include "run_program.h"

#include "qv_test_wait.h"
#include "qv_test_xvfb.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <thread>

#include <signal.h>

namespace
{

namespace fs = std::filesystem;

struct RenderOperators : ProgramFolderTest {
  void SetUp() override
  {
    QV_XVFB_REQUIRE();
    // The base set-up has to run before the copy, which already uses folder.
    ProgramFolderTest::SetUp();
    fs::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  }
  /* Runs body with say() writing to result.txt in the program with its window; returns what it
   * said once it said "done". With linger the program must still run that long after. */
  std::string windowed(const std::string &body,
                       std::chrono::milliseconds linger = std::chrono::milliseconds(0))
  {
    // The newline before say('done') ends a body that lacks one, and the close flushes what say()
    // buffered. A script that raises earlier never says done, so the wait below runs to its limit.
    // A body that points out at another file sends this done line there.
    write_text_file(folder / "s.py", std::string("import qpy\n"
                                                 "out = open('result.txt', 'w')\n") +
                                         QV_SCRIPT_SAY_AND_FAILS + body +
                                         "\nsay('done')\nout.close()\n");
    int pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(), {"doc.quorv", "-P", "s.py"});
    EXPECT_GT(pid, 0);
    std::string said;
    // The result of the wait is not used: said keeps the last text read, and that is checked
    // below. Until the script has created the file, the read gives an empty string and polling
    // goes on.
    QV_wait_until(
        [&] {
          said = read_text_file(folder / "result.txt");
          return said.ends_with("done\n");
        },
        std::chrono::seconds(60), std::chrono::milliseconds(50));
    if (linger.count() > 0) {
      std::this_thread::sleep_for(linger);
      // Signal 0 delivers nothing and only asks whether the process exists, so this must come
      // before the stop.
      EXPECT_EQ(kill(pid, 0), 0) << "the program ended: " << read_text_file(folder / "out.txt");
    }
    QV_test_program_stop(&pid);
    // Checked after the stop and without leaving the function, so a script that timed out still
    // has its program ended and its output shown.
    EXPECT_TRUE(said.ends_with("done\n")) << said << read_text_file(folder / "out.txt");
    return said;
  }
  bool exists(const std::string &name)
  {
    return fs::exists(folder / name);
  }
};

TEST_F(RenderOperators, RenderFrameAndAnimation)
{
  const std::string said = windowed(
      "S = qpy.context.scene\n"
      "say(sorted(qpy.ops.render.render()))\n"
      "say('Render Result' in [i.name for i in qpy.data.images])\n"
      "S.render.output_path = '//anim_'\n"
      "S.render.file_format = 'PNG'\n"
      "S.render.resolution_percentage = 25\n"
      "S.frame_start, S.frame_end, S.frame_step = 1, 3, 2\n"
      "say(sorted(qpy.ops.render.render(animation=True)))\n");
  // The operator returns a set; sorted() turns it into a list, which prints in a fixed form.
  EXPECT_EQ(said, "['FINISHED']\nTrue\n['FINISHED']\ndone\n");
  // From 1 in steps of 2 the frames are 1 and 3, the end frame included, so 2 must leave no
  // picture.
  EXPECT_TRUE(exists("anim_0001.png"));
  EXPECT_FALSE(exists("anim_0002.png"));
  EXPECT_TRUE(exists("anim_0003.png"));
}

/* Frame step 3 over 1-10 writes 1, 4, 7 and 10 and gives the current frame back. */
TEST_F(RenderOperators, OpenGLAnimationStepsAndRestoresTheFrame)
{
  // The current frame, 5, is not among the frames rendered, so reading 5 afterwards cannot come
  // from the animation merely stopping there.
  const std::string said = windowed(
      "S = qpy.context.scene\n"
      "S.render.output_path = '//gl_'\n"
      "S.render.file_format = 'PNG'\n"
      "S.render.resolution_percentage = 25\n"
      "S.frame_current = 5\n"
      "S.frame_start, S.frame_end, S.frame_step = 1, 10, 3\n"
      "say(sorted(qpy.ops.render.opengl(animation=True)))\n"
      "say(S.frame_current)\n");
  EXPECT_EQ(said, "['FINISHED']\n5\ndone\n");
  const std::string output = read_text_file(folder / "out.txt");
  // Frames in between are checked too: 4 % 3 is 1, so its picture and its message must both exist,
  // while 5 % 3 is 2 and neither may.
  for (int frame = 1; frame <= 10; frame++) {
    char name[32];
    std::snprintf(name, sizeof(name), "gl_%04d.png", frame);
    EXPECT_EQ(exists(name), frame % 3 == 1) << name;
    // The message is sought with the full folder path, which also shows that the leading // of the
    // output path resolved to the document's folder.
    EXPECT_EQ(output.find("Saved: " + (folder / name).string()) != std::string::npos,
              frame % 3 == 1)
        << name << output;
  }
}

TEST_F(RenderOperators, OpenGLAnimationIntoAMovie)
{
  const std::string said = windowed(
      "S = qpy.context.scene\n"
      "S.render.output_path = '//movie_'\n"
      "S.render.file_format = 'AVI_JPEG'\n"
      "S.render.resolution_percentage = 25\n"
      "S.frame_start, S.frame_end, S.frame_step = 1, 4, 1\n"
      "say(sorted(qpy.ops.render.opengl(animation=True)))\n");
  EXPECT_EQ(said, "['FINISHED']\ndone\n");
  // A movie is one file named after its range: frames 1 to 4 give movie_0001_0004.avi.
  const fs::path movie = folder / "movie_0001_0004.avi";
  ASSERT_TRUE(fs::exists(movie));
  // With -count_frames ffprobe decodes the stream and counts what it reads, and csv=p=0 prints the
  // bare number. The quotes keep a folder name with spaces in one piece.
  const std::string command = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                              "stream=nb_read_frames -of csv=p=0 '" +
                              movie.string() + "' > '" + (folder / "frames.txt").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(read_text_file(folder / "frames.txt"), "4\n");
  EXPECT_NE(read_text_file(folder / "out.txt").find("Append frame 4"), std::string::npos);
}

TEST_F(RenderOperators, OpenGLWithoutAnOffscreenBufferCancels)
{
  // fails() writes nothing when the call succeeds, so the message can only be found if the
  // operator raised it.
  const std::string said = windowed("S = qpy.context.scene\n"
                                    "S.render.resolution_percentage = 0\n"
                                    "fails(lambda: qpy.ops.render.opengl())\n");
  EXPECT_NE(said.find("Failed to create OpenGL offscreen buffer."), std::string::npos) << said;
}

/* Escape during an OpenGL animation ends it; the frames written so far stay. */
TEST_F(RenderOperators, EscapeKeepsTheFramesWritten)
{
  // INVOKE_DEFAULT lets the script return while the animation goes on under the window's events,
  // where a key can reach it. 9000 frames leave time to interrupt, and 5 percent keeps each
  // picture small.
  write_text_file(folder / "s.py",
                  "import qpy\n"
                  "S = qpy.context.scene\n"
                  "S.render.output_path = '//esc_'\n"
                  "S.render.file_format = 'PNG'\n"
                  "S.render.resolution_percentage = 5\n"
                  "S.frame_start, S.frame_end, S.frame_step = 1, 9000, 1\n"
                  "qpy.ops.render.opengl('INVOKE_DEFAULT', animation=True)\n");
  int pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(), {"doc.quorv", "-P", "s.py"});
  ASSERT_GT(pid, 0);
  const auto count = [&] {
    int n = 0;
    for (const auto &entry : fs::directory_iterator(folder)) {
      // rfind() limited to position 0 is a test for the prefix; its true or false adds 1 or 0.
      n += entry.path().filename().string().rfind("esc_", 0) == 0;
    }
    return n;
  };
  // Three pictures show that the animation is under way; an Escape sent sooner could arrive before
  // the operator is there to take it.
  EXPECT_TRUE(QV_wait_until([&] { return count() >= 3; }, std::chrono::seconds(60),
                            std::chrono::milliseconds(20)));
  _XDisplay *display = XOpenDisplay(QV_xvfb_display().c_str());
  ASSERT_NE(display, nullptr);
  const Window window = QV_xvfb_top_window(display, 100, 30000);
  ASSERT_NE(window, 0u);
  // The pointer goes over the window before the key is sent, since X gives keys to the window
  // under the pointer when focus follows it.
  QV_xtest_pointer_to_middle(display, window);
  QV_xtest_key(display, XK_Escape);
  /* Once ended, no frame is added. */
  int last = count();
  EXPECT_TRUE(QV_wait_until_quiet(
      [&] {
        const int now = count();
        // Stores the new count and compares the old one with it: 7 then 9 reports a change, 9 then
        // 9 none. When the wait ends, last holds the final count used below.
        return std::exchange(last, now) != now;
      },
      std::chrono::seconds(60), 10, std::chrono::milliseconds(100)));
  QV_test_program_stop(&pid);
  XCloseDisplay(display);
  EXPECT_GE(last, 3);
  // Fewer than 9000 pictures means that the animation was cut short and did not simply run out.
  EXPECT_LT(last, 9000);
  EXPECT_TRUE(exists("esc_0001.png"));
}

/* Invoked, the render runs as a job: the operator waits for it, the result is shown in an area
 * turned into an image editor, and the program goes on drawing its windows. */
TEST_F(RenderOperators, InvokedRenderRunsAsAJob)
{
  // out is closed before any draw can append, so the operator's line comes first; it is then
  // reopened on script_end.txt to catch the closing done. Draw runs again at each redraw, so a
  // flag kept in builtins, which outlives the call, limits it to one write.
  const std::string said = windowed(
      "S = qpy.context.scene\n"
      "S.render.display_mode = 'AREA'\n"
      "S.render.resolution_percentage = 10\n"
      "prefs = [a for a in qpy.context.screen.areas if a.type == 'OUTLINER'][0]\n"
      "prefs.type = 'USER_PREFERENCES'\n"
      "say(sorted(qpy.ops.render.render('INVOKE_DEFAULT')))\n"
      "class Probe(qpy.types.Panel):\n"
      "    qv_idname = 'USERPREF_PT_render_probe'\n"
      "    qv_label = 'Probe'\n"
      "    qv_space_type = 'USER_PREFERENCES'\n"
      "    qv_region_type = 'WINDOW'\n"
      "    def draw(self, context):\n"
      "        b = __import__('builtins')\n"
      "        if not hasattr(b, 'probed'):\n"
      "            b.probed = True\n"
      "            with open('result.txt', 'a') as f:\n"
      "                f.write(str('IMAGE_EDITOR' in [a.type for a in context.screen.areas]) +\n"
      "                        '\\ndone\\n')\n"
      "qpy.types.register(Probe)\n"
      "out.close()\n"
      "out = open('script_end.txt', 'w')\n",
      std::chrono::seconds(3));
  // RUNNING_MODAL shows that the call returned before the render was over; True was written later,
  // by the panel's draw.
  EXPECT_EQ(said, "['RUNNING_MODAL']\nTrue\ndone\n");
}

TEST_F(RenderOperators, PreferencesAreaShowsARegisteredPanel)
{
  // The area's type and regions are said before the panel is registered. If the panel is never
  // drawn, result.txt gets no done line and windowed() fails after its 60 seconds.
  const std::string said = windowed(
      "area = [a for a in qpy.context.screen.areas if a.type == 'OUTLINER'][0]\n"
      "area.type = 'USER_PREFERENCES'\n"
      "say(area.type, [r.type for r in area.regions])\n"
      "class Probe(qpy.types.Panel):\n"
      "    qv_idname = 'USERPREF_PT_probe'\n"
      "    qv_label = 'Probe'\n"
      "    qv_space_type = 'USER_PREFERENCES'\n"
      "    qv_region_type = 'WINDOW'\n"
      "    def draw(self, context):\n"
      "        b = __import__('builtins')\n"
      "        if not hasattr(b, 'probed'):\n"
      "            b.probed = True\n"
      "            with open('result.txt', 'a') as f:\n"
      "                f.write('drawn\\ndone\\n')\n"
      "qpy.types.register(Probe)\n"
      "out.close()\n"
      "out = open('script_end.txt', 'w')\n");
  EXPECT_EQ(said, "USER_PREFERENCES ['HEADER', 'WINDOW']\ndrawn\ndone\n");
}

} // namespace
