/* Face selection of a painted mesh without the view: linking across seams, select all and its
 * toggle, the bounds of the selection, the copy of face flags to the evaluated mesh, the active
 * face's UV data of an edit mesh, and the 3D view's slots the mesh editor fills. */

#include "ED_mesh.h"
#include "EM_editmesh.h"
#include "editmesh_scene_fixture.h"
#include "paint_faces_fixture.h"

#include "ED_editmesh_index.h"
#include "ED_view3d.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_object_transform.h"
#include "view3d_select_area.h"

#include "customdata_types.h"

#include <string>

namespace
{

/* A row of four quads along x (faces 0..3, vertices 2i and 2i + 1 at x = i), the sides between
 * them the edges (2i, 2i + 1). */
class FaceSelect : public EditMeshSceneTest
{
protected:
  Object *ob = nullptr;
  Mesh *me = nullptr;

  void SetUp() override
  {
    EditMeshSceneTest::SetUp();
    std::vector<std::array<float, 3>> cos;
    // Four quads need five columns of vertices, hence `<=`. Face 1, for example, is 2, 4, 5, 3: it
    // shares side 2-3 with face 0 and side 4-5 with face 2.
    for (int i = 0; i <= 4; i++) {
      cos.push_back({float(i), 0.0f, 0.0f});
      cos.push_back({float(i), 1.0f, 0.0f});
    }
    std::vector<std::array<int, 4>> faces;
    for (int i = 0; i < 4; i++) {
      faces.push_back({2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1});
    }
    ob = mesh_object(cos, faces);
    me = static_cast<Mesh *>(ob->data);
    ASSERT_EQ(me->totface, 4);
  }

  void set_faces(const std::string &state) { paint_faces_set(me, state); }
  std::string selected() const { return paint_faces_selected(me); }
  // Accepts the edge in either direction, as its stored vertex order is not assumed. A missing
  // edge is reported as a failure; otherwise a case could run without the seam it is about.
  void mark_seam(int a, int b)
  {
    for (int i = 0; i < me->totedge; i++) {
      MEdge &med = me->medge[i];
      if ((med.v1 == a && med.v2 == b) || (med.v1 == b && med.v2 == a)) {
        med.flag |= ME_EDGE_SEAM;
        return;
      }
    }
    ADD_FAILURE() << "no edge " << a << "-" << b;
  }
};

TEST_F(FaceSelect, LinkingStopsAtSeamsAndSkipsHiddenFaces)
{
  struct Case {
    const char *what;
    const char *state;
    int seam_after; /* seam between faces seam_after and seam_after + 1, or -1 */
    int mode, start;
    const char *expected;
  };
  // In "...s" with a seam after face 1, mode 1 from face 0 finds faces 0 and 1 unselected and
  // selects them, and face 3 beyond the seam keeps its state: "1101". With "s..s" mode 2 grows
  // from both ends at once, so the seam in the middle separates nothing. With "b..." it has no
  // visible face to grow from, and the hidden bit is dropped too.
  const Case cases[] = {
      {"mode 0 reaches the whole row", "....", -1, 0, 0, "1111"},
      {"mode 0 stops at a seam", "....", 1, 0, 0, "1100"},
      {"mode 0 from beyond the seam", "s...", 1, 0, 3, "0011"},
      {"mode 0 drops the selection outside the linked part", "...s", 1, 0, 0, "1100"},
      {"a hidden face cuts the row", "..h.", -1, 0, 0, "1100"},
      {"hidden selected faces are deselected", "...b", -1, 0, 0, "1110"},
      {"mode 1 selects an unselected part", "...s", 1, 1, 0, "1101"},
      {"mode 1 deselects a partly selected part", "s.s.", 1, 1, 1, "0010"},
      {"mode 1 keeps the other side's state", ".sss", 0, 1, 1, "0000"},
      {"mode 2 grows the selection", ".s..", 2, 2, 0, "1110"},
      {"mode 2 from two sides of a seam", "s..s", 1, 2, 0, "1111"},
      {"mode 2 ignores hidden selected faces", "b...", -1, 2, 0, "0000"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one mesh, so the seam of the previous case has to go before the next is
    // marked.
    for (int i = 0; i < me->totedge; i++) {
      me->medge[i].flag &= short(~ME_EDGE_SEAM);
    }
    if (c.seam_after >= 0) {
      // The side between faces i and i + 1 is edge (2i + 2, 2i + 3): a seam after face 1 is edge
      // 4-5.
      mark_seam(2 * c.seam_after + 2, 2 * c.seam_after + 3);
    }
    set_faces(c.state);
    EXPECT_EQ(ED_facesel_linked_with_seams(me, c.mode, c.start), 1);
    EXPECT_EQ(selected(), c.expected);
  }
}

TEST_F(FaceSelect, LinkingNeverCrossesASeamEvenBesideASharedSide)
{
  /* Triangle 0 meets triangle 1 at the seam 1-2 and triangle 2 at the plain side 2-0: linking
   * from 1 stays there, linking from 0 takes 2 but never 1. */
  std::vector<std::array<float, 3>> cos = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}};
  // A closing 0 makes the entry a triangle. Vertex 0 is therefore placed first in the faces that
  // use it, where it can't be taken for that marker.
  Object *tri = mesh_object(cos, {{0, 1, 2, 0}, {1, 2, 4, 0}, {0, 2, 3, 0}});
  Mesh *m = static_cast<Mesh *>(tri->data);
  for (int i = 0; i < m->totedge; i++) {
    const MEdge &e = m->medge[i];
    if ((e.v1 == 1 && e.v2 == 2) || (e.v1 == 2 && e.v2 == 1)) {
      m->medge[i].flag |= ME_EDGE_SEAM;
    }
  }
  for (int i = 0; i < m->totface; i++) {
    m->mface[i].flag = 0;
  }
  // Triangles 1 and 2 touch at vertex 2 but have no side in common, so face 2 must stay unselected
  // as well: linking goes over sides, not corners.
  ASSERT_EQ(ED_facesel_linked_with_seams(m, 0, 1), 1);
  EXPECT_EQ(m->mface[0].flag & ME_FACE_SEL, 0) << "face 1 meets face 0 only at the seam";
  EXPECT_NE(m->mface[1].flag & ME_FACE_SEL, 0);
  EXPECT_EQ(m->mface[2].flag & ME_FACE_SEL, 0);
  // Mode 0 replaces the selection, so face 1, selected by the call above, has to lose its flag
  // again.
  ASSERT_EQ(ED_facesel_linked_with_seams(m, 0, 0), 1);
  EXPECT_NE(m->mface[2].flag & ME_FACE_SEL, 0) << "faces 0 and 2 share the side 2-0";
  EXPECT_EQ(m->mface[1].flag & ME_FACE_SEL, 0);
}

TEST_F(FaceSelect, LinkingRefusesAStartOutsideTheMesh)
{
  set_faces("s...");
  // Valid starts are 0 to 3, so these are the values just outside each end. A refused call returns
  // 0 and leaves the selection as it was.
  for (int start : {-1, 4}) {
    EXPECT_EQ(ED_facesel_linked_with_seams(me, 0, start), 0) << start;
  }
  EXPECT_EQ(selected(), "1000");
  // Mode 2 works from the selection, but a null mesh is still refused.
  EXPECT_EQ(ED_facesel_linked_with_seams(nullptr, 2, 0), 0);
}

TEST_F(FaceSelect, SelectAllActionsLeaveHiddenFacesAlone)
{
  struct Case {
    const char *state;
    int action;
    const char *expected;
  };
  // Action 0 toggles, 1 selects, 2 deselects and 3 inverts. Inverting "s.b." clears face 0, sets 1
  // and 3 and passes over hidden face 2, whose bit stays: "0111".
  const Case cases[] = {
      {"....", 0, "1111"}, /* toggle with nothing selected selects */
      {"s...", 0, "0000"}, /* toggle with a selected face deselects */
      {"b...", 0, "1111"}, /* a selected hidden face does not count and keeps its bit */
      {"h...", 1, "0111"},
      {"ss.b", 2, "0001"},
      {"s.b.", 3, "0111"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.state) + " action " + std::to_string(c.action));
    set_faces(c.state);
    ED_facesel_deselect_all(ob, c.action);
    EXPECT_EQ(selected(), c.expected);
  }
}

TEST_F(FaceSelect, BoundsCoverTheVisibleSelectedFacesInWorldSpace)
{
  ob->loc[1] = 10.0f;
  // Changing `loc` alone doesn't move the result; the transform has to be evaluated before the
  // world-space bounds can show the offset of 10.
  QKE_object_evaluate_transform(scene, ob);
  // Inverted start values stand for empty bounds: the first point taken in sets both ends.
  float min[3] = {1e9f, 1e9f, 1e9f}, max[3] = {-1e9f, -1e9f, -1e9f};
  set_faces(".b..");
  EXPECT_EQ(ED_facesel_minmax(ob, min, max), 0);
  // Faces 1 and 3 span x 1..2 and 3..4, so the bounds run from 1 to 4 across the unselected face
  // between them. In y the row's 0..1 becomes 10..11.
  set_faces(".s.s");
  ASSERT_EQ(ED_facesel_minmax(ob, min, max), 1);
  EXPECT_FLOAT_EQ(min[0], 1.0f);
  EXPECT_FLOAT_EQ(max[0], 4.0f);
  EXPECT_FLOAT_EQ(min[1], 10.0f);
  EXPECT_FLOAT_EQ(max[1], 11.0f);
}

TEST_F(FaceSelect, FlagsReachTheEvaluatedFacesTheyCameFrom)
{
  DerivedMesh *dm = CDDM_new(0, 0, 3);
  ASSERT_NE(dm, nullptr);
  // The origin layer names the source face of each evaluated face. The order is deliberately not
  // the mesh's own: evaluated face 0 comes from face 3 and face 1 from face 0, so copying flags by
  // position would fail.
  auto *orig = static_cast<int *>(dm->faceLayerArray(dm, CDOrigIndex));
  ASSERT_NE(orig, nullptr);
  orig[0] = 3;
  orig[1] = 0;
  orig[2] = -1; /* made by a modifier */
  MFace *faces = dm->faceArray(dm);
  // A flag that the flush has no reason to write, to show that the face without an origin is left
  // untouched.
  faces[2].flag = char(ME_FACE_SMOOTH);
  ob->derivedFinal = dm;
  set_faces("s..b");
  ED_facesel_flush_derived(ob);
  EXPECT_EQ(faces[0].flag, char(ME_FACE_SEL | ME_FACE_HIDE));
  EXPECT_EQ(faces[1].flag, char(ME_FACE_SEL));
  EXPECT_EQ(faces[2].flag, char(ME_FACE_SMOOTH));
  // Detached before the release, so the object is not left pointing at a freed mesh.
  ob->derivedFinal = nullptr;
  dm->freeOnRelease = 1;
  dm->release(dm);
}

TEST_F(FaceSelect, ActiveUVFaceComesWithItsColoursWhenThereAreAny)
{
  scene->obedit = ob;
  EM_editmesh_from_mesh(scene, ob);
  EditMesh *em = me->edit_mesh;
  ASSERT_NE(em, nullptr);
  em->act_face = nullptr;
  EditMeshFace *efa = nullptr;
  // An arbitrary non-null value that is never dereferenced. It proves that the call resets both
  // outputs even when it returns null.
  MCol *mcol = reinterpret_cast<MCol *>(&efa);
  EXPECT_EQ(EM_active_uv_face_get(em, &efa, &mcol, 1), nullptr) << "no UV layer";
  EXPECT_EQ(efa, nullptr);
  EXPECT_EQ(mcol, nullptr);

  EM_data_layer_add(em, &em->fdata, CDMTFace);
  // The second face is used because a lookup that merely took the head of the list would then
  // return the wrong one.
  auto *second = static_cast<EditMeshFace *>(em->faces.first)->next;
  EXPECT_EQ(EM_active_uv_face_get(em, &efa, &mcol, 0), nullptr) << "no active face";
  EM_face_select_flag_set(second, 1);
  MTFace *tf = EM_active_uv_face_get(em, &efa, &mcol, 1);
  EXPECT_EQ(efa, second) << "sloppy: the first selected face";
  EXPECT_EQ(tf, CustomData_block_active_element(&em->fdata, second->data, CDMTFace));
  EXPECT_EQ(mcol, nullptr) << "no colour layer";

  EM_data_layer_add(em, &em->fdata, CDMCol);
  // With an active face set, the strict lookup (last argument 0) succeeds, where it returned null
  // above with none.
  EM_active_face_set(em, second);
  ASSERT_NE(EM_active_uv_face_get(em, &efa, &mcol, 0), nullptr);
  EXPECT_EQ(mcol, CustomData_block_active_element(&em->fdata, second->data, CDMCol));
  // Both output pointers are optional; the UV data is still returned without them.
  EXPECT_NE(EM_active_uv_face_get(em, nullptr, nullptr, 0), nullptr);
  edit_mesh_free(ob);
  scene->obedit = nullptr;
}


} // namespace
