/* UVProject: cameras, plain-object projectors, several projectors and the face filter. */
#include "mod_fixture.h"

#include "camera_types.h"
#include "image_types.h"
#include "mod_intern.h"

#include <cmath>

namespace
{

// Sets up an orthographic camera over the origin for each test. With a scale of 2 it spans -1 to
// 1, so x = 0 maps to u = 0.5 and x = 1 to u = 1.
class UVProjectTest : public ModifierTest
{
protected:
  UVProjectModifierData *umd_ = nullptr;
  Camera cam_ = {};
  Object cam_ob_ = {};

  void SetUp() override
  {
    ModifierTest::SetUp();
    umd_ = create<UVProjectModifierData>(MODIFIER_TYPE_UVPROJECT);
    cam_.type = CAM_ORTHO;
    cam_.ortho_scale = 2.0f;
    cam_.clipsta = 0.1f;
    cam_.clipend = 100.0f;
    cam_.lens = 35.0f;
    cam_ob_.type = OB_CAMERA;
    // The object only borrows the camera; both are fixture members and live equally long.
    cam_ob_.data = &cam_;
    QVI_m4_identity(cam_ob_.obmat);
    cam_ob_.obmat[3][2] = 5.0f; /* above the mesh, looking down */
  }
  void TearDown() override
  {
    QKE_modifier_destroy(&umd_->modifier);
    ModifierTest::TearDown();
  }

  /* A quad at z = 0 facing up and one at z = -1 facing down, with a UV layer. */
  static DerivedMesh *two_quads()
  {
    // The second quad lists its corners in the opposite turning direction, which is what makes it
    // face down.
    DerivedMesh *dm = make_dm({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, -1}, {1, 0, -1},
                               {1, 1, -1}, {0, 1, -1}},
                              {{0, 1, 2, 3}, {4, 7, 6, 5}});
    DM_face_layer_add(dm, CDMTFace, CD_ZEROED, nullptr);
    return dm;
  }
  static MTFace *uvs(DerivedMesh *dm)
  {
    return static_cast<MTFace *>(DM_face_layer_array(dm, CDMTFace));
  }
  /* The UV the projection gives the corner of face f at vertex v. */
  static const float *uv_of(DerivedMesh *dm, int f, int v)
  {
    // Looks the corner up by vertex index, so tests need not know the corner order: vertex 7 of
    // face 1 is listed second and yields uv[1]. The result points into the mesh's own layer and is
    // valid only until the mesh is released; it is null if no corner matches.
    MFace mf;
    dm->copyFace(dm, f, &mf);
    const int corners[4] = {mf.v1, mf.v2, mf.v3, mf.v4};
    for (int c = 0; c < 4; c++) {
      if (corners[c] == v) {
        return uvs(dm)[f].uv[c];
      }
    }
    return nullptr;
  }
};

TEST_F(UVProjectTest, WithoutProjectorOrUVLayerTheMeshPassesUntouched)
{
  DerivedMesh *plain = make_dm({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}});
  // The projector is set here so that the missing UV layer is the only reason to leave the mesh
  // alone.
  umd_->projectors[0] = &cam_ob_;
  EXPECT_EQ(apply(&umd_->modifier, plain), plain);
  EXPECT_EQ(DM_face_layer_array(plain, CDMTFace), nullptr);
  release(plain);

  umd_->projectors[0] = nullptr;
  DerivedMesh *dm = two_quads();
  // A value other than the layer's initial zero, so that any write would be noticed.
  uvs(dm)[0].uv[0][0] = 0.3f;
  EXPECT_EQ(apply(&umd_->modifier, dm), dm);
  EXPECT_EQ(uvs(dm)[0].uv[0][0], 0.3f);
  release(dm);
}

TEST_F(UVProjectTest, OrthographicCameraMapsTheCentreLineToTheMiddle)
{
  umd_->projectors[0] = &cam_ob_;
  DerivedMesh *dm = two_quads();
  apply(&umd_->modifier, dm);
  const float *centre = uv_of(dm, 0, 0);
  ASSERT_NE(centre, nullptr);
  EXPECT_NEAR(centre[0], 0.5f, 1e-6f);
  EXPECT_NEAR(centre[1], 0.5f, 1e-6f);
  const float *right = uv_of(dm, 0, 1);
  EXPECT_NEAR(right[0], 1.0f, 1e-6f);
  EXPECT_NEAR(right[1], 0.5f, 1e-6f);
  release(dm);
}

TEST_F(UVProjectTest, AspectTwoHalvesTheFrustumHeight)
{
  cam_.type = CAM_PERSP;
  umd_->projectors[0] = &cam_ob_;
  float v_offset[2];
  for (int i = 0; i < 2; i++) {
    umd_->aspectx = i == 0 ? 1.0f : 2.0f;
    DerivedMesh *dm = two_quads();
    apply(&umd_->modifier, dm);
    // Offsets are measured from the image centre. Half the frustum height makes the same vertex
    // lie twice as far from 0.5 in v.
    v_offset[i] = uv_of(dm, 0, 3)[1] - 0.5f; /* vertex (0, 1, 0) */
    EXPECT_NEAR(uv_of(dm, 0, 0)[1], 0.5f, 1e-6f);
    release(dm);
  }
  EXPECT_NEAR(v_offset[1], 2.0f * v_offset[0], 1e-5f);
}

TEST_F(UVProjectTest, EachFaceTakesTheProjectorItFaces)
{
  Object up = {}, down = {};
  QVI_m4_identity(up.obmat);
  /* Turned half a turn about X and moved 10 along X: its UVs are far from the other's. */
  QVI_m4_identity(down.obmat);
  // Negating both Y and Z is a rotation, not a mirroring, and turns the object's Z axis downwards.
  down.obmat[1][1] = -1.0f;
  down.obmat[2][2] = -1.0f;
  down.obmat[3][0] = 10.0f;
  umd_->projectors[0] = &up;
  umd_->projectors[1] = &down;
  umd_->num_projectors = 2;
  DerivedMesh *dm = two_quads();
  apply(&umd_->modifier, dm);
  EXPECT_NEAR(uv_of(dm, 0, 1)[0], 1.0f, 1e-6f);          /* up: 0.5 x + 0.5 */
  // Vertex 5 has x = 1, so this projector gives 0.5 * -9 + 0.5 = -4. The other one would give 1,
  // which tells the two apart.
  EXPECT_NEAR(uv_of(dm, 1, 5)[0], 0.5f * -9 + 0.5f, 1e-5f); /* down: 0.5 (x - 10) + 0.5 */
  release(dm);
}

TEST_F(UVProjectTest, ImageFilterAndProjectorCountClamp)
{
  Image mine = {}, other = {};
  umd_->projectors[0] = &cam_ob_;
  umd_->image = &mine;
  DerivedMesh *dm = two_quads();
  uvs(dm)[0].tpage = &other;
  uvs(dm)[1].tpage = &mine;
  apply(&umd_->modifier, dm);
  // This corner lies on the camera axis and would become 0.5 if projected, so 0 proves that the
  // face was skipped.
  EXPECT_EQ(uvs(dm)[0].uv[0][0], 0.0f); /* another image: kept */
  EXPECT_NE(uvs(dm)[1].uv[1][0], 0.0f);
  // With this flag the filter no longer applies: the face showing the other image is also
  // projected and is given the modifier's image.
  umd_->flags = MOD_UVPROJECT_OVERRIDEIMAGE;
  apply(&umd_->modifier, dm);
  EXPECT_EQ(uvs(dm)[0].tpage, &mine);
  EXPECT_EQ(uvs(dm)[0].mode, 4);
  // Stored counts may be zero, negative or far too large; none of them may lead to reads outside
  // the projector array.
  for (int stored : {0, -3, 11, 1 << 30}) {
    umd_->num_projectors = stored;
    EXPECT_EQ(apply(&umd_->modifier, dm), dm) << stored;
  }
  /* A camera of an unknown type projects from its XY plane, like any object. */
  cam_.type = 7;
  umd_->num_projectors = 1;
  apply(&umd_->modifier, dm);
  EXPECT_NEAR(uv_of(dm, 0, 1)[0], 1.0f, 1e-6f);
  release(dm);
}

} // namespace
