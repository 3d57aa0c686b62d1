/* The metaball pick through the 3D view's GL selection under the private X server: a click on an
 * element's first ring selects it with the ring bit set, one on its second ring clears the bit,
 * a click on nothing picks nothing. */

#include "ED_mball.h"

#include "editmesh_context_rig.h"
#include "view3d_draw_object.h"
#include "view3d_gl_scene_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_geometry.h"
#include "QKE_object.h"
#include "QVI_listbase.h"

#include "metaball_types.h"
#include "object_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

// Draws one metaball element in an orthographic wire view and clicks on it at computed pixels, so
// the names drawn for the rings, the GL hit records and the pick are tested together. SetUp
// prepares the view first, sizes the element in pixels and then enters edit mode. The context rig
// answers lookups through provide, which finds the running test in current.
class MetaballPickGL : public View3DGLSceneTest
{
protected:
  ContextRig rig;
  Object *ob = nullptr;
  MetaBall *mb = nullptr;
  // provide is a static function without an instance, so the running test is reached through this
  // pointer.
  static inline MetaballPickGL *current = nullptr;

  static int provide(const bContext *, const char *member, ContextDataResult *result)
  {
    if (std::strcmp(member, "scene") == 0) {
      result->ptr.data = current->scene;
    }
    else if (std::strcmp(member, "edit_object") == 0 || std::strcmp(member, "active_object") == 0)
    {
      result->ptr.data = current->ob;
    }
    else {
      return 0;
    }
    return 1;
  }

  void SetUp() override
  {
    View3DGLSceneTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    current = this;
    view3d_draw_slots.object_draw = view3d_object_draw;
    QKE_geometry_init();
    ob = QKE_object_add_of_type(scene, OB_META);
    ASSERT_NE(ob, nullptr);
    scene->basact = QKE_scene_find_base(ob, scene);
    scene->basact->lay = ob->lay = 1;
    QVI_m4_identity(ob->obmat);
    mb = static_cast<MetaBall *>(ob->data);
    MetaElem *ml = static_cast<MetaElem *>(mb->elems.first);
    if (!ml) {
      ml = MEM_calloc_struct<MetaElem>("test metaelem");
      ml->quat[0] = 1.0f;
      ml->expx = ml->expy = ml->expz = 1.0f;
      QVI_list_push_back(&mb->elems, ml);
    }
    ml->s = 0.5f;
    ml->flag = 0;
    rv3d.persp = RV3D_ORTHO;
    region.winrct = {0, kSize - 1, 0, kSize - 1};
    v3d.drawtype = OB_WIRE;
    // Has to come before the pixel calls, which project through the region's matrices.
    view3d_matrices_setup(nullptr, nullptr, &v3d, scene, &region);
    /* The first ring 55 pixels out, the second (by the stiffness) about 16. */
    short origin[2], unit[2];
    pixel(0.0f, origin);
    pixel(1.0f, unit);
    // The difference is the number of pixels per world unit: at 110 pixels per unit the radius
    // would be 0.5.
    ml->rad = 55.0f / float(unit[0] - origin[0]);
    rig.begin(scene, &v3d, &region, &provide);
    scene->obedit = ob;
    ob->mode = OB_MODE_EDIT;
    ED_metaball_edit_make(ob);
  }
  void TearDown() override
  {
    // A skipped SetUp returns before the object and the rig exist, so there is nothing to undo
    // here.
    if (!IsSkipped()) {
      ED_metaball_edit_load(ob);
      scene->obedit = nullptr;
      rig.end();
      view3d_draw_slots.object_draw = nullptr;
      current = nullptr;
    }
    View3DGLSceneTest::TearDown();
  }
  /* The pixel of world point (x, 0, 0). */
  void pixel(float x, short out[2])
  {
    const float co[3] = {x, 0.0f, 0.0f};
    float p[2];
    ED_view3d_project_float_noclip(&region, co, p);
    out[0] = short(std::lround(p[0]));
    out[1] = short(std::lround(p[1]));
  }
};

TEST_F(MetaballPickGL, EitherRingPicksTheElement)
{
  MetaElem *ml = static_cast<MetaElem *>(mb->elems.first);
  // With s at 0.5, atan gives about 0.464, and divided by pi/2 about 0.295, so a first ring at 55
  // pixels puts the second near 16.
  const float second = ml->rad * std::atan(ml->s) / float(M_PI_2);
  short first_ring[2], second_ring[2], between[2];
  pixel(ml->rad, first_ring);
  pixel(second, second_ring);
  // About 36 pixels out, some 19 from each ring and so beyond the 12 pixels the pick square
  // reaches.
  pixel(0.5f * (ml->rad + second), between);
  ASSERT_GT(first_ring[0] - second_ring[0], 30) << "the rings must lie apart for the test";

  EXPECT_EQ(ED_metaball_mouse_select(rig.C, first_ring, 0), 1);
  EXPECT_EQ(ml->flag & 1, 1);
  EXPECT_EQ(ml->flag & 16, 16);
  EXPECT_EQ(mb->lastelem, ml);
  // The element is still selected from the first click, so extend turns it off, while the second
  // ring clears bit 16.
  EXPECT_EQ(ED_metaball_mouse_select(rig.C, second_ring, 1), 1);
  EXPECT_EQ(ml->flag & 1, 0) << "extend toggles";
  EXPECT_EQ(ml->flag & 16, 0);
  EXPECT_EQ(ED_metaball_mouse_select(rig.C, between, 0), 0);
}

} // namespace
