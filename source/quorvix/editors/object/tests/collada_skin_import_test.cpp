/* COLLADA skins imported with the armature and object editors filling the import's editing
 * slots: bones of the joint chain, vertex groups with the skin weights, the armature modifier,
 * and bone animation grouped by bone. */
#include "collada_export_fixture.h"

#include "COLLADA_editing_hooks.h"
#include "ED_armature.h"
#include "ED_object_data.h"

#include "QKE_anim.h"
#include "QKE_action.h"
#include "QKE_armature.h"
#include "MOD_modifiertypes.h"

#include "action_types.h"
#include "anim_types.h"
#include "armature_types.h"
#include "bone_types.h"
#include "curve_types.h"
#include "deform_types.h"
#include "fcurve_types.h"
#include "modifier_types.h"
#include "pose_types.h"

#include <algorithm>
#include <cmath>
#include <set>

/* OpenCOLLADA's loader never frees the morph controllers it parses. */
extern "C" const char *__lsan_default_suppressions()
{
  // LeakSanitizer calls this by name at run time and reads one suppression per line, so each
  // pattern ends in a newline. A leak is ignored when a pattern matches a function in its
  // allocation stack. The hook is global to the linked program and not limited to the tests below.
  return "leak:COLLADASaxFWL::LibraryControllersLoader::begin__morph\n"
         "leak:COLLADASaxFWL::LibraryControllersLoader::begin__input____InputLocal\n";
}

namespace
{

// Layers the editor hooks over whichever fixture it is given, so import-only and
// export-then-import tests run with the same slots filled. The base is a template parameter, hence
// the explicit Fixture:: calls in SetUp and TearDown.
template <typename Fixture> class WithEditors : public Fixture
{
protected:
  // The hook table as it stood before the test. COLLADA_editing_hooks is a global, so without this
  // copy the editor functions would stay installed for whatever test runs next in the process.
  COLLADA_EditingHooks saved{};

  void SetUp() override
  {
    // The base fixture comes up first and goes down last; the hooks live strictly inside its
    // lifetime.
    Fixture::SetUp();
    QKE_modifier_types_fill();
    saved = COLLADA_editing_hooks;
    // The slots are filled by position, so this order must follow the member order of
    // COLLADA_EditingHooks. The compiler notices a swap only where the two function types differ.
    COLLADA_editing_hooks = {ED_armature_editbones_make, ED_armature_editbone_add,
                             ED_armature_editbones_load, ED_armature_editbones_free,
                             ED_object_modifier_create,  ED_vgroup_new_named,
                             ED_vgroup_vertex_assign};
  }
  void TearDown() override
  {
    // GoogleTest runs TearDown even after a failed ASSERT in the test body, so the hooks are put
    // back on that path too.
    COLLADA_editing_hooks = saved;
    Fixture::TearDown();
  }
};
using ColladaSkin = WithEditors<ColladaTest>;
/* Scenes built in code, exported and read back. */
using ColladaSkinRoundTrip = WithEditors<ColladaExportTest>;

/* COLLADA's column-vector matrix of a translation. */
std::string translation_matrix(float x, float y, float z)
{
  // Written row by row, which puts the offsets in the 4th, 8th and 12th numbers: (0, 0, -0.14)
  // gives "1 0 0 0 0 1 0 0 0 0 1 -0.14 0 0 0 1". %g prints at most six significant digits, so
  // three offsets and the fixed text stay well below 160 characters.
  char text[160];
  std::snprintf(text, sizeof(text), "1 0 0 %g 0 1 0 %g 0 0 1 %g 0 0 0 1", x, y, z);
  return text;
}

/* Joints P -> Q -> R along +Z (|PQ| = 0.08, |QR| = 0.06) skinning a triangle; vertex 0 has
 * influences (bind shape, 0.3) and (R, 0.7). */
std::string skinned_document(const std::string &animations = "")
{
  // The id "G" is what the skin's source attribute refers to, and the three positions fix the
  // vertex count that vertex_weights must repeat.
  const std::string geometry_xml =
      "<library_geometries>" +
      geometry("G", "0 0 0 1 0 0 0 1 0", 3,
               "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#G-v\" offset=\"0\"/>"
               "<p>0 1 2</p></triangles>") +
      "</library_geometries>\n";
  // One inverse bind matrix per joint, in the order of the joint list. Each undoes the joint's
  // position in the whole chain, not its offset from the parent: R sits at 0.08 + 0.06 = 0.14, so
  // its matrix moves by -0.14. Three matrices of 16 numbers make the float_array count of 48.
  const std::string inverse = translation_matrix(0, 0, 0) + " " +
                              translation_matrix(0, 0, -0.08f) + " " +
                              translation_matrix(0, 0, -0.14f);
  // In <v> the numbers come in pairs of joint index and weight index, and <vcount> says how many
  // pairs a vertex takes. "-1 0 2 1" is vertex 0: the bind shape (-1) with 0.3, then joint 2 with
  // 0.7. "0 2" and "1 2" give vertices 1 and 2 fully to joints 0 and 1, both reusing weight entry
  // 2. Changing the joint or weight array means recounting these indices.
  const std::string controller =
      "<library_controllers><controller id=\"Skin\"><skin source=\"#G\">"
      "<bind_shape_matrix>" + translation_matrix(0, 0, 0) + "</bind_shape_matrix>"
      "<source id=\"Skin-j\"><Name_array id=\"Skin-j-a\" count=\"3\">P Q R</Name_array>"
      "<technique_common><accessor source=\"#Skin-j-a\" count=\"3\" stride=\"1\">"
      "<param name=\"JOINT\" type=\"name\"/></accessor></technique_common></source>"
      "<source id=\"Skin-m\"><float_array id=\"Skin-m-a\" count=\"48\">" + inverse +
      "</float_array><technique_common><accessor source=\"#Skin-m-a\" count=\"3\" "
      "stride=\"16\"><param name=\"TRANSFORM\" type=\"float4x4\"/></accessor>"
      "</technique_common></source>"
      "<source id=\"Skin-w\"><float_array id=\"Skin-w-a\" count=\"3\">0.3 0.7 1</float_array>"
      "<technique_common><accessor source=\"#Skin-w-a\" count=\"3\" stride=\"1\">"
      "<param name=\"WEIGHT\" type=\"float\"/></accessor></technique_common></source>"
      "<joints><input semantic=\"JOINT\" source=\"#Skin-j\"/>"
      "<input semantic=\"INV_BIND_MATRIX\" source=\"#Skin-m\"/></joints>"
      "<vertex_weights count=\"3\"><input semantic=\"JOINT\" source=\"#Skin-j\" offset=\"0\"/>"
      "<input semantic=\"WEIGHT\" source=\"#Skin-w\" offset=\"1\"/>"
      "<vcount>2 1 1</vcount><v>-1 0 2 1 0 2 1 2</v></vertex_weights>"
      "</skin></controller></library_controllers>\n";
  // Node translations are relative to the parent, so they must add up to the positions the inverse
  // bind matrices undo. The sid "location" is what an animation channel addresses, as in
  // "R/location", and the skeleton element names the root of the joint chain.
  const std::string nodes =
      "<node id=\"P\" sid=\"P\" type=\"JOINT\"><translate sid=\"location\">0 0 0</translate>"
      "<node id=\"Q\" sid=\"Q\" type=\"JOINT\"><translate sid=\"location\">0 0 0.08</translate>"
      "<node id=\"R\" sid=\"R\" type=\"JOINT\"><translate sid=\"location\">0 0 0.06</translate>"
      "</node></node></node>"
      "<node id=\"Body\"><instance_controller url=\"#Skin\"><skeleton>#P</skeleton>"
      "</instance_controller></node>";
  return geometry_xml + controller + animations + visual_scene(nodes);
}

// Returns the first object of the given type in the global main, or null if there is none. It
// suits tests where the import makes the only armature; the round trip below has to tell two apart
// and walks the list itself.
Object *first_of_type(int type)
{
  for (ID *id = static_cast<ID *>(QKE_globals.main->objects.first); id;
       id = static_cast<ID *>(id->next)) {
    // The casts between ID and Object rely on the ID being the first member of Object.
    if (reinterpret_cast<Object *>(id)->type == type) {
      return reinterpret_cast<Object *>(id);
    }
  }
  return nullptr;
}

} // namespace

TEST_F(ColladaSkin, JointChainBecomesBonesAndWeightsBecomeGroups)
{
  ASSERT_TRUE(import_body(skinned_document()));
  Object *arm_ob = first_of_type(OB_ARMATURE);
  ASSERT_NE(arm_ob, nullptr) << messages;
  bArmature *arm = static_cast<bArmature *>(arm_ob->data);
  Bone *p = QKE_armature_bone_lookup(arm, "P");
  Bone *q = QKE_armature_bone_lookup(arm, "Q");
  Bone *r = QKE_armature_bone_lookup(arm, "R");
  ASSERT_NE(p, nullptr) << messages;
  ASSERT_NE(q, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(q->parent, p);
  EXPECT_EQ(r->parent, q);
  /* Tails meet the only child's head; the leaf R reaches the shorter length up +Z. */
  EXPECT_NEAR(p->arm_tail[2], 0.08f, 1e-5f);
  // Q's head is P's tail, and its own tail is R's head at 0.08 + 0.06 = 0.14.
  EXPECT_NEAR(q->arm_head[2], 0.08f, 1e-5f);
  EXPECT_NEAR(q->arm_tail[2], 0.14f, 1e-5f);
  EXPECT_NEAR(r->arm_head[2], 0.14f, 1e-5f);
  // R has no child to point at, so it takes the smaller of the lengths 0.08 and 0.06: 0.14 + 0.06
  // = 0.20. Taking its grandparent's length would give 0.22, well outside the tolerance.
  EXPECT_NEAR(r->arm_tail[2], 0.20f, 1e-5f);
  EXPECT_NEAR(r->arm_tail[0], 0.0f, 1e-6f);
  // An exact comparison: deformation must come from vertex groups alone, with no further flag set.
  EXPECT_EQ(arm->deformflag, ARM_DEF_VGROUP);

  Object *body = object_named("Body");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->parent, arm_ob);
  // The cast comes before the type is known. Reading modifier.type through it works because the
  // common modifier header is the first member, and the type is checked before the armature's own
  // field is read.
  const ArmatureModifierData *amd =
      reinterpret_cast<const ArmatureModifierData *>(body->modifiers.first);
  ASSERT_NE(amd, nullptr);
  EXPECT_EQ(amd->modifier.type, MODIFIER_TYPE_ARMATURE);
  EXPECT_EQ(amd->object, arm_ob);
  // Group order follows the joint list, which is what lets the def_nr checks below use joint
  // indices. Fatal, since the next line takes the third entry.
  ASSERT_EQ(count_of(body->defbase), 3);
  EXPECT_STREQ(static_cast<bDeformGroup *>(QVI_list_link_at(&body->defbase, 2))->name, "R");
  const Mesh *me = static_cast<const Mesh *>(body->data);
  ASSERT_NE(me->dvert, nullptr);
  // Vertex 0 has two influences in the document but keeps one: the bind shape has no bone and gets
  // no group. The remaining 0.7 is not scaled up to 1.
  ASSERT_EQ(me->dvert[0].totweight, 1);
  EXPECT_EQ(me->dvert[0].dw[0].def_nr, 2);
  EXPECT_FLOAT_EQ(me->dvert[0].dw[0].weight, 0.7f);
  ASSERT_EQ(me->dvert[1].totweight, 1);
  EXPECT_EQ(me->dvert[1].dw[0].def_nr, 0);
  EXPECT_FLOAT_EQ(me->dvert[1].dw[0].weight, 1.0f);
  /* The leaf's display shape is one shared sphere empty. */
  bPoseChannel *r_chan = QKE_pose_channel_lookup(arm_ob->pose, "R");
  ASSERT_NE(r_chan, nullptr);
  ASSERT_NE(r_chan->custom, nullptr);
  EXPECT_EQ(r_chan->custom->empty_drawtype, 6);
}

/* A skin whose joint list names joints the document has no node for (another program's vertex
 * groups that are no bones): their weights keep their own groups, and the others stay on their
 * bones, though the loader leaves those joints out of the joint list the weights count in. */
struct UnnamedJointsCase {
  // Replaces "P Q R" in the skin's joint list; the scene's nodes keep their names.
  const char *joints;
  // Expected vertex groups in order, one for each name in the joint list.
  std::vector<std::string> groups;
  // Those of the groups that must have no bone of the same name.
  std::vector<std::string> without_bones;
  // Text that must occur somewhere in the import messages.
  const char *warning;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// UnnamedJointsCase. Without it a failing case is shown as raw bytes.
void PrintTo(const UnnamedJointsCase &c, std::ostream *out)
{
  *out << '"' << c.joints << '"';
}

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// base beside the one ColladaSkin already has.
class ColladaSkinUnnamedJoints : public ColladaSkin,
                                 public ::testing::WithParamInterface<UnnamedJointsCase>
{
};

TEST_P(ColladaSkinUnnamedJoints, KeepTheirWeightsInGroupsOfTheirNames)
{
  std::string doc = skinned_document();
  // The 5 is the length of "P Q R", whose first occurrence is the joint Name_array. Matrices,
  // weights and indices are left alone, so joint k keeps its weights whatever it is now called.
  doc.replace(doc.find("P Q R"), 5, GetParam().joints);
  ASSERT_TRUE(import_body(doc));
  EXPECT_NE(messages.find(GetParam().warning), std::string::npos) << messages;
  Object *body = object_named("Body");
  ASSERT_NE(body, nullptr) << messages;
  std::vector<std::string> groups;
  for (bDeformGroup *g = static_cast<bDeformGroup *>(body->defbase.first); g; g = g->next) {
    groups.push_back(g->name);
  }
  // Comparing whole vectors also catches a wrong order, a duplicate or an extra group.
  EXPECT_EQ(groups, GetParam().groups);
  bArmature *arm = static_cast<bArmature *>(first_of_type(OB_ARMATURE)->data);
  for (const std::string &group : groups) {
    const bool bone_expected = std::find(GetParam().without_bones.begin(),
                                         GetParam().without_bones.end(),
                                         group) == GetParam().without_bones.end();
    // Both directions count: a named joint that lost its bone fails, and so does a bone made for a
    // joint without a node.
    EXPECT_EQ(QKE_armature_bone_lookup(arm, group.c_str()) != nullptr, bone_expected) << group;
  }
  /* Joint k's weights are in group k: (bind shape 0.3, joint 2 0.7), (joint 0 1), (joint 1 1). */
  const Mesh *me = static_cast<const Mesh *>(body->data);
  ASSERT_NE(me->dvert, nullptr);
  // Indexed by vertex. With joints "P X R", a list shortened to P and R would put R at index 1,
  // and vertex 0 would land in group 1 instead of 2.
  const struct {
    int group;
    float weight;
  } weights[] = {{2, 0.7f}, {0, 1.0f}, {1, 1.0f}};
  for (int v = 0; v < 3; v++) {
    SCOPED_TRACE(v);
    ASSERT_EQ(me->dvert[v].totweight, 1);
    EXPECT_EQ(me->dvert[v].dw[0].def_nr, weights[v].group);
    EXPECT_FLOAT_EQ(me->dvert[v].dw[0].weight, weights[v].weight);
  }
}

// The unknown joint sits in the middle, then at the end, then takes every place. In the first case
// later joints would shift if indices were not mapped back. Each warning ends in a semicolon right
// after the last name, so a wrongly listed extra joint breaks the match.
INSTANTIATE_TEST_SUITE_P(
    ColladaSkin, ColladaSkinUnnamedJoints,
    ::testing::Values(
        UnnamedJointsCase{"P X R", {"P", "X", "R"}, {"X"},
                          "doc.dae: skin controller \"Skin\": no node found for the joints \"X\";"},
        UnnamedJointsCase{"P Q X", {"P", "Q", "X"}, {"X"},
                          "doc.dae: skin controller \"Skin\": no node found for the joints \"X\";"},
        UnnamedJointsCase{"X Y Z", {"X", "Y", "Z"}, {"X", "Y", "Z"},
                          "doc.dae: skin controller \"Skin\": no node found for the joints \"X\", "
                          "\"Y\", \"Z\";"}));

TEST_F(ColladaSkin, MorphControllersMakeNoArmature)
{
  // H is the triangle of G raised by one unit, used as the single morph target with weight 0.5.
  const std::string morph =
      "<library_geometries>" +
      geometry("G", "0 0 0 1 0 0 0 1 0", 3,
               "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#G-v\" offset=\"0\"/>"
               "<p>0 1 2</p></triangles>") +
      geometry("H", "0 0 1 1 0 1 0 1 1", 3,
               "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#H-v\" offset=\"0\"/>"
               "<p>0 1 2</p></triangles>") +
      "</library_geometries><library_controllers><controller id=\"Morph\">"
      "<morph source=\"#G\" method=\"NORMALIZED\">"
      "<source id=\"Mt\"><IDREF_array id=\"Mt-a\" count=\"1\">H</IDREF_array>"
      "<technique_common><accessor source=\"#Mt-a\" count=\"1\" stride=\"1\">"
      "<param name=\"IDREF\" type=\"IDREF\"/></accessor></technique_common></source>"
      "<source id=\"Mw\"><float_array id=\"Mw-a\" count=\"1\">0.5</float_array>"
      "<technique_common><accessor source=\"#Mw-a\" count=\"1\" stride=\"1\">"
      "<param name=\"MORPH_WEIGHT\" type=\"float\"/></accessor></technique_common></source>"
      "<targets><input semantic=\"MORPH_TARGET\" source=\"#Mt\"/>"
      "<input semantic=\"MORPH_WEIGHT\" source=\"#Mw\"/></targets></morph></controller>"
      "</library_controllers>\n";
  // The import still counts as successful; the unsupported controller is only reported in the
  // messages.
  ASSERT_TRUE(import_body(morph + visual_scene("<node id=\"M\"><instance_controller "
                                               "url=\"#Morph\"/></node>")));
  EXPECT_NE(messages.find("Morph controller is not supported yet.\n"), std::string::npos)
      << messages;
  EXPECT_EQ(first_of_type(OB_ARMATURE), nullptr);
  // The node yields no object at all, not even one with the undeformed base mesh.
  EXPECT_EQ(object_named("M"), nullptr);
}

TEST_F(ColladaSkin, BoneCurvesAreGroupedUnderTheirBone)
{
  /* R moves up by 0.5 over one second. */
  const std::string anim =
      "<library_animations><animation id=\"up\">"
      "<source id=\"up-in\"><float_array id=\"up-in-a\" count=\"2\">0 1</float_array>"
      "<technique_common><accessor source=\"#up-in-a\" count=\"2\" stride=\"1\">"
      "<param name=\"TIME\" type=\"float\"/></accessor></technique_common></source>"
      "<source id=\"up-out\"><float_array id=\"up-out-a\" count=\"6\">0 0 0.06 0 0 0.56"
      "</float_array><technique_common><accessor source=\"#up-out-a\" count=\"2\" stride=\"3\">"
      "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
      "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source>"
      "<source id=\"up-ip\"><Name_array id=\"up-ip-a\" count=\"2\">LINEAR LINEAR</Name_array>"
      "<technique_common><accessor source=\"#up-ip-a\" count=\"2\" stride=\"1\">"
      "<param name=\"INTERPOLATION\" type=\"name\"/></accessor></technique_common></source>"
      "<sampler id=\"up-s\"><input semantic=\"INPUT\" source=\"#up-in\"/>"
      "<input semantic=\"OUTPUT\" source=\"#up-out\"/>"
      "<input semantic=\"INTERPOLATION\" source=\"#up-ip\"/></sampler>"
      "<channel source=\"#up-s\" target=\"R/location\"/></animation></library_animations>\n";
  // Key times are in seconds and become frames through the scene's rate, so the rate is set before
  // importing: 1 s * 24 / 1 = frame 24.
  scene->r.frs_sec = 24;
  scene->r.frs_sec_base = 1.0f;
  ASSERT_TRUE(import_body(skinned_document(anim)));
  Object *arm_ob = first_of_type(OB_ARMATURE);
  ASSERT_NE(arm_ob, nullptr);
  ASSERT_NE(arm_ob->adt, nullptr) << messages;
  bAction *act = arm_ob->adt->action;
  ASSERT_NE(act, nullptr);
  // The first action group is the one every curve is compared with below.
  bActionGroup *group = static_cast<bActionGroup *>(act->groups.first);
  ASSERT_NE(group, nullptr);
  EXPECT_STREQ(group->name, "R");
  int curves = 0;
  for (FCurve *fcu = static_cast<FCurve *>(act->curves.first); fcu; fcu = fcu->next) {
    EXPECT_STREQ(fcu->rna_path, "pose.bones[\"R\"].location");
    EXPECT_EQ(fcu->grp, group);
    // Fatal, because the next line reads the second key.
    ASSERT_EQ(fcu->totvert, 2);
    // vec[1] is the key point itself, between its two handles; index 0 is the frame and index 1
    // the value.
    EXPECT_FLOAT_EQ(fcu->bezt[1].vec[1][0], 24.0f);
    curves++;
  }
  // One curve per location axis. The count also keeps the test from passing when the loop found no
  // curves.
  EXPECT_EQ(curves, 3);
  /* The bone moves 0.5 along its own axis, which points up +Z: the pose location is in the
   * bone's space, so it shows on the bone's Y. */
  const FCurve *y = static_cast<const FCurve *>(QVI_list_link_at(&act->curves, 1));
  // The document's keys hold the full node translation, while the pose holds the change from rest.
  // R rests at 0.06, so the keys 0.06 and 0.56 become 0 and 0.5.
  EXPECT_NEAR(y->bezt[0].vec[1][1], 0.0f, 1e-4f);
  EXPECT_NEAR(y->bezt[1].vec[1][1], 0.5f, 1e-4f);
}

/* Bones "a.b" and "a_b" make the same safe joint id: the later one's joint needs an id of its
 * own, or the skin binds both groups' weights to one joint. */
TEST_F(ColladaSkinRoundTrip, BonesAlikeOnceMadeSafeKeepTheirOwnWeights)
{
  // Each pair is a bone name and the index of its parent in this list, -1 for none: "a_b" is a
  // child of "a.b".
  Object *rig = armature("Rig", {{"a.b", -1}, {"a_b", 0}});
  Object *mesh = add(OB_MESH, "M");
  Mesh *me = quad_strip(mesh, 1);
  add_group(mesh, "a.b");
  add_group(mesh, "a_b");
  // Every vertex gets both groups, with unequal weights so that a swap or a merge shows.
  weigh(me, {{0, 0.25f}, {1, 0.75f}});
  add_armature_modifier(mesh, rig);
  ASSERT_TRUE(export_scene());
  // The file is read into the same main that still holds the exported scene, so both the originals
  // and the copies exist from here on.
  ASSERT_TRUE(import_path(exported)) << messages;

  Object *arm_ob = nullptr;
  for (ID *id = static_cast<ID *>(QKE_globals.main->objects.first); id;
       id = static_cast<ID *>(id->next)) {
    Object *ob = reinterpret_cast<Object *>(id);
    // The original rig is an armature too and has to be passed over.
    if (ob->type == OB_ARMATURE && ob != rig) {
      arm_ob = ob;
    }
  }
  ASSERT_NE(arm_ob, nullptr) << messages;
  // "M" is taken by the exported mesh, so the imported one gets a numbered name.
  Object *back = object_named("M.001");
  ASSERT_NE(back, nullptr) << messages;
  ASSERT_EQ(count_of(back->defbase), 2);
  const Mesh *back_me = static_cast<const Mesh *>(back->data);
  ASSERT_NE(back_me->dvert, nullptr);
  /* "a.b" starts at the origin, "a_b" one unit up at its parent's tail. */
  const struct {
    float head_z, weight;
  } bones[] = {{0.0f, 0.25f}, {1.0f, 0.75f}};
  for (int v = 0; v < back_me->totvert; v++) {
    SCOPED_TRACE(v);
    ASSERT_EQ(back_me->dvert[v].totweight, 2);
    // Distinct bones reached from this vertex's weights.
    std::set<const Bone *> seen;
    for (int w = 0; w < 2; w++) {
      const MDeformWeight &dw = back_me->dvert[v].dw[w];
      const bDeformGroup *group =
          static_cast<const bDeformGroup *>(QVI_list_link_at(&back->defbase, dw.def_nr));
      ASSERT_NE(group, nullptr);
      // Weight to group goes by index, group to bone by name. The test never spells out the
      // imported names; it only requires that a group and its bone agree.
      const Bone *bone =
          QKE_armature_bone_lookup(static_cast<bArmature *>(arm_ob->data), group->name);
      ASSERT_NE(bone, nullptr) << group->name;
      seen.insert(bone);
      // The bone is recognised by its head height instead of its name: 0.5 lies halfway between
      // the two expected heads, 0 and 1, so 0 picks the weight 0.25 and 1 picks 0.75.
      const auto &expected = bones[bone->arm_head[2] > 0.5f ? 1 : 0];
      EXPECT_NEAR(bone->arm_head[2], expected.head_z, 1e-5f) << group->name;
      EXPECT_FLOAT_EQ(dw.weight, expected.weight) << group->name;
    }
    // If both groups led to the same bone, the set would hold one entry.
    EXPECT_EQ(seen.size(), 2u);
  }
}
