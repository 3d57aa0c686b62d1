/* The subdivide, fill and triangle operators run through the window manager on a mesh object in
 * edit mode: their properties, reports, notifier, and their "Mesh" keymap items. */

#include "editmesh_tool_ops_fixture.h"

#include "editmesh_quad_grid.h"
#include "editmesh_refused_edit_checks.h"
#include "qv_test_address_space_limit.h"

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

#include <cstdio>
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

/* Short of memory part way the pass wrote through null vertices and edges. Now it is cancelled
 * with the report, the mesh (elements, selection, edge table) as it was and nothing left
 * allocated. A grid of 20 by 20 quads, all of it cut into grids, and a cross of edges cut into
 * the other patterns (one cut side, and two sides meeting at an inner corner), each asking for
 * arrays that fit and more records than the room holds. In a child whose address space is
 * limited, with the heap's free blocks taken but for a few of 64 KB kept apart. */
TEST_F(MeshToolOps, SubdivideShortOfMemoryPartWayCancelsAndKeepsTheMesh)
{
  constexpr int side = 20;
  const auto [cos, faces] = quad_grid(side, [](int, int) { return 0; });
  const struct {
    const char *name;
    bool cross_only;
    int cuts;
    int kept; /* blocks of room: the cut edges fit, the faces' patterns do not */
  } cases[] = {
      {"every edge", false, 3, 32},
      {"a cross of edges", true, 60, 24},
  };
  Object *ob = mesh_object(cos, faces);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EditMesh *em = edit(ob);
    if (c.cross_only) {
      EM_flag_clear_all(em, EM_SELECT);
      for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
        if (eve->co[0] == 10.0f || eve->co[1] == 10.0f) {
          eve->select = EM_SELECT;
        }
      }
      EM_flush_select_from_verts(em);
    }
    qv_test::run_with_limited_address_space("subdivide", [&](const std::string &) {
      const std::vector<uint32_t> before = edit_mesh_state(em);
      const size_t blocks = MEM_blocks_in_use();
      const auto subdivided = qv_test::run_with_small_room_kept(c.kept, [&] {
        return run("MESH_OT_subdivide",
                   [&](PointerRNA *p) { RNA_int_set(p, "number_cuts", c.cuts); });
      });
      if (!subdivided) {
        return 1;
      }
      int failures = 0;
      const std::string report =
          "Not enough memory to subdivide with " + std::to_string(c.cuts) + " cuts";
      if (!(subdivided->result & OPERATOR_CANCELLED) || report_text() != report) {
        fprintf(stderr, "result %d, report \"%s\"\n", subdivided->result, report_text().c_str());
        failures++;
      }
      failures += edit_mesh_changed(em, before);
      failures += edge_table_misses(em);
      failures += blocks_in_use_changed(blocks);
      return failures;
    });
    edit_mesh_free(ob);
    scene->obedit = nullptr;
  }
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
