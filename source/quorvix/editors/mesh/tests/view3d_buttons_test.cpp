/* The properties region's transform panel (edit median buttons and their offset applied back,
 * the handler) and the vertex-group weights panel, on edit meshes made by the mesh editor's
 * element calls and on plain curve records. */

#include "view3d_buttons.h"
#include "view3d_view_test_fixture.h"

#include "QKE_screen.h"

#include "ED_editmesh_index.h"
#include "EM_editmesh.h"
#include "QKE_customdata.h"
#include "QKE_deform.h"
#include "UI_interface.h"
#include "UI_layout.h"

#include "QVI_editmesh_types.h"
#include "armature_types.h"
#include "bone_types.h"
#include "curve_types.h"
#include "pose_types.h"
#include "ED_screen.h"
#include "deform_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "style_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// A test selects elements, calls draw_median() to fill median in the view's stored properties,
// changes a value there as if it had been typed, and calls apply(). The shift between the old and
// the new median then goes to the selected elements.
class ButtonsTest : public ViewFixture
{
protected:
  Base base = {};
  Object ob = {};
  Mesh mesh = {};
  EditMesh *em = nullptr;
  uiStyle style = {};
  uiBlock *block = nullptr;
  EM_MeshEditHooks saved_mesh_hooks = {};

  void SetUp() override
  {
    ViewFixture::SetUp();
    saved_mesh_hooks = EM_mesh_edit_hooks;
    // The hooks are global. They are emptied so that edits made here call no installed function,
    // and a test that needs one sets it after this point. TearDown puts the saved ones back for
    // the tests that follow.
    EM_mesh_edit_hooks = {};
    em = MEM_calloc_struct<EditMesh>("test edit mesh");
    mesh.edit_mesh = em;
    ob.type = OB_MESH;
    ob.mode = 1;
    ob.data = &mesh;
    // With an identity matrix local and global values agree unless a test changes the matrix.
    for (int k = 0; k < 4; k++) {
      ob.obmat[k][k] = 1.0f;
    }
    base.object = &ob;
    scene.basact = &base;
    scene.obedit = &ob;
  }
  void TearDown() override
  {
    if (block) {
      uiBlocksFree(C, &region.uiblocks);
    }
    // This frees the elements but not the EditMesh itself, which is freed on the next line. One
    // test relies on the difference to empty the mesh and fill it again.
    EM_editmesh_free(em);
    MEM_free_block(em);
    QVI_list_free_links(&ob.defbase);
    if (v3d.properties_storage) {
      // The storage belongs to the view, whether the panel or a test allocated it. A test that
      // sets it must therefore use the same allocator.
      MEM_free_block(v3d.properties_storage);
      v3d.properties_storage = nullptr;
    }
    EM_mesh_edit_hooks = saved_mesh_hooks;
    ViewFixture::TearDown();
  }

  EditMeshVert *vert(float x, float y, float z, bool selected)
  {
    const float co[3] = {x, y, z};
    EditMeshVert *eve = EM_vert_create(em, co, nullptr);
    // The flag is written directly, so nothing passes on to edges. Tests state the selection of
    // vertices and edges separately.
    eve->select = selected ? EM_SELECT : 0;
    return eve;
  }
  EditMeshEdge *edge(EditMeshVert *a, EditMeshVert *b, float crease, bool selected)
  {
    EditMeshEdge *eed = EM_edge_create(em, a, b, nullptr);
    eed->crease = crease;
    eed->select = selected ? EM_SELECT : 0;
    return eed;
  }
  TransformProperties *props()
  {
    // Gives null until something has been stored in the view, so tests draw before they read or
    // change the median.
    return static_cast<TransformProperties *>(v3d.properties_storage);
  }
  /* The median buttons drawn into a fresh block; their labels in order. */
  std::vector<std::string> draw_median()
  {
    if (block) {
      // Frees the previous block, so the labels come from this drawing alone. Button pointers
      // found earlier are no longer valid after this.
      uiBlocksFree(C, &region.uiblocks);
    }
    block = uiBlockCreate(C, &region, "median", EMBOSS_NORMAL);
    uiLayout *layout = uiLayoutRootBegin(block, 1, 1, 0, 0, 200, 20, &style);
    view3d_edit_median_buttons(layout, &v3d, &ob, 10000.0f);
    std::vector<std::string> labels;
    for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      labels.push_back(label_of(but));
    }
    return labels;
  }
  /* The label without the blank the toolkit puts after a number button's text. */
  static std::string label_of(const uiBut *but)
  {
    std::string label = but->label ? but->label : "";
    // A label such as "Crease: " is thus compared as "Crease:".
    while (!label.empty() && label.back() == ' ') {
      label.pop_back();
    }
    return label;
  }
  uiBut *button(const char *label)
  {
    for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      if (label_of(but) == label) {
        return but;
      }
    }
    return nullptr;
  }
  static bool has(const std::vector<std::string> &labels, const char *label)
  {
    return std::find(labels.begin(), labels.end(), label) != labels.end();
  }
  void apply()
  {
    // A null layout selects the other half of the function: it draws nothing and applies the
    // difference between the edited median and the current one.
    view3d_edit_median_buttons(nullptr, &v3d, &ob, 1.0f);
  }
};

TEST_F(ButtonsTest, LabelAndCreaseRowFollowTheSelection)
{
  struct Case {
    const char *what;
    int verts, edges;
    const char *label, *crease;
  };
  const Case cases[] = {
      {"one vertex", 1, 0, "Vertex:", nullptr},
      {"two vertices, no edge", 2, 0, "Median:", nullptr},
      {"one edge", 2, 1, "Median:", "Crease:"},
      {"two edges", 3, 2, "Median:", "Median Crease:"},
  };
  for (const Case &c : cases) {
    // The contents are freed and the struct is zeroed in place, so the pointer held by the mesh
    // stays good for the next case.
    EM_editmesh_free(em);
    std::memset(em, 0, sizeof(*em));
    // The three vertices and two edges exist in every case and only the number selected changes.
    // This shows that the label counts selected elements, not existing ones.
    EditMeshVert *v[3] = {vert(0, 0, 0, c.verts > 0), vert(1, 0, 0, c.verts > 1),
                          vert(2, 0, 0, c.verts > 2)};
    edge(v[0], v[1], 0.5f, c.edges > 0);
    edge(v[1], v[2], 0.5f, c.edges > 1);
    const std::vector<std::string> labels = draw_median();
    EXPECT_TRUE(has(labels, c.label)) << c.what;
    // Labels are compared whole, so "Median Crease:" does not count as "Crease:". Each row must
    // appear exactly when the case names it, which also covers the cases without a crease row.
    EXPECT_EQ(has(labels, "Crease:"), c.crease && std::strcmp(c.crease, "Crease:") == 0)
        << c.what;
    EXPECT_EQ(has(labels, "Median Crease:"),
              c.crease && std::strcmp(c.crease, "Median Crease:") == 0)
        << c.what;
  }
}

TEST_F(ButtonsTest, NothingSelectedDrawsNothing)
{
  vert(0, 0, 0, false);
  EXPECT_TRUE(draw_median().empty());
}

TEST_F(ButtonsTest, GlobalAndLocalAlwaysShowOppositeStates)
{
  vert(1, 2, 3, true);
  for (short flag : {short(0), short(V3D_GLOBAL_STATS)}) {
    v3d.flag = flag;
    draw_median();
    // Looked up again in each round because drawing has freed the buttons of the round before.
    uiBut *global = button("Global");
    uiBut *local = button("Local");
    ASSERT_NE(global, nullptr);
    ASSERT_NE(local, nullptr);
    EXPECT_NE(global->flag & BUT_SELECT, local->flag & BUT_SELECT) << flag;
    EXPECT_EQ((global->flag & BUT_SELECT) != 0, flag != 0);
  }
}

TEST_F(ButtonsTest, MedianCreaseZeroOrOneSetsOtherValuesShift)
{
  struct Case {
    float typed;
    float want[2];
  };
  // The creases 0.2 and 0.6 have a mean of 0.4. Typing 0.6 adds 0.2 to both. Typing 0.9 adds 0.5,
  // which gives 0.7 and 1.1, held at 1. Typing 0.1 takes off 0.3, which gives -0.1, held at 0, and
  // 0.3. Typed values of 0 and 1 are written to both edges without a shift.
  const Case cases[] = {
      {0.0f, {0.0f, 0.0f}},
      {1.0f, {1.0f, 1.0f}},
      {0.6f, {0.4f, 0.8f}},
      {0.9f, {0.7f, 1.0f}},
      {0.1f, {0.0f, 0.3f}},
  };
  EditMeshVert *a = vert(0, 0, 0, true), *b = vert(1, 0, 0, true), *c = vert(2, 0, 0, true);
  EditMeshEdge *e1 = edge(a, b, 0, true), *e2 = edge(b, c, 0, true);
  for (const Case &k : cases) {
    // Put back for each case, since apply() has changed them.
    e1->crease = 0.2f;
    e2->crease = 0.6f;
    draw_median();
    // For a mesh the fourth value of the median is the crease; the first three are the location.
    EXPECT_FLOAT_EQ(props()->median[3], 0.4f);
    props()->median[3] = k.typed;
    apply();
    EXPECT_NEAR(e1->crease, k.want[0], 1e-6f) << k.typed;
    EXPECT_NEAR(e2->crease, k.want[1], 1e-6f) << k.typed;
  }
}

TEST_F(ButtonsTest, GlobalMedianIsInWorldUnitsAndMovesInObjectSpace)
{
  // Scale 2 and a shift of 1 in x take the vertex (1, 1, 1) to (3, 2, 2) in the world.
  ob.obmat[0][0] = ob.obmat[1][1] = ob.obmat[2][2] = 2.0f;
  ob.obmat[3][0] = 1.0f;
  EditMeshVert *a = vert(1, 1, 1, true);
  // Unselected, so it must not pull the median away from the other vertex.
  vert(5, 5, 5, false);
  v3d.flag = V3D_GLOBAL_STATS;
  draw_median();
  EXPECT_FLOAT_EQ(props()->median[0], 3.0f);
  EXPECT_FLOAT_EQ(props()->median[1], 2.0f);
  EXPECT_FLOAT_EQ(props()->median[2], 2.0f);
  // Going from 3 to 5 is a shift of 2 in the world. Divided by the scale of 2 it is 1 in the
  // object, which takes x from 1 to 2.
  props()->median[0] = 5.0f;
  apply();
  EXPECT_FLOAT_EQ(a->co[0], 2.0f) << "two world units are one in the object";
  EXPECT_FLOAT_EQ(a->co[1], 1.0f);

  // With the flag off the same vertex shows its own coordinate, 2, without the matrix.
  v3d.flag = 0;
  draw_median();
  EXPECT_FLOAT_EQ(props()->median[0], 2.0f);
}

TEST_F(ButtonsTest, MovedVerticesGetTheirNormalsRecomputed)
{
  // Static, because the hook is a plain function pointer and its lambda can capture nothing. The
  // separate assignment resets the count if the test is run again in the same process.
  static int recomputed = 0;
  recomputed = 0;
  EM_mesh_edit_hooks.normals_recompute = [](EditMesh *) { recomputed++; };
  EditMeshVert *a = vert(0, 0, 0, true), *b = vert(2, 0, 0, true);
  draw_median();
  props()->median[2] = 1.0f;
  apply();
  EXPECT_FLOAT_EQ(a->co[2], 1.0f);
  EXPECT_FLOAT_EQ(b->co[2], 1.0f);
  // One call for the whole edit, not one for each moved vertex.
  EXPECT_EQ(recomputed, 1);
}

TEST_F(ButtonsTest, BezierKnotMovesWithItsHandlesALoneHandleAlone)
{
  BezTriple bezt[2] = {};
  for (int i = 0; i < 2; i++) {
    for (int j = 0; j < 3; j++) {
      // The x values are 0, 1, 2 for the first point and 10, 11, 12 for the second, so the median
      // reveals which of them were counted.
      bezt[i].vec[j][0] = float(i * 10 + j);
    }
    bezt[i].radius = 1.0f;
  }
  // f2 selects the knot of the first point, f1 only the first handle of the second.
  bezt[0].f2 = 1;
  bezt[1].f1 = 1;
  Nurb nu = {};
  nu.type = 1;
  nu.pntsu = 2;
  nu.pntsv = 1;
  nu.bezt = bezt;
  ListBase nurbs = {};
  QVI_list_push_back(&nurbs, &nu);
  Curve cu = {};
  cu.editnurb = &nurbs;
  ob.type = OB_CURVE;
  // TearDown frees the edit mesh through em and not through ob.data, so a test can point the
  // object at records on the stack.
  ob.data = &cu;

  const std::vector<std::string> labels = draw_median();
  EXPECT_TRUE(has(labels, "Median:"));
  EXPECT_TRUE(has(labels, "Radius:"));
  // A selected knot counts once, without its handles, and a lone handle counts as itself: (1 + 10)
  // / 2 = 5.5.
  EXPECT_FLOAT_EQ(props()->median[0], (1.0f + 10.0f) / 2.0f);
  // All y values start at 0, so the shift of 3 can be read directly from the coordinates.
  props()->median[1] += 3.0f;
  apply();
  for (int j = 0; j < 3; j++) {
    EXPECT_FLOAT_EQ(bezt[0].vec[j][1], 3.0f) << "knot " << j;
  }
  EXPECT_FLOAT_EQ(bezt[1].vec[0][1], 3.0f);
  EXPECT_FLOAT_EQ(bezt[1].vec[1][1], 0.0f) << "the knot of a lone handle stays";
  EXPECT_FLOAT_EQ(bezt[1].vec[2][1], 0.0f);
}

TEST_F(ButtonsTest, PointsWithWShowTheWRow)
{
  BPoint bp[2] = {};
  bp[0].vec[3] = 1.0f;
  bp[0].f1 = 1;
  bp[0].weight = 0.5f;
  bp[1].vec[3] = 3.0f;
  bp[1].f1 = 1;
  Nurb nu = {};
  nu.type = 4;
  nu.pntsu = 2;
  nu.pntsv = 1;
  nu.bp = bp;
  ListBase nurbs = {};
  QVI_list_push_back(&nurbs, &nu);
  Curve cu = {};
  cu.editnurb = &nurbs;
  ob.type = OB_SURFACE;
  ob.data = &cu;
  const std::vector<std::string> labels = draw_median();
  EXPECT_TRUE(has(labels, "W:"));
  // For these points the fourth value of the median is W: (1 + 3) / 2 = 2. Typing 3 shifts each
  // point by 1, so 1 and 3 become 2 and 4 and keep their distance.
  EXPECT_FLOAT_EQ(props()->median[3], 2.0f);
  uiBut *weight = button("Weight:");
  ASSERT_NE(weight, nullptr);
  EXPECT_STREQ(weight->tip, "Weight is used for SoftBody Goal");
  props()->median[3] = 3.0f;
  apply();
  EXPECT_FLOAT_EQ(bp[0].vec[3], 2.0f);
  EXPECT_FLOAT_EQ(bp[1].vec[3], 4.0f);
}

TEST_F(ButtonsTest, ParentLoops)
{
  Object a = {}, b = {}, c = {};
  b.parent = &a;
  c.parent = &b;
  // The chain is c, then b, then a. The function walks up from its first argument and answers 1
  // when it meets the second, the starting object included. A null start has no chain and gives 0.
  EXPECT_EQ(object_parent_loop_test(&a, &c), 0);
  EXPECT_EQ(object_parent_loop_test(&c, &a), 1);
  EXPECT_EQ(object_parent_loop_test(&b, &b), 1);
  EXPECT_EQ(object_parent_loop_test(&c, &b), 1);
  EXPECT_EQ(object_parent_loop_test(nullptr, &a), 0);

  ob.type = OB_EMPTY;
  ob.data = nullptr;
  scene.obedit = nullptr;
  Object parent = {};
  // The two objects are each other's parent, so walking up from the new parent comes back to the
  // object.
  parent.parent = &ob;
  ob.parent = &parent;
  view3d_transform_panel_handle(C, nullptr, V3D_TRANSFORM_EVENT_PARENT);
  EXPECT_EQ(ob.parent, nullptr) << "a parent that loops is cleared";
}

TEST_F(ButtonsTest, BoneRotationFromDegreesByRotationMode)
{
  Bone bone = {};
  std::strcpy(bone.name, "Arm");
  bArmature arm = {};
  arm.act_bone = &bone;
  bPoseChannel pchan = {};
  // The channel has the same name as the active bone, which is what ties the two together here.
  std::strcpy(pchan.name, "Arm");
  bPose pose = {};
  QVI_list_push_back(&pose.chanbase, &pchan);
  ob.type = OB_ARMATURE;
  ob.mode = 64;
  ob.data = &arm;
  ob.pose = &pose;
  scene.obedit = nullptr;
  auto *tfp = MEM_calloc_struct<TransformProperties>("TransformProperties");
  v3d.properties_storage = tfp;
  // Stays at 90 degrees around z for all the modes below. Each event converts this one value into
  // the form that the channel's mode uses.
  tfp->euler_degrees[2] = 90.0f;

  pchan.rotmode = ROT_MODE_XYZ;
  view3d_transform_panel_handle(C, nullptr, V3D_TRANSFORM_EVENT_BONE_ROTATION);
  EXPECT_NEAR(pchan.eul[2], float(M_PI) / 2.0f, 1e-6f);
  EXPECT_EQ(pose.flag & 0x6, 0x6) << "the pose is rebuilt";

  pchan.rotmode = ROT_MODE_QUAT;
  view3d_transform_panel_handle(C, nullptr, V3D_TRANSFORM_EVENT_BONE_ROTATION);
  // A quaternion holds half the angle: the cosine and sine of 45 degrees are both the square root
  // of 0.5, in w and z.
  EXPECT_NEAR(pchan.quat[0], std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(pchan.quat[3], std::sqrt(0.5f), 1e-6f);

  pchan.rotmode = ROT_MODE_AXISANGLE;
  view3d_transform_panel_handle(C, nullptr, V3D_TRANSFORM_EVENT_BONE_ROTATION);
  EXPECT_NEAR(pchan.rotAngle, float(M_PI) / 2.0f, 1e-5f);
  EXPECT_NEAR(pchan.rotAxis[2], 1.0f, 1e-5f);

  arm.act_bone = nullptr;
  // Cleared so that a rotation written without an active bone would show up as a value other than
  // 0.
  pchan.eul[2] = 0.0f;
  pchan.rotmode = ROT_MODE_XYZ;
  view3d_transform_panel_handle(C, nullptr, V3D_TRANSFORM_EVENT_BONE_ROTATION);
  EXPECT_EQ(pchan.eul[2], 0.0f) << "nothing without an active bone";
}

TEST_F(ButtonsTest, QuadLockSpreadsOverTheQuadRegions)
{
  struct Case {
    short lock, want;
  };
  // The lock is set on the third quad region and must reach all three. The clip bit is dropped in
  // both cases: a rotation lock remains without it, and on its own it leaves 0.
  const Case cases[] = {
      {RV3D_VIEWLOCK_ROTATION | RV3D_VIEWLOCK_BOX_CLIP, RV3D_VIEWLOCK_ROTATION},
      {RV3D_VIEWLOCK_BOX_CLIP, 0},
  };
  for (const Case &c : cases) {
    ScrArea quad = {};
    ARegion r[4] = {};
    RegionView3D rv[4] = {};
    for (int i = 0; i < 4; i++) {
      r[i].alignment = i < 3 ? RGN_ALIGN_QSPLIT : 0;
      r[i].regiondata = &rv[i];
      QVI_list_push_back(&quad.regionbase, &r[i]);
    }
    rv[2].viewlock = c.lock;
    // A pattern that neither case produces, so that any write to the fourth region is noticed.
    rv[3].viewlock = 0x7;
    CTX_set_area(C, &quad);
    view3d_transform_panel_handle(C, nullptr, V3D_TRANSFORM_EVENT_QUAD_LOCK);
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(rv[i].viewlock, c.want) << c.lock << " region " << i;
    }
    EXPECT_EQ(rv[3].viewlock, 0x7) << "the last region is not a quad region";
  }
  // The context still points at the area of the last round, which no longer exists, so the
  // fixture's own area is put back before TearDown runs.
  CTX_set_area(C, &area);
}

TEST_F(ButtonsTest, PanelTypesInOrder)
{
  ARegionType art = {};
  view3d_properties_panels_register(&art);
  std::vector<std::string> names;
  for (auto *pt = static_cast<PanelType *>(art.paneltypes.first); pt; pt = pt->next) {
    // Joins name, label and the presence of a poll function into one string, so that a single
    // comparison covers these and the order of registration.
    names.push_back(std::string(pt->idname) + " " + pt->label + (pt->poll ? " poll" : ""));
  }
  const std::vector<std::string> want = {"VIEW3D_PT_object Transform",
                                         "VIEW3D_PT_gpencil Grease Pencil",
                                         "VIEW3D_PT_vgroup Vertex Groups poll"};
  EXPECT_EQ(names, want);
  QVI_list_free_links(&art.paneltypes);
}

/* ---- Vertex-group weights ---- */

class WeightsTest : public ButtonsTest
{
protected:
  void SetUp() override
  {
    ButtonsTest::SetUp();
    // Added after the base SetUp has made the edit mesh and before a test makes vertices, so that
    // each new vertex gets a deform record in its data block.
    CustomData_add_layer_of_type(&em->vdata, CDMDeformVert, CD_DEFAULT, nullptr, 0);
  }
  void TearDown() override
  {
    for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
      MDeformVert *dv = dvert(eve);
      if (dv && dv->dw) {
        // The weights of each vertex are a separate allocation. They are freed here while the
        // vertices still exist, and the pointer and count are cleared so that freeing the mesh
        // afterwards finds nothing left to free.
        MEM_free_block(dv->dw);
        dv->dw = nullptr;
        dv->totweight = 0;
      }
    }
    ButtonsTest::TearDown();
  }
  void group(const char *name)
  {
    auto *dg = MEM_calloc_struct<bDeformGroup>("test deform group");
    // The last byte stays zero from the cleared allocation, so a name that is too long is cut and
    // still terminated.
    std::strncpy(dg->name, name, sizeof(dg->name) - 1);
    // A group's number is its position in this list, so the first call in a test makes group 0.
    QVI_list_push_back(&ob.defbase, dg);
  }
  MDeformVert *dvert(EditMeshVert *eve)
  {
    return static_cast<MDeformVert *>(
        CustomData_block_active_element(&em->vdata, eve->data, CDMDeformVert));
  }
  void weight(EditMeshVert *eve, int group_nr, float value)
  {
    // Adds an entry for the group if the vertex has none, otherwise changes the existing one.
    QKE_defvert_weight_ensure(dvert(eve), group_nr)->weight = value;
  }
  float weight_of(EditMeshVert *eve, int group_nr)
  {
    MDeformWeight *dw = QKE_defvert_weight_lookup(dvert(eve), group_nr);
    // The -1 means that the vertex has no entry for the group, which is different from an entry
    // with weight 0.
    return dw ? dw->weight : -1.0f;
  }
  std::vector<std::string> draw_panel()
  {
    if (block) {
      uiBlocksFree(C, &region.uiblocks);
    }
    block = uiBlockCreate(C, &region, "vgroup", EMBOSS_NORMAL);
    Panel panel = {};
    panel.layout = uiLayoutRootBegin(block, 1, 1, 0, 0, 200, 20, &style);
    view3d_vgroup_panel_draw(C, &panel);
    std::vector<std::string> labels;
    for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      labels.push_back(label_of(but));
    }
    return labels;
  }
};

TEST_F(WeightsTest, PanelNeedsAnActiveVertexInTheHistory)
{
  group("Group");
  EditMeshVert *a = vert(0, 0, 0, true);
  weight(a, 0, 0.5f);
  EXPECT_EQ(view3d_vgroup_panel_poll(C, nullptr), 0) << "no selection history";
  EXPECT_TRUE(draw_panel().empty());
  // Being selected is not enough: the panel takes its vertex from the selection history.
  EM_selection_history_add(em, a, EDITVERT);
  EXPECT_EQ(view3d_vgroup_panel_poll(C, nullptr), 1);

  ob.mode = 0;
  EXPECT_EQ(view3d_vgroup_panel_poll(C, nullptr), 0) << "not in edit mode";
}

TEST_F(WeightsTest, AWeightWhoseGroupIsGoneHasNoRow)
{
  group("Left");
  group("Right");
  EditMeshVert *a = vert(0, 0, 0, true);
  // The entries are stored in the order 1, 5, 0, and the rows follow that order and not the order
  // of the groups. Number 5 has no group in the list, so its entry is passed over.
  weight(a, 1, 0.25f);
  weight(a, 5, 0.75f);
  weight(a, 0, 0.5f);
  EM_selection_history_add(em, a, EDITVERT);
  const std::vector<std::string> want = {"Right", "C", "Left", "C", "Normalize", "Copy"};
  EXPECT_EQ(draw_panel(), want);
  uiBut *right = button("Right");
  ASSERT_NE(right, nullptr);
  // The event carries the group's number, 1, although this is the first row.
  EXPECT_EQ(right->retvalue, V3D_VGROUP_EVENT_WEIGHT + 1);
  EXPECT_EQ(right->y1, 0.0f);
  // The second row lies directly below the first, so the entry passed over took up no space. The
  // buttons under the rows start two units further down, at -42.
  EXPECT_EQ(button("Left")->y1, -20.0f);
  EXPECT_EQ(button("Normalize")->y1, -42.0f);
}

TEST_F(WeightsTest, CopyOneGroupSkipsVerticesOutsideIt)
{
  group("A");
  group("B");
  // One vertex for each condition: one in the group, one only in another group, and one in the
  // group but not selected. Only the first may change.
  EditMeshVert *active = vert(0, 0, 0, true), *in = vert(1, 0, 0, true),
               *out = vert(2, 0, 0, true), *unselected = vert(3, 0, 0, false);
  weight(active, 0, 0.7f);
  weight(in, 0, 0.1f);
  weight(out, 1, 0.3f);
  weight(unselected, 0, 0.2f);
  EM_selection_history_add(em, active, EDITVERT);
  view3d_vgroup_panel_handle(C, nullptr, V3D_VGROUP_EVENT_COPY + 0);
  EXPECT_FLOAT_EQ(weight_of(in, 0), 0.7f);
  EXPECT_FLOAT_EQ(weight_of(out, 0), -1.0f) << "no entry is added";
  EXPECT_FLOAT_EQ(weight_of(out, 1), 0.3f);
  EXPECT_FLOAT_EQ(weight_of(unselected, 0), 0.2f);
}

TEST_F(WeightsTest, CopyAllAndNormalize)
{
  group("A");
  group("B");
  EditMeshVert *active = vert(0, 0, 0, true), *other = vert(1, 0, 0, true);
  // The other vertex has no entry for group A. Copying all groups gives it one, unlike copying a
  // single group, and replaces its 0.9 in B.
  weight(active, 0, 0.2f);
  weight(active, 1, 0.6f);
  weight(other, 1, 0.9f);
  EM_selection_history_add(em, active, EDITVERT);
  view3d_vgroup_panel_handle(C, nullptr, V3D_VGROUP_EVENT_COPY_ALL);
  EXPECT_FLOAT_EQ(weight_of(other, 0), 0.2f);
  EXPECT_FLOAT_EQ(weight_of(other, 1), 0.6f);
  view3d_vgroup_panel_handle(C, nullptr, V3D_VGROUP_EVENT_NORMALIZE);
  // The weights 0.2 and 0.6 add up to 0.8, and dividing by that gives 0.25 and 0.75.
  EXPECT_FLOAT_EQ(weight_of(active, 0), 0.25f);
  EXPECT_FLOAT_EQ(weight_of(active, 1), 0.75f);
  EXPECT_FLOAT_EQ(weight_of(other, 1), 0.6f) << "only the active vertex is normalised";
}

TEST_F(WeightsTest, XMirrorSetsTheRightSideGroupOfTheMirrorVertex)
{
  static EditMeshVert *mirror_of[2] = {};
  // Stands in for the mesh editor's mirror search: the two vertices are each other's mirror and
  // any other vertex has none. The pair is static because the lambda cannot capture.
  EM_mesh_edit_hooks.mirror_vert_get = [](Object *, EditMesh *, EditMeshVert *eve,
                                          const float *, int) -> EditMeshVert * {
    return eve == mirror_of[0] ? mirror_of[1] : eve == mirror_of[1] ? mirror_of[0] : nullptr;
  };
  group("Arm.L");
  group("Arm.R");
  // The right vertex is not selected, so a change to it can come only from mirroring.
  EditMeshVert *left = vert(1, 0, 0, true), *right = vert(-1, 0, 0, false);
  mirror_of[0] = left;
  mirror_of[1] = right;
  weight(left, 0, 0.5f);
  weight(right, 1, 0.1f);
  EM_selection_history_add(em, left, EDITVERT);

  view3d_vgroup_panel_handle(C, nullptr, V3D_VGROUP_EVENT_WEIGHT + 0);
  EXPECT_FLOAT_EQ(weight_of(right, 1), 0.1f) << "mirror editing is off";

  // Turns on mirror editing in the mesh. The event before this, with the same weights, left the
  // other side alone.
  mesh.editflag = 0x1;
  view3d_vgroup_panel_handle(C, nullptr, V3D_VGROUP_EVENT_WEIGHT + 0);
  EXPECT_FLOAT_EQ(weight_of(right, 1), 0.5f);
  EXPECT_FLOAT_EQ(weight_of(right, 0), -1.0f) << "the left group is not written on the right";

  weight(left, 0, 0.8f);
  // Group 0 is "Arm.L", whose flipped name "Arm.R" is group 1, so the 0.8 arrives there on the
  // mirror vertex.
  view3d_vgroup_mirror_update(left, &ob, 0, -1);
  EXPECT_FLOAT_EQ(weight_of(right, 1), 0.8f) << "one group through its flipped name";
}

} // namespace
