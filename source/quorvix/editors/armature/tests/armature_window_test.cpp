/* Armature editing in the real program: an armature with one bone "Bone" made here, Tab into
 * edit mode, E with a drag and a click, Shift+D, Ctrl+Tab into pose mode, a rotation, Ctrl+C,
 * Alt+R with its confirmation and Ctrl+V; the pose library's Shift+L and Ctrl+L; a quick-mode
 * sketch; each state saved with Ctrl+S and read back. */

#include "qv_test_xvfb.h"

#include "ED_armature.h"
#include "QKE_anim.h"
#include "QKE_armature.h"
#include "QKE_document.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "QVO_datablocks.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"

#include "action_types.h"
#include "armature_types.h"
#include "bone_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"

/* After the data types: it brings Xlib, whose macros would clash with their names. */
#include "kernel_program_window.h"

#include <gtest/gtest.h>

/* After gtest: Xlib's macros would clash with its names. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

extern const unsigned char wm_startup_document_data[];
extern const int wm_startup_document_size;

namespace
{

namespace fs = std::filesystem;

// Holds copies and not pointers, because the document it was read from is freed before the test
// looks at it.
struct SavedBone {
  std::string name, parent;
  bool connected = false;
  float head[3] = {}, tail[3] = {};
};

// If the read names no channel, or the pose has none by that name, quat stays at no rotation.
struct SavedArmature {
  bool found = false;
  int mode = 0;
  std::vector<std::string> poses; /* the library's "name@frame" */
  std::vector<SavedBone> bones;
  float quat[4] = {1, 0, 0, 0}; /* of the channel named in the read */
};

void collect(ListBase *bones, std::vector<SavedBone> *out)
{
  for (Bone *bone = static_cast<Bone *>(bones->first); bone; bone = bone->next) {
    SavedBone sb;
    sb.name = bone->name;
    sb.parent = bone->parent ? bone->parent->name : "";
    sb.connected = (bone->flag & BONE_CONNECTED) != 0;
    std::memcpy(sb.head, bone->arm_head, sizeof(sb.head));
    std::memcpy(sb.tail, bone->arm_tail, sizeof(sb.tail));
    out->push_back(sb);
    // Children follow their parent directly, so the list runs depth first and holds the whole tree
    // and not just the root bones.
    collect(&bone->childbase, out);
  }
}

// Returns false only when the file cannot be read, and then leaves out as it was. A document
// without a "Rig" still returns true, so check found or the bones.
bool read_armature(const fs::path &path, const char *channel, SavedArmature *out)
{
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return false;
  }
  *out = SavedArmature();
  for (Object *ob = static_cast<Object *>(qfd->main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    // The stored name begins with a two-character type code, which the + 2 steps over.
    if (std::strcmp(ob->id.name + 2, "Rig") != 0 || !ob->data) {
      continue;
    }
    out->found = true;
    out->mode = ob->mode;
    if (ob->poselib) {
      for (auto *m = static_cast<TimeMarker *>(ob->poselib->markers.first); m; m = m->next) {
        out->poses.push_back(std::string(m->name) + "@" + std::to_string(m->frame));
      }
    }
    auto *arm = static_cast<bArmature *>(ob->data);
    // Must come before collect(), which reads the armature-space head and tail of each bone.
    QKE_armature_rest_matrices(arm);
    collect(&arm->bonebase, &out->bones);
    if (ob->pose && channel) {
      for (auto *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
           pchan = pchan->next) {
        if (std::strcmp(pchan->name, channel) == 0) {
          std::memcpy(out->quat, pchan->quat, sizeof(out->quat));
        }
      }
    }
  }
  QVO_free_document_data(qfd);
  return true;
}

// The result points into the vector of the given state and is no longer valid once another file is
// read into that state. Null means that no bone has the name.
const SavedBone *bone_named(const SavedArmature &a, const char *name)
{
  for (const SavedBone &b : a.bones) {
    if (b.name == name) {
      return &b;
    }
  }
  return nullptr;
}

// Adds up the x, y and z parts and leaves out w, so no rotation gives 0. A quarter turn about one
// axis gives about 0.707, and the sign of the quaternion makes no difference.
float rotation_amount(const float q[4])
{
  return std::fabs(q[1]) + std::fabs(q[2]) + std::fabs(q[3]);
}

class ArmatureWindow : public KernelProgramWindow
{
protected:
  // The middle of the program's window in screen coordinates, set by open_program(). Pointer moves
  // are worked out from here.
  int x = 0, y = 0;

  void install_hooks() override { QKE_anim_hooks_install(); }
  void key(KeySym sym, std::initializer_list<unsigned long> modifiers = {})
  {
    QV_xtest_key(display, sym, modifiers);
  }
  // Moves in four steps from the middle of the window, wherever the pointer was before: a dx of 30
  // goes to 7, 15, 22 and 30. Syncing after each step lets the program see a movement and not one
  // jump.
  void drag(int dx, int dy)
  {
    for (int step = 1; step <= 4; step++) {
      XTestFakeMotionEvent(display, -1, x + dx * step / 4, y + dy * step / 4, 0);
      XSync(display, False);
      QV_xtest_sync(display);
    }
  }
  void click()
  {
    // Presses and releases where the pointer is, so a drag has to come before the click that
    // confirms it.
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XSync(display, False);
    QV_xtest_sync(display);
  }
  void pointer_home()
  {
    XTestFakeMotionEvent(display, -1, x, y, 0);
    XSync(display, False);
    QV_xtest_sync(display);
  }
  /* Starts the program on document with the pointer in the middle of its window. */
  void open_program(const fs::path &document)
  {
    pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(), document.string());
    // A failed assert leaves only this function, so each caller must ask HasFatalFailure() before
    // sending keys.
    ASSERT_GE(pid, 0);
    const Window window = QV_xvfb_top_window(display, 100, 30000);
    ASSERT_NE(window, 0u) << "no window opened";
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    // Waits for the program to answer, since a window can be on screen before the program handles
    // input.
    ASSERT_TRUE(QV_xtest_sync(display)) << "the program never answered";
    x = attributes.x + attributes.width / 2;
    y = attributes.y + attributes.height / 2;
    pointer_home();
  }
  fs::path save_copy(const fs::path &document, const char *name)
  {
    return QV_xtest_save_copy(display, document.string(), (folder / name).string());
  }
  std::string program_output()
  {
    std::ifstream in(folder / "out.txt");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  /* The start-up document with an armature "Rig" at the origin, the only selected and active
   * object, holding one selected bone "Bone" along Z. */
  fs::path document_with_rig(int bone_sketching = 0)
  {
    QuorvFileData *qfd =
        QVO_read_document_memory(wm_startup_document_data, wm_startup_document_size, nullptr);
    // This function returns a value, so it cannot use ASSERT. It returns an empty path instead,
    // and callers check for that.
    EXPECT_NE(qfd, nullptr);
    if (!qfd) {
      return {};
    }
    // The document is the global main while the rig is built and written. The old one is put back
    // before the document is freed, so the global does not keep a pointer to freed data.
    Main *saved_main = QKE_globals.main;
    QKE_globals.main = qfd->main;
    Scene *scene = qfd->curscene;
    for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      // Clears the selection on each base and copies the flag to its object, so the two agree and
      // the rig is the only thing selected afterwards.
      base->flag &= ~1;
      if (base->object) {
        base->object->flag = short(base->flag);
      }
    }
    Object *rig = QKE_object_add_of_type(scene, OB_ARMATURE);
    EXPECT_NE(rig, nullptr);
    QKE_id_rename(&rig->id, "Rig");
    Base *base = QKE_scene_find_base(rig, scene);
    // Base and object both get the layers of the scene, so the rig is visible when the document
    // opens.
    base->lay = rig->lay = scene->lay;
    base->flag |= 1;
    rig->flag = short(base->flag);
    scene->basact = base;
    std::memset(scene->cursor, 0, sizeof(scene->cursor));
    if (bone_sketching) {
      scene->toolsettings->bone_sketching = char(bone_sketching);
      scene->toolsettings->bone_sketching_convert = 0;
      // Asks for four subdivisions, which is where the four bones expected by the sketch test come
      // from.
      scene->toolsettings->skgen_subdivision_number = 4;
    }
    auto *arm = static_cast<bArmature *>(rig->data);
    // The order matters: the bone is added as an edit bone, loaded into the armature, and the edit
    // bones are then freed. Rest matrices and pose channels follow because they are made from the
    // loaded bones.
    ED_armature_editbones_make(rig);
    EditBone *bone = ED_armature_editbone_add(arm, "Bone");
    bone->tail[2] = 1.0f;
    bone->flag |= BONE_SELECTED | BONE_TIPSEL | 0x2;
    arm->act_edbone = bone;
    ED_armature_editbones_load(rig);
    ED_armature_editbones_free(arm);
    QKE_armature_rest_matrices(arm);
    QKE_pose_rebuild_channels(rig, arm);
    const fs::path document = folder / "rig.quorv";
    EXPECT_EQ(QVO_write_file(qfd->main, document.c_str(), 0, nullptr), 1);
    QKE_globals.main = saved_main;
    QVO_free_document_data(qfd);
    return document;
  }
};

TEST_F(ArmatureWindow, ExtrudeDuplicatePoseCopyClearAndPaste)
{
  const fs::path document = document_with_rig();
  ASSERT_FALSE(document.empty());
  SavedArmature state;
  // Reads the document back before the program starts, so a fault in the setup shows up here and
  // not as a failed key press.
  ASSERT_TRUE(read_armature(document, nullptr, &state));
  ASSERT_TRUE(state.found);
  ASSERT_EQ(state.bones.size(), 1u);

  open_program(document);
  if (HasFatalFailure()) {
    return;
  }

  // All keys are sent, all states saved and the program stopped before the first result is
  // checked. An assert ends the test at once and would otherwise skip the rest of the session.
  key(XK_Tab);
  const fs::path editing = save_copy(document, "editing.quorv");
  key(XK_e);
  drag(40, -40);
  click();
  // The next drag is measured from the middle of the window, so the pointer goes back there before
  // another tool starts.
  pointer_home();
  const fs::path extruded = save_copy(document, "extruded.quorv");
  /* Extruding leaves only the new tip selected, no whole bone: A selects every bone. */
  key(XK_a);
  key(XK_d, {XK_Shift_L});
  drag(30, 20);
  click();
  pointer_home();
  const fs::path duplicated = save_copy(document, "duplicated.quorv");
  key(XK_Tab, {XK_Control_L});
  key(XK_r);
  drag(60, 40);
  click();
  pointer_home();
  const fs::path rotated = save_copy(document, "rotated.quorv");
  key(XK_c, {XK_Control_L});
  key(XK_r, {XK_Alt_L});
  // Confirms the question that Alt+R opens. The copy was made before this, so the buffer still
  // holds the rotation when Ctrl+V comes.
  key(XK_Return);
  const fs::path cleared = save_copy(document, "cleared.quorv");
  key(XK_v, {XK_Control_L});
  const fs::path pasted = save_copy(document, "pasted.quorv");
  QV_test_program_stop(&pid);

  ASSERT_FALSE(editing.empty()) << "nothing saved after Tab; program output:\n" << program_output();
  ASSERT_TRUE(read_armature(editing, nullptr, &state));
  EXPECT_TRUE(state.mode & OB_MODE_EDIT) << "Tab enters edit mode";
  EXPECT_EQ(state.bones.size(), 1u);

  ASSERT_FALSE(extruded.empty()) << "nothing saved after E";
  ASSERT_TRUE(read_armature(extruded, nullptr, &state));
  SavedBone root_bone;
  const SavedBone *root = bone_named(state, "Bone");
  const SavedBone *tip = bone_named(state, "Bone.001");
  ASSERT_NE(root, nullptr);
  ASSERT_NE(tip, nullptr) << "E extrudes Bone.001";
  // Copied by value because root points into state, which the next read replaces, and the head is
  // needed again for the duplicates.
  root_bone = *root;
  EXPECT_EQ(tip->parent, "Bone");
  EXPECT_TRUE(tip->connected);
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(tip->head[i], root->tail[i], 1e-4f) << "at the tail";
  }
  EXPECT_GT(std::fabs(tip->tail[0] - tip->head[0]) + std::fabs(tip->tail[2] - tip->head[2]), 1e-3f)
      << "the drag moved the new tip";

  ASSERT_FALSE(duplicated.empty()) << "nothing saved after Shift+D";
  ASSERT_TRUE(read_armature(duplicated, nullptr, &state));
  // Two bones were selected, so two copies join them: "Bone.002" from "Bone" and "Bone.003" from
  // "Bone.001".
  EXPECT_EQ(state.bones.size(), 4u) << "Shift+D duplicated both selected bones; program output:\n" << program_output();
  const SavedBone *copy = bone_named(state, "Bone.002");
  const SavedBone *tip_copy = bone_named(state, "Bone.003");
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(tip_copy, nullptr);
  EXPECT_EQ(tip_copy->parent, "Bone.002") << "the copies keep their chain";
  EXPECT_GT(std::fabs(copy->head[0] - root_bone.head[0]) + std::fabs(copy->head[2] - root_bone.head[2]), 1e-3f)
      << "the drag moved the copies";

  ASSERT_FALSE(rotated.empty()) << "nothing saved after the rotation";
  // The copies are what stays selected after duplicating, so the rotation is looked for on
  // "Bone.002" and not on "Bone".
  ASSERT_TRUE(read_armature(rotated, "Bone.002", &state));
  EXPECT_TRUE(state.mode & OB_MODE_POSE) << "Ctrl+Tab enters pose mode";
  EXPECT_GT(rotation_amount(state.quat), 1e-3f) << "R rotated the selected bone";
  float rotated_quat[4];
  std::memcpy(rotated_quat, state.quat, sizeof(rotated_quat));

  ASSERT_FALSE(cleared.empty()) << "nothing saved after Alt+R";
  ASSERT_TRUE(read_armature(cleared, "Bone.002", &state));
  // Proves that the rotation was really gone, so the match after pasting cannot come from a pose
  // that never changed.
  EXPECT_LT(rotation_amount(state.quat), 1e-6f) << "Alt+R cleared the rotation";

  ASSERT_FALSE(pasted.empty()) << "nothing saved after Ctrl+V";
  ASSERT_TRUE(read_armature(pasted, "Bone.002", &state));
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(state.quat[i], rotated_quat[i], 1e-5f) << "Ctrl+V brought it back";
  }
}

TEST_F(ArmatureWindow, PoseLibraryAddsPosesAndBrowsingEscapeRestores)
{
  const fs::path document = document_with_rig();
  ASSERT_FALSE(document.empty());
  open_program(document);
  if (HasFatalFailure()) {
    return;
  }

  key(XK_Tab, {XK_Control_L});
  /* Shift+L opens the add menu; its first item is "Add New". The second time the menu opens
   * with the item chosen last under the pointer, which a small move makes the active one; on
   * frame 2 "Add New" and "Add New (Current Frame)" both store at frame 2. */
  key(XK_l, {XK_Shift_L});
  key(XK_Down);
  key(XK_Return);
  pointer_home();
  // Steps from frame 1 to frame 2, so that the second pose is stored at another frame and does not
  // fall on the first.
  key(XK_Right);
  key(XK_l, {XK_Shift_L});
  drag(2, 0);
  key(XK_Return);
  pointer_home();
  const fs::path added = save_copy(document, "added.quorv");
  // Rotated after both poses were stored, so this rotation is in neither of them. Browsing has to
  // restore it from what it saved at its own start.
  key(XK_r);
  drag(60, 40);
  click();
  pointer_home();
  const fs::path rotated = save_copy(document, "posed.quorv");
  key(XK_l, {XK_Control_L});
  // Page Down goes to another pose, so Escape has a change to undo.
  key(XK_Next);
  key(XK_Escape);
  pointer_home();
  drag(5, 5);
  pointer_home();
  const fs::path browsed = save_copy(document, "browsed.quorv");
  QV_test_program_stop(&pid);

  SavedArmature state;
  ASSERT_FALSE(added.empty()) << "nothing saved after Shift+L; program output:\n" << program_output();
  ASSERT_TRUE(read_armature(added, "Bone", &state));
  EXPECT_TRUE(state.mode & OB_MODE_POSE);
  EXPECT_EQ(state.poses, (std::vector<std::string>{"Pose@1", "Pose.001@2"}))
      << "program output:\n" << program_output();

  ASSERT_FALSE(rotated.empty());
  ASSERT_TRUE(read_armature(rotated, "Bone", &state));
  float posed[4];
  std::memcpy(posed, state.quat, sizeof(posed));
  EXPECT_GT(rotation_amount(posed), 1e-3f) << "R rotated the bone";
  ASSERT_FALSE(browsed.empty());
  ASSERT_TRUE(read_armature(browsed, "Bone", &state));
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(state.quat[i], posed[i], 1e-5f) << "Esc restored the pose";
  }
}

TEST_F(ArmatureWindow, QuickSketchDragBecomesFourConnectedBones)
{
  const fs::path document = document_with_rig(1 | 2);
  ASSERT_FALSE(document.empty());
  open_program(document);
  if (HasFatalFailure()) {
    return;
  }
  key(XK_Tab);
  /* An arc drawn with the action mouse (left), finished with the select mouse (right). */
  const int x0 = x, y0 = y;
  // Starts 120 pixels left of the middle, the point where the curve below begins, and holds the
  // button down until the last point.
  XTestFakeMotionEvent(display, -1, x0 - 120, y0, 0);
  XTestFakeButtonEvent(display, 1, True, 0);
  XSync(display, False);
  QV_xtest_sync(display);
  for (int i = 1; i <= 24; i++) {
    // Half a circle of radius 120 in 24 steps. At step 12 the angle is a quarter turn and the
    // point is 120 above the middle; step 24 ends 120 to the right of it.
    const double a = M_PI * double(i) / 24.0;
    XTestFakeMotionEvent(display, -1, x0 - int(120 * std::cos(a)), y0 - int(120 * std::sin(a)), 0);
    XSync(display, False);
    // Syncing after each point lets the program take the stroke as a series of samples and not as
    // a single line to the end.
    QV_xtest_sync(display);
  }
  XTestFakeButtonEvent(display, 1, False, 0);
  XSync(display, False);
  QV_xtest_sync(display);
  XTestFakeButtonEvent(display, 3, True, 0);
  XTestFakeButtonEvent(display, 3, False, 0);
  XSync(display, False);
  QV_xtest_sync(display);
  pointer_home();
  const fs::path sketched = save_copy(document, "sketched.quorv");
  QV_test_program_stop(&pid);

  ASSERT_FALSE(sketched.empty()) << "nothing saved after the sketch; program output:\n"
                                 << program_output();
  SavedArmature state;
  ASSERT_TRUE(read_armature(sketched, nullptr, &state));
  ASSERT_EQ(state.bones.size(), 5u) << "Bone and the four sketched bones; program output:\n"
                                    << program_output();
  int connected = 0;
  for (const SavedBone &b : state.bones) {
    connected += b.connected;
  }
  // The first sketched bone has nothing to connect to and "Bone" stands alone, so 3 of the 5 are
  // connected. Two separate chains would give fewer.
  EXPECT_EQ(connected, 3) << "one chain of four";
}

} // namespace
