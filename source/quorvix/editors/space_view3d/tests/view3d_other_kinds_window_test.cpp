/* A wireframe view of objects of the other kinds drawn by the per-object drawing into a window
 * of the tests' private X server, read back with glReadPixels: each object shows in the colour
 * its selection state gives it. */
#include "view3d_other_kinds_fixture.h"

#include "curve_fixture.h"

#include "QKE_action.h"
#include "QKE_armature.h"
#include "QKE_curve.h"
#include "QKE_particle.h"
#include "RE_particles.h"
#include "view3d_draw_particles.h"
#include "modifier_types.h"
#include "particle_types.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"
#include "armature_types.h"
#include "bone_types.h"
#include "pose_types.h"

#include <string>

namespace
{

using RGB = std::array<int, 3>;

// Reads real pixels where the base fixture reads feedback. view_draw fills shot, which at and
// shows then look up, so view_draw has to come first in a test.
class OtherKindsWindowTest : public OtherKindsDrawTest
{
protected:
  // Four bytes per pixel, rows from the bottom up as glReadPixels delivers them, which matches
  // window coordinates with y upwards.
  std::vector<unsigned char> shot;

  // Clears to the theme's background colour, draws the bases in the order given and keeps a copy
  // of the pixels. Each call replaces the previous picture.
  void view_draw(std::initializer_list<Base *> bases)
  {
    unsigned char back[4];
    UI_theme_color_get_bytes4(THC_BACK, back);
    glClearColor(back[0] / 255.0f, back[1] / 255.0f, back[2] / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    v3d.drawtype = OB_WIRE;
    for (Base *base : bases) {
      // Each object starts from the plain view matrix, whatever the drawing before it left on the
      // modelview stack's top.
      glLoadMatrixf(&rv3d.viewmat[0][0]);
      view3d_object_draw(scene, &region, &v3d, base, 0);
    }
    glFinish();
    shot.assign(size_t(kOtherKindsSize) * kOtherKindsSize * 4, 0);
    glReadPixels(0, 0, kOtherKindsSize, kOtherKindsSize, GL_RGBA, GL_UNSIGNED_BYTE, shot.data());
  }
  RGB at(int x, int y) const
  {
    // No pixel byte can equal -1, so a place outside the buffer matches no expected colour. This
    // lets shows probe neighbours across the border.
    if (x < 0 || y < 0 || x >= kOtherKindsSize || y >= kOtherKindsSize) {
      return {-1, -1, -1};
    }
    // Pixel (3, 2) starts at byte (2 * 64 + 3) * 4 = 524. Alpha, the fourth byte, is not compared.
    const unsigned char *p = &shot[(size_t(y) * kOtherKindsSize + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
  }
  /* Whether the pixel of a world point or one of its neighbours shows colour. */
  ::testing::AssertionResult shows(const float world[3], RGB colour) const
  {
    float win[2];
    ED_view3d_project_float_noclip(const_cast<ARegion *>(&region), world, win);
    // The projected position is cut down to a whole pixel, and a line may be rasterised into the
    // pixel beside it, hence the search of the 3 x 3 block around it. The colour itself has to
    // match exactly.
    const int x = int(win[0]), y = int(win[1]);
    for (int dy = -1; dy <= 1; dy++) {
      for (int dx = -1; dx <= 1; dx++) {
        if (at(x + dx, y + dy) == colour) {
          return ::testing::AssertionSuccess();
        }
      }
    }
    // Only the centre pixel is reported, although all nine were tried.
    const RGB c = at(x, y);
    return ::testing::AssertionFailure()
           << "at (" << x << ", " << y << ") the view shows (" << c[0] << ", " << c[1] << ", "
           << c[2] << ")";
  }
};

// Draws an unselected empty left of the origin and a selected, active curve right of it in one
// picture, so each colour has to come from the object's own state.
TEST_F(OtherKindsWindowTest, WireframeShowsEachKindInItsSelectionColour)
{
  Base *empty = add(OB_EMPTY);
  // Row 3 of the matrix is the translation. Writing it directly moves the empty to x = -2, and the
  // point probed at x = -1.5 is then half a unit along its x axis.
  empty->object->obmat[3][0] = -2.0f;

  Base *curve = add(OB_CURVE);
  Curve *cu = curve_of(curve);
  // The end points (1, -1) and (3, 1) have (2, 0) halfway between them, the place probed below.
  QVI_list_push_back(&cu->nurb, curve_test::bezier_new({{1, -1, 0}, {3, 1, 0}}, false));
  // The nurb was added by hand, so the display lists are built from it before drawing.
  QKE_curve_build_displists(scene, curve->object, 0);
  // The selection is set on the base and on its object alike, so the two flags agree.
  curve->flag |= BA_SELECT;
  curve->object->flag |= BA_SELECT;
  scene->basact = curve;

  view_draw({empty, curve});
  const float empty_axis[3] = {-1.5f, 0.0f, 0.0f};
  const float curve_middle[3] = {2.0f, 0.0f, 0.0f};
  EXPECT_TRUE(shows(empty_axis, {0, 0, 0}));
  EXPECT_TRUE(shows(curve_middle, {255, 140, 25}));
  scene->basact = nullptr;
}

/* The particle stands below the origin with the world's axes. */
int axis_particle_state(ParticleSimulationData *, int, ParticleKey *state, int)
{
  *state = ParticleKey{};
  state->co[1] = -2.0f;
  state->rot[0] = 1.0f;
  return 1;
}

TEST_F(OtherKindsWindowTest, WireframeShowsAnAxisParticlesPositiveAxesInRedGreenBlue)
{
  // The hooks are global state. The copy is put back at the end so that later tests don't get this
  // test's particle callback.
  const RE_ParticleHooks saved = RE_particle_hooks;
  RE_particle_hooks.state_at = axis_particle_state;
  Base *emitter = add(OB_EMPTY);
  // Size 0 keeps the emitter's own axes out of the picture, leaving the particle's axes to be
  // probed.
  emitter->object->empty_drawsize = 0.0f;
  ParticleSettings *part = QKE_particlesettings_create("Axes", nullptr);
  ASSERT_NE(part, nullptr);
  part->draw_as = 4;
  part->draw_size = 10;
  ParticleSystem *psys = MEM_calloc_struct<ParticleSystem>("test particle system");
  psys->part = part;
  psys->totpart = 1;
  psys->particles = MEM_calloc_array<ParticleData>(1, "test particle");
  psys->particles[0].lifetime = psys->particles[0].dietime = 100.0f;
  QVI_list_push_back(&emitter->object->particlesystem, psys);
  // This modifier lives on the stack while the object's list points to it, so it has to be
  // unlinked before the test returns.
  ParticleSystemModifierData psmd{};
  psmd.modifier.type = MODIFIER_TYPE_PARTICLE_SYSTEM;
  psmd.modifier.mode = MOD_MODE_REALTIME;
  psmd.psys = psys;
  QVI_list_push_back(&emitter->object->modifiers, &psmd);

  view_draw({emitter});
  const float at[3] = {0.0f, -2.0f, 0.0f};
  // The world size of one pixel at the particle's depth. Ten of them give a probe 10 pixels from
  // the centre, the same number as draw_size.
  const float pixel = view3d_pixel_size(&rv3d, at);
  const float along_x[3] = {at[0] + 10.0f * pixel, at[1], at[2]};
  const float along_y[3] = {at[0], at[1] + 10.0f * pixel, at[2]};
  const float against_x[3] = {at[0] - 10.0f * pixel, at[1], at[2]};
  EXPECT_TRUE(shows(along_x, {255, 0, 0}));
  EXPECT_TRUE(shows(along_y, {0, 255, 0}));
  // The view looks down -z, so the positive z axis points towards the eye and shows as little more
  // than a spot at the particle.
  EXPECT_TRUE(shows(at, {0, 0, 255}));
  EXPECT_FALSE(shows(against_x, {255, 0, 0})) << "only the positive half of each axis";

  RE_particle_hooks = saved;
  // Both links go before anything is freed, so the object's lists hold no pointer to the stack
  // modifier or to the freed system. The draw data is released while psys still exists.
  QVI_list_unlink(&emitter->object->modifiers, &psmd);
  QVI_list_unlink(&emitter->object->particlesystem, psys);
  view3d_particle_draw_data_release(psys);
  MEM_free_block(psys->particles);
  MEM_free_block(psys->frand);
  MEM_free_block(psys);
}

/* A bone up the y axis; a child's ends are in its parent's space, from the parent's tail. */
Bone *armature_bone_add(bArmature *arm, Bone *parent, const char *name, float y0, float y1)
{
  Bone *bone = MEM_calloc_struct<Bone>("test bone");
  QVI_str_copy_bounded(bone->name, name, sizeof(bone->name));
  bone->head[1] = y0;
  bone->tail[1] = y1;
  bone->flag = parent ? BONE_CONNECTED : 0;
  bone->layer = 0x1;
  bone->rad_head = bone->rad_tail = 0.1f;
  bone->parent = parent;
  // A root bone goes into the armature's list and a child into its parent's, so the hierarchy is
  // held by nested lists as well as by the parent pointer.
  QVI_list_push_back(parent ? &parent->childbase : &arm->bonebase, bone);
  return bone;
}

// The root runs from y = 0.5 to 1.5. The child's 0 to 1 counts from the root's tail, so it runs
// from 1.5 to 2.5, and the middles probed are y = 1 and y = 2.
TEST_F(OtherKindsWindowTest, WireframeShowsAnUnselectedArmatureInBlack)
{
  Base *base = add(OB_ARMATURE);
  Object *ob = base->object;
  bArmature *arm = QKE_armature_create("Armature");
  ASSERT_NE(arm, nullptr);
  arm->flag = 0;
  ob->data = arm;
  Bone *root = armature_bone_add(arm, nullptr, "Root", 0.5f, 1.5f);
  armature_bone_add(arm, root, "Child", 0.0f, 1.0f);
  // This has to precede the loop below, which copies the armature-space matrix, head and tail of
  // each bone into its pose channel.
  QKE_armature_rest_matrices(arm);
  QKE_pose_rebuild_channels(ob, arm);
  // Puts every channel in the rest pose by hand: the channel's own transform is the identity and
  // the pose values equal the bone's armature-space ones.
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
       pchan = pchan->next) {
    QVI_m4_identity(pchan->chan_mat);
    QVI_m4_copy(pchan->pose_mat, pchan->bone->arm_mat);
    QVI_v3_copy(pchan->pose_head, pchan->bone->arm_head);
    QVI_v3_copy(pchan->pose_tail, pchan->bone->arm_tail);
  }

  /* Adding an object selects it and makes it active. */
  base->flag &= ~BA_SELECT;
  ob->flag &= ~BA_SELECT;
  scene->basact = nullptr;
  view_draw({base});
  const float root_middle[3] = {0.0f, 1.0f, 0.0f};
  const float child_middle[3] = {0.0f, 2.0f, 0.0f};
  EXPECT_TRUE(shows(root_middle, {0, 0, 0}));
  EXPECT_TRUE(shows(child_middle, {0, 0, 0}));

  QKE_pose_destroy(ob->pose);
  // Cleared so that nothing running later, such as the fixture's teardown, reaches the destroyed
  // pose through the object.
  ob->pose = nullptr;
  QKE_bone_list_release(&arm->bonebase);
}

}  // namespace
