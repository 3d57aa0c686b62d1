/* The modifier stack commands: the single-instance rule, where a modifier needing the original
 * data lands, the move rules, applying (data, shape, refusals), the type clean-ups on removal,
 * the Mesh Deform unbind, the multires operators short of memory and the external displacement
 * path. */

#include "object_data_fixture.h"

#include "MOD_modifiertypes.h"
#include "QKE_key.h"
#include "QKE_mesh.h"
#include "QKE_modifier.h"
#include "QKE_report.h"
#include "QKE_scene.h"

#include "key_types.h"
#include "modifier_types.h"
#include "physics_types.h"
#include "qv_test_address_space_limit.h"

#include <algorithm>
#include <cstdlib>

namespace
{

// Every test starts with the modifier type table filled. Modifiers are added through the editor's
// own create function with the fixture's report list, so a refused add can be read back with
// report_texts().
class ModifierStack : public ObjectDataFixture
{
protected:
  void SetUp() override
  {
    ObjectDataFixture::SetUp();
    QKE_modifier_types_fill();
  }
  // The types from first to last, which is also the order of evaluation.
  std::vector<int> stack(Object *ob)
  {
    std::vector<int> types;
    for (auto *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
      types.push_back(md->type);
    }
    return types;
  }
  // Without a name the modifier is called after its type, as in "Cast". A refusal returns null and
  // leaves its reason in reports.
  ModifierData *add(Object *ob, int type)
  {
    return ED_object_modifier_create(&reports, scene, ob, nullptr, type);
  }
  /* The active mesh object of n x n quads in the z = 0 plane, with their edges. */
  Object *grid_object(int n)
  {
    // n quads along a side need n + 1 vertices, so n = 100 gives 10201 vertices and 10000 faces.
    Object *ob = mesh_object((n + 1) * (n + 1));
    Mesh *me = static_cast<Mesh *>(ob->data);
    for (int i = 0; i < me->totvert; i++) {
      // The vertices run row by row: with n = 2, vertex 5 is in column 5 % 3 = 2 and row 5 / 3 =
      // 1.
      me->mvert[i].co[0] = float(i % (n + 1));
      me->mvert[i].co[1] = float(i / (n + 1));
    }
    // The count is set first because the face layer is allocated with it.
    me->totface = n * n;
    auto *mface = static_cast<MFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface));
    for (int y = 0; y < n; y++) {
      for (int x = 0; x < n; x++) {
        // a is the corner with the lowest x and y, and the others follow around the quad. With n =
        // 2, x = 1 and y = 0 the corners are 1, 2, 5 and 4.
        const unsigned a = unsigned(y * (n + 1) + x);
        mface[y * n + x] = {};
        mface[y * n + x].v1 = a;
        mface[y * n + x].v2 = a + 1;
        mface[y * n + x].v3 = a + unsigned(n) + 2;
        mface[y * n + x].v4 = a + unsigned(n) + 1;
      }
    }
    // The edges are derived from the faces, so they come after them. The face layer was added to
    // the custom data directly, so the mesh's own array pointers are brought up to date last.
    QKE_mesh_build_edges(me, 0);
    QKE_mesh_refresh_layer_pointers(me);
    return ob;
  }
  /* The operator with "modifier" naming md. */
  wmOperator *named_op(const char *idname, ModifierData *md)
  {
    wmOperator *o = op(idname);
    // The operator finds its modifier by name, so the name has to be set even for the one at the
    // top of the stack.
    RNA_string_set(o->ptr, "modifier", md->name);
    return o;
  }
};

TEST_F(ModifierStack, ASecondSingleInstanceModifierIsRefused)
{
  Object *ob = mesh_object(4);
  ASSERT_NE(add(ob, MODIFIER_TYPE_COLLISION), nullptr);
  // Adding the collision modifier also creates the object's physics settings and turns deflection
  // on.
  ASSERT_NE(ob->pd, nullptr);
  EXPECT_EQ(ob->pd->deflect, 1);
  EXPECT_EQ(add(ob, MODIFIER_TYPE_COLLISION), nullptr);
  EXPECT_EQ(report_texts(), (std::vector<std::string>{"Only one modifier of this type allowed."}));
  EXPECT_EQ(static_cast<Report *>(reports.list.first)->type, RPT_WARNING);
  EXPECT_EQ(stack(ob), (std::vector<int>{MODIFIER_TYPE_COLLISION}));
}

TEST_F(ModifierStack, OriginalDataModifiersGoBeforeTheFirstConstructiveOne)
{
  Object *ob = mesh_object(4);
  add(ob, MODIFIER_TYPE_CAST);
  add(ob, MODIFIER_TYPE_SUBSURF);
  add(ob, MODIFIER_TYPE_SMOOTH);
  // Soft Body is added last but needs the original data, so it goes in at index 1, just before
  // Subsurf, the first constructive modifier. Cast only deforms and may stay ahead of it.
  add(ob, MODIFIER_TYPE_SOFTBODY);
  EXPECT_EQ(stack(ob), (std::vector<int>{MODIFIER_TYPE_CAST, MODIFIER_TYPE_SOFTBODY,
                                         MODIFIER_TYPE_SUBSURF, MODIFIER_TYPE_SMOOTH}));
  /* A constructive one may not pass it, a deforming one may. */
  ModifierData *subsurf = static_cast<ModifierData *>(QVI_list_link_at(&ob->modifiers, 2));
  EXPECT_EQ(exec(named_op("OBJECT_OT_modifier_move_up", subsurf)), OPERATOR_CANCELLED);
  EXPECT_EQ(report_texts(),
            (std::vector<std::string>{"Cannot move above a modifier requiring original data."}));
  ModifierData *softbody = subsurf->prev;
  // Moving Soft Body down would put it behind Subsurf, the same forbidden order reached from the
  // other side.
  EXPECT_EQ(exec(named_op("OBJECT_OT_modifier_move_down", softbody)), OPERATOR_CANCELLED);
  // The neighbour is read before the move, which changes the links.
  ModifierData *cast = softbody->prev;
  EXPECT_EQ(exec(named_op("OBJECT_OT_modifier_move_down", cast)), OPERATOR_FINISHED);
  EXPECT_EQ(stack(ob), (std::vector<int>{MODIFIER_TYPE_SOFTBODY, MODIFIER_TYPE_CAST,
                                         MODIFIER_TYPE_SUBSURF, MODIFIER_TYPE_SMOOTH}));
  // Soft Body is at the top by now. Having nowhere to go counts as finished, not as a refusal.
  EXPECT_EQ(exec(named_op("OBJECT_OT_modifier_move_up", softbody)), OPERATOR_FINISHED)
      << "the first one stays where it is";

  // With no constructive modifier in the stack, nothing has to be passed and the new one goes to
  // the end.
  Object *deforms = mesh_object(4);
  add(deforms, MODIFIER_TYPE_CAST);
  add(deforms, MODIFIER_TYPE_SOFTBODY);
  EXPECT_EQ(stack(deforms), (std::vector<int>{MODIFIER_TYPE_CAST, MODIFIER_TYPE_SOFTBODY}));
}

TEST_F(ModifierStack, ApplyingTheSecondSaysSoAndRemovesIt)
{
  Object *ob = mesh_object(4);
  add(ob, MODIFIER_TYPE_SMOOTH);
  ModifierData *cast = add(ob, MODIFIER_TYPE_CAST);
  // The order earns a report but no refusal: Cast is applied and removed, while Smooth stays in
  // the stack unapplied.
  EXPECT_EQ(exec(named_op("OBJECT_OT_modifier_apply", cast)), OPERATOR_FINISHED);
  EXPECT_EQ(report_texts(), (std::vector<std::string>{
                                "Applied modifier was not first, result may not be as expected."}));
  EXPECT_EQ(stack(ob), (std::vector<int>{MODIFIER_TYPE_SMOOTH}));
}

TEST_F(ModifierStack, ApplyRefusals)
{
  struct Case {
    const char *name;
    int type;
    int mode;
    // Brings the object into the refused state once the modifier is in place; null where type and
    // mode are enough for the refusal.
    void (*prepare)(Object *ob, ModifierData *md);
    const char *message;
    int object_type = OB_MESH;
  };
  // The lambdas in the table are plain function pointers and cannot capture the fixture's scene,
  // so they reach it through this static. It is assigned separately because a static's initializer
  // runs just once.
  static Scene *current = nullptr;
  current = scene;
  const Case cases[] = {
      {"on a curve, constructive", MODIFIER_TYPE_SUBSURF, ED_MODIFIER_APPLY_DATA, nullptr,
       "Cannot apply constructive modifiers on curve", OB_CURVE},
      {"while editing", MODIFIER_TYPE_CAST, ED_MODIFIER_APPLY_DATA,
       [](Object *ob, ModifierData *) { current->obedit = ob; },
       "Modifiers cannot be applied in editmode"},
      {"constructive as a shape", MODIFIER_TYPE_SUBSURF, ED_MODIFIER_APPLY_SHAPE, nullptr,
       "Only deforming modifiers can be applied to Shapes"},
      {"shared data", MODIFIER_TYPE_CAST, ED_MODIFIER_APPLY_DATA,
       [](Object *ob, ModifierData *) { static_cast<ID *>(ob->data)->us = 2; },
       "Modifiers cannot be applied to multi-user data"},
      {"off in the viewport", MODIFIER_TYPE_CAST, ED_MODIFIER_APPLY_DATA,
       [](Object *, ModifierData *md) { md->mode &= ~MOD_MODE_REALTIME; },
       "Modifier is disabled, skipping apply"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QKE_report_list_clear(&reports);
    Object *ob = c.object_type == OB_MESH ? mesh_object(4) : active(c.object_type);
    ModifierData *md = add(ob, c.type);
    ASSERT_NE(md, nullptr);
    if (c.prepare) {
      c.prepare(ob, md);
    }
    EXPECT_EQ(ED_object_modifier_commit(&reports, scene, ob, md, c.mode), 0);
    EXPECT_EQ(report_texts(), (std::vector<std::string>{c.message}));
    EXPECT_EQ(stack(ob), (std::vector<int>{c.type})) << "the stack stays";
    // Takes back what prepare may have changed, so that the next case is not refused for the
    // reason of this one.
    static_cast<ID *>(ob->data)->us = 1;
    scene->obedit = nullptr;
  }
}

TEST_F(ModifierStack, ADeformingModifierAppliedAsAShapeMakesTheBasisAndItsBlock)
{
  Object *ob = mesh_object(4);
  ModifierData *cast = add(ob, MODIFIER_TYPE_CAST);
  // The mesh has no shape keys yet, so the unmodified coordinates have to be stored as "Basis"
  // before the deformed ones get a block, which is named after the modifier.
  EXPECT_EQ(ED_object_modifier_commit(&reports, scene, ob, cast, ED_MODIFIER_APPLY_SHAPE), 1);
  Key *key = static_cast<Mesh *>(ob->data)->key;
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->type, KEY_RELATIVE);
  std::vector<std::string> blocks;
  for (auto *kb = static_cast<KeyBlock *>(key->block.first); kb; kb = kb->next) {
    blocks.emplace_back(kb->name);
    // One element per vertex of the mesh.
    EXPECT_EQ(kb->totelem, 4);
  }
  EXPECT_EQ(blocks, (std::vector<std::string>{"Basis", "Cast"}));
  EXPECT_TRUE(stack(ob).empty());
}

TEST_F(ModifierStack, RemovalCleansUpAfterItsType)
{
  Object *ob = mesh_object(4);
  // Starts from a draw type other than the expected one, so that the change made by the removal
  // shows.
  ob->dt = OB_SOLID;
  ModifierData *smoke = add(ob, MODIFIER_TYPE_SMOKE);
  ModifierData *collision = add(ob, MODIFIER_TYPE_COLLISION);
  wmOperator *remove = named_op("OBJECT_OT_modifier_remove", smoke);
  EXPECT_EQ(exec(remove), OPERATOR_FINISHED);
  EXPECT_EQ(ob->dt, OB_TEXTURE) << "without smoke the object is drawn textured";
  EXPECT_EQ(ED_object_modifier_delete(&reports, scene, ob, collision), 1);
  // The physics settings outlive the modifier; its removal just turns deflection off.
  EXPECT_EQ(ob->pd->deflect, 0);
  EXPECT_TRUE(stack(ob).empty());
  EXPECT_TRUE(sent(NOTIFY_OBJECT | NDATA_MODIFIER));

  Object *other = mesh_object(1);
  // A modifier from another object's stack must be refused by name and not unlinked from a list it
  // is not in.
  ModifierData *foreign = add(other, MODIFIER_TYPE_CAST);
  QKE_report_list_clear(&reports);
  EXPECT_EQ(ED_object_modifier_delete(&reports, scene, ob, foreign), 0);
  EXPECT_EQ(report_texts(), (std::vector<std::string>{"Modifier 'Cast' not in object 'Mesh'."}));
}

/* What the rigging tools' routine leaves: a binding of the vertices to the cage. */
TEST_F(ModifierStack, BindingTwiceUnbinds)
{
  Object *cage = mesh_object(8);
  Object *ob = mesh_object(4);
  // The cast works because a modifier's own struct begins with its ModifierData.
  auto *mmd = reinterpret_cast<MeshDeformModifierData *>(add(ob, MODIFIER_TYPE_MESHDEFORM));
  mmd->object = cage;
  // Turned off in the viewport so that the bind has to switch it on for its evaluation, and the
  // check below can see it switched back.
  mmd->modifier.mode &= ~MOD_MODE_REALTIME;
  wmOperator *bind = named_op("OBJECT_OT_meshdeform_bind", &mmd->modifier);
  EXPECT_EQ(exec(bind), OPERATOR_FINISHED);
  EXPECT_NE(mmd->bindcagecos, nullptr) << "the evaluation ran the routine";
  EXPECT_EQ(mmd->totvert, 4);
  EXPECT_EQ(mmd->bindfunc, nullptr) << "the routine is taken off again";
  EXPECT_EQ(mmd->modifier.mode & MOD_MODE_REALTIME, 0) << "and the mode put back";
  // The same operator finds the binding in place this time and frees it, with both counts going
  // back to 0.
  EXPECT_EQ(exec(bind), OPERATOR_FINISHED);
  EXPECT_EQ(mmd->bindcagecos, nullptr);
  EXPECT_EQ(mmd->bindweights, nullptr);
  EXPECT_EQ(mmd->totvert, 0);
  EXPECT_EQ(mmd->totcagevert, 0);
  EXPECT_TRUE(sent(NOTIFY_OBJECT | NDATA_MODIFIER));
}

/* Short of memory, a multires operator is cancelled with the reason as its report: the modifier's
 * error text that says it is cleared by the evaluation that follows, before the panel is drawn.
 * In a child whose address space is limited, with room for small records but not for the arrays
 * of a grid of quads. */
TEST_F(ModifierStack, MultiresOperatorsShortOfMemoryReportWhy)
{
  Object *other = mesh_object(4);
  Object *ob = grid_object(100);
  QKE_scene_find_base(other, scene)->flag |= BA_SELECT; /* the shape to reshape to */
  auto *mmd = reinterpret_cast<MultiresModifierData *>(add(ob, MODIFIER_TYPE_MULTIRES));
  ModifierData *cast = add(ob, MODIFIER_TYPE_CAST);
  ASSERT_NE(mmd, nullptr);
  ASSERT_NE(cast, nullptr);
  // The two levels are made while there is memory, so the cases below have levels to remove and
  // large arrays to ask for.
  for (int i = 0; i < 2; i++) {
    ASSERT_EQ(exec(named_op("OBJECT_OT_multires_subdivide", &mmd->modifier)), OPERATOR_FINISHED);
  }
  ASSERT_EQ(mmd->totlvl, 2);
  // Failures are printed and counted because expectations that fail in a child process would not
  // reach the parent's test result.
  qv_test::run_with_limited_address_space("multires_operators", [&](const std::string &) {
    struct Case {
      const char *idname;
      ModifierData *md;
      const char *report;
    };
    const Case cases[] = {
        {"OBJECT_OT_multires_subdivide", &mmd->modifier, "Out of memory for adding a level"},
        {"OBJECT_OT_multires_higher_levels_delete", &mmd->modifier,
         "Out of memory for removing the higher levels"},
        /* The result to reshape cannot be made. */
        {"OBJECT_OT_multires_reshape", &mmd->modifier, "Out of memory for "},
        /* A deform-only modifier is applied by reshaping. */
        {"OBJECT_OT_modifier_apply", cast, "Out of memory for "},
    };
    int failures = 0;
    for (const Case &c : cases) {
      // Level 1 of 2 leaves one higher level to delete. It is set again for each case, so that all
      // of them start alike.
      mmd->lvl = 1;
      wmOperator *o = named_op(c.idname, c.md);
      QKE_report_list_clear(&reports);
      const auto run = qv_test::run_with_small_room_kept(2, [&] { return exec(o); });
      // No value means that the operator could not be run under the limit, which counts as a
      // failure and ends the loop.
      if (!run) {
        return failures + 1;
      }
      // rfind with position 0 matches at the start of the report only, so a case may give just the
      // beginning of its message. The level count and the last modifier show that the cancelled
      // operator changed neither.
      if (run->result != OPERATOR_CANCELLED || last_report().rfind(c.report, 0) != 0 ||
          mmd->totlvl != 2 || ob->modifiers.last != cast) {
        fprintf(stderr, "%s: result %d, levels %d, report \"%s\", told:\n%s\n", c.idname,
                run->result, mmd->totlvl, last_report().c_str(), run->said.c_str());
        failures++;
      }
    }
    return failures;
  });
}

TEST_F(ModifierStack, TheExternalDisplacementPathStaysInTheDocumentFolder)
{
  struct Case {
    const char *name, *path;
  };
  // The leading "//" stands for the document's folder. Both kinds of slash in the name become
  // underscores, so the dots left in ".._.._etc_passwd" are part of one file name and lead to no
  // parent folder.
  const Case cases[] = {
      {"Mesh", "//Mesh.btx"},
      {"../../etc/passwd", "//.._.._etc_passwd.btx"},
      {"a\\b", "//a_b.btx"},
  };
  for (const Case &c : cases) {
    char path[240];
    ED_object_multires_external_path(c.name, path, sizeof(path));
    EXPECT_STREQ(path, c.path) << c.name;
  }
}

TEST_F(ModifierStack, TheAddMenuOffersWhatTheObjectTakes)
{
  Object *lattice = active(OB_LATTICE);
  (void)lattice;
  wmOperator *o = op("OBJECT_OT_modifier_add");
  // Set by the call below when the item array was allocated for this caller, who then has to free
  // it.
  int free = 0;
  PropertyRNA *prop = o->type->menu_prop;
  ASSERT_NE(prop, nullptr);
  const EnumPropertyItem *items = nullptr;
  RNA_property_enum_item_list(C, o->ptr, prop, &items, nullptr, &free);
  std::vector<std::string> ids;
  // A null identifier ends the array, while an empty one marks an entry that cannot be chosen,
  // such as a heading or separator.
  for (const EnumPropertyItem *it = items; it && it->identifier; it++) {
    if (it->identifier[0]) {
      ids.emplace_back(it->identifier);
    }
  }
  // Freed after the loop, when the identifiers have been copied into strings.
  if (free) {
    MEM_free_block(const_cast<EnumPropertyItem *>(items));
  }
  EXPECT_NE(std::find(ids.begin(), ids.end(), "LATTICE"), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), "SUBSURF"), ids.end()) << "takes control points";
  // A lattice has control points but no faces, so modifiers that need a mesh are left out of its
  // menu.
  EXPECT_EQ(std::find(ids.begin(), ids.end(), "DECIMATE"), ids.end()) << "meshes only";
  EXPECT_EQ(std::find(ids.begin(), ids.end(), "SURFACE"), ids.end()) << "not offered for adding";
}

} // namespace
