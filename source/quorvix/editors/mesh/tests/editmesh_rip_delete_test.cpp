/* Rip run from a mouse position in the 3D view and the delete methods, on small grids in edit
 * mode: which faces move onto the duplicates, the refusals, and what each method removes. */

#include "EM_editmesh.h"
#include "ED_mesh.h"

#include "editmesh_context_fixture.h"

#include "QKE_report.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_event_types.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "report_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace
{

// Casts the untyped head of a list, so T must be the record type the list really holds. An empty
// list gives null, which ends the walking loops below at once.
template<typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

/* A 2 x 2 grid on [-1, 1]^2: vertex 3 y + x for x, y in 0..2 at (x - 1, y - 1); the quads in
 * the order lower left, lower right, upper left, upper right. */
const std::vector<std::array<float, 3>> grid_verts = {
    {-1, -1, 0}, {0, -1, 0}, {1, -1, 0}, {-1, 0, 0}, {0, 0, 0},
    {1, 0, 0},   {-1, 1, 0}, {0, 1, 0},  {1, 1, 0}};
// Each quad runs counterclockwise from its lower left corner v as v, v + 1, v + 4, v + 3: the
// lower right one starts at 1 and gives 1, 2, 5, 4.
const std::vector<std::array<int, 4>> grid_faces = {
    {0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}};
// Indices into grid_faces, and so into the fixture's faces, which are collected in list order. The
// order must stay that of the quads above.
enum { LL, LR, UL, UR };

// Runs the operators' callbacks directly on a small grid in edit mode. A test calls edit_grid
// first, then rip or delete_by, and compares the mesh with the records edit_grid noted before the
// call.
class RipDelete : public EditMeshContextTest
{
protected:
  ReportList reports{};
  std::vector<wmOperator *> ops;

  void SetUp() override
  {
    EditMeshContextTest::SetUp();
    RNA_init();
    ED_mesh_operatortypes_register();
    QKE_report_list_init(&reports, RPT_STORE);
    // Ones on the diagonal keep the window matrix from scaling the grid, so a test can work out by
    // hand which pixel a grid point falls on.
    for (int i = 0; i < 4; i++) {
      rv3d.winmat[i][i] = 1.0f;
    }
  }
  void TearDown() override
  {
    // The operators go first, while the types they were made from and the report list they were
    // given still exist.
    for (wmOperator *op : ops) {
      WM_operator_release(op);
    }
    QKE_report_list_clear(&reports);
    WM_operatortypes_free_all();
    RNA_shutdown();
    EditMeshContextTest::TearDown();
  }

  // Makes a new instance on each call and keeps it in ops, so callers must not release what they
  // get. Its reports go to the fixture's list, where last_report reads them.
  wmOperator *op(const char *idname)
  {
    wmOperatorType *ot = WM_operatortype_lookup_silent(idname);
    EXPECT_NE(ot, nullptr) << idname;
    wmOperator *made = wm_operator_instance_create(&wm, ot, nullptr, &reports);
    ops.push_back(made);
    return made;
  }

  // The newest report's text, or an empty string when there is none. The list is not cleared
  // between the rows of one test.
  std::string last_report() const
  {
    const auto *report = static_cast<const Report *>(reports.list.last);
    return report ? report->message : "";
  }

  // The records as they stood before the operator ran, in list order, so verts[4] is grid vertex
  // 4. The edit mesh owns them: after edit_mesh_free they dangle until the next edit_grid fills
  // the vectors again.
  std::vector<EditMeshVert *> verts;
  std::vector<EditMeshEdge *> edges;
  std::vector<EditMeshFace *> faces;

  /* Vertex mode, the listed vertices selected. */
  EditMesh *edit_grid(const std::vector<int> &selected,
                      const std::vector<std::array<float, 3>> &cos = grid_verts,
                      const std::vector<std::array<int, 4>> &quads = grid_faces)
  {
    scene->toolsettings->selectmode = SCE_SELECT_VERTEX;
    EditMesh *em = edit(cos, quads);
    // Drops whatever selection the mesh came with, so that only the listed vertices count.
    EM_flag_clear_all(em, EM_SELECT);
    verts.clear();
    edges.clear();
    faces.clear();
    for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
      verts.push_back(eve);
    }
    for (auto *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      edges.push_back(eed);
    }
    for (auto *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      faces.push_back(efa);
    }
    for (int s : selected) {
      verts[size_t(s)]->select = EM_SELECT;
    }
    // The flags above were written straight to the vertices; the flush brings edges and faces in
    // step, so selecting 1 and 4 also selects the edge between them.
    EM_selectmode_flush(em);
    EM_normals_recompute(em);
    return em;
  }

  // Invokes rip as a click at this region pixel would; the position is the only part of the event
  // that is filled in.
  int rip(short x, short y)
  {
    wmOperator *o = op("MESH_OT_rip");
    wmEvent event{};
    event.region_x = x;
    event.region_y = y;
    return o->type->on_invoke(C, o, &event);
  }

  // Compares addresses only and never reads through eve.
  bool is_original(const EditMeshVert *eve) const
  {
    return std::find(verts.begin(), verts.end(), eve) != verts.end();
  }

  /* The quads (by their place in the grid) that use a vertex made by the rip. */
  std::set<int> moved_faces() const
  {
    // A set, because a quad with two new corners, such as the lower right one after ripping edge
    // (1, 4), must count once.
    std::set<int> moved;
    for (size_t i = 0; i < faces.size(); i++) {
      for (int k = 0; k < em_face_corner_count(faces[i]); k++) {
        if (!is_original(em_face_vert(faces[i], k))) {
          moved.insert(int(i));
        }
      }
    }
    return moved;
  }

  // Sets the method by its enum identifier and executes without invoking; the result is the
  // operator's return flags.
  int delete_by(const char *type)
  {
    wmOperator *o = op("MESH_OT_delete");
    RNA_enum_set_identifier(o->ptr, "type", type);
    return o->type->on_exec(C, o);
  }
};

/* Region pixels: x = 100 + 100 X, y = 50 + 50 Y. */
TEST_F(RipDelete, RipMovesTheQuadNearerTheMouseAndItsLoop)
{
  struct Row {
    const char *name;
    std::vector<int> selected;
    short x, y;
    std::set<int> moved;
    int added_verts;
  };
  // For a single vertex the two quads sharing the side nearest the mouse move. Pixel (150, 45) is
  // 5 pixels below side (4, 5), which the right quads share; pixel (110, 25) is 10 pixels right of
  // side (1, 4), which the lower quads share.
  const Row rows[] = {
      {"edge, mouse on the right", {1, 4}, 150, 25, {LR, UR}, 2},
      {"edge, mouse on the left", {1, 4}, 50, 25, {LL, UL}, 2},
      {"vertex, mouse by the lower right quad's top", {4}, 150, 45, {LR, UR}, 1},
      {"vertex, mouse by the lower right quad's left side", {4}, 110, 25, {LL, LR}, 1},
  };
  for (const Row &row : rows) {
    EditMesh *em = edit_grid(row.selected);
    EXPECT_EQ(rip(row.x, row.y), OPERATOR_FINISHED) << row.name << ": " << last_report();
    EXPECT_EQ(moved_faces(), row.moved) << row.name;
    EXPECT_EQ(em->totvert, 9 + row.added_verts) << row.name;
    EXPECT_EQ(em->totface, 4) << row.name;
    // Only the duplicates may be selected afterwards, so that a following move takes them and
    // leaves the originals.
    for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
      EXPECT_EQ((eve->select & EM_SELECT) != 0, !is_original(eve)) << row.name;
    }
    /* Every edge is used by a face and every face's edges join its corners. */
    int used = 0;
    for (auto *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      for (auto *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
        if (EM_face_uses_edge(efa, eed)) {
          used++;
          // An edge between two quads still counts once, so the sum equals totedge only if no edge
          // is left loose.
          break;
        }
      }
    }
    EXPECT_EQ(used, em->totedge) << row.name;
    for (auto *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
      for (int k = 0; k < 4; k++) {
        // Edge k joins corners k and k + 1, with edge 3 going back to corner 0. Comparing with the
        // lookup also shows that the edge table knows the edges the rip made.
        EXPECT_EQ(em_face_edge(efa, k), EM_edge_lookup(em, em_face_vert(efa, k),
                                                       em_face_vert(efa, (k + 1) % 4)))
            << row.name;
      }
    }
    edit_mesh_free(obedit);
  }
}

TEST_F(RipDelete, RipWithOneSelectedEdgeCopiesItSelected)
{
  EditMesh *em = edit_grid({1, 4});
  ASSERT_EQ(rip(150, 25), OPERATOR_FINISHED);
  // The grid's 12 edges plus two: the copy of (1, 4), and a second edge to vertex 7, since the
  // upper quads now reach it from different copies of vertex 4.
  EXPECT_EQ(em->totedge, 14);
  EditMeshEdge *old = EM_edge_lookup(em, verts[1], verts[4]);
  ASSERT_NE(old, nullptr) << "the lower left quad keeps the original edge";
  EXPECT_FALSE(old->select & EM_SELECT);
  // The copy of (1, 4) is the only edge with both ends duplicated; vertex 7 is not selected, so
  // the edges up to it are not either.
  EXPECT_EQ(EM_count_selected_edges(em), 1);
}

TEST_F(RipDelete, RipRefusals)
{
  struct Row {
    const char *name;
    std::vector<int> selected;
    std::vector<std::array<float, 3>> cos;
    std::vector<std::array<int, 4>> quads;
    const char *report;
  };
  const Row rows[] = {
      {"a whole face", {0, 1, 3, 4}, grid_verts, grid_faces,
       "Can't perform ripping with faces selected this way"},
      {"two edges of one quad", {2, 1, 4}, grid_verts, grid_faces,
       "Can't perform ripping with faces selected this way"},
      {"nothing selected", {}, grid_verts, grid_faces, "No proper selection or faces included"},
      {"triangles only", {0}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}},
       "No proper selection or faces included"},
      /* Its centre is under the mouse, its sides far outside the region. */
      {"no side within reach", {0}, {{-1e5f, -1e5f, 0}, {1e5f, -1e5f, 0}, {1e5f, 1e5f, 0},
                                     {-1e5f, 1e5f, 0}},
       {{0, 1, 2, 3}}, "No proper edge found to start"},
  };
  for (const Row &row : rows) {
    EditMesh *em = edit_grid(row.selected, row.cos, row.quads);
    const int totvert = em->totvert, totedge = em->totedge;
    // Pixel (100, 50) is the origin: vertex 4 of the grid, and the centre of the huge quad in the
    // last row.
    EXPECT_EQ(rip(100, 50), OPERATOR_CANCELLED) << row.name;
    EXPECT_EQ(last_report(), row.report) << row.name;
    EXPECT_EQ(em->totvert, totvert) << row.name << ": no duplicate is left behind";
    EXPECT_EQ(em->totedge, totedge) << row.name;
    // Walking the list as well as reading totvert catches a duplicate that is still linked though
    // the count was put back.
    EXPECT_EQ(QVI_list_count(&em->verts), totvert) << row.name;
    for (int s : row.selected) {
      EXPECT_TRUE(verts[size_t(s)]->select & EM_SELECT) << row.name;
    }
    edit_mesh_free(obedit);
  }
}

struct Counts {
  int verts, edges, faces;
  bool operator==(const Counts &o) const
  {
    return verts == o.verts && edges == o.edges && faces == o.faces;
  }
};

std::ostream &operator<<(std::ostream &os, const Counts &c)
{
  return os << c.verts << " verts, " << c.edges << " edges, " << c.faces << " faces";
}

/* A 3 x 3 grid on [0, 3]^2, vertex 4 y + x; the selection is one interior edge (5, 6) or the
 * centre face (5, 6, 10, 9). */
std::vector<std::array<float, 3>> grid3_verts()
{
  std::vector<std::array<float, 3>> cos;
  for (int y = 0; y < 4; y++) {
    for (int x = 0; x < 4; x++) {
      cos.push_back({float(x), float(y), 0.0f});
    }
  }
  return cos;
}
std::vector<std::array<int, 4>> grid3_faces()
{
  std::vector<std::array<int, 4>> quads;
  for (int y = 0; y < 3; y++) {
    for (int x = 0; x < 3; x++) {
      const int v = 4 * y + x;
      // The centre face has x = y = 1, so v = 5 and its corners are 5, 6, 10, 9.
      quads.push_back({v, v + 1, v + 5, v + 4});
    }
  }
  return quads;
}

TEST_F(RipDelete, DeleteMethodsRemoveWhatTheyName)
{
  struct Row {
    const char *type;
    std::vector<int> selected;
    Counts left;
  };
  const std::vector<int> edge = {5, 6}, face = {5, 6, 10, 9};
  // The whole grid has 16 vertices, 24 edges and 9 faces. Deleting vertices 5 and 6 takes the 7
  // edges and 6 faces touching them, leaving 14, 17, 3. Deleting the centre face's four edges
  // takes that face and its four neighbours, leaving 20 edges and 4 faces. ONLY_FACE with just an
  // edge selected removes nothing yet still finishes, and ALL ignores the selection.
  const Row rows[] = {
      {"VERT", edge, {14, 17, 3}},
      {"EDGE", edge, {16, 23, 7}},
      {"EDGE_FACE", edge, {16, 23, 7}},
      {"FACE", face, {16, 24, 8}},
      {"ONLY_FACE", face, {16, 24, 8}},
      {"EDGE", face, {16, 20, 4}},
      {"EDGE_FACE", face, {16, 20, 4}},
      {"ONLY_FACE", edge, {16, 24, 9}},
      {"ALL", edge, {0, 0, 0}},
  };
  for (const Row &row : rows) {
    EditMesh *em = edit_grid(row.selected, grid3_verts(), grid3_faces());
    EXPECT_EQ(delete_by(row.type), OPERATOR_FINISHED) << row.type;
    EXPECT_EQ((Counts{QVI_list_count(&em->verts), QVI_list_count(&em->edges),
                      QVI_list_count(&em->faces)}),
              row.left)
        << row.type << " of " << row.selected.size() << " vertices";
    EXPECT_EQ((Counts{em->totvert, em->totedge, em->totface}), row.left) << row.type;
    edit_mesh_free(obedit);
  }
}

TEST_F(RipDelete, DeleteAllEmptiesTheSelectionHistory)
{
  EditMesh *em = edit_grid({0});
  // An entry kept past the delete would refer to a vertex that is gone.
  EM_selection_history_add(em, verts[0], EDITVERT);
  EXPECT_EQ(delete_by("ALL"), OPERATOR_FINISHED);
  EXPECT_EQ(em->selected.first, nullptr);
}

TEST_F(RipDelete, DeleteOfAnUnknownTypeOrTheMissingEdgeLoopChangesNothing)
{
  EditMesh *em = edit_grid({1, 4});
  // Neither 0 nor 42 names a method; the function is called directly because delete_by can only
  // pass identifiers.
  EM_delete_by_type(obedit, em, nullptr, 0);
  EM_delete_by_type(obedit, em, nullptr, 42);
  EXPECT_EQ((Counts{em->totvert, em->totedge, em->totface}), (Counts{9, 12, 4}));
  EXPECT_FALSE(delete_by("EDGE_LOOP") & OPERATOR_FINISHED)
      << "no operator of that name is registered here";
  EXPECT_EQ((Counts{em->totvert, em->totedge, em->totface}), (Counts{9, 12, 4}));
}

TEST_F(RipDelete, KeymapDeletesOnThreeKeys)
{
  wmKeyConfig *keyconf = WM_keyconfig_create(&wm, "test");
  ED_mesh_keymap_define(keyconf);
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Mesh", 0, 0);
  std::vector<int> keys;
  for (auto *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi; kmi = kmi->next) {
    if (std::string(kmi->idname) == "MESH_OT_delete") {
      keys.push_back(kmi->type);
    }
  }
  // Compares the whole list, so an extra binding or another order fails as well.
  EXPECT_EQ(keys, (std::vector<int>{X, DEL, BACK_SPACE}));
  WM_keyconfig_delete(&wm, keyconf);
}

// The hook below captures nothing, so it hands its result out through this variable.
int g_rip_property_bits = 0;

TEST(RipRegistration, TakesMirrorAndConstraintPropertiesAndMovesInItsMacro)
{
  RNA_init();
  // Installed before registration, so that it is in place when the rip type's properties are
  // defined.
  ED_mesh_operator_hooks.transform_properties_define = [](wmOperatorType *ot, int bits) {
    if (std::string(ot->idname) == "MESH_OT_rip") {
      g_rip_property_bits = bits;
    }
  };
  ED_mesh_operatortypes_register();
  ED_mesh_operator_macros_define();
  // Bits 0x40 and 0x01 together; an additional bit would fail too.
  EXPECT_EQ(g_rip_property_bits, 0x41);
  wmOperatorType *macro = WM_operatortype_lookup_silent("MESH_OT_rip_move");
  ASSERT_NE(macro, nullptr);
  std::vector<std::string> steps;
  for (auto *step = static_cast<wmOperatorTypeMacro *>(macro->macro.first); step;
       step = step->next) {
    steps.push_back(step->idname);
  }
  // The order matters: rip leaves the duplicates selected, and the translation then moves them.
  EXPECT_EQ(steps, (std::vector<std::string>{"MESH_OT_rip", "TRANSFORM_OT_translate"}));
  // The hooks are global, so they are reset here to keep later tests in the same process from
  // calling this one.
  ED_mesh_operator_hooks = {};
  WM_operatortypes_free_all();
  RNA_shutdown();
}

} // namespace
