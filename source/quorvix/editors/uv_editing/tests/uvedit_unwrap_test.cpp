/* The unwrap and projection operators run through the window manager on a mesh object in edit
 * mode, in a context with a 3D view and an image editor; and live unwrapping as transform
 * drives it. */
#include "ED_uvedit.h"
#include "UV_parametrizer.h"
#include "uvedit_intern.h"

#include "editmesh_operator_fixture.h"

#include "QKE_context.h"
#include "QKE_image.h"
#include "QKE_object.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "camera_types.h"
#include "image_types.h"
#include "space_editors_types.h"
#include "transform_services.h"

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Cos = std::vector<std::array<float, 3>>;
using Faces = std::vector<std::array<int, 4>>;
using FaceUVs = std::vector<std::array<float, 8>>;

/* Eight corners of the unit cube and its six quads (vertex 0 never fourth: 0 ends a triangle). */
const Cos cube_cos = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                      {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
const Faces cube_faces = {{1, 0, 3, 2}, {4, 5, 6, 7}, {0, 1, 5, 4},
                          {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};

class UvUnwrapOps : public EditMeshOperatorTest {
 protected:
  ScrArea image_area{};
  SpaceImage sima{};
  Image *edit_image = nullptr;

  static inline UvUnwrapOps *self = nullptr;

  static int provide_with_image(const bContext *C, const char *member, ContextDataResult *result)
  {
    if (std::strcmp(member, "edit_image") == 0) {
      if (!self->edit_image) {
        return 0;
      }
      result->ptr.data = self->edit_image;
      return 1;
    }
    return provide(C, member, result);
  }

  void SetUp() override
  {
    EditMeshOperatorTest::SetUp();
    self = this;
    ContextRig::provider = &provide_with_image;
    ED_uvedit_register_operators();
    /* An image editor beside the 3D view, as the UV editing screen has it. */
    sima.spacetype = SPACE_IMAGE;
    image_area.spacetype = SPACE_IMAGE;
    QVI_list_push_back(&image_area.spacedata, &sima);
    QVI_list_push_back(&screen.areabase, &area);
    QVI_list_push_back(&screen.areabase, &image_area);
  }

  void TearDown() override
  {
    WM_operator_stack_empty(C);
    self = nullptr;
    EditMeshOperatorTest::TearDown();
  }

  EditMesh *edit_selected(const Cos &cos, const Faces &faces, bool with_uvs = true)
  {
    EditMesh *em = edit(cos, faces);
    QVI_m4_identity(obedit->obmat);
    EM_flag_set_all(em, EM_SELECT);
    if (with_uvs) {
      EM_data_layer_add(em, &em->fdata, CDMTFace);
    }
    return em;
  }

  /* Through the window manager: the poll decides, the exec runs, undo and register follow;
   * run() is the exec alone, past the poll, as a script could reach it. */
  int call(const char *idname, const std::function<void(PointerRNA *)> &set = {})
  {
    PointerRNA *ptr = nullptr;
    IDProperty *properties = nullptr;
    WM_op_item_properties_ensure(&ptr, &properties, idname);
    if (set) {
      set(ptr);
    }
    const int result = WM_operator_call_with_reports(C, WM_operatortype_lookup_silent(idname),
                                                     WM_OP_EXEC_DEFAULT, ptr, nullptr);
    WM_op_properties_release(ptr);
    MEM_free_block(ptr);
    return result & (OPERATOR_FINISHED | OPERATOR_CANCELLED | OPERATOR_PASS_THROUGH);
  }

  MTFace *tf(int i) const { return ED_uvedit_face_uv(em(), face(i)); }

  FaceUVs uvs() const
  {
    FaceUVs out;
    for (auto *efa = static_cast<EditMeshFace *>(em()->faces.first); efa; efa = efa->next) {
      std::array<float, 8> f{};
      std::memcpy(f.data(), ED_uvedit_face_uv(em(), efa)->uv, sizeof(f));
      out.push_back(f);
    }
    return out;
  }
  void uvs_set(const FaceUVs &in) const
  {
    int i = 0;
    for (auto *efa = static_cast<EditMeshFace *>(em()->faces.first); efa; efa = efa->next) {
      std::memcpy(ED_uvedit_face_uv(em(), efa)->uv, in[size_t(i++)].data(), sizeof(in[0]));
    }
  }
  /* Distinct recognisable UVs per face. */
  void uvs_stamp() const
  {
    int i = 0;
    for (auto *efa = static_cast<EditMeshFace *>(em()->faces.first); efa; efa = efa->next, i++) {
      for (int k = 0; k < 4; k++) {
        ED_uvedit_face_uv(em(), efa)->uv[k][0] = 0.01f * float(i) + 0.1f * float(k);
        ED_uvedit_face_uv(em(), efa)->uv[k][1] = 0.02f * float(i) + 0.05f * float(k);
      }
    }
  }
  bool all_finite() const
  {
    for (const auto &f : uvs()) {
      for (float c : f) {
        if (!std::isfinite(c)) {
          return false;
        }
      }
    }
    return true;
  }
};

/* An n x n grid of quads over the unit square lifted onto a unit sphere's cap: curved, so the
 * flattened angles differ from the 3D ones; open, so it unwraps without seams. */
void curved_cap(int n, Cos &cos, Faces &faces)
{
  for (int j = 0; j <= n; j++) {
    for (int i = 0; i <= n; i++) {
      const float x = float(i) / float(n), y = float(j) / float(n);
      const float dx = x - 0.5f, dy = y - 0.5f;
      cos.push_back({x, y, std::sqrt(std::max(0.0f, 1.0f - dx * dx - dy * dy))});
    }
  }
  for (int j = 0; j < n; j++) {
    for (int i = 0; i < n; i++) {
      const int a = j * (n + 1) + i;
      faces.push_back({a, a + 1, a + n + 2, a + n + 1});
    }
  }
}

float face_u_span(const MTFace *tf, int corners)
{
  float lo = tf->uv[0][0], hi = lo;
  for (int i = 1; i < corners; i++) {
    lo = std::min(lo, tf->uv[i][0]);
    hi = std::max(hi, tf->uv[i][0]);
  }
  return hi - lo;
}

TEST_F(UvUnwrapOps, ClosedMeshWithoutSeamsKeepsItsUVs)
{
  edit_selected(cube_cos, cube_faces);
  uvs_stamp();
  const FaceUVs before = uvs();
  EXPECT_EQ(call("UV_OT_unwrap"), OPERATOR_FINISHED);
  EXPECT_EQ(uvs(), before);

  /* A seam loop round the middle opens it: now the faces are unwrapped. */
  for (auto *eed = static_cast<EditMeshEdge *>(em()->edges.first); eed; eed = eed->next) {
    eed->seam = (eed->v1->co[2] != eed->v2->co[2]) ? 0 : 1;
  }
  EXPECT_EQ(call("UV_OT_unwrap"), OPERATOR_FINISHED);
  EXPECT_NE(uvs(), before);
  EXPECT_TRUE(all_finite());
}

TEST_F(UvUnwrapOps, ConformalMethodRunsNoFlattening)
{
  Cos cos;
  Faces faces;
  curved_cap(4, cos, faces);
  edit_selected(cos, faces);
  const FaceUVs start = uvs();

  /* The conformal map of the 3D angles, straight from the parametrizer. */
  PHandle *handle = uvedit_build_handle(scene, em(), false, true, true, true);
  param_conformal_begin(handle, false, false);
  param_conformal_solve(handle);
  param_conformal_end(handle);
  param_pack_charts(handle, scene->toolsettings->uvcalc_margin);
  param_write_uvs(handle);
  param_handle_free(handle);
  const FaceUVs plain = uvs();

  struct Case {
    int method;
    bool equals_plain;
  } cases[] = {{1, true}, {0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.method);
    uvs_set(start);
    EXPECT_EQ(call("UV_OT_unwrap", [&](PointerRNA *p) { RNA_enum_set(p, "method", c.method); }),
              OPERATOR_FINISHED);
    EXPECT_EQ(uvs() == plain, c.equals_plain);
    EXPECT_TRUE(all_finite());
  }
}

TEST_F(UvUnwrapOps, SphereProjectionKeepsAFaceAcrossTheBackSeamContiguous)
{
  /* Seen along the equator the back seam lies at x = 0 below the centre: face 0 straddles it,
   * face 1 (above, away from it) only pulls the bounds centre to the origin. */
  const Cos cos = {{0.1f, -0.5f, -1}, {-0.1f, -0.5f, -1}, {-0.1f, 0.5f, -1}, {0.1f, 0.5f, -1},
                   {0.1f, -0.5f, 1},  {-0.1f, -0.5f, 1}, {-0.1f, 0.5f, 1}, {0.1f, 0.5f, 1}};
  edit_selected(cos, {{0, 1, 2, 3}, {4, 5, 6, 7}});
  EXPECT_EQ(call("UV_OT_sphere_project"), OPERATOR_FINISHED);
  EXPECT_LT(face_u_span(tf(0), 4), 0.1f) << "corners on the far side come round by one";
  EXPECT_GT(tf(0)->uv[1][0], 1.0f);
  EXPECT_LT(face_u_span(tf(1), 4), 0.1f);

  /* The cylinder has the same seam. */
  EXPECT_EQ(call("UV_OT_cylinder_project"), OPERATOR_FINISHED);
  EXPECT_LT(face_u_span(tf(0), 4), 0.1f);
}

TEST_F(UvUnwrapOps, CubeProjectionMovesAFaceByTheFloorOfItsFirstCorner)
{
  /* Facing z: u from x, v from y; with the object at x 0.4 the first corner's u is
   * 0.5 (3.2 + 0.4) + 0.5 = 2.3. */
  edit_selected({{3.2f, 0, 0}, {3.6f, 0, 0}, {3.6f, 0.4f, 0}, {3.2f, 0.4f, 0}}, {{0, 1, 2, 3}});
  obedit->obmat[3][0] = 0.4f;
  EXPECT_EQ(call("UV_OT_cube_project"), OPERATOR_FINISHED);
  const float u[4] = {0.3f, 0.5f, 0.5f, 0.3f}, v[4] = {0.5f, 0.5f, 0.7f, 0.7f};
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(tf(0)->uv[i][0], u[i], 1e-5f) << i;
    EXPECT_NEAR(tf(0)->uv[i][1], v[i], 1e-5f) << i;
  }
}

TEST_F(UvUnwrapOps, ScaleToBoundsMapsASharedUToZero)
{
  /* Aligned to the object about the 3D cursor at the origin, a face in the plane x = 0 in front
   * (y > 0) lies on one meridian of the sphere: every corner's u is 0.5. */
  edit_selected({{0, 1, 0}, {0, 2, 0}, {0, 2, 1}, {0, 1, 1}}, {{0, 1, 2, 3}});
  v3d.around = 1;
  const auto aligned = [](PointerRNA *p) { RNA_enum_set(p, "direction", 2); };
  EXPECT_EQ(call("UV_OT_sphere_project", aligned), OPERATOR_FINISHED);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(tf(0)->uv[i][0], 0.5f) << i;
  }
  const float v_before[4] = {tf(0)->uv[0][1], tf(0)->uv[1][1], tf(0)->uv[2][1], tf(0)->uv[3][1]};
  EXPECT_LT(v_before[1], v_before[2]);

  EXPECT_EQ(call("UV_OT_sphere_project", [&](PointerRNA *p) {
              aligned(p);
              RNA_boolean_set(p, "scale_to_bounds", 1);
            }),
            OPERATOR_FINISHED);
  float v_min = 1.0f, v_max = 0.0f;
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(tf(0)->uv[i][0], 0.0f) << i;
    v_min = std::min(v_min, tf(0)->uv[i][1]);
    v_max = std::max(v_max, tf(0)->uv[i][1]);
  }
  EXPECT_EQ(v_min, 0.0f);
  EXPECT_NEAR(v_max, 1.0f, 1e-6f) << "v still spans, now over the unit";
}

TEST_F(UvUnwrapOps, CorrectAspectSqueezesTheLongerImageAxis)
{
  /* The unit quad facing z cube-projects onto u, v in {0.5, 1}; the active face's image
   * aspect then scales u (a wide image) or v (a tall one) about the image centre. */
  struct Case {
    const char *name;
    int width, height;
    bool correct;
    float u_max, v_max;
  } cases[] = {
      {"wide image", 512, 256, true, 0.75f, 1.0f},
      {"tall image", 256, 1024, true, 1.0f, 0.625f},
      {"square image", 64, 64, true, 1.0f, 1.0f},
      {"wide image, not corrected", 512, 256, false, 1.0f, 1.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    edit_selected({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
    tf(0)->tpage = QKE_image_add_generated("aspect", c.width, c.height, 0, 0, nullptr);
    EM_active_face_set(em(), face(0));
    EXPECT_EQ(call("UV_OT_cube_project",
                  [&](PointerRNA *p) { RNA_boolean_set(p, "correct_aspect", c.correct); }),
              OPERATOR_FINISHED);
    EXPECT_NEAR(tf(0)->uv[0][0], 0.5f, 1e-6f);
    EXPECT_NEAR(tf(0)->uv[2][0], c.u_max, 1e-6f);
    EXPECT_NEAR(tf(0)->uv[0][1], 0.5f, 1e-6f);
    EXPECT_NEAR(tf(0)->uv[2][1], c.v_max, 1e-6f);
    edit_mesh_free(obedit);
  }
}

TEST_F(UvUnwrapOps, ProjectionsPlaceTheCornersWhereTheViewSeesThem)
{
  /* From the front (identity view) the orthographic projection is (x, y). */
  edit_selected({{0.3f, 0.2f, 0}, {0.5f, 0.6f, 0}, {0.3f, 0.6f, 1}}, {{0, 1, 2, 0}});
  EXPECT_EQ(call("UV_OT_project_from_view",
                [](PointerRNA *p) { RNA_boolean_set(p, "orthographic", 1); }),
            OPERATOR_FINISHED);
  EXPECT_NEAR(tf(0)->uv[0][0], 0.3f, 1e-6f);
  EXPECT_NEAR(tf(0)->uv[1][0], 0.5f, 1e-6f);
  EXPECT_NEAR(tf(0)->uv[1][1], 0.6f, 1e-6f);
  edit_mesh_free(obedit);

  edit_selected({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {2, 2, 0}}, {{0, 1, 2, 3}});
  /* The 200 x 100 region sees x, y in [-1, 1]; its longer side squares the result. */
  EXPECT_EQ(call("UV_OT_project_from_view"), OPERATOR_FINISHED);
  EXPECT_NEAR(tf(0)->uv[0][0], 0.0f, 1e-6f);
  EXPECT_NEAR(tf(0)->uv[0][1], 0.25f, 1e-6f);
  EXPECT_NEAR(tf(0)->uv[2][0], 1.0f, 1e-6f);
  EXPECT_NEAR(tf(0)->uv[2][1], 0.75f, 1e-6f);
  /* Clipped to the unit square. */
  EXPECT_EQ(call("UV_OT_project_from_view",
                [](PointerRNA *p) { RNA_boolean_set(p, "clip_to_bounds", 1); }),
            OPERATOR_FINISHED);
  EXPECT_EQ(tf(0)->uv[3][0], 1.0f);
  EXPECT_EQ(tf(0)->uv[3][1], 1.0f);

  EXPECT_EQ(call("UV_OT_reset"), OPERATOR_FINISHED);
  const float square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(tf(0)->uv[i][0], square[i][0]);
    EXPECT_EQ(tf(0)->uv[i][1], square[i][1]);
  }
}

TEST_F(UvUnwrapOps, ThroughTheCameraInCameraView)
{
  /* An orthographic camera of scale 4 at z = 5 looking down -z sees x, y in [-2, 2]: the quad
   * at +-1 fills the middle half, squeezed on the render's shorter side. */
  Object *camera = QKE_object_add_of_type(scene, OB_CAMERA);
  QVI_m4_identity(camera->obmat);
  camera->obmat[3][2] = 5.0f;
  static_cast<Camera *>(camera->data)->type = CAM_ORTHO;
  static_cast<Camera *>(camera->data)->ortho_scale = 4.0f;
  v3d.camera = camera;
  rv3d.persp = RV3D_CAMOB;
  struct Case {
    short xsch, ysch;
    float u_max, v_max;
  } cases[] = {{100, 100, 0.75f, 0.75f}, {200, 100, 0.75f, 1.0f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.xsch);
    scene->r.xsch = c.xsch;
    scene->r.ysch = c.ysch;
    edit_selected({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, {{0, 1, 2, 3}});
    EXPECT_EQ(call("UV_OT_project_from_view"), OPERATOR_FINISHED);
    EXPECT_NEAR(tf(0)->uv[0][0], 1.0f - c.u_max, 1e-6f);
    EXPECT_NEAR(tf(0)->uv[0][1], 1.0f - c.v_max, 1e-6f);
    EXPECT_NEAR(tf(0)->uv[2][0], c.u_max, 1e-6f);
    EXPECT_NEAR(tf(0)->uv[2][1], c.v_max, 1e-6f);
    edit_mesh_free(obedit);
  }
}

TEST_F(UvUnwrapOps, CreatingUVsSelectsEveryFace)
{
  Image *image = QKE_image_add_generated("editor image", 8, 8, 0, 0, nullptr);
  sima.image = image;
  struct Case {
    const char *name;
    short uv_flag;
  } cases[] = {{"sync selection", UV_SYNC_SELECTION}, {"own UV selection", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    edit_selected(cube_cos, cube_faces, false);
    scene->toolsettings->uv_flag = c.uv_flag;
    EM_flag_clear_all(em(), EM_SELECT);
    EM_face_select_flag_set(face(2), 1);
    ASSERT_FALSE(ED_uvedit_has_uvs(obedit));
    EXPECT_EQ(call("UV_OT_reset"), OPERATOR_FINISHED);
    ASSERT_TRUE(ED_uvedit_has_uvs(obedit));
    for (int i = 0; i < 6; i++) {
      EXPECT_TRUE(uvedit_face_test(scene, face(i), tf(i))) << i;
    }
    /* Unsynced only the selected face was shown, so only it takes the editor's image. */
    EXPECT_EQ(tf(2)->tpage, image);
    EXPECT_EQ(tf(0)->tpage, c.uv_flag ? image : nullptr);
    edit_mesh_free(obedit);
  }
}

TEST_F(UvUnwrapOps, MeshWithoutFacesIsCancelled)
{
  edit({{0, 0, 0}, {1, 0, 0}}, {}, {{0, 1}});
  for (const char *idname : {"UV_OT_unwrap", "UV_OT_reset", "UV_OT_sphere_project",
                             "UV_OT_cylinder_project", "UV_OT_cube_project",
                             "UV_OT_project_from_view"}) {
    EXPECT_FALSE(WM_operatortype_poll_check(C, WM_operatortype_lookup_silent(idname))) << idname;
    EXPECT_EQ(call(idname), OPERATOR_PASS_THROUGH) << idname;
    EXPECT_EQ(run(idname), OPERATOR_CANCELLED) << idname;
    EXPECT_FALSE(ED_uvedit_has_uvs(obedit)) << idname;
  }
}

TEST_F(UvUnwrapOps, ProjectFromViewNeedsA3DView)
{
  edit_selected(cube_cos, cube_faces);
  region.regiondata = nullptr;
  rv3d = RegionView3D{};
  CTX_set_area(C, &image_area);
  CTX_set_region(C, nullptr);
  EXPECT_EQ(call("UV_OT_project_from_view"), OPERATOR_PASS_THROUGH) << "refused by its poll";
  EXPECT_EQ(call("UV_OT_cube_project"), OPERATOR_FINISHED) << "the others need no view";
}

/* Degenerate input never turns into NaN or infinity: a face either gets finite UVs or keeps
 * the ones it had. */
TEST_F(UvUnwrapOps, NeverWritesNanOrInfinity)
{
  Object *camera = QKE_object_add_of_type(scene, OB_CAMERA);
  struct Case {
    const char *name;
    const char *idname;
    int mesh; /* 0 a unit quad, 1 a quad with every corner at one position, 2 a strip of a
               * quad and a zero-area quad */
    std::function<void()> setup;
    std::function<void(PointerRNA *)> props;
    bool keeps_uvs;
  } cases[] = {
      {"unwrap of a face at one point", "UV_OT_unwrap", 1, {}, {}, false},
      {"unwrap of a strip with a zero-area face", "UV_OT_unwrap", 2, {}, {}, false},
      {"sphere of a strip with a zero-area face", "UV_OT_sphere_project", 2, {}, {}, false},
      {"conformal unwrap of a face at one point", "UV_OT_unwrap", 1, {},
       [](PointerRNA *p) { RNA_enum_set(p, "method", 1); }, false},
      {"sphere of a face at the centre", "UV_OT_sphere_project", 1, {}, {}, false},
      {"cylinder of a face at the centre", "UV_OT_cylinder_project", 1, {}, {}, false},
      {"cube of a zero-area face", "UV_OT_cube_project", 1, {}, {}, false},
      {"uvs at one point scaled to bounds", "UV_OT_cube_project", 1, {},
       [](PointerRNA *p) { RNA_boolean_set(p, "scale_to_bounds", 1); }, false},
      {"cylinder of radius 0", "UV_OT_cylinder_project", 0, {},
       [](PointerRNA *p) { RNA_float_set(p, "radius", 0.0f); }, true},
      {"camera without inverse", "UV_OT_project_from_view", 0,
       [this, camera]() {
         std::memset(camera->obmat, 0, sizeof(camera->obmat));
         v3d.camera = camera;
         rv3d.persp = RV3D_CAMOB;
       },
       {}, true},
      {"orthographic camera of scale 0", "UV_OT_project_from_view", 0,
       [this, camera]() {
         QVI_m4_identity(camera->obmat);
         camera->obmat[3][2] = 5.0f;
         static_cast<Camera *>(camera->data)->type = CAM_ORTHO;
         static_cast<Camera *>(camera->data)->ortho_scale = 0.0f;
         v3d.camera = camera;
         rv3d.persp = RV3D_CAMOB;
       },
       {}, true},
      {"view through a zero region", "UV_OT_project_from_view", 0,
       [this]() { region.winx = region.winy = 0; }, {}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Cos meshes[3] = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                           {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
                           {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}};
    edit_selected(meshes[c.mesh], c.mesh == 2 ? Faces{{0, 1, 2, 3}, {1, 4, 5, 2}} :
                                                Faces{{0, 1, 2, 3}});
    uvs_stamp();
    const FaceUVs before = uvs();
    if (c.setup) {
      c.setup();
    }
    EXPECT_EQ(call(c.idname, c.props), OPERATOR_FINISHED);
    EXPECT_TRUE(all_finite());
    if (c.keeps_uvs) {
      EXPECT_EQ(uvs(), before);
    }
    v3d.camera = nullptr;
    rv3d.persp = RV3D_ORTHO;
    region.winx = 200;
    region.winy = 100;
    edit_mesh_free(obedit);
  }
}

/* A strip of three quads along x, pinned at both ends' outer corners. */
class UvLiveUnwrap : public UvUnwrapOps {
 protected:
  void SetUp() override
  {
    UvUnwrapOps::SetUp();
    edit_selected({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0},
                   {3, 1, 0}},
                  {{1, 0, 4, 5}, {2, 1, 5, 6}, {3, 2, 6, 7}});
    ASSERT_EQ(call("UV_OT_unwrap"), OPERATOR_FINISHED);
    /* Pin and select vertex 0's and vertex 3's corners, select nothing else. */
    for (int f = 0; f < 3; f++) {
      tf(f)->flag = 0;
      tf(f)->unwrap = 0;
    }
    tf(0)->flag = char(UV_CORNER_SEL(1));
    tf(0)->unwrap = char(UV_CORNER_PIN(1));
    tf(2)->flag = char(UV_CORNER_SEL(0));
    tf(2)->unwrap = char(UV_CORNER_PIN(0));
  }
};

TEST_F(UvLiveUnwrap, MovedPinsReSolveAndCancelRestores)
{
  const FaceUVs start = uvs();
  ED_uvedit_hooks_install();
  ASSERT_EQ(TRANS_service_hooks.live_unwrap_begin, &ED_uvedit_live_unwrap_start);
  ASSERT_EQ(TRANS_service_hooks.live_unwrap_re_solve, &ED_uvedit_live_unwrap_update);
  ASSERT_EQ(TRANS_service_hooks.live_unwrap_end, &ED_uvedit_live_unwrap_finish);

  for (int cancel : {1, 0}) {
    SCOPED_TRACE(cancel);
    uvs_set(start);
    TRANS_service_hooks.live_unwrap_begin(scene, obedit);
    /* Transform moves the pinned end up; the strip follows. */
    tf(2)->uv[0][1] += 0.5f;
    TRANS_service_hooks.live_unwrap_re_solve();
    EXPECT_NE(tf(1)->uv[0][1], start[1][1]) << "an unpinned corner moved";
    EXPECT_TRUE(all_finite());
    const FaceUVs solved = uvs();
    TRANS_service_hooks.live_unwrap_end(cancel);
    EXPECT_EQ(uvs(), cancel ? start : solved);
  }
  /* A second start ends the first (the leak checker sees no lost handle). */
  ED_uvedit_live_unwrap_start(scene, obedit);
  tf(2)->uv[0][1] += 0.25f;
  ED_uvedit_live_unwrap_update();
  const FaceUVs moved = uvs();
  ED_uvedit_live_unwrap_start(scene, obedit);
  EXPECT_EQ(uvs(), moved);
  ED_uvedit_live_unwrap_finish(1);
  EXPECT_EQ(uvs(), moved) << "cancelling the second restores what it started from";

  /* Without a running live unwrap both are nothing. */
  const FaceUVs kept = uvs();
  ED_uvedit_live_unwrap_update();
  ED_uvedit_live_unwrap_finish(1);
  EXPECT_EQ(uvs(), kept);
}

TEST_F(UvLiveUnwrap, NoLiveUnwrapWithoutUVs)
{
  edit_mesh_free(obedit);
  edit_selected(cube_cos, cube_faces, false);
  ED_uvedit_live_unwrap_start(scene, obedit);
  ED_uvedit_live_unwrap_update();
  ED_uvedit_live_unwrap_finish(0);
  EXPECT_FALSE(ED_uvedit_has_uvs(obedit));
}

}  // namespace
