/* Edit mode for every kind of object data and the mode operators: what each kind builds and
 * sends, a text too long to edit, leaving text without freeing, the pose toggle from armature
 * edit mode and the mode setter with and without toggle. */

#include "ED_object.h"
#include "object_intern.h"

#include "../../curve/tests/edit_context_fixture.h"
#include "../../mesh/tests/editmesh_quad_grid.h"
#include "../../mesh/tests/editmesh_scene_fixture.h"
#include "qv_test_address_space_limit.h"

#include "ED_curve.h"
#include "ED_lattice.h"
#include "ED_mball.h"
#include "QKE_action.h"
#include "QKE_armature.h"
#include "QKE_object_hooks.h"
#include "QKE_text_layout.h"
#include "QKE_undo.h"
#include "QVI_listbase.h"
#include "QVO_datablocks.h"
#include "WM_notifier_api.h"

#include "curve_types.h"
#include "lattice_types.h"
#include "metaball_types.h"
#include "notifier_codes.h"
#include "userdef_types.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

class ObjectModes : public EditContextFixture
{
protected:
  void SetUp() override
  {
    EditContextFixture::SetUp();
    CTX_set_window_manager(C, &wm);
    CTX_set_window(C, &win);
    CTX_set_scene(C, scene);
    ED_object_operatortypes_register();
  }
  void TearDown() override
  {
    wm_notifier_queue_free(&wm);
    /* Registered operators run through the mode setter are kept in the history. */
    while (auto *done = static_cast<wmOperator *>(wm.operators.first)) {
      QVI_list_unlink(&wm.operators, done);
      WM_operator_release(done);
    }
    CTX_set_window_manager(C, nullptr);
    EditContextFixture::TearDown();
  }
  /* Sides of the flat grid of quads grid_object makes. */
  static constexpr int side = 80;
  /* A flat grid of side x side quads as the scene's active mesh object. */
  Object *grid_object()
  {
    const auto [cos, faces] = quad_grid(side, [](int, int) { return 0; });
    Object *ob = scene_mesh_object(scene, cos, faces);
    scene->basact = QKE_scene_find_base(ob, scene);
    return ob;
  }
  bool sent(unsigned int code)
  {
    for (auto *note = static_cast<wmNoticeEntry *>(wm.queue.first); note; note = note->next) {
      if (WM_notifier_code(note) == code) {
        return true;
      }
    }
    return false;
  }
  void clear_notes()
  {
    wm_notifier_queue_free(&wm);
  }
};

TEST_F(ObjectModes, EachKindBuildsAndFreesItsEditData)
{
  struct Case {
    const char *name;
    int type;
    unsigned int sub;
    bool (*has_edit_data)(Object *ob);
  };
  const Case cases[] = {
      {"curve", OB_CURVE, NSUB_MODE_EDIT_CURVE,
       [](Object *ob) { return static_cast<Curve *>(ob->data)->editnurb != nullptr; }},
      {"surface", OB_SURFACE, NSUB_MODE_EDIT_CURVE,
       [](Object *ob) { return static_cast<Curve *>(ob->data)->editnurb != nullptr; }},
      {"text", OB_TEXT, NSUB_MODE_EDIT_TEXT,
       [](Object *ob) { return static_cast<Curve *>(ob->data)->editfont != nullptr; }},
      {"metaball", OB_META, NSUB_MODE_EDIT_MBALL,
       [](Object *ob) { return static_cast<MetaBall *>(ob->data)->editelems != nullptr; }},
      {"lattice", OB_LATTICE, NSUB_MODE_EDIT_LATTICE,
       [](Object *ob) { return static_cast<Lattice *>(ob->data)->editlatt != nullptr; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Object *ob = active(c.type);
    clear_notes();
    ED_object_editmode_enter(C, 0);
    EXPECT_EQ(scene->obedit, ob);
    EXPECT_EQ(ob->mode, OB_MODE_EDIT);
    EXPECT_TRUE(c.has_edit_data(ob));
    EXPECT_TRUE(sent(NOTIFY_SCENE | NDATA_MODE | c.sub));
    clear_notes();
    ED_object_editmode_leave(C, EM_FREEDATA);
    EXPECT_EQ(scene->obedit, nullptr);
    EXPECT_EQ(ob->mode, 0);
    EXPECT_FALSE(c.has_edit_data(ob));
    EXPECT_TRUE(sent(0x04090100));
  }
}

TEST_F(ObjectModes, ALampStaysInObjectModeAndSaysSo)
{
  Object *lamp = active(OB_LAMP);
  clear_notes();
  wmOperator *toggle = op("OBJECT_OT_editmode_toggle");
  EXPECT_FALSE(toggle->type->on_poll(C)) << "a lamp has no edit mode";
  ED_object_editmode_enter(C, 0);
  EXPECT_EQ(scene->obedit, nullptr);
  EXPECT_EQ(lamp->mode & OB_MODE_EDIT, 0);
  EXPECT_TRUE(sent(0x04090100));
  wmOperator *set = op("OBJECT_OT_mode_set");
  RNA_enum_set(set->ptr, "mode", OB_MODE_EDIT);
  RNA_boolean_set(set->ptr, "toggle", 1);
  EXPECT_EQ(exec(set), OPERATOR_PASS_THROUGH) << "Tab on the lamp goes on to other keymaps";
}

/* Short of memory for the edit mesh the toggle wrote through null records, or went on into edit
 * mode with no edit mesh. Now it is cancelled with a report and the object stays in object mode
 * without edit data. In a child whose address space is limited, with the heap's free blocks
 * taken but for some small room: the reports fit, the mesh's records do not. */
TEST_F(ObjectModes, ShortOfMemoryForTheEditMeshTheToggleStaysInObjectMode)
{
  Object *ob = grid_object();
  Mesh *me = static_cast<Mesh *>(ob->data);
  wmOperator *toggle = op("OBJECT_OT_editmode_toggle");
  qv_test::run_with_limited_address_space("editmode_toggle", [&](const std::string &) {
    const auto toggled = qv_test::run_with_small_room_kept(8, [&] { return exec(toggle); });
    if (!toggled) {
      return 1;
    }
    int failures = 0;
    if (toggled->result != OPERATOR_CANCELLED ||
        last_report() !=
            "Out of memory for the edit mesh of 6561 vertices, staying in object mode") {
      fprintf(stderr, "result %d, report \"%s\"\n", toggled->result, last_report().c_str());
      failures++;
    }
    if (scene->obedit || (ob->mode & OB_MODE_EDIT) || me->edit_mesh) {
      fprintf(stderr, "edit mode was entered: mode %d, edit mesh %p\n", ob->mode,
              static_cast<void *>(me->edit_mesh));
      failures++;
    }
    return failures;
  });
  EXPECT_EQ(exec(toggle), OPERATOR_FINISHED) << "with memory the toggle enters edit mode";
  ASSERT_NE(me->edit_mesh, nullptr);
  EXPECT_EQ(me->edit_mesh->totvert, me->totvert);
  ED_object_editmode_leave(C, EM_FREEDATA);
}

/* Short of memory for the stored arrays, leaving edit mode left the mesh with its counts and no
 * arrays and freed the edit mesh: the mesh was lost. Now the leave is refused with a report, the
 * object stays in edit mode with its edit mesh (the edit in it) and the stored mesh as it was;
 * the toggle is cancelled, and the flush a save makes says so (the save is then refused). */
TEST_F(ObjectModes, ShortOfMemoryForTheStoredMeshLeavingStaysInEditMode)
{
  Object *ob = grid_object();
  Mesh *me = static_cast<Mesh *>(ob->data);
  wmOperator *toggle = op("OBJECT_OT_editmode_toggle");
  /* Where a leave without an operator reports. */
  CTX_set_window_manager(C, &wm);
  QKE_report_list_init(&wm.reports, RPT_STORE);
  const struct {
    const char *name;
    int flag; /* of the leave; -1 toggles */
  } cases[] = {
      {"toggle", -1},
      {"flush while editing", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(exec(toggle), OPERATOR_FINISHED);
    EditMesh *em = me->edit_mesh;
    ASSERT_NE(em, nullptr);
    static_cast<EditMeshVert *>(em->verts.first)->co[2] = 7.0f;
    const MVert *mvert = me->mvert;
    qv_test::run_with_limited_address_space("editmode_leave", [&](const std::string &) {
      const auto left = qv_test::run_with_small_room_kept(8, [&] {
        return c.flag < 0 ? exec(toggle) == OPERATOR_FINISHED
                          : ED_object_editmode_leave(C, c.flag);
      });
      if (!left) {
        return 1;
      }
      int failures = 0;
      const ReportList *said = c.flag < 0 ? &reports : &wm.reports;
      const auto *report = static_cast<const Report *>(said->list.last);
      const std::string message = report ? report->message : "";
      if (left->result ||
          message != "Out of memory for the mesh of 6561 vertices, 12960 edges and 6400 faces: "
                     "staying in edit mode, the edits are kept") {
        fprintf(stderr, "left %d, report \"%s\"\n", int(left->result), message.c_str());
        failures++;
      }
      if (scene->obedit != ob || !(ob->mode & OB_MODE_EDIT) || me->edit_mesh != em ||
          static_cast<EditMeshVert *>(em->verts.first)->co[2] != 7.0f) {
        fprintf(stderr, "edit mode was left or the edit lost: mode %d, edit mesh %p\n", ob->mode,
                static_cast<void *>(me->edit_mesh));
        failures++;
      }
      if (me->mvert != mvert || me->totvert != side * side + 2 * side + 1 || !me->medge ||
          !me->mface || me->mvert[0].co[2] != 0.0f) {
        fprintf(stderr, "the stored mesh changed: %d vertices, arrays %p %p %p\n", me->totvert,
                static_cast<void *>(me->mvert), static_cast<void *>(me->medge),
                static_cast<void *>(me->mface));
        failures++;
      }
      return failures;
    });
    EXPECT_EQ(exec(toggle), OPERATOR_FINISHED) << "with memory the edit mesh is written back";
    EXPECT_EQ(me->edit_mesh, nullptr);
    EXPECT_FLOAT_EQ(me->mvert[0].co[2], 7.0f);
    me->mvert[0].co[2] = 0.0f;
  }
  QKE_report_list_clear(&wm.reports);
  CTX_set_window_manager(C, nullptr);
}

/* A document saved in edit mode reads back with the object's mode saying edit and no edit
 * data: the toggle enters edit mode once (leaving the other modes it says) instead of calling
 * itself to leave an edit mode that is not there. */
TEST_F(ObjectModes, ToggleOnAnObjectReadBackInEditModeEntersIt)
{
  Object *ob = active(OB_LATTICE);
  ob->mode = OB_MODE_EDIT;
  EXPECT_EQ(exec(op("OBJECT_OT_editmode_toggle")), OPERATOR_FINISHED);
  EXPECT_EQ(scene->obedit, ob);
  EXPECT_EQ(ob->mode, OB_MODE_EDIT);
  EXPECT_NE(static_cast<Lattice *>(ob->data)->editlatt, nullptr);
  ED_object_editmode_leave(C, EM_FREEDATA);
  EXPECT_EQ(ob->mode, 0);
}

TEST_F(ObjectModes, TextEditDataSurvivesAFlushAndATooLongTextStaysOut)
{
  Object *ob = active(OB_TEXT);
  Curve *cu = static_cast<Curve *>(ob->data);
  ED_object_editmode_enter(C, 0);
  ASSERT_NE(cu->editfont, nullptr);
  cu->pos = cu->len;
  text_edit_insert_char(ob, 'Z');
  const int len = cu->len;
  ED_object_editmode_leave(C, 0);
  EXPECT_EQ(scene->obedit, ob);
  ASSERT_NE(cu->editfont, nullptr) << "without freeing the buffers stay";
  EXPECT_EQ(cu->len, len) << "still counted in characters";
  EXPECT_NE(cu->editfont->oldstr, nullptr);
  ED_object_editmode_leave(C, EM_FREEDATA);
  EXPECT_EQ(cu->editfont, nullptr);
  EXPECT_EQ(std::string(cu->str).back(), 'Z');

  const std::string longer(TEXT_MAX_CHARS + 10, 'q');
  MEM_free_block(cu->str);
  cu->str = static_cast<char *>(MEM_alloc_block_zeroed(longer.size() + 1, "test str"));
  std::memcpy(cu->str, longer.data(), longer.size());
  ED_object_editmode_enter(C, 0);
  EXPECT_EQ(scene->obedit, nullptr);
  EXPECT_EQ(ob->mode, 0);
  EXPECT_EQ(cu->editfont, nullptr);
  EXPECT_EQ(std::strlen(cu->str), longer.size());
}

TEST_F(ObjectModes, PoseToggleFromArmatureEditModePushesEditmode)
{
  QVO_register_datablock_types();
  CTX_set_main(C, QKE_globals.main);
  const QKE_ObjectHooks hooks = QKE_object_hooks;
  QKE_object_hooks.armature_create = [](const char *name) {
    return reinterpret_cast<ID *>(QKE_armature_create(name));
  };
  const int uiflag = QKE_userdef.uiflag;
  const short undosteps = QKE_userdef.undosteps;
  QKE_userdef.uiflag |= USER_GLOBALUNDO;
  QKE_userdef.undosteps = 8;
  Object *arm = active(OB_ARMATURE);
  ED_object_editmode_enter(C, 0);
  ASSERT_EQ(scene->obedit, arm);
  EXPECT_EQ(exec(op("OBJECT_OT_posemode_toggle")), OPERATOR_FINISHED);
  EXPECT_EQ(scene->obedit, nullptr);
  EXPECT_EQ(arm->mode, OB_MODE_POSE);
  EXPECT_EQ(arm->restore_mode, 0);
  ASSERT_NE(QKE_undo_current(), nullptr);
  EXPECT_STREQ(QKE_undo_current()->name, "Editmode");
  EXPECT_EQ(exec(op("OBJECT_OT_posemode_toggle")), OPERATOR_FINISHED);
  EXPECT_EQ(arm->mode, 0);
  EXPECT_EQ(arm->restore_mode, OB_MODE_POSE);
  QKE_undo_clear();
  /* Leaving edit mode wrote the bones back and rebuilt the pose; the kernel's pose release is
   * not installed here. */
  QKE_pose_destroy(arm->pose);
  arm->pose = nullptr;
  QKE_object_hooks = hooks;
  QKE_userdef.uiflag = uiflag;
  QKE_userdef.undosteps = undosteps;

  active(OB_MESH);
  EXPECT_EQ(exec(op("OBJECT_OT_posemode_toggle")), OPERATOR_PASS_THROUGH);
}

/* Stand-ins for the painting modes' toggles, which other subsystems own. */
template <int Bit> int toggle_bit(bContext *C, wmOperator *)
{
  Object *ob = CTX_get_active_object(C);
  ob->mode ^= Bit;
  return OPERATOR_FINISHED;
}

void PAINT_OT_weight_paint_toggle(wmOperatorType *ot)
{
  ot->ui_name = "Weight Paint Mode";
  ot->idname = "PAINT_OT_weight_paint_toggle";
  ot->on_exec = toggle_bit<8>;
}

void SCULPT_OT_sculptmode_toggle(wmOperatorType *ot)
{
  ot->ui_name = "Sculpt Mode";
  ot->idname = "SCULPT_OT_sculptmode_toggle";
  ot->on_exec = toggle_bit<2>;
}

TEST_F(ObjectModes, ModeSetterWithToggleReturnsToTheModeBefore)
{
  WM_operatortype_register(PAINT_OT_weight_paint_toggle);
  WM_operatortype_register(SCULPT_OT_sculptmode_toggle);
  Object *me = active(OB_MESH);
  me->mode = 8;
  wmOperator *set = op("OBJECT_OT_mode_set");
  RNA_enum_set(set->ptr, "mode", OB_MODE_EDIT);
  RNA_boolean_set(set->ptr, "toggle", 1);
  EXPECT_EQ(exec(set), OPERATOR_FINISHED);
  EXPECT_EQ(scene->obedit, me);
  EXPECT_EQ(me->mode, OB_MODE_EDIT);
  EXPECT_EQ(me->restore_mode, 8);
  EXPECT_EQ(exec(set), OPERATOR_FINISHED);
  EXPECT_EQ(scene->obedit, nullptr);
  EXPECT_EQ(me->mode, 8) << "back in weight paint";

  Object *lattice = active(OB_LATTICE);
  struct Case {
    const char *mode;
    int result, lattice_mode;
  };
  const Case cases[] = {{"WEIGHT_PAINT", OPERATOR_FINISHED, 8},
                        {"SCULPT", OPERATOR_PASS_THROUGH, 8}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    wmOperator *o = op("OBJECT_OT_mode_set");
    RNA_enum_set_identifier(o->ptr, "mode", c.mode);
    EXPECT_EQ(exec(o), c.result);
    EXPECT_EQ(lattice->mode, c.lattice_mode);
  }
}

} // namespace

#include "ED_mesh.h"
#include "WM_undo_api.h"

namespace
{

TEST_F(ObjectModes, TheUndoPushOfEachEditKindReachesItsOwnSteps)
{
  const WM_UndoHooks saved_undo = WM_undo_hooks;
  const short undosteps = QKE_userdef.undosteps;
  QKE_userdef.undosteps = 32;
  static const char *mesh_pushed = nullptr;
  WM_undo_hooks.edit_push = [](bContext *, WM_EditUndoKind kind, const char *name) {
    if (kind == WM_EDIT_UNDO_MESH) {
      mesh_pushed = name;
    }
  };
  ED_object_hooks_install();

  Object *ob = active(OB_LATTICE);
  ED_object_editmode_enter(C, 0);
  Lattice *lt = static_cast<Lattice *>(ob->data);
  ASSERT_NE(lt->editlatt, nullptr);
  lt->editlatt->def[0].vec[0] = 3.0f;
  ED_undo_push_step(C, "First");
  lt->editlatt->def[0].vec[0] = 4.0f;
  ED_undo_push_step(C, "Second");
  ED_editmode_undo_step(C, 1);
  EXPECT_EQ(lt->editlatt->def[0].vec[0], 3.0f);
  ED_object_editmode_leave(C, EM_FREEDATA);
  ED_editmode_undo_clear();

  Object *me = active(OB_MESH);
  scene->obedit = me;
  ED_undo_push_step(C, "Mesh step");
  EXPECT_STREQ(mesh_pushed, "Mesh step") << "meshes stay with mesh editing";
  scene->obedit = nullptr;

  WM_undo_hooks = saved_undo;
  QKE_userdef.undosteps = undosteps;
}

} // namespace
