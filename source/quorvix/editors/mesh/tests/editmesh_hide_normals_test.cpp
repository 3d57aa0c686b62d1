/* Hiding and revealing by select mode, face flipping, consistent normals, smoothing with mirror
 * clipping, and the seam and hide operators run through the window manager. */

#include "editmesh_context_fixture.h"

#include "ED_mesh.h"
#include "QKE_report.h"
#include "QVI_math_vector.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "modifier_types.h"

#include <cstring>

namespace
{

// The cube is centred on the origin. `faces_facing_out` depends on this, since it takes the
// direction from the origin to a face's centre as outward.
const std::vector<std::array<float, 3>> cube_verts = {
    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
    {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
/* Every face wound outwards. */
const std::vector<std::array<int, 4>> cube_faces = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                                    {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};

template<typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

// Counts from 0 and returns null when the list is shorter than that.
template<typename T> T *nth(const ListBase &list, int n)
{
  T *item = first<T>(list);
  while (item && n-- > 0) {
    item = item->next;
  }
  return item;
}

// Counts of hidden elements compared as one value, so that a failed check prints all three
// together through the stream operator below.
struct Hidden {
  int verts, edges, faces;
  bool operator==(const Hidden &o) const
  {
    return verts == o.verts && edges == o.edges && faces == o.faces;
  }
};

std::ostream &operator<<(std::ostream &os, const Hidden &h)
{
  return os << h.verts << " verts, " << h.edges << " edges, " << h.faces << " faces";
}

Hidden hidden(EditMesh *em)
{
  Hidden h{0, 0, 0};
  for (EditMeshVert *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    h.verts += eve->hide ? 1 : 0;
  }
  for (EditMeshEdge *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    // An edge counts only by its EM_EDGE_HIDDEN bit, while vertices and faces count with any
    // non-zero `hide`.
    h.edges += (eed->hide & EM_EDGE_HIDDEN) ? 1 : 0;
  }
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    h.faces += efa->hide ? 1 : 0;
  }
  return h;
}

/* Outward: the normal points away from the origin at the face centre. */
int faces_facing_out(EditMesh *em)
{
  // Normals are refreshed first, because the operations under test may leave old ones behind. The
  // mesh is changed by this, so a test may read `n` directly after the call.
  EM_normals_recompute(em);
  int out = 0;
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    out += QVI_v3_dot(efa->n, efa->cent) > 0.0f ? 1 : 0;
  }
  return out;
}

class HideNormals : public EditMeshContextTest
{
};

TEST_F(HideNormals, HidingSpreadsOnlyToWhatIsFullyHidden)
{
  struct Row {
    const char *name;
    short selectmode;
    bool select_face; /* else vertex 0 */
    int swap;
    Hidden expected;
  };
  // Hiding one face takes no corners or edges, as its neighbours still use them. Keeping one face
  // leaves its 4 corners and 4 edges, so 8 - 4 and 12 - 4 are hidden. A hidden corner takes its 3
  // edges and 3 faces along. In edge mode the 4 edges belong to the face and its 4 neighbours, 5
  // faces in all, but each corner still has a visible edge and stays.
  const Row rows[] = {
      {"face mode, one face", SCE_SELECT_FACE, true, 0, {0, 0, 1}},
      {"face mode, all but one face", SCE_SELECT_FACE, true, 1, {4, 8, 5}},
      {"vertex mode, one corner", SCE_SELECT_VERTEX, false, 0, {1, 3, 3}},
      {"vertex mode, all but one corner", SCE_SELECT_VERTEX, false, 1, {7, 12, 6}},
      {"edge mode, the edges of one face", SCE_SELECT_EDGE, true, 0, {0, 4, 5}},
  };
  for (const Row &row : rows) {
    scene->toolsettings->selectmode = row.selectmode;
    EditMesh *em = edit(cube_verts, cube_faces);
    // Clears any selection the new edit mesh came with, so that the row's own choice is all that
    // is selected.
    EM_flag_clear_all(em, EM_SELECT);
    if (row.select_face) {
      EM_face_select_flag_set(first<EditMeshFace>(em->faces), 1);
    }
    else {
      first<EditMeshVert>(em->verts)->select = EM_SELECT;
    }
    EM_hide_mesh(em, row.swap);
    EXPECT_EQ(hidden(em), row.expected) << row.name;
    EXPECT_EQ(em->totvertsel + em->totedgesel + em->totfacesel, 0) << row.name;
    // Each row builds its own edit mesh, so the previous one is freed before the next `edit` call.
    edit_mesh_free(obedit);
  }
}

TEST_F(HideNormals, HidingTheUnselectedFacesKeepsTheSelectedFacesEdgesSelected)
{
  scene->toolsettings->selectmode = SCE_SELECT_FACE;
  EditMesh *em = edit(cube_verts, cube_faces);
  EM_flag_clear_all(em, EM_SELECT);
  EditMeshFace *kept = first<EditMeshFace>(em->faces);
  EM_face_select_flag_set(kept, 1);
  EM_hide_mesh(em, 1);
  EXPECT_FALSE(kept->hide);
  EXPECT_TRUE(kept->select & EM_SELECT);
  // Each of these edges and corners is shared with a neighbour that has just been hidden.
  // Deselecting the hidden faces must not reach over to what the visible face still uses.
  for (int i = 0; i < 4; i++) {
    EXPECT_TRUE(em_face_edge(kept, i)->select & EM_SELECT) << "edge " << i;
    EXPECT_TRUE(em_face_vert(kept, i)->select & EM_SELECT) << "corner " << i;
  }
}

TEST_F(HideNormals, RevealSelectsWhatTheSelectModeSelects)
{
  struct Row {
    const char *name;
    short selectmode;
    int selected_faces;
  };
  const Row rows[] = {
      {"vertex mode: the flush selects the faces", SCE_SELECT_VERTEX, 6},
      {"face mode", SCE_SELECT_FACE, 6},
  };
  for (const Row &row : rows) {
    scene->toolsettings->selectmode = row.selectmode;
    EditMesh *em = edit(cube_verts, cube_faces);
    EM_flag_set_all(em, EM_SELECT);
    EM_hide_mesh(em, 0);
    // Makes sure everything is really hidden; otherwise the reveal below could pass without doing
    // anything, the cube having been selected from the start.
    ASSERT_EQ(hidden(em), (Hidden{8, 12, 6})) << row.name;
    EM_reveal_mesh(em);
    EXPECT_EQ(hidden(em), (Hidden{0, 0, 0})) << row.name;
    EXPECT_EQ(EM_count_selected_verts(em), 8) << row.name;
    EXPECT_EQ(EM_count_selected_edges(em), 12) << row.name;
    EXPECT_EQ(EM_count_selected_faces(em), row.selected_faces) << row.name;
    edit_mesh_free(obedit);
  }
}

TEST_F(HideNormals, FlipReversesCornersAndEdges)
{
  // The second face is a triangle closed by a 0. It shares side 1-2 with the quad and lies in the
  // same plane, so both normals start at +z.
  EditMesh *em = edit({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}},
                      {{0, 1, 2, 3}, {1, 4, 2, 0}});
  EditMeshFace *quad = first<EditMeshFace>(em->faces);
  EditMeshFace *tri = quad->next;
  EditMeshVert *q[4] = {quad->v1, quad->v2, quad->v3, quad->v4};
  EditMeshEdge *qe[4] = {quad->e1, quad->e2, quad->e3, quad->e4};
  EM_face_flip(em, quad);
  EXPECT_EQ(quad->v1, q[0]);
  EXPECT_EQ(quad->v2, q[3]);
  EXPECT_EQ(quad->v3, q[2]);
  EXPECT_EQ(quad->v4, q[1]);
  // Edge 1 runs from corner 1 to corner 2. With corner 1 kept and the others reversed, the new
  // first side is the old last one, so the four edges swap end for end along with the corners.
  EXPECT_EQ(quad->e1, qe[3]);
  EXPECT_EQ(quad->e2, qe[2]);
  EXPECT_EQ(quad->e3, qe[1]);
  EXPECT_EQ(quad->e4, qe[0]);
  EXPECT_NEAR(quad->n[2], -1.0f, 1e-6f);

  EditMeshVert *t[3] = {tri->v1, tri->v2, tri->v3};
  EditMeshEdge *te[3] = {tri->e1, tri->e2, tri->e3};
  // In a triangle edge 2 lies between the two corners that swap. It keeps its place but is run
  // through the other way, so its direction value turns from 0 to 1 or back.
  const unsigned char dir = tri->e2->dir;
  EM_face_flip(em, tri);
  EXPECT_EQ(tri->v2, t[2]);
  EXPECT_EQ(tri->v3, t[1]);
  EXPECT_EQ(tri->e1, te[2]);
  EXPECT_EQ(tri->e3, te[0]);
  EXPECT_EQ(tri->e2->dir, 1 - dir);
  EXPECT_NEAR(tri->n[2], -1.0f, 1e-6f);
}

TEST_F(HideNormals, MakeConsistentTurnsFacesOutwardsOrInwards)
{
  struct Row {
    const char *name;
    std::vector<int> flipped;
    int inside;
    int expected_out;
  };
  // With every face flipped, the neighbours already agree with each other. Matching neighbours
  // alone would change nothing there, so the row shows that the outward side is worked out too.
  const Row rows[] = {
      {"one flipped face is turned back", {3}, 0, 6},
      {"inside points every face inward", {}, 1, 0},
      {"inside with flipped faces", {0, 4}, 1, 0},
      {"every face flipped", {0, 1, 2, 3, 4, 5}, 0, 6},
  };
  for (const Row &row : rows) {
    EditMesh *em = edit(cube_verts, cube_faces);
    for (int index : row.flipped) {
      EM_face_flip(em, nth<EditMeshFace>(em->faces, index));
    }
    EM_normals_make_consistent(em, row.inside, 0);
    EXPECT_EQ(faces_facing_out(em), row.expected_out) << row.name;
    edit_mesh_free(obedit);
  }
}

TEST_F(HideNormals, SeparateCubesAreEachOrientedFromTheirOwnStart)
{
  std::vector<std::array<float, 3>> verts = cube_verts;
  std::vector<std::array<int, 4>> faces = cube_faces;
  // The second cube spans x 4 to 6, and its faces refer to vertices 8 further on. Nothing connects
  // the two, so an orientation can't spread from one to the other.
  for (const auto &v : cube_verts) {
    verts.push_back({v[0] + 5.0f, v[1], v[2]});
  }
  for (const auto &f : cube_faces) {
    faces.push_back({f[0] + 8, f[1] + 8, f[2] + 8, f[3] + 8});
  }
  EditMesh *em = edit(verts, faces);
  // Face 1 belongs to the first cube, and 7 to 9 are faces 1 to 3 of the second, so each cube has
  // something to put right.
  for (int index : {1, 7, 8, 9}) {
    EM_face_flip(em, nth<EditMeshFace>(em->faces, index));
  }
  EM_normals_make_consistent(em, 0, 0);
  EM_normals_recompute(em);
  int out = 0;
  for (EditMeshFace *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    // `faces_facing_out` measures from the origin, which is wrong for the second cube. Each face
    // is measured from its own cube's centre instead; x 2.5 lies in the space between them.
    float centre[3] = {efa->cent[0] >= 2.5f ? 5.0f : 0.0f, 0, 0}, dir[3];
    QVI_v3_sub(dir, efa->cent, centre);
    out += QVI_v3_dot(efa->n, dir) > 0.0f ? 1 : 0;
  }
  EXPECT_EQ(out, 12);
}

TEST_F(HideNormals, MakeConsistentOnTheSelectionLeavesTheRestAlone)
{
  EditMesh *em = edit(cube_verts, cube_faces);
  EM_flag_clear_all(em, EM_SELECT);
  EditMeshFace *outside = nth<EditMeshFace>(em->faces, 2);
  EM_face_flip(em, outside);
  // Faces 0 and 1 are opposite sides and face 4 touches both, so the selected faces form one
  // connected part.
  for (int index : {0, 1, 4}) {
    EditMeshFace *efa = nth<EditMeshFace>(em->faces, index);
    EM_face_flip(em, efa);
    efa->select = EM_SELECT;
  }
  EM_normals_make_consistent(em, 0, 1);
  EXPECT_EQ(faces_facing_out(em), 5) << "the unselected flipped face stays flipped";
  // Its normal is current, because `faces_facing_out` has just recomputed it.
  EXPECT_LT(QVI_v3_dot(outside->n, outside->cent), 0.0f);
}

TEST_F(HideNormals, SmoothingMovesTowardsEdgeMidpointsAndKeepsClippedCoordinates)
{
  struct Row {
    const char *name;
    bool clipping;
    float expected[3];
  };
  // The edge midpoints are (-0.4975, 0.5) and (0.5025, 0.5), with mean (0.0025, 0.5). The vertex
  // goes halfway there from (0.005, 1), which gives (0.00375, 0.75). With clipping, its x of 0.005
  // is within the tolerance of 0.01, so it ends on the mirror plane at 0 while y moves as before.
  const Row rows[] = {
      {"free", false, {0.00375f, 0.75f, 0.0f}},
      {"clipped on x", true, {0.0f, 0.75f, 0.0f}},
  };
  for (const Row &row : rows) {
    EditMesh *em = edit({{-1, 0, 0}, {0.005f, 1, 0}, {1, 0, 0}}, {}, {{0, 1}, {1, 2}});
    auto *mmd = MEM_calloc_struct<MirrorModifierData>("test mirror");
    mmd->modifier.type = MODIFIER_TYPE_MIRROR;
    mmd->flag = row.clipping ? MOD_MIR_CLIPPING : 0;
    mmd->axis = 0;
    mmd->tolerance = 0.01f;
    QVI_list_push_back(&obedit->modifiers, mmd);
    EM_flag_clear_all(em, EM_SELECT);
    EditMeshVert *middle = nth<EditMeshVert>(em->verts, 1);
    middle->select = EM_SELECT;
    em_vertices_smooth_once(C);
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(middle->co[k], row.expected[k], 1e-6f) << row.name << " axis " << k;
    }
    EXPECT_EQ(nth<EditMeshVert>(em->verts, 0)->co[0], -1.0f) << "unselected ends stay";
    // The test allocated the modifier itself, so it takes it off the object's list before freeing
    // it; the list would otherwise keep a dangling entry for the next row.
    QVI_list_unlink(&obedit->modifiers, mmd);
    MEM_free_block(mmd);
    edit_mesh_free(obedit);
  }
}

class HideNormalsOps : public HideNormals
{
protected:
  void SetUp() override
  {
    HideNormals::SetUp();
    RNA_init();
    // Registered after RNA is up, and taken down in the reverse order: first the operators that
    // have run, then their types, then RNA.
    ED_mesh_operatortypes_register();
  }
  void TearDown() override
  {
    WM_operator_stack_empty(C);
    QKE_report_list_clear(&wm.reports);
    WM_operatortypes_free_all();
    RNA_shutdown();
    HideNormals::TearDown();
  }

  // Runs an operator by name through its exec path, so no event is needed, and optionally sets one
  // boolean property to true first. The property pointer is made here, so its contents are
  // released and then the block itself is freed.
  int run(const char *idname, const char *boolean = nullptr)
  {
    wmOperatorType *ot = WM_operatortype_lookup_silent(idname);
    EXPECT_NE(ot, nullptr) << idname;
    PointerRNA *ptr = nullptr;
    IDProperty *properties = nullptr;
    WM_op_item_properties_ensure(&ptr, &properties, idname);
    if (boolean) {
      RNA_boolean_set(ptr, boolean, 1);
    }
    const int result = WM_operator_call_with_reports(C, ot, WM_OP_EXEC_DEFAULT, ptr, nullptr);
    WM_op_properties_release(ptr);
    MEM_free_block(ptr);
    return result;
  }
};

TEST_F(HideNormalsOps, MarksSetAndClearOnVisibleSelectedEdgesAndTurnOnTheirDisplay)
{
  EditMesh *em = edit(cube_verts, cube_faces);
  EM_flag_clear_all(em, EM_SELECT);
  EditMeshEdge *picked = first<EditMeshEdge>(em->edges);
  EditMeshEdge *hidden_one = picked->next;
  EM_edge_select_flag_set(picked, 1);
  EM_edge_select_flag_set(hidden_one, 1);
  // Hidden after it was selected, so the edge still carries its select flag. Only the hidden state
  // can then keep the operator from marking it.
  hidden_one->hide = EM_EDGE_HIDDEN;
  Mesh *me = static_cast<Mesh *>(obedit->data);
  // Starts with every display flag off, so the comparison below shows that exactly the seam and
  // sharp bits were turned on.
  me->drawflag = 0;
  EXPECT_EQ(run("MESH_OT_mark_seam"), OPERATOR_FINISHED);
  EXPECT_EQ(picked->seam, 1);
  EXPECT_EQ(hidden_one->seam, 0);
  EXPECT_EQ(run("MESH_OT_mark_sharp"), OPERATOR_FINISHED);
  EXPECT_EQ(picked->sharp, 1);
  EXPECT_EQ(me->drawflag, ME_DRAW_SEAMS | ME_DRAW_SHARP);
  EXPECT_EQ(run("MESH_OT_mark_seam", "clear"), OPERATOR_FINISHED);
  EXPECT_EQ(picked->seam, 0);
  EXPECT_EQ(picked->sharp, 1);
}

TEST_F(HideNormalsOps, HideRevealAndFlipRunOnTheEditMesh)
{
  scene->toolsettings->selectmode = SCE_SELECT_FACE;
  EditMesh *em = edit(cube_verts, cube_faces);
  EM_flag_clear_all(em, EM_SELECT);
  EM_face_select_flag_set(first<EditMeshFace>(em->faces), 1);
  EXPECT_EQ(run("MESH_OT_hide", "unselected"), OPERATOR_FINISHED);
  EXPECT_EQ(hidden(em), (Hidden{4, 8, 5})) << "the far corners and edges only hidden faces use";
  EXPECT_EQ(run("MESH_OT_reveal"), OPERATOR_FINISHED);
  EXPECT_EQ(hidden(em), (Hidden{0, 0, 0}));
  // Revealing selects what was hidden, so the selection is reset to a single face before flipping;
  // otherwise the other five would turn as well.
  EM_flag_clear_all(em, EM_SELECT);
  EM_face_select_flag_set(first<EditMeshFace>(em->faces), 1);
  EXPECT_EQ(run("MESH_OT_flip_normals"), OPERATOR_FINISHED);
  EXPECT_EQ(faces_facing_out(em), 5);
  EXPECT_EQ(run("MESH_OT_normals_make_consistent"), OPERATOR_FINISHED);
  EXPECT_EQ(faces_facing_out(em), 6);
  // Selects the whole cube so that all six faces take part in turning inward, not just the one
  // face selected above.
  EM_flag_set_all(em, EM_SELECT);
  EXPECT_EQ(run("MESH_OT_normals_make_consistent", "inside"), OPERATOR_FINISHED);
  EXPECT_EQ(faces_facing_out(em), 0);
}

} // namespace
