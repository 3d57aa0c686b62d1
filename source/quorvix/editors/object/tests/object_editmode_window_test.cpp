/* Object editing in the real program on the start-up document, each state saved with Ctrl+S and
 * read back: mesh edit mode with a snap, its undo and redo; Tab in and out of edit mode, Shift+D
 * with a drag and Return, X with its "OK?" question; Tab with the Lamp active; joining,
 * parenting, clearing the location, hiding and revealing two cubes. */

#include "qv_test_xvfb.h"

#include "QKE_anim.h"
#include "QKE_constraint.h"
#include "QKE_document.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_geometry.h"
#include "QKE_main.h"
#include "QKE_mesh.h"
#include "QKE_id.h"
#include "QKE_object.h"
#include "QKE_object_transform.h"
#include "QKE_scene.h"
#include "QVI_math_matrix.h"
#include "QVO_datablocks.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"

#include "mesh_types.h"
#include "group_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"

/* After the data types: it brings Xlib, whose macros would clash with their names. */
#include "kernel_program_window.h"

#include <gtest/gtest.h>

/* After gtest: Xlib's macros would clash with its names. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Runs the real program under an X display and judges it by the documents it saves. Each test
// changes the built-in start-up document in memory, writes it to the test folder, starts the
// program on it and sends keys through XTest. After each step save_copy() keeps the state under
// its own name, and the copies are read only once the program has stopped. The three fixture
// classes build on each other: process and keys, then documents with a chosen active object, then
// a pair of cubes. The pointer must be over the 3D view before any key is sent.
extern const unsigned char wm_startup_document_data[];
extern const int wm_startup_document_size;

namespace
{

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Three different values, so that mixed-up axes would show in the snapped vertex.
const float CURSOR[3] = {0.25f, 0.5f, 0.75f};

// Finds an object by its plain name, or returns null. Names of data-blocks start with a
// two-character type code, which the + 2 skips: "OBCube" is compared as "Cube".
Object *find_object(Main *main, const char *name)
{
  for (Object *ob = static_cast<Object *>(main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    if (std::strcmp(ob->id.name + 2, name) == 0) {
      return ob;
    }
  }
  return nullptr;
}

// Keeps the program's process and sends it keys. The display, folder and pid used here come from
// the base class.
class MeshEditModeWindow : public KernelProgramWindow
{
protected:
  void stop()
  {
    QV_test_program_stop(&pid);
  }

  // A failed ASSERT leaves only this function, not the test that called it. The caller notices
  // when no window appears.
  void start(const std::string &document)
  {
    pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(), document);
    ASSERT_GE(pid, 0);
  }

  void key(KeySym sym, std::initializer_list<unsigned long> modifiers = {})
  {
    QV_xtest_key(display, sym, modifiers);
  }
  void type(const char *text)
  {
    for (const char *c = text; *c; c++) {
      // The key symbols of plain ASCII characters equal their character codes, so the character
      // itself can be sent.
      const KeySym sym = *c == ' ' ? XK_space : KeySym(static_cast<unsigned char>(*c));
      if (std::isupper(static_cast<unsigned char>(*c))) {
        // A capital is sent as its lower-case key with Shift held. For 'S', tolower gives 's', 18
        // past 'a', so the key is XK_a + 18, which is XK_s.
        key(XK_a + KeySym(std::tolower(*c) - 'a'), {XK_Shift_L});
      }
      else {
        key(sym);
      }
    }
  }

  // Saves in the running program and keeps the result under name. The tests take an empty path to
  // mean that nothing was saved. Each step needs a name of its own, or a later state would replace
  // an earlier one.
  fs::path save_copy(const fs::path &document, const char *name)
  {
    return QV_xtest_save_copy(display, document.string(), (folder / name).string());
  }
};

/* The saved cube: its mesh counts and vertex 0 in object space. */
struct SavedCube {
  // No mesh has -1 elements, so counts that were never read cannot pass for real ones.
  int totvert = -1, totedge = -1, totface = -1;
  float v0[3] = {};
  bool in_edit_mode = false;
};

// Returns false if the file cannot be read, or if it has no Cube or no mesh on it. The values are
// copied into out because the mesh goes away with the document data at the end.
bool read_cube(const fs::path &path, SavedCube *out)
{
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return false;
  }
  Object *cube = find_object(qfd->main, "Cube");
  bool ok = false;
  if (cube && cube->data) {
    const Mesh *me = static_cast<const Mesh *>(cube->data);
    out->totvert = me->totvert;
    out->totedge = me->totedge;
    out->totface = me->totface;
    // A mesh without vertices leaves v0 as it was.
    if (me->mvert && me->totvert > 0) {
      std::memcpy(out->v0, me->mvert[0].co, sizeof(out->v0));
    }
    out->in_edit_mode = (cube->mode & 1) != 0;
    ok = true;
  }
  QVO_free_document_data(qfd);
  return ok;
}

float distance(const float a[3], const float b[3])
{
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

TEST_F(MeshEditModeWindow, UndoAndRedoAVertexMoveThenLeaveWritesTheWholeCube)
{
  /* The start-up document with only the cube's first vertex selected and the cursor moved. */
  QuorvFileData *qfd =
      QVO_read_document_memory(wm_startup_document_data, wm_startup_document_size, nullptr);
  ASSERT_NE(qfd, nullptr);
  ASSERT_NE(qfd->curscene, nullptr);
  Object *cube = find_object(qfd->main, "Cube");
  ASSERT_NE(cube, nullptr);
  Mesh *me = static_cast<Mesh *>(cube->data);
  // The counts are checked first because vertex 0 is used below and the final checks expect the
  // same 8, 12 and 6.
  ASSERT_EQ(me->totvert, 8);
  ASSERT_EQ(me->totedge, 12);
  ASSERT_EQ(me->totface, 6);
  // Vertex 0 must be the only selected element, or the snap would move more than one vertex.
  // Vertices get their whole flag replaced, while edges and faces lose only their selection bit,
  // which is 1 for edges and 2 for faces.
  for (int i = 0; i < me->totvert; i++) {
    me->mvert[i].flag = char(i == 0 ? 1 : 0);
  }
  for (int i = 0; i < me->totedge; i++) {
    me->medge[i].flag = short(me->medge[i].flag & ~1);
  }
  for (int i = 0; i < me->totface; i++) {
    me->mface[i].flag = char(me->mface[i].flag & ~2);
  }
  me->totselect = 0;
  std::memcpy(qfd->curscene->cursor, CURSOR, sizeof(CURSOR));
  float original[3];
  // Copied out because the document is freed before the comparisons.
  std::memcpy(original, me->mvert[0].co, sizeof(original));
  float obmat[4][4], imat[4][4], moved[3];
  // The cursor is a point in the scene but vertices are stored in object space, so the expected
  // place is the cursor taken through the inverse of the cube's matrix. For a cube merely shifted
  // by 1 along x, the cursor's x of 0.25 would become -0.75.
  QKE_object_local_matrix4(cube, obmat);
  ASSERT_TRUE(QVI_m4_invert(imat, obmat));
  QVI_m4_transform_point_to(moved, imat, CURSOR);
  // The move must be far larger than the 1e-4 tolerance used below, or the moved and undone states
  // could not be told apart.
  ASSERT_GT(distance(original, moved), 0.5f);
  const fs::path document = folder / "cube.quorv";
  ASSERT_EQ(QVO_write_file(qfd->main, document.c_str(), 0, nullptr), 1);
  QVO_free_document_data(qfd);

  start(document.string());
  const Window window = QV_xvfb_top_window(display, 100, 30000);
  ASSERT_NE(window, 0u) << "no window opened";
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
  ASSERT_TRUE(QV_xtest_sync(display)) << "the program never answered";
  /* The start-up layout's 3D view fills the middle of the window. */
  XTestFakeMotionEvent(display, -1, attributes.x + attributes.width / 2,
                       attributes.y + attributes.height / 2, 0);
  // XSync hands the motion to the X server, and the second call then waits for the program.
  // Without the wait, the first key could arrive before the pointer is known to be in the view.
  XSync(display, False);
  QV_xtest_sync(display);

  // Tab enters edit mode. Space, the typed command name and Return then run the snap on the
  // selected vertex.
  key(XK_Tab);
  key(XK_space);
  type("Snap Selection to Cursor");
  key(XK_Return);
  // Saved without leaving edit mode, so this copy also shows whether the edit mesh is written back
  // during editing.
  const fs::path moved_doc = save_copy(document, "moved.quorv");
  key(XK_z, {XK_Control_L});
  const fs::path undone_doc = save_copy(document, "undone.quorv");
  // The redo is not saved on its own. The copy after Tab shows both that the move came back and
  // that leaving edit mode wrote it to the mesh.
  key(XK_z, {XK_Shift_L, XK_Control_L});
  key(XK_Tab);
  const fs::path left_doc = save_copy(document, "left.quorv");
  // The program is stopped before its output file is read, so the log is complete.
  stop();

  std::string log;
  {
    std::ifstream in(folder / "out.txt");
    log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_FALSE(moved_doc.empty()) << "Ctrl+S wrote nothing after the move; program output:\n"
                                  << log;
  ASSERT_FALSE(undone_doc.empty()) << "Ctrl+S wrote nothing after Ctrl+Z";
  ASSERT_FALSE(left_doc.empty()) << "Ctrl+S wrote nothing after leaving edit mode";

  SavedCube state;
  ASSERT_TRUE(read_cube(moved_doc, &state));
  EXPECT_TRUE(state.in_edit_mode) << "a save while editing keeps edit mode";
  EXPECT_LT(distance(state.v0, moved), 1e-4f) << "the snap moved the selected vertex";

  ASSERT_TRUE(read_cube(undone_doc, &state));
  // Compared with the position taken before the program ran, not with the moved copy.
  EXPECT_LT(distance(state.v0, original), 1e-4f) << "Ctrl+Z put it back";

  ASSERT_TRUE(read_cube(left_doc, &state));
  EXPECT_FALSE(state.in_edit_mode);
  EXPECT_LT(distance(state.v0, moved), 1e-4f) << "Shift+Ctrl+Z moved it again";
  EXPECT_EQ(state.totvert, 8);
  EXPECT_EQ(state.totedge, 12);
  EXPECT_EQ(state.totface, 6);
}

/* What a saved document holds of its objects: name, type, whether in edit mode, selection of
 * its base, location, and the active base's object name. */
struct SavedObject {
  std::string name;
  // totvert stays -1 for anything but a mesh with data, so comparing it is also valid for lamps
  // and cameras.
  int type = 0, mode = 0, totvert = -1;
  bool selected = false;
  float loc[3] = {};
};
struct SavedScene {
  std::vector<SavedObject> objects;
  std::string active;
};

// Fills out from the document's current scene. On failure it returns false and leaves out
// untouched. On success the old list is dropped first, so one SavedScene can be read into again
// and again.
bool read_scene(const fs::path &path, SavedScene *out)
{
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd || !qfd->curscene) {
    if (qfd) {
      QVO_free_document_data(qfd);
    }
    return false;
  }
  out->objects.clear();
  for (Base *base = static_cast<Base *>(qfd->curscene->base.first); base; base = base->next) {
    Object *ob = base->object;
    if (!ob) {
      continue;
    }
    SavedObject so;
    so.name = ob->id.name + 2;
    so.type = ob->type;
    so.mode = ob->mode;
    // Bit 1 of a base's flag is its selection.
    so.selected = (base->flag & 1) != 0;
    std::memcpy(so.loc, ob->loc, sizeof(so.loc));
    if (ob->type == OB_MESH && ob->data) {
      so.totvert = static_cast<Mesh *>(ob->data)->totvert;
    }
    out->objects.push_back(so);
  }
  // An empty name means that the scene has no active object.
  out->active = qfd->curscene->basact && qfd->curscene->basact->object
                    ? qfd->curscene->basact->object->id.name + 2
                    : "";
  QVO_free_document_data(qfd);
  return true;
}

// Returns a pointer into scene.objects, or null for an unknown name. The next read_scene() into
// the same scene makes the pointer invalid, so it must be looked up again after each read.
const SavedObject *saved(const SavedScene &scene, const std::string &name)
{
  for (const SavedObject &so : scene.objects) {
    if (so.name == name) {
      return &so;
    }
  }
  return nullptr;
}

// Adds documents prepared with a chosen active object, and a start that ends with the pointer in
// place. The program's output is offered for failure messages.
class ObjectModeWindow : public MeshEditModeWindow
{
protected:
  /* The start-up document with only the object named active selected and active. */
  fs::path document_with_active(const char *active)
  {
    QuorvFileData *qfd =
        QVO_read_document_memory(wm_startup_document_data, wm_startup_document_size, nullptr);
    EXPECT_NE(qfd, nullptr);
    // An ASSERT cannot be used in a function that returns a value, so failure is passed on as an
    // empty path, which the tests assert against.
    if (!qfd) {
      return {};
    }
    for (Base *base = static_cast<Base *>(qfd->curscene->base.first); base; base = base->next) {
      const bool is_active = base->object && std::strcmp(base->object->id.name + 2, active) == 0;
      // Only the selection bit changes: a flag of 4 becomes 5 for the active object, and 5 becomes
      // 4 for any other.
      base->flag = is_active ? (base->flag | 1) : (base->flag & ~1);
      if (base->object) {
        // The object carries its own copy of the flag and must agree with its base.
        base->object->flag = short(base->flag);
      }
      if (is_active) {
        qfd->curscene->basact = base;
      }
    }
    const fs::path document = folder / "scene.quorv";
    EXPECT_EQ(QVO_write_file(qfd->main, document.c_str(), 0, nullptr), 1);
    QVO_free_document_data(qfd);
    return document;
  }
  /* Starts the program on document with the pointer in the middle of the 3D view. */
  void start_in_view(const fs::path &document, int *r_x, int *r_y)
  {
    // The pointer position goes out through r_x and r_y because ASSERT needs a function returning
    // void.
    start(document.string());
    const Window window = QV_xvfb_top_window(display, 100, 30000);
    ASSERT_NE(window, 0u) << "no window opened";
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    ASSERT_TRUE(QV_xtest_sync(display)) << "the program never answered";
    *r_x = attributes.x + attributes.width / 2;
    *r_y = attributes.y + attributes.height / 2;
    // XTest takes screen coordinates, hence the window's own offset in the sum: a window at x 100
    // and 800 wide gives 100 + 400 = 500.
    XTestFakeMotionEvent(display, -1, *r_x, *r_y, 0);
    XSync(display, False);
    QV_xtest_sync(display);
  }
  std::string program_output()
  {
    std::ifstream in(folder / "out.txt");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

// One run covers three steps that depend on each other: the copy is made from the cube that edit
// mode left behind, and the delete acts on that copy because copying left it selected.
TEST_F(ObjectModeWindow, TabShiftDAndXOnTheCube)
{
  const fs::path document = document_with_active("Cube");
  ASSERT_FALSE(document.empty());
  int x = 0, y = 0;
  start_in_view(document, &x, &y);

  key(XK_Tab);
  key(XK_Tab);
  const fs::path toggled = save_copy(document, "toggled.quorv");
  key(XK_d, {XK_Shift_L});
  // The drag goes in four steps, from (20, 10) to (80, 40) off the start, each answered before the
  // next. The program thus sees a moving pointer rather than one jump.
  for (int step = 1; step <= 4; step++) {
    XTestFakeMotionEvent(display, -1, x + 20 * step, y + 10 * step, 0);
    XSync(display, False);
    QV_xtest_sync(display);
  }
  // Return confirms the drag, which has to end before the document is saved.
  key(XK_Return);
  const fs::path copied = save_copy(document, "copied.quorv");
  key(XK_x);
  key(XK_Return);
  const fs::path deleted = save_copy(document, "deleted.quorv");
  stop();

  ASSERT_FALSE(toggled.empty()) << "nothing saved after Tab, Tab; program output:\n"
                                << program_output();
  SavedScene scene;
  ASSERT_TRUE(read_scene(toggled, &scene));
  const SavedObject *cube = saved(scene, "Cube");
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->mode, 0) << "Tab twice leaves edit mode again";
  EXPECT_EQ(cube->totvert, 8) << "the edit mesh was written back whole";
  // The baseline for what follows: one object more after copying, and this number again after
  // deleting.
  const size_t objects = scene.objects.size();

  ASSERT_FALSE(copied.empty()) << "nothing saved after Shift+D";
  ASSERT_TRUE(read_scene(copied, &scene));
  ASSERT_EQ(scene.objects.size(), objects + 1);
  // Looked up anew, since reading into scene dropped the list that the old pointer led into.
  cube = saved(scene, "Cube");
  ASSERT_NE(cube, nullptr);
  EXPECT_FALSE(cube->selected);
  // The copy's name is chosen by the program, so it is found as the active object instead.
  const SavedObject *copy = saved(scene, scene.active);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->name, "Cube");
  EXPECT_EQ(copy->type, OB_MESH);
  EXPECT_EQ(copy->totvert, 8);
  EXPECT_TRUE(copy->selected);
  // The copy starts where the cube is, so any distance between them comes from the drag.
  EXPECT_GT(distance(copy->loc, cube->loc), 1e-3f) << "the drag moved the copy";
  // Kept as a string because the next read makes copy invalid.
  const std::string copy_name = copy->name;

  ASSERT_FALSE(deleted.empty()) << "nothing saved after X";
  ASSERT_TRUE(read_scene(deleted, &scene));
  EXPECT_EQ(scene.objects.size(), objects);
  EXPECT_EQ(saved(scene, copy_name), nullptr) << "the copy is deleted";
  EXPECT_NE(saved(scene, "Cube"), nullptr) << "the deselected cube stays";
}

// A lamp has nothing to edit, so after Tab no object may be in edit mode and the Lamp has to stay
// active.
TEST_F(ObjectModeWindow, TabWithTheLampActiveChangesNothing)
{
  const fs::path document = document_with_active("Lamp");
  ASSERT_FALSE(document.empty());
  int x = 0, y = 0;
  start_in_view(document, &x, &y);
  key(XK_Tab);
  const fs::path after = save_copy(document, "after.quorv");
  stop();
  ASSERT_FALSE(after.empty()) << "nothing saved after Tab; program output:\n" << program_output();
  SavedScene scene, before;
  ASSERT_TRUE(read_scene(document, &before));
  ASSERT_TRUE(read_scene(after, &scene));
  ASSERT_EQ(scene.objects.size(), before.objects.size());
  EXPECT_EQ(scene.active, "Lamp");
  for (const SavedObject &so : scene.objects) {
    SCOPED_TRACE(so.name);
    EXPECT_EQ(so.mode, 0);
    const SavedObject *was = saved(before, so.name);
    ASSERT_NE(was, nullptr);
    EXPECT_EQ(so.selected, was->selected);
    EXPECT_EQ(so.totvert, was->totvert);
  }
}

/* The groups a saved document holds: name, layers and member names. */
struct SavedGroup {
  std::string name;
  unsigned int layer = 0;
  std::vector<std::string> members;
};

// An unreadable file gives an empty list, which then fails the size check in the test.
std::vector<SavedGroup> read_groups(const fs::path &path)
{
  std::vector<SavedGroup> groups;
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return groups;
  }
  for (auto *g = static_cast<Group *>(qfd->main->groups.first); g;
       g = static_cast<Group *>(g->id.next)) {
    SavedGroup sg{g->id.name + 2, unsigned(g->layer), {}};
    for (auto *go = static_cast<GroupObject *>(g->gobject.first); go; go = go->next) {
      // A member without an object is kept as an empty name, so it still shows up in the
      // comparison instead of vanishing.
      sg.members.emplace_back(go->ob ? go->ob->id.name + 2 : "");
    }
    groups.push_back(sg);
  }
  QVO_free_document_data(qfd);
  return groups;
}

TEST_F(ObjectModeWindow, CtrlGGroupsTheTwoSelectedCubes)
{
  /* The start-up document with a second cube sharing the mesh, both selected. */
  QuorvFileData *qfd =
      QVO_read_document_memory(wm_startup_document_data, wm_startup_document_size, nullptr);
  ASSERT_NE(qfd, nullptr);
  // QKE_object_duplicate takes no document, so the global one is pointed at the loaded document
  // while the twin is made. It must be put back before that document is freed, or it would point
  // at freed memory.
  Main *saved_main = QKE_globals.main;
  QKE_globals.main = qfd->main;
  Object *cube = find_object(qfd->main, "Cube");
  ASSERT_NE(cube, nullptr);
  Object *twin = QKE_object_duplicate(cube);
  ASSERT_NE(twin, nullptr);
  // The duplicate has no place in the scene yet. Its base is what makes it visible and selectable.
  Base *twin_base = QKE_scene_add_base(qfd->curscene, twin);
  ASSERT_NE(twin_base, nullptr);
  for (Base *base = static_cast<Base *>(qfd->curscene->base.first); base; base = base->next) {
    const bool is_cube = base->object == cube || base->object == twin;
    // The twin's base takes the cube's layers so that both show in the same view, and the other
    // bases keep theirs.
    base->lay = base->object == twin ? QKE_scene_find_base(cube, qfd->curscene)->lay : base->lay;
    base->flag = is_cube ? (base->flag | 1) : (base->flag & ~1);
    base->object->flag = short(base->flag);
  }
  twin->lay = twin_base->lay;
  qfd->curscene->basact = QKE_scene_find_base(cube, qfd->curscene);
  const fs::path document = folder / "twins.quorv";
  ASSERT_EQ(QVO_write_file(qfd->main, document.c_str(), 0, nullptr), 1);
  // Taken before the document is freed. The name was given by the duplication and is not known in
  // advance.
  const std::string twin_name = twin->id.name + 2;
  QKE_globals.main = saved_main;
  QVO_free_document_data(qfd);

  int x = 0, y = 0;
  start_in_view(document, &x, &y);
  key(XK_g, {XK_Control_L});
  const fs::path once = save_copy(document, "once.quorv");
  // The cubes are still selected, so the same command makes a second group with the same members
  // instead of changing the first.
  key(XK_g, {XK_Control_L});
  const fs::path twice = save_copy(document, "twice.quorv");
  stop();

  ASSERT_FALSE(once.empty()) << "nothing saved after Ctrl+G; program output:\n"
                             << program_output();
  std::vector<SavedGroup> groups = read_groups(once);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].name, "Group");
  // 0xFFFFF has its lowest twenty bits set, one for each layer.
  EXPECT_EQ(groups[0].layer, 0xFFFFFu) << "on all twenty layers";
  // The order of members is not part of the check, so both lists are sorted before comparing.
  std::sort(groups[0].members.begin(), groups[0].members.end());
  std::vector<std::string> both{"Cube", twin_name};
  std::sort(both.begin(), both.end());
  EXPECT_EQ(groups[0].members, both);

  ASSERT_FALSE(twice.empty()) << "nothing saved after the second Ctrl+G";
  groups = read_groups(twice);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[1].name, "Group.001");
  std::sort(groups[1].members.begin(), groups[1].members.end());
  EXPECT_EQ(groups[1].members, both);
}

/* The constraint counts of the named objects in a saved document. */
std::vector<int> constraint_counts(const fs::path &path, std::initializer_list<const char *> names)
{
  // One count per name, in the order given. An absent object or an unreadable file gives -1, which
  // stays distinct from the 0 of an object without constraints.
  std::vector<int> counts;
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  for (const char *name : names) {
    Object *ob = qfd ? find_object(qfd->main, name) : nullptr;
    int count = -1;
    if (ob) {
      count = 0;
      for (Link *link = static_cast<Link *>(ob->constraints.first); link; link = link->next) {
        count++;
      }
    }
    counts.push_back(count);
  }
  if (qfd) {
    QVO_free_document_data(qfd);
  }
  return counts;
}

TEST_F(ObjectModeWindow, CtrlAltCClearsTheActiveObjectsConstraints)
{
  /* Documents with constraints are freed through the animation kernel. */
  QKE_anim_hooks_install();
  const fs::path plain = document_with_active("Cube");
  ASSERT_FALSE(plain.empty());
  // The prepared document is read back so that the constraints can be added to it and saved under
  // another name.
  QuorvFileData *qfd = QVO_read_document_file(plain.c_str(), nullptr);
  ASSERT_NE(qfd, nullptr);
  Object *cube = find_object(qfd->main, "Cube");
  Object *lamp = find_object(qfd->main, "Lamp");
  ASSERT_TRUE(cube && lamp);
  // Two constraints on the cube show that the command removes the whole list and not just one
  // entry. The one on the lamp shows that other objects keep theirs.
  ASSERT_NE(QKE_constraint_add_to_object(cube, nullptr, 9), nullptr);  /* Copy Location */
  ASSERT_NE(QKE_constraint_add_to_object(cube, nullptr, 2), nullptr);  /* Track To */
  ASSERT_NE(QKE_constraint_add_to_object(lamp, nullptr, 9), nullptr);
  const fs::path document = folder / "constrained.quorv";
  ASSERT_EQ(QVO_write_file(qfd->main, document.c_str(), 0, nullptr), 1);
  QVO_free_document_data(qfd);
  // Checked before the program starts, so that a count of 0 afterwards can come only from the
  // command and not from a file that never held constraints.
  ASSERT_EQ(constraint_counts(document, {"Cube", "Lamp"}), (std::vector<int>{2, 1}));

  int x = 0, y = 0;
  start_in_view(document, &x, &y);
  key(XK_c, {XK_Control_L, XK_Alt_L});
  const fs::path cleared = save_copy(document, "cleared.quorv");
  stop();
  ASSERT_FALSE(cleared.empty()) << "nothing saved after Ctrl+Alt+C; program output:\n"
                                << program_output();
  EXPECT_EQ(constraint_counts(cleared, {"Cube", "Lamp"}), (std::vector<int>{0, 1}))
      << "only the active object loses its constraints";
}

/* What the relation commands change, per object of a saved document. */
struct SavedRelations {
  // found stays false when the object has no base in the scene or the file cannot be read, so
  // tests check it before trusting the other fields.
  bool found = false, selected = false, hidden = false;
  std::string parent;
  float loc[3] = {};
  int totvert = -1;
};

// Looks through the scene's bases rather than the document's object list, so an object taken out
// of the scene counts as not found. r_active may be null, and is left alone when the document
// cannot be read.
SavedRelations read_relations(const fs::path &path, const char *name, std::string *r_active)
{
  SavedRelations out;
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd || !qfd->curscene) {
    if (qfd) {
      QVO_free_document_data(qfd);
    }
    return out;
  }
  for (Base *base = static_cast<Base *>(qfd->curscene->base.first); base; base = base->next) {
    Object *ob = base->object;
    if (!ob || std::strcmp(ob->id.name + 2, name) != 0) {
      continue;
    }
    out.found = true;
    out.selected = base->flag & 1;
    out.hidden = ob->restrictflag & OB_RESTRICT_VIEW;
    out.parent = ob->parent ? ob->parent->id.name + 2 : "";
    std::memcpy(out.loc, ob->loc, sizeof(out.loc));
    out.totvert = ob->type == OB_MESH && ob->data ? static_cast<Mesh *>(ob->data)->totvert : -1;
  }
  if (r_active) {
    *r_active = qfd->curscene->basact && qfd->curscene->basact->object
                    ? qfd->curscene->basact->object->id.name + 2
                    : "";
  }
  QVO_free_document_data(qfd);
  return out;
}

// Supplies the pair of cubes that joining, parenting, clearing and hiding need. Both are selected,
// and the active Cube is the one joined into or made the parent.
class RelationsWindow : public ObjectModeWindow
{
protected:
  /* The start-up document with a second cube "Twin" (its own mesh) three units along x, both
   * cubes selected and the Cube active. */
  fs::path two_cubes()
  {
    QuorvFileData *qfd =
        QVO_read_document_memory(wm_startup_document_data, wm_startup_document_size, nullptr);
    EXPECT_NE(qfd, nullptr);
    if (!qfd) {
      return {};
    }
    Main *saved_main = QKE_globals.main;
    QKE_globals.main = qfd->main;
    Object *cube = find_object(qfd->main, "Cube");
    // A missing cube makes twin null as well. The path then stays empty, while the global document
    // is still restored and the loaded one freed below.
    Object *twin = cube ? QKE_object_duplicate(cube) : nullptr;
    EXPECT_NE(twin, nullptr);
    fs::path document;
    if (twin) {
      QKE_id_rename(&twin->id, "Twin");
      // The duplicated object still uses the cube's mesh. It gets a copy of that mesh, and its
      // user on the shared one is given up so that the count stays right.
      Mesh *own = QKE_mesh_duplicate(static_cast<Mesh *>(cube->data));
      QKE_id_user_decrement(static_cast<ID *>(twin->data));
      twin->data = own;
      twin->loc[0] = cube->loc[0] + 3.0f;
      Base *twin_base = QKE_scene_add_base(qfd->curscene, twin);
      Base *cube_base = QKE_scene_find_base(cube, qfd->curscene);
      // Base and object keep their own layer masks, so both are set to the cube's.
      twin_base->lay = twin->lay = cube_base->lay;
      for (Base *base = static_cast<Base *>(qfd->curscene->base.first); base; base = base->next) {
        const bool is_cube = base == cube_base || base == twin_base;
        base->flag = is_cube ? (base->flag | 1) : (base->flag & ~1);
        base->object->flag = short(base->flag);
      }
      qfd->curscene->basact = cube_base;
      document = folder / "two_cubes.quorv";
      EXPECT_EQ(QVO_write_file(qfd->main, document.c_str(), 0, nullptr), 1);
    }
    // Restored before the document is freed, on the path without a twin too.
    QKE_globals.main = saved_main;
    QVO_free_document_data(qfd);
    return document;
  }
};

TEST_F(RelationsWindow, CtrlJJoinsTheTwinIntoTheActiveCube)
{
  const fs::path document = two_cubes();
  ASSERT_FALSE(document.empty());
  int x = 0, y = 0;
  start_in_view(document, &x, &y);
  key(XK_j, {XK_Control_L});
  const fs::path joined = save_copy(document, "joined.quorv");
  stop();
  ASSERT_FALSE(joined.empty()) << "nothing saved after Ctrl+J; program output:\n"
                               << program_output();
  std::string active;
  const SavedRelations cube = read_relations(joined, "Cube", &active);
  ASSERT_TRUE(cube.found);
  // Each cube brings 8 vertices and joining merges none, so 8 + 8 gives 16.
  EXPECT_EQ(cube.totvert, 16) << "the active cube holds both meshes";
  EXPECT_EQ(active, "Cube");
  EXPECT_FALSE(read_relations(joined, "Twin", nullptr).found) << "the other cube is removed";
}

// The four commands run in one session, each on the state and selection the previous one left, and
// every state is saved before the next key.
TEST_F(RelationsWindow, ParentClearLocationHideAndReveal)
{
  const fs::path document = two_cubes();
  ASSERT_FALSE(document.empty());
  int x = 0, y = 0;
  start_in_view(document, &x, &y);
  key(XK_p, {XK_Control_L});
  key(XK_Return); /* "Object", the first item of "Set Parent To" */
  const fs::path parented = save_copy(document, "parented.quorv");
  // Clears the location of the selected cubes but not their parenting, which is checked on the
  // same copy.
  key(XK_g, {XK_Alt_L});
  const fs::path cleared = save_copy(document, "cleared.quorv");
  // Both cubes are selected, so both are hidden, the active one included.
  key(XK_h);
  const fs::path hidden = save_copy(document, "hidden.quorv");
  key(XK_h, {XK_Alt_L});
  const fs::path revealed = save_copy(document, "revealed.quorv");
  stop();

  ASSERT_FALSE(parented.empty()) << "nothing saved after Ctrl+P; program output:\n"
                                 << program_output();
  SavedRelations twin = read_relations(parented, "Twin", nullptr);
  ASSERT_TRUE(twin.found);
  EXPECT_EQ(twin.parent, "Cube");
  EXPECT_EQ(read_relations(parented, "Cube", nullptr).parent, "");
  // The twin was placed three units from the cube. It must still be clearly off zero here, or the
  // zero location after clearing would prove nothing.
  EXPECT_GT(std::fabs(twin.loc[0]), 1.0f);

  ASSERT_FALSE(cleared.empty()) << "nothing saved after Alt+G";
  twin = read_relations(cleared, "Twin", nullptr);
  EXPECT_EQ(twin.loc[0], 0.0f);
  EXPECT_EQ(twin.loc[1], 0.0f);
  EXPECT_EQ(twin.loc[2], 0.0f);
  EXPECT_EQ(twin.parent, "Cube") << "the parent stays";

  ASSERT_FALSE(hidden.empty()) << "nothing saved after H";
  std::string active;
  twin = read_relations(hidden, "Twin", &active);
  EXPECT_TRUE(twin.hidden);
  // A hidden object must not stay selected, or later commands could act on something out of sight.
  EXPECT_FALSE(twin.selected);
  EXPECT_EQ(active, "") << "hiding the active cube cleared the active base";

  ASSERT_FALSE(revealed.empty()) << "nothing saved after Alt+H";
  twin = read_relations(revealed, "Twin", nullptr);
  EXPECT_FALSE(twin.hidden);
  EXPECT_TRUE(twin.selected) << "revealed objects come back selected";
  // The Cube was hidden along with the Twin, so revealing has to bring back both.
  EXPECT_FALSE(read_relations(revealed, "Cube", nullptr).hidden);
}

} // namespace
