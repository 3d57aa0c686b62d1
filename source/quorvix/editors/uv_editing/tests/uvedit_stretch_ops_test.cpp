/* Stretch minimisation, island packing and scale averaging run through the window manager on an
 * edit mesh with UVs: the exec and the modal run with its timer, wheel and keys against a clock
 * the test drives, cancelling, and degenerate maps that must stay finite. */
#include "editmesh_context_fixture.h"

#include "ED_uvedit.h"
#include "uvedit_intern.h"

#include "EM_editmesh.h"
#include "QKE_context.h"
#include "QKE_customdata.h"
#include "QKE_image.h"
#include "RNA_access.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "image_types.h"
#include "meshdata_types.h"
#include "notifier_codes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

/* Each call of the clock advances it by tick; jump moves it at once. */
double clock_now = 0.0;
// A smaller tick lets more clock readings fit into the same span of clock time. The modal test
// lowers it for that reason, and SetUp puts both values back so that one test's clock does not
// reach the next.
double clock_tick = 0.001;

using UvMap = std::vector<std::array<float, 2>>;

class UvStretchOps : public EditMeshContextTest {
 protected:
  // Copied in SetUp and put back in TearDown, so whatever changes the global hooks during a test
  // is undone.
  WM_HandlerHooks saved_handler_hooks{};
  // A plain member linked into the area's region list. It must be unlinked before the fixture is
  // destroyed, or the list would keep a pointer to a dead region.
  ARegion header{};
  wmEvent eventstate{};

  // The base fixture goes first because the context, window, screen, area and scene used here come
  // from it. Operator types are registered before any test looks one up by name.
  void SetUp() override
  {
    EditMeshContextTest::SetUp();
    RNA_init();
    ED_uvedit_register_operators();
    saved_handler_hooks = WM_handler_hooks;
    clock_now = 100.0;
    clock_tick = 0.001;
    // The tick is added before the value is returned, so the first reading after SetUp is 100.001
    // and two readings in a row are never equal.
    WM_time_source_set([] { return clock_now += clock_tick; });
    win.eventstate = &eventstate;
    /* Modal handlers find their area again through the screen. */
    QVI_list_push_back(&screen.areabase, &area);
    header.regiontype = RGN_TYPE_HEADER;
    QVI_list_push_back(&area.regionbase, &header);
    // Both settings get a known value. With a margin of 0, packed islands may touch, which the
    // packing test allows for.
    scene->toolsettings->uv_flag = 0;
    scene->toolsettings->uvcalc_margin = 0.0f;
  }
  // Handlers go first, while the area and header are still linked: releasing them cancels an
  // operator that a failed assertion left running, and that operator still has to find its area.
  // The types are freed only after nothing can run them, and the base fixture is torn down last.
  void TearDown() override
  {
    WM_handlers_release(C, &win.modalhandlers);
    WM_operator_stack_empty(C);
    if (header.headerstr) {
      MEM_free_block(header.headerstr);
    }
    QVI_list_unlink(&area.regionbase, &header);
    win.eventstate = nullptr;
    QVI_list_unlink(&screen.areabase, &area);
    WM_handler_hooks = saved_handler_hooks;
    WM_time_source_set(nullptr);
    WM_operatortypes_free_all();
    RNA_shutdown();
    EditMeshContextTest::TearDown();
  }

  /* The mesh in edit mode with a UV layer whose UVs are uv_of(position), everything selected. */
  void edit_with_uvs(const std::vector<std::array<float, 3>> &cos,
                     const std::vector<std::array<int, 4>> &faces,
                     const std::function<std::array<float, 2>(const float *)> &uv_of)
  {
    // Tests call this several times, once for each run they start, so the mesh of the previous
    // call is freed before edit() builds the next.
    if (obedit) {
      edit_mesh_free(obedit);
    }
    edit(cos, faces);
    EM_data_layer_add(em(), &em()->fdata, CDMTFace);
    for (auto *efa = static_cast<EditMeshFace *>(em()->faces.first); efa; efa = efa->next) {
      efa->select = EM_SELECT;
      MTFace *tf = ED_uvedit_face_uv(em(), efa);
      EditMeshVert *v[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
      // A triangle has a null v4, so its fourth corner must not be read.
      for (int i = 0; i < (efa->v4 ? 4 : 3); i++) {
        // UVs are stored per face corner but computed from the position alone, so faces that share
        // a vertex get equal UVs there and hang together as one island.
        const auto uv = uv_of(v[i]->co);
        tf->uv[i][0] = uv[0];
        tf->uv[i][1] = uv[1];
      }
      tf->flag |= UV_FACE_SEL_ALL;
    }
    for (auto *eve = static_cast<EditMeshVert *>(em()->verts.first); eve; eve = eve->next) {
      eve->select = EM_SELECT;
    }
  }

  /* A 2 x 2 grid of unit quads whose middle vertex (1, 1) sits at UV (0.7, 0.6) instead of its
   * position's half. */
  void skewed_grid()
  {
    // Vertices are numbered y * 3 + x, so the middle one is 4 and belongs to all four quads. The
    // far corner, 8 at (2, 2), belongs to one quad and gets UV (1, 1).
    std::vector<std::array<float, 3>> cos;
    for (int y = 0; y < 3; y++) {
      for (int x = 0; x < 3; x++) {
        cos.push_back({float(x), float(y), 0.0f});
      }
    }
    edit_with_uvs(cos, {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}},
                  [](const float *co) -> std::array<float, 2> {
                    // Comparing floats exactly works here because the coordinates are small whole
                    // numbers.
                    if (co[0] == 1.0f && co[1] == 1.0f) {
                      return {0.7f, 0.6f};
                    }
                    return {co[0] * 0.5f, co[1] * 0.5f};
                  });
  }

  /* Every corner UV in face and corner order. */
  UvMap uvs() const
  {
    // On a mesh of quads the corners of face f start at index 4 * f. The packing and averaging
    // tests rely on this to tell their islands apart.
    UvMap out;
    for (auto *efa = static_cast<EditMeshFace *>(em()->faces.first); efa; efa = efa->next) {
      MTFace *tf = ED_uvedit_face_uv(em(), efa);
      for (int i = 0; i < (efa->v4 ? 4 : 3); i++) {
        out.push_back({tf->uv[i][0], tf->uv[i][1]});
      }
    }
    return out;
  }
  /* The UVs of the corners at the vertex at x, y. */
  UvMap uvs_at(float x, float y) const
  {
    // One entry for each face that uses the vertex: four for the grid's middle, one for its outer
    // corners, none if no vertex lies exactly there.
    UvMap out;
    for (auto *efa = static_cast<EditMeshFace *>(em()->faces.first); efa; efa = efa->next) {
      MTFace *tf = ED_uvedit_face_uv(em(), efa);
      EditMeshVert *v[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
      for (int i = 0; i < (efa->v4 ? 4 : 3); i++) {
        if (v[i]->co[0] == x && v[i]->co[1] == y) {
          out.push_back({tf->uv[i][0], tf->uv[i][1]});
        }
      }
    }
    return out;
  }
  // Reads the first face's corner only, so it stands for the vertex as long as its corners agree.
  // The mesh must have a vertex at (1, 1), since front() on an empty vector is undefined.
  std::array<float, 2> middle() const { return uvs_at(1, 1).front(); }

  // Builds the properties for the named operator, lets set fill them in, calls the operator and
  // then frees what it built. A modal operator is still running when this returns; tests drive it
  // on with send().
  int call(const char *idname, int context, const std::function<void(PointerRNA *)> &set = {})
  {
    PointerRNA *ptr = nullptr;
    IDProperty *properties = nullptr;
    WM_op_item_properties_ensure(&ptr, &properties, idname);
    if (set) {
      set(ptr);
    }
    /* As the event pass does for the area under the mouse. */
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
    const int result = WM_operator_call_by_name(C, idname, context, ptr);
    WM_op_properties_release(ptr);
    // Releasing the properties leaves the pointer block itself, which is freed separately.
    MEM_free_block(ptr);
    return result;
  }
  // Here 0 iterations means no sweep at all, while a modal run started with 0 goes on until it is
  // confirmed or cancelled.
  int stretch_exec(int iterations)
  {
    return call("UV_OT_minimize_stretch", WM_OP_EXEC_DEFAULT,
                [&](PointerRNA *p) { RNA_int_set(p, "iterations", iterations); });
  }
  // The blend is the share of the saved UVs in the result: 0 gives the relaxed map, 1 the map as
  // it was at the start.
  int stretch_invoke(int iterations, float blend = 0.0f)
  {
    return call("UV_OT_minimize_stretch", WM_OP_INVOKE_DEFAULT, [&](PointerRNA *p) {
      RNA_int_set(p, "iterations", iterations);
      RNA_float_set(p, "blend", blend);
    });
  }

  /* The running modal operator, or null. */
  wmOperator *running() const
  {
    // Looks at the first modal handler only, which is enough because a test runs one operator at a
    // time. Null therefore means that the run has ended.
    auto *h = static_cast<wmHandlerEntry *>(win.modalhandlers.first);
    return h ? h->run_operator : nullptr;
  }
  // Hands the event straight to the window's modal handlers, so the operator has dealt with it by
  // the time this returns. A timer event carries the first timer of the window manager, or null
  // once it has been removed.
  int send(short kind)
  {
    wmEvent e{};
    e.kind = kind;
    e.state = WM_EVENT_PRESS;
    if (kind == TIMER) {
      e.data = wm.timers.first;
    }
    return wm_handlers_process(C, &e, &win.modalhandlers);
  }
  // A header that was never set and one that was cleared both read as an empty string.
  std::string header_text() const { return header.headerstr ? header.headerstr : ""; }
};

// An eps of 0 asks for equal values. The size check returns from this helper before the loop could
// index past the shorter map, but the calling test carries on.
void expect_uvs_near(const UvMap &a, const UvMap &b, float eps, const char *what)
{
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t i = 0; i < a.size(); i++) {
    EXPECT_NEAR(a[i][0], b[i][0], eps) << what << " corner " << i;
    EXPECT_NEAR(a[i][1], b[i][1], eps) << what << " corner " << i;
  }
}

// The relaxed middle vertex of the grid heads for (0.5, 0.5). Its start at (0.7, 0.6) is
// hypot(0.2, 0.1), about 0.224, away, so a limit of a fifth of that is about 0.045.
float dist_to_centre(std::array<float, 2> uv)
{
  return std::hypot(uv[0] - 0.5f, uv[1] - 0.5f);
}

TEST_F(UvStretchOps, PollNeedsAnEditMeshWithUvs)
{
  wmOperatorType *ot = WM_operatortype_lookup_silent("UV_OT_minimize_stretch");
  ASSERT_NE(ot, nullptr);
  // The poll is asked in three states, each adding one thing: no edit object, a mesh without a UV
  // layer, and a mesh with one. Only the last may pass.
  EXPECT_FALSE(ot->on_poll(C)) << "no edit object";
  edit({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2, 0}});
  EXPECT_FALSE(ot->on_poll(C)) << "no UV layer";
  EM_data_layer_add(em(), &em()->fdata, CDMTFace);
  for (const char *idname :
       {"UV_OT_minimize_stretch", "UV_OT_pack_islands", "UV_OT_average_islands_scale"}) {
    wmOperatorType *type = WM_operatortype_lookup_silent(idname);
    ASSERT_NE(type, nullptr) << idname;
    EXPECT_TRUE(type->on_poll(C)) << idname;
    EXPECT_EQ(type->flag, OPTYPE_REGISTER | OPTYPE_UNDO) << idname;
  }
}

TEST_F(UvStretchOps, ExecWithoutIterationsWritesTheMergedUvs)
{
  skewed_grid();
  /* The middle vertex's corners a hair apart: one vertex of the island, written as their mean. */
  float sum[2] = {0, 0};
  int n = 0;
  for (auto *efa = static_cast<EditMeshFace *>(em()->faces.first); efa; efa = efa->next) {
    MTFace *tf = ED_uvedit_face_uv(em(), efa);
    EditMeshVert *v[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
    for (int i = 0; i < 4; i++) {
      if (v[i]->co[0] == 1.0f && v[i]->co[1] == 1.0f) {
        // The four corners move by 0, 4, 8 and 12 millionths in u. The sums are taken from the
        // stored values after the shift, so they include its rounding.
        tf->uv[i][0] += 0.000004f * float(n);
        sum[0] += tf->uv[i][0];
        sum[1] += tf->uv[i][1];
        n++;
      }
    }
  }
  ASSERT_EQ(n, 4);
  const UvMap before = uvs();
  EXPECT_EQ(stretch_exec(0), OPERATOR_FINISHED);
  for (const auto &uv : uvs_at(1, 1)) {
    EXPECT_FLOAT_EQ(uv[0], sum[0] / 4);
    EXPECT_FLOAT_EQ(uv[1], sum[1] / 4);
  }
  /* The boundary is where it was. */
  const UvMap after = uvs();
  for (size_t i = 0; i < after.size(); i++) {
    // Picks out the boundary by its old u, which is 0, 0.5 or 1. The middle corners lie within
    // 0.000012 of 0.7, well inside the tolerance. The boundary must come back bit for bit.
    if (std::fabs(before[i][0] - 0.7f) > 0.001f) {
      EXPECT_EQ(after[i], before[i]) << i;
    }
  }
  EXPECT_TRUE(wm_notifier_is_queued(&wm, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, obedit->data));
}

TEST_F(UvStretchOps, ExecRelaxesOnlyTheSelectedInteriorUvs)
{
  skewed_grid();
  const float start = dist_to_centre(middle());
  EXPECT_EQ(stretch_exec(50), OPERATOR_FINISHED);
  EXPECT_LT(dist_to_centre(middle()), 0.2f * start);
  for (const auto &uv : uvs_at(2, 2)) {
    EXPECT_EQ(uv, (std::array<float, 2>{1.0f, 1.0f})) << "boundary held";
  }

  /* Nothing selected: no island, nothing moves. */
  skewed_grid();
  // Only the UV selection is cleared; the mesh faces stay selected. The operator still finishes,
  // but without an island to work on.
  for (auto *efa = static_cast<EditMeshFace *>(em()->faces.first); efa; efa = efa->next) {
    ED_uvedit_face_uv(em(), efa)->flag = 0;
  }
  EXPECT_EQ(stretch_exec(50), OPERATOR_FINISHED);
  EXPECT_EQ(middle(), (std::array<float, 2>{0.7f, 0.6f}));
}

TEST_F(UvStretchOps, ModalRunEndsAfterTheAskedSweepsOrOnConfirmation)
{
  skewed_grid();
  const UvMap original = uvs();
  EXPECT_EQ(stretch_exec(5), OPERATOR_FINISHED);
  const UvMap five = uvs();
  EXPECT_NE(five, original);

  /* Five sweeps in the modal run: the same UVs as the exec's five, though a timer event has time
   * for dozens. */
  clock_tick = 0.0001;
  skewed_grid();
  ASSERT_EQ(stretch_invoke(5), OPERATOR_RUNNING_MODAL);
  ASSERT_NE(running(), nullptr);
  ASSERT_NE(wm.timers.first, nullptr);
  int timer_events = 0;
  // The cap keeps a run that never ends from hanging the test; the check on running() below then
  // fails instead.
  while (running() && timer_events < 100) {
    send(TIMER);
    timer_events++;
  }
  EXPECT_EQ(running(), nullptr) << "ended by itself";
  EXPECT_EQ(wm.timers.first, nullptr) << "timer removed";
  expect_uvs_near(uvs(), five, 0.0f, "five sweeps");

  /* With 0 it runs until confirmed, by any of the three. */
  for (short confirm : {LEFTMOUSE, NUMPAD_ENTER, RET}) {
    skewed_grid();
    ASSERT_EQ(stretch_invoke(0), OPERATOR_RUNNING_MODAL);
    for (int i = 0; i < 200; i++) {
      send(TIMER);
    }
    ASSERT_NE(running(), nullptr) << confirm;
    send(confirm);
    EXPECT_EQ(running(), nullptr) << confirm;
    EXPECT_EQ(wm.timers.first, nullptr);
    EXPECT_LT(dist_to_centre(middle()), 0.2f * dist_to_centre({0.7f, 0.6f})) << confirm;
    EXPECT_EQ(header_text(), "") << "header cleared";
  }
}

TEST_F(UvStretchOps, InteractiveWritesAtMostTwiceASecondWithTheBlendInTheHeader)
{
  skewed_grid();
  ASSERT_EQ(stretch_invoke(0), OPERATOR_RUNNING_MODAL);
  // Only a few ticks of a millisecond have passed since the start, so the sweeps of this event
  // stay in the operator and neither the mesh nor the header changes.
  send(TIMER);
  EXPECT_EQ(middle(), (std::array<float, 2>{0.7f, 0.6f})) << "not yet written";
  EXPECT_EQ(header_text(), "");
  // The jump carries the clock past the half second between writes, so the next timer event
  // writes.
  clock_now += 0.5;
  send(TIMER);
  EXPECT_NE(middle(), (std::array<float, 2>{0.7f, 0.6f}));
  EXPECT_EQ(header_text(), "Minimize Stretch. Blend 0.00.");
  EXPECT_TRUE(wm_notifier_is_queued(&wm, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, obedit->data));
  send(ESC);
}

TEST_F(UvStretchOps, WheelAndKeysStepTheBlendInsideItsEnds)
{
  // A step is 0.1 and the result is held to 0..1: 0.94 + 0.1 = 1.04 becomes 1.0, and 0.06 - 0.1
  // becomes 0. From 0.95 upwards, or 0.05 downwards, a key does nothing at all, which the rows
  // with changes set to false cover.
  const struct {
    float blend;
    short kind;
    bool changes;
    float expected;
  } rows[] = {
      {0.5f, WHEELUPMOUSE, true, 0.6f},   {0.5f, NUMPAD_PLUS, true, 0.6f},
      {0.5f, WHEELDOWNMOUSE, true, 0.4f}, {0.5f, NUMPAD_MINUS, true, 0.4f},
      {0.94f, WHEELUPMOUSE, true, 1.0f},  {0.95f, WHEELUPMOUSE, false, 0.95f},
      {1.0f, NUMPAD_PLUS, false, 1.0f},   {0.06f, WHEELDOWNMOUSE, true, 0.0f},
      {0.05f, WHEELDOWNMOUSE, false, 0.05f}, {0.0f, NUMPAD_MINUS, false, 0.0f},
  };
  for (const auto &row : rows) {
    skewed_grid();
    ASSERT_EQ(stretch_invoke(0, row.blend), OPERATOR_RUNNING_MODAL);
    wmOperator *op = running();
    ASSERT_NE(op, nullptr);
    // No timer event is sent in this test, so any header text or moved UV comes from the key
    // itself.
    send(row.kind);
    EXPECT_NEAR(RNA_float_get(op->ptr, "blend"), row.expected, 1e-6f)
        << row.blend << " " << row.kind;
    /* A change is written and shown at once; at an end nothing is. */
    char text[64];
    std::snprintf(text, sizeof(text), "Minimize Stretch. Blend %.2f.", row.expected);
    EXPECT_EQ(header_text(), row.changes ? text : "") << row.blend << " " << row.kind;
    // Near 1 the saved UVs dominate, and at exactly 1 a write gives back the starting map, so
    // movement says nothing there. The rows left are 0.4 and 0, which must move the middle, and
    // the two refused steps, which must not.
    if (row.expected < 0.5f) {
      EXPECT_EQ(middle() != (std::array<float, 2>{0.7f, 0.6f}), row.changes)
          << row.blend << " " << row.kind;
    }
    EXPECT_EQ(running(), op) << "still running";
    send(ESC);
  }
}

TEST_F(UvStretchOps, TheBlendMixesTheSavedUvsIntoTheResult)
{
  skewed_grid();
  const UvMap original = uvs();
  ASSERT_EQ(stretch_invoke(0, 0.95f), OPERATOR_RUNNING_MODAL);
  // Down comes first because a step up from 0.95 would be refused. The blend goes to 0.85 and back
  // to 0.95, so the result must follow the current value and not add up earlier mixes.
  send(WHEELDOWNMOUSE);
  send(WHEELUPMOUSE);
  for (int i = 0; i < 20; i++) {
    send(TIMER);
  }
  send(RET);
  /* 0.95 - 0.1 + 0.1: only a twentieth of the relaxed map mixes in. */
  const auto mid = middle();
  // The middle starts 0.2 from the centre in u, so a full relaxation would move it about 0.2 and a
  // twentieth of that is 0.01. The extra 0.0001 covers rounding.
  EXPECT_NEAR(mid[0], 0.7f, 0.05f * 0.2f + 1e-4f);
  EXPECT_NE(uvs(), original);
}

TEST_F(UvStretchOps, CancelRestoresTheUvs)
{
  // The 0 is no event kind; it selects the branch that releases the handlers instead of sending a
  // key.
  for (short cancel : {short(ESC), short(RIGHTMOUSE), short(0)}) {
    skewed_grid();
    const UvMap original = uvs();
    ASSERT_EQ(stretch_invoke(0), OPERATOR_RUNNING_MODAL);
    send(WHEELUPMOUSE);
    clock_now += 1.0;
    send(TIMER);
    // Without this the comparison after cancelling would also pass if nothing had ever been
    // written.
    ASSERT_NE(uvs(), original) << "written while running";
    if (cancel) {
      send(cancel);
    }
    else {
      /* The window going away cancels through the type's cancel. */
      WM_handlers_release(C, &win.modalhandlers);
    }
    EXPECT_EQ(running(), nullptr);
    EXPECT_EQ(wm.timers.first, nullptr);
    EXPECT_EQ(uvs(), original) << cancel;
    EXPECT_EQ(header_text(), "");
  }
}

TEST_F(UvStretchOps, PackLaysTheSelectedIslandsInsideTheUnitSquare)
{
  /* Quad a of size 1 with UVs 0..2, quad b of size 1 with UVs 1..2: they overlap. */
  edit_with_uvs({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {6, 1, 0},
                 {5, 1, 0}},
                {{0, 1, 2, 3}, {4, 5, 6, 7}}, [](const float *co) -> std::array<float, 2> {
                  // The first quad covers 0..2 on both axes. The second, at x 5..6 and y 0..1,
                  // lands on 1..2 on both, so they share the square from 1 to 2 and both reach
                  // outside the unit square.
                  if (co[0] < 2) {
                    return {co[0] * 2, co[1] * 2};
                  }
                  return {co[0] - 4, co[1] + 1};
                });
  ASSERT_EQ(call("UV_OT_pack_islands", WM_OP_EXEC_DEFAULT), OPERATOR_FINISHED);
  const UvMap after = uvs();
  // The bounds start inside out, so the first corner of each island sets both its minimum and its
  // maximum.
  float bmin[2][2] = {{1e9f, 1e9f}, {1e9f, 1e9f}}, bmax[2][2] = {{-1e9f, -1e9f}, {-1e9f, -1e9f}};
  for (size_t i = 0; i < after.size(); i++) {
    const size_t island = i / 4;
    for (int k = 0; k < 2; k++) {
      EXPECT_GE(after[i][k], -1e-5f);
      EXPECT_LE(after[i][k], 1.0f + 1e-5f);
      bmin[island][k] = std::min(bmin[island][k], after[i][k]);
      bmax[island][k] = std::max(bmax[island][k], after[i][k]);
    }
  }
  // Two boxes are apart if one ends before the other begins on at least one axis. The small
  // allowance accepts islands that touch.
  const bool apart = bmax[0][0] <= bmin[1][0] + 1e-5f || bmax[1][0] <= bmin[0][0] + 1e-5f ||
                     bmax[0][1] <= bmin[1][1] + 1e-5f || bmax[1][1] <= bmin[0][1] + 1e-5f;
  EXPECT_TRUE(apart) << "islands do not overlap";
  EXPECT_TRUE(wm_notifier_is_queued(&wm, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, obedit->data));
}

TEST_F(UvStretchOps, RelaxingMeasuresStretchInTheActiveFacesImagePixels)
{
  skewed_grid();
  EXPECT_EQ(stretch_exec(3), OPERATOR_FINISHED);
  const auto square = middle();

  /* On a 512 x 256 image the same UVs are another map of the grid. */
  const float black[4] = {0, 0, 0, 1};
  Image *wide = QKE_image_add_generated("wide", 512, 256, 0, 0, black);
  ASSERT_NE(wide, nullptr);
  skewed_grid();
  // The image is set on one face only, which is then made the active one. The grid is rebuilt
  // first so that both runs start from the same UVs and differ in nothing but the image.
  auto *efa = static_cast<EditMeshFace *>(em()->faces.first);
  ED_uvedit_face_uv(em(), efa)->tpage = wide;
  EM_active_face_set(em(), efa);
  EXPECT_EQ(stretch_exec(3), OPERATOR_FINISHED);
  EXPECT_GT(std::hypot(middle()[0] - square[0], middle()[1] - square[1]), 1e-3f);
}

TEST_F(UvStretchOps, AverageGivesTheIslandsOneScaleAndLeavesUnselectedFaces)
{
  /* Quads of 3D size 1 and 2 with UV sizes 1 and 1; a third, unselected quad keeps its UVs. */
  edit_with_uvs({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 0, 0}, {7, 0, 0}, {7, 2, 0},
                 {5, 2, 0}, {10, 0, 0}, {11, 0, 0}, {11, 1, 0}, {10, 1, 0}},
                {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}},
                [](const float *co) -> std::array<float, 2> {
                  // The first quad has UV width 1 for side 1, the second UV width 1 for side 2, so
                  // their ratios start at 1 and 0.5 and must end equal.
                  if (co[0] < 2) {
                    return {co[0], co[1]};
                  }
                  if (co[0] < 8) {
                    return {(co[0] - 5) * 0.5f + 2, co[1] * 0.5f};
                  }
                  return {co[0] * 3, co[1] * 3};
                });
  auto *third = static_cast<EditMeshFace *>(em()->faces.last);
  third->select = 0;
  ED_uvedit_face_uv(em(), third)->flag = 0;
  const UvMap before = uvs();
  ASSERT_EQ(call("UV_OT_average_islands_scale", WM_OP_EXEC_DEFAULT), OPERATOR_FINISHED);
  const UvMap after = uvs();
  // Measures the bottom edge, from corner 0 to corner 1, along u. That is the island's width as
  // long as scaling does not turn it.
  auto width = [&](size_t island) { return after[island * 4 + 1][0] - after[island * 4][0]; };
  /* UV side over 3D side is the same for both. */
  EXPECT_NEAR(width(0) / 1.0f, width(1) / 2.0f, 1e-4f);
  for (size_t i = 8; i < 12; i++) {
    EXPECT_EQ(after[i], before[i]) << "unselected corner " << i;
  }
}

/* The degenerate maps: no operator may write a NaN or an infinity. */
TEST_F(UvStretchOps, DegenerateMapsStayFinite)
{
  const std::vector<std::array<float, 3>> grid = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0},
                                                  {0, 1, 0}, {1, 1, 0}, {2, 1, 0},
                                                  {0, 2, 0}, {1, 2, 0}, {2, 2, 0}};
  const std::vector<std::array<int, 4>> quads = {
      {0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}};
  // Each row takes away a different quantity that stretch or scale could be divided by: UV area in
  // the first and last, 3D area in the second, and both in the third.
  const struct {
    const char *what;
    std::vector<std::array<float, 3>> cos;
    std::function<std::array<float, 2>(const float *)> uv_of;
  } rows[] = {
      {"uvs at one point", grid, [](const float *) -> std::array<float, 2> { return {0.3f, 0.3f}; }},
      {"zero-area faces (a line in 3D)",
       {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {1, 0, 0},
        {2, 0, 0}},
       [](const float *co) -> std::array<float, 2> { return {co[0] * 0.5f, 0.5f}; }},
      {"every vertex at one point", std::vector<std::array<float, 3>>(9, {1, 1, 1}),
       [](const float *) -> std::array<float, 2> { return {0.5f, 0.5f}; }},
      {"uvs on a line", grid,
       [](const float *co) -> std::array<float, 2> { return {co[0] * 0.5f, 0.0f}; }},
  };
  for (const auto &row : rows) {
    for (const char *step : {"stretch exec", "stretch modal", "pack", "average"}) {
      /* The middle vertex stays apart so that the map is not the positions' own. */
      edit_with_uvs(row.cos, quads, row.uv_of);
      const std::string s = step;
      if (s == "stretch exec") {
        ASSERT_EQ(stretch_exec(30), OPERATOR_FINISHED) << row.what;
      }
      else if (s == "stretch modal") {
        ASSERT_EQ(stretch_invoke(0), OPERATOR_RUNNING_MODAL);
        // The wheel, the late timer event and the confirmation each take the modal run through a
        // write, so the result is checked after all three.
        send(WHEELUPMOUSE);
        clock_now += 1.0;
        send(TIMER);
        send(RET);
      }
      else {
        ASSERT_EQ(call(s == "pack" ? "UV_OT_pack_islands" : "UV_OT_average_islands_scale",
                       WM_OP_EXEC_DEFAULT),
                  OPERATOR_FINISHED);
      }
      for (const auto &uv : uvs()) {
        EXPECT_TRUE(std::isfinite(uv[0]) && std::isfinite(uv[1])) << row.what << ", " << step;
      }
      edit_mesh_free(obedit);
    }
  }
}

}  // namespace
