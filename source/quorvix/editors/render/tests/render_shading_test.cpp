/* The shading operators: their registration, render layers, texture slots and environment
 * maps. */
#include "ED_render.h"
#include "render_intern.h"

#include "../../curve/tests/edit_context_fixture.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "QKE_material.h"
#include "QKE_texture.h"
#include "QVI_fileops.h"
#include "QVI_listbase.h"
#include "QVI_path.h"
#include "QVI_sysdirs.h"
#include "WM_notifier_api.h"

#include "curve_types.h"
#include "material_types.h"
#include "node_types.h"
#include "texture_types.h"

#include <string>

#include <unistd.h>

// Exercises the shading operators through the context: the fixture registers them, and a lookup
// callback set on the screen hands them the texture slot's owner or the object to work on, passing
// other members to the shared fixture. Tests set that owner, run an operator by its idname and
// read the changed data back. Environment maps are saved by calling the function declared here
// directly, and the written picture is loaded again to check its layout. The owner pointers
// outlive the fixtures, so they have to be cleared between tests.
int render_envmap_save(Scene *scene, Tex *tex, const char *path, ReportList *reports);

namespace
{

// The block offered as the texture slot's owner. The fixture clears it before and after each test,
// so that no test sees a material of an earlier one.
ID *slot_owner = nullptr;

// Answers texture_slot with slot_owner as both the data and its owning block. Any other member, or
// a null slot_owner, goes on to the shared fixture's lookup.
int provide(const bContext *C, const char *member, ContextDataResult *result)
{
  if (std::strcmp(member, "texture_slot") == 0 && slot_owner) {
    result->ptr.data = slot_owner;
    result->ptr.owner_id = slot_owner;
    return 1;
  }
  return edit_fixture::provide(C, member, result);
}

} // namespace

class RenderShadingFixture : public EditContextFixture
{
protected:
  void SetUp() override
  {
    EditContextFixture::SetUp();
    slot_owner = nullptr;
    // The screen keeps its lookup as an untyped pointer, so nothing checks the signature: the
    // function put here must match provide.
    screen.context = reinterpret_cast<void *>(&provide);
    CTX_set_window_manager(C, &wm);
    CTX_set_window(C, &win);
    CTX_set_scene(C, scene);
    ED_operatortypes_render();
    // The copied slot is kept outside the fixture. Without clearing it, a paste expected to find
    // nothing could insert a slot copied by an earlier test.
    render_texture_copybuffer_clear();
  }
  void TearDown() override
  {
    wm_notifier_queue_free(&wm);
    CTX_set_window_manager(C, nullptr);
    slot_owner = nullptr;
    EditContextFixture::TearDown();
  }
};

TEST_F(RenderShadingFixture, RegistrationOrder)
{
  const char *expected[] = {
      "OBJECT_OT_material_slot_add", "OBJECT_OT_material_slot_remove",
      "OBJECT_OT_material_slot_assign", "OBJECT_OT_material_slot_select",
      "OBJECT_OT_material_slot_deselect", "OBJECT_OT_material_slot_copy", "MATERIAL_OT_new",
      "TEXTURE_OT_new", "WORLD_OT_new", "MATERIAL_OT_copy", "MATERIAL_OT_paste",
      "SCENE_OT_render_layer_add", "SCENE_OT_render_layer_remove", "TEXTURE_OT_slot_copy",
      "TEXTURE_OT_slot_paste", "TEXTURE_OT_slot_move", "TEXTURE_OT_envmap_save",
      "TEXTURE_OT_envmap_clear", "TEXTURE_OT_envmap_clear_all", "RENDER_OT_view_show",
      "RENDER_OT_render", "RENDER_OT_view_cancel", "RENDER_OT_opengl"};
  std::vector<std::string> names;
  for (wmOperatorType *ot = WM_operatortype_list_head(); ot; ot = ot->next) {
    names.emplace_back(ot->idname);
  }
  // Fatal, because the loop below indexes expected by the number of registered names. It also
  // means that one extra operator in the list fails the test.
  ASSERT_EQ(names.size(), std::size(expected));
  for (size_t i = 0; i < names.size(); i++) {
    EXPECT_EQ(names[i], expected[i]) << i;
  }
}

TEST_F(RenderShadingFixture, RemovingALayerMovesTheCompositorsLayerNodes)
{
  // Tops the scene up to three layers, however many it starts with.
  while (QVI_list_count(&scene->r.layers) < 3) {
    QKE_scene_add_render_layer(scene);
  }
  ASSERT_EQ(QVI_list_count(&scene->r.layers), 3);
  bNode nodes[4]{};
  bNodeTree tree{};
  for (int i = 0; i < 3; i++) {
    nodes[i].type = 221;
    // custom1 holds the index of the layer that the node shows.
    nodes[i].custom1 = short(i);
    QVI_list_push_back(&tree.nodes, &nodes[i]);
  }
  /* A layer node of another scene keeps its index. */
  nodes[3].type = 221;
  nodes[3].custom1 = 2;
  nodes[3].id = &scene->id;
  QVI_list_push_back(&tree.nodes, &nodes[3]);
  scene->nodetree = &tree;
  scene->r.actlay = 1;
  EXPECT_EQ(exec(op("SCENE_OT_render_layer_remove")), OPERATOR_FINISHED);
  // The tree lives on this test's stack, so it is detached before the later removals and the
  // teardown could reach it.
  scene->nodetree = nullptr;
  // Layer 1 was removed: index 0 stays, index 1 drops to 0 because its layer is gone, and index 2
  // becomes 1 to close the gap. The node with an id keeps 2, and the active layer moves from 1 to
  // 0.
  EXPECT_EQ(nodes[0].custom1, 0);
  EXPECT_EQ(nodes[1].custom1, 0);
  EXPECT_EQ(nodes[2].custom1, 1);
  EXPECT_EQ(nodes[3].custom1, 2);
  EXPECT_EQ(scene->r.actlay, 0);
  EXPECT_EQ(QVI_list_count(&scene->r.layers), 2);

  while (QVI_list_count(&scene->r.layers) > 1) {
    EXPECT_EQ(exec(op("SCENE_OT_render_layer_remove")), OPERATOR_FINISHED);
  }
  EXPECT_EQ(exec(op("SCENE_OT_render_layer_remove")), OPERATOR_CANCELLED) << "the last stays";
}

TEST_F(RenderShadingFixture, TextureSlotMoveAtTheEnds)
{
  Material *ma = QKE_material_add("Material");
  slot_owner = &ma->id;
  MTex a{}, b{};
  struct Row {
    const char *name;
    int active, type;
    int expected_active;
  };
  // Type 1 moves towards higher slots and -1 towards lower ones. Slots 17 and 0 are the ends,
  // where the active slot must stay put instead of wrapping or leaving the array.
  const Row rows[] = {
      {"last slot down", 17, 1, 17},
      {"first slot up", 0, -1, 0},
      {"down", 3, 1, 4},
      {"up", 3, -1, 2},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::memset(ma->mtex, 0, sizeof(ma->mtex));
    ma->mtex[row.active] = &a;
    // The second texture sits in the slot the first moves into, so a real move has to swap them.
    // At an end it takes the inner neighbour instead: 16 beside 17, or 1 beside 0.
    ma->mtex[row.expected_active == row.active ? (row.active ? 16 : 1) : row.expected_active] = &b;
    // One bit per slot, which has to travel with the texture: moving slot 3 down turns 1 << 3 = 8
    // into 1 << 4 = 16.
    ma->septex = 1 << row.active;
    ma->texact = char(row.active);
    wmOperator *o = op("TEXTURE_OT_slot_move");
    RNA_enum_set(o->ptr, "type", row.type);
    exec(o);
    EXPECT_EQ(int(ma->texact), row.expected_active);
    EXPECT_EQ(ma->mtex[row.expected_active], &a);
    EXPECT_EQ(ma->septex, 1 << row.expected_active);
  }
  // Both textures are locals, so the material, which outlives them, must not keep their addresses.
  std::memset(ma->mtex, 0, sizeof(ma->mtex));
}

TEST_F(RenderShadingFixture, PasteBeforeCopyDoesNothing)
{
  Material *ma = QKE_material_add("Material");
  slot_owner = &ma->id;
  ma->texact = 2;
  exec(op("TEXTURE_OT_slot_paste"));
  for (MTex *slot : ma->mtex) {
    EXPECT_EQ(slot, nullptr);
  }
}

/* Maps of face size 2 whose faces hold their index in red. */
class EnvMapFixture : public RenderShadingFixture
{
protected:
  Tex *tex = nullptr;
  std::string path;
  void SetUp() override
  {
    RenderShadingFixture::SetUp();
    tex = QKE_texture_add("Texture");
    if (!tex->env) {
      tex->env = QKE_envmap_create();
    }
    for (int face = 0; face < 6; face++) {
      ImBuf *ibuf = IMB_imbuf_create(2, 2, 24, IMBUF_FLOAT_PIXELS);
      for (int i = 0; i < 4; i++) {
        // Gives 0, 0.125 and so on up to 0.625: distinct, rising with the face and below 1, so the
        // order survives the conversion to bytes.
        ibuf->float_pixels[4 * i] = float(face) / 8.0f;
        ibuf->float_pixels[4 * i + 3] = 1.0f;
      }
      tex->env->cube[face] = ibuf;
    }
    tex->env->ok = 1;
    char temp[QVI_PATH_MAX];
    QVI_dir_temp(temp, 0);
    // The process id keeps test runs at the same time from sharing a file. The directory is joined
    // without a separator, so it has to end in one.
    path = std::string(temp) + "qv_envmap_test_" + std::to_string(::getpid()) + ".png";
    scene->r.imtype = 17;
  }
  void TearDown() override
  {
    if (QVI_path_exists(path.c_str())) {
      QVI_file_delete(path.c_str(), false, false);
    }
    RenderShadingFixture::TearDown();
  }
};

TEST_F(EnvMapFixture, CubeMapLayout)
{
  ASSERT_EQ(render_envmap_save(scene, tex, path.c_str(), &reports), 1);
  ImBuf *saved = IMB_imbuf_load_file(path.c_str(), IMBUF_BYTE_PIXELS);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->width, 6);
  EXPECT_EQ(saved->height, 4);
  const auto *bytes = reinterpret_cast<unsigned char *>(saved->byte_pixels);
  /* Faces 0-2 in the lower row, 3-5 above: red grows with the face number. */
  const int corner[6][2] = {{0, 0}, {2, 0}, {4, 0}, {0, 2}, {2, 2}, {4, 2}};
  // Face 0 has a red of 0, which passes the strict comparison only because this starts below it.
  int previous = -1;
  for (int face = 0; face < 6; face++) {
    const int x = corner[face][0], y = corner[face][1];
    // Four bytes per pixel in rows of 6: face 4 starts at (2, 2), pixel 14, byte 56, and its
    // opposite corner (3, 3) is pixel 21, byte 84.
    const int red = bytes[4 * (y * 6 + x)];
    EXPECT_GT(red, previous) << face;
    EXPECT_EQ(int(bytes[4 * ((y + 1) * 6 + x + 1)]), red) << "the face fills its square";
    previous = red;
  }
  IMB_imbuf_release(saved);
}

TEST_F(EnvMapFixture, MissingMapsAndOtherKinds)
{
  // All six faces are still present here, so the failure comes from the type alone.
  tex->env->type = 2;
  EXPECT_EQ(render_envmap_save(scene, tex, path.c_str(), &reports), 0);
  EXPECT_FALSE(QVI_path_exists(path.c_str()));
  ASSERT_NE(reports.list.last, nullptr);
  EXPECT_EQ(std::string(static_cast<Report *>(reports.list.last)->message),
            "Error saving environment map to " + path + ".");

  IMB_imbuf_release(tex->env->cube[1]);
  // Cleared after the release so that nothing reaches the freed buffer. One missing face is enough
  // for the other message, which wins although the type is still 2.
  tex->env->cube[1] = nullptr;
  EXPECT_EQ(render_envmap_save(scene, tex, path.c_str(), &reports), 0);
  EXPECT_EQ(std::string(static_cast<Report *>(reports.list.last)->message),
            "There is no generated environment map available to save");
}

namespace
{

// Set and cleared by the spline test itself; the fixture resets only slot_owner.
Object *context_object = nullptr;

int provide_object(const bContext *C, const char *member, ContextDataResult *result)
{
  if (std::strcmp(member, "object") == 0 && context_object) {
    result->ptr.data = context_object;
    result->ptr.owner_id = &context_object->id;
    return 1;
  }
  return edit_fixture::provide(C, member, result);
}

} // namespace

/* Assigning the active slot to the selected splines of a curve in edit mode; without an active
 * slot nothing changes. */
TEST_F(RenderShadingFixture, AssignToSelectedSplines)
{
  screen.context = reinterpret_cast<void *>(&provide_object);
  Object *ob = active(OB_CURVE);
  context_object = ob;
  set_edit(ob);
  auto *cu = static_cast<Curve *>(ob->data);
  ListBase editnurb{};
  Nurb selected{}, unselected{};
  BezTriple picked[1]{}, other[1]{};
  // One knot with f2 set makes its spline count as selected; the other spline's knot stays zeroed.
  picked[0].f2 = 1;
  selected.bezt = picked;
  selected.pntsu = 1;
  unselected.bezt = other;
  unselected.pntsu = 1;
  QVI_list_push_back(&editnurb, &selected);
  QVI_list_push_back(&editnurb, &unselected);
  cu->editnurb = &editnurb;
  struct Row {
    int actcol;
    short expected;
  };
  // actcol counts from 1 and mat_nr from 0, so slot 3 is stored as 2, while 0 means no active
  // slot. That row runs first, since it expects mat_nr to be still at its initial 0.
  for (const Row &row : {Row{0, 0}, Row{3, 2}}) {
    ob->actcol = row.actcol;
    EXPECT_EQ(exec(op("OBJECT_OT_material_slot_assign")), OPERATOR_FINISHED);
    EXPECT_EQ(selected.mat_nr, row.expected) << row.actcol;
    EXPECT_EQ(unselected.mat_nr, 0);
  }
  // The splines and their list are locals; the curve must let go of them before the teardown.
  cu->editnurb = nullptr;
  context_object = nullptr;
  scene->obedit = nullptr;
}
