/*
 * Checks how a database build for baking turns the bake kind, the active object and the scene's
 * settings into session flags, lamps, converted objects and a view matrix. The fixture sets up one
 * selected and one unselected triangle and a lamp, in a scene with shadows and ray tracing on.
 * Each test adjusts the scene, calls build and reads the outcome from the session, and may do so
 * repeatedly because build first discards the previous database.
 */
#include "convert_fixture.h"

#include "RE_bake.h"

#include "QKE_global.h"
#include "QKE_lamp_camera.h"

namespace
{

struct BakeDatabaseTest : ConvertFixture {
  Object *selected = nullptr, *other = nullptr;

  void SetUp() override
  {
    ConvertFixture::SetUp();
    drop_arena();
    scene->r.mode |= R_SHADOW | R_RAYTRACE;
    selected = add_mesh_object("Selected", {{0, 0, -5}, {1, 0, -5}, {1, 1, -5}}, {{0, 1, 2, 0}});
    selected->flag |= BA_SELECT;
    other = add_mesh_object("Other", {{0, 0, -6}, {1, 0, -6}, {1, 1, -6}}, {{0, 1, 2, 0}});
    add_lamp(LA_LOCAL, 0);
  }

  void build(int kind, Object *actob)
  {
    // Flags and the excluded object are reset by hand, so what a test finds in them was set by
    // this build and not by an earlier case.
    render_db_free(re);
    re->flags = 0;
    re->exclude_object = nullptr;
    render_db_build_for_bake(re, QKE_globals.main, scene, 1, kind, actob);
  }

  bool converted(const Object *ob) const
  {
    for (ObjectRen *obr = static_cast<ObjectRen *>(re->objects.first); obr; obr = obr->next) {
      if (obr->object == ob) {
        return true;
      }
    }
    return false;
  }
};

TEST_F(BakeDatabaseTest, KindDecidesLampsSelectionAndShadows)
{
  struct Case {
    int kind;
    bool active;
    bool shadow, raytrace, lamps, unselected;
  };
  // The scene has shadows and ray tracing on in every row, so a false in those columns means that
  // the build switched them off for the session.
  const Case cases[] = {
      {RE_BAKE_LIGHT, false, false, false, true, true},
      {RE_BAKE_ALL, false, true, true, true, true},
      {RE_BAKE_AO, false, true, true, false, true},
      {RE_BAKE_NORMALS, false, false, false, false, false},
      {RE_BAKE_TEXTURE, false, false, false, false, false},
      {RE_BAKE_DISPLACEMENT, false, false, false, false, false},
      {RE_BAKE_SHADOW, false, true, true, true, true},
      /* Selected to active keeps the scene's shadows and ray tracing. */
      {RE_BAKE_NORMALS, true, true, true, false, false},
      {RE_BAKE_DISPLACEMENT, true, true, true, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " active " << c.active);
    build(c.kind, c.active ? selected : nullptr);
    EXPECT_EQ((re->settings.mode & R_SHADOW) != 0, c.shadow);
    EXPECT_EQ((re->settings.mode & R_RAYTRACE) != 0, c.raytrace);
    EXPECT_EQ(re->totlamp > 0, c.lamps);
    EXPECT_TRUE(converted(selected));
    EXPECT_EQ(converted(other), c.unselected);
    EXPECT_TRUE(re->flags & R_BAKING);
    EXPECT_TRUE(re->flags & R_BAKE_KEEP_NORMALS);
    EXPECT_EQ((re->flags & R_BAKE_TRACE) != 0, c.active);
    EXPECT_EQ(re->exclude_object, c.active ? selected : nullptr);
  }
  /* The scene's own settings stay as they were. */
  EXPECT_TRUE(scene->r.mode & R_SHADOW);
}

TEST_F(BakeDatabaseTest, ShadowBakeWithoutActiveObjectTurnsShadowsOn)
{
  scene->r.mode &= ~R_SHADOW;
  build(RE_BAKE_SHADOW, nullptr);
  EXPECT_TRUE(re->settings.mode & R_SHADOW);
  // With an active object the scene's setting counts, and it is off. This also shows that the
  // shadows forced on by the first build do not linger in the session.
  build(RE_BAKE_SHADOW, selected);
  EXPECT_FALSE(re->settings.mode & R_SHADOW);
}

TEST_F(BakeDatabaseTest, TangentsOnlyForTangentSpaceNormals)
{
  for (short space = 0; space < 4; space++) {
    scene->r.bake_normal_space = space;
    build(RE_BAKE_NORMALS, nullptr);
    EXPECT_EQ((re->flags & R_NEED_TANGENT) != 0, space == RE_BAKE_SPACE_TANGENT) << space;
    // A full bake asks for no tangents, even while the tangent space is selected in the scene.
    build(RE_BAKE_ALL, nullptr);
    EXPECT_FALSE(re->flags & R_NEED_TANGENT) << space;
  }
}

TEST_F(BakeDatabaseTest, ViewIsTheCameraOrTheIdentity)
{
  // Stray values off the diagonal make sure that the build writes the identity itself.
  for (int i = 0; i < 4; i++) {
    re->view_mat[i][(i + 1) % 4] = 3.0f;
  }
  build(RE_BAKE_ALL, nullptr);
  float ident[4][4];
  QVI_m4_identity(ident);
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      EXPECT_EQ(re->view_mat[i][j], ident[i][j]) << i << j;
    }
  }

  Object *cam = add_object(OB_CAMERA, "Camera");
  cam->data = QKE_camera_create("Camera");
  /* Scaled by 2 and moved to z 10: the view only undoes the move. */
  QVI_m4_identity(cam->obmat);
  for (int i = 0; i < 3; i++) {
    cam->obmat[i][i] = 2.0f;
  }
  // Were the scale inverted too, the view would hold 0.5 and -5, and the mesh would land at -7.5.
  cam->obmat[3][2] = 10.0f;
  scene->camera = cam;
  build(RE_BAKE_ALL, nullptr);
  EXPECT_FLOAT_EQ(re->view_mat[0][0], 1.0f);
  EXPECT_FLOAT_EQ(re->view_mat[3][2], -10.0f);
  /* The selected mesh sits at z -5 in the world, -15 seen from the camera. */
  ObjectRen *obr = static_cast<ObjectRen *>(re->objects.first);
  ASSERT_NE(obr, nullptr);
  EXPECT_FLOAT_EQ(findOrAddVert(obr, 0)->co[2], -15.0f);
}

} // namespace
