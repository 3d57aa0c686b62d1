/* Edit-mesh and textured drawing under a real GL context: the derived mesh's operations are
 * wrapped so that each call records the GL state it was made in and, for the drawing
 * operations, the answer of the drawer's per-element callback; labels are read from the view
 * text cache. */
#include "ED_mesh.h"
#include "view3d_draw_object.h"
#include "view3d_object_flags.h"
#include "view3d_text_cache.h"

#include "ED_view3d.h"

#include "gpu_test_context.h"

#include "GPU_draw.h"
#include "GPU_extensions.h"
#include "IMB_imbuf.h"
#include "GPU_vertex_buffers.h"
#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_customdata.h"
#include "QKE_editderivedmesh.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_image.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_mesh.h"
#include "QKE_modifier_stack.h"
#include "QKE_property.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "QVI_editmesh_types.h"
#include "QVI_listbase.h"
#include "QVI_threads.h"
#include "QVI_math_color.h"
#include "QVI_math_matrix.h"
#include "UI_resources.h"

#include "mesh_types.h"
#include "material_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "property_types.h"
#include "image_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "theme_types.h"
#include "userdef_types.h"
#include "view3d_types.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{

/* One call of a wrapped operation. */
struct Call {
  // Name that calls_of searches for: "wire", "solid", "mapped textured" or "textured".
  std::string op;
  // Both are read on entry to the operation, before the first callback runs, so they show the
  // state the drawer had set up by then and not what a callback changes.
  bool blend, depth_test;
  std::vector<int> answers;                /* per element, drawing operations only */
  std::vector<std::array<int, 3>> colours; /* the GL colour after each answer */
};

// Appended to by each wrapped operation and shared by all tests. SetUp and draw_textured empty it,
// but draw does not, so a test that draws several times and counts calls must clear it between
// draws.
std::vector<Call> g_calls;
// Whole-struct copy taken by wrap. There is one slot, so only one wrapped mesh can be in use at a
// time: a second wrap replaces the operations kept for the first.
DerivedMesh g_original; /* the wrapped mesh's own operations */

// Starts a record with the GL flags of this moment; the wrapped operations add the answers and
// colours afterwards and then store it.
Call state_call(const char *op)
{
  Call c;
  c.op = op;
  c.blend = glIsEnabled(GL_BLEND) == GL_TRUE;
  c.depth_test = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
  return c;
}

// Rounds to the nearest byte, so a colour sent as byte 127 reads back as 127. A float component of
// 0.5 would read as 128, because 0.5 * 255 = 127.5 rounds up.
std::array<int, 3> current_colour()
{
  float col[4];
  glGetFloatv(GL_CURRENT_COLOR, col);
  return {int(std::lround(col[0] * 255)), int(std::lround(col[1] * 255)),
          int(std::lround(col[2] * 255))};
}

/* Replaces dm's drawing operations by recording ones that ask the callback about each
 * element. */
void wrap(DerivedMesh *dm)
{
  // The copy has to come before the assignments below, or it would hold the recording operations.
  // The lambdas capture nothing, since they must convert to plain function pointers; that is why
  // they report through g_calls.
  g_original = *dm;
  dm->drawMappedWire = [](DerivedMesh *d, DMSetDrawOptionsFn fn, void *user) {
    Call c = state_call("wire");
    for (int i = 0; i < d->numEdges; i++) {
      // A drawer may pass no callback, which is recorded as 1 for each element.
      c.answers.push_back(fn ? fn(user, i) : 1);
      // Read after the callback because the callback is what sets the colour. For an element
      // answered with 0 the value may still be the one left by the element before it.
      c.colours.push_back(current_colour());
    }
    g_calls.push_back(c);
  };
  dm->drawMappedSolid = [](DerivedMesh *d, DMSetDrawOptionsSolidFn fn, void *user, int) {
    Call c = state_call("solid");
    for (int i = 0; i < d->numFaces; i++) {
      // The callback needs somewhere to write its smooth flag; the value is not recorded.
      int smooth = 0;
      c.answers.push_back(fn ? fn(user, i, &smooth) : 1);
      c.colours.push_back(current_colour());
    }
    g_calls.push_back(c);
  };
  dm->drawMappedTextured = [](DerivedMesh *d, DMSetDrawOptionsFn fn, void *user) {
    Call c = state_call("mapped textured");
    for (int i = 0; i < d->numFaces; i++) {
      c.answers.push_back(fn ? fn(user, i) : 1);
      c.colours.push_back(current_colour());
    }
    g_calls.push_back(c);
  };
  dm->drawTextured = [](DerivedMesh *d, DMSetDrawOptionsTexFn fn) {
    Call c = state_call("textured");
    // Either layer can be absent, in which case the callback gets a null pointer for it.
    MTFace *tf = static_cast<MTFace *>(DM_face_layer_array(d, CDMTFace));
    MCol *mcol = static_cast<MCol *>(DM_face_layer_array(d, CDMCol));
    MFace *mf = d->faceArray(d);
    for (int i = 0; i < d->numFaces; i++) {
      // Face colours are stored four to a face, also for triangles, so face i starts at entry 4 *
      // i: face 1 at entry 4. Unlike in the mapped operations, the callback is called without a
      // null test and so is required.
      c.answers.push_back(fn(tf ? &tf[i] : nullptr, mcol ? &mcol[4 * i] : nullptr, mf[i].mat_nr));
      c.colours.push_back(current_colour());
    }
    g_calls.push_back(c);
  };
}

// The pointers refer into g_calls and hold only until it grows or is cleared. Fetch them again
// after each further draw.
std::vector<const Call *> calls_of(const char *op)
{
  std::vector<const Call *> out;
  for (const Call &c : g_calls) {
    if (c.op == op) {
      out.push_back(&c);
    }
  }
  return out;
}

// Drops the alpha byte so that the result compares directly with current_colour.
std::array<int, 3> theme_rgb(int colorid)
{
  unsigned char c[4];
  UI_theme_color_get_bytes4(colorid, c);
  return {c[0], c[1], c[2]};
}

class MeshModesTest : public GPUContextTest
{
protected:
  GPUOffScreen *ofs = nullptr;
  Scene *scene = nullptr;
  Object *ob = nullptr;
  Mesh *me = nullptr;
  // Owned by the fixture and freed in TearDown. A derived fixture that frees it earlier must set
  // it to null, which makes TearDown pass over it.
  EditMesh *em = nullptr;
  View3D v3d{};
  RegionView3D rv3d{};
  // Elements in creation order, which is also their order in the edit mesh's lists. An index used
  // by edge and face, or seen in a recorded answer, therefore names the same element. The lists
  // own the elements, these vectors do not.
  std::vector<EditMeshVert *> verts;
  std::vector<EditMeshEdge *> edges;

  void SetUp() override
  {
    GPUContextTest::SetUp();
    ED_mesh_hooks_install();
    // A skip raised in the base SetUp does not end this function by itself, so it has to be asked
    // for before anything needs the GL context.
    if (IsSkipped()) {
      return;
    }
    QVI_threads_api_init(); /* image textures are freed at once only on the main thread */
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    GPU_hooks_install();
    UI_theme_default_init();
    UI_theme_set(1, 0);
    ofs = gpu_test_offscreen_begin(64);
    ASSERT_NE(ofs, nullptr);
    scene = QKE_scene_add("Scene");
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->toolsettings, nullptr);
    ob = QKE_object_add_of_type(scene, OB_MESH);
    ASSERT_NE(ob, nullptr);
    ob->dt = OB_SOLID;
    me = static_cast<Mesh *>(ob->data);
    em = MEM_calloc_struct<EditMesh>("test edit mesh");
    // Attaching the edit mesh to the mesh and naming the object as the scene's edit object puts
    // the scene in edit mode.
    me->edit_mesh = em;
    scene->obedit = ob;
    // Common starting view: solid drawing, depth buffer on, grid 1. Tests change single values
    // from here, and the label precision in particular depends on the grid.
    v3d.drawtype = OB_SOLID;
    v3d.zbuf = 1;
    v3d.grid = 1.0f;
    v3d.lay = 1;
    rv3d.dist = 10.0f;
    scene->toolsettings->selectmode = 0x1;
    g_calls.clear();
  }

  void TearDown() override
  {
    if (IsSkipped()) {
      return;
    }
    // Clears text levels that a test left open. The strings are freed first, so the draw call
    // finds nothing to write; the loop ends because that call also takes the level off the cache.
    while (view3d_cached_text_levels() > 0) {
      ListBase *level = view3d_cached_text_newest();
      QVI_list_free_links(level);
      ARegion region{};
      RegionView3D flat{};
      region.regiondata = &flat;
      view3d_cached_text_draw(&v3d, &region, 0, nullptr);
    }
    if (em) {
      /* Leaving edit mode (the mesh editor's) frees the edit mesh's cached meshes. */
      for (DerivedMesh *cached :
           {em->derived_cage, em->derived_final == em->derived_cage ? nullptr : em->derived_final}) {
        // Cage and final mesh may be the same object. The list above then holds null in the second
        // place, so the mesh is released once.
        if (cached) {
          // Set before the release so that the release also frees the mesh.
          cached->freeOnRelease = 1;
          cached->release(cached);
        }
      }
      // The list heads live inside the edit mesh, so the elements are freed before the block
      // itself.
      QVI_list_free_links(&em->verts);
      QVI_list_free_links(&em->edges);
      QVI_list_free_links(&em->faces);
      QVI_list_free_links(&em->selected);
      MEM_free_block(em);
      me->edit_mesh = nullptr;
    }
    if (ofs) {
      GPU_offscreen_unbind(ofs);
      GPU_offscreen_free(ofs);
    }
    QVI_list_free_links(&QKE_userdef.themes);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    GPU_buffer_pool_free(nullptr);
  }

  // Vertices lie in the z = 0 plane with a normal along +z. The return value can be ignored, as
  // the vertex is also reachable through verts.
  EditMeshVert *vert(float x, float y, bool selected)
  {
    EditMeshVert *eve = MEM_calloc_struct<EditMeshVert>("test edit vertex");
    eve->co[0] = x;
    eve->co[1] = y;
    eve->no[2] = 1.0f;
    eve->select = selected ? 1 : 0;
    QVI_list_push_back(&em->verts, eve);
    verts.push_back(eve);
    return eve;
  }
  // Both indices must refer to vertices already created, because verts is read without a range
  // check.
  EditMeshEdge *edge(int a, int b, bool selected)
  {
    EditMeshEdge *eed = MEM_calloc_struct<EditMeshEdge>("test edit edge");
    eed->v1 = verts[size_t(a)];
    eed->v2 = verts[size_t(b)];
    eed->select = selected ? 1 : 0;
    QVI_list_push_back(&em->edges, eed);
    edges.push_back(eed);
    return eed;
  }
  /* A face over the given vertex and edge indices (three of each: a triangle). */
  EditMeshFace *face(const std::vector<int> &v, const std::vector<int> &e, bool selected)
  {
    EditMeshFace *efa = MEM_calloc_struct<EditMeshFace>("test edit face");
    // Tables of the addresses of the four vertex and edge members, so the loop can fill them by
    // index. Both vectors need the same length, at most four; with three entries v4 and e4 stay
    // null from the zeroed allocation, which makes a triangle.
    EditMeshVert **fv[4] = {&efa->v1, &efa->v2, &efa->v3, &efa->v4};
    EditMeshEdge **fe[4] = {&efa->e1, &efa->e2, &efa->e3, &efa->e4};
    for (size_t i = 0; i < v.size(); i++) {
      *fv[i] = verts[size_t(v[i])];
      *fe[i] = edges[size_t(e[i])];
    }
    efa->select = selected ? 1 : 0;
    // Matches the +z normal of the vertices; it is set by hand, not computed from the corners.
    efa->n[2] = 1.0f;
    QVI_list_push_back(&em->faces, efa);
    return efa;
  }
  /* The right triangle (0,0) (2,0) (0,2) with all of it selected. */
  void right_triangle()
  {
    // Sides are 2, 2 and the square root of 8 (2.828), angles 90, 45 and 45 degrees. Edge i runs
    // from corner i to the next one, the order face expects.
    vert(0, 0, true);
    vert(2, 0, true);
    vert(0, 2, true);
    edge(0, 1, true);
    edge(1, 2, true);
    edge(2, 0, true);
    face({0, 1, 2}, {0, 1, 2}, true);
  }
  // Writes into the first theme for space type 1, the same space SetUp makes current with
  // UI_theme_set, so the next draw sees the value.
  void set_theme_value(int colorid, unsigned char value)
  {
    bTheme *theme = static_cast<bTheme *>(QKE_userdef.themes.first);
    *const_cast<unsigned char *>(UI_theme_color_ptr(theme, 1, colorid)) = value;
  }

  /* Draws the edit object with its edit mesh as both cage and final mesh. */
  void draw(int dt = OB_SOLID)
  {
    DerivedMesh *cage = QKE_editmesh_derived_create(em, nullptr);
    // A failed assertion here leaves only draw, not the test that called it.
    ASSERT_NE(cage, nullptr);
    wrap(cage);
    view3d_edit_mesh_draw(scene, &v3d, &rv3d, ob, em, cage, cage, dt);
    // The wrapped mesh lives for this one draw. Its own release function is put back from the
    // saved copy before it is called.
    cage->release = g_original.release;
    cage->release(cage);
  }
  /* The labels the draw queued. */
  std::vector<std::string> labels(int dt = OB_SOLID)
  {
    // An answer of 1 means that this is the only open level, so the strings read below come from
    // this draw alone.
    EXPECT_EQ(view3d_cached_text_begin(), 1);
    draw(dt);
    std::vector<std::string> out;
    ListBase *level = view3d_cached_text_newest();
    for (ViewCachedString *s = static_cast<ViewCachedString *>(level->first); s; s = s->next) {
      out.push_back(s->str);
    }
    // The strings were copied into out above, so the list can go. Emptying it before
    // view3d_cached_text_draw means that call closes the level without writing text into the
    // buffer.
    QVI_list_free_links(level);
    ARegion region{};
    RegionView3D flat{};
    region.regiondata = &flat;
    view3d_cached_text_draw(&v3d, &region, 0, nullptr);
    return out;
  }
};

/* Pixels of the 64 x 64 buffer that differ from the grey it was cleared to. */
int covered_pixels()
{
  std::vector<unsigned char> px(64 * 64 * 4);
  glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  int n = 0;
  for (size_t i = 0; i < px.size(); i += 4) {
    // Each differing pixel adds 1, whichever of its three colour channels differ; alpha is not
    // looked at.
    n += px[i] != 128 || px[i + 1] != 128 || px[i + 2] != 128;
  }
  return n;
}

void clear_grey_behind_everything()
{
  // 128 / 255 is stored as byte 128 in an 8-bit buffer, the value covered_pixels compares with.
  glClearColor(128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1.0f);
  // With the buffer at 0 and GL_LESS, no fragment can pass the depth test, since depths start at
  // 0. The clear value goes back to 1 afterwards so that later clears by the drawer behave
  // normally.
  glClearDepth(0.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glClearDepth(1.0);
  glDepthFunc(GL_LESS);
}

TEST_F(MeshModesTest, TheHiddenVertexPassHalvesOnlySizesAboveTwoAndNeedsDepthWithoutOcclusion)
{
  /* One selected vertex at the centre; the depth buffer hides everything drawn with depth
   * test, so what shows is the pass for the hidden side (or, without depth, the normal one). */
  vert(0, 0, true);
  // No overlay flags, so that edges, faces and labels do not add pixels to the count.
  me->drawflag = 0;
  struct Case {
    unsigned char size;
    short zbuf, occlude;
    float shown_size; /* 0: nothing shows */
  };
  // With depth on and no occlusion, size 3 shows as 1.5 and size 5 as 2.5, while size 2 stays 2.
  // With occlusion there is no hidden pass and nothing shows; without depth the full size 3 is
  // seen.
  const Case cases[] = {
      {2, 1, 0, 2.0f}, {3, 1, 0, 1.5f}, {5, 1, 0, 2.5f}, {3, 1, 1, 0.0f}, {3, 0, 0, 3.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.size) * 100 + c.zbuf * 10 + c.occlude);
    int expected = 0;
    if (c.shown_size > 0.0f) {
      clear_grey_behind_everything();
      // The reference point is drawn by the same GL, because how many pixels a point of size 1.5
      // covers depends on the implementation. The depth test must be off or the cleared buffer
      // would reject it.
      glDisable(GL_DEPTH_TEST);
      glPointSize(c.shown_size);
      glColor3ub(255, 255, 255);
      glBegin(GL_POINTS);
      glVertex3f(0.0f, 0.0f, 0.0f);
      glEnd();
      expected = covered_pixels();
      // Guards the comparison below: with an expected count of 0 it would also pass if the vertex
      // were not drawn.
      ASSERT_GT(expected, 0);
    }
    set_theme_value(THC_VERTEX_SIZE, c.size);
    v3d.zbuf = c.zbuf;
    v3d.flag = short(c.occlude ? V3D_ZBUF_SELECT : 0);
    clear_grey_behind_everything();
    // The GL state has to agree with v3d.zbuf, which alone does not change the depth test here.
    if (c.zbuf) {
      glEnable(GL_DEPTH_TEST);
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    draw(OB_WIRE);
    EXPECT_EQ(covered_pixels(), expected);
  }
  // The fixture's own SetUp and TearDown do not touch the depth test, so the last case's setting
  // is undone here.
  glDisable(GL_DEPTH_TEST);
}

TEST_F(MeshModesTest, LengthsFollowTheUnitsAndGridWhileAnglesStayDegrees)
{
  right_triangle();
  me->drawflag = ME_DRAW_EDGELEN | ME_DRAW_EDGEANG;
  struct Case {
    short system;
    float scale, grid;
    std::set<std::string> expected;
  };
  // Without units the grid chooses the decimals of lengths: 2.828 at grid 1, 2.82843 at 0.05 and
  // 2.83 at 20. With units the scale multiplies the length, so 2 at scale 0.5 becomes 1m. The
  // angle strings are the same in all five cases.
  const Case cases[] = {
      {0, 1.0f, 1.0f, {"2.000", "2.828", "90.000", "45.000"}},
      {0, 1.0f, 0.05f, {"2.00000", "2.82843", "90.000", "45.000"}},
      {0, 1.0f, 20.0f, {"2.00", "2.83", "90.000", "45.000"}},
      {1, 1.0f, 1.0f, {"2m", "2.828m", "90.000", "45.000"}},
      {1, 0.5f, 1.0f, {"1m", "1.414m", "90.000", "45.000"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.system * 1000 + int(c.grid * 100));
    scene->unit.system = c.system;
    scene->unit.scale_length = c.scale;
    v3d.grid = c.grid;
    const std::vector<std::string> got = labels();
    // Three lengths and three angles. The set below merges the equal ones into four strings, so
    // the count is needed to notice a missing or doubled label.
    EXPECT_EQ(got.size(), 6u);
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), c.expected);
  }
}

TEST_F(MeshModesTest, SplitUnitsWriteTheRemainderInTheSmallerUnit)
{
  vert(0, 0, true);
  vert(1.5f, 0, true);
  edge(0, 1, true);
  me->drawflag = ME_DRAW_EDGELEN;
  scene->unit.system = 1;
  scene->unit.scale_length = 1.0f;
  // This flag makes 1.5 come out as two parts, 1m and the remaining 0.5 as 50cm, instead of a
  // single decimal number.
  scene->unit.flag = 0x1;
  const std::vector<std::string> got = labels();
  // There is no face and only the length flag is set, so the one edge gives the one label.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], "1m 50cm");
}

TEST_F(MeshModesTest, CornersAreLabelledByTheirSelectedEdgesAndFgonEdgesGetNoLength)
{
  /* A quad 0-1-2-3 and a triangle 1-4-2 sharing the edge 1-2 (edge 1). */
  vert(0, 0, true);
  vert(1, 0, true);
  vert(1, 1, true);
  vert(0, 1, true);
  vert(2, 0, true);
  edge(0, 1, true);
  edge(1, 2, true);
  edge(2, 3, true);
  edge(3, 0, true);
  edge(1, 4, true);
  edge(4, 2, true);
  face({0, 1, 2, 3}, {0, 1, 2, 3}, true);
  face({1, 4, 2}, {4, 5, 1}, true);
  me->drawflag = ME_DRAW_EDGEANG;
  // Four corners of the quad and three of the triangle. The shared edge counts for the corners of
  // both faces.
  EXPECT_EQ(labels().size(), 7u);

  /* Edges 2-3 and 3-0 off: of the quad only corner 2 (between 0-1 and 1-2) stays. */
  edges[2]->select = 0;
  edges[3]->select = 0;
  // The quad keeps one corner, since a corner needs both its edges selected, and the triangle
  // keeps all three. All vertices are still selected, which is why the count returns to seven
  // while moving is set.
  EXPECT_EQ(labels().size(), 4u);
  /* While a transform runs, a selected vertex labels its corner anyway. */
  QKE_globals.moving = 1;
  EXPECT_EQ(labels().size(), 7u);
  QKE_globals.moving = 0;

  me->drawflag = ME_DRAW_EDGELEN;
  edges[2]->select = 1;
  edges[3]->select = 1;
  // The edge stays selected, yet a hide value of 2 takes its length label away: six edges give
  // five labels.
  edges[1]->hide = 2;
  EXPECT_EQ(labels().size(), 5u);
}

TEST_F(MeshModesTest, TheFaceTintShowsOnlyTheActiveFaceWithoutDrawFaces)
{
  right_triangle();
  vert(3, 3, false);
  edge(1, 3, false);
  edge(3, 2, false);
  EditMeshFace *second = face({1, 3, 2}, {3, 4, 1}, false);
  // Lies over the same corners as the face before it and is selected, so an answer of 0 for it
  // shows that hiding outweighs selection.
  EditMeshFace *hidden = face({1, 3, 2}, {3, 4, 1}, true);
  hidden->hide = 1;
  struct Case {
    short drawflag;
    bool active;
    std::vector<int> answers; /* the three faces; empty: no tint drawn */
  };
  // Answer 0 means not drawn, 1 the ordinary tint and 2 the active face. With ME_DRAW_FACES the
  // unselected second face is tinted too, as the third case shows.
  const Case cases[] = {
      {0, false, {}},
      {0, true, {0, 2, 0}},
      {ME_DRAW_FACES, false, {1, 1, 0}},
      {ME_DRAW_FACES, true, {1, 2, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.drawflag * 10 + c.active);
    me->drawflag = c.drawflag;
    em->act_face = c.active ? second : nullptr;
    // draw adds to the record without clearing it, so the previous case's calls would otherwise be
    // counted again.
    g_calls.clear();
    draw(OB_WIRE);
    const std::vector<const Call *> solid = calls_of("solid");
    if (c.answers.empty()) {
      EXPECT_TRUE(solid.empty());
      continue;
    }
    ASSERT_EQ(solid.size(), 1u);
    EXPECT_EQ(solid[0]->answers, c.answers);
    EXPECT_TRUE(solid[0]->blend);
    if (c.active) {
      // Index 1 is the second face created, the one made active above.
      EXPECT_EQ(solid[0]->colours[1], theme_rgb(THC_EDITMESH_ACTIVE));
    }
  }
}

TEST_F(MeshModesTest, EdgesTakeTheirClassColoursAndHiddenOnesAreSkipped)
{
  right_triangle();
  edges[1]->select = 0;
  edges[2]->hide = 1;
  // Once pushed, the entry belongs to the edit mesh's selected list, which TearDown frees. Its
  // data points at edge 0 without owning it.
  EditMeshSelection *active = MEM_calloc_struct<EditMeshSelection>("test selection");
  active->type = 1;
  active->data = edges[0];
  QVI_list_push_back(&em->selected, active);
  scene->toolsettings->selectmode = 0x4;
  me->drawflag = ME_DRAW_EDGES;
  v3d.flag = V3D_ZBUF_SELECT;
  draw(OB_WIRE);
  const std::vector<const Call *> wire = calls_of("wire");
  ASSERT_EQ(wire.size(), 1u);
  // Edge 0 is selected and active, edge 1 unselected and edge 2 hidden. Only the first two colours
  // are compared, because a skipped edge may not have set one.
  EXPECT_EQ(wire[0]->answers, (std::vector<int>{1, 1, 0}));
  EXPECT_EQ(wire[0]->colours[0], theme_rgb(THC_EDITMESH_ACTIVE));
  EXPECT_EQ(wire[0]->colours[1], theme_rgb(THC_WIRE));
}

/* What a drawer must leave as it found it for the drawers after it. */
struct GLStateSnapshot {
  // The modelview matrix is not part of the snapshot; only the projection is compared.
  std::array<float, 16> projection;
  GLboolean depth_mask;
  bool blend, lighting, cull, depth_test;
  float point_size, line_width;
  GLint front_face;
  static GLStateSnapshot take()
  {
    GLStateSnapshot g{};
    glGetFloatv(GL_PROJECTION_MATRIX, g.projection.data());
    glGetBooleanv(GL_DEPTH_WRITEMASK, &g.depth_mask);
    g.blend = glIsEnabled(GL_BLEND);
    g.lighting = glIsEnabled(GL_LIGHTING);
    g.cull = glIsEnabled(GL_CULL_FACE);
    g.depth_test = glIsEnabled(GL_DEPTH_TEST);
    glGetFloatv(GL_POINT_SIZE, &g.point_size);
    glGetFloatv(GL_LINE_WIDTH, &g.line_width);
    glGetIntegerv(GL_FRONT_FACE, &g.front_face);
    return g;
  }
  // Called on the state after drawing with the state before as argument. Floats are compared
  // exactly, so a drawer has to restore the old values themselves and not recompute something
  // close to them.
  void expect_same(const GLStateSnapshot &o) const
  {
    EXPECT_EQ(projection, o.projection);
    EXPECT_EQ(depth_mask, o.depth_mask);
    EXPECT_EQ(blend, o.blend);
    EXPECT_EQ(lighting, o.lighting);
    EXPECT_EQ(cull, o.cull);
    EXPECT_EQ(depth_test, o.depth_test);
    EXPECT_EQ(point_size, o.point_size);
    EXPECT_EQ(line_width, o.line_width);
    EXPECT_EQ(front_face, o.front_face);
  }
};

TEST_F(MeshModesTest, EditDrawingLeavesTheGLStateAsItFoundIt)
{
  right_triangle();
  // Turns on many overlays at once, so that the state changes of each fall between the same two
  // snapshots.
  me->drawflag = short(ME_DRAW_EDGES | ME_DRAW_FACES | ME_DRAW_CREASES | ME_DRAW_SEAMS |
                       ME_DRAW_SHARP | ME_DRAW_BWEIGHTS | ME_DRAW_NORMALS | ME_DRAW_VNORMALS |
                       ME_DRAW_EDGELEN | ME_DRAW_FACEAREA | ME_DRAW_EDGEANG);
  ob->transflag = OB_NEG_SCALE;
  struct Case {
    short selectmode, drawtype, dt;
  };
  for (const Case c : {Case{0x1, OB_SOLID, OB_SOLID}, Case{0x4, OB_SOLID, OB_WIRE},
                       Case{0x7, OB_TEXTURE, OB_TEXTURE}}) {
    SCOPED_TRACE(c.selectmode * 100 + c.drawtype * 10 + c.dt);
    scene->toolsettings->selectmode = c.selectmode;
    v3d.drawtype = c.drawtype;
    // Each round starts with the depth test on and an identity projection, so a change left by one
    // case cannot become the accepted state of the next. The matrix mode returns to modelview
    // before the snapshot.
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    const GLStateSnapshot before = GLStateSnapshot::take();
    // labels is used instead of draw because the length, area and angle flags queue text, and
    // labels opens the level that receives it and closes it again.
    labels(c.dt);
    GLStateSnapshot::take().expect_same(before);
  }
  glDisable(GL_DEPTH_TEST);
}

/* ---- Edit-mesh elements in region pixels ---- */

TEST_F(MeshModesTest, ScreenWalksSkipHiddenElementsAndClipAsAsked)
{
  /* Identity projections into a 100 x 100 region: x = 0.5 lands on pixel 75. Clip planes keep
   * x > -0.5. */
  ARegion region{};
  // Pixels follow (x + 1) / 2 * 100: 0.5 gives 75, -0.5 gives 25 and -1.5 gives -25.
  region.winx = region.winy = 100;
  region.regiondata = &rv3d;
  QVI_m4_identity(rv3d.persmat);
  QVI_m4_identity(rv3d.persmatob);
  rv3d.rflag = RV3D_FLAG_CLIPPING;
  for (int a = 0; a < 6; a++) {
    // A point is kept while x + 0.5 is above 0. Vertex 1 at -0.5 gives exactly 0 and counts as
    // clipped. All six planes are the same, so it does not matter how many of them the walk tests.
    const float plane[4] = {1.0f, 0.0f, 0.0f, 0.5f};
    std::memcpy(rv3d.clip[a], plane, sizeof(plane));
  }
  QVI_m4_identity(ob->obmat);
  ViewContext3D vc{};
  vc.scene = scene;
  vc.edit_object = ob;
  vc.edit_mesh = em;
  vc.region = &region;
  vc.region_view = &rv3d;

  vert(0.5f, 0.0f, true);  /* 0: visible */
  vert(-0.5f, 0.0f, true); /* 1: on the clip planes */
  vert(0.2f, 0.2f, true);  /* 2: hidden */
  vert(-1.5f, 0.0f, true); /* 3: left of the region */
  verts[2]->hide = 1;
  edge(0, 1, true); /* 0: one end clipped */
  edge(1, 3, true); /* 1: one end inside the region */
  edge(3, 3, true); /* 2: both ends outside the region */
  edge(0, 2, true); /* 3: hidden */
  edges[3]->hide = 1;
  // The centre of x = 0.5, -0.5 and -1.5 is -0.5, which lies on the clip planes.
  face({0, 1, 3}, {0, 1, 2}, true);
  EditMeshFace *inner = face({0, 1, 3}, {0, 1, 2}, true);
  inner->fgon_flag = 2;
  // All corners at vertex 0 put the centre at x = 0.5, pixel 75, a point that is not clipped.
  face({0, 0, 0}, {0, 0, 0}, true);

  auto vert_walk = [&](int clip) {
    std::vector<int> xs;
    view3d_mesh_foreach_screen_vert(
        &vc,
        [](void *user, EditMeshVert *, int x, int, int) {
          static_cast<std::vector<int> *>(user)->push_back(x);
        },
        &xs, clip);
    return xs;
  };
  // With clipping only vertex 0 is left. Without it the pixel outside the region is reported as it
  // is, but the hidden vertex is skipped both times.
  EXPECT_EQ(vert_walk(1), (std::vector<int>{75}));
  EXPECT_EQ(vert_walk(0), (std::vector<int>{75, 25, -25}));

  auto edge_walk = [&](int clip) {
    std::vector<std::array<int, 3>> hits;
    view3d_mesh_foreach_screen_edge(
        &vc,
        [](void *user, EditMeshEdge *, int x0, int, int x1, int, int index) {
          static_cast<std::vector<std::array<int, 3>> *>(user)->push_back({index, x0, x1});
        },
        &hits, clip);
    return hits;
  };
  using Hits = std::vector<std::array<int, 3>>;
  // Mode 0 reports raw pixels for all visible edges. Mode 1 also reports them all, but gives 12000
  // for a clipped end. Mode 2 keeps the raw pixels and drops edge 2, whose two ends are both
  // outside the region; edge 1 stays because its end at 25 is inside.
  EXPECT_EQ(edge_walk(0), (Hits{{0, 75, 25}, {1, 25, -25}, {2, -25, -25}}));
  EXPECT_EQ(edge_walk(1), (Hits{{0, 75, 12000}, {1, 12000, 12000}, {2, 12000, 12000}}));
  EXPECT_EQ(edge_walk(2), (Hits{{0, 75, 25}, {1, 25, -25}}));

  std::vector<std::array<int, 2>> faces;
  view3d_mesh_foreach_screen_face(
      &vc,
      [](void *user, EditMeshFace *, int x, int, int index) {
        static_cast<std::vector<std::array<int, 2>> *>(user)->push_back({index, x});
      },
      &faces);
  /* The first centre (x = -0.5) is clipped but still reported; the second face is inside a
   * face group. */
  EXPECT_EQ(faces, (std::vector<std::array<int, 2>>{{0, 12000}, {2, 75}}));
}

/* ---- Textured faces ---- */

/* Two triangles of one mesh object in object mode with face textures and face colours. */
class TexturedTest : public MeshModesTest
{
protected:
  // Created by the first draw_textured and reused by later ones until a test or TearDown releases
  // it. Layers added to it by one draw are therefore still there at the next.
  DerivedMesh *dm = nullptr;
  // The hook table is global, so draw_textured's replacement must be undone for the tests that
  // follow.
  QKE_DerivedMeshHooks saved_hooks{};
  // Both point into layers owned by the mesh and are invalid once a test removes those layers.
  // Tests also write through tface after dm exists and expect the next draw to see the change.
  MTFace *tface = nullptr;
  MCol *mcol = nullptr;

  void SetUp() override
  {
    MeshModesTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    saved_hooks = QKE_derivedmesh_hooks;
    // Nothing has been added to the edit mesh yet, so freeing the block is enough. The pointers to
    // it and the scene's edit object are cleared to leave edit mode.
    MEM_free_block(em);
    em = nullptr;
    me->edit_mesh = nullptr;
    scene->obedit = nullptr;
    me->totvert = 4;
    me->totface = 2;
    MVert *mv = static_cast<MVert *>(
        CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert));
    // The unit square, cut along the diagonal 0-2. Edge 2 in the table below is that diagonal and
    // belongs to both faces.
    const float cos[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; i++) {
      mv[i].co[0] = cos[i][0];
      mv[i].co[1] = cos[i][1];
    }
    me->totedge = 5;
    MEdge *med = static_cast<MEdge *>(
        CustomData_add_layer_of_type(&me->edata, CDMEdge, CD_ZEROED, nullptr, me->totedge));
    const int pairs[5][2] = {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 0}};
    for (int i = 0; i < 5; i++) {
      med[i].v1 = pairs[i][0];
      med[i].v2 = pairs[i][1];
      med[i].flag = ME_EDGE_DRAW | ME_EDGE_RENDER;
    }
    MFace *mf = static_cast<MFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface));
    // A fourth vertex index of 0 marks a triangle: faces 0-1-2 and 0-2-3.
    mf[0] = MFace{0, 1, 2, 0, 0, 0, 0};
    mf[1] = MFace{0, 2, 3, 0, 0, 0, 0};
    tface = static_cast<MTFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, me->totface));
    mcol = static_cast<MCol *>(
        CustomData_add_layer_of_type(&me->fdata, CDMCol, CD_ZEROED, nullptr, me->totface));
    for (int i = 0; i < 8; i++) {
      // The values run a, r, g, b and differ per corner in red and blue, so a swap of the two can
      // be seen. Corner 4, the first of face 1, has red 14, green 20 and blue 34.
      mcol[i] = MCol{7, (unsigned char)(10 + i), 20, (unsigned char)(30 + i)};
    }
    // The mesh's direct pointers, such as me->mface used by the tests, follow the layers only
    // after this call.
    QKE_mesh_refresh_layer_pointers(me);
  }
  void TearDown() override
  {
    if (IsSkipped()) {
      return;
    }
    if (dm) {
      // Released while the mesh it was made from still exists; the base TearDown destroys that
      // one.
      dm->release = g_original.release;
      dm->release(dm);
    }
    QKE_derivedmesh_hooks = saved_hooks;
    MeshModesTest::TearDown();
  }
  /* legacy: the GPU layer's answer whether the mesh draws in immediate mode. */
  void draw_textured(bool legacy, int faceselect = 0)
  {
    QKE_derivedmesh_hooks.gpu_buffer_legacy =
        legacy ? [](DerivedMesh *) { return 1; } : [](DerivedMesh *) { return 0; };
    if (!dm) {
      dm = CDDM_from_mesh(me, ob);
      ASSERT_NE(dm, nullptr);
      wrap(dm);
    }
    // Each draw starts with an empty record, so pointers from an earlier calls_of are no longer
    // valid after this.
    g_calls.clear();
    view3d_mesh_textured_draw(scene, &v3d, &rv3d, ob, dm, faceselect);
  }
  /* The faces' answers in the first call of op (face-mask painting draws its overlay after). */
  std::vector<int> answers_of(const char *op)
  {
    const std::vector<const Call *> calls = calls_of(op);
    // The expectation does not stop the function, so the return below still has to handle an empty
    // list.
    EXPECT_FALSE(calls.empty()) << op;
    return calls.empty() ? std::vector<int>{} : calls[0]->answers;
  }
};

TEST_F(TexturedTest, AnInvisibleFaceIsNeverDrawn)
{
  tface[0].mode = TF_INVISIBLE;
  struct Case {
    const char *path;
    bool legacy;
    int faceselect, mode;
    const char *op;
    std::vector<int> answers;
  };
  // The four cases reach the face callback through different operations, and each must answer 0
  // for the invisible face and 1 for the other.
  const Case cases[] = {
      {"immediate mode", true, 0, 0, "textured", {0, 1}},
      {"buffers", false, 0, 0, "textured", {0, 1}},
      {"face-mask painting", false, 1, OB_MODE_TEXTURE_PAINT, "mapped textured", {0, 1}},
      {"weight painting", false, 1, OB_MODE_WEIGHT_PAINT, "solid", {0, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    ob->mode = short(c.mode);
    draw_textured(c.legacy, c.faceselect);
    EXPECT_EQ(answers_of(c.op), c.answers);
  }
  ob->mode = 0;
}

TEST_F(TexturedTest, AnUnbindableImageIsMagentaAndObjectColourFacesTakeTheObjectColour)
{
  tface[0].mode = TF_TEX; /* no image to bind */
  tface[1].mode = TF_OBCOL;
  // Out-of-range components are clamped, so 1.5 becomes 255 and -1 becomes 0. The middle one is
  // cut, not rounded: 0.5 * 255 = 127.5 gives 127.
  ob->col[0] = 1.5f;
  ob->col[1] = 0.5f;
  ob->col[2] = -1.0f;
  draw_textured(true);
  const std::vector<const Call *> calls = calls_of("textured");
  ASSERT_EQ(calls.size(), 1u);
  // A visible face answers 2 here, where the callback has set the colour itself, against 1 for the
  // plain face with a colour layer in the test above.
  EXPECT_EQ(calls[0]->answers, (std::vector<int>{2, 2}));
  EXPECT_EQ(calls[0]->colours[0], (std::array<int, 3>{255, 0, 255}));
  EXPECT_EQ(calls[0]->colours[1], (std::array<int, 3>{255, 127, 0}));
  /* A failed bind leaves the face unlit. */
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(TexturedTest, TheColourLayerKeepsInvisibleColoursAndSwapsRedAndBlueOfOthers)
{
  tface[0].mode = TF_INVISIBLE;
  tface[1].mode = TF_TEX; /* no image: magenta */
  draw_textured(false);
  const MCol *layer = static_cast<const MCol *>(DM_face_layer_array(dm, CDTexturedMCol));
  ASSERT_NE(layer, nullptr);
  // Entries 0 to 3 belong to the invisible face and keep their values, alpha 7 included; entries 4
  // to 7 belong to the textured face.
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(layer[k].a, 7);
    EXPECT_EQ(layer[k].r, 10 + k);
    EXPECT_EQ(layer[k].b, 30 + k);
    EXPECT_EQ(layer[4 + k].r, 255);
    EXPECT_EQ(layer[4 + k].g, 0);
    EXPECT_EQ(layer[4 + k].b, 255);
  }
  tface[1].mode = 0;
  // dm is kept between draws and still carries the layer with the magenta entries, so it is
  // removed to have the next draw build a new one.
  CustomData_remove_all_of_type(&dm->faceData, CDTexturedMCol, dm->numFaces);
  draw_textured(false);
  layer = static_cast<const MCol *>(DM_face_layer_array(dm, CDTexturedMCol));
  ASSERT_NE(layer, nullptr);
  // Corner 4 started as red 14, green 20, blue 34, alpha 7. Red and blue have changed places and
  // alpha has become 0.
  EXPECT_EQ(layer[4].r, 34);
  EXPECT_EQ(layer[4].g, 20);
  EXPECT_EQ(layer[4].b, 14);
  EXPECT_EQ(layer[4].a, 0);
}

TEST_F(TexturedTest, FaceMaskPaintingOutlinesSelectedFacesInWhiteAndTintsThem)
{
  me->mface[1].flag = ME_FACE_SEL;
  me->drawflag = ME_DRAW_EDGES | ME_DRAW_FACES;
  ob->mode = OB_MODE_TEXTURE_PAINT;
  draw_textured(false, 1);
  ob->mode = 0;
  const std::vector<const Call *> wire = calls_of("wire");
  ASSERT_EQ(wire.size(), 2u);
  EXPECT_EQ(wire[0]->answers, (std::vector<int>{1, 1, 1, 1, 1}));
  // The first outline covers all five edges because ME_DRAW_EDGES is set.
  EXPECT_EQ(wire[0]->colours[0], theme_rgb(THC_EDGE_FACESEL));
  // Face 1 (0-2-3) is the selected one and uses edges 2, 3 and 4. The diagonal is included
  // although the unselected face shares it.
  EXPECT_EQ(wire[1]->answers, (std::vector<int>{0, 0, 1, 1, 1}));
  EXPECT_EQ(wire[1]->colours[2], (std::array<int, 3>{255, 255, 255}));
  const std::vector<const Call *> tint = calls_of("mapped textured");
  // The first of these calls draws the textured faces, the second the tint, which leaves out the
  // unselected face.
  ASSERT_EQ(tint.size(), 2u);
  EXPECT_EQ(tint[1]->answers, (std::vector<int>{0, 2}));
  EXPECT_TRUE(tint[1]->blend);

  /* Without "draw_edges" the first outline also keeps to the selected faces. */
  me->drawflag = ME_DRAW_FACES;
  ob->mode = OB_MODE_TEXTURE_PAINT;
  draw_textured(false, 1);
  ob->mode = 0;
  // Fetched anew, because draw_textured has cleared the record that wire points into.
  EXPECT_EQ(calls_of("wire")[0]->answers, (std::vector<int>{0, 0, 1, 1, 1}));
}

TEST_F(MeshModesTest, AnInvisibleEditFaceIsNotDrawnTextured)
{
  // Added with a count of 0, since edit faces do not use one shared array: each keeps its own
  // block in efa->data, allocated in the loop below.
  CustomData_add_layer_of_type(&em->fdata, CDMTFace, CD_ZEROED, nullptr, 0);
  right_triangle();
  face({0, 1, 2}, {0, 1, 2}, false);
  int i = 0;
  for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa;
       efa = efa->next, i++) {
    CustomData_block_set_defaults(&em->fdata, &efa->data);
    MTFace *tf =
        static_cast<MTFace *>(CustomData_block_active_element(&em->fdata, efa->data, CDMTFace));
    ASSERT_NE(tf, nullptr);
    tf->mode = short(i == 0 ? TF_INVISIBLE : 0);
  }
  v3d.drawtype = OB_TEXTURE;
  draw(OB_TEXTURE);
  const std::vector<const Call *> textured = calls_of("mapped textured");
  ASSERT_EQ(textured.size(), 1u);
  EXPECT_EQ(textured[0]->answers, (std::vector<int>{0, 2}));
  // TearDown frees only the list links, so each face's block has to be released here, before the
  // layer set that describes its layout.
  for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    CustomData_block_release(&em->fdata, &efa->data);
  }
  CustomData_release_set(&em->fdata, 0);
}

TEST_F(TexturedTest, FacesWithoutTexturesOrColoursShowTheirMaterialUnderColourManagement)
{
  CustomData_remove_all_of_type(&me->fdata, CDMTFace, me->totface);
  CustomData_remove_all_of_type(&me->fdata, CDMCol, me->totface);
  // Keeps the mesh from pointing at the removed layers. The fixture's tface and mcol are stale
  // from here on and are not used in this test.
  QKE_mesh_refresh_layer_pointers(me);
  Material *ma = QKE_material_add("Material");
  ASSERT_NE(ma, nullptr);
  ma->r = 0.2f;
  ma->g = 0.5f;
  ma->b = 1.0f;
  QKE_object_material_assign(ob, ma, 1);
  for (const bool managed : {false, true}) {
    SCOPED_TRACE(managed);
    scene->r.color_mgt_flag = managed ? R_COLOR_MANAGEMENT : 0;
    std::array<int, 3> expected;
    for (int i = 0; i < 3; i++) {
      // Reads r, g and b as three consecutive floats.
      const float linear = (&ma->r)[i];
      // Without management 0.5 gives int(127.5) = 127. With it, 0.5 becomes about 0.735 in sRGB
      // and so 187.
      expected[size_t(i)] = int((managed ? QVI_color_linear_to_srgb(linear) : linear) * 255.0f);
    }
    draw_textured(true);
    const std::vector<const Call *> calls = calls_of("textured");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]->answers, (std::vector<int>{2, 2}));
    for (int i = 0; i < 3; i++) {
      // One step of tolerance for the colour read back from GL; the bytes of the colour layer
      // further down must match exactly.
      EXPECT_NEAR(calls[0]->colours[1][size_t(i)], expected[size_t(i)], 1);
    }
    CustomData_remove_all_of_type(&dm->faceData, CDTexturedMCol, dm->numFaces);
    draw_textured(false);
    const MCol *layer = static_cast<const MCol *>(DM_face_layer_array(dm, CDTexturedMCol));
    ASSERT_NE(layer, nullptr);
    // Entry 5 is the second corner of face 1.
    EXPECT_EQ((std::array<int, 3>{layer[5].r, layer[5].g, layer[5].b}), expected);
    dm->release = g_original.release;
    dm->release(dm);
    // Makes the next round build a fresh mesh under the other setting, and keeps TearDown from
    // releasing this one a second time.
    dm = nullptr;
  }
}

/* Polygons sent while f runs. */
template <typename Fn> int polygons_drawn(Fn &&f)
{
  // Feedback mode returns transformed primitives as floats instead of drawing them. The buffer
  // must be given to GL before the mode is entered.
  std::vector<GLfloat> buffer(1 << 16);
  glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
  glRenderMode(GL_FEEDBACK);
  f();
  // Gives the number of floats written, or a negative value if the buffer was too small; the loop
  // then does not run and the result is 0.
  const GLint n = glRenderMode(GL_RENDER);
  int polygons = 0;
  for (GLint i = 0; i < n;) {
    const GLint token = GLint(buffer[size_t(i++)]);
    if (token == GL_POLYGON_TOKEN) {
      polygons++;
      // The token is followed by the vertex count and, in GL_3D, three floats a vertex. For a quad
      // that is 1 + 3 * 4 = 13 values to skip.
      i += 3 * GLint(buffer[size_t(i)]) + 1;
    } else if (token == GL_POINT_TOKEN) {
      i += 3;
    } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
      // Two vertices of three floats each.
      i += 6;
    } else {
      i++;
    }
  }
  return polygons;
}

TEST_F(TexturedTest, TextFacesSpellTheTextPropertyOnlyWithAnImageBuffer)
{
  bProperty *prop = QKE_property_new(GPROP_STRING);
  ASSERT_NE(prop, nullptr);
  std::strcpy(prop->name, "Text");
  std::strcpy(static_cast<char *>(prop->poin), "a");
  // From here the property belongs to the object's list.
  QVI_list_push_back(&ob->prop, prop);
  Image *with_buffer = QKE_image_add_from_buffer(IMB_imbuf_create(64, 64, 32, 1));
  // An image without pixel data, to be told apart from a face that has no image at all.
  Image *without = QKE_image_add_from_buffer(nullptr);
  ASSERT_NE(with_buffer, nullptr);
  tface[0].mode = TF_BMFONT | TF_TEX;
  tface[1].mode = TF_BMFONT | TF_TEX;
  struct Case {
    const char *what;
    Image *first, *second;
    short hide_second;
    int polygons; /* one character a drawn face */
  };
  const Case cases[] = {
      {"both with a buffer", with_buffer, with_buffer, 0, 2},
      {"one without", with_buffer, without, 0, 1},
      {"one hidden", with_buffer, with_buffer, ME_FACE_HIDE, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    tface[0].tpage = c.first;
    tface[1].tpage = c.second;
    me->mface[1].flag = char(c.hide_second);
    // The texture page and hide flag have just been changed on the mesh, so its cached data is
    // dropped before the draw.
    QKE_mesh_caches_clear(ob);
    // The wrapped drawTextured only asks the callback and sends no geometry, so the polygons
    // counted are those of the text: one for the letter "a" on each face that spells it.
    EXPECT_EQ(polygons_drawn([&] { draw_textured(true); }), c.polygons);
  }
  // The faces let go of the images before the textures and the pixel buffer are freed. The
  // textures go while the GL context is still current.
  tface[0].tpage = tface[1].tpage = nullptr;
  QKE_mesh_caches_clear(ob);
  GPU_image_textures_free_all();
  QKE_image_free_buffers(with_buffer);
}

} // namespace
