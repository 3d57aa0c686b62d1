/* Separating the selection, materials and loose parts into new objects, and joining meshes into
 * the active one or into its shape keys. */

#include "mesh_objects_fixture.h"
#include "editmesh_quad_grid.h"
#include "qv_test_address_space_limit.h"

#include "MEM_guardedalloc.h"
#include "QKE_key.h"
#include "QKE_material.h"
#include "meshdata_types.h"
#include "deform_types.h"
#include "QVI_string.h"
#include "QVI_listbase.h"
#include "QKE_mesh.h"
#include "QKE_customdata.h"

#include "key_types.h"
#include "material_types.h"

#include <algorithm>

namespace
{

// The list stores untyped pointers, so nothing checks that T is the element's real type; the
// caller must name the right one. An empty list gives null.
template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

/* count separate quads, quad i at x offset 10 i. */
void islands(int count, std::vector<std::array<float, 3>> &cos,
             std::vector<std::array<int, 4>> &faces)
{
  // Quads are appended and the vectors are not cleared. Neighbouring quads share no vertex, so
  // each one is a loose part of its own.
  for (int i = 0; i < count; i++) {
    const float x = 10.0f * float(i);
    // Read before the insert, so v is the index of this quad's first corner. With empty vectors at
    // the start, quad 2 gets v = 8, corners 8 to 11 and x from 20 to 21.
    const int v = int(cos.size());
    cos.insert(cos.end(), {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}});
    faces.push_back({v, v + 1, v + 2, v + 3});
  }
}

float min_x(Mesh *me)
{
  // A mesh without vertices returns this start value. Coordinates are the mesh's own; the object's
  // matrix is not applied.
  float x = 1e30f;
  for (int i = 0; i < me->totvert; i++) {
    x = std::min(x, me->mvert[i].co[0]);
  }
  return x;
}

class SeparateJoin : public MeshObjectsTest
{
protected:
  // Runs the operator with its type property set and returns the operator's status. The tests
  // below use 0 for the selection, 1 for materials and 2 for loose parts.
  int separate(int type)
  {
    return run("MESH_OT_separate", [&](PointerRNA *ptr) { RNA_enum_set(ptr, "type", type); });
  }
  /* The mesh objects other than ob. */
  std::vector<Object *> others(Object *ob) const
  {
    std::vector<Object *> out = mesh_objects();
    // std::remove keeps the remaining objects in the order mesh_objects() gave them, and the loose
    // parts test relies on that order.
    out.erase(std::remove(out.begin(), out.end(), ob), out.end());
    return out;
  }
  /* Material slots for a mesh object and its data, all empty. */
  static void give_slots(Object *ob, int count)
  {
    // The object's two arrays and the mesh's one must be as long as the totcol both of them store,
    // so all are set together. The old pointers are overwritten without being freed, so call this
    // only on an object that has no slots yet.
    Mesh *me = mesh_of(ob);
    ob->mat = MEM_calloc_array<Material *>(size_t(count), "test obmat");
    ob->matbits = MEM_calloc_array<char>(size_t(count), "test matbits");
    me->mat = MEM_calloc_array<Material *>(size_t(count), "test memat");
    ob->totcol = me->totcol = short(count);
  }
};

TEST_F(SeparateJoin, OneCubeFaceLeavesAHoledCubeAndAnObjectOfOneFace)
{
  Object *ob = add_mesh(cube_verts, cube_faces, true);
  EditMesh *em = enter_edit(ob);
  EM_flag_clear_all(em, EM_SELECT);
  EM_face_select_flag_set(first<EditMeshFace>(em->faces), 1);

  ASSERT_EQ(separate(0), OPERATOR_FINISHED);
  // No vertex or edge leaves the cube with the face: each edge of a cube borders two faces, so the
  // separated face's 4 corners and 4 edges are still used by its neighbours. The new object gets
  // its own 4 and 4, and only the face count drops, from 6 to 5.
  EXPECT_EQ(em->totvert, 8);
  EXPECT_EQ(em->totedge, 12);
  EXPECT_EQ(em->totface, 5);
  const std::vector<Object *> made = others(ob);
  ASSERT_EQ(made.size(), 1u);
  Mesh *piece = mesh_of(made[0]);
  EXPECT_NE(piece, mesh_of(ob));
  EXPECT_EQ(piece->totvert, 4);
  EXPECT_EQ(piece->totedge, 4);
  EXPECT_EQ(piece->totface, 1);
  EXPECT_EQ(piece->edit_mesh, nullptr);
  // The first face in the list is the cube's bottom, so all corners of the piece must lie at z =
  // -1. This shows that the selected face was the one that moved.
  for (int i = 0; i < piece->totvert; i++) {
    EXPECT_FLOAT_EQ(piece->mvert[i].co[2], -1.0f);
  }
  Base *base = QKE_scene_find_base(made[0], scene);
  ASSERT_NE(base, nullptr);
  EXPECT_FALSE(base->flag & BA_SELECT);
  // Old and new object each own their mesh alone. A count of 2 would mean that the mesh data were
  // still shared or that a user was not released.
  EXPECT_EQ(mesh_of(ob)->id.us, 1);
  EXPECT_EQ(piece->id.us, 1);

  /* The edge hash still finds every edge that stayed. */
  for (auto *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    EXPECT_EQ(EM_edge_lookup(em, eed->v1, eed->v2), eed);
  }
}

/* Short of memory for the new object's stored arrays, the separated part was lost: it had left
 * the edit mesh, and its own edit mesh was freed after a write-back that left nothing. Now it
 * goes back into the edit mesh, every edge still found, and the separate is refused. In a child
 * with the address space limited and small room kept: the records fit, the arrays do not. */
TEST_F(SeparateJoin, ShortOfMemoryForTheNewMeshTheSeparatedPartStays)
{
  const auto [cos, faces] = quad_grid(100, [](int, int) { return 0; });
  Object *ob = add_mesh(cos, faces, true);
  EditMesh *em = enter_edit(ob);
  EM_flag_set_all(em, EM_SELECT);
  // Taken before the separate is tried, so the checks below can tell whether the whole part came
  // back.
  const int counts[3] = {em->totvert, em->totedge, em->totface};
  qv_test::run_with_limited_address_space("separate", [&](const std::string &) {
    // The result is empty when the call could not be carried out, which counts as a failure below.
    // Otherwise it holds the function's return value and what was written to standard error.
    const auto separated = qv_test::run_with_small_room_kept(
        128, [&] { return mesh_separate_selected(scene, QKE_scene_find_base(ob, scene)); });
    if (!separated) {
      return 1;
    }
    int failures = 0;
    if (separated->result ||
        separated->said.find("out of memory for the stored arrays") == std::string::npos) {
      fprintf(stderr, "separated %d, standard error: %s\n", separated->result,
              separated->said.c_str());
      failures++;
    }
    // The stored totals and the real list lengths are compared separately, because elements could
    // be linked back without the totals being raised, or the totals restored without the elements.
    if (em->totvert != counts[0] || em->totedge != counts[1] || em->totface != counts[2] ||
        QVI_list_count(&em->verts) != counts[0] || QVI_list_count(&em->edges) != counts[1] ||
        QVI_list_count(&em->faces) != counts[2]) {
      fprintf(stderr, "the edit mesh has %d vertices, %d edges, %d faces\n", em->totvert,
              em->totedge, em->totface);
      failures++;
    }
    for (auto *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      if (EM_edge_lookup(em, eed->v1, eed->v2) != eed) {
        fprintf(stderr, "an edge is not found by its ends\n");
        failures++;
        break;
      }
    }
    return failures;
  });
}

/* The new object is a copy of the old one through the kernel's object copy, which takes the
 * vertex groups along: the weights it carries name groups that exist. */
TEST_F(SeparateJoin, TheNewObjectKeepsTheVertexGroupsItsWeightsName)
{
  Object *ob = add_mesh(cube_verts, cube_faces, true);
  for (const char *name : {"A", "B"}) {
    auto *dg = MEM_calloc_struct<bDeformGroup>("bDeformGroup");
    QVI_str_copy_bounded(dg->name, name, sizeof(dg->name));
    QVI_list_push_back(&ob->defbase, dg);
  }
  // Two groups exist by now, A at index 0 and B at index 1.
  ob->actdef = 2;
  Mesh *me = mesh_of(ob);
  // The layer starts zeroed, so each vertex has no weights until the loop gives it an array of its
  // own. This has to happen before edit mode is entered, so that the edit mesh is built from a
  // mesh that already has weights.
  auto *dverts = static_cast<MDeformVert *>(CustomData_add_layer_of_type(
      &me->vdata, CDMDeformVert, CD_ZEROED, nullptr, me->totvert));
  ASSERT_NE(dverts, nullptr);
  for (int i = 0; i < me->totvert; i++) {
    dverts[i].dw = MEM_calloc_array<MDeformWeight>(1, "deformWeight");
    // Index 1 is group B. It is valid only where at least two groups exist, so a new object with
    // fewer groups would carry weights that name nothing.
    dverts[i].dw[0].def_nr = 1;
    dverts[i].dw[0].weight = 0.5f;
    dverts[i].totweight = 1;
  }
  // The layer was added behind the mesh's direct pointers, such as dvert, which must be set again
  // before anything reads the weights through them.
  QKE_mesh_refresh_layer_pointers(me);
  EditMesh *em = enter_edit(ob);
  EM_flag_clear_all(em, EM_SELECT);
  EM_face_select_flag_set(first<EditMeshFace>(em->faces), 1);

  ASSERT_EQ(separate(0), OPERATOR_FINISHED);
  const std::vector<Object *> made = others(ob);
  ASSERT_EQ(made.size(), 1u);
  ASSERT_EQ(QVI_list_count(&made[0]->defbase), 2);
  EXPECT_STREQ(first<bDeformGroup>(made[0]->defbase)->name, "A");
  EXPECT_STREQ(first<bDeformGroup>(made[0]->defbase)->next->name, "B");
  Mesh *piece = mesh_of(made[0]);
  ASSERT_NE(piece->dvert, nullptr);
  for (int i = 0; i < piece->totvert; i++) {
    ASSERT_EQ(piece->dvert[i].totweight, 1);
    EXPECT_EQ(piece->dvert[i].dw[0].def_nr, 1);
  }
}

TEST_F(SeparateJoin, RefusedWithoutSelectionOrWithShapeKeys)
{
  Object *ob = add_mesh(cube_verts, cube_faces, true);
  EditMesh *em = enter_edit(ob);
  EM_flag_clear_all(em, EM_SELECT);
  EXPECT_EQ(separate(0), OPERATOR_CANCELLED);

  // With everything selected, the missing selection can no longer be why type 0 is refused, which
  // leaves the shape key as the reason.
  EM_flag_set_all(em, EM_SELECT);
  Mesh *me = mesh_of(ob);
  me->key = QKE_key_create_for_id(&me->id);
  for (int type : {0, 2}) {
    EXPECT_EQ(separate(type), OPERATOR_CANCELLED) << type;
  }
  EXPECT_TRUE(others(ob).empty());
  EXPECT_EQ(em->totvert, 8);
}

TEST_F(SeparateJoin, LoosePartsOfThreeIslandsMakeTwoObjectsFirstVertexIslandFirst)
{
  std::vector<std::array<float, 3>> cos;
  std::vector<std::array<int, 4>> faces;
  islands(3, cos, faces);
  Object *ob = add_mesh(cos, faces, true);
  EditMesh *em = enter_edit(ob);

  // The islands at x = 0 and x = 10 are moved out in turn, and the last one, at x = 20, stays in
  // the edit mesh. The original object therefore keeps one part and is never emptied.
  ASSERT_EQ(separate(2), OPERATOR_FINISHED);
  EXPECT_EQ(em->totvert, 4);
  EXPECT_EQ(em->totface, 1);
  EXPECT_FLOAT_EQ(first<EditMeshVert>(em->verts)->co[0], 20.0f);
  /* Objects sort by name, and the copies are numbered in the order they were made. */
  const std::vector<Object *> made = others(ob);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_FLOAT_EQ(min_x(mesh_of(made[0])), 0.0f);
  EXPECT_FLOAT_EQ(min_x(mesh_of(made[1])), 10.0f);
  for (Object *o : made) {
    EXPECT_EQ(mesh_of(o)->totvert, 4);
    EXPECT_EQ(mesh_of(o)->totface, 1);
  }
}

TEST_F(SeparateJoin, ByMaterialSplitsEveryNumberAboveZeroEvenPastTwoHundredFiftyFive)
{
  /* One face per material number, slot 0 included; 258 slots. */
  constexpr int slots = 258;
  std::vector<std::array<float, 3>> cos;
  std::vector<std::array<int, 4>> faces;
  islands(slots, cos, faces);
  Object *ob = add_mesh(cos, faces, true);
  give_slots(ob, slots);
  Mesh *me = mesh_of(ob);
  for (int i = 0; i < me->totface; i++) {
    // Numbers run from 0 to 257. Held in an unsigned byte, 256 and 257 would wrap to 0 and 1, and
    // face 256 would stay behind with face 0 instead of getting an object of its own.
    me->mface[i].mat_nr = short(i);
  }
  EditMesh *em = enter_edit(ob);

  ASSERT_EQ(separate(1), OPERATOR_FINISHED);
  EXPECT_EQ(em->totface, 1);
  EXPECT_EQ(first<EditMeshFace>(em->faces)->mat_nr, 0);
  EXPECT_EQ(others(ob).size(), size_t(slots - 1));
}

TEST_F(SeparateJoin, ByMaterialStopsAtTheFirstNumberWithoutFaces)
{
  std::vector<std::array<float, 3>> cos;
  std::vector<std::array<int, 4>> faces;
  islands(3, cos, faces);
  Object *ob = add_mesh(cos, faces, true);
  give_slots(ob, 4);
  Mesh *me = mesh_of(ob);
  // Number 1 is split off into one object. Number 2 has no faces, so the work stops there and the
  // faces numbered 0 and 3 stay, which gives the 2 faces expected below. A cancelled result
  // therefore does not mean that nothing changed.
  const short numbers[] = {0, 1, 3};
  for (int i = 0; i < 3; i++) {
    me->mface[i].mat_nr = numbers[i];
  }
  EditMesh *em = enter_edit(ob);

  EXPECT_EQ(separate(1), OPERATOR_CANCELLED);
  EXPECT_EQ(others(ob).size(), 1u);
  EXPECT_EQ(em->totface, 2);
}

TEST_F(SeparateJoin, JoinMovesVerticesIntoTheActiveSpaceAndSharesMaterialSlots)
{
  Object *active = add_mesh(cube_verts, cube_faces, true);
  Object *other = add_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}, false);
  Material *shared = QKE_material_add("Shared");
  Material *own = QKE_material_add("Own");
  QKE_object_material_assign(active, shared, 1);
  QKE_object_material_assign(other, own, 1);
  QKE_object_material_assign(other, shared, 2);
  // Slots are assigned counting from 1, but mat_nr counts from 0, so 1 here means the second slot,
  // the shared material.
  mesh_of(other)->mface[0].mat_nr = 1;
  // The matrices are written directly, with the translation in row 3. A quad corner at x = 0 lies
  // at 5 in the world and at 5 - 1 = 4 in the active object's space; one at x = 1 ends up at 5.
  QVI_m4_identity(active->obmat);
  active->obmat[3][0] = 1.0f;
  QVI_m4_identity(other->obmat);
  other->obmat[3][0] = 5.0f;

  ASSERT_EQ(ED_mesh_join(C, &reports), OPERATOR_FINISHED);
  EXPECT_EQ(others(active).size(), 0u);
  EXPECT_EQ(QKE_scene_find_base(other, scene), nullptr);
  Mesh *me = mesh_of(active);
  EXPECT_EQ(scene->obedit, nullptr);
  EXPECT_EQ(me->edit_mesh, nullptr);
  ASSERT_EQ(me->totvert, 12);
  EXPECT_EQ(me->totface, 7);
  /* The quad lay at z = 0, four units right of the cube's centre. */
  std::vector<float> quad_x;
  for (int i = 0; i < me->totvert; i++) {
    // The cube's corners lie at z = -1 and 1, so z = 0 picks out the quad alone. The exact
    // comparison holds because the offsets are whole numbers that floats store exactly.
    if (me->mvert[i].co[2] == 0.0f) {
      quad_x.push_back(me->mvert[i].co[0]);
    }
  }
  std::sort(quad_x.begin(), quad_x.end());
  EXPECT_EQ(quad_x, (std::vector<float>{4, 4, 5, 5}));
  // Two slots rather than three: the shared material is matched to the slot the active object
  // already has, and only the other one is appended.
  ASSERT_EQ(me->totcol, 2);
  EXPECT_EQ(me->mat[0], shared);
  EXPECT_EQ(me->mat[1], own);
  EXPECT_EQ(active->totcol, 2);
  /* The joined quad used the shared material in its second slot. */
  int shared_faces = 0;
  // Each comparison adds 0 or 1. Six cube faces and the quad make 7; had the quad kept its old
  // number 1, it would now show the wrong material and the sum would be 6.
  for (int i = 0; i < me->totface; i++) {
    shared_faces += me->mface[i].mat_nr == 0;
  }
  EXPECT_EQ(shared_faces, 7);
}

TEST_F(SeparateJoin, JoinRefusesInEditModeAndWithNothingToAdd)
{
  Object *active = add_mesh(cube_verts, cube_faces, true);
  EXPECT_EQ(ED_mesh_join(C, &reports), OPERATOR_CANCELLED) << "nothing else selected";
  // A second mesh now exists to join, so the refusal that follows comes from edit mode and not
  // from a lack of meshes.
  add_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2, 0}}, false);
  enter_edit(active);
  EXPECT_EQ(ED_mesh_join(C, &reports), OPERATOR_CANCELLED) << "in edit mode";
  EXPECT_EQ(mesh_objects().size(), 2u);
}

TEST_F(SeparateJoin, JoinAsShapesReportsWhyNothingCouldJoin)
{
  add_mesh(cube_verts, cube_faces, true);
  Object *other = add_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2, 0}}, false);
  struct Case {
    const char *what;
    bool other_selected;
    const char *report;
  };
  for (const Case &c :
       {Case{"a different count selected", true,
             "Selected meshes must have equal numbers of vertices."},
        Case{"nothing else selected", false,
             "No additional selected meshes with equal vertex count to join."}}) {
    Base *base = QKE_scene_find_base(other, scene);
    // The flag is set or cleared explicitly in both cases, so neither depends on how add_mesh or
    // the previous case left the selection.
    base->flag = c.other_selected ? (base->flag | BA_SELECT) : (base->flag & ~BA_SELECT);
    EXPECT_EQ(ED_mesh_join_shapes(C, &reports), OPERATOR_CANCELLED) << c.what;
    EXPECT_EQ(last_report(), c.report) << c.what;
    // Cleared after each case so that the next one cannot pass or fail on a report left by this
    // one.
    QKE_report_list_clear(&reports);
  }
  // A refused join must not leave a key block set on the active mesh, not even one holding just
  // the basis.
  EXPECT_EQ(mesh_of(scene->basact->object)->key, nullptr);
}

TEST_F(SeparateJoin, JoinAsShapesAddsABasisAndAKeyNamedAfterEachEqualMesh)
{
  Object *active = add_mesh(cube_verts, cube_faces, true);
  std::vector<std::array<float, 3>> moved = cube_verts;
  for (auto &co : moved) {
    co[2] += 3.0f;
  }
  Object *other = add_mesh(moved, cube_faces, false);

  ASSERT_EQ(ED_mesh_join_shapes(C, &reports), OPERATOR_FINISHED);
  Key *key = mesh_of(active)->key;
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->type, KEY_RELATIVE);
  // Asserted before basis->next is followed, since the shape is read from the second block.
  ASSERT_EQ(QVI_list_count(&key->block), 2);
  auto *basis = first<KeyBlock>(key->block);
  KeyBlock *shape = basis->next;
  // The block is named after the object's name without its first two characters, the type code
  // that starts each ID name.
  EXPECT_STREQ(shape->name, other->id.name + 2);
  ASSERT_EQ(shape->totelem, 8);
  const auto *cos = static_cast<const float(*)[3]>(shape->data);
  const auto *base_cos = static_cast<const float(*)[3]>(basis->data);
  // Vertex 7 is at z = 1 in the cube and 1 + 3 = 4 in the moved copy. The shape must hold the
  // other mesh's positions while the basis keeps the active one's.
  EXPECT_FLOAT_EQ(cos[7][2], 4.0f);
  EXPECT_FLOAT_EQ(base_cos[7][2], 1.0f);
  // Unlike a plain join, joining as shapes leaves the other object in place.
  EXPECT_EQ(mesh_objects().size(), 2u);
}

} // namespace
