/* Objects added and ended while a game runs, tried as a new user would: a cube whose always
 * sensor (every 30th frame) fires an add-object actuator that adds a hidden-layer sphere for
 * 50 frames, a python controller that logs every frame the scene's object count and what a ray
 * straight down from the cube hits, and E bound to an end-object actuator. Under
 * `quorvix -Y doc.quorv` and P the count rises by one every half second, each sphere leaves a
 * second after it came, the ray finds the plane's quad at z 0, and E ends the cube (its log
 * stops). */

#include "document_reader.h"
#include "run_program.h"

#include "qv_test_wait.h"
#include "qv_test_xvfb.h"

#include "MEM_guardedalloc.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"
#include "QVI_listbase.h"

#include "logic_types.h"
#include "object_types.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;

testing::Environment *const reader_env = testing::AddGlobalTestEnvironment(new ReaderStartUp);

constexpr const char *kStarted = "\nQuorvix Game Engine Started\n\n";
constexpr const char *kFinished = "\nQuorvix Game Engine Finished\n\n";

/* Sensors: 0 always every 30th frame, 1 always every frame, 2 key E. Controllers: 0 AND (adds),
 * 1 the logger, 2 AND (ends). Actuators: 0 add the sphere, 1 end the cube. */
constexpr const char *kMakeScript =
    "import qpy\n"
    "s = qpy.context.scene\n"
    "cube = qpy.data.objects['Cube']\n"
    "cube.location = (0.0, 0.0, 3.0)\n"
    "qpy.ops.mesh.primitive_plane_add()\n"
    "plane = qpy.context.active_object\n"
    "plane.name = 'Plane'\n"
    "plane.scale = (20.0, 20.0, 1.0)\n"
    "qpy.ops.mesh.primitive_uv_sphere_add()\n"
    "sphere = qpy.context.active_object\n"
    "sphere.name = 'Spark'\n"
    "sphere.game.physics_type = 'NO_COLLISION'\n"
    "sphere.layers[1] = True\n"
    "sphere.layers[0] = False\n"
    "s.objects.active = cube\n"
    "qpy.ops.logic.sensor_add(type='ALWAYS')\n"
    "cube.game.sensors[0].pulse_true_level = True\n"
    "cube.game.sensors[0].frequency = 29\n"
    "qpy.ops.logic.sensor_add(type='ALWAYS')\n"
    "cube.game.sensors[1].pulse_true_level = True\n"
    "cube.game.sensors[1].frequency = 0\n"
    "qpy.ops.logic.sensor_add(type='KEYBOARD')\n"
    "cube.game.sensors[2].key = 'E'\n"
    "qpy.ops.logic.controller_add(type='LOGIC_AND', name='Adds')\n"
    "qpy.ops.logic.controller_add(type='PYTHON', name='Log')\n"
    "qpy.ops.logic.controller_add(type='LOGIC_AND', name='Ends')\n"
    "t = qpy.data.texts.new('log.py')\n"
    "t.write('import GameLogic\\n'\n"
    "        'own = GameLogic.getCurrentController().owner\\n'\n"
    "        'd = GameLogic.globalDict\\n'\n"
    "        'd[\"frame\"] = d.get(\"frame\", 0) + 1\\n'\n"
    "        'p = own.worldPosition\\n'\n"
    "        'hit, point, normal, poly = own.rayCast([p[0], p[1], p[2] - 10.0], None, 0, \"\", 0, 0, 1)\\n'\n"
    "        'name = \"%s:%s%d\" % (hit.name, type(poly).__name__, poly.getNumVertex()) if hit else \"-\"\\n'\n"
    "        'with open(\"log.txt\", \"a\") as f:\\n'\n"
    "        '    f.write(\"%d %d %s %f\\\\n\" % (d[\"frame\"], len(GameLogic.getCurrentScene().objects),\\n'\n"
    "        '            name, point[2] if hit else 99.0))\\n')\n"
    "cube.game.controllers[1].text = t\n"
    "qpy.ops.logic.actuator_add(type='EDIT_OBJECT', name='Add')\n"
    "cube.game.actuators[0].mode = 'ADDOBJECT'\n"
    "cube.game.actuators[0].object = sphere\n"
    "cube.game.actuators[0].time = 50\n"
    "qpy.ops.logic.actuator_add(type='EDIT_OBJECT', name='End')\n"
    "cube.game.actuators[1].mode = 'ENDOBJECT'\n"
    "qpy.ops.wm.save_as_mainfile(path='doc.quorv')\n";

/* Links bricks in the saved document, as dragging between link buttons in the logic editor
 * does: scripts have no way to link bricks. */
template <typename From, typename To>
void link(ListBase &from_list, int from, ListBase &to_list, std::initializer_list<int> to)
{
  From *brick = static_cast<From *>(QVI_list_link_at(&from_list, from));
  ASSERT_NE(brick, nullptr);
  brick->links = static_cast<To **>(MEM_alloc_block_zeroed(sizeof(To *) * to.size(), "links"));
  for (int t : to) {
    To *target = static_cast<To *>(QVI_list_link_at(&to_list, t));
    ASSERT_NE(target, nullptr);
    brick->links[brick->totlinks++] = target;
  }
}

struct Entry {
  int frame, count;
  std::string hit;
  double z;
};

struct GamePopulationWindow : ProgramFolderTest {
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
  std::string output() { return read_text_file(folder / "out.txt"); }
  bool printed(const char *text)
  {
    return QV_wait_until([&] { return output().find(text) != std::string::npos; },
                         std::chrono::seconds(60), std::chrono::milliseconds(50));
  }
  std::vector<Entry> log()
  {
    std::istringstream in(read_text_file(folder / "log.txt"));
    std::vector<Entry> entries;
    for (Entry e; in >> e.frame >> e.count >> e.hit >> e.z;) {
      entries.push_back(e);
    }
    return entries;
  }

  int pid = 0;
  _XDisplay *display = nullptr;
};

TEST_F(GamePopulationWindow, SpheresComeAndGoAndTheCubeEnds)
{
  write_text_file(folder / "make.py", kMakeScript);
  const Outcome made = run_quorvix({"-b", "startup.quorv", "-P", "make.py"}, folder);
  ASSERT_TRUE(fs::exists(folder / "doc.quorv")) << made.out << made.err;
  {
    QuorvFileData *qfd = QVO_read_document_file((folder / "doc.quorv").c_str(), nullptr);
    ASSERT_NE(qfd, nullptr);
    Object *cube = named<Object>(qfd->main->objects, "Cube");
    ASSERT_NE(cube, nullptr);
    link<bSensor, bController>(cube->sensors, 0, cube->controllers, {0});
    link<bSensor, bController>(cube->sensors, 1, cube->controllers, {1});
    link<bSensor, bController>(cube->sensors, 2, cube->controllers, {2});
    link<bController, bActuator>(cube->controllers, 0, cube->actuators, {0});
    link<bController, bActuator>(cube->controllers, 2, cube->actuators, {1});
    ASSERT_EQ(QVO_write_file(qfd->main, (folder / "doc.quorv").c_str(), 0, nullptr), 1);
    QVO_free_document_data(qfd);
  }

  pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(),
                              std::vector<std::string>{"-Y", "doc.quorv"});
  ASSERT_GT(pid, 0);
  display = XOpenDisplay(QV_xvfb_display().c_str());
  ASSERT_NE(display, nullptr);
  const unsigned long window = QV_xvfb_top_window(display, 100, 30000);
  ASSERT_NE(window, 0u);
  QV_xtest_pointer_to_middle(display, window);
  ASSERT_TRUE(QV_xtest_key_until(display, window, XK_p, [&] { return printed(kStarted); }))
      << output();
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));

  const std::vector<Entry> entries = log();
  ASSERT_GE(entries.size(), 120u) << output();
  /* The frames where the count changed, and by how much. */
  std::vector<std::pair<int, int>> changes;
  for (size_t i = 1; i < entries.size(); i++) {
    if (entries[i].count != entries[i - 1].count) {
      changes.emplace_back(entries[i].frame, entries[i].count - entries[i - 1].count);
    }
  }
  std::vector<int> rises, falls;
  for (const auto &c : changes) {
    EXPECT_EQ(std::abs(c.second), 1) << "frame " << c.first;
    (c.second > 0 ? rises : falls).push_back(c.first);
  }
  ASSERT_GE(rises.size(), 3u) << output();
  for (size_t i = 1; i < rises.size(); i++) {
    EXPECT_EQ(rises[i] - rises[i - 1], 30) << "a sphere every half second";
  }
  ASSERT_GE(falls.size(), 2u);
  for (size_t i = 0; i < falls.size(); i++) {
    EXPECT_NEAR(falls[i] - rises[i], 60, 1) << "each sphere stays a second";
  }
  for (const Entry &e : entries) {
    ASSERT_EQ(e.hit, "Plane:DV_PolyProxy4") << "the hit object and a proxy of its quad, frame "
                                            << e.frame;
    ASSERT_NEAR(e.z, 0.0, 1e-4);
  }

  /* E ends the cube: its logger stops. */
  const unsigned int e = XKeysymToKeycode(display, XK_e);
  XTestFakeKeyEvent(display, e, True, 0);
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  XTestFakeKeyEvent(display, e, False, 0);
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const size_t after_end = log().size();
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_EQ(log().size(), after_end) << "the cube and its logic are gone";
  QV_xtest_key(display, XK_Escape);
  ASSERT_TRUE(printed(kFinished)) << output();
}

} // namespace
