/* Object drawing under a real GL context: derived-mesh primitives are recorded through the
 * drawing hooks with the GL state they were sent in; direct GL drawing through GL feedback;
 * colours by reading pixels back. */
#include "view3d_draw_object.h"
#include "view3d_object_flags.h"
#include "view3d_text_cache.h"

#include "ED_editmesh_index.h"
#include "ED_view3d.h"
#include "view3d_intern.h"

#include "gpu_test_context.h"

#include "GPU_draw.h"
#include "GPU_draw_state.h"
#include "GPU_extensions.h"
#include "GPU_vertex_buffers.h"
#include "MEM_guardedalloc.h"
#include "QVF_api.h"
#include "QKE_DerivedMesh.h"
#include "QKE_customdata.h"
#include "QKE_displist.h"
#include "QKE_lattice.h"
#include "QKE_curve.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_lamp_camera.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_mesh.h"
#include "QKE_modifier.h"
#include "QKE_modifier_stack.h"
#include "QKE_object.h"
#include "QKE_object_transform.h"
#include "QVI_editmesh_types.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "id_types.h"
#include "particle_types.h"
#include "UI_resources.h"
#include "camera_types.h"
#include "lamp_types.h"
#include "lattice_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "userdef_types.h"
#include "view3d_types.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// Side of the square off-screen buffer, of the viewport and of the region, in pixels. The views
// set up below look straight at the world origin, so an object left there lands on window position
// kSize / 2 = 64, which many tests probe directly.
constexpr int kSize = 128;

/* One primitive a derived mesh sent, with the GL state at that moment. */
struct DrawnPrimitive {
  int mode;
  // For a primitive opened with gl_begin this starts at 0 and grows with each recorded vertex; for
  // array and edge-buffer draws it is the count handed to the hook.
  int vertices;
  float point_size;
  // Current GL colour scaled from 0..1 to 0..255 and rounded, so that it compares exactly with
  // theme bytes: 0.549 becomes 140.
  std::array<int, 3> colour;
  bool lighting;
};

// Replaces the derived-mesh drawing hooks with wrappers that log a primitive and then pass the
// call on, so the picture is still drawn. Drawing that bypasses those hooks, such as the origin
// marker, leaves no entry here; tests of that use feedback_of or pixel instead.
struct PrimitiveRecorder {
  std::vector<DrawnPrimitive> drawn;
  // The hook table as it was before install: the wrappers forward to it and uninstall puts it
  // back.
  QKE_DerivedMeshHooks saved{};

  // The hooks are plain function pointers and cannot carry an object, so the wrappers find their
  // recorder through this one static pointer. It limits recording to one installed recorder at a
  // time.
  static PrimitiveRecorder *&current()
  {
    static PrimitiveRecorder *r = nullptr;
    return r;
  }
  // Reads the state back from GL instead of tracking it, so it reports what the primitive is
  // really sent with. Colours that change between the vertices of one primitive are not seen,
  // because the read happens once at its start.
  static void note(int mode, int vertices)
  {
    float size = 0.0f, col[4];
    glGetFloatv(GL_POINT_SIZE, &size);
    glGetFloatv(GL_CURRENT_COLOR, col);
    current()->drawn.push_back({mode, vertices, size,
                                {int(std::lround(col[0] * 255)), int(std::lround(col[1] * 255)),
                                 int(std::lround(col[2] * 255))},
                                glIsEnabled(GL_LIGHTING) == GL_TRUE});
  }
  // Must be paired with uninstall before it is called again: a second install would save the
  // wrappers as the originals, and forwarding would then call itself without end.
  void install()
  {
    current() = this;
    saved = QKE_derivedmesh_hooks;
    QKE_DerivedMeshHooks &h = QKE_derivedmesh_hooks;
    h.gl_begin = [](int mode) {
      // The note has to come before the real begin, since GL allows no state queries between
      // glBegin and glEnd. The vertex count is not known yet and is filled in by the next hook.
      note(mode, 0);
      current()->saved.gl_begin(mode);
    };
    h.gl_vertex3fv = [](const float v[3]) {
      // A vertex belongs to the primitive noted last. The list can be empty here if a test cleared
      // it, and back() on an empty vector is undefined.
      if (!current()->drawn.empty()) {
        current()->drawn.back().vertices++;
      }
      current()->saved.gl_vertex3fv(v);
    };
    // A hook that is not set stays unset; a wrapper there would make it look available and then
    // call through a null pointer.
    if (saved.gl_draw_arrays) {
      h.gl_draw_arrays = [](int mode, int first, int count) {
        note(mode, count);
        current()->saved.gl_draw_arrays(mode, first, count);
      };
    }
    if (saved.gpu_draw_edges) {
      h.gpu_draw_edges = [](DerivedMesh *dm, int start, int count) {
        // The count is stored as passed. Tests read it as vertices: two loose edges are expected
        // to add up to 4.
        note(GL_LINES, count);
        current()->saved.gpu_draw_edges(dm, start, count);
      };
    }
  }
  // Restores the table first and drops the pointer after, so no wrapper remains reachable once
  // current() is null.
  void uninstall()
  {
    QKE_derivedmesh_hooks = saved;
    current() = nullptr;
  }
  /* Vertices sent in primitives of mode. */
  int count(int mode) const
  {
    int n = 0;
    for (const DrawnPrimitive &p : drawn) {
      n += p.mode == mode ? p.vertices : 0;
    }
    return n;
  }
};

// Looks the colour up in the theme made current by SetUp and drops its alpha, giving the same form
// as DrawnPrimitive::colour and pixel.
std::array<int, 3> theme_rgb(int colorid)
{
  unsigned char c[4];
  UI_theme_color_get_bytes4(colorid, c);
  return {c[0], c[1], c[2]};
}

// Reads from the framebuffer bound at the moment, with y counted from the bottom. One RGBA pixel
// is four bytes, which also fits GL's default row alignment of four.
std::array<int, 3> pixel(int x, int y)
{
  unsigned char c[4];
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, c);
  return {c[0], c[1], c[2]};
}

/* Vertices of the lines and points a draw sent, read through GL feedback (window coordinates
 * and colour). */
struct FedVertex {
  float x, y, z;
  float r, g, b;
};
// Lines are stored as consecutive pairs, so lines.size() / 2 is the number of segments. Polygon
// corners are run together without a mark of where one polygon ends.
struct Feedback {
  std::vector<FedVertex> lines, points, polygon_corners;
};

// Runs draw in GL feedback mode, where primitives are transformed, clipped and culled but written
// to the buffer below instead of the framebuffer, then sorts the returned tokens by kind. Geometry
// outside the view therefore does not appear in the result, and no pixels change.
template <typename Fn> Feedback feedback_of(Fn &&draw)
{
  // Room for 1048576 floats. A line takes 15 of them, one token and two vertices of seven, so
  // about 69900 lines fit.
  std::vector<GLfloat> buffer(1 << 20);
  // GL requires the buffer to be given before feedback mode is entered. GL_3D_COLOR yields x, y, z
  // and four colour values per vertex.
  glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  // Leaving feedback mode returns the number of values written. If the buffer overflowed the
  // number is negative, the loop below does not run and the result is empty.
  const GLint n = glRenderMode(GL_RENDER);
  Feedback out;
  auto vertex = [&](GLint &i) {
    FedVertex v{buffer[size_t(i)],     buffer[size_t(i + 1)], buffer[size_t(i + 2)],
                buffer[size_t(i + 3)], buffer[size_t(i + 4)], buffer[size_t(i + 5)]};
    // Six values are kept but seven are skipped, the last being alpha. The index is taken by
    // reference so that each call moves the parser on by one vertex.
    i += 7;
    return v;
  };
  for (GLint i = 0; i < n;) {
    // Tokens are stored as floats among the data, so the parser must stay exactly aligned to tell
    // them from coordinates.
    const GLint token = GLint(buffer[size_t(i++)]);
    // The reset token marks a segment at which the line stipple restarts; its data has the same
    // layout as an ordinary line.
    if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
      out.lines.push_back(vertex(i));
      out.lines.push_back(vertex(i));
    }
    else if (token == GL_POINT_TOKEN) {
      out.points.push_back(vertex(i));
    }
    else if (token == GL_POLYGON_TOKEN) {
      // The token is followed by the corner count, also a float, and then by that many vertices.
      const GLint corners = GLint(buffer[size_t(i++)]);
      for (GLint k = 0; k < corners; k++) {
        out.polygon_corners.push_back(vertex(i));
      }
    }
    else if (token == GL_PASS_THROUGH_TOKEN) {
      // A pass-through marker carries a single value, which is skipped.
      i++;
    }
    else {
      // The length of an unknown token's data is not known here, so reading on would take
      // coordinates for tokens. Bitmaps and pixel rectangles end up here too, so drawings under
      // test have to consist of points, lines and polygons.
      ADD_FAILURE() << "unexpected feedback token " << token;
      break;
    }
  }
  return out;
}

/* A whole scene, view and main region over a kSize x kSize off-screen buffer, looking down the
 * -z axis from 10 units; the default theme current for the 3D view. */
class ObjectDrawTest : public GPUContextTest
{
protected:
  // Stays null if setup stops before the buffer is made, which TearDown checks for.
  GPUOffScreen *ofs = nullptr;
  Scene *scene = nullptr;
  ARegion region{};
  RegionView3D rv3d{};
  View3D v3d{};
  PrimitiveRecorder recorder;
  // The marker size is a global user preference, so it is kept here and put back for whatever runs
  // next.
  short saved_centre = 0;

  // Builds everything in dependency order: kernel and hooks, theme, buffer, scene, then view and
  // matrices. A skipped test returns before any of it, and TearDown makes the same check so as not
  // to undo what was not done.
  void SetUp() override
  {
    GPUContextTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    QKE_curve_register_types();
    GPU_hooks_install();
    // The recorder copies the hook table as it stands, so whatever fills the table must run
    // earlier; a hook set afterwards would overwrite its wrapper.
    recorder.install();
    UI_theme_default_init();
    UI_theme_set(1, 0);
    saved_centre = QKE_userdef.obcenter_dia;
    QKE_userdef.obcenter_dia = 6;

    ofs = gpu_test_offscreen_begin(kSize);
    ASSERT_NE(ofs, nullptr);
    scene = QKE_scene_add("Scene");
    ASSERT_NE(scene, nullptr);
    region.winx = kSize;
    region.winy = kSize;
    region.regiondata = &rv3d;
    v3d.lens = 35.0f;
    v3d.near = 0.01f;
    v3d.far = 500.0f;
    v3d.lay = 1;
    v3d.drawtype = OB_SOLID;
    // With this at 0 a solid view falls back to lines, so tests of faces depend on it.
    v3d.zbuf = 1;
    v3d.customdata_mask = int(CD_MASK_BAREMESH);
    // The remaining components are zero, which makes this the identity rotation: the view looks
    // along -z with x to the right and y up.
    rv3d.viewquat[0] = 1.0f;
    rv3d.dist = 10.0f;
    rv3d.persp = RV3D_PERSP;
    glViewport(0, 0, kSize, kSize);
    view3d_matrices_setup(nullptr, nullptr, &v3d, scene, &region);
    // Leaves modelview as the current matrix mode. draw() loads a matrix without choosing a mode
    // and relies on this.
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&rv3d.viewmat[0][0]);
  }

  // Runs also when an assertion ended SetUp early. The recorder goes first so that nothing done
  // later is logged, and the buffer pool last, after the main database and its meshes are gone.
  void TearDown() override
  {
    if (IsSkipped()) {
      return;
    }
    recorder.uninstall();
    QVI_list_free_links(&v3d.afterdraw);
    if (ofs) {
      GPU_offscreen_unbind(ofs);
      GPU_offscreen_free(ofs);
    }
    QKE_userdef.obcenter_dia = saved_centre;
    QVI_list_free_links(&QKE_userdef.themes);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    GPU_buffer_pool_free(nullptr);
  }

  Base *add_object(int type)
  {
    Object *ob = QKE_object_add_of_type(scene, type);
    EXPECT_NE(ob, nullptr);
    // Set above the draw types the tests give the view, so that the view's type is the limit that
    // decides how the object is drawn.
    ob->dt = OB_TEXTURE;
    return QKE_scene_find_base(ob, scene);
  }

  /* A mesh object of the given vertices, edges and faces (v4 = 0: triangle); without faces the
   * edges are loose. */
  Base *add_mesh(const std::vector<std::array<float, 3>> &cos,
                 const std::vector<std::array<int, 2>> &edges,
                 const std::vector<std::array<int, 4>> &faces)
  {
    Base *base = add_object(OB_MESH);
    Mesh *me = static_cast<Mesh *>(base->object->data);
    // The three totals must be set before the layers are added, because each layer is allocated
    // with its total as length.
    me->totvert = int(cos.size());
    me->totedge = int(edges.size());
    me->totface = int(faces.size());
    MVert *mv = static_cast<MVert *>(
        CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert));
    for (size_t i = 0; i < cos.size(); i++) {
      for (int c = 0; c < 3; c++) {
        mv[i].co[c] = cos[i][size_t(c)];
      }
    }
    MEdge *med = static_cast<MEdge *>(
        CustomData_add_layer_of_type(&me->edata, CDMEdge, CD_ZEROED, nullptr, me->totedge));
    for (size_t i = 0; i < edges.size(); i++) {
      med[i].v1 = edges[i][0];
      med[i].v2 = edges[i][1];
      // Without faces each edge is marked loose as well as drawable, which is what lets the
      // face-less meshes show their edges.
      med[i].flag = short(ME_EDGE_DRAW | ME_EDGE_RENDER | (faces.empty() ? ME_EDGE_LOOSE : 0));
    }
    MFace *mf = static_cast<MFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface));
    for (size_t i = 0; i < faces.size(); i++) {
      mf[i].v1 = faces[i][0];
      mf[i].v2 = faces[i][1];
      mf[i].v3 = faces[i][2];
      // A zero here means a triangle, as in {3, 0, 4, 0}. A quad touching vertex 0 must therefore
      // list it in one of the first three places, as {0, 3, 2, 1} does.
      mf[i].v4 = faces[i][3];
    }
    // The layers were added to the custom data directly, so the mesh's own pointers to vertices,
    // edges and faces have to be brought up to date before anything draws it.
    QKE_mesh_refresh_layer_pointers(me);
    return base;
  }

  // A 2 x 2 square at z = 0 around the origin. Its corners run counter-clockwise seen from +z, so
  // its front faces the viewer and it covers the window centre.
  Base *add_quad()
  {
    return add_mesh({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}},
                    {{0, 1}, {1, 2}, {2, 3}, {3, 0}}, {{0, 1, 2, 3}});
  }

  // Reloads the view matrix first, so that a matrix left by an earlier draw or by a feedback test
  // does not shift this one. A flag of 0 is ordinary drawing.
  void draw(Base *base, int flag = 0)
  {
    glLoadMatrixf(&rv3d.viewmat[0][0]);
    view3d_object_draw(scene, &region, &v3d, base, flag);
  }

  // The selection bit is kept on both the base and its object, so both are changed together. Being
  // active is separate: passing false clears the scene's active base when it is this one and
  // leaves another active base alone.
  void select(Base *base, bool selected, bool active)
  {
    base->flag = selected ? (base->flag | BA_SELECT) : (base->flag & ~BA_SELECT);
    base->object->flag = short(selected ? (base->object->flag | BA_SELECT)
                                        : (base->object->flag & ~BA_SELECT));
    if (active) {
      scene->basact = base;
    }
    else if (scene->basact == base) {
      scene->basact = nullptr;
    }
  }

  // Walks the queue of draws put off to a later pass. Tests free that queue after each case,
  // otherwise earlier items would be counted again.
  int after_items(int kind) const
  {
    int n = 0;
    for (ViewAfterItem *it = static_cast<ViewAfterItem *>(v3d.afterdraw.first); it;
         it = it->next) {
      n += it->kind == kind;
    }
    return n;
  }
};

TEST_F(ObjectDrawTest, LoneVerticesAndHaloMeshesDrawAsPointsOfOneAndAHalfPixels)
{
  struct Case {
    const char *what;
    bool faces, halo;
  };
  for (const Case &c : {Case{"vertices only", false, false}, Case{"halo material", true, true},
                        Case{"plain faces", true, false}}) {
    Base *base = c.faces ? add_quad()
                         : add_mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {});
    if (c.halo) {
      Material *ma = QKE_material_add("Halo");
      ma->material_type = MA_TYPE_HALO;
      // Slots are numbered from 1 here, while the faces' zero-filled material index refers to the
      // first slot.
      QKE_object_material_assign(base->object, ma, 1);
    }
    // Earlier cases leave their objects in the scene, but draw() handles just the base it is
    // given, so clearing the record is enough to separate the cases.
    recorder.drawn.clear();
    draw(base);
    const bool expect_points = !c.faces || c.halo;
    // Both meshes have at least three vertices, the loose ones 3 and the quad 4, so one lower
    // bound serves every row.
    EXPECT_EQ(recorder.count(GL_POINTS) >= 3, expect_points) << c.what << ": every vertex";
    for (const DrawnPrimitive &p : recorder.drawn) {
      if (p.mode == GL_POINTS) {
        EXPECT_FLOAT_EQ(p.point_size, 1.5f) << c.what;
      }
    }
    float size;
    glGetFloatv(GL_POINT_SIZE, &size);
    // The point size is global GL state; if 1.5 leaked out, later point drawing would grow with
    // it.
    EXPECT_FLOAT_EQ(size, 1.0f) << c.what << ": the point size is restored";
  }
}

TEST_F(ObjectDrawTest, EdgesWithoutFacesInSolidDrawAsWireInTheSelectionColour)
{
  struct Case {
    const char *what;
    bool selected, active;
    int colour;
  };
  for (const Case &c : {Case{"active", true, true, THC_ACTIVE},
                        Case{"selected", true, false, THC_SELECT},
                        Case{"unselected", false, false, THC_WIRE}}) {
    Base *base = add_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1}, {1, 2}}, {});
    select(base, c.selected, c.active);
    recorder.drawn.clear();
    draw(base);
    // Two edges of two vertices each. The shared middle vertex is sent twice, once per edge.
    EXPECT_EQ(recorder.count(GL_LINES), 4) << c.what << ": both edges";
    for (const DrawnPrimitive &p : recorder.drawn) {
      EXPECT_EQ(p.mode, GL_LINES) << c.what << ": no faces or points";
      EXPECT_EQ(p.colour, theme_rgb(c.colour)) << c.what;
      EXPECT_FALSE(p.lighting) << c.what;
    }
  }
}

TEST_F(ObjectDrawTest, SolidFacesAreLitAndAWireModeDrawsOverThem)
{
  Base *base = add_quad();
  draw(base);
  ASSERT_FALSE(recorder.drawn.empty());
  // The first primitive is looked at because the faces come first; anything laid over them later
  // may be unlit.
  EXPECT_TRUE(recorder.drawn.front().lighting) << "solid faces are lit";
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));

  recorder.drawn.clear();
  v3d.drawtype = OB_WIRE;
  draw(base);
  ASSERT_FALSE(recorder.drawn.empty());
  // The same object is drawn again with only the view's type changed, so the missing faces come
  // from the view limit and not from the mesh.
  for (const DrawnPrimitive &p : recorder.drawn) {
    EXPECT_EQ(p.mode, GL_LINES) << "wireframe draws edges only";
  }
}

/* A deforming modifier that counts its evaluations. */
int g_deform_evaluations = 0;

// Describes a modifier that raises every vertex by 0.5 along z and adds one to the counter. The
// counter is a global because the callback is a plain function pointer and cannot capture
// anything.
ModifierTypeRecord counting_deform_type()
{
  ModifierTypeRecord r = {};
  std::snprintf(r.name, sizeof(r.name), "%s", "Counting");
  // The type takes over the subsurf slot, so its structure name and size are those of the data
  // block that slot uses.
  std::snprintf(r.structName, sizeof(r.structName), "%s", "SubsurfModifierData");
  r.structSize = int(sizeof(SubsurfModifierData));
  r.kind = MODIFIER_KIND_DEFORM_ONLY;
  r.flags = 0xb;
  r.deformVerts = [](ModifierData *, Object *, DerivedMesh *, float (*positions)[3], int count,
                     int, int) {
    g_deform_evaluations++;
    for (int i = 0; i < count; i++) {
      positions[i][2] += 0.5f;
    }
  };
  return r;
}

/* The scene update builds the object's meshes; redraws asking for the layers they were built
 * with reuse them, and only a change evaluates the stack again. */
TEST_F(ObjectDrawTest, ARedrawWithoutAChangeEvaluatesNothing)
{
  // Static, so that the address handed to the registry outlives this function.
  static const ModifierTypeRecord record = counting_deform_type();
  ASSERT_TRUE(QKE_modifier_type_register(MODIFIER_TYPE_SUBSURF, &record));
  Base *base = add_quad();
  Object *ob = base->object;
  QVI_list_push_back(&ob->modifiers, QKE_modifier_create(MODIFIER_TYPE_SUBSURF));
  v3d.drawtype = OB_SOLID;
  // Set before the update, so that the meshes are built with the layers the redraws ask for. A
  // redraw wanting a layer that was not built would evaluate the stack again and spoil the count.
  v3d.customdata_mask = view3d_customdata_mask(scene, nullptr, nullptr);
  g_deform_evaluations = 0;

  // Tagging alone evaluates nothing; the update call acts on the tag. The count goes 0 to 1 here,
  // stays 1 through three redraws, and reaches 2 after the second tag and update.
  ob->recalc |= OB_RECALC_DATA;
  QKE_object_run_update(scene, ob);
  EXPECT_EQ(g_deform_evaluations, 1) << "the update";
  for (int redraw = 0; redraw < 3; redraw++) {
    draw(base);
  }
  EXPECT_EQ(g_deform_evaluations, 1) << "redraws without a change";
  ASSERT_NE(ob->derivedFinal, nullptr);

  ob->recalc |= OB_RECALC_DATA;
  QKE_object_run_update(scene, ob);
  draw(base);
  draw(base);
  EXPECT_EQ(g_deform_evaluations, 2) << "a change evaluates once more";
  // The registry is shared by the whole program and is not reset by the fixture, so the counting
  // type has to be taken out by hand.
  QKE_modifier_type_register(MODIFIER_TYPE_SUBSURF, nullptr);
}

TEST_F(ObjectDrawTest, APassDrawsTheSameAfterAnotherClientsFrame)
{
  /* Another client of the context (a script's GL, a game frame) leaves its state behind; the
   * next pass of the view must not depend on it. */
  const View3DDrawSlots saved_slots = view3d_draw_slots;
  // Puts the object drawer into the view's slots, which the off-screen drawing goes through. The
  // slots are global and are put back at the end.
  view3d_object_draw_install();
  add_quad()->object->dt = OB_SOLID;
  auto frame = [&] {
    // Draws a complete view and samples two pixels: the middle, which the quad covers, and one
    // near the lower left corner, which shows background.
    ED_view3d_draw_offscreen(scene, &v3d, &region, kSize, kSize, rv3d.viewmat, rv3d.winmat);
    return std::array<std::array<int, 3>, 2>{pixel(kSize / 2, kSize / 2), pixel(2, 2)};
  };
  /* The state of a fresh context where only the view has drawn. */
  auto program_state = [] { GPU_view_pass_state_set(); };
  program_state();
  const auto clean = frame();
  // If both samples had the same colour, a lost quad would look just like a drawn one and the
  // comparisons below would prove nothing.
  ASSERT_NE(clean[0], clean[1]) << "the quad covers the middle";
  struct Row {
    const char *name;
    void (*leave)();
  };
  const Row rows[] = {
      {"dim lights without highlights",
       [] {
         const float dim[4] = {0.4f, 0.4f, 0.4f, 1.0f}, none[4] = {0, 0, 0, 1};
         // Each row disturbs one group of GL state. The rows are lambdas without captures so that
         // they fit a plain function pointer.
         glLightfv(GL_LIGHT0, GL_DIFFUSE, dim);
         glLightfv(GL_LIGHT0, GL_SPECULAR, none);
       }},
      {"lights off", [] { glDisable(GL_LIGHT0); }},
      {"bright ambient light",
       [] {
         const float white[4] = {1, 1, 1, 1};
         glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
       }},
      {"dull material",
       [] {
         const float dull[4] = {0.1f, 0.1f, 0.1f, 1.0f};
         glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, dull);
         glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, dull);
       }},
      {"colour material", [] { glEnable(GL_COLOR_MATERIAL); }},
      {"blending that keeps the old picture",
       [] {
         glEnable(GL_BLEND);
         // These factors yield 0 x source + 1 x destination, so anything drawn while they are in
         // force leaves the old pixel unchanged.
         glBlendFunc(GL_ZERO, GL_ONE);
       }},
      {"depth test that passes nothing",
       [] {
         glEnable(GL_DEPTH_TEST);
         // A cleared depth buffer holds 1, the largest depth there is, so no fragment can be
         // greater and all of them fail.
         glDepthFunc(GL_GREATER);
       }},
      {"depth writes off", [] { glDepthMask(GL_FALSE); }},
      {"colour writes off", [] { glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE); }},
      {"smooth shading", [] { glShadeModel(GL_SMOOTH); }},
      {"the program's other defaults (a game engine frame)",
       [] {
         glMatrixMode(GL_MODELVIEW);
         // GL transforms a light's position by the modelview matrix current when it is set, so the
         // defaults are applied under an identity matrix and the earlier matrix is put back
         // afterwards.
         glPushMatrix();
         glLoadIdentity();
         GPU_gl_state_reset_defaults();
         glPopMatrix();
       }},
      {"culling the quad", [] {
         glEnable(GL_CULL_FACE);
         // The quad shows its front to the viewer, so culling front faces would make it disappear.
         glCullFace(GL_FRONT);
       }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Starts each row from the same known state, so that the disturbances do not add up from row
    // to row.
    program_state();
    /* The other client's picture, which the pass must draw over whole. */
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Comes after the clear, because the colour and depth write masks also restrict glClear and
    // would leave parts of the previous row's picture standing.
    row.leave();
    const auto after = frame();
    for (int p = 0; p < 2; p++) {
      for (int c = 0; c < 3; c++) {
        // A difference of 2 in 255 is let through for rounding; losing the quad or keeping the
        // magenta would be far larger.
        EXPECT_NEAR(after[size_t(p)][size_t(c)], clean[size_t(p)][size_t(c)], 2)
            << (p == 0 ? "quad" : "background") << " channel " << c;
      }
    }
  }
  program_state();
  // Culling is switched off and set to back faces explicitly, since the last row changed both.
  glDisable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  view3d_draw_slots = saved_slots;
}

TEST_F(ObjectDrawTest, AMeshWithoutVerticesReportsItselfEmpty)
{
  Base *empty = add_mesh({}, {}, {});
  Base *quad = add_quad();
  // Calls the mesh drawer directly to see its return value: 1 when there was nothing to draw, 0
  // when the mesh was drawn.
  EXPECT_EQ(view3d_mesh_object_draw(scene, &region, &v3d, &rv3d, empty, OB_SOLID, 0), 1);
  EXPECT_EQ(view3d_mesh_object_draw(scene, &region, &v3d, &rv3d, quad, OB_SOLID, 0), 0);
}

TEST_F(ObjectDrawTest, AHiddenObjectIsDrawnOnlyAsTheEditObject)
{
  Base *base = add_quad();
  base->object->restrictflag |= OB_RESTRICT_VIEW;
  draw(base);
  EXPECT_TRUE(recorder.drawn.empty()) << "hidden and not being edited";
  // Checks the queue as well, since an object could leave no primitives simply by being put off to
  // a later pass.
  EXPECT_EQ(v3d.afterdraw.first, nullptr);

  scene->obedit = base->object;
  draw(base);
  EXPECT_FALSE(recorder.drawn.empty()) << "the edit object is drawn while hidden";
  scene->obedit = nullptr;
}

TEST_F(ObjectDrawTest, AnXrayObjectWaitsForItsPassButIsPickedAtOnce)
{
  struct Case {
    const char *what;
    int flag;
    short xray_pass;
    bool transparent;
    bool queued;
  };
  // Only the first row is put off. A pick needs the object immediately, the x-ray pass is the one
  // it would wait for, and an object that is transparent too does not go into the x-ray queue.
  for (const Case &c : {Case{"ordinary pass", 0, 0, false, true},
                        Case{"picking", OBDRAW_PICK | OBDRAW_FIXED_COLOUR, 0, false, false},
                        Case{"the x-ray pass", 0, 1, false, false},
                        Case{"x-ray and transparent", 0, 0, true, false}}) {
    Base *base = add_quad();
    base->object->dtx = char(OB_DRAWXRAY | (c.transparent ? OB_DRAWTRANSP : 0));
    v3d.xray = c.xray_pass;
    recorder.drawn.clear();
    draw(base, c.flag);
    EXPECT_EQ(after_items(VIEW_AFTER_XRAY), c.queued ? 1 : 0) << c.what;
    EXPECT_EQ(recorder.drawn.empty(), c.queued) << c.what;
    if (c.queued) {
      ViewAfterItem *it = static_cast<ViewAfterItem *>(v3d.afterdraw.last);
      EXPECT_EQ(it->base, base);
      // The item keeps the draw flags, so that the later pass can repeat the call as it was made.
      EXPECT_EQ(it->draw_flag, c.flag);
    }
    QVI_list_free_links(&v3d.afterdraw);
  }
  v3d.xray = 0;
}

TEST_F(ObjectDrawTest, ZbufOffLimitsSolidToWireAndBoundsCullManyFacedMeshes)
{
  // A pyramid with four triangular sides and a quad base. The five faces matter for the second
  // half: bound-box culling is aimed at meshes with more than a few faces.
  Base *base = add_mesh({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 1}},
                        {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 4}, {2, 4}, {3, 4}},
                        {{0, 1, 4, 0}, {1, 2, 4, 0}, {2, 3, 4, 0}, {3, 0, 4, 0}, {0, 1, 2, 3}});
  v3d.zbuf = 0;
  draw(base);
  ASSERT_FALSE(recorder.drawn.empty());
  for (const DrawnPrimitive &p : recorder.drawn) {
    EXPECT_EQ(p.mode, GL_LINES);
  }
  v3d.zbuf = 1;

  /* Far outside the view: five faces are culled by the bound box before drawing. */
  base->object->obmat[3][0] = 1000.0f;
  recorder.drawn.clear();
  // The position was written straight into the object matrix and no object update runs in between,
  // so nothing recomputes it before this draw.
  draw(base);
  EXPECT_TRUE(recorder.drawn.empty());
}

TEST_F(ObjectDrawTest, TheOriginMarkerFollowsSelectionAndThePreference)
{
  struct Case {
    const char *what;
    bool selected, without_vertices;
    short dia;
    bool expect_disc;
  };
  // Selection shows the marker, and so does a mesh with no vertices, which would otherwise be
  // invisible. A size of 0 hides it even when selected.
  for (const Case &c : {Case{"selected", true, false, 6, true},
                        Case{"unselected drawn mesh", false, false, 6, false},
                        Case{"unselected mesh without vertices", false, true, 6, true},
                        Case{"size 0", true, false, 0, false}}) {
    Base *base = c.without_vertices ? add_mesh({}, {}, {}) : add_quad();
    select(base, c.selected, false);
    QKE_userdef.obcenter_dia = c.dia;
    v3d.drawtype = OB_BOUNDBOX; /* bounds are another issue's: only the marker can show */
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw(base);
    // The buffer was cleared to black and the object's origin lies at the window centre, so any
    // other colour here comes from the marker.
    const std::array<int, 3> centre = pixel(kSize / 2, kSize / 2);
    EXPECT_EQ(centre != (std::array<int, 3>{0, 0, 0}), c.expect_disc) << c.what;
  }
  QKE_userdef.obcenter_dia = 6;
  v3d.drawtype = OB_SOLID;
}

TEST_F(ObjectDrawTest, TheEditObjectAndObjectsSharingItsMeshDrawInEditStyle)
{
  Base *edited = add_quad();
  Mesh *me = static_cast<Mesh *>(edited->object->data);
  Base *sharing = add_object(OB_MESH);
  Base *other = add_quad();
  // Replaces the mesh that came with the object by the edited one; the user count is raised by
  // hand on the next line because the pointer is assigned directly.
  sharing->object->data = me;
  me->id.us++;
  EditMesh *em = MEM_calloc_struct<EditMesh>("test edit mesh");
  /* One vertex: edit-style drawing shows it as a point, object mode draws no points. */
  EditMeshVert *eve = MEM_calloc_struct<EditMeshVert>("test edit vertex");
  QVI_list_push_back(&em->verts, eve);
  em->totvert = 1;
  me->edit_mesh = em;
  /* Element indices are the mesh editor's: a stand-in that knows the one vertex. */
  static EditMeshVert *only_vertex;
  // Static storage is needed because the hook below cannot capture the local vertex.
  only_vertex = eve;
  const EM_MeshEditHooks saved = EM_mesh_edit_hooks;
  EM_mesh_edit_hooks.index_arrays_build = [](EditMesh *, int, int, int) {};
  EM_mesh_edit_hooks.index_arrays_release = [] {};
  EM_mesh_edit_hooks.vert_at_index = [](int index) { return index == 0 ? only_vertex : nullptr; };
  // The scene's edit object and the object's own mode are both set, and both are undone at the
  // end.
  scene->obedit = edited->object;
  edited->object->mode = OB_MODE_EDIT;
  struct Case {
    const char *what;
    Base *base;
    bool edit_style;
  };
  for (const Case &c : {Case{"the edit object", edited, true},
                        Case{"an object sharing its mesh", sharing, true},
                        Case{"another mesh", other, false}}) {
    EXPECT_EQ(!feedback_of([&] { draw(c.base); }).points.empty(), c.edit_style) << c.what;
  }
  EM_mesh_edit_hooks = saved;
  /* Leaving edit mode (the mesh editor's) frees the edit mesh's cached meshes. */
  for (DerivedMesh *dm : {em->derived_cage, em->derived_final == em->derived_cage ? nullptr
                                                                                : em->derived_final}) {
    // Skips a mesh that was not built, and the second entry when final and cage are the same mesh,
    // which would otherwise be released twice.
    if (dm) {
      // Makes the release below free the mesh instead of keeping it cached.
      dm->freeOnRelease = 1;
      dm->release(dm);
    }
  }
  scene->obedit = nullptr;
  edited->object->mode = 0;
  // Detached before the edit mesh is freed, so that destroying the main database in TearDown does
  // not follow a dangling pointer.
  me->edit_mesh = nullptr;
  // The list head lives inside the edit mesh, so the vertices go first.
  QVI_list_free_links(&em->verts);
  MEM_free_block(em);
}

TEST_F(ObjectDrawTest, AnAlphaMixedTransparentObjectIsDrawnAgainInTheTransparentPass)
{
  struct Case {
    const char *what;
    float alpha;
    int base_flag;
    short transparent_pass;
    bool queued;
  };
  view3d_object_draw_install();
  // An alpha of 0.5 is queued and 1.0 is not. A duplicated instance is left out despite its alpha,
  // and so is an object already being drawn in the transparent pass, which would otherwise queue
  // itself again.
  for (const Case &c : {Case{"alpha-mixed", 0.5f, 0, 0, true},
                        Case{"opaque", 1.0f, 0, 0, false},
                        Case{"a duplicated instance", 0.5f, BA_FROMDUPLI, 0, false},
                        Case{"in the transparent pass", 0.5f, 0, 1, false}}) {
    Base *base = add_quad();
    base->object->dtx = OB_DRAWTRANSP;
    Material *ma = QKE_material_add("Glass");
    ma->alpha = c.alpha;
    QKE_object_material_assign(base->object, ma, 1);
    base->flag |= c.base_flag;
    v3d.transp = c.transparent_pass;
    recorder.drawn.clear();
    draw(base, c.base_flag ? OBDRAW_FIXED_COLOUR : 0);
    EXPECT_EQ(after_items(VIEW_AFTER_TRANSPARENT), c.queued ? 1 : 0) << c.what;
    QVI_list_free_links(&v3d.afterdraw);
  }
  v3d.transp = 0;
}

TEST_F(ObjectDrawTest, RenderOverrideInSolidHidesTheWireOverlay)
{
  for (bool override : {false, true}) {
    Base *base = add_quad();
    base->object->dtx = OB_DRAWWIRE;
    v3d.flag2 = short(override ? V3D_RENDER_OVERRIDE : 0);
    recorder.drawn.clear();
    draw(base, OBDRAW_FIXED_COLOUR); /* keeps the draw-wire extra with the mesh drawer */
    // The solid quad itself sends faces, so any GL_LINES come from the wire overlay.
    EXPECT_EQ(recorder.count(GL_LINES) > 0, !override) << "override " << override;
  }
  v3d.flag2 = 0;
}

/* Colour of the last line leaving the window centre (where the object's origin and its axes
 * are), read through GL feedback. */
std::array<int, 3> axis_colour(const Feedback &fb)
{
  // No real channel is negative, so if no line starts at the centre the result cannot equal an
  // expected colour.
  std::array<int, 3> colour{-1, -1, -1};
  // Steps by whole segments and looks at the first end of each. Later matches overwrite earlier
  // ones, which picks the axes because they are drawn after the rest.
  for (size_t i = 0; i + 1 < fb.lines.size(); i += 2) {
    const FedVertex &v = fb.lines[i];
    if (std::fabs(v.x - kSize / 2) < 0.01f && std::fabs(v.y - kSize / 2) < 0.01f) {
      colour = {int(std::lround(v.r * 255)), int(std::lround(v.g * 255)),
                int(std::lround(v.b * 255))};
    }
  }
  return colour;
}

TEST_F(ObjectDrawTest, ALibraryObjectGetsItsWireColourBackAfterItsParticles)
{
  struct Case {
    const char *what;
    bool linked, selected;
    std::array<int, 3> colour;
  };
  Library library{};
  /* No settings: the particle drawer returns at once, after the white it is given. */
  ParticleSystem psys{};
  const std::array<int, 3> white{255, 255, 255};
  for (const Case &c : {Case{"linked", true, false, {0x00, 0x30, 0x40}},
                        Case{"linked and selected", true, true, {0x88, 0xFF, 0xFF}},
                        Case{"local", false, false, {}}}) {
    /* The axis extra is drawn after the particles. */
    Base *base = add_quad();
    Object *ob = base->object;
    select(base, c.selected, false);
    // Any non-null library pointer makes the object count as linked, so an empty structure on the
    // stack is enough.
    ob->id.lib = c.linked ? &library : nullptr;
    ob->dtx = OB_AXIS;
    QVI_list_push_back(&ob->particlesystem, &psys);
    const Feedback fb = feedback_of([&] { draw(base); });
    // The particle system and the library live on the stack, so both are detached before TearDown
    // destroys the object that refers to them.
    QVI_list_unlink(&ob->particlesystem, &psys);
    ob->id.lib = nullptr;
    // The local row has no exact colour to match; it checks just that the white set for the
    // particles did not stay behind.
    if (c.linked) {
      EXPECT_EQ(axis_colour(fb), c.colour) << c.what;
    }
    else {
      EXPECT_NE(axis_colour(fb), white) << "a local unselected object is not whitened";
    }
  }
}

TEST_F(ObjectDrawTest, TheNameExtraIsDrawnOnlyForOrdinaryDrawing)
{
  ASSERT_EQ(QVF_library_init(11, 72), 0);
  ASSERT_GE(QVF_font_load_from_memory("default", QVF_builtin_font_data(), QVF_builtin_font_size()),
            0);
  Base *base = add_quad();
  region.winrct = {0, kSize - 1, 0, kSize - 1}; /* labels are drawn in region pixels */
  // Only flags of 0 may add the label. The other rows are picking, a fixed colour, and a fixed
  // colour for a background set.
  for (int flag : {0, OBDRAW_PICK | OBDRAW_FIXED_COLOUR, OBDRAW_FIXED_COLOUR,
                   OBDRAW_FIXED_COLOUR | OBDRAW_BACKGROUND_SET}) {
    /* The glyphs come back as polygons beside the object's own. */
    base->object->dtx = 0;
    // The object's faces and origin marker also return polygon corners, so the same draw is
    // measured without the name and then with it; only the difference can be glyphs.
    const size_t without = feedback_of([&] { draw(base, flag); }).polygon_corners.size();
    base->object->dtx = OB_DRAWNAME;
    const size_t with = feedback_of([&] { draw(base, flag); }).polygon_corners.size();
    EXPECT_EQ(with > without, flag == 0) << "flags " << flag;
    // No level of cached text may be left open after the draw, whether or not a label was drawn.
    EXPECT_EQ(view3d_cached_text_levels(), 0) << "flags " << flag;
  }
  QVF_library_exit();
}

TEST_F(ObjectDrawTest, TheActiveMeshInWeightPaintDrawsSolidWithAStippledGreyWire)
{
  Base *base = add_quad();
  select(base, true, true);
  base->object->mode = OB_MODE_WEIGHT_PAINT;
  v3d.drawtype = OB_WIRE;
  // Switched off beforehand, so that the check after the draw shows that the drawer restored it.
  glDisable(GL_DEPTH_TEST);
  draw(base);
  bool faces = false, grey_wire = false;
  for (const DrawnPrimitive &p : recorder.drawn) {
    // Any mode other than lines and points counts as faces, provided vertices were sent, so an
    // empty begin does not pass for one.
    faces = faces || (p.mode != GL_LINES && p.mode != GL_POINTS && p.vertices > 0);
    grey_wire = grey_wire || (p.mode == GL_LINES && p.colour == std::array<int, 3>{196, 196, 196});
  }
  EXPECT_TRUE(faces) << "at least solid although the view draws wireframe";
  EXPECT_TRUE(grey_wire);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << "the depth test it switched on is off again";
  EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
  v3d.drawtype = OB_SOLID;
}

TEST_F(ObjectDrawTest, PickingDrawsTheOriginAsOnePointWhateverTheMarkerSize)
{
  Base *base = add_mesh({}, {}, {});
  // With no vertices and no marker, the picking point is the one thing left that can be drawn.
  QKE_userdef.obcenter_dia = 0;
  const Feedback fb = feedback_of([&] { draw(base, OBDRAW_PICK | OBDRAW_FIXED_COLOUR); });
  // An assertion, not an expectation, because the next lines index the first point.
  ASSERT_EQ(fb.points.size(), size_t(1));
  EXPECT_NEAR(fb.points[0].x, kSize / 2.0f, 0.01f);
  EXPECT_NEAR(fb.points[0].y, kSize / 2.0f, 0.01f);
  QKE_userdef.obcenter_dia = 6;
}

TEST_F(ObjectDrawTest, ObjectsWithoutDataDrawOnlyTheirOrigin)
{
  for (int type : {OB_MESH, OB_LAMP, OB_CAMERA, OB_LATTICE}) {
    Base *base = add_object(type);
    ID *data = static_cast<ID *>(base->object->data);
    base->object->data = nullptr;
    recorder.drawn.clear();
    draw(base);
    // The recorder sees derived-mesh drawing alone, so the origin marker drawn directly through GL
    // does not disturb this check.
    EXPECT_TRUE(recorder.drawn.empty()) << "type " << type;
    // The data is put back so that the object is whole again when the scene is torn down.
    base->object->data = data;
  }
}

/* The colours the start-up scene shows: a lit grey cube top, a black camera frame, a black lamp
 * centre and, in wireframe, the active cube's edges in the theme's active colour. */
class StartUpColoursTest : public ObjectDrawTest
{
protected:
  Base *cube = nullptr, *camera = nullptr, *lamp = nullptr;
  void SetUp() override
  {
    ObjectDrawTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    cube = add_mesh({{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                     {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
                    {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                     {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}},
                    {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                     {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}});
    camera = add_object(OB_CAMERA);
    // Written directly into the matrix: camera and lamp stand three units to either side of the
    // cube, clear of its pixels.
    camera->object->obmat[3][0] = 3.0f;
    lamp = add_object(OB_LAMP);
    lamp->object->obmat[3][0] = -3.0f;
    /* Adding an object selects it alone. */
    for (Base *b : {camera, lamp}) {
      select(b, false, false);
    }
    // Done last, since clearing the lamp also clears the scene's active base, which adding objects
    // had moved away from the cube.
    select(cube, true, true);
  }
  void draw_all()
  {
    glClearColor(57 / 255.0f, 57 / 255.0f, 57 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    // The default lights are set under an identity matrix because GL transforms their positions by
    // the current modelview; under the view matrix they would move with the view.
    glLoadIdentity();
    GPU_default_lights();
    view3d_matrices_setup(nullptr, nullptr, &v3d, scene, &region);
    // Needed so that the nearer cube faces hide the farther ones whatever order they are sent in;
    // switched off again at the end.
    glEnable(GL_DEPTH_TEST);
    for (Base *b : {cube, camera, lamp}) {
      draw(b);
    }
    glDisable(GL_DEPTH_TEST);
  }
  std::array<int, 2> project(float x, float y, float z)
  {
    const float co[3] = {x, y, z};
    short s[2];
    // Uses the matrices stored in the region's view data, so it agrees with the last matrix setup.
    // Points passed in should lie inside the view, as the call clips.
    ED_view3d_project_short_clipped(&region, co, s);
    return {s[0], s[1]};
  }
  /* Whether a pixel within one of p has the colour. */
  bool near_colour(std::array<int, 2> p, std::array<int, 3> colour)
  {
    // Thin lines may be rasterised one pixel to the side of the projected point, so a 3 x 3 block
    // is searched. The colour itself must match exactly.
    for (int dy = -1; dy <= 1; dy++) {
      for (int dx = -1; dx <= 1; dx++) {
        if (pixel(p[0] + dx, p[1] + dy) == colour) {
          return true;
        }
      }
    }
    return false;
  }
};

TEST_F(StartUpColoursTest, SolidCubeTopIsLitGreyAndTheCameraAndLampAreBlack)
{
  draw_all();
  /* Off the origin marker, which is drawn over everything at the cube's centre. */
  const std::array<int, 2> at = project(0.6f, 0.6f, 1.0f);
  const std::array<int, 3> top = pixel(at[0], at[1]);
  // Grey means nearly equal channels, so neighbours are compared and the brightness is left open.
  EXPECT_LE(std::abs(top[0] - top[1]), 2);
  EXPECT_LE(std::abs(top[1] - top[2]), 2);
  EXPECT_GT(std::abs(top[0] - 57), 2) << "lit, not the background";

  Camera *cam = static_cast<Camera *>(camera->object->data);
  // The middle of the frame's right side in camera space, looking along -z. With drawsize 0.5 and
  // lens 35, for example, w is 0.64 and depth is -0.5 x 35 / 16 = -1.09.
  const float w = cam->drawsize * 1.28f, depth = -cam->drawsize * cam->lens / 16.0f;
  EXPECT_TRUE(near_colour(project(3.0f + w, 0.0f, depth), {0, 0, 0})) << "the frame's side";
  EXPECT_TRUE(near_colour(project(-3.0f, 0.0f, 0.0f), {0, 0, 0})) << "the lamp's centre";
}

TEST_F(StartUpColoursTest, WireframeCubeEdgesTakeTheActiveColour)
{
  v3d.drawtype = OB_WIRE;
  draw_all();
  /* The middle of the top face's +x edge. */
  const std::array<int, 2> p = project(1.0f, 0.0f, 1.0f);
  // A literal colour, not theme_rgb(THC_ACTIVE), so a changed theme default is caught as well as a
  // wrong choice of colour.
  EXPECT_TRUE(near_colour(p, {255, 140, 25}));
  v3d.drawtype = OB_SOLID;
}

/* ---- Lamps, cameras and lattices, under identity view matrices and an orthographic
 * projection of -10..10 onto the buffer ---- */

class ShapeDrawTest : public ObjectDrawTest
{
protected:
  void SetUp() override
  {
    ObjectDrawTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    // The drawers read these matrices for themselves, for example to turn circles to the viewer,
    // so they must match the identity modelview loaded below.
    for (float(*m)[4] : {rv3d.viewmat, rv3d.viewinv, rv3d.persmat, rv3d.persinv}) {
      for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
          m[i][j] = i == j ? 1.0f : 0.0f;
        }
      }
    }
    // World units per pixel: 20 / 128 = 0.15625. Its inverse, 6.4, is scale(), so world x lands at
    // window 64 + 6.4x.
    rv3d.pixsize = 20.0f / kSize;
    rv3d.persp = RV3D_ORTHO;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-10, 10, -10, 10, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
  }
  /* Window pixels per world unit. */
  static float scale() { return kSize / 20.0f; }
};

TEST_F(ShapeDrawTest, ASharedLampHasACyanCentre)
{
  struct Case {
    const char *what;
    int users;
    bool selected;
    std::array<int, 3> centre;
  };
  // pixsize x scale() is 1, so this gives a diameter of 20 and thus a radius of 10 pixels, wide
  // enough to sample 5 pixels off centre.
  QKE_userdef.obcenter_dia = short(std::lround(20.0f / (rv3d.pixsize * scale())));
  for (const Case &c : {Case{"single user", 1, false, {255, 255, 255}},
                        Case{"shared", 2, false, {0x77, 0xCC, 0xCC}},
                        Case{"shared and selected", 2, true, {0x88, 0xFF, 0xFF}}}) {
    Base *base = add_object(OB_LAMP);
    select(base, c.selected, false);
    Lamp *la = static_cast<Lamp *>(base->object->data);
    la->type = LA_LOCAL;
    la->mode = 0;
    // The user count is faked to make the lamp look shared and set back to 1 at the end of the
    // case.
    la->id.us = c.users;
    glClear(GL_COLOR_BUFFER_BIT);
    // This is the caller's colour: a single-user lamp uses it for its centre, and it must be
    // current again after the draw.
    glColor3ub(255, 255, 255);
    view3d_lamp_draw(scene, &v3d, &rv3d, base, OB_SOLID, 0);
    /* Beside the ground point under the lamp, inside the disc of radius 10 pixels. */
    EXPECT_EQ(pixel(kSize / 2 + 5, kSize / 2), c.centre) << c.what;
    float col[4];
    glGetFloatv(GL_CURRENT_COLOR, col);
    EXPECT_FLOAT_EQ(col[0], 1.0f) << c.what << ": the kept colour is restored";
    la->id.us = 1;
  }
}

TEST_F(ShapeDrawTest, SpotSoftnessZeroOrOneDrawsNoInnerCircle)
{
  struct Case {
    float softness;
    int circles;
  };
  for (const Case &c : {Case{0.0f, 1}, Case{1.0f, 1}, Case{0.5f, 2}}) {
    Base *base = add_object(OB_LAMP);
    Lamp *la = static_cast<Lamp *>(base->object->data);
    la->type = LA_SPOT;
    la->mode = 0;
    la->dist = 8.0f;
    // A 90 degree cone has a half angle of 45 degrees, so at distance 8 its circle has radius 8 x
    // sqrt(0.5), about 5.66.
    la->spotsize = 90.0f;
    la->spotblend = c.softness;
    const Feedback fb = feedback_of([&] {
      glLoadIdentity();
      view3d_lamp_draw(scene, &v3d, &rv3d, base, OB_WIRE, 0);
    });
    /* Circle radii around the lamp (window centre), in world units, beyond its centre rings. */
    const float outer = 8.0f * std::sqrt(0.5f);
    std::vector<float> radii;
    for (const FedVertex &v : fb.lines) {
      const float r = std::hypot(v.x - kSize / 2.0f, v.y - kSize / 2.0f) / scale();
      // Leaves out the rings at the lamp itself and anything beyond the cone, keeping radii
      // between 2 and about 6.16.
      if (r > 2.0f && r < outer + 0.5f) {
        bool known = false;
        for (float k : radii) {
          // The many vertices of one circle differ slightly by rounding, so radii within 0.05
          // count as the same circle.
          known = known || std::fabs(k - r) < 0.05f;
        }
        if (!known) {
          radii.push_back(r);
        }
      }
    }
    EXPECT_EQ(int(radii.size()), c.circles) << "softness " << c.softness;
  }
}

TEST_F(ShapeDrawTest, ASpotWithItsVolumeWaitsForTheTransparentPassWhenSolid)
{
  struct Case {
    const char *what;
    int dt;
    short transp;
    bool queued, drawn;
  };
  for (const Case &c : {Case{"solid", OB_SOLID, 0, true, false},
                        Case{"wireframe", OB_WIRE, 0, false, true},
                        Case{"the transparent pass", OB_SOLID, 1, false, true}}) {
    Base *base = add_object(OB_LAMP);
    Lamp *la = static_cast<Lamp *>(base->object->data);
    la->type = LA_SPOT;
    la->mode = 0x20000;
    la->dist = 8.0f;
    v3d.transp = c.transp;
    const Feedback fb = feedback_of([&] {
      glLoadIdentity();
      view3d_lamp_draw(scene, &v3d, &rv3d, base, c.dt, 0);
    });
    // The solid row must queue the lamp and draw no lines, leaving all of it to the later pass;
    // the other two rows draw at once.
    EXPECT_EQ(after_items(VIEW_AFTER_TRANSPARENT), c.queued ? 1 : 0) << c.what;
    EXPECT_EQ(!fb.lines.empty(), c.drawn) << c.what;
    /* Filled beyond the centre disc: the volume's triangles. */
    int far_corners = 0;
    for (const FedVertex &v : fb.polygon_corners) {
      // The comparison adds 0 or 1. Corners within 2 units may belong to the lamp's centre disc
      // and say nothing about the volume.
      far_corners += std::hypot(v.x - kSize / 2.0f, v.y - kSize / 2.0f) / scale() > 2.0f;
    }
    EXPECT_EQ(far_corners > 0, c.transp == 1) << c.what << ": the volume";
    QVI_list_free_links(&v3d.afterdraw);
  }
  v3d.transp = 0;
}

TEST_F(ShapeDrawTest, LookingThroughAnOrthographicCameraDrawsOnlyItsFrame)
{
  Base *base = add_object(OB_CAMERA);
  Camera *cam = static_cast<Camera *>(base->object->data);
  cam->type = CAM_ORTHO;
  cam->ortho_scale = 6.0f;
  cam->drawsize = 1.0f;
  cam->flag = 0;
  struct Case {
    const char *what;
    bool through;
    int segments;
  };
  for (const Case &c : {Case{"through", true, 4}, Case{"from outside", false, 4 + 5 + 3}}) {
    // Looking through the camera needs both this pointer and the view mode on the next line.
    v3d.camera = c.through ? base->object : nullptr;
    rv3d.persp = c.through ? RV3D_CAMOB : RV3D_ORTHO;
    const Feedback fb = feedback_of([&] {
      glLoadIdentity();
      view3d_camera_draw(scene, &v3d, &rv3d, base->object, 0);
    });
    EXPECT_EQ(int(fb.lines.size()) / 2, c.segments) << c.what;
    if (c.through) {
      /* Half-width 0.5 x scale x 1.28. */
      float max_x = 0.0f;
      for (const FedVertex &v : fb.lines) {
        // Converts window pixels back to world units. A half-width of 3.84 is expected, which is
        // 24.6 pixels right of the centre.
        max_x = std::max(max_x, (v.x - kSize / 2.0f) / scale());
      }
      EXPECT_NEAR(max_x, 0.5f * 6.0f * 1.28f, 0.05f);
    }
  }
}

TEST_F(ShapeDrawTest, AnOutsideOnlyLatticeDrawsNothingThroughItsCentre)
{
  Base *base = add_object(OB_LATTICE);
  Lattice *lt = static_cast<Lattice *>(base->object->data);
  ASSERT_NE(lt, nullptr);
  /* 3 x 3 x 3 points, placed on a unit grid from -1 to 1. */
  QKE_lattice_resize(lt, 3, 3, 3, base->object);
  // The loops below index by a fixed stride of 3, so the resize must really have given these
  // dimensions.
  ASSERT_EQ(lt->pntsu * lt->pntsv * lt->pntsw, 27);
  for (int w = 0; w < 3; w++) {
    for (int v = 0; v < 3; v++) {
      for (int u = 0; u < 3; u++) {
        // u runs fastest, then v, then w. The middle point, 1, 1, 1, has index 1 + 3 x (1 + 3 x 1)
        // = 13 and is placed at 0, 0, 0.
        float *co = lt->def[u + 3 * (v + 3 * w)].vec;
        co[0] = float(u - 1);
        co[1] = float(v - 1);
        co[2] = float(w - 1);
      }
    }
  }
  // Drops any display list made from earlier point positions, so that the lines come from the
  // points just written.
  QKE_displist_free_list(&base->object->disp);
  /* An oblique view, so no two points share a window position. */
  auto draw_oblique = [&] {
    glLoadIdentity();
    glRotatef(30.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(20.0f, 0.0f, 1.0f, 0.0f);
    glScalef(3.0f, 3.0f, 3.0f);
    view3d_lattice_draw(scene, &v3d, base->object);
  };
  auto window_of_centre = [&] {
    // Must repeat the transform of draw_oblique exactly, otherwise the computed centre would not
    // match the drawn one.
    glLoadIdentity();
    glRotatef(30.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(20.0f, 0.0f, 1.0f, 0.0f);
    glScalef(3.0f, 3.0f, 3.0f);
    GLdouble mv[16], pr[16], x, y, z;
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    gluProject(0, 0, 0, mv, pr, vp, &x, &y, &z);
    return std::array<float, 2>{float(x), float(y)};
  };
  const std::array<float, 2> centre = window_of_centre();
  for (bool outside : {false, true}) {
    lt->flag = short(outside ? 0x2 : 0);
    const Feedback fb = feedback_of(draw_oblique);
    int at_centre = 0;
    for (const FedVertex &v : fb.lines) {
      at_centre += std::hypot(v.x - centre[0], v.y - centre[1]) < 0.01f;
    }
    if (outside) {
      EXPECT_EQ(at_centre, 0);
      // The full grid has 9 lines of 2 segments along each of 3 axes, 54 in all. Leaving out the
      // three lines through the centre removes 6, giving 48: 24 on the edges and 24 on the faces.
      EXPECT_EQ(int(fb.lines.size()) / 2, 48) << "the twelve edges and the faces' middle lines";
    }
    else {
      // Each of those segments has one end in the centre, so the count of line ends equals the
      // count of segments.
      EXPECT_EQ(at_centre, 6) << "six lines meet in the centre point";
      EXPECT_EQ(int(fb.lines.size()) / 2, 54);
    }
  }
}

TEST_F(ShapeDrawTest, CirclesFaceTheViewerAndCubesHaveTwelveEdges)
{
  float mat[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  const float centre[3] = {1.0f, 2.0f, 0.0f};
  const Feedback circle = feedback_of([&] {
    glLoadIdentity();
    view3d_circle_draw(GL_LINE_LOOP, centre, 2.0f, mat);
  });
  // A closed loop of 32 points gives 32 segments, each returned with both ends.
  ASSERT_EQ(circle.lines.size(), size_t(2 * 32));
  for (const FedVertex &v : circle.lines) {
    // Dividing by 6.4 and subtracting 10 turns window into world coordinates; subtracting 1 and 2
    // then measures from the circle's centre. World point (3, 2) is at window x 83.2, which gives
    // 13 - 10 - 1 = 2.
    const float r = std::hypot(v.x / scale() - 10.0f - 1.0f, v.y / scale() - 10.0f - 2.0f);
    EXPECT_NEAR(r, 2.0f, 0.01f);
  }
  const Feedback cube = feedback_of([] {
    glLoadIdentity();
    view3d_cube_size_draw(2.0f);
  });
  // Seen along z the front and back edges coincide and four edges shrink to a point, yet feedback
  // still returns each edge separately.
  EXPECT_EQ(cube.lines.size(), size_t(2 * 12));
  for (const FedVertex &v : cube.lines) {
    // The argument is half the side length: every corner lies 2 units from the centre.
    EXPECT_NEAR(std::fabs(v.x / scale() - 10.0f), 2.0f, 0.01f);
  }
}

}  // namespace
