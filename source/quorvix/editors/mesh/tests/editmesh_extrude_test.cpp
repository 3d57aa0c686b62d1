/* Extrusion, duplication and deletion by flag on small edit meshes: what is created, kept and
 * released, which way the new faces wind, what ends selected, mirror clipping, and the
 * extrude-to-mouse invoke in a 3D view. */

#include "EM_editmesh.h"

#include "editmesh_context_fixture.h"
#include "editmesh_test_fixture.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "WM_event_types.h"
#include "WM_types.h"

#include "modifier_types.h"
#include "object_types.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace
{

// ListBase holds untyped pointers, so the caller must name the type the list really holds. An
// empty list gives null, which ends the loops below before their first pass.
template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

// On a triangle, index 3 gives null because v4 is null, so callers bound i by sides().
EditMeshVert *corner(const EditMeshFace *efa, int i)
{
  EditMeshVert *const c[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
  return c[i];
}

// A null v4 is what marks a triangle.
int sides(const EditMeshFace *efa)
{
  return efa->v4 ? 4 : 3;
}

/* The unit cube, faces wound outwards; vertex i at (i & 1, (i >> 1) & 1, (i >> 2) & 1). */
struct Cube : EditMeshFixture {
  // Plain pointers into the edit mesh. An extrusion may release some of these elements, so a test
  // may read through an entry afterwards only if that element survives in its case.
  EditMeshVert *v[8];
  EditMeshFace *f[6];
  float nor[3] = {};
  /* In select mode mode with the faces numbered in selected selected. */
  Cube(short mode, std::initializer_list<int> selected)
  {
    // The bits of i are the coordinates: i = 5 is binary 101, so x = 1, y = 0, z = 1.
    for (int i = 0; i < 8; i++) {
      v[i] = vert(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
    }
    // The tests name these rows by number: 0 is z = 0, 1 is z = 1, 2 is y = 0, 3 is y = 1, 4 is x
    // = 0 and 5 is x = 1. Row 1 runs (0,0,1), (1,0,1), (1,1,1), (0,1,1), counter-clockwise seen
    // from above, so its normal is +z. Reordering the corners of a row would break the facing
    // checks.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (int i = 0; i < 6; i++) {
      f[i] = EM_face_create(em, v[faces[i][0]], v[faces[i][1]], v[faces[i][2]], v[faces[i][3]],
                            nullptr, nullptr);
    }
    // The mode is set before any face is flagged, so that both the flagging and the flush run
    // under the mode being tested.
    em->selectmode = mode;
    for (int i : selected) {
      EM_face_select_flag_set(f[i], 1);
    }
    EM_selectmode_flush(em);
  }
  // Passes no object, so no mirror modifier takes part. The direction is left in nor, which a test
  // can hand straight to EM_translate_by_flag. A non-zero all asks for the old faces to be kept.
  char extrude(int all) { return EM_extrude_by_flag(nullptr, em, EM_SELECT, nor, all); }
};

struct Counts {
  int verts, edges, faces;
  bool operator==(const Counts &) const = default;
};

// Returns the lengths found by walking the lists, and on the way checks that the totals stored in
// the mesh agree with them. The checks are non-fatal, so a stale total is reported and the
// caller's own comparison still runs.
Counts counts(EditMesh *em)
{
  EXPECT_EQ(em->totvert, QVI_list_count(&em->verts));
  EXPECT_EQ(em->totedge, QVI_list_count(&em->edges));
  EXPECT_EQ(em->totface, QVI_list_count(&em->faces));
  return {QVI_list_count(&em->verts), QVI_list_count(&em->edges), QVI_list_count(&em->faces)};
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Counts. Without it a failed comparison would print raw bytes.
std::ostream &operator<<(std::ostream &os, const Counts &c)
{
  return os << c.verts << " verts, " << c.edges << " edges, " << c.faces << " faces";
}

// Tests the one bit instead of the whole field, since select can carry other marks such as
// EM_TEMP_MARK.
int selected_verts(EditMesh *em)
{
  int n = 0;
  for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    n += (eve->select & EM_SELECT) != 0;
  }
  return n;
}

/* No side of two faces runs the same way: neighbouring faces wind alike. */
bool winding_consistent(EditMesh *em)
{
  // Counts each side under the ordered pair (from, to). Two neighbours that wind alike cross their
  // common edge in opposite directions, one as (a, b) and the other as (b, a), so each key stays
  // at 1. An edge used by three faces always fails, because two of them must run the same way.
  std::map<std::pair<const void *, const void *>, int> directed;
  for (auto *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    for (int i = 0; i < sides(efa); i++) {
      // The modulo closes the loop: the last side of a triangle runs from corner 2 back to corner
      // 0.
      if (++directed[{corner(efa, i), corner(efa, (i + 1) % sides(efa))}] > 1) {
        return false;
      }
    }
  }
  return true;
}

/* Every face and edge refers to listed vertices and edges. */
bool references_valid(EditMesh *em)
{
  // The maps serve as sets of listed addresses. The vertices must be collected first, because the
  // edge loop already looks up its ends. References are compared as addresses and not followed, so
  // one to a released element is reported without reading its memory.
  std::map<const void *, bool> verts, edges;
  for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    verts[eve] = true;
  }
  for (auto *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    edges[eed] = true;
    if (!verts.count(eed->v1) || !verts.count(eed->v2)) {
      return false;
    }
  }
  for (auto *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    for (int i = 0; i < sides(efa); i++) {
      EditMeshEdge *const e[4] = {efa->e1, efa->e2, efa->e3, efa->e4};
      // For a triangle the loop stops at side 2, so its null fourth corner and its e4 are not
      // looked up.
      if (!verts.count(corner(efa, i)) || !edges.count(e[i])) {
        return false;
      }
    }
  }
  return true;
}

/* 1: every face's normal points away from centre, -1: every one towards it. */
int facing(EditMesh *em, const float centre[3], bool selected_only = false, bool selected = true)
{
  // Callers may have moved vertices since the faces were made, so the normals are brought up to
  // date before they are read.
  EM_normals_recompute(em);
  int out = 0, in = 0;
  for (auto *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    // The selected argument matters only with selected_only set; it then picks which half of the
    // faces is judged.
    if (selected_only && ((efa->select & EM_SELECT) != 0) != selected) {
      continue;
    }
    float d[3];
    QVI_v3_sub(d, efa->cent, centre);
    (QVI_v3_dot(d, efa->n) > 0.0f ? out : in)++;
  }
  // A mixture of directions gives 0, which matches neither value the tests expect. With no face
  // judged the result is 1.
  return in == 0 ? 1 : (out == 0 ? -1 : 0);
}

// The region tests run once per mode and build a fresh mesh each time, because an extrusion
// changes both geometry and selection.
const short select_modes[] = {SCE_SELECT_VERTEX, SCE_SELECT_FACE};

const char *mode_name(short mode)
{
  return mode == SCE_SELECT_VERTEX ? "vertex mode" : "face mode";
}

TEST(ExtrudeRegion, OneCubeFaceMovesOutWithFourSides)
{
  for (short mode : select_modes) {
    SCOPED_TRACE(mode_name(mode));
    Cube cube(mode, {1});
    EditMesh *em = cube.em;
    const float *nor = cube.nor;
    EXPECT_EQ(cube.extrude(0), 'n');
    EXPECT_NEAR(nor[0], 0.0f, 1e-6f);
    EXPECT_NEAR(nor[1], 0.0f, 1e-6f);
    EXPECT_NEAR(nor[2], 1.0f, 1e-6f);
    // The 8 vertices gain 4 copies. The 12 edges gain 4 copied ones and 4 joining old to new. The
    // 6 faces lose the old top and gain its copy and 4 sides.
    EXPECT_EQ(counts(em), (Counts{12, 20, 10}));
    // The moved face stands on new vertices, so a face found on the four original corners could
    // only be the old one. Those corners are still alive, since the sides and the neighbouring
    // faces use them.
    EXPECT_EQ(EM_face_exists(em, cube.v[4], cube.v[5], cube.v[7], cube.v[6]), nullptr)
        << "the old face is removed";
    EXPECT_EQ(selected_verts(em), 4);
    EXPECT_TRUE(references_valid(em));
    EXPECT_TRUE(winding_consistent(em));

    // Until the copy moves, the sides have no area and so no usable normal. Moving by the unit
    // normal puts the top at z = 2, which makes (0.5, 0.5, 1) the middle of the box.
    EM_translate_by_flag(em, EM_SELECT, cube.nor);
    const float centre[3] = {0.5f, 0.5f, 1.0f};
    EXPECT_EQ(facing(em, centre), 1) << "the sides and the moved face wind outwards";
  }
}

TEST(ExtrudeRegion, ClosedCubeKeepsItsFacesAndAddsReversedCopies)
{
  for (short mode : select_modes) {
    SCOPED_TRACE(mode_name(mode));
    Cube cube(mode, {0, 1, 2, 3, 4, 5});
    EditMesh *em = cube.em;
    EXPECT_NE(cube.extrude(0), 0);
    // Each edge lies between two selected faces, so the region has no border from which a side
    // could grow. Everything simply doubles: 8 to 16, 12 to 24 and 6 to 12.
    EXPECT_EQ(counts(em), (Counts{16, 24, 12})) << "no side faces";
    // Reading through cube.f after the extrusion is valid here because a closed region keeps its
    // old faces.
    for (EditMeshFace *efa : cube.f) {
      EXPECT_NE(EM_face_exists(em, efa->v1, efa->v2, efa->v3, efa->v4), nullptr);
      EXPECT_FALSE(efa->select & EM_SELECT);
    }
    EXPECT_TRUE(references_valid(em));
    // Nothing has been moved, so the copies lie exactly on the old faces and one centre serves
    // both checks.
    const float centre[3] = {0.5f, 0.5f, 0.5f};
    EXPECT_EQ(facing(em, centre, true, false), 1) << "the old faces still face out";
    EXPECT_EQ(facing(em, centre, true, true), -1) << "the selected copies face in";
  }
}

/* The selected copy at eve's place. */
EditMeshVert *copy_of(EditMesh *em, const EditMeshVert *eve)
{
  // An exact distance of zero is enough because this is called before anything is moved. It also
  // relies on the originals having handed their selection to the copies. Since eve->co is read,
  // eve must have survived the extrusion.
  for (auto *other = first<EditMeshVert>(em->verts); other; other = other->next) {
    if (other != eve && (other->select & EM_SELECT) && QVI_v3_dist(other->co, eve->co) == 0.0f) {
      return other;
    }
  }
  return nullptr;
}

/* Also where the copy winds the other way round, so that its sides do not line up with the old
 * face's by number. */
TEST(ExtrudeRegion, CopiedEdgesKeepTheMarksOfTheEdgeTheyCopy)
{
  struct Row {
    const char *name;
    std::initializer_list<int> faces;
    int a, b; /* the marked edge's ends */
  };
  // The two rows differ in what happens to the marked edge itself: the closed cube keeps it, while
  // the second row has it between two faces that both move out. Vertices 6 and 7 also belong to
  // the unselected faces 4 and 5, so they outlive the extrusion and copy_of can read them.
  const Row rows[] = {
      {"a closed cube's reversed copies", {0, 1, 2, 3, 4, 5}, 4, 5},
      {"the edge inside a region that moves out", {1, 3}, 6, 7},
  };
  for (short mode : select_modes) {
    for (const Row &row : rows) {
      SCOPED_TRACE(std::string(mode_name(mode)) + ", " + row.name);
      Cube cube(mode, row.faces);
      EditMesh *em = cube.em;
      // Looked up and marked before the extrusion. The pointer is not used afterwards, because the
      // original edge may be gone by then.
      EditMeshEdge *marked = EM_edge_lookup(em, cube.v[row.a], cube.v[row.b]);
      ASSERT_NE(marked, nullptr);
      marked->crease = 0.5f;
      marked->seam = 1;
      cube.extrude(0);
      EditMeshVert *ca = copy_of(em, cube.v[row.a]), *cb = copy_of(em, cube.v[row.b]);
      ASSERT_NE(ca, nullptr);
      ASSERT_NE(cb, nullptr);
      int marked_copies = 0;
      for (auto *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
        // Both ends selected singles out the copied edges: an original has no selected end, and an
        // edge joining old to new has one.
        if ((eed->v1->select & EM_SELECT) && (eed->v2->select & EM_SELECT)) {
          marked_copies += eed->crease != 0.0f || eed->seam;
        }
      }
      EditMeshEdge *copied = EM_edge_lookup(em, ca, cb);
      ASSERT_NE(copied, nullptr);
      EXPECT_EQ(copied->crease, 0.5f);
      EXPECT_EQ(copied->seam, 1);
      EXPECT_EQ(marked_copies, 1) << "no other copied edge is marked";
    }
  }
}

TEST(ExtrudeRegion, AllKeepsTheOldFacesOfAnAttachedRegion)
{
  for (short mode : select_modes) {
    SCOPED_TRACE(mode_name(mode));
    Cube cube(mode, {1});
    EditMesh *em = cube.em;
    cube.extrude(1);
    EXPECT_NE(EM_face_exists(em, cube.v[4], cube.v[5], cube.v[7], cube.v[6]), nullptr);
    // One face more than without all, namely the old top. Vertices and edges match the other case,
    // because the old face's border is in use by its neighbours either way.
    EXPECT_EQ(counts(em), (Counts{12, 20, 11}));
    EXPECT_TRUE(references_valid(em));
  }
}

/* Two quads side by side in z = 0, x from 0 to 2; the left one selected. With a clipping mirror
 * the border edge on the mirror plane (x = 0 of the object, or of the mirror object's frame) gets
 * no side face. */
TEST(ExtrudeRegion, MirrorClippingLeavesTheEdgeOnThePlaneWithoutASide)
{
  // clipped_edges is the number of border edges of the left quad that get no side, on whichever
  // plane the row clips. side_on_plane concerns just the edge on x = 0, so the row for y has both
  // a clipped edge and a side there.
  struct Row {
    const char *name;
    short flag;
    bool mirror_object;
    float object_x; /* world x of the object's origin */
    bool side_on_plane;
    int clipped_edges;
  };
  const Row rows[] = {
      {"without clipping", MOD_MIR_AXIS_X, false, 0.0f, true, 0},
      {"clipping on x", MOD_MIR_AXIS_X | MOD_MIR_CLIPPING, false, 0.0f, false, 1},
      {"clipping on y takes the edge on y = 0", MOD_MIR_AXIS_Y | MOD_MIR_CLIPPING, false, 0.0f,
       true, 1},
      {"in the frame of a mirror object at the object's origin",
       MOD_MIR_AXIS_X | MOD_MIR_CLIPPING, true, 0.5f, false, 1},
      {"a mirror object's plane elsewhere", MOD_MIR_AXIS_X | MOD_MIR_CLIPPING, true, 0.0f, true,
       0},
  };
  for (short mode : select_modes) {
    for (const Row &row : rows) {
      SCOPED_TRACE(std::string(mode_name(mode)) + ", " + row.name);
      EditMeshFixture m;
      EditMesh *em = m.em;
      em->selectmode = mode;
      EditMeshVert *v[6];
      for (int i = 0; i < 6; i++) {
        // Vertices 0 to 2 lie on y = 0 and 3 to 5 on y = 1. The left quad is 0, 1, 4, 3, and its
        // edge on x = 0 joins 0 and 3.
        v[i] = m.vert(float(i % 3), float(i / 3), 0.0f);
      }
      EditMeshFace *left = EM_face_create(em, v[0], v[1], v[4], v[3], nullptr, nullptr);
      EM_face_create(em, v[1], v[2], v[5], v[4], nullptr, nullptr);
      EM_face_select_flag_set(left, 1);
      EM_selectmode_flush(em);

      Object ob{};
      Object mirror{};
      QVI_m4_identity(ob.obmat);
      QVI_m4_identity(mirror.obmat);
      // With a mirror object the plane stands at world x = 0.5. An object at 0.5 has it at its own
      // x = 0, where the edge lies. An object at 0 has it at its own x = 0.5, through the middle
      // of the quad, where no edge lies.
      ob.obmat[3][0] = row.object_x;
      mirror.obmat[3][0] = 0.5f;
      // Zeroed memory, so only the fields that matter here are filled in. The object lives on the
      // stack and merely links to the modifier, which is why the test frees the block itself.
      auto *mmd = MEM_calloc_struct<MirrorModifierData>("test mirror modifier");
      mmd->modifier.type = MODIFIER_TYPE_MIRROR;
      mmd->flag = row.flag;
      mmd->tolerance = 0.001f;
      mmd->mirror_ob = row.mirror_object ? &mirror : nullptr;
      QVI_list_push_back(&ob.modifiers, mmd);

      float nor[3];
      EM_extrude_by_flag(&ob, em, EM_SELECT, nor, 0);
      int faces_on_plane = 0;
      for (auto *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
        int uses = 0;
        for (int i = 0; i < sides(efa); i++) {
          // Counts corners on the two original vertices of the edge. A side grown from that edge
          // uses both. The moved quad uses their copies, and the sides next to it use one each, so
          // neither reaches 2.
          uses += corner(efa, i) == v[0] || corner(efa, i) == v[3];
        }
        faces_on_plane += uses == 2;
      }
      EXPECT_EQ(faces_on_plane, row.side_on_plane ? 1 : 0) << "the edge on x = 0";
      // All four edges of the left quad are border edges, including the one shared with the
      // unselected quad, so there are four sides before clipping.
      EXPECT_EQ(QVI_list_count(&em->faces), 2 + 4 - row.clipped_edges)
          << "the unselected quad, the moved one and the sides";
      EXPECT_TRUE(references_valid(em));
      MEM_free_block(mmd);
    }
  }
}

/* An edge on two clipping planes (the Z axis of a quarter model) counts once per plane; it is
 * still an inside edge, released with the old face, never left naming released ends. */
TEST(ExtrudeRegion, AnEdgeOnTwoClippingPlanesGoesWithTheOldFace)
{
  for (short mode : select_modes) {
    SCOPED_TRACE(mode_name(mode));
    EditMeshFixture m;
    EditMesh *em = m.em;
    em->selectmode = mode;
    // v0 to v3 is the edge on both planes. Of the region's other edges, v0 to a lies on x = 0, b
    // to v3 lies on y = 0, and a to b is shared with the unselected quad and lies on neither.
    EditMeshVert *v0 = m.vert(0, 0, 0), *a = m.vert(0, 1, 0), *b = m.vert(1, 0, 1);
    EditMeshVert *v3 = m.vert(0, 0, 1), *c = m.vert(1, 2, 0), *d = m.vert(2, 1, 1);
    EditMeshFace *region = EM_face_create(em, v0, a, b, v3, nullptr, nullptr);
    EM_face_create(em, a, c, d, b, nullptr, nullptr);
    EM_face_select_flag_set(region, 1);
    EM_selectmode_flush(em);

    Object ob{};
    QVI_m4_identity(ob.obmat);
    auto *mmd = MEM_calloc_struct<MirrorModifierData>("test mirror modifier");
    mmd->modifier.type = MODIFIER_TYPE_MIRROR;
    mmd->flag = MOD_MIR_AXIS_X | MOD_MIR_AXIS_Y | MOD_MIR_CLIPPING;
    mmd->tolerance = 0.001f;
    QVI_list_push_back(&ob.modifiers, mmd);

    float nor[3];
    EM_extrude_by_flag(&ob, em, EM_SELECT, nor, 0);
    // An edge left behind after its ends were released would fail here, as its ends are no longer
    // listed.
    EXPECT_TRUE(references_valid(em));
    /* Both ends may be released by now: compare addresses only. */
    int on_both_planes = 0;
    for (auto *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      on_both_planes += (eed->v1 == v0 && eed->v2 == v3) || (eed->v1 == v3 && eed->v2 == v0);
    }
    EXPECT_EQ(on_both_planes, 0) << "the edge on both planes";
    // Three of the four border edges are clipped, so a to b is the only one that grows a side.
    EXPECT_EQ(QVI_list_count(&em->faces), 3) << "the unselected quad, the moved one, one side";
    MEM_free_block(mmd);
  }
}

TEST(ExtrudeVerts, VertexModeExtrusionOfLooseGeometry)
{
  struct Row {
    const char *name;
    bool select_a, select_b, edge;
    char result;
    Counts after;
  };
  // A row without an edge starts from three loose vertices, one with an edge from two. The loose
  // edge therefore ends with 2 + 2 vertices, and with 4 edges: the original, its copy and the two
  // that join them.
  const Row rows[] = {
      {"nothing flagged", false, false, true, 0, {2, 1, 0}},
      {"one vertex gives a copy and an edge", true, false, false, 'g', {4, 1, 0}},
      {"one end of an edge", true, false, true, 'g', {3, 2, 0}},
      {"a loose edge gives a quad", true, true, true, 'g', {4, 4, 1}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EditMeshFixture m;
    EditMesh *em = m.em;
    em->selectmode = SCE_SELECT_VERTEX;
    EditMeshVert *a = m.vert(0, 0, 0), *b = m.vert(1, 0, 0);
    if (row.edge) {
      EM_edge_create(em, a, b, nullptr);
    }
    else {
      m.vert(5, 5, 5);
    }
    a->select = row.select_a ? EM_SELECT : 0;
    b->select = row.select_b ? EM_SELECT : 0;
    EM_selectmode_flush(em);
    float nor[3];
    EXPECT_EQ(EM_extrude_by_flag(nullptr, em, EM_SELECT, nor, 0), row.result);
    EXPECT_EQ(counts(em), row.after);
    // With nothing flagged there is no copy, and the last vertex is still b, already joined to a,
    // so the checks below would say nothing.
    if (row.result) {
      EXPECT_FALSE(a->select & EM_SELECT) << "the original hands its selection to the copy";
      EXPECT_EQ(selected_verts(em), int(row.select_a) + int(row.select_b));
      // When both ends are selected this also requires the copy of a, not that of b, to be the
      // last vertex in the list.
      EXPECT_NE(EM_edge_lookup(em, a, static_cast<EditMeshVert *>(em->verts.last)), nullptr)
          << "an edge joins the original and its copy";
    }
    EXPECT_TRUE(references_valid(em));
  }
}

TEST(ExtrudeIndividual, FacesEachGetTheirOwnWalls)
{
  EditMeshFixture m;
  EditMesh *em = m.em;
  EditMeshFace *a = m.quad(0), *b = m.quad(2);
  // Fills the gap between the two quads, so that the three faces share two edges and any merging
  // of walls along them would show in the counts.
  EditMeshFace *shared = EM_face_create(em, a->v2, b->v1, b->v4, a->v3, nullptr, nullptr);
  for (EditMeshFace *efa : {a, b, shared}) {
    EM_face_select_flag_set(efa, 1);
  }
  // Saved beforehand because the extrusion removes face a, after which it may not be read. Its
  // corners survive as the feet of the walls.
  EditMeshVert *const a_corners[4] = {a->v1, a->v2, a->v3, a->v4};
  EXPECT_EQ(EM_extrude_faces_individual(em), 'n');
  // Each face gets 4 vertices of its own, 4 copied edges and 4 joining ones, and is replaced by a
  // copy and 4 walls. The mesh began with 8 vertices and 10 edges, as the two shared edges count
  // once.
  EXPECT_EQ(counts(em), (Counts{8 + 12, 10 + 12 + 12, 3 * 5}));
  EXPECT_EQ(selected_verts(em), 12);
  EXPECT_EQ(EM_face_exists(em, a_corners[0], a_corners[1], a_corners[2], a_corners[3]), nullptr);
  EXPECT_TRUE(references_valid(em));
}

TEST(ExtrudeIndividual, OneFaceBecomesAnOpenBoxWoundOutwards)
{
  EditMeshFixture m;
  EditMesh *em = m.em;
  EditMeshFace *efa = m.quad(0);
  EM_face_select_flag_set(efa, 1);
  EM_extrude_faces_individual(em);
  const float up[3] = {0, 0, 1};
  // Gives the walls height, since flat ones have no normal to judge. The box is open below because
  // the original face is gone.
  EM_translate_by_flag(em, EM_SELECT, up);
  EXPECT_TRUE(winding_consistent(em));
  const float centre[3] = {0.5f, 0.5f, 0.5f};
  EXPECT_EQ(facing(em, centre), 1);
}

TEST(ExtrudeIndividual, EdgesMakeQuadsThatContinueTheirFace)
{
  struct Row {
    const char *name;
    bool whole_face;
    char result;
    int new_faces;
  };
  const Row rows[] = {
      {"one edge of an unselected face", false, 'g', 1},
      {"every edge of a selected face", true, 'n', 4},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EditMeshFixture m;
    EditMesh *em = m.em;
    em->selectmode = SCE_SELECT_VERTEX;
    EditMeshFace *efa = m.quad(0);
    if (row.whole_face) {
      EM_face_select_flag_set(efa, 1);
    }
    else {
      EM_edge_select_flag_set(efa->e2, 1);
    }
    float nor[3];
    EXPECT_EQ(EM_extrude_edges_individual(em, EM_SELECT, nor), row.result);
    // The original face stays in both rows, hence the 1.
    EXPECT_EQ(QVI_list_count(&em->faces), 1 + row.new_faces);
    EXPECT_EQ(selected_verts(em), row.whole_face ? 4 : 2);
    // Each new quad must run along the edge it grew from against the direction of the old face, or
    // that side would be counted twice.
    EXPECT_TRUE(winding_consistent(em));
    EXPECT_TRUE(references_valid(em));
  }
}

TEST(ExtrudeIndividual, VerticesGetACopyAndAnEdgeEach)
{
  EditMeshFixture m;
  EditMesh *em = m.em;
  EditMeshFace *efa = m.quad(0);
  efa->v1->select = efa->v3->select = EM_SELECT;
  EXPECT_EQ(EM_extrude_verts_individual(em, EM_SELECT), 'g');
  // The 4 vertices and 4 edges of the quad gain 2 of each, and no face is made.
  EXPECT_EQ(counts(em), (Counts{6, 6, 1}));
  EXPECT_EQ(selected_verts(em), 2);
  EXPECT_FALSE(efa->v1->select & EM_SELECT);
}

TEST(Duplicate, AnEdgeOfAnUnselectedFaceCopiesOnlyTheEdge)
{
  EditMeshFixture m;
  EditMesh *em = m.em;
  em->selectmode = SCE_SELECT_VERTEX;
  EditMeshFace *efa = m.quad(0);
  efa->v1->select = efa->v2->select = EM_SELECT;
  // Turns the two selected vertices into a selected edge, which is what makes the copy include an
  // edge and not just two loose points.
  EM_selectmode_flush(em);
  EM_duplicate_by_flag(em, EM_SELECT);
  EXPECT_EQ(counts(em), (Counts{6, 5, 1}));
  for (EditMeshVert *eve : {efa->v1, efa->v2}) {
    // Compares the whole field, so it fails both if the selection bit remains and if any other
    // mark is left.
    EXPECT_EQ(eve->select, EM_TEMP_MARK) << "the originals are deselected and marked";
  }
  EXPECT_EQ(efa->e1->select, EM_TEMP_MARK);
  EXPECT_EQ(selected_verts(em), 2);
  EXPECT_TRUE(references_valid(em));
}

TEST(Duplicate, FacesAreCopiedWithTheActiveFace)
{
  EditMeshFixture m;
  EditMesh *em = m.em;
  em->selectmode = SCE_SELECT_FACE;
  EditMeshFace *a = m.quad(0);
  m.quad(2);
  EM_face_select_flag_set(a, 1);
  EM_active_face_set(em, a);
  EM_duplicate_by_flag(em, EM_SELECT);
  // The two separate quads hold 8 vertices and 8 edges; the copy of one adds 4, 4 and 1.
  EXPECT_EQ(counts(em), (Counts{12, 12, 3}));
  ASSERT_NE(em->act_face, a);
  EXPECT_TRUE(em->act_face->select & EM_SELECT);
  EXPECT_FALSE(a->select & EM_SELECT);
  EXPECT_TRUE(references_valid(em));
}

TEST(Delete, FlaggedFacesGoWithWhatOnlyTheyUse)
{
  EditMeshFixture m;
  EditMesh *em = m.em;
  EditMeshFace *a = m.quad(0);
  EditMeshFace *b = EM_face_create(em, a->v2, m.vert(2, 0, 0), m.vert(2, 1, 0), a->v3, nullptr,
                                   nullptr);
  // Belongs to no face, so it goes by its own flag.
  EditMeshVert *loose = m.vert(9, 9, 9);
  loose->select = EM_SELECT;
  EM_face_select_flag_set(a, 1);
  EM_delete_by_flag(em, EM_SELECT);
  // Starts from 7 vertices, 7 edges and 2 faces. Face a takes its two outer vertices and three
  // unshared edges with it, and the loose vertex goes too. The shared edge was flagged along with
  // a but stays for b, which is why the loops below check that the flag is cleared.
  EXPECT_EQ(counts(em), (Counts{4, 4, 1}));
  EXPECT_EQ(em->faces.first, b);
  for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    EXPECT_FALSE(eve->select & EM_SELECT) << "kept elements lose the flag";
  }
  for (auto *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    EXPECT_FALSE(eed->select & EM_SELECT);
  }
  EXPECT_TRUE(references_valid(em));
}

TEST(MoveByFlag, RotationAboutACentreAndTranslationTouchOnlyFlagged)
{
  EditMeshFixture m;
  EditMeshVert *a = m.vert(2, 1, 0), *b = m.vert(5, 5, 5);
  a->select = EM_SELECT;
  float mat[3][3];
  const float z[3] = {0, 0, 1};
  QVI_axis_angle_to_m3(mat, z, float(M_PI / 2));
  const float centre[3] = {1, 1, 0};
  // The offset from the centre is (1, 0, 0) and turns to (0, 1, 0), giving (1, 2, 0). A turn the
  // other way would give y = 0.
  EM_rotate_by_flag(m.em, EM_SELECT, centre, mat);
  EXPECT_NEAR(a->co[0], 1.0f, 1e-6f);
  EXPECT_NEAR(a->co[1], 2.0f, 1e-6f) << "a quarter turn counter-clockwise about z";
  const float step[3] = {0, 0, 3};
  EM_translate_by_flag(m.em, EM_SELECT, step);
  EXPECT_NEAR(a->co[2], 3.0f, 1e-6f);
  // Exact comparison, because an unflagged vertex must not be touched at all, not even by
  // rounding.
  EXPECT_EQ(b->co[0], 5.0f);
  EXPECT_EQ(b->co[2], 5.0f);
}

TEST(EdgeDirections, FollowTheWindingOfSelectedFacesOrOfAllFaces)
{
  EditMeshFixture m;
  EditMesh *em = m.em;
  EditMeshFace *a = m.quad(0);
  for (auto *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    // The expected results are 0 and 1, so a 7 that remains shows an edge that was not written.
    eed->dir = 7;
    eed->mark2 = 0;
  }
  // Nothing is selected yet, so the directions come from all faces.
  em_edge_directions_from_faces(1, em);
  for (int i = 0; i < 4; i++) {
    EditMeshEdge *const e[4] = {a->e1, a->e2, a->e3, a->e4};
    // 0 means the edge's own v1 to v2 runs along the face's winding, 1 that it runs against it.
    EXPECT_EQ(e[i]->dir, e[i]->v1 == corner(a, i) ? 0 : 1) << "side " << i;
  }
  a->e1->dir = 7;
  a->e1->mark2 = 1;
  EM_face_select_flag_set(a, 1);
  em_edge_directions_from_faces(1, em);
  EXPECT_EQ(a->e1->dir, 7) << "mark2 at the limit is left alone for selected faces";
}

/* ---- Extrude to the mouse ---- */

class ExtrudeToMouse : public EditMeshContextTest
{
protected:
  void SetUp() override
  {
    // The base class must run first, as scene is used right after it.
    EditMeshContextTest::SetUp();
    scene->cursor[0] = 0.1f;
    scene->cursor[1] = -0.2f;
    scene->cursor[2] = 0.4f;
  }
  /* Rotated a third of a turn about z, scaled by 2 and moved. */
  void place_object()
  {
    float rot[3][3];
    const float z[3] = {0, 0, 1};
    QVI_axis_angle_to_m3(rot, z, float(M_PI / 3));
    // Scale and translation make the object's space differ from world space, so a mouse position
    // stored without conversion into the object's space would miss the pixel check.
    QVI_m3_scale(rot, 2.0f);
    QVI_m4_from_m3(obedit->obmat, rot);
    obedit->obmat[3][0] = 0.1f;
    obedit->obmat[3][1] = 0.2f;
    obedit->obmat[3][2] = 0.3f;
  }
  void expect_under_mouse(const EditMeshVert *eve, const wmEvent &event)
  {
    // Takes the vertex the opposite way to the operator, from object space to world to region
    // pixels. The tolerance is one pixel.
    float world[3];
    QVI_m4_transform_point_to(world, obedit->obmat, eve->co);
    float px[2];
    ED_view3d_project_float_region(&region, world, px);
    EXPECT_NEAR(px[0], float(event.region_x), 1.0f);
    EXPECT_NEAR(px[1], float(event.region_y), 1.0f);
  }
};

TEST_F(ExtrudeToMouse, NothingSelectedPutsAVertexUnderTheMouse)
{
  EditMesh *em = edit({{0, 0, 0}, {1, 0, 0}}, {});
  place_object();
  wmEvent event{};
  event.region_x = 150;
  event.region_y = 75;
  EXPECT_EQ(dupli_extrude_cursor_invoke(C, nullptr, &event), OPERATOR_FINISHED);
  EXPECT_TRUE(wm_notifier_is_queued(&wm, 0x105B0000u, obedit->data));
  // Fatal on failure, because the checks below take the last vertex to be the new one.
  ASSERT_EQ(QVI_list_count(&em->verts), 3);
  auto *made = static_cast<EditMeshVert *>(em->verts.last);
  EXPECT_TRUE(made->select & EM_SELECT);
  expect_under_mouse(made, event);
  // The pixel check leaves the depth open, since every point along the line of sight projects to
  // the same pixel. The cursor's z of 0.4 from SetUp settles it.
  float world[3];
  QVI_m4_transform_point_to(world, obedit->obmat, made->co);
  EXPECT_NEAR(world[2], 0.4f, 1e-5f) << "in the view plane through the 3D cursor";
}

TEST_F(ExtrudeToMouse, ASelectedVertexIsExtrudedToTheMouse)
{
  EditMesh *em = edit({{0, 0, 0}, {0.1f, 0, 0}}, {}, {{0, 1}});
  place_object();
  // Fetched before the invoke, while the selected end is still last in the list; afterwards the
  // new vertex takes that place.
  auto *tip = static_cast<EditMeshVert *>(em->verts.last);
  tip->select = EM_SELECT;
  EM_selectmode_flush(em);
  wmEvent event{};
  event.region_x = 40;
  event.region_y = 20;
  EXPECT_EQ(dupli_extrude_cursor_invoke(C, nullptr, &event), OPERATOR_FINISHED);
  ASSERT_EQ(QVI_list_count(&em->verts), 3);
  auto *made = static_cast<EditMeshVert *>(em->verts.last);
  EXPECT_TRUE(made->select & EM_SELECT);
  EXPECT_FALSE(tip->select & EM_SELECT);
  EXPECT_NE(EM_edge_lookup(em, tip, made), nullptr);
  expect_under_mouse(made, event);
}

TEST_F(ExtrudeToMouse, WithoutAViewItCancels)
{
  edit({{0, 0, 0}}, {});
  // Without a region the mouse position cannot be turned into a point in space.
  CTX_set_region(C, nullptr);
  wmEvent event{};
  EXPECT_EQ(dupli_extrude_cursor_invoke(C, nullptr, &event), OPERATOR_CANCELLED);
}

} // namespace
