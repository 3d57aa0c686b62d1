/* UV corners and nodes as 2D elements, on hand-made edit meshes, image spaces and node lists:
 * which corners are taken, UVs in aspect-scaled units written back exactly, pixel snapping
 * outside cancelling only, clipping to the image, and nodes that are always selected. */

#include "transform_test_editmesh.h"

#include "transform_services.h"

#include "QKE_context.h"
#include "QKE_customdata.h"

#include "meshdata_types.h"
#include "node_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{

// As with the strip flags, these values must match the bits of the image space's flag that the UV
// conversion reads.
constexpr int SI_CLIP_UV_TEST = 0x4;
constexpr int SI_PIXEL_SNAP_TEST = 0x400;
constexpr int SI_LIVE_UNWRAP_TEST = 0x800;

// Globals, because the hooks below are lambdas without captures. Each new UVEdit resets them, so
// with two alive at once both use the aspect and counter of the newest.
float g_aspect[2] = {1.0f, 1.0f};
int g_unwrap_begun = 0;

/* An image editor over an edit mesh of two quads side by side whose UVs are their positions
 * over (2, 1): the image space has the given aspect and is 4 x 2 pixels. */
struct UVEdit {
  TestEditMesh m;
  ScrArea area = {};
  SpaceImage sima = {};
  // Copied before the constructor body replaces the hooks and put back by the destructor. Nested
  // editors unwind correctly, because the inner one restores the outer one's hooks first.
  TransServiceHooks saved = TRANS_service_hooks;
  std::vector<EditMeshVert *> v;

  explicit UVEdit(float ax = 1.0f, float ay = 1.0f)
  {
    g_aspect[0] = ax;
    g_aspect[1] = ay;
    g_unwrap_begun = 0;
    TRANS_service_hooks.image_uv_aspect = [](SpaceImage *, float *x, float *y) {
      *x = g_aspect[0];
      *y = g_aspect[1];
    };
    TRANS_service_hooks.image_size = [](SpaceImage *, int *w, int *h) {
      *w = 4;
      *h = 2;
    };
    TRANS_service_hooks.uv_face_visible = [](Scene *, Image *, EditMeshFace *efa, MTFace *) {
      return efa->hide ? 0 : 1;
    };
    TRANS_service_hooks.uv_corner_selected = [](Scene *, EditMeshFace *, MTFace *tf, int c) {
      // Corner c is tested by shifting the first bit, which relies on the four selection bits
      // being consecutive: corner 2 is TF_SEL3.
      return (tf->flag & (TF_SEL1 << c)) ? 1 : 0;
    };
    TRANS_service_hooks.live_unwrap_begin = [](Scene *, Object *) { g_unwrap_begun++; };
    v = m.grid(2, 1);
    // The UV layer has to exist before the loop below, since uv() looks it up in each face's data
    // block.
    EM_data_layer_add(m.em, &m.em->fdata, CDMTFace);
    for (EditMeshFace *efa = faces(); efa; efa = efa->next) {
      EditMeshVert *corners[4] = {efa->v1, efa->v2, efa->v3, efa->v4};
      for (int c = 0; c < 4; c++) {
        // Dividing x by the grid's width of 2 fits the mesh into the unit square: x 1, the edge
        // between the quads, becomes u 0.5.
        uv(efa)->uv[c][0] = corners[c]->co[0] / 2.0f;
        uv(efa)->uv[c][1] = corners[c]->co[1];
      }
    }
    QVI_list_push_back(&area.spacedata, &sima);
    m.run.t->spacetype = SPACE_IMAGE;
    m.run.t->area = &area;
  }
  ~UVEdit()
  {
    trans_free(nullptr, m.run.t);
    // The mesh and its run are declared first and so destroyed last, after area is gone. Clearing
    // the pointer keeps the run from holding on to a dead area.
    m.run.t->area = nullptr;
    TRANS_service_hooks = saved;
  }
  EditMeshFace *faces() const
  {
    return static_cast<EditMeshFace *>(m.em->faces.first);
  }
  MTFace *uv(EditMeshFace *efa) const
  {
    // The pointer leads into the mesh's own face data, so what the tests set through it is what
    // the conversion reads, and flushed UVs can be read back through it.
    return static_cast<MTFace *>(
        CustomData_block_active_element(&m.em->fdata, efa->data, CDMTFace));
  }
  void select(EditMeshFace *efa, int corners)
  {
    // Replaces all corner bits of the face at once; corners is an or of TF_SEL bits, and 0
    // deselects the face.
    uv(efa)->flag = char(corners);
  }
  TransInfo *t() const
  {
    return m.run.t;
  }
};

TEST(TransformUV, CornersTakenBySelectionVisibilityAndProportional)
{
  struct Case {
    const char *what;
    int first, second; /* TF_SEL bits of the two faces */
    bool hide_second;
    bool prop;
    int expected;
    int selected;
  };
  // Each face stores its own UVs, so corners where the quads touch count once per face: two
  // visible quads give 8 elements under proportional editing.
  const Case cases[] = {
      {"one corner", TF_SEL1, 0, false, false, 1, 1},
      {"a whole quad", TF_SEL1 | TF_SEL2 | TF_SEL3 | TF_SEL4, 0, false, false, 4, 4},
      {"corners of both faces", TF_SEL2, TF_SEL1 | TF_SEL4, false, false, 3, 3},
      {"hidden face's corners are left out", TF_SEL2, TF_SEL1, true, false, 1, 1},
      {"proportional takes every corner of visible faces", TF_SEL1, 0, false, true, 8, 1},
      {"proportional skips hidden faces", TF_SEL1, 0, true, true, 4, 1},
      {"nothing selected converts nothing, even proportional", 0, 0, false, true, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    UVEdit e;
    EditMeshFace *second = e.faces()->next;
    e.select(e.faces(), c.first);
    e.select(second, c.second);
    second->hide = c.hide_second ? 1 : 0;
    if (c.prop) {
      e.t()->flag |= TF_PROP_EDIT;
    }
    trans_uv_create(nullptr, e.t());
    ASSERT_EQ(e.t()->count, c.expected);
    int selected = 0;
    for (int i = 0; i < e.t()->count; i++) {
      const TransData *td = &e.t()->elements[i];
      const bool sel = (td->flag & TDF_SELECTED) != 0;
      selected += sel ? 1 : 0;
      // Selected corners are at distance zero. The others start at the largest float, so any real
      // distance found later is smaller.
      EXPECT_EQ(td->prop_dist, sel ? 0.0f : FLT_MAX);
      EXPECT_EQ(td->loc, e.t()->elements_2d[i].loc);
      EXPECT_FLOAT_EQ(td->axes[2][2], 1.0f);
      EXPECT_FLOAT_EQ(td->axes[0][0], 0.0f);
    }
    EXPECT_EQ(selected, c.selected);
  }
}

TEST(TransformUV, NonSquareAspectMovesInScaledUnitsAndComesBackExact)
{
  UVEdit e(2.0f, 0.5f);
  e.select(e.faces(), TF_SEL3);
  trans_uv_create(nullptr, e.t());
  ASSERT_EQ(e.t()->count, 1);
  TransData *td = &e.t()->elements[0];
  float *uv = e.uv(e.faces())->uv[2];
  // The element works on a scaled copy in its 2D element, while the target is the UV in the mesh
  // that the flush writes to.
  EXPECT_EQ(e.t()->elements_2d[0].target, uv);
  EXPECT_FLOAT_EQ(td->loc[0], uv[0] * 2.0f);
  EXPECT_FLOAT_EQ(td->loc[1], uv[1] * 0.5f);
  EXPECT_FLOAT_EQ(td->center[0], td->loc[0]);

  // The uv pointer leads into the mesh and changes with the flush, so the starting values are
  // copied out first.
  const float before[2] = {uv[0], uv[1]};
  td->loc[0] += 0.5f;
  td->loc[1] += 0.25f;
  trans_uv_flush(e.t());
  // Flushing divides by the aspect: 0.5 / 2 = 0.25 in u and 0.25 / 0.5 = 0.5 in v.
  EXPECT_FLOAT_EQ(uv[0], before[0] + 0.25f) << "half an aspect unit is a quarter of the image";
  EXPECT_FLOAT_EQ(uv[1], before[1] + 0.5f);

  trans_data_restore(e.t());
  // Compared exactly and not within a float tolerance, because a cancelled run must leave the UV
  // just as it was.
  EXPECT_EQ(uv[0], before[0]);
  EXPECT_EQ(uv[1], before[1]);
}

TEST(TransformUV, PixelSnapOnlyWhileNotCancelling)
{
  struct Case {
    const char *what;
    int sima_flag;
    short state;
    float expected_u; /* after moving the corner by 0.3 of the image */
  };
  /* The corner starts at u 0.5 of a 4 pixel wide image; 0.8 snaps to 0.75. */
  const Case cases[] = {
      {"snapped to a whole pixel", SI_PIXEL_SNAP_TEST, TRANS_RUNNING, 0.75f},
      {"no snapping asked", 0, TRANS_RUNNING, 0.8f},
      {"cancelling writes the value as it is", SI_PIXEL_SNAP_TEST, TRANS_CANCEL, 0.8f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    UVEdit e;
    e.sima.flag = c.sima_flag;
    e.select(e.faces(), TF_SEL2);
    trans_uv_create(nullptr, e.t());
    ASSERT_EQ(e.t()->count, 1);
    float *uv = e.uv(e.faces())->uv[1];
    ASSERT_FLOAT_EQ(uv[0], 0.5f);
    // The flush looks at the state to decide on snapping. While running, 0.8 * 4 = 3.2 pixels
    // rounds to 3, and 3 / 4 = 0.75.
    e.t()->state = c.state;
    e.t()->elements[0].loc[0] += 0.3f;
    trans_uv_flush(e.t());
    EXPECT_FLOAT_EQ(uv[0], c.expected_u);
  }
}

TEST(TransformUV, CancelRestoresInitialUVsWithPixelSnapOn)
{
  UVEdit e(1.0f, 1.0f);
  e.sima.flag = SI_PIXEL_SNAP_TEST;
  /* Off the pixel grid, so any snapping would show. */
  e.uv(e.faces())->uv[0][0] = 0.1f;
  e.uv(e.faces())->uv[0][1] = 0.3f;
  e.select(e.faces(), TF_SEL1);
  trans_uv_create(nullptr, e.t());
  ASSERT_EQ(e.t()->count, 1);
  e.t()->elements[0].loc[0] += 0.4f;
  trans_uv_flush(e.t());
  EXPECT_FLOAT_EQ(e.uv(e.faces())->uv[0][0], 0.5f);
  // The state must change before the restore writes the UVs. With snapping still active, 0.1 would
  // be 0.4 pixels, round to 0 and not come back as 0.1.
  e.t()->state = TRANS_CANCEL;
  trans_data_restore(e.t());
  EXPECT_EQ(e.uv(e.faces())->uv[0][0], 0.1f);
  EXPECT_EQ(e.uv(e.faces())->uv[0][1], 0.3f);
}

TEST(TransformUV, ClipOptionAndLiveUnwrapStartWithTheRun)
{
  UVEdit e;
  e.sima.flag = SI_CLIP_UV_TEST | SI_LIVE_UNWRAP_TEST;
  e.select(e.faces(), TF_SEL1);
  trans_uv_create(nullptr, e.t());
  EXPECT_TRUE(e.t()->flag & TF_CLIP_UV);
  // Checked before the second editor is built, because its constructor sets the counter back to
  // zero.
  EXPECT_EQ(g_unwrap_begun, 1);

  UVEdit plain;
  plain.select(plain.faces(), TF_SEL1);
  trans_uv_create(nullptr, plain.t());
  EXPECT_FALSE(plain.t()->flag & TF_CLIP_UV);
  EXPECT_EQ(g_unwrap_begun, 0);
}

TEST(TransformUV, WithoutTheUVEditorsServicesNothingConverts)
{
  UVEdit e;
  e.select(e.faces(), TF_SEL1);
  // One missing hook is enough to stop the conversion, even with a corner selected. The destructor
  // puts the saved hooks back.
  TRANS_service_hooks.uv_face_visible = nullptr;
  trans_uv_create(nullptr, e.t());
  EXPECT_EQ(e.t()->count, 0);
  EXPECT_EQ(e.t()->elements, nullptr);
}

/* A run over elements at the given locations in an image of aspect (2, 1). */
struct ClipRun {
  UVEdit e{2.0f, 1.0f};
  std::vector<TransData> td;
  std::vector<float> locs;
  ClipRun(std::initializer_list<float> xy, int mode, float cx, float cy)
  {
    const std::vector<float> flat(xy);
    const size_t n = flat.size() / 2;
    td.resize(n);
    // Sized in full before any address is taken, since the elements point into this vector and
    // growing it would move their locations.
    locs.assign(n * 3, 0.0f);
    for (size_t i = 0; i < n; i++) {
      locs[i * 3] = flat[i * 2];
      locs[i * 3 + 1] = flat[i * 2 + 1];
      locs[i * 3 + 2] = 0.0f;
      td[i] = {};
      td[i].loc = &locs[i * 3];
    }
    // The run only borrows this array; it still belongs to the vector.
    e.t()->elements = td.data();
    e.t()->count = int(n);
    e.t()->mode = mode;
    e.t()->center[0] = cx;
    e.t()->center[1] = cy;
  }
  ~ClipRun()
  {
    // Without this the UVEdit member's destructor would hand the vector's memory to trans_free.
    // The body runs before any member is destroyed, so the run lets go in time.
    e.t()->elements = nullptr;
    e.t()->count = 0;
  }
};

TEST(TransformUV, ClipLimitsTranslationAndResize)
{
  struct Case {
    const char *what;
    int mode;
    // The clip measures how far the element already lies outside the box and takes that from the
    // vector: x 2.5 is 0.5 past the right edge at 2, so a move of 1 becomes 0.5.
    float x, y;   /* the one element, already moved */
    float cx, cy; /* the run's centre */
    float vec[2]; /* translation vector or size factors */
    int clipped;
    float expected[2];
  };
  /* The image box is (0, 0) to (2, 1). */
  const Case cases[] = {
      {"inside: nothing changes", TFM_TRANSLATION, 1.0f, 0.5f, 0, 0, {0.3f, 0.2f}, 0,
       {0.3f, 0.2f}},
      {"past the left edge is pushed back", TFM_TRANSLATION, -0.25f, 0.5f, 0, 0, {-0.5f, 0}, 1,
       {-0.25f, 0}},
      {"past the right edge by the aspect width", TFM_TRANSLATION, 2.5f, 0.5f, 0, 0, {1, 0}, 1,
       {0.5f, 0}},
      {"past the top", TFM_TRANSLATION, 1.0f, 1.5f, 0, 0, {0, 1}, 1, {0, 0.5f}},
      {"resize with the centre in the left half is clipped on the left", TFM_RESIZE, -0.5f,
       0.5f, 0.5f, 0.5f, {2, 1}, 1, {2.0f * 0.5f / 1.0f, 1}},
      {"resize with the centre outside the left half is not clipped on the left", TFM_RESIZE,
       -0.5f, 0.5f, 1.5f, 0.5f, {2, 1}, 0, {2, 1}},
      {"resize past the right edge", TFM_RESIZE, 2.5f, 0.5f, 1.5f, 0.5f, {2, 1}, 1,
       {2.0f * (1.5f - 2.0f) / (1.5f - 2.5f), 1}},
      {"resize past the top with the centre below it", TFM_RESIZE, 1.0f, 1.5f, 1.0f, 0.25f,
       {1, 3}, 1, {1, 3.0f * (0.25f - 1.0f) / (0.25f - 1.5f)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ClipRun r({c.x, c.y}, c.mode, c.cx, c.cy);
    float vec[3] = {c.vec[0], c.vec[1], 0.0f};
    // For a resize the factor is scaled by the distance from centre to edge over that from centre
    // to element: with centre 0.25 and element 1.5, 3 * 0.75 / 1.25 = 1.8 puts the element on the
    // top edge at 1.
    EXPECT_EQ(trans_uv_clip(r.e.t(), vec), c.clipped);
    EXPECT_FLOAT_EQ(vec[0], c.expected[0]);
    EXPECT_FLOAT_EQ(vec[1], c.expected[1]);
  }
}

TEST(TransformUV, TranslationRunStopsAtTheImageEdgeOnlyWithClipping)
{
  struct Case {
    const char *what;
    int sima_flag;
    float expected_u;
  };
  /* Aspect (2, 1): the corner at u 0.5 sits at x 1 and a move by 1.6 would take it to 2.6. */
  const Case cases[] = {
      {"clipped at the right edge", SI_CLIP_UV_TEST, 1.0f},
      {"without clipping it leaves the image", 0, 1.3f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    UVEdit e(2.0f, 1.0f);
    e.sima.flag = c.sima_flag;
    e.select(e.faces(), TF_SEL2);
    trans_uv_create(nullptr, e.t());
    ASSERT_EQ(e.t()->count, 1);
    trans_proportional_factors_calculate(e.t());
    trans_translation_init(e.t());
    e.t()->values[0] = 1.6f;
    // Clipped, x stops at 2 and is written as 2 / 2 = 1; unclipped, 2.6 / 2 = 1.3.
    e.t()->apply_op(e.t(), e.t()->mouse_pos);
    EXPECT_FLOAT_EQ(e.uv(e.faces())->uv[1][0], c.expected_u);
    EXPECT_FLOAT_EQ(e.uv(e.faces())->uv[1][1], 0.0f);
  }
}

/* ---- Nodes ---- */

constexpr int NODE_SELECT_TEST = 1;

// The context callback has no parameter for the fixture, so the current node list reaches it
// through this pointer, which is null while no NodeEdit is set up.
std::vector<bNode *> *g_nodes = nullptr;

int node_context(const bContext *, const char *member, ContextDataResult *result)
{
  // Returning 0 tells the context that this member is not answered here. A known member returns 1
  // even when no node is selected, which gives an empty list.
  if (std::string(member) != "selected_nodes" || !g_nodes) {
    return 0;
  }
  for (bNode *node : *g_nodes) {
    // Unselected nodes are dropped here, so the conversion does not get to see them, whatever its
    // proportional setting.
    if (node->flag & NODE_SELECT_TEST) {
      CTX_data_list_add(result, nullptr, nullptr, node);
    }
  }
  CTX_result_set_type(result, CTX_RESULT_COLLECTION);
  return 1;
}

struct NodeEdit {
  CTX_ServiceHooks saved = CTX_hooks;
  bScreen screen = {};
  wmWindow win = {};
  bContext *C = nullptr;
  TestRun run{0, SPACE_NODE};
  // Sized once in the constructor and not grown afterwards, because the node list and the
  // elements' targets hold addresses inside it.
  std::vector<bNode> storage;
  std::vector<bNode *> nodes;

  explicit NodeEdit(std::initializer_list<bool> selected) : storage(selected.size())
  {
    // The context finds the callback through the window's screen, so the screen must be linked to
    // the window and the window set on the context before a lookup can work.
    screen.context = reinterpret_cast<void *>(&node_context);
    win.screen = &screen;
    C = CTX_create();
    CTX_set_window(C, &win);
    int i = 0;
    for (bool sel : selected) {
      bNode &node = storage[size_t(i)];
      node = {};
      // Each node gets its own place, (0, 0), (100, -10), (200, -20), so an element tied to the
      // wrong node shows in its location.
      node.locx = float(i * 100);
      node.locy = float(-i * 10);
      node.flag = sel ? NODE_SELECT_TEST : 0;
      nodes.push_back(&node);
      i++;
    }
    g_nodes = &nodes;
  }
  ~NodeEdit()
  {
    g_nodes = nullptr;
    CTX_free(C);
    CTX_hooks = saved;
  }
};

TEST(TransformNodes, OnlySelectedNodesAlwaysSelected)
{
  struct Case {
    const char *what;
    bool prop;
  };
  const Case cases[] = {{"plain", false}, {"proportional adds no unselected node", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    NodeEdit e({true, false, true});
    if (c.prop) {
      e.run.t->flag |= TF_PROP_EDIT;
    }
    trans_node_create(e.C, e.run.t);
    ASSERT_EQ(e.run.t->count, 2);
    // The middle node is unselected, so elements 0 and 1 belong to nodes 0 and 2.
    const int nodes[2] = {0, 2};
    for (int i = 0; i < 2; i++) {
      const TransData *td = &e.run.t->elements[i];
      const TransData2D *td2d = &e.run.t->elements_2d[i];
      EXPECT_TRUE(td->flag & TDF_SELECTED);
      EXPECT_EQ(td->prop_dist, 0.0f);
      EXPECT_EQ(td2d->target, &e.storage[size_t(nodes[i])].locx);
      EXPECT_FLOAT_EQ(td->loc[0], e.storage[size_t(nodes[i])].locx);
      EXPECT_FLOAT_EQ(td->loc[1], e.storage[size_t(nodes[i])].locy);
      EXPECT_FLOAT_EQ(td->loc_init[0], td->loc[0]);
    }
  }
}

TEST(TransformNodes, MovedNodesWrittenBackAndNoSelectionNoElements)
{
  NodeEdit e({false, true});
  trans_node_create(e.C, e.run.t);
  ASSERT_EQ(e.run.t->count, 1);
  e.run.t->elements[0].loc[0] += 12.5f;
  e.run.t->elements[0].loc[1] -= 4.0f;
  trans_data_recalc(e.run.t);
  // The second node starts at (100, -10), so moving by (12.5, -4) gives (112.5, -14), while the
  // unselected first node stays at 0.
  EXPECT_FLOAT_EQ(e.storage[1].locx, 112.5f);
  EXPECT_FLOAT_EQ(e.storage[1].locy, -14.0f);
  EXPECT_FLOAT_EQ(e.storage[0].locx, 0.0f);
  trans_data_restore(e.run.t);
  EXPECT_FLOAT_EQ(e.storage[1].locx, 100.0f);
  EXPECT_FLOAT_EQ(e.storage[1].locy, -10.0f);

  // Building this editor points g_nodes at its own list, so the first one must be finished with
  // context lookups by now.
  NodeEdit none({false, false});
  trans_node_create(none.C, none.run.t);
  EXPECT_EQ(none.run.t->count, 0);
  EXPECT_EQ(none.run.t->elements, nullptr);
}

}  // namespace
