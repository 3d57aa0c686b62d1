/* The edit-mode undo stack (trimming by count and by memory, steps tied to their object), the
 * mesh snapshot and its restore (short of memory too), and the paint stacks. */

#include "ED_mesh.h"

#include "editmesh_scene_fixture.h"
#include "editmesh_refused_edit_checks.h"
#include "qv_test_address_space_limit.h"

#include "QKE_context.h"
#include "screen_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Drives the edit-mode and paint undo stacks through small callbacks whose effects can be counted,
// then repeats the edit-mode checks with real mesh snapshots. A push reads the current value
// through counter_get and counter_from, a step writes it back through counter_to, and a dropped
// step ends in counter_free. These callbacks are plain functions, so they share file-level state:
// g_scene, g_counter, g_frees and g_paint. SetUp resets the first three and the paint tests reset
// g_paint themselves. The stacks outlive a single test, so TearDown empties them.
Scene *g_scene = nullptr;

// Answers the context lookups for "edit_object" and "scene". It returns 1 for these two names even
// when the pointer it hands back is null, and 0 for any other name, which leaves the member
// unanswered.
int provide_edit_object(const bContext *, const char *member, ContextDataResult *result)
{
  if (std::strcmp(member, "edit_object") == 0) {
    result->ptr.data = g_scene ? g_scene->obedit : nullptr;
    return 1;
  }
  if (std::strcmp(member, "scene") == 0) {
    result->ptr.data = g_scene;
    return 1;
  }
  return 0;
}

/* Edit data of the counter steps: the value a restore wrote, and the frees seen. With refuse,
 * restores are refused as one short of memory is. */
struct Counter {
  int value = 0;
  int applied = 0;
  // Size of the block allocated for each snapshot; it must hold at least one int. The memory-limit
  // row raises it to 600,000 so that a few steps outgrow the limit while the value stored stays a
  // single int.
  size_t snapshot_bytes = sizeof(int);
  bool refuse = false;
};
Counter g_counter;
int g_frees = 0;

void *counter_get(bContext *)
{
  return &g_counter;
}
// Copies the value into a new block, so later changes to the counter do not reach the step. The
// stack owns the block from then on and gives it back through counter_free.
void *counter_from(void *edit)
{
  auto *c = static_cast<Counter *>(edit);
  auto *snapshot = static_cast<int *>(MEM_alloc_block_zeroed(c->snapshot_bytes, "test undo"));
  *snapshot = c->value;
  return snapshot;
}
// Returns 0 for a refused restore and leaves both value and applied as they were. A successful one
// raises applied even if the value is the same, which lets the tests tell a restore of an equal
// value from no restore at all.
int counter_to(void *undo, void *edit)
{
  auto *c = static_cast<Counter *>(edit);
  if (c->refuse) {
    return 0;
  }
  c->value = *static_cast<int *>(undo);
  c->applied++;
  return 1;
}
void counter_free(void *undo)
{
  g_frees++;
  MEM_free_block(undo);
}

class EditModeUndo : public EditMeshSceneTest
{
protected:
  bContext *C = nullptr;
  wmWindow win{};
  bScreen screen{};
  CTX_ServiceHooks saved_context{};
  UserDef saved_user{};

  void SetUp() override
  {
    EditMeshSceneTest::SetUp();
    // Tests change the undo limits in the global preferences, so these are saved here with the
    // context hooks and put back in TearDown.
    saved_context = CTX_hooks;
    saved_user = QKE_userdef;
    // The screen carries the lookup function as an untyped pointer, hence the cast. The context
    // reaches it through the window set below.
    screen.context = reinterpret_cast<void *>(&provide_edit_object);
    C = CTX_create();
    win.screen = &screen;
    CTX_set_window(C, &win);
    CTX_set_scene(C, scene);
    g_scene = scene;
    g_counter = Counter{};
    g_frees = 0;
    // 32 steps are more than any test here pushes, and 0 for memory means no limit, so nothing is
    // trimmed unless a test sets its own limits.
    QKE_userdef.undosteps = 32;
    QKE_userdef.undomemory = 0;
  }
  void TearDown() override
  {
    // Emptying the stack calls the steps' free callbacks, so it comes before the context and the
    // scene go.
    ED_editmode_undo_clear();
    ED_paint_undo_free_all();
    CTX_free(C);
    CTX_hooks = saved_context;
    QKE_userdef = saved_user;
    g_scene = nullptr;
    EditMeshSceneTest::TearDown();
  }

  // Sets the value before the push, because the push takes its snapshot from g_counter.
  void push_counter(int value, const char *name = "step")
  {
    g_counter.value = value;
    ED_editmode_undo_push(C, name, counter_get, counter_free, counter_to, counter_from, nullptr);
  }
  /* Undoes until nothing changes; the values met on the way. */
  std::vector<int> undo_all()
  {
    std::vector<int> seen;
    // The bound of ten ends the loop even if the stack kept restoring; the longest walk expected
    // here has four values.
    for (int i = 0; i < 10; i++) {
      const int applied = g_counter.applied;
      ED_editmode_undo_step(C, 1);
      // An unchanged applied count means the step restored nothing: the oldest state has been
      // reached.
      if (g_counter.applied == applied) {
        break;
      }
      seen.push_back(g_counter.value);
    }
    return seen;
  }
  Object *edit_object(const char *name)
  {
    Object *ob = QKE_object_add_of_type(scene, OB_EMPTY);
    EXPECT_NE(ob, nullptr);
    // The name includes the two-letter type prefix, as in "OBA", and must fit the fixed array of
    // the ID.
    std::strcpy(ob->id.name, name);
    scene->obedit = ob;
    return ob;
  }
};

// Each row pushes 1 to 5 and undoes as far as it can. The current step, 5, is not among the values
// reached: with undosteps 3 the steps 3, 4 and 5 remain, so undo passes 4 and 3. The rows set one
// limit at a time, the other being 0.
TEST_F(EditModeUndo, TrimsByStepCountAndByMeasuredMemory)
{
  struct Row {
    const char *name;
    short undosteps, undomemory;
    size_t bytes;
    std::vector<int> reached; /* values undo walks through from the fifth push */
  };
  const Row rows[] = {
      {"undosteps 3 keeps three of five", 3, 0, sizeof(int), {4, 3}},
      {"undomemory 1 with 600,000-byte steps keeps the three newest", 0, 1, 600000, {4, 3}},
      {"no limits keep all five", 0, 0, sizeof(int), {4, 3, 2, 1}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    edit_object("OBA");
    QKE_userdef.undosteps = row.undosteps;
    QKE_userdef.undomemory = 0;
    g_counter.snapshot_bytes = row.bytes;
    for (int v = 1; v <= 5; v++) {
      /* The memory limit applies to the fifth push, with the four steps before it kept. */
      if (v == 5) {
        QKE_userdef.undomemory = row.undomemory;
      }
      push_counter(v);
    }
    EXPECT_EQ(undo_all(), row.reached);
    ED_editmode_undo_clear();
    g_counter = Counter{};
  }
}

// Three pushes, two undos and a redo leave the position on 2. Pushing 7 there frees step 3, so the
// stack holds 1, 2, 7 and a full undo meets 2 and then 1.
TEST_F(EditModeUndo, RedoWalksForwardAndANewPushDropsTheSteps)
{
  edit_object("OBA");
  for (int v = 1; v <= 3; v++) {
    push_counter(v);
  }
  ED_editmode_undo_step(C, 1);
  ED_editmode_undo_step(C, 1);
  EXPECT_EQ(g_counter.value, 1);
  ED_editmode_undo_step(C, -1);
  EXPECT_EQ(g_counter.value, 2);
  // Reset here so that the count covers the next push alone.
  g_frees = 0;
  push_counter(7);
  EXPECT_EQ(g_frees, 1) << "the step after the current one goes";
  ED_editmode_undo_step(C, -1);
  EXPECT_EQ(g_counter.value, 7) << "nothing above the newest";
  EXPECT_EQ(undo_all(), (std::vector<int>{2, 1}));
}

// Going to "b" restores the step below it, "a", whose value is 1. "a" itself has no step below it,
// so naming it restores nothing.
TEST_F(EditModeUndo, UndoToNameGoesToTheStepBeforeIt)
{
  edit_object("OBA");
  push_counter(1, "a");
  push_counter(2, "b");
  push_counter(3, "c");
  ED_editmode_undo_to_name(C, "b");
  EXPECT_EQ(g_counter.value, 1);
  const int applied = g_counter.applied;
  ED_editmode_undo_to_name(C, "a");
  ED_editmode_undo_to_name(C, "none");
  EXPECT_EQ(g_counter.applied, applied) << "the oldest step and unknown names do nothing";
}

/* A refused restore moved the position all the same: the next undo or redo then skipped a
 * state, the edit data keeping one the stack no longer pointed at. */
TEST_F(EditModeUndo, ARefusedRestoreKeepsThePosition)
{
  // In each row the value after the refusal shows where the position is. Undo refused on 3 must
  // give 2 next time; a moved position would give 1. Redo refused on 1 must give 2, not 3. Undo to
  // "c" aims at 2, so the next plain undo reaches the same step.
  const struct {
    const char *name;
    int undos_before; /* with restores allowed */
    void (*refused)(bContext *C);
    int next_step;
    int value_after; /* the refused step once allowed */
  } cases[] = {
      {"undo", 0, [](bContext *C) { ED_editmode_undo_step(C, 1); }, 1, 2},
      {"redo", 2, [](bContext *C) { ED_editmode_undo_step(C, -1); }, -1, 2},
      {"undo to a name", 0, [](bContext *C) { ED_editmode_undo_to_name(C, "c"); }, 1, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    edit_object("OBA");
    push_counter(1, "a");
    push_counter(2, "b");
    push_counter(3, "c");
    for (int i = 0; i < c.undos_before; i++) {
      ED_editmode_undo_step(C, 1);
    }
    const int value = g_counter.value;
    testing::internal::CaptureStderr();
    // Restores are refused for this one call only; the pushes before it and the step after it run
    // normally.
    g_counter.refuse = true;
    c.refused(C);
    g_counter.refuse = false;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_counter.value, value);
    EXPECT_NE(said.find("could not be restored; the position stays"), std::string::npos) << said;
    ED_editmode_undo_step(C, c.next_step);
    EXPECT_EQ(g_counter.value, c.value_after);
    ED_editmode_undo_clear();
    g_counter = Counter{};
  }
}

// Steps belong to one edited object at a time. A has two steps and B one; undoing while B is
// edited frees A's two and leaves B's value of 10. Going back to A then finds no step to restore.
TEST_F(EditModeUndo, EditingAnotherObjectOfTheTypeDropsTheFirstObjectsSteps)
{
  Object *a = edit_object("OBA");
  push_counter(1);
  push_counter(2);
  Object *b = edit_object("OBB");
  push_counter(10);
  g_frees = 0;
  ED_editmode_undo_step(C, 1);
  EXPECT_EQ(g_frees, 2) << "A's two steps differ in name";
  EXPECT_EQ(g_counter.value, 10);
  scene->obedit = a;
  g_counter.applied = 0;
  ED_editmode_undo_step(C, 0);
  EXPECT_EQ(g_counter.applied, 0) << "nothing is left for A";
  (void)b;
}

class MeshUndo : public EditModeUndo
{
};

// Takes two snapshots that differ in one coordinate and in the select mode, then undoes and redoes
// between them. The selection history mixes a vertex, a face and an edge, so each entry must be
// matched to a rebuilt element of its own type and in its old order.
TEST_F(MeshUndo, RestoreRebuildsGeometryAndHistoryButNoActiveFace)
{
  // Two quads share the edge between vertices 1 and 2, which gives 4 + 4 - 1 = 7 edges.
  Object *ob = mesh_object({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}},
                           {{0, 1, 2, 3}, {1, 4, 5, 2}});
  Mesh *me = static_cast<Mesh *>(ob->data);
  me->mvert[4].bweight = 128;
  scene->obedit = ob;
  EM_editmesh_from_mesh(scene, ob);
  EditMesh *em = me->edit_mesh;
  ASSERT_NE(em, nullptr);
  auto *v2 = static_cast<EditMeshVert *>(QVI_list_link_at(&em->verts, 2));
  auto *e0 = static_cast<EditMeshEdge *>(em->edges.first);
  auto *f1 = static_cast<EditMeshFace *>(em->faces.last);
  v2->select = EM_SELECT;
  e0->select = EM_SELECT;
  e0->seam = 1;
  f1->select = EM_SELECT;
  f1->mat_nr = 3;
  const void *order[] = {v2, f1, e0};
  const short types[] = {EDITVERT, EDITFACE, EDITEDGE};
  for (int i = 0; i < 3; i++) {
    auto *ese = MEM_calloc_struct<EditMeshSelection>("Edit Selection");
    ese->type = types[i];
    ese->data = const_cast<void *>(order[i]);
    QVI_list_push_back(&em->selected, ese);
  }
  // Set before the first push, so the null found after the undo comes from the restore and not
  // from an active face that was never there.
  em->act_face = f1;
  em->selectmode = SCE_SELECT_VERTEX | SCE_SELECT_FACE;
  ED_mesh_undo_push(C, "first");

  v2->co[2] = 5.0f;
  em->selectmode = SCE_SELECT_EDGE;
  ED_mesh_undo_push(C, "second");
  ED_editmode_undo_step(C, 1);

  // The restore rebuilds the elements, so the earlier pointers may no longer be used: the mesh,
  // v2, e0 and f1 are all looked up again by their place in the lists.
  em = me->edit_mesh;
  EXPECT_EQ(em->totvert, 6);
  EXPECT_EQ(em->totedge, 7);
  EXPECT_EQ(em->totface, 2);
  EXPECT_EQ(em->act_face, nullptr);
  EXPECT_EQ(em->selectmode, SCE_SELECT_VERTEX | SCE_SELECT_FACE);
  EXPECT_EQ(scene->toolsettings->selectmode, SCE_SELECT_VERTEX | SCE_SELECT_FACE)
      << "the select mode goes back to the scene";
  v2 = static_cast<EditMeshVert *>(QVI_list_link_at(&em->verts, 2));
  EXPECT_FLOAT_EQ(v2->co[2], 0.0f);
  EXPECT_EQ(v2->key_index, 2);
  // The mesh stores the weight as a byte and the edit mesh as a float, so 128 comes back near
  // 0.502. The tolerance is just over one byte step, 1/255.
  EXPECT_NEAR(static_cast<EditMeshVert *>(QVI_list_link_at(&em->verts, 4))->bweight,
              128.0f / 255.0f, 1.01f / 255.0f);
  e0 = static_cast<EditMeshEdge *>(em->edges.first);
  f1 = static_cast<EditMeshFace *>(em->faces.last);
  EXPECT_EQ(e0->seam, 1);
  EXPECT_EQ(f1->mat_nr, 3);
  ASSERT_EQ(QVI_list_count(&em->selected), 3);
  auto *ese = static_cast<EditMeshSelection *>(em->selected.first);
  EXPECT_EQ(ese->data, v2);
  EXPECT_EQ(ese->next->data, f1);
  EXPECT_EQ(ese->next->next->data, e0);

  ED_editmode_undo_step(C, -1);
  em = me->edit_mesh;
  EXPECT_FLOAT_EQ(static_cast<EditMeshVert *>(QVI_list_link_at(&em->verts, 2))->co[2], 5.0f);
  EXPECT_EQ(scene->toolsettings->selectmode, SCE_SELECT_EDGE);
  edit_mesh_free(ob);
}

/* Short of memory an undo step left the edit mesh freed and wrote the snapshot's vertices
 * through a null array, and then moved the stack's position all the same, so that the next undo
 * found nothing before it. Now the mesh and the position stay, with lines on standard error, and
 * the next undo with memory again restores the first state. In a child with its address space
 * limited and the heap taken whole. */
TEST_F(MeshUndo, ShortOfMemoryTheRestoreKeepsTheMesh)
{
  Object *ob = mesh_object({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}},
                           {{0, 1, 2, 3}, {1, 4, 5, 2}});
  Mesh *me = static_cast<Mesh *>(ob->data);
  scene->obedit = ob;
  EM_editmesh_from_mesh(scene, ob);
  ASSERT_NE(me->edit_mesh, nullptr);
  ED_mesh_undo_push(C, "first");
  // The whole state is kept as plain numbers, so it can be compared after the elements it was read
  // from have been replaced.
  const std::vector<uint32_t> first = edit_mesh_state(me->edit_mesh);
  auto *v2 = static_cast<EditMeshVert *>(QVI_list_link_at(&me->edit_mesh->verts, 2));
  v2->co[2] = 5.0f;
  v2->select = EM_SELECT;
  ED_mesh_undo_push(C, "second");
  // Problems in the child are printed and counted, and the count is its return value, instead of
  // being reported through the test macros.
  qv_test::run_with_limited_address_space("mesh_undo", [&](const std::string &) {
    EditMesh *em = me->edit_mesh;
    const std::vector<uint32_t> before = edit_mesh_state(em);
    const auto undone =
        qv_test::run_with_heap_taken(sizeof(void *), [&] { ED_editmode_undo_step(C, 1); });
    if (!undone) {
      return 1;
    }
    const std::string &said = undone->said;
    int failures = 0;
    // The pointer is compared first: if the object had another edit mesh, em might be freed and
    // its contents could not be read.
    if (me->edit_mesh != em) {
      fprintf(stderr, "the object has another edit mesh\n");
      failures++;
    } else {
      failures += edit_mesh_changed(em, before);
    }
    if (said.find("Undo: out of memory for the edit mesh of 6 vertices") == std::string::npos ||
        said.find("the position stays at \"second\"") == std::string::npos) {
      fprintf(stderr, "standard error: %s\n", said.c_str());
      failures++;
    }
    // Memory is available again here. Since the position stayed on "second", this step goes to
    // "first"; a position already moved there would have nothing below it.
    ED_editmode_undo_step(C, 1);
    if (edit_mesh_state(me->edit_mesh) != first) {
      fprintf(stderr, "the next undo did not restore the first state\n");
      failures++;
    }
    return failures;
  });
  edit_mesh_free(ob);
}

struct PaintLog {
  std::vector<std::string> restored;
  int freed = 0;
};
PaintLog g_paint;

// The two link pointers lead the record because the list functions work on untyped records through
// them.
struct PaintElement {
  PaintElement *next, *prev;
  char name[8];
};

// Notes the name of the first element of the step being restored, or "-" for an empty list, so the
// log shows which steps ran and in what order.
void paint_restore(bContext *, ListBase *elements)
{
  auto *e = static_cast<PaintElement *>(elements->first);
  g_paint.restored.push_back(e ? e->name : "-");
}
void paint_free(ListBase *)
{
  g_paint.freed++;
}

// Records one complete paint step. The element and the byte count are added between begin and end,
// while the step is open. The bytes are only reported, not allocated, so a large step costs the
// test next to nothing.
void paint_push(int stack, const char *name, size_t bytes)
{
  ED_paint_undo_begin(stack, name, paint_restore, paint_free);
  auto *e = MEM_calloc_struct<PaintElement>("test paint element");
  // One byte less than the array is copied into zeroed memory, so a longer name is cut but still
  // terminated.
  std::strncpy(e->name, name, sizeof(e->name) - 1);
  QVI_list_push_back(ED_paint_undo_tile_list(stack), e);
  ED_paint_undo_add_memory(stack, bytes);
  ED_paint_undo_end(stack);
}

// Unlike the edit-mode stack, a paint undo runs the restore of the step being left: from p2 it
// logs p2, and redo logs p2 again. Three further undos log p2, p1 and nothing, and the redo after
// them starts with p1.
TEST_F(EditModeUndo, PaintRedoRunsTheRestoreOfTheStepAbove)
{
  g_paint = PaintLog{};
  paint_push(0, "p1", 10);
  paint_push(0, "p2", 10);
  ED_paint_undo_step(C, 0, 1);
  ED_paint_undo_step(C, 0, -1);
  ED_paint_undo_step(C, 0, -1);
  EXPECT_EQ(g_paint.restored, (std::vector<std::string>{"p2", "p2"}))
      << "redo swaps back what undo swapped; nothing above the newest";
  ED_paint_undo_step(C, 0, 1);
  ED_paint_undo_step(C, 0, 1);
  ED_paint_undo_step(C, 0, 1);
  ED_paint_undo_step(C, 0, -1);
  EXPECT_EQ(g_paint.restored, (std::vector<std::string>{"p2", "p2", "p2", "p1", "p1"}))
      << "below the oldest there is no current step; redo starts at the oldest";
  EXPECT_EQ(ED_paint_undo_tile_list(1), nullptr) << "the sculpt stack is apart";
}

// Five steps of 600,000 bytes under the same limit as in the edit-mode test leave two, p4 and p5,
// where the edit-mode stack keeps three.
TEST_F(EditModeUndo, PaintMemoryTrimKeepsNoExtraStep)
{
  g_paint = PaintLog{};
  QKE_userdef.undosteps = 0;
  QKE_userdef.undomemory = 1;
  for (const char *name : {"p1", "p2", "p3", "p4", "p5"}) {
    paint_push(1, name, 600000);
  }
  EXPECT_EQ(g_paint.freed, 3);
  // Four undos for two steps, so a step kept beyond those two would appear in the log.
  for (int i = 0; i < 4; i++) {
    ED_paint_undo_step(C, 1, 1);
  }
  EXPECT_EQ(g_paint.restored, (std::vector<std::string>{"p5", "p4"}));
}

} // namespace
