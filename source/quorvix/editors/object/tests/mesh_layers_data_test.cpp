/* Face layers added and removed in and out of edit mode, the layer operators, and the stored-mesh
 * helpers: edges from faces, growing the arrays, transform, materials. */

#include "mesh_objects_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_customdata.h"
#include "QKE_material.h"
#include "QKE_object.h"
#include "RE_pipeline.h"

#include "material_types.h"
#include "meshdata_types.h"

#include <climits>

namespace
{

// The cast is unchecked: the caller names the type the list really holds. An empty list gives
// null.
template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

// ob and me name the object made by the last quad call. A further call adds another object to the
// scene and moves both on, so a test that loops ends the edit mode of the old one first.
class MeshLayers : public MeshObjectsTest
{
protected:
  Object *ob = nullptr;
  Mesh *me = nullptr;

  void quad(bool in_edit_mode)
  {
    ob = add_mesh(square_verts, square_faces, true);
    me = mesh_of(ob);
    if (in_edit_mode) {
      enter_edit(ob);
    }
  }
  // The edit mesh carries its own layer set, so the answer changes as edit mode is entered or
  // left; a pointer taken before that describes the other set.
  CustomData *fdata() const { return me->edit_mesh ? &me->edit_mesh->fdata : &me->fdata; }
  int add(int type)
  {
    return type == CDMTFace ? ED_mesh_uv_layer_add(C, scene, ob, me)
                            : ED_mesh_color_layer_add(C, scene, ob, me);
  }
  int remove(int type)
  {
    return type == CDMTFace ? ED_mesh_uv_layer_remove(C, ob, me)
                            : ED_mesh_color_layer_remove(C, ob, me);
  }
};

TEST_F(MeshLayers, ANinthLayerIsRefusedAndTheOperatorCancels)
{
  struct Case {
    int type;
    bool edit_mode;
    const char *op;
  };
  for (const Case &c : {Case{CDMTFace, false, "MESH_OT_uv_texture_add"},
                        Case{CDMTFace, true, "MESH_OT_uv_texture_add"},
                        Case{CDMCol, false, "MESH_OT_vertex_color_add"},
                        Case{CDMCol, true, "MESH_OT_vertex_color_add"}}) {
    quad(c.edit_mode);
    for (int i = 0; i < 8; i++) {
      EXPECT_EQ(run(c.op), OPERATOR_FINISHED) << c.op << " " << c.edit_mode << " layer " << i;
      EXPECT_EQ(CustomData_active_offset(fdata(), c.type), i);
    }
    EXPECT_EQ(add(c.type), 0);
    EXPECT_EQ(run(c.op), OPERATOR_CANCELLED);
    EXPECT_EQ(CustomData_count_layers_of_type(fdata(), c.type), 8);
    // The next case makes a new quad; with obedit left set, the context would still answer the old
    // object as the edit object.
    edit_mesh_free(ob);
    scene->obedit = nullptr;
  }
}

TEST_F(MeshLayers, ANewUVLayerCopiesTheActiveUVsOutsideEditModeAndTakesDefaultsInside)
{
  quad(false);
  ASSERT_EQ(add(CDMTFace), 1);
  me->mtface[0].uv[2][0] = 0.25f;
  ASSERT_EQ(add(CDMTFace), 1);
  EXPECT_FLOAT_EQ(me->mtface[0].uv[2][0], 0.25f) << "copied from the active layer";

  EditMesh *em = enter_edit(ob);
  EditMeshFace *efa = first<EditMeshFace>(em->faces);
  // The value sits in the face's data block at the active layer's place. It has to be looked up
  // again after the next add, as the new layer is then the active one.
  auto *tf = static_cast<MTFace *>(CustomData_block_active_element(&em->fdata, efa->data, CDMTFace));
  ASSERT_NE(tf, nullptr);
  EXPECT_FLOAT_EQ(tf->uv[2][0], 0.25f);
  ASSERT_EQ(add(CDMTFace), 1);
  tf = static_cast<MTFace *>(CustomData_block_active_element(&em->fdata, efa->data, CDMTFace));
  // A one-element layer made with CD_DEFAULT supplies the expected UVs, so no default is written
  // out here. They are copied by value before the probe's layers are released.
  CustomData probe{};
  CustomData_add_layer_of_type(&probe, CDMTFace, CD_DEFAULT, nullptr, 1);
  const MTFace defaults = *static_cast<MTFace *>(CustomData_active_layer_data(&probe, CDMTFace));
  CustomData_release_set(&probe, 1);
  EXPECT_EQ(std::memcmp(tf->uv, defaults.uv, sizeof(defaults.uv)), 0);
}

TEST_F(MeshLayers, RemovingTheActiveLayerKeepsTheOtherChoicesOnTheirLayers)
{
  for (bool edit_mode : {false, true}) {
    quad(edit_mode);
    for (int i = 0; i < 3; i++) {
      ASSERT_EQ(add(CDMCol), 1);
    }
    CustomData *fd = fdata();
    const int first_col = CustomData_index_of_first_layer(fd, CDMCol);
    // Names identify the layers because offsets shift: with 0, 1 and 2 present, removing 1 moves
    // the render layer from offset 2 to 1. They are copied as strings, since the removal changes
    // the layer array they are read from.
    const std::string render_name = fd->layers[first_col + 2].name;
    CustomData_set_render_offset(fd, CDMCol, 2);
    CustomData_set_active_offset(fd, CDMCol, 1);
    const std::string active_name = fd->layers[first_col + 1].name;

    ASSERT_EQ(remove(CDMCol), 1);
    fd = fdata();
    EXPECT_EQ(CustomData_count_layers_of_type(fd, CDMCol), 2);
    EXPECT_EQ(CustomData_index_of_named_layer(fd, CDMCol, active_name.c_str()), -1);
    EXPECT_EQ(fd->layers[CustomData_index_of_render_layer(fd, CDMCol)].name, render_name)
        << edit_mode;
    edit_mesh_free(ob);
    scene->obedit = nullptr;
  }
}

TEST_F(MeshLayers, RemovingWithoutALayerReturnsZero)
{
  quad(false);
  EXPECT_EQ(remove(CDMTFace), 0);
  EXPECT_EQ(remove(CDMCol), 0);
  EXPECT_EQ(run("MESH_OT_uv_texture_remove"), OPERATOR_CANCELLED);
  EXPECT_EQ(run("MESH_OT_sticky_remove"), OPERATOR_CANCELLED);
}

TEST_F(MeshLayers, RemovingTheLastColourLayerLeavesVertexPaint)
{
  // A static can be used by the lambda without a capture. It outlasts one run of the test, so it
  // is reset by hand.
  static int toggled = 0;
  toggled = 0;
  ED_mesh_object_hooks.modes_toggle = [](bContext *, int mode) { toggled |= mode; };
  quad(false);
  ob->mode = 4;
  ASSERT_EQ(add(CDMCol), 1);
  ASSERT_EQ(add(CDMCol), 1);
  ASSERT_EQ(remove(CDMCol), 1);
  EXPECT_EQ(toggled, 0) << "a colour layer is left";
  ASSERT_EQ(remove(CDMCol), 1);
  EXPECT_EQ(toggled, 4);
}

TEST_F(MeshLayers, StickyRemoveDropsTheLayer)
{
  quad(false);
  CustomData_add_layer_of_type(&me->vdata, CDMSticky, CD_ZEROED, nullptr, me->totvert);
  QKE_mesh_refresh_layer_pointers(me);
  ASSERT_NE(me->msticky, nullptr);
  EXPECT_EQ(run("MESH_OT_sticky_remove"), OPERATOR_FINISHED);
  EXPECT_EQ(me->msticky, nullptr);
  EXPECT_FALSE(CustomData_has_layer_type(&me->vdata, CDMSticky));
}

/* ---- Stored-mesh helpers ---- */

using MeshData = MeshLayers;

TEST_F(MeshData, RefreshBuildsMissingEdgesDrawnAndRenderedNotSelected)
{
  quad(false);
  // The release needs the old element count, so totedge is zeroed only afterwards; the refresh
  // then takes the released array out of medge.
  CustomData_release_set(&me->edata, me->totedge);
  me->totedge = 0;
  QKE_mesh_refresh_layer_pointers(me);
  ED_mesh_refresh(me, C, 0);
  ASSERT_EQ(me->totedge, 4);
  for (int i = 0; i < me->totedge; i++) {
    // 34 is 32 + 2, with the bit of value 1 clear; an edge appended with the last argument 1
    // carries 35 instead.
    EXPECT_EQ(me->medge[i].flag, 34);
  }
}

TEST_F(MeshData, RebuildingKeepsExistingEdgesWholeAndAddsTheMissingOnes)
{
  /* A quad with one of its sides stored, creased and sharp. */
  quad(false);
  CustomData_release_set(&me->edata, me->totedge);
  CustomData_add_layer_of_type(&me->edata, CDMEdge, CD_ZEROED, nullptr, 1);
  me->totedge = 1;
  QKE_mesh_refresh_layer_pointers(me);
  me->medge[0] = MEdge{0, 1, 200, 0, short(ME_EDGE_SHARP | ME_EDGE_DRAW | 1)};
  const MEdge kept = me->medge[0];

  // The order matters: the pass with 1 must find the creased edge still there, while the pass with
  // 0 replaces it by a plain one of flag 34. Reversed, nothing would be left to keep.
  for (int keep : {1, 0}) {
    ED_mesh_edges_rebuild(me, keep);
    ASSERT_EQ(me->totedge, 4) << keep;
    int matching = 0;
    for (int i = 0; i < me->totedge; i++) {
      const MEdge &e = me->medge[i];
      // The ends may be stored either way round; exactly one match shows that the kept side was
      // not added a second time.
      if ((e.v1 == 0 && e.v2 == 1) || (e.v1 == 1 && e.v2 == 0)) {
        matching++;
        if (keep) {
          EXPECT_EQ(e.crease, kept.crease);
          EXPECT_EQ(e.flag, kept.flag);
        }
        else {
          EXPECT_EQ(e.flag, 34);
        }
      }
      else {
        EXPECT_EQ(e.flag, 34);
      }
    }
    EXPECT_EQ(matching, 1) << keep;
  }
}

TEST_F(MeshData, AppendedElementsTakeTheirFlagsAndTotalsPast32BitsAreRefused)
{
  quad(false);
  // The quad has 4 vertices, 4 edges and 1 face; 2, 3 and 1 more make 6, 7 and 2, so the new
  // elements checked below are the last of each array.
  ED_mesh_append_geometry(me, &reports, 2, 3, 1);
  EXPECT_TRUE(reports.list.first == nullptr) << last_report();
  ASSERT_EQ(me->totvert, 6);
  ASSERT_EQ(me->totedge, 7);
  ASSERT_EQ(me->totface, 2);
  EXPECT_FLOAT_EQ(me->mvert[1].co[0], 1.0f) << "old elements stay in front";
  EXPECT_EQ(me->mvert[5].flag, 1);
  EXPECT_EQ(me->medge[6].flag, 35);
  EXPECT_EQ(me->mface[1].flag, 2);

  // 6 + INT_MAX and 2 + (INT_MAX - 1) both pass the largest int, the second by just one.
  EXPECT_EQ(ED_mesh_append_verts(me, INT_MAX), 0);
  EXPECT_EQ(ED_mesh_append_faces(me, INT_MAX - 1), 0);
  ED_mesh_append_geometry(me, &reports, 0, INT_MAX, 0);
  EXPECT_EQ(last_report(), "Can't add 2147483647 edges to mesh \"" + std::string(me->id.name + 2) +
                               "\"");
  EXPECT_EQ(me->totvert, 6);
  EXPECT_EQ(me->totedge, 7);
  EXPECT_EQ(me->totface, 2);
}

TEST_F(MeshData, GeometryIsNotAddedInEditMode)
{
  quad(true);
  ED_mesh_append_geometry(me, &reports, 1, 0, 0);
  EXPECT_EQ(last_report(), "Can't add geometry in edit mode.");
  EXPECT_EQ(me->totvert, 4);
}

TEST_F(MeshData, MatrixMovesEveryVertexAndRenewsNormals)
{
  quad(false);
  float mat[4][4];
  QVI_m4_identity(mat);
  mat[1][1] = mat[2][2] = 0.0f;
  mat[1][2] = 1.0f;
  mat[2][1] = -1.0f; /* quarter turn about x: y becomes z */
  mat[3][0] = 2.0f;
  ED_mesh_apply_matrix(me, mat);
  // Vertex 2 is (1, 1, 0): x becomes 1 + 2 = 3 and y goes into z, giving (3, 0, 1). The face
  // normal turns from z to y, whose sign is left open.
  EXPECT_FLOAT_EQ(me->mvert[2].co[0], 3.0f);
  EXPECT_FLOAT_EQ(me->mvert[2].co[2], 1.0f);
  EXPECT_EQ(me->mvert[0].no[2], 0);
  EXPECT_EQ(std::abs(me->mvert[0].no[1]), 32767);
}

TEST_F(MeshData, AMaterialAlreadyOnTheMeshKeepsItsSlot)
{
  quad(false);
  Material *ma = QKE_material_add("Stone");
  // Read after the material is made, so the test holds whatever count it starts with; the two
  // appends together may raise it by only one.
  const short users = ma->id.us;
  EXPECT_EQ(ED_mesh_material_append(me, ma), 0);
  EXPECT_EQ(ED_mesh_material_append(me, ma), 0);
  EXPECT_EQ(me->totcol, 1);
  EXPECT_EQ(ob->totcol, 1) << "the object's slots follow";
  EXPECT_EQ(ma->id.us, users + 1);
}

TEST_F(MeshData, StickyCoordinatesComeFromTheSceneCamera)
{
  quad(false);
  Object *camera = QKE_object_add_of_type(scene, OB_CAMERA);
  ASSERT_NE(camera, nullptr);
  scene->camera = camera;
  /* Adding the camera selected it alone. */
  scene->basact = QKE_scene_find_base(ob, scene);
  scene->basact->flag |= BA_SELECT;
  QVI_m4_identity(camera->obmat);
  // Matrix and location are set alike, so a matrix worked out again from loc keeps the camera 10
  // units above the square.
  camera->obmat[3][2] = 10.0f;
  camera->loc[2] = 10.0f;
  ASSERT_EQ(run("MESH_OT_sticky_add"), OPERATOR_FINISHED);
  ASSERT_NE(me->msticky, nullptr);
  /* The vertex at the camera's look-at point lands on the image centre. */
  EXPECT_NEAR(me->msticky[0].co[0], 0.0f, 1e-5f);
  EXPECT_NEAR(me->msticky[0].co[1], 0.0f, 1e-5f);
  EXPECT_GT(me->msticky[2].co[0], 0.0f);
  RE_render_free_all();
}

/* Each lack the render would only print is the operator's reported failure, with no layer. */
TEST_F(MeshData, StickyWithoutAViewACameraOrOutsideEditModeIsRefused)
{
  struct Case {
    const char *report;
    bool view, camera, edit;
  };
  // Each case takes away one condition and meets the other two, so the report can come from that
  // lack alone.
  const Case cases[] = {
      {"Need a 3d view to make sticky", false, true, false},
      {"Need camera to make sticky", true, false, false},
      {"Unable to make sticky in Edit Mode", true, true, true},
  };
  quad(false);
  Object *camera = QKE_object_add_of_type(scene, OB_CAMERA);
  ASSERT_NE(camera, nullptr);
  scene->basact = QKE_scene_find_base(ob, scene);
  scene->basact->flag |= BA_SELECT;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.report);
    CTX_set_area(C, c.view ? &area : nullptr);
    scene->camera = c.camera ? camera : nullptr;
    // Only the scene's edit object is set here; no edit mesh is built, so the refusal cannot
    // depend on one.
    scene->obedit = c.edit ? ob : nullptr;
    EXPECT_EQ(run("MESH_OT_sticky_add"), OPERATOR_CANCELLED);
    EXPECT_EQ(last_report(), c.report);
    EXPECT_EQ(me->msticky, nullptr);
  }
  CTX_set_area(C, &area);
  scene->obedit = nullptr;
  RE_render_free_all();
}

} // namespace
