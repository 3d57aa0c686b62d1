/* Sound, messages and the script mouse in a game started from the editor, tried as a new user
 * would: key S of the red cube drives a sound actuator playing a 440 Hz sine and a message
 * actuator sending "hit" to a green cube, whose message sensor drives a visibility actuator that
 * hides it; key M runs a script writing (0.5, 0.5) to GameLogic.mouse.position. Under
 * `quorvix -Y -setaudio SDL` on SDL's disk driver, P then M then S: the pointer goes to the
 * middle of the game's view, the mix written to disk peaks at 440 Hz, and the green cube's
 * script, run every frame, saw the message one logic frame after the frame in which its
 * GameLogic.keyboard listed S as just pressed; then the green cube is gone from the window. */

#include "brick_links.h"
#include "game_window_fixture.h"

#include "object_types.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>

namespace
{

namespace fs = std::filesystem;

/* One second of a 440 Hz sine at half volume, 16-bit mono at 44100 Hz. */
constexpr const char *kToneScript =
    "import wave\n"
    "import numpy as np\n"
    "rate = 44100\n"
    "t = np.arange(rate) / rate\n"
    "samples = (0.5 * 32767 * np.sin(2 * np.pi * 440 * t)).astype('<i2')\n"
    "with wave.open('tone.wav', 'wb') as w:\n"
    "    w.setnchannels(1)\n"
    "    w.setsampwidth(2)\n"
    "    w.setframerate(rate)\n"
    "    w.writeframes(samples.tobytes())\n";

/* The strongest frequency of the loud part of the disk mix (16-bit stereo at 44100 Hz). */
constexpr const char *kSpectrumScript =
    "import sys\n"
    "import numpy as np\n"
    "d = np.fromfile(sys.argv[1], dtype='<i2').astype(float)\n"
    "d = d[:len(d) // 2 * 2].reshape(-1, 2).mean(axis=1)\n"
    "loud = np.nonzero(np.abs(d) > 1000)[0]\n"
    "if len(loud) == 0:\n"
    "    print('silent', len(d))\n"
    "    sys.exit(0)\n"
    "part = d[loud[0]:loud[-1] + 1]\n"
    "spectrum = np.abs(np.fft.rfft(part * np.hanning(len(part))))\n"
    "frequencies = np.fft.rfftfreq(len(part), 1.0 / 44100)\n"
    "print('peak %.1f seconds %.2f' % (frequencies[1 + np.argmax(spectrum[1:])], len(part) / 44100))\n";

constexpr const char *kMakeScript =
    "import os\n"
    "import qpy\n"
    "s = qpy.context.scene\n"
    "def paint(ob, rgb):\n"
    "    s.objects.active = ob\n"
    "    qpy.ops.mesh.vertex_color_add()\n"
    "    for f in ob.data.vertex_colors[0].data:\n"
    "        f.color1 = f.color2 = f.color3 = f.color4 = rgb\n"
    "def text(name, body):\n"
    "    t = qpy.data.texts.new(name)\n"
    "    t.write(body)\n"
    "    return t\n"
    "cube = qpy.data.objects['Cube']\n"
    "paint(cube, (1.0, 0.0, 0.0))\n"
    "qpy.ops.mesh.primitive_cube_add()\n"
    "second = qpy.context.active_object\n"
    "second.name = 'Second'\n"
    "second.location = (0.0, 0.0, 2.2)\n"
    "second.scale = (0.6, 0.6, 0.6)\n"
    "paint(second, (0.0, 1.0, 0.0))\n"
    "qpy.ops.sound.open(path=os.path.abspath('tone.wav'))\n"
    "s.objects.active = cube\n"
    "qpy.ops.logic.sensor_add(type='KEYBOARD', name='S')\n"
    "cube.game.sensors[0].key = 'S'\n"
    "qpy.ops.logic.sensor_add(type='KEYBOARD', name='M')\n"
    "cube.game.sensors[1].key = 'M'\n"
    "qpy.ops.logic.controller_add(type='LOGIC_AND', name='Go')\n"
    "qpy.ops.logic.controller_add(type='PYTHON', name='Middle')\n"
    "cube.game.controllers[1].text = text('middle.py',\n"
    "    'import GameLogic\\nGameLogic.mouse.position = (0.5, 0.5)\\n')\n"
    "qpy.ops.logic.actuator_add(type='SOUND', name='Tone')\n"
    "tone = cube.game.actuators[0]\n"
    "tone.sound = qpy.data.sounds[0]\n"
    "tone.mode = 'PLAYEND'\n"
    "tone.volume = 1.0\n"
    "qpy.ops.logic.actuator_add(type='MESSAGE', name='Send')\n"
    "send = cube.game.actuators[1]\n"
    "send.to_property = 'Second'\n"
    "send.subject = 'hit'\n"
    "send.body_message = 'from the cube'\n"
    "s.objects.active = second\n"
    "qpy.ops.logic.sensor_add(type='MESSAGE', name='Hit')\n"
    "second.game.sensors[0].subject = 'hit'\n"
    "qpy.ops.logic.sensor_add(type='ALWAYS', name='Tick')\n"
    "second.game.sensors[1].pulse_true_level = True\n"
    "second.game.sensors[1].frequency = 0\n"
    "qpy.ops.logic.controller_add(type='LOGIC_AND', name='Vanish')\n"
    "qpy.ops.logic.controller_add(type='PYTHON', name='Watch')\n"
    "second.game.controllers[1].text = text('watch.py',\n"
    "    'import GameLogic\\n'\n"
    "    'cont = GameLogic.getCurrentController()\\n'\n"
    "    'g = GameLogic.globalDict\\n'\n"
    "    'g[\"frame\"] = g.get(\"frame\", 0) + 1\\n'\n"
    "    'hit = [s for s in cont.sensors if s.name == \"Hit\"][0]\\n'\n"
    "    'x, y = GameLogic.mouse.position\\n'\n"
    "    'with open(\"frames.txt\", \"a\") as f:\\n'\n"
    "    '    f.write(\"%d %d %.3f %.3f %s\\\\n\" % (g[\"frame\"], hit.positive, x, y,\\n'\n"
    "    '                                        GameLogic.keyboard.events))\\n')\n"
    "qpy.ops.logic.actuator_add(type='VISIBILITY', name='Hide')\n"
    "second.game.actuators[0].visible = False\n"
    "qpy.ops.wm.save_as_mainfile(path='doc.quorv')\n";

/* One line of the green cube's script. */
struct Frame {
  int number;
  int hit;
  double x, y;
  std::string keys;
};

struct Box {
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
};

struct GameSoundMessageWindow : GameWindowTest {
  std::vector<Frame> frames()
  {
    std::vector<Frame> out;
    std::istringstream in(read_text_file(folder / "frames.txt"));
    for (std::string line; std::getline(in, line);) {
      Frame f;
      std::istringstream fields(line);
      if (fields >> f.number >> f.hit >> f.x >> f.y) {
        std::getline(fields >> std::ws, f.keys);
        out.push_back(f);
      }
    }
    return out;
  }
  /* The pointer in window coordinates. */
  bool pointer(int *x, int *y)
  {
    Window root, child;
    int root_x, root_y;
    unsigned int mask;
    return XQueryPointer(display, window, &root, &child, &root_x, &root_y, x, y, &mask);
  }
  /* The area the game clears to its grey background: the game's view. */
  Box game_view()
  {
    Box box;
    visit_pixels([&](int x, int y, int r, int g, int b) {
      if (r == 0x70 && g == 0x70 && b == 0x70) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x);
        box.bottom = std::max(box.bottom, y);
      }
    });
    return box;
  }
};

TEST_F(GameSoundMessageWindow, KeySPlaysTheSineAndHidesTheOtherCubeOneFrameLater)
{
  write_text_file(folder / "tone.py", kToneScript);
  const Outcome tone = run_program("/usr/bin/python3", {"tone.py"}, folder);
  ASSERT_TRUE(fs::exists(folder / "tone.wav")) << tone.out << tone.err;
  make_document(kMakeScript);
  link_bricks(folder / "doc.quorv", [](Main *main) {
    Object *cube = named<Object>(main->objects, "Cube");
    Object *second = named<Object>(main->objects, "Second");
    ASSERT_NE(cube, nullptr);
    ASSERT_NE(second, nullptr);
    link_sensor(cube, 0, {0});
    link_sensor(cube, 1, {1});
    link_controller(cube, 0, {0, 1});
    link_sensor(second, 0, {0, 1});
    link_sensor(second, 1, {1});
    link_controller(second, 0, {0});
  });
  ASSERT_FALSE(HasFailure());

  const fs::path mix = folder / "mix.raw";
  open_window({"-Y", "-setaudio", "SDL", "doc.quorv"},
              {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + mix.string()});
  ASSERT_TRUE(QV_xtest_key_until(display, window, XK_p, [&] { return printed(kGameStarted); }))
      << output();
  const auto green = [](int r, int g, int b) { return g > 100 && r < 60 && b < 60; };
  ASSERT_TRUE(shows(green, 200)) << "the second cube, green";

  /* The script mouse: from near a corner of the game's view to its middle. */
  const Box view = game_view();
  ASSERT_GT(view.right - view.left, 100);
  ASSERT_GT(view.bottom - view.top, 100);
  int wx = 0, wy = 0;
  Window child;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), view.left + 20, view.top + 20,
                        &wx, &wy, &child);
  XTestFakeMotionEvent(display, -1, wx, wy, 0);
  XSync(display, False);
  const int middle_x = (view.left + view.right + 1) / 2, middle_y = (view.top + view.bottom + 1) / 2;
  int px = -1, py = -1;
  EXPECT_TRUE(press_until(XK_m,
                          [&] {
                            return pointer(&px, &py) && std::abs(px - middle_x) <= 2 &&
                                   std::abs(py - middle_y) <= 2;
                          }))
      << "pointer at " << px << ", " << py << ", the view's middle at " << middle_x << ", "
      << middle_y;

  EXPECT_TRUE(press_until(XK_s, [&] { return count_pixels(green) < 10; }))
      << "the second cube vanishes";
  /* The tone is a second long and plays to its end: the disk mix (16-bit stereo at 44100 Hz)
   * goes on for a second and a half more, however long a loaded machine takes to write it. */
  const auto mix_bytes = [&] {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(mix, error);
    return error ? std::uintmax_t(0) : size;
  };
  const std::uintmax_t at_press = mix_bytes();
  EXPECT_TRUE(QV_wait_until([&] { return mix_bytes() >= at_press + 3 * 44100 * 4 / 2; },
                            std::chrono::seconds(60), std::chrono::milliseconds(50)))
      << "the mix stopped at " << mix_bytes() << " bytes";
  QV_xtest_key(display, XK_Escape);
  ASSERT_TRUE(printed(kGameFinished)) << output();
  QV_test_program_stop(&pid);

  const std::vector<Frame> seen = frames();
  ASSERT_FALSE(seen.empty()) << output();
  int pressed = -1, hit = -1;
  bool quiet = false, centred = false;
  for (const Frame &f : seen) {
    quiet |= f.keys == "[]";
    centred |= std::abs(f.x - 0.5) < 0.01 && std::abs(f.y - 0.5) < 0.01;
    if (pressed < 0 && f.keys.find("(115, 1)") != std::string::npos) {
      pressed = f.number;
    }
    if (hit < 0 && f.hit != 0) {
      hit = f.number;
    }
  }
  EXPECT_TRUE(quiet) << "frames without a key down list no events";
  EXPECT_TRUE(centred) << "the script mouse reads the middle back";
  ASSERT_GT(pressed, 0) << "S listed as just pressed in one frame";
  EXPECT_EQ(hit, pressed + 1) << "the message arrives one logic frame later";

  write_text_file(folder / "spectrum.py", kSpectrumScript);
  const Outcome spectrum = run_program("/usr/bin/python3", {"spectrum.py", mix.string()}, folder);
  double peak = 0.0, seconds = 0.0;
  ASSERT_EQ(std::sscanf(spectrum.out.c_str(), "peak %lf seconds %lf", &peak, &seconds), 2)
      << spectrum.out << spectrum.err;
  EXPECT_NEAR(peak, 440.0, 3.0);
  EXPECT_NEAR(seconds, 1.0, 0.1) << "the whole tone, once";
}

} // namespace
