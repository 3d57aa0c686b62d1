/* Armature drawing under a real GL context: pick names through GL selection, shapes and lines
 * through GL feedback, colours from the current GL colour. */
#include "view3d_draw_armature.h"
#include "view3d_text_cache.h"
#include "view3d_draw_object.h"
#include "view3d_object_flags.h"

#include "ED_view3d.h"
#include "view3d_intern.h"

#include "view3d_gl_scene_fixture.h"

#include "GPU_draw.h"
#include "GPU_extensions.h"
#include "GPU_vertex_buffers.h"
#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_anim.h"
#include "QKE_armature.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"
#include "UI_resources.h"
#include "armature_types.h"
#include "bone_types.h"
#include "object_types.h"
#include "motionpath_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "theme_types.h"
#include "userdef_types.h"
#include "view3d_types.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{

/* Every name on the stack of every hit of a GL selection draw. */
template <typename Fn> std::set<unsigned> pick_names_of(Fn &&draw)
{
  // Must be large enough for all hits: on overflow glRenderMode returns -1, the loop below does
  // not run and the set comes back empty.
  std::vector<GLuint> buffer(1 << 16);
  glSelectBuffer(GLsizei(buffer.size()), buffer.data());
  glRenderMode(GL_SELECT);
  glInitNames();
  // glLoadName needs an entry on the stack to replace. This placeholder can turn up in hits too,
  // so callers erase it from the result.
  glPushName(GLuint(-1));
  draw();
  // Leaving selection mode is what yields the hit count and completes the buffer.
  const GLint hits = glRenderMode(GL_RENDER);
  std::set<unsigned> names;
  size_t i = 0;
  for (GLint h = 0; h < hits; h++) {
    const GLuint count = buffer[i];
    for (GLuint k = 0; k < count; k++) {
      // A hit record is the name count, the least and greatest depth, then the names. Names
      // therefore start at offset 3, and a hit with two names takes five entries.
      names.insert(buffer[i + 3 + k]);
    }
    i += 3 + count;
  }
  return names;
}

std::array<int, 3> current_colour()
{
  // GL keeps the colour as floats from 0 to 1. Rounding rather than truncating gives back the byte
  // that was set, where 70/255 could otherwise come out as 69.
  float c[4];
  glGetFloatv(GL_CURRENT_COLOR, c);
  return {int(std::lround(c[0] * 255)), int(std::lround(c[1] * 255)),
          int(std::lround(c[2] * 255))};
}

std::array<int, 3> theme_rgb(int colorid)
{
  unsigned char c[4];
  UI_theme_color_get_bytes4(colorid, c);
  // Alpha is dropped so the result compares directly with current_colour().
  return {c[0], c[1], c[2]};
}

/* An armature object of the test's bones, not in the scene: drawn directly. */
class ArmatureDrawTest : public View3DGLSceneTest
{
protected:
  Object ob{};
  Base base{};
  bArmature *arm = nullptr;

  void SetUp() override
  {
    View3DGLSceneTest::SetUp();
    // A skip in the parent's SetUp only returns from that function, so it has to be checked again
    // here before anything is built.
    if (IsSkipped()) {
      return;
    }
    arm = QKE_armature_create("Armature");
    ASSERT_NE(arm, nullptr);
    arm->flag = 0;
    ob.type = OB_ARMATURE;
    ob.data = arm;
    QVI_m4_identity(ob.obmat);
    base.object = &ob;
    // The pick code of the whole object. Bone codes start from it and rise by 0x10000 a bone.
    base.selcol = 0x5;
  }

  void TearDown() override
  {
    // After a skip arm is still null, so its bone list must not be touched.
    if (!IsSkipped()) {
      QKE_pose_destroy(ob.pose);
      ob.pose = nullptr;
      QKE_bone_list_release(&arm->bonebase);
    }
    View3DGLSceneTest::TearDown();
  }

  // Links the bone under its parent, or at the top of the armature when parent is null. Call
  // build_pose() after the last bone, since the channels are made from the bones present then.
  Bone *add_bone(Bone *parent, const char *name, std::array<float, 3> head,
                 std::array<float, 3> tail, int flag = 0)
  {
    Bone *bone = MEM_calloc_struct<Bone>("test bone");
    QVI_str_copy_bounded(bone->name, name, sizeof(bone->name));
    QVI_v3_copy(bone->head, head.data());
    QVI_v3_copy(bone->tail, tail.data());
    bone->flag = flag;
    bone->layer = 0x1;
    bone->rad_head = bone->rad_tail = 0.1f;
    bone->parent = parent;
    QVI_list_push_back(parent ? &parent->childbase : &arm->bonebase, bone);
    return bone;
  }

  /* Channels at rest. */
  void build_pose()
  {
    // Comes first: the loop below copies arm_mat, arm_head and arm_tail, which this call works out
    // from the bones' heads and tails.
    QKE_armature_rest_matrices(arm);
    QKE_pose_rebuild_channels(&ob, arm);
    for (bPoseChannel *pchan = static_cast<bPoseChannel *>(ob.pose->chanbase.first); pchan;
         pchan = pchan->next) {
      QVI_m4_identity(pchan->chan_mat);
      QVI_m4_copy(pchan->pose_mat, pchan->bone->arm_mat);
      QVI_v3_copy(pchan->pose_head, pchan->bone->arm_head);
      QVI_v3_copy(pchan->pose_tail, pchan->bone->arm_tail);
    }
  }

  /* Two bones up the y axis; the second connected to the first or beside its tail. */
  void two_bones(bool connected)
  {
    Bone *root = add_bone(nullptr, "Root", {0, 0, 0}, {0, 1, 0});
    // The child's coordinates count from its parent's tail. A head of (0, 0, 0) lies on the root's
    // tail at (0, 1, 0); (1, 0, 0) lies one unit beside it.
    add_bone(root, "Child", {connected ? 0.0f : 1.0f, 0, 0}, {connected ? 0.0f : 1.0f, 1, 0},
             connected ? BONE_CONNECTED : 0);
    build_pose();
  }

  int draw(int dt, int flag = 0)
  {
    glMatrixMode(GL_MODELVIEW);
    // Loaded anew before each draw so that matrix changes from earlier drawing do not add up. The
    // result is 1 when nothing was drawn and 0 when something was.
    glLoadMatrixf(&rv3d.viewmat[0][0]);
    return view3d_armature_draw(scene, &v3d, &region, &base, dt, flag);
  }

  /* Window position of an armature-space point. */
  std::array<float, 3> window_of(const float co[3])
  {
    GLdouble model[16], proj[16];
    GLint view[4];
    glMatrixMode(GL_MODELVIEW);
    // The view matrix alone is enough because the object's matrix is the identity, which makes
    // armature space the same as world space. The projection and viewport are those currently set
    // in GL.
    glLoadMatrixf(&rv3d.viewmat[0][0]);
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    glGetIntegerv(GL_VIEWPORT, view);
    GLdouble x, y, z;
    gluProject(co[0], co[1], co[2], model, proj, view, &x, &y, &z);
    return {float(x), float(y), float(z)};
  }
};

TEST_F(ArmatureDrawTest, WithoutPoseChannelsNothingIsDrawn)
{
  // The object has no pose at all at this point.
  EXPECT_EQ(draw(OB_WIRE), 1);
  add_bone(nullptr, "Bone", {0, 0, 0}, {0, 1, 0});
  build_pose();
  EXPECT_EQ(draw(OB_WIRE), 0);
  v3d.flag2 |= V3D_RENDER_OVERRIDE;
  EXPECT_EQ(draw(OB_WIRE), 1) << "render override draws no bones";
}

TEST_F(ArmatureDrawTest, SelectionOutlineDrawsTheWireOutsidePoseModeOnly)
{
  add_bone(nullptr, "Bone", {0, 0, 0}, {0, 1, 0});
  build_pose();
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(&rv3d.viewmat[0][0]);
  EXPECT_GT(feedback_of([&] {
              view3d_selection_outline_draw(scene, &v3d, &region, &rv3d, &base);
            }).lines.size(),
            0u);
  ob.mode = 0x40;
  EXPECT_EQ(feedback_of([&] {
              view3d_selection_outline_draw(scene, &v3d, &region, &rv3d, &base);
            }).lines.size(),
            0u);
  ob.mode = 0;
  // The outline must leave the line width at 1, or later drawing would inherit its thicker lines.
  GLint width = 0;
  glGetIntegerv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(width, 1);
}

TEST_F(ArmatureDrawTest, PickNamesRunFromTheBaseCodeInPoseModeOnly)
{
  two_bones(true);
  // The first bone has the base's own code, 0x5, and the second 0x10005: the bone's index sits
  // above the low 16 bits and the base's code within them.
  const unsigned c0 = 0x5, c1 = 0x5 + 0x10000;
  const std::set<unsigned> pose_names = {
      c0 | BONE_PICK_ROOT, c0 | BONE_PICK_TIP, c0 | BONE_PICK_BODY,
      c1 | BONE_PICK_TIP,  c1 | BONE_PICK_BODY};
  struct Case {
    int mode, dt;
    int arm_drawtype;
  };
  const Case cases[] = {{0, OB_WIRE, 0},           {0, OB_SOLID, 0},
                        {OB_MODE_POSE, OB_WIRE, 0}, {OB_MODE_POSE, OB_SOLID, 0},
                        {OB_MODE_POSE, OB_WIRE, 2}, {OB_MODE_POSE, OB_SOLID, 3},
                        {OB_MODE_POSE, OB_WIRE, 1}};
  QKE_globals.flags |= GLOBAL_FLAG_PICK_SELECT;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " dt " << c.dt << " drawtype "
                                    << c.arm_drawtype);
    ob.mode = c.mode;
    arm->drawtype = c.arm_drawtype;
    std::set<unsigned> names = pick_names_of([&] { draw(c.dt); });
    // The placeholder has its top bits set as well and would be taken for an unknown bone part in
    // the loop below.
    names.erase(GLuint(-1));
    if (c.mode == 0) {
      EXPECT_TRUE(names.empty()) << "object mode loads no bone names";
      continue;
    }
    for (unsigned n : names) {
      // The part of the bone is coded in the top four bits. Names without them must be a bare
      // code; the first three comparisons all come to 0x5, the last is 0x10005.
      if (n & 0xF0000000) {
        EXPECT_TRUE(pose_names.count(n)) << std::hex << n << " names no part of a bone";
      }
      else {
        EXPECT_TRUE(n == c0 || n == (c1 & 0xFFFF) || n == (c0 & 0xFFFF) || n == c1)
            << std::hex << n;
      }
    }
    EXPECT_FALSE(names.count(c1 | BONE_PICK_ROOT)) << "a connected bone has no root name";
    EXPECT_TRUE(names.count(c1 | BONE_PICK_BODY) || names.count(c1 | BONE_PICK_TIP))
        << "the second bone's code is 0x10000 above the first";
    // Draw type 2 need not name the root, though names it does load still pass through the loop
    // above.
    if (c.arm_drawtype != 2) {
      EXPECT_TRUE(names.count(c0 | BONE_PICK_ROOT)) << "the first bone's root is named";
    }
  }
}

TEST_F(ArmatureDrawTest, TheThickOutlinePassDrawsNoDashedLines)
{
  // Unconnected, so there is a gap of one unit between the root's tail and the child's head for a
  // dashed line to bridge.
  two_bones(false);
  ob.mode = OB_MODE_POSE;
  scene->basact = &base;
  bPoseChannel *child = QKE_pose_channel_lookup(ob.pose, "Child");
  bPoseChannel *root = QKE_pose_channel_lookup(ob.pose, "Root");
  const std::array<float, 3> from = window_of(child->pose_head), to = window_of(root->pose_tail);
  /* Read back rather than fed back: Mesa leaks feeding back stippled lines. */
  auto relationship_lines = [&](float width) {
    // Mid grey reads back as 128 in each channel, so a pixel with another value has been drawn on.
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLineWidth(width);
    draw(OB_WIRE);
    glLineWidth(1.0f);
    // The row comes from the child's head alone, which works because both ends are at the same
    // height. The rows just above and below are read too, to allow for rounding.
    const int y = int(std::lround(from[1]));
    // Three pixels are left off at either end so that the bones' own drawing at those points is
    // not counted.
    const int x0 = int(std::lround(std::min(from[0], to[0]))) + 3;
    const int x1 = int(std::lround(std::max(from[0], to[0]))) - 3;
    int marked = 0;
    for (int x = x0; x <= x1; x++) {
      for (int dy = -1; dy <= 1; dy++) {
        unsigned char c[4];
        glReadPixels(x, y + dy, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, c);
        marked += c[0] != 128 || c[1] != 128 || c[2] != 128;
      }
    }
    // Reduced to yes or no, because the number of marked pixels depends on where the dashes fall.
    return marked > 0 ? 1 : 0;
  };
  EXPECT_EQ(relationship_lines(1.0f), 1) << "the child's head is joined to its parent's tail";
  // Only the line width differs from the call before; a width of 2 is what marks the outline pass.
  EXPECT_EQ(relationship_lines(2.0f), 0);
  v3d.flag |= V3D_HIDE_HELPLINES;
  EXPECT_EQ(relationship_lines(1.0f), 0) << "the view hides relationship lines";
}

TEST_F(ArmatureDrawTest, BoneGroupColoursComeFromTheThemeOrTheGroupsOwnSet)
{
  // Switches the group colours on for the armature; the end of the test clears the same bit again.
  arm->flag |= 0x800;
  add_bone(nullptr, "Bone", {0, 0, 0}, {0, 1, 0});
  build_pose();
  bPoseChannel *pchan = static_cast<bPoseChannel *>(ob.pose->chanbase.first);
  bActionGroup *grp = MEM_calloc_struct<bActionGroup>("test bone group");
  QVI_list_push_back(&ob.pose->agroups, grp);
  const unsigned char own[4] = {120, 60, 200, 255};
  std::copy_n(own, 4, grp->cs.solid);
  // Group indices count from 1, so this is the one group in the list.
  pchan->agrp_index = 1;
  const bTheme *theme = static_cast<const bTheme *>(QKE_userdef.themes.first);
  ASSERT_NE(theme, nullptr);
  const unsigned char *set1 = theme->tarm[0].solid;
  struct Case {
    int custom_col;
    std::array<int, 3> expected;
  };
  // 0 takes the theme's wire colour, -1 the group's own set and 1 the theme's first set. Colours
  // from a set are darkened by 50 a channel and stop at 0: 120, 60, 200 becomes 70, 10, 150.
  const Case cases[] = {
      {0, theme_rgb(THC_WIRE)},
      {-1, {70, 10, 150}},
      {1, {std::max(set1[0] - 50, 0), std::max(set1[1] - 50, 0), std::max(set1[2] - 50, 0)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.custom_col);
    grp->customCol = c.custom_col;
    // Picks the set that view3d_bone_colour_apply uses, so it has to be called again after
    // customCol or the armature's flag changes.
    view3d_bone_colour_set_select(&ob, pchan);
    // A marker colour: finding 1, 2, 3 afterwards would mean that no colour was applied.
    glColor3ub(1, 2, 3);
    EXPECT_EQ(view3d_bone_colour_apply(BONE_COLOUR_NORMAL, 0, 0), 1);
    EXPECT_EQ(current_colour(), c.expected);
  }
  arm->flag &= ~0x800;
  grp->customCol = -1;
  view3d_bone_colour_set_select(&ob, pchan);
  EXPECT_EQ(view3d_bone_colour_set(), nullptr) << "group colours off: the theme's";
}

TEST_F(ArmatureDrawTest, ConstraintColoursFollowTheirOrderAndTheSetsSwitch)
{
  struct Case {
    int constflag;
    std::array<int, 3> expected;
  };
  // Rows with two flags show which one wins: stride and IK target both come before IK, and IK
  // before plain constrained. With no flag the current colour stays as it was, yet the answer is
  // still 1.
  const Case cases[] = {{PCHAN_DRAW_STRIDE | PCHAN_DRAW_IK, {0, 0, 200}},
                        {PCHAN_DRAW_IK_TARGET | PCHAN_DRAW_IK, {255, 150, 0}},
                        {PCHAN_DRAW_IK | PCHAN_DRAW_CONSTRAINED, {255, 255, 0}},
                        {PCHAN_DRAW_SPLINE_IK, {200, 255, 0}},
                        {PCHAN_DRAW_CONSTRAINED, {0, 255, 120}},
                        {PCHAN_DRAW_KEYED, theme_rgb(THC_BONE_POSE)},
                        {0, {1, 2, 3}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.constflag);
    glColor3ub(1, 2, 3);
    EXPECT_EQ(view3d_bone_colour_apply(BONE_COLOUR_CONSTRAINT, 0, c.constflag), 1);
    EXPECT_EQ(current_colour(), c.expected);
  }
  EXPECT_EQ(view3d_bone_colour_apply(BONE_COLOUR_SPHERE_END, 0, 0), 0);
  EXPECT_EQ(view3d_bone_colour_apply(99, 0, 0), 0);
  unsigned char out[3];
  const unsigned char in[3] = {250, 5, 100};
  // Shading clamps instead of wrapping: 250 + 10 stops at 255, and 5 - 10 below stops at 0.
  view3d_colour_shade_bytes(in, 10, out);
  EXPECT_EQ(out[0], 255);
  view3d_colour_shade_bytes(in, -10, out);
  EXPECT_EQ(out[1], 0);
}

TEST_F(ArmatureDrawTest, AnEnvelopeShorterThanItsRadiiIsOneSphere)
{
  // With culling on, faces turned away would be missing from the feedback and the polygon counts
  // would depend on the view.
  glDisable(GL_CULL_FACE);
  auto polygons = [](auto &&draw_fn) { return feedback_of(draw_fn).polygons; };
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(&rv3d.viewmat[0][0]);
  GLUquadric *q = gluNewQuadric();
  // The yardstick for the counts below. The number of polygons depends on slices and stacks, not
  // on the radius, so one sphere serves for all the sizes.
  const int sphere = polygons([&] { gluSphere(q, 0.2, 16, 10); });
  gluDeleteQuadric(q);
  ASSERT_GT(sphere, 0);

  Bone *bone = add_bone(nullptr, "Bone", {0, 0, 0}, {0, 1, 0});
  build_pose();
  bPoseChannel *pchan = static_cast<bPoseChannel *>(ob.pose->chanbase.first);
  struct Case {
    float rad_head, rad_tail;
    int connected;
    int spheres;
    bool cone;
  };
  // The bone is 1 long. Radii of 0.1 leave room for a cone between two end spheres, and the two
  // joints make four spheres. Radii of 0.6 add up to 1.2, so one sphere stands for the body, three
  // in all. A connected bone loses its root joint, leaving two.
  const Case cases[] = {{0.1f, 0.1f, 0, 4, true},
                        {0.6f, 0.6f, 0, 3, false},
                        {0.6f, 0.6f, BONE_CONNECTED, 2, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.rad_head << " " << c.connected);
    bone->rad_head = c.rad_head;
    bone->rad_tail = c.rad_tail;
    const int n = polygons([&] {
      view3d_envelope_solid_draw(nullptr, pchan, OB_SOLID, 0, c.connected, -1);
    });
    // The cone adds 32 polygons, two for each of its 16 slices.
    EXPECT_EQ(n, c.spheres * sphere + (c.cone ? 16 * 2 : 0));
  }
}

TEST_F(ArmatureDrawTest, ABboneDrawsOneBoxPerSegment)
{
  Bone *bone = add_bone(nullptr, "Bone", {0, 0, 0}, {0, 2, 0});
  build_pose();
  bPoseChannel *pchan = static_cast<bPoseChannel *>(ob.pose->chanbase.first);
  for (int segments : {1, 4}) {
    SCOPED_TRACE(segments);
    bone->segments = short(segments);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&rv3d.viewmat[0][0]);
    const Fed fed = feedback_of([&] { view3d_bbone_segments_draw(pchan, OB_WIRE, 0.1f, 2.0f, 0.1f); });
    // Boxes share no edges: one segment gives 12 lines and four give 48.
    EXPECT_EQ(fed.lines.size(), size_t(12 * segments)) << "twelve edges a box";
  }
}

TEST_F(ArmatureDrawTest, AConnectedBoneHasNoRootJoint)
{
  glDisable(GL_CULL_FACE);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(&rv3d.viewmat[0][0]);
  const size_t both = feedback_of([] { view3d_bone_joints_draw(-1, 0, OB_WIRE, 0); }).lines.size();
  const size_t tip =
      feedback_of([] { view3d_bone_joints_draw(-1, BONE_CONNECTED, OB_WIRE, 0); }).lines.size();
  // Without this the comparison below would also hold if nothing were drawn, as 0 equals twice 0.
  ASSERT_GT(tip, 0u);
  // Root and tip are drawn with the same number of lines, so an unconnected bone has exactly twice
  // as many.
  EXPECT_EQ(both, 2 * tip);
}

}  // namespace

namespace
{

// Adds a motion path and an open text cache to the armature tests. The cache is begun in SetUp and
// drawn in TearDown, so labels queued by a test do not stay behind for the next.
struct PathFixture : ArmatureDrawTest {
  std::vector<bMotionPathVert> verts;
  bMotionPath mpath{};
  bAnimVizSettings avs{};

  static std::vector<std::string> &labels()
  {
    // Static, so it outlives a single test; SetUp empties it for that reason.
    static std::vector<std::string> l;
    return l;
  }
  void SetUp() override
  {
    ArmatureDrawTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    labels().clear();
    ASSERT_EQ(view3d_cached_text_begin(), 1);
  }
  void TearDown() override
  {
    if (!IsSkipped()) {
      // Closes the cache begun in SetUp, and does so while the parent fixture's view and region
      // still exist.
      view3d_cached_text_draw(&v3d, &region, 0, nullptr);
    }
    ArmatureDrawTest::TearDown();
  }
  /* The labels queued so far, oldest first. */
  void read_labels()
  {
    labels().clear();
    for (ViewCachedString *vos = static_cast<ViewCachedString *>(view3d_cached_text_newest()->first);
         vos; vos = vos->next) {
      // Copies the text, so the labels remain readable after the cache is drawn and emptied.
      labels().push_back(vos->str);
    }
  }
  /* A path over frames [start, start + n) moving along x by step a frame. */
  void path(int start, int n, float step)
  {
    verts.assign(size_t(n), bMotionPathVert{});
    for (int i = 0; i < n; i++) {
      verts[size_t(i)].co[0] = float(i) * step;
    }
    // Points into verts without copying. Assigning to verts may move its storage, so the pointer
    // is set again on each call.
    mpath.points = verts.data();
    mpath.length = n;
    mpath.start_frame = start;
    // The end frame is exclusive: path(10, 20, ...) covers frames 10 to 29 and ends at 30.
    mpath.end_frame = start + n;
  }
};

TEST_F(PathFixture, TheRangeAroundTheCurrentFrameIsCutAtThePathsEnds)
{
  path(10, 20, 0.1f);
  struct Case {
    int type, cfra, bc, ac;
    int sfra, efra, first;
  };
  // For type 1 the range is the frame less bc up to the frame plus ac, end excluded, and first is
  // the offset of sfra into the points. Frame 28 gives 23 to 33, cut to 30, and first is 23 - 10 =
  // 13.
  const Case cases[] = {
      {1, 12, 5, 5, 10, 17, 0},  /* near the start: cut at start_frame */
      {1, 20, 5, 5, 15, 25, 5},
      {1, 28, 5, 5, 23, 30, 13}, /* near the end */
      {0, 50, 5, 5, 10, 30, 0},  /* the whole range whatever the frame */
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " frame " << c.cfra);
    avs.path_type = short(c.type);
    avs.path_bc = c.bc;
    avs.path_ac = c.ac;
    int sfra, efra, first;
    view3d_motion_path_range(&avs, &mpath, c.cfra, &sfra, &efra, &first);
    EXPECT_EQ(sfra, c.sfra);
    EXPECT_EQ(efra, c.efra);
    EXPECT_EQ(first, c.first);
  }
  // The 5 frames before and after are still set from the last case, so frame 12 gives the range 10
  // to 17 with 17 itself left out.
  avs.path_type = 1;
  scene->r.cfra = 12;
  const Fed fed = feedback_of([&] {
    view3d_motion_path_draw(scene, &v3d, &region, &ob, nullptr, &avs, &mpath);
  });
  EXPECT_EQ(fed.lines.size(), 6u) << "a strip through the seven frames 10 to 16";
}

TEST_F(PathFixture, AStandingStillPathShowsOnlyItsFirstFrameNumber)
{
  avs.path_viewflag = 0x1;
  avs.path_step = 1;
  struct Case {
    float step;
    size_t labels;
  };
  for (const Case &c : {Case{0.0f, 1}, Case{0.1f, 8}}) {
    SCOPED_TRACE(c.step);
    // Empties the queue of the previous round before a new one is begun; otherwise its labels
    // would be counted again.
    view3d_cached_text_draw(&v3d, &region, 0, nullptr);
    ASSERT_EQ(view3d_cached_text_begin(), 1);
    path(1, 10, c.step);
    // The fed back geometry is ignored here. The call only runs the drawing so that it queues its
    // labels.
    feedback_of([&] { view3d_motion_path_draw(scene, &v3d, &region, &ob, nullptr, &avs, &mpath); });
    read_labels();
    ASSERT_EQ(labels().size(), c.labels);
    EXPECT_EQ(labels()[0], "1");
  }
}

TEST_F(PathFixture, GhostsAroundTheFrameSkipItAndFadeWithDistance)
{
  struct Case {
    int cfra;
    float action_cfra;
    int step, size;
  };
  const Case cases[] = {{10, 10.0f, 3, 1}, {10, 10.0f, 2, 3}, {7, 7.0f, 4, 2}, {5, 5.5f, 2, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.cfra << " step " << c.step << " size " << c.size);
    std::vector<std::pair<float, float>> ghosts;
    view3d_ghost_frames_around(c.cfra, 0.0f, 100.0f, c.action_cfra, c.step, c.size, ghosts,
                               nullptr, nullptr);
    EXPECT_FALSE(ghosts.empty());
    for (auto [frame, f] : ghosts) {
      EXPECT_NE(int(frame), c.cfra) << "no ghost at the current frame";
      EXPECT_GT(f, 0.0f);
      EXPECT_LE(f, 1.0f);
    }
    // Ghosts before and after the frame alternate, so entries two apart lie on the same side at
    // growing distance. The second value is the amount of fading, which is why it rises. Writing i
    // + 2 on the left avoids an unsigned underflow for short lists.
    for (size_t i = 0; i + 2 < ghosts.size(); i += 2) {
      EXPECT_LT(ghosts[i].second, ghosts[i + 2].second) << "farther ghosts fade more";
    }
  }
  std::vector<std::pair<float, float>> none;
  // The keys span just 10 to 10.5, which leaves no room for a ghost on either side of frame 10.
  view3d_ghost_frames_around(10, 10.0f, 10.5f, 10.0f, 3, 1, none, nullptr, nullptr);
  EXPECT_TRUE(none.empty()) << "outside the action's keys there are no ghosts";
}

TEST_F(PathFixture, RangeGhostsDrawBetweenTheirFramesNearerOnesMoreOpaque)
{
  two_bones(true);
  ob.mode = OB_MODE_POSE;
  // Kept for comparison: the drawing may work on another pose meanwhile but must put this very
  // pointer back.
  bPose *pose = ob.pose;
  scene->r.cfra = 7;
  struct Case {
    int sf, ef;
    bool drawn;
  };
  // An empty range and a reversed one draw nothing. 1 to 4 leaves out its end frame and gives
  // three ghosts.
  for (const Case &c : {Case{5, 5, false}, Case{8, 2, false}, Case{1, 4, true}}) {
    SCOPED_TRACE(testing::Message() << c.sf << ".." << c.ef);
    arm->ghostsf = c.sf;
    arm->ghostef = c.ef;
    arm->ghostsize = 1;
    view3d_ghosts_range_draw(scene, &v3d, &region, &base);
    std::vector<GLfloat> buffer(1 << 18);
    load_view();
    // The buffer has to be set before feedback mode is entered. With GL_3D_COLOR a vertex is seven
    // floats: x, y, z and then red, green, blue, alpha.
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    view3d_ghosts_range_draw(scene, &v3d, &region, &base);
    const GLint n = glRenderMode(GL_RENDER);
    EXPECT_EQ(n > 0, c.drawn);
    EXPECT_EQ(ob.pose, pose) << "the pose is given back";
    EXPECT_EQ(scene->r.cfra, 7);
    EXPECT_EQ(ob.mode, OB_MODE_POSE);
    if (!c.drawn) {
      continue;
    }
    /* Alphas of the line vertices in drawing order: ghosts of later frames are nearer the end
     * of the range, so more opaque. */
    std::vector<float> alphas;
    for (GLint i = 0; i < n;) {
      const GLint token = GLint(buffer[size_t(i++)]);
      if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
        // i is already past the token, so offset 6 is the alpha of the line's first vertex.
        const float a = buffer[size_t(i) + 6];
        // Lines of one ghost share an alpha, so keeping only the changes leaves one entry a ghost.
        if (alphas.empty() || std::fabs(alphas.back() - a) > 1e-4f) {
          alphas.push_back(a);
        }
        // Two vertices of seven floats.
        i += 14;
      }
      else if (token == GL_POLYGON_TOKEN) {
        // A polygon stores its vertex count before the vertices, so a triangle takes 1 + 3 * 7 =
        // 22 floats.
        i += GLint(buffer[size_t(i)]) * 7 + 1;
      }
      else if (token == GL_PASS_THROUGH_TOKEN) {
        i++;
      }
      else {
        // The remaining tokens, such as points and bitmaps, carry a single vertex.
        i += 7;
      }
    }
    ASSERT_EQ(alphas.size(), 3u) << "frames 1, 2 and 3";
    EXPECT_LT(alphas[0], alphas[1]);
    EXPECT_LT(alphas[1], alphas[2]);
  }
}

}  // namespace
