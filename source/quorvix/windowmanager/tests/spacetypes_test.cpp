/* The editors' registry front: the start-up call order, keymap order, region draw callbacks,
 * and what a load and the exit do to objects' modes and edit data. */

#include "ED_space_api.h"
#include "wm_intern.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_object.h"
#include "QKE_paint.h"
#include "QKE_scene.h"
#include "QKE_screen.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Tests the editor hooks by filling a few slots of ED_editor_hooks with functions that append a
// line to g_log, and comparing that log with the expected call order. The later tests record
// objects, meshes or counts in globals of their own in the same way. The fixture empties the hook
// table and the log before each test and restores the table afterwards, so a test sees calls only
// from the slots it filled. Each test clears the other recorders it uses.
std::vector<std::string> g_log;

void log_view3d_ops()
{
  g_log.push_back("view3d ops");
}
void log_view3d_drop()
{
  g_log.push_back("view3d drop");
}
void log_view3d_keymap(wmKeyConfig *)
{
  g_log.push_back("view3d keymap");
}
void log_view3d_main_keymap(wmKeyConfig *)
{
  g_log.push_back("view3d main keymap");
}
// Builds an editor type with one region type and hands it to the registry. Each callback logs its
// own line, so operators, drop boxes, the editor's keymap and the region's keymap can be told
// apart. Nothing here frees the two blocks; TearDown calls QKE_spacetypes_free.
void register_view3d()
{
  g_log.push_back("register view3d");
  SpaceType *st = MEM_calloc_struct<SpaceType>("test spacetype");
  st->spaceid = SPACE_VIEW3D;
  QVI_str_copy_bounded(st->name, "View3D", sizeof(st->name));
  st->operatortypes = log_view3d_ops;
  st->dropboxes = log_view3d_drop;
  st->keymap = log_view3d_keymap;
  ARegionType *art = MEM_calloc_struct<ARegionType>("test regiontype");
  art->regionid = RGN_TYPE_WINDOW;
  art->keymap = log_view3d_main_keymap;
  QVI_list_push_back(&st->regiontypes, art);
  QKE_spacetype_register(st);
}
// Logs but registers no type, so the outliner's id still needs a placeholder in the start-up test.
void register_outliner()
{
  g_log.push_back("register outliner");
}
void screen_ops()
{
  g_log.push_back("screen ops");
}
void interface_ops()
{
  g_log.push_back("interface ops");
}
void mesh_macros()
{
  g_log.push_back("mesh macros");
}
void screen_keymap(wmKeyConfig *)
{
  g_log.push_back("screen keymap");
}
void view2d_keymap(wmKeyConfig *)
{
  g_log.push_back("view2d keymap");
}

struct Editors : testing::Test {
  ED_EditorHooks saved = {};
  void SetUp() override
  {
    saved = ED_editor_hooks;
    // An empty table leaves unset slots null, which the registry has to skip.
    ED_editor_hooks = {};
    QKE_globals_init();
    QKE_kernel_init();
    g_log.clear();
  }
  void TearDown() override
  {
    QKE_main_destroy(QKE_globals.main);
    // Cleared so that nothing later reaches the destroyed database through the global.
    QKE_globals.main = nullptr;
    QKE_spacetypes_free();
    ED_editor_hooks = saved;
  }
};

TEST_F(Editors, StartupRunsEditorsOperatorsOnceAfterModuleOperators)
{
  ED_editor_hooks.spacetype_register[ED_REG_VIEW3D] = register_view3d;
  ED_editor_hooks.spacetype_register[ED_REG_OUTLINER] = register_outliner;
  ED_editor_hooks.operatortypes[ED_OPS_SCREEN] = screen_ops;
  ED_editor_hooks.operatortypes[ED_OPS_INTERFACE] = interface_ops;
  ED_editor_hooks.macros[ED_MACRO_MESH] = mesh_macros;
  ED_spacetypes_register_all();
  // The outliner comes first although its slot was filled second: the order is the registry's, not
  // that of the assignments. Module operators precede the editors' own, macros follow both, and
  // drop boxes come last.
  const std::vector<std::string> expected = {"register outliner", "register view3d",
                                             "screen ops",        "interface ops",
                                             "view3d ops",        "mesh macros",
                                             "view3d drop"};
  EXPECT_EQ(g_log, expected);
  /* Ids no editor registered keep a placeholder; the editor's own type is not replaced. */
  for (int id = 0; id < WM_SPACE_TYPE_COUNT; id++) {
    EXPECT_NE(QKE_spacetype_find_by_id(id), nullptr) << id;
  }
  EXPECT_EQ(QKE_spacetype_find_by_id(SPACE_VIEW3D)->operatortypes, log_view3d_ops);
}

TEST_F(Editors, KeymapsOfModulesThenSpacesThenTheirRegions)
{
  ED_editor_hooks.spacetype_register[ED_REG_VIEW3D] = register_view3d;
  ED_editor_hooks.keymaps[ED_KM_SCREEN] = screen_keymap;
  ED_editor_hooks.keymaps[ED_KM_VIEW2D] = view2d_keymap;
  ED_spacetypes_register_all();
  // Registration has logged its own calls by now; only the keymap calls are to be compared.
  g_log.clear();
  // No key configuration is needed, as the logging keymap functions ignore their argument.
  ED_spacetypes_keymaps_define(nullptr);
  const std::vector<std::string> expected = {"screen keymap", "view2d keymap", "view3d keymap",
                                             "view3d main keymap"};
  EXPECT_EQ(g_log, expected);
}

void draw_named(const bContext *, ARegion *, void *data)
{
  g_log.push_back(static_cast<const char *>(data));
}

TEST_F(Editors, DrawCallbacksRunByPhaseInOrderAdded)
{
  ARegionType art = {};
  ARegion region = {};
  region.type = &art;
  // Arrays rather than literals, because the callback data is passed as a pointer to non-const.
  char first[] = "first", second[] = "second", other[] = "other phase";
  // All three callbacks share one function, so the returned handle is what singles out this entry
  // for removal.
  void *a = ED_region_draw_callback_add(&art, draw_named, first, 1);
  ED_region_draw_callback_add(&art, draw_named, other, 0);
  ED_region_draw_callback_add(&art, draw_named, second, 1);
  // The phase 0 callback was added between the two of phase 1; it must neither run nor disturb
  // their order.
  ED_region_draw_callbacks_run(nullptr, &region, 1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"first", "second"}));

  g_log.clear();
  ED_region_draw_callback_remove(&art, a);
  // An address that was never returned as a handle must leave the list as it is.
  int not_a_handle = 0;
  ED_region_draw_callback_remove(&art, &not_a_handle);
  ED_region_draw_callbacks_run(nullptr, &region, 1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"second"}));
  // Three were added and one removed, which leaves "second" and the one of the other phase.
  EXPECT_EQ(QVI_list_count(&art.drawcalls), 2);
  QVI_list_free_links(&art.drawcalls);
}

std::vector<std::pair<Object *, int>> g_entered;
void record_mode_enter(bContext *, Object *ob, int mode)
{
  g_entered.emplace_back(ob, mode);
  // The mode is stored as well as recorded, since the test checks it on the object afterwards.
  ob->mode = mode;
}

TEST_F(Editors, LoadBringsActiveObjectBackInItsModeOthersInObjectMode)
{
  g_entered.clear();
  ED_editor_hooks.object_mode_enter = record_mode_enter;
  Scene *scene = QKE_scene_add("Scene");
  Object *sculpted = QKE_object_add_of_type(scene, OB_MESH);
  Object *edited = QKE_object_add_of_type(scene, OB_MESH);
  Object *posed = QKE_object_add_of_type(scene, OB_ARMATURE);
  ASSERT_TRUE(sculpted && edited && posed);
  // The active entry of a scene is a Base and not an Object, so the bases are searched for the one
  // holding the sculpted mesh.
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    if (base->object == sculpted) {
      scene->basact = base;
    }
  }
  // Three outcomes are told apart: the active mesh is entered once through the hook, the other
  // mesh goes from 1 to 0, and the armature keeps 64 without a hook call.
  sculpted->mode = OB_MODE_SCULPT;
  edited->mode = 1;
  posed->mode = 64;
  bContext *C = CTX_create();
  CTX_set_main(C, QKE_globals.main);
  CTX_set_scene(C, scene);
  ED_editors_modes_restore(C);
  CTX_free(C);
  ASSERT_EQ(g_entered.size(), 1u);
  EXPECT_EQ(g_entered[0].first, sculpted);
  EXPECT_EQ(g_entered[0].second, OB_MODE_SCULPT);
  EXPECT_EQ(sculpted->mode, OB_MODE_SCULPT);
  EXPECT_EQ(edited->mode, 0);
  EXPECT_EQ(posed->mode, 64);
}

int g_mirror_ends = 0;
int g_undo_clears = 0;
std::vector<Mesh *> g_freed_edit;
void count_mirror_end()
{
  g_mirror_ends++;
}
void count_undo_clear()
{
  g_undo_clears++;
}
void record_editmesh_free(Mesh *me)
{
  g_freed_edit.push_back(me);
}

TEST_F(Editors, ExitFreesTheEditMeshOfEveryScenesEditObject)
{
  g_mirror_ends = g_undo_clears = 0;
  g_freed_edit.clear();
  ED_editor_hooks.mesh_mirror_end = count_mirror_end;
  // Both undo hooks add to the same counter, so the expected total is 2.
  ED_editor_hooks.editmode_undo_clear = count_undo_clear;
  ED_editor_hooks.paint_undo_clear = count_undo_clear;
  ED_editor_hooks.editmesh_free = record_editmesh_free;
  Scene *editing = QKE_scene_add("Editing");
  Scene *painting = QKE_scene_add("Painting");
  Scene *idle = QKE_scene_add("Idle");
  Object *ob = QKE_object_add_of_type(editing, OB_MESH);
  Object *painted = QKE_object_add_of_type(painting, OB_MESH);
  QKE_object_add_of_type(idle, OB_MESH);
  ASSERT_TRUE(ob && painted);
  Mesh mesh = {};
  Mesh *me = &mesh;
  ob->data = me;
  // Only its address matters: a pointer other than null stands for edit data, and the recording
  // hook never looks inside.
  int fake_edit = 0;
  me->edit_mesh = reinterpret_cast<EditMesh *>(&fake_edit);
  editing->obedit = ob;
  painted->mode = OB_MODE_WEIGHT_PAINT;
  ED_editors_edit_data_free();
  EXPECT_EQ(g_undo_clears, 2);
  EXPECT_EQ(g_freed_edit, (std::vector<Mesh *>{me}));
  // The recording hook does not touch the pointer, so a null here comes from
  // ED_editors_edit_data_free itself.
  EXPECT_EQ(me->edit_mesh, nullptr);
  // Of the three scenes, the idle one has neither an edit object nor a paint mode and adds
  // nothing.
  EXPECT_EQ(g_mirror_ends, 2) << "the edit scene and the weight-paint scene";
  // The mesh lives on the stack, so both links to it are cut before TearDown destroys the main
  // database.
  editing->obedit = nullptr;
  ob->data = nullptr;
}

} // namespace
