/* The subdivide, fill and triangle operators run through the window manager on a mesh object in
 * edit mode: their properties, reports, notifier, and their "Mesh" keymap items. */

#include "editmesh_tool_ops_fixture.h"

#include "ED_mesh.h"
#include "QKE_context.h"
#include "QKE_report.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_event_types.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "screen_types.h"
#include "windowmanager_types.h"

#include <cstring>
#include <functional>
#include <string>

namespace
{

const std::vector<std::array<float, 3>> cube_verts = {
    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
    {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
const std::vector<std::array<int, 4>> cube_faces = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                                    {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};

TEST_F(MeshToolOps, QuadsToTrisAndBackOnTheCube)
{
  Object *ob = mesh_object(cube_verts, cube_faces);
  EditMesh *em = edit(ob);
  EXPECT_TRUE(run("MESH_OT_quads_convert_to_tris") & OPERATOR_FINISHED);
  EXPECT_EQ(count_faces(em, 3), 12);
  EXPECT_EQ(count_faces(em, 4), 0);
  EXPECT_TRUE(wm_notifier_is_queued(&wm, 0x105B0000u, ob->data));
  EXPECT_TRUE(run("MESH_OT_tris_convert_to_quads") & OPERATOR_FINISHED);
  EXPECT_EQ(count_faces(em, 4), 6);
  EXPECT_EQ(count_faces(em, 3), 0);
  EXPECT_EQ(em->totedge, 12);
}

TEST_F(MeshToolOps, SubdivideSmoothnessOnePassesTheSmoothFactor)
{
  const std::vector<std::array<float, 3>> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const std::vector<std::array<int, 4>> face = {{0, 1, 2, 3}};
  Object *ob = mesh_object(square, face);
  EditMesh *em = edit(ob);
  /* Tilted normals, so smoothing moves the cuts. */
  const float tilt[4][3] = {{-0.6f, 0, 0.8f}, {0.6f, 0, 0.8f}, {0.6f, 0, 0.8f}, {-0.6f, 0, 0.8f}};
  int i = 0;
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    std::memcpy(eve->no, tilt[i++], sizeof(eve->no));
  }
  ASSERT_TRUE(run("MESH_OT_subdivide", [](PointerRNA *p) {
                RNA_float_set(p, "smoothness", 1.0f);
              }) & OPERATOR_FINISHED);
  EXPECT_EQ(count_faces(em, 4), 4);
  /* The cut of the bottom edge: |d| = 1, ka = kb = 0.6, t = 0.5: z = 0.96 * 0.5 * smooth. */
  bool found = false;
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
    if (eve->co[1] == 0.0f && eve->co[0] == 0.5f) {
      EXPECT_FLOAT_EQ(eve->co[2], 0.96f * 0.5f * 0.292f);
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(MeshToolOps, SubdivideRefusesCutsThatCannotBeHad)
{
  Object *ob = mesh_object(cube_verts, cube_faces);
  EditMesh *em = edit(ob);
  EXPECT_TRUE(run("MESH_OT_subdivide", [](PointerRNA *p) {
                RNA_int_set(p, "number_cuts", 2147483647);
              }) & OPERATOR_CANCELLED);
  EXPECT_EQ(report_text(), "Not enough memory to subdivide with 2147483647 cuts");
  EXPECT_EQ(em->totface, 6);
  EXPECT_EQ(em->totvert, 8);
}

TEST_F(MeshToolOps, EdgeRotateNeedsOneEdgeOrTwoAdjacentFaces)
{
  Object *ob = mesh_object(cube_verts, cube_faces);
  EditMesh *em = edit(ob);
  EXPECT_TRUE(run("MESH_OT_edge_rotate") & OPERATOR_CANCELLED) << "six faces selected";
  EXPECT_EQ(report_text(), "Select one edge or two adjacent faces");
  EXPECT_EQ(em->totface, 6);

  EM_flag_clear_all(em, EM_SELECT);
  EXPECT_TRUE(run("MESH_OT_edge_rotate") & OPERATOR_CANCELLED) << "nothing selected";
  EXPECT_EQ(report_text(), "Select one edge or two adjacent faces");

  EditMeshFace *a = static_cast<EditMeshFace *>(em->faces.first);
  EditMeshFace *b = a->next->next; /* the side face sharing the bottom's first edge */
  EM_face_select_flag_set(a, 1);
  EM_face_select_flag_set(b, 1);
  EXPECT_TRUE(run("MESH_OT_edge_rotate", [](PointerRNA *p) {
                RNA_enum_set(p, "direction", 2);
              }) & OPERATOR_FINISHED);
  EXPECT_EQ(report_text(), "");
  EXPECT_EQ(em->totface, 6);
  EXPECT_EQ(em->totedge, 12);
}

TEST_F(MeshToolOps, ShadeSmoothAndFlatSetTheSelectedFacesFlag)
{
  Object *ob = mesh_object(cube_verts, cube_faces);
  EditMesh *em = edit(ob);
  EditMeshFace *unselected = static_cast<EditMeshFace *>(em->faces.last);
  EM_face_select_flag_set(unselected, 0);
  run("MESH_OT_faces_shade_smooth");
  for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    EXPECT_EQ(efa->flag & 1, efa == unselected ? 0 : 1);
  }
  run("MESH_OT_faces_shade_flat");
  for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    EXPECT_EQ(efa->flag & 1, 0);
  }
}

TEST_F(MeshToolOps, NothingInEditModeIsNotPolled)
{
  EXPECT_EQ(run("MESH_OT_fill"), OPERATOR_PASS_THROUGH);
}

TEST(MeshToolKeymap, ItemsCallTheTools)
{
  RNA_init();
  ED_mesh_operatortypes_register();
  wmWindowManager wm{};
  wmKeyConfig *keyconf = WM_keyconfig_create(&wm, "test");
  ED_mesh_keymap_define(keyconf);
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Mesh", 0, 0);
  struct Expected {
    const char *idname;
    int type, modifier;
  };
  const Expected expected[] = {
      {"MESH_OT_fill", F, KM_ALT},
      {"MESH_OT_beautify_fill", F, KM_SHIFT | KM_ALT},
      {"MESH_OT_quads_convert_to_tris", T, KM_CTRL},
      {"MESH_OT_tris_convert_to_quads", J, KM_ALT},
      {"MESH_OT_edge_flip", F, KM_SHIFT | KM_CTRL},
  };
  for (const Expected &e : expected) {
    int found = 0;
    for (wmKeyMapItem *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi; kmi = kmi->next) {
      if (std::strcmp(kmi->idname, e.idname) == 0) {
        found++;
        EXPECT_EQ(kmi->type, e.type) << e.idname;
        EXPECT_EQ(kmi->val, WM_EVENT_PRESS) << e.idname;
        EXPECT_EQ(kmi->shift != 0, (e.modifier & KM_SHIFT) != 0) << e.idname;
        EXPECT_EQ(kmi->ctrl != 0, (e.modifier & KM_CTRL) != 0) << e.idname;
        EXPECT_EQ(kmi->alt != 0, (e.modifier & KM_ALT) != 0) << e.idname;
      }
    }
    EXPECT_EQ(found, 1) << e.idname;
  }
  WM_keyconfig_delete(&wm, keyconf);
  WM_operatortypes_free_all();
  RNA_shutdown();
}

} // namespace
