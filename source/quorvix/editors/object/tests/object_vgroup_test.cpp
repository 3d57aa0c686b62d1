/* Vertex groups: naming, the three weight modes, copying between objects, renumbering the group
 * numbers kept elsewhere, out-of-range vertex numbers, and the group operators' weight tools,
 * copy names, sorting and the lattice refusal. */

#include "object_data_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_deform.h"
#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QVI_editmesh_types.h"

#include "lattice_types.h"
#include "particle_types.h"
#include "physics_types.h"

namespace
{

using VertexGroups = ObjectDataFixture;

TEST_F(VertexGroups, NamesAreMadeUniqueAndTheNewGroupIsActive)
{
  // actdef counts from 1, so 2 is the second group, "Group.001", and 0 means that no group is
  // active. The lookup of "group" finds nothing and clears the active group instead of leaving it
  // at 1.
  Object *ob = mesh_object(1);
  ED_vgroup_new(ob);
  ED_vgroup_new(ob);
  EXPECT_EQ(group_names(ob), (std::vector<std::string>{"Group", "Group.001"}));
  EXPECT_EQ(ob->actdef, 2);
  ED_vgroup_activate_by_name(ob, "Group");
  EXPECT_EQ(ob->actdef, 1);
  ED_vgroup_activate_by_name(ob, "group");
  EXPECT_EQ(ob->actdef, 0) << "names compare byte for byte";
}

TEST_F(VertexGroups, WeightModes)
{
  struct Case {
    const char *name;
    float start; /* < 0: the vertex is not in the group */
    int mode;
    float weight;
    float expected; /* < 0: no entry afterwards */
  };
  // The sums are 0.5 + 0.7 = 1.2, cut to 1.0, and 0.5 - 0.5 = 0, which drops the entry instead of
  // storing a zero. Adding to a vertex without an entry stores 1.5 as given, so the cut at one
  // applies to a sum and not to a first weight.
  const Case cases[] = {
      {"add clamps at one", 0.5f, WEIGHT_ADD, 0.7f, 1.0f},
      {"subtract to zero removes", 0.5f, WEIGHT_SUBTRACT, 0.5f, -1.0f},
      {"subtract from nothing", -1.0f, WEIGHT_SUBTRACT, 0.5f, -1.0f},
      {"add to nothing keeps the value", -1.0f, WEIGHT_ADD, 1.5f, 1.5f},
      {"replace", 0.5f, WEIGHT_REPLACE, 0.25f, 0.25f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own object, so entries left by one case cannot change the next.
    Object *ob = mesh_object(2);
    bDeformGroup *g = ED_vgroup_new(ob);
    if (c.start >= 0.0f) {
      ASSERT_EQ(ED_vgroup_vertex_assign(ob, g, 1, c.start, WEIGHT_REPLACE), 0);
    }
    ED_vgroup_vertex_assign(ob, g, 1, c.weight, c.mode);
    // The record is read directly because ED_vgroup_vertex_weight gives 0 for a vertex without an
    // entry, which would not show whether the entry and its array are really gone.
    const MDeformVert &dv = static_cast<Mesh *>(ob->data)->dvert[1];
    if (c.expected < 0.0f) {
      EXPECT_EQ(dv.totweight, 0);
      EXPECT_EQ(dv.dw, nullptr) << "the only entry gone, the array goes too";
    }
    else {
      ASSERT_EQ(dv.totweight, 1);
      EXPECT_FLOAT_EQ(dv.dw[0].weight, c.expected);
      EXPECT_FLOAT_EQ(ED_vgroup_vertex_weight(ob, g, 1), c.expected);
    }
  }
}

TEST_F(VertexGroups, ForeignGroupsAndVertexNumbersOutOfRangeChangeNothing)
{
  Object *ob = mesh_object(3);
  Object *other = mesh_object(3);
  bDeformGroup *g = ED_vgroup_new(ob);
  bDeformGroup *foreign = ED_vgroup_new(other);
  // The two refusals differ in their result: a group from another object's list gives -1, while a
  // vertex number out of range gives 0 although nothing is stored.
  EXPECT_EQ(ED_vgroup_vertex_assign(ob, foreign, 0, 1.0f, WEIGHT_REPLACE), -1);
  // Vertex 2 is the last valid one. Its 0.5 is read again after the loop to show that the calls
  // with -1, 3 and 1000 did not touch a real record.
  ED_vgroup_vertex_assign(ob, g, 2, 0.5f, WEIGHT_REPLACE);
  /* Past either end: the array has 3 records. */
  for (int vertex : {-1, 3, 1000}) {
    SCOPED_TRACE(vertex);
    EXPECT_EQ(ED_vgroup_vertex_assign(ob, g, vertex, 1.0f, WEIGHT_REPLACE), 0);
    ED_vgroup_vertex_remove(ob, g, vertex);
    EXPECT_EQ(ED_vgroup_vertex_weight(ob, g, vertex), 0.0f);
  }
  EXPECT_FLOAT_EQ(ED_vgroup_vertex_weight(ob, g, 2), 0.5f);
  ED_vgroup_vertex_remove(ob, g, 2);
  EXPECT_EQ(ED_vgroup_vertex_weight(ob, g, 2), 0.0f);
}

TEST_F(VertexGroups, CopyingFewerGroupsClearsTheGoalGroupBeyondThem)
{
  Object *source = mesh_object(2);
  Object *target = mesh_object(2);
  for (int i = 0; i < 2; i++) {
    ED_vgroup_new_named(source, i ? "B" : "A");
  }
  // Four groups on the target against two on the source: the copy leaves numbers 1 and 2, so the
  // goal group number 3 set below names nothing afterwards and has to become 0.
  for (int i = 0; i < 4; i++) {
    ED_vgroup_new(target);
  }
  ED_vgroup_vertex_assign(source, group(source, 1), 0, 0.75f, WEIGHT_REPLACE);
  // The target needs weight records of its own before the copy. Both meshes then have two records,
  // which the copy requires, as the one-vertex object further down shows.
  ED_vgroup_weights_create(static_cast<ID *>(target->data));
  target->soft = static_cast<SoftBody *>(MEM_alloc_block_zeroed(sizeof(SoftBody), "test soft"));
  target->soft->vertgroup = 3;
  EXPECT_EQ(ED_vgroup_copy_array(target, source), 1);
  EXPECT_EQ(group_names(target), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(target->soft->vertgroup, 0);
  EXPECT_FLOAT_EQ(ED_vgroup_vertex_weight(target, group(target, 1), 0), 0.75f);
  // An object copied onto itself is refused with 0, the same result as for differing record
  // counts.
  EXPECT_EQ(ED_vgroup_copy_array(target, target), 0);
  Object *short_one = mesh_object(1);
  ED_vgroup_weights_create(static_cast<ID *>(short_one->data));
  EXPECT_EQ(ED_vgroup_copy_array(short_one, source), 0) << "record counts differ";
  // The test allocated this block itself, so it frees it here and clears the pointer, leaving no
  // dangling one on the object.
  MEM_free_block(target->soft);
  target->soft = nullptr;
}

TEST_F(VertexGroups, DeletingTheSecondOfFourRenumbersTheUsers)
{
  Object *ob = mesh_object(1);
  for (int i = 0; i < 4; i++) {
    ED_vgroup_new(ob);
  }
  auto *psys = static_cast<ParticleSystem *>(
      MEM_alloc_block_zeroed(sizeof(ParticleSystem), "test psys"));
  QVI_list_push_back(&ob->particlesystem, psys);
  // The slots hold group numbers counted from 1. Deleting number 2 keeps 1, turns 2 into 0 for no
  // group, and moves 3 to 2 and 4 to 3. The 9 lies above the four groups and also becomes 0.
  for (short i = 0; i < 4; i++) {
    psys->vgroup[i] = short(i + 1);
  }
  psys->vgroup[4] = 9; /* names no group: damaged */
  // Only the renumbering is called here. It takes the number of the deleted group counted from 1,
  // not its list index.
  ED_vgroup_remap_after_delete(ob, 2);
  EXPECT_EQ(std::vector<short>(psys->vgroup, psys->vgroup + 5),
            (std::vector<short>{1, 0, 2, 3, 0}));
  QVI_list_unlink(&ob->particlesystem, psys);
  MEM_free_block(psys);
}

/* Weights of one vertex per entry: group index and weight. */
void set_weights(Object *ob, int vertex, std::initializer_list<std::pair<int, float>> weights)
{
  // The index counts from 0, unlike actdef, which counts from 1. WEIGHT_REPLACE makes a second
  // call for the same vertex and group overwrite the first, and entries in groups not listed stay
  // as they are.
  for (const auto &[index, weight] : weights) {
    auto *g = static_cast<bDeformGroup *>(QVI_list_link_at(&ob->defbase, index));
    ED_vgroup_vertex_assign(ob, g, vertex, weight, WEIGHT_REPLACE);
  }
}

TEST_F(VertexGroups, LevelsAndNormalizeAll)
{
  Object *ob = mesh_object(3);
  for (int i = 0; i < 3; i++) {
    ED_vgroup_new(ob);
  }
  ob->actdef = 1;
  set_weights(ob, 0, {{0, 0.3f}});
  set_weights(ob, 1, {{0, 0.0f}});
  // The offset is added before the gain is applied: vertex 0 gives (0.3 + 0.5) * 2 = 1.6, cut to
  // 1, and vertex 1 gives (0 + 0.5) * 2 = 1. Vertex 1 proves the order, since gain first would
  // give 0 * 2 + 0.5 = 0.5.
  wmOperator *levels = op("OBJECT_OT_vertex_group_levels");
  RNA_float_set(levels->ptr, "offset", 0.5f);
  RNA_float_set(levels->ptr, "gain", 2.0f);
  EXPECT_EQ(exec(levels), OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(ED_vgroup_vertex_weight(ob, group(ob, 0), 0), 1.0f);
  EXPECT_FLOAT_EQ(ED_vgroup_vertex_weight(ob, group(ob, 0), 1), 1.0f);

  // The active group keeps 0.4, which leaves 0.6 for the other two. Their sum is 0.8, so each is
  // scaled by 0.6 / 0.8 = 0.75: 0.2 becomes 0.15 and 0.6 becomes 0.45, and the vertex totals 1.
  set_weights(ob, 2, {{0, 0.4f}, {1, 0.2f}, {2, 0.6f}});
  EXPECT_EQ(exec(op("OBJECT_OT_vertex_group_normalize_all")), OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(ED_vgroup_vertex_weight(ob, group(ob, 0), 2), 0.4f) << "the active is kept";
  EXPECT_FLOAT_EQ(ED_vgroup_vertex_weight(ob, group(ob, 1), 2), 0.15f);
  EXPECT_FLOAT_EQ(ED_vgroup_vertex_weight(ob, group(ob, 2), 2), 0.45f);
}

TEST_F(VertexGroups, InvertAndClean)
{
  Object *ob = mesh_object(2);
  ED_vgroup_new(ob);
  ED_vgroup_new(ob);
  ob->actdef = 1;
  // Only vertex 0 gets an entry. Inverting turns its 1 into 0, which removes it, while vertex 1
  // without an entry counts as 0 and ends at 1.
  set_weights(ob, 0, {{0, 1.0f}});
  EXPECT_EQ(exec(op("OBJECT_OT_vertex_group_invert")), OPERATOR_FINISHED);
  const Mesh *me = static_cast<Mesh *>(ob->data);
  EXPECT_EQ(me->dvert[0].totweight, 0) << "inverted to 0 and removed";
  EXPECT_FLOAT_EQ(ED_vgroup_vertex_weight(ob, group(ob, 0), 1), 1.0f) << "assigned, then inverted";

  set_weights(ob, 0, {{0, 0.005f}});
  wmOperator *clean = op("OBJECT_OT_vertex_group_clean");
  RNA_boolean_set(clean->ptr, "keep_single", 1);
  exec(clean);
  EXPECT_EQ(me->dvert[0].totweight, 1) << "its only entry is kept";
  // Vertex 0 now has 0.005 in the first group and 0.5 in the second. With two entries keep_single
  // no longer protects the small one, so cleaning leaves just the entry with def_nr 1, an index
  // counted from 0.
  set_weights(ob, 0, {{1, 0.5f}});
  exec(clean);
  EXPECT_EQ(me->dvert[0].totweight, 1);
  EXPECT_EQ(me->dvert[0].dw[0].def_nr, 1);
}

TEST_F(VertexGroups, CopiesOfTheActiveGroupAreNamedAfterIt)
{
  Object *ob = mesh_object(2);
  ED_vgroup_new_named(ob, "Bone");
  set_weights(ob, 1, {{0, 0.25f}});
  wmOperator *copy = op("OBJECT_OT_vertex_group_copy");
  ob->actdef = 1;
  exec(copy);
  EXPECT_EQ(ob->actdef, 2);
  EXPECT_FLOAT_EQ(ED_vgroup_vertex_weight(ob, group(ob, 1), 1), 0.25f);
  // A copy becomes the active group, as the 2 above shows, so the group to copy is set again
  // before each run. The runs copy Bone, Bone once more and then Bone_copy, and taken names are
  // avoided by a further "_copy" or by a number.
  ob->actdef = 1;
  exec(copy);
  ob->actdef = 2;
  exec(copy);
  EXPECT_EQ(group_names(ob),
            (std::vector<std::string>{"Bone", "Bone_copy", "Bone_copy_copy", "Bone_copy.001"}));
}

TEST_F(VertexGroups, CopyToLinkedReachesEveryUserOfTheDataAndNoOther)
{
  struct Case {
    const char *name;
    int users; /* objects sharing the active object's mesh besides it */
    int result;
  };
  const Case cases[] = {
      {"three users", 3, OPERATOR_FINISHED},
      {"no other user", 0, OPERATOR_CANCELLED},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Object *stray = mesh_object(2);
    ED_vgroup_new_named(stray, "Own");
    std::vector<Object *> users;
    for (int i = 0; i < c.users; i++) {
      users.push_back(active(OB_MESH));
    }
    Object *ob = mesh_object(2);
    ED_vgroup_new_named(ob, "A");
    ED_vgroup_new_named(ob, "B");
    ob->actdef = 1;
    for (Object *other : users) {
      // One user moves from the object's own mesh to the shared one, so the counts match the
      // pointers. The decrement has to come before the assignment, while other->data is still the
      // old mesh.
      QKE_id_user_decrement(static_cast<ID *>(other->data));
      other->data = ob->data;
      QKE_id_user_increment(static_cast<ID *>(ob->data));
    }
    DAG_sort_scene_bases(scene);
    // Recalc flags and queued notes from the setup are cleared, so whatever is found after the
    // operator ran was caused by it.
    for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      base->object->recalc = 0;
    }
    wm_notifier_queue_free(&wm);
    EXPECT_EQ(exec(op("OBJECT_OT_vertex_group_copy_to_linked")), c.result);
    for (Object *other : users) {
      EXPECT_EQ(group_names(other), (std::vector<std::string>{"A", "B"}));
      EXPECT_EQ(other->actdef, 1);
      EXPECT_TRUE(other->recalc & OB_RECALC_DATA);
      int notes = 0;
      for (auto *note = static_cast<wmNoticeEntry *>(wm.queue.first); note; note = note->next) {
        // Notes are matched by the object they refer to, so each linked object must have its own
        // two and cannot be covered by those of another.
        notes += note->reference == other ? 1 : 0;
      }
      EXPECT_EQ(notes, 2) << "drawing and geometry";
    }
    // The active object is tagged only when there was someone to copy to: with no other user the
    // operator cancels and leaves its flags clear.
    EXPECT_EQ(bool(ob->recalc & OB_RECALC_DATA), c.users > 0);
    EXPECT_EQ(group_names(stray), (std::vector<std::string>{"Own"}));
    EXPECT_FALSE(stray->recalc & OB_RECALC_DATA);
  }
}

TEST_F(VertexGroups, SortingIsByBytesAndRenumbersWeightsAndTheActiveGroup)
{
  Object *ob = mesh_object(1);
  // By byte value "B" (66) comes before "a" (97) and "b" (98). The first group, b, therefore lands
  // third: actdef goes from 1 to 3 and its weight is found under index 2.
  for (const char *name : {"b", "B", "a"}) {
    ED_vgroup_new_named(ob, name);
  }
  set_weights(ob, 0, {{0, 0.1f}});
  ob->actdef = 1; /* b */
  EXPECT_EQ(exec(op("OBJECT_OT_vertex_group_sort")), OPERATOR_FINISHED);
  EXPECT_EQ(group_names(ob), (std::vector<std::string>{"B", "a", "b"}));
  EXPECT_EQ(ob->actdef, 3);
  EXPECT_FLOAT_EQ(ED_vgroup_vertex_weight(ob, group(ob, 2), 0), 0.1f);

  wmOperator *move = op("OBJECT_OT_vertex_group_move");
  // Direction -1 on the last of three groups puts it first, and the other two keep their order
  // behind it. actdef follows the moved group from 3 to 1.
  RNA_enum_set(move->ptr, "direction", -1);
  EXPECT_EQ(exec(move), OPERATOR_FINISHED);
  EXPECT_EQ(group_names(ob), (std::vector<std::string>{"b", "B", "a"})) << "the last wraps to the start";
  EXPECT_EQ(ob->actdef, 1);
}

TEST_F(VertexGroups, SortAndMoveRefuseALatticeInEditMode)
{
  Object *ob = active(OB_LATTICE);
  ED_vgroup_new_named(ob, "b");
  ED_vgroup_new_named(ob, "a");
  Lattice *lt = static_cast<Lattice *>(ob->data);
  // A non-null editlatt is what marks the lattice as being edited. The copy lives on the stack, so
  // the pointer is cleared at the end of the test before the copy goes out of scope.
  Lattice edit = *lt;
  lt->editlatt = &edit;
  for (const char *idname : {"OBJECT_OT_vertex_group_sort", "OBJECT_OT_vertex_group_move"}) {
    SCOPED_TRACE(idname);
    // The list is emptied for each operator so that the exact comparison below sees one message
    // and not those of both.
    QKE_report_list_clear(&reports);
    EXPECT_EQ(exec(op(idname)), OPERATOR_CANCELLED);
    EXPECT_EQ(report_texts(), (std::vector<std::string>{"Editmode lattice isnt supported yet."}));
    EXPECT_EQ(group_names(ob), (std::vector<std::string>{"b", "a"}));
  }
  lt->editlatt = nullptr;
}

TEST_F(VertexGroups, RemovingTheActiveGroupInObjectModeKeepsTheOthersWeights)
{
  Object *ob = mesh_object(1);
  for (int i = 0; i < 3; i++) {
    ED_vgroup_new(ob);
  }
  // Each group has a different weight, so the test can tell which entry survived: removing the
  // second drops 0.2, and the 0.3 of the third is then found under index 1.
  set_weights(ob, 0, {{0, 0.1f}, {1, 0.2f}, {2, 0.3f}});
  ob->actdef = 2;
  EXPECT_EQ(exec(op("OBJECT_OT_vertex_group_remove")), OPERATOR_FINISHED);
  EXPECT_EQ(group_names(ob), (std::vector<std::string>{"Group", "Group.002"}));
  EXPECT_FLOAT_EQ(ED_vgroup_vertex_weight(ob, group(ob, 0), 0), 0.1f);
  EXPECT_FLOAT_EQ(ED_vgroup_vertex_weight(ob, group(ob, 1), 0), 0.3f) << "renumbered down";
  // With "all" set, the two remaining groups go together with the mesh's whole weight array, and
  // no group stays active.
  wmOperator *all = op("OBJECT_OT_vertex_group_remove");
  RNA_boolean_set(all->ptr, "all", 1);
  exec(all);
  EXPECT_TRUE(group_names(ob).empty());
  EXPECT_EQ(ob->actdef, 0);
  EXPECT_EQ(static_cast<Mesh *>(ob->data)->dvert, nullptr);
}

TEST_F(VertexGroups, BlendTakesTheMeanOfTheUnselectedNeighbours)
{
  Object *ob = mesh_object(3, true);
  ED_vgroup_new(ob);
  // Vertex 1 has two neighbours, of which only vertex 0 has a weight. The missing entry counts as
  // 0 but still counts in the division: (1 + 0) / 2 = 0.5.
  set_weights(ob, 0, {{0, 1.0f}});
  ED_object_editmode_enter(C, 0);
  Mesh *me = static_cast<Mesh *>(ob->data);
  ASSERT_NE(me->edit_mesh, nullptr);
  // i follows the edit vertices in list order, so just the middle vertex is selected and the two
  // others serve as its sources.
  int i = 0;
  for (auto *eve = static_cast<EditMeshVert *>(me->edit_mesh->verts.first); eve;
       eve = eve->next, i++) {
    eve->select = i == 1 ? EM_SELECT : 0;
  }
  EXPECT_EQ(exec(op("OBJECT_OT_vertex_group_blend")), OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(ED_vgroup_vertex_weight(ob, group(ob, 0), 1), 0.5f)
      << "one neighbour weighs 1, the other has no entry";
  EXPECT_FLOAT_EQ(ED_vgroup_vertex_weight(ob, group(ob, 0), 0), 1.0f);
  ED_object_editmode_leave(C, EM_FREEDATA);
}

/* Two vertices mirrored across x = 0 with the groups Arm.L and Arm.R: only one side selected,
 * it takes the other side's weights under the flipped group. */
TEST_F(VertexGroups, MirrorCopiesOntoTheSelectedSideWithFlippedGroups)
{
  Object *ob = mesh_object(2);
  Mesh *me = static_cast<Mesh *>(ob->data);
  me->mvert[0].co[0] = 1.0f;
  me->mvert[1].co[0] = -1.0f;
  ED_vgroup_new_named(ob, "Arm.L");
  ED_vgroup_new_named(ob, "Arm.R");
  // Both vertices start with weights in Arm.L only. The selected vertex 0 takes the 0.8 of vertex
  // 1 under Arm.R and loses its own 0.3 in Arm.L, so its old weights are replaced and not merged.
  set_weights(ob, 0, {{0, 0.3f}});
  set_weights(ob, 1, {{0, 0.8f}});
  ED_object_editmode_enter(C, 0);
  ASSERT_NE(me->edit_mesh, nullptr);
  auto *first = static_cast<EditMeshVert *>(me->edit_mesh->verts.first);
  first->select = EM_SELECT;
  first->next->select = 0;
  EXPECT_EQ(exec(op("OBJECT_OT_vertex_group_mirror")), OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(ED_vgroup_vertex_weight(ob, group(ob, 1), 0), 0.8f) << "Arm.L of the other side";
  EXPECT_EQ(ED_vgroup_vertex_weight(ob, group(ob, 0), 0), 0.0f);
  EXPECT_FLOAT_EQ(ED_vgroup_vertex_weight(ob, group(ob, 0), 1), 0.8f) << "the source is kept";
  ED_object_editmode_leave(C, EM_FREEDATA);
}

} // namespace
