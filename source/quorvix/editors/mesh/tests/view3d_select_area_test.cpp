/* Area selection applied to edit meshes, curves, objects and edit bones through a region whose
 * projection is the identity: world x and y in -1..1 land on region pixels 50 * (1 + x). */
#include "view3d_select_area.h"
#include "view3d_scene_fixture.h"
#include "view3d_view_test_fixture.h"

#include "ED_editmesh_index.h"
#include "ED_view3d.h"
#include "ED_view3d_select.h"

#include "MEM_guardedalloc.h"
#include "WM_gesture_api.h"
#include "QKE_curve.h"
#include "QKE_editbone.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"

#include "QVI_editmesh_types.h"
#include "armature_types.h"
#include "curve_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "rect_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Lends its tests a 100 by 100 pixel region, its view data and a view, wired together by pointer,
// so vc is valid only while the fixture lives. With identity matrices the expected hits can be
// worked out by hand: world x 0.2 lands on pixel 50 * 1.2 = 60. The tests set up a known
// selection, call one area function with a rectangle, a lasso, a circle or a hand-written hit
// buffer, and compare the flags it leaves. Mesh tests extend the fixture with an edit mesh; the
// operator tests at the end run registered operators on another fixture instead.
class AreaSelectTest : public SceneFixture
{
protected:
  ARegion region{};
  RegionView3D rv3d{};
  View3D v3d{};
  ViewContext3D vc{};

  void SetUp() override
  {
    SceneFixture::SetUp();
    region.winx = region.winy = 100;
    // The bounds are inclusive, so 0 to 99 spans the 100 pixels given in winx and winy.
    region.winrct = {0, 99, 0, 99};
    region.regiondata = &rv3d;
    QVI_m4_identity(rv3d.persmat);
    QVI_m4_identity(rv3d.viewmat);
    // Layer bit 1 has to be shared with the bases: a base without a common bit is passed over by
    // the hit walk, as the end of BorderHitsWalkTheBasesInOrder shows.
    v3d.lay = 1;
    v3d.drawtype = 2;
    vc.scene = scene;
    vc.region = &region;
    vc.region_view = &rv3d;
    vc.view3d = &v3d;
  }
  // Walks the scene's bases and gives null for an object without one. Callers dereference the
  // result at once, so they pass only objects made by object_at.
  Base *base_of(Object *ob)
  {
    for (Base *b = static_cast<Base *>(scene->base.first); b; b = b->next) {
      if (b->object == ob) {
        return b;
      }
    }
    return nullptr;
  }
};

/* ---- Edit mesh ---- */

/* Four vertices on a line at region x 20, 40, 60, 80 (y 50) joined by three edges. */
class MeshAreaSelectTest : public AreaSelectTest
{
protected:
  Object *ob = nullptr;
  EditMesh *em = nullptr;
  // These index the same elements the edit mesh lists link, in line order: edge i joins vertices i
  // and i + 1. The lists own them, so the pointers dangle once edit_mesh_end has run.
  std::vector<EditMeshVert *> verts;
  std::vector<EditMeshEdge *> edges;

  void SetUp() override
  {
    AreaSelectTest::SetUp();
    ob = object_at(0, 0, 0, OB_MESH);
    em = edit_mesh_begin(ob);
    // Scene and view context name the same object, so a function that reads either one works on
    // this mesh.
    scene->obedit = ob;
    vc.edit_object = ob;
    vc.edit_mesh = em;
    for (float x : {-0.6f, -0.2f, 0.2f, 0.6f}) {
      EditMeshVert *eve = MEM_calloc_struct<EditMeshVert>("test edit vertex");
      // Only x is set; the zeroed allocation leaves y and z at 0, which puts the four vertices on
      // pixel row 50.
      eve->co[0] = x;
      QVI_list_push_back(&em->verts, eve);
      verts.push_back(eve);
    }
    for (int i = 0; i < 3; i++) {
      EditMeshEdge *eed = MEM_calloc_struct<EditMeshEdge>("test edit edge");
      eed->v1 = verts[size_t(i)];
      eed->v2 = verts[size_t(i + 1)];
      QVI_list_push_back(&em->edges, eed);
      edges.push_back(eed);
    }
  }
  void TearDown() override
  {
    // The edit mesh goes first, because edit_mesh_end reaches it through ob->data and the base
    // TearDown destroys the database holding ob.
    edit_mesh_end(ob);
    AreaSelectTest::TearDown();
  }
  // Writes the flags directly, so a case starts from a known state whatever the case before it
  // left.
  void select_all(bool on)
  {
    for (EditMeshVert *v : verts) {
      v->select = on;
    }
    for (EditMeshEdge *e : edges) {
      e->select = on;
    }
  }
  // Gives one character per element in line order, vertices, a space, then edges. With vertices 20
  // and 40 and the edge between them selected it reads "VV.. E..". Bit 0 alone is looked at.
  std::string selection() const
  {
    std::string s;
    for (EditMeshVert *v : verts) {
      s += (v->select & 1) ? 'V' : '.';
    }
    s += ' ';
    for (EditMeshEdge *e : edges) {
      s += (e->select & 1) ? 'E' : '.';
    }
    return s;
  }
};

TEST_F(MeshAreaSelectTest, BorderByModeExtendAndDeselect)
{
  struct Case {
    const char *what;
    // 0x1 is vertex mode and 0x2 edge mode; 0x4, face mode, appears in the flush test below.
    int selectmode;
    bool all_selected_before;
    // The order is xmin, xmax, ymin, ymax: {15, 45, 40, 60} holds the vertices at 20 and 40 but
    // not the one at 60.
    rcti rect;
    int select, extend;
    const char *after;
  };
  // In vertex mode the edges follow from their ends: removing vertex 40 also drops the two edges
  // that meet there, leaving "..E". In edge mode enclosed edges take precedence: 35 to 65 encloses
  // edge 40-60, so its neighbours stay out although they reach into the rectangle. 30 to 50
  // encloses none, so both edges crossing it, 20-40 and 40-60, are taken and their vertices with
  // them.
  const Case cases[] = {
      {"vertices: a fresh selection of the two inside", 0x1, true, {15, 45, 40, 60}, 1, 0,
       "VV.. E.."},
      {"vertices: extending keeps the rest", 0x1, true, {15, 45, 40, 60}, 1, 1, "VVVV EEE"},
      {"vertices: deselect removes only what is inside", 0x1, true, {30, 50, 40, 60}, 0, 0,
       "V.VV ..E"},
      {"bounds are inclusive", 0x1, false, {40, 60, 50, 50}, 1, 0, ".VV. .E."},
      {"edges: an enclosed edge only", 0x2, false, {35, 65, 40, 60}, 1, 0, ".VV. .E."},
      {"edges: none enclosed, the crossing ones", 0x2, false, {30, 50, 40, 60}, 1, 0,
       "VVV. EE."},
      {"edges: nothing under the rectangle", 0x2, false, {85, 95, 40, 60}, 1, 0, ".... ..."},
  };
  for (const Case &c : cases) {
    // The tool settings and the edit mesh each hold a select mode; setting both keeps a case from
    // depending on which one is read.
    scene->toolsettings->selectmode = short(c.selectmode);
    em->selectmode = short(c.selectmode);
    select_all(c.all_selected_before);
    view3d_border_select_mesh(&vc, &c.rect, c.select, c.extend);
    EXPECT_EQ(selection(), c.after) << c.what;
  }
}

// On row 50 the lasso runs from x 30 to its tip at 55, so it holds vertex 40 and no whole edge.
// The circle's centre is at 45, exactly 5 pixels from vertex 40: radius 5 takes it, so the limit
// is inclusive here, and 4.5 misses. With radius 1 in edge mode only edge 40-60 passes through the
// circle; edge 20-40 ends 5 pixels away.
TEST_F(MeshAreaSelectTest, LassoAndCircleOnVerticesAndEdges)
{
  /* A triangle around x 30..50 (vertex 40 inside, 20 and 60 outside). */
  const short lasso[3][2] = {{30, 30}, {55, 50}, {30, 70}};
  struct Case {
    const char *what;
    int selectmode;
    int shape; /* 0 lasso, 1 circle */
    float radius;
    const char *after;
  };
  const Case cases[] = {
      {"lasso, vertices", 0x1, 0, 0, ".V.. ..."},
      {"lasso, edges crossing it", 0x2, 0, 0, "VVV. EE."},
      {"circle, radius reaching the vertex", 0x1, 1, 5.0f, ".V.. ..."},
      {"circle, radius short of it", 0x1, 1, 4.5f, ".... ..."},
      {"circle, only the edge through it", 0x2, 1, 1.0f, ".VV. .E."},
  };
  for (const Case &c : cases) {
    scene->toolsettings->selectmode = short(c.selectmode);
    em->selectmode = short(c.selectmode);
    select_all(false);
    if (c.shape == 0) {
      view3d_lasso_select_mesh(&vc, lasso, 3, 1);
    }
    else {
      view3d_circle_select_mesh(&vc, 45, 50, c.radius, 1);
    }
    EXPECT_EQ(selection(), c.after) << c.what;
  }
}

// Needs no scene: the triangle's elements are locals linked into a local edit mesh, so the lists
// must not be freed with edit_mesh_end.
TEST(EditMeshSelectState, FlushFollowsTheSelectMode)
{
  ED_mesh_hooks_install();
  /* A triangle: vertices a b c, edges ab bc ca. */
  EditMeshVert v[3]{};
  EditMeshEdge e[3]{};
  EditMeshFace f{};
  EditMesh em{};
  for (int i = 0; i < 3; i++) {
    e[i].v1 = &v[i];
    // The remainder closes the loop: edge 2 joins vertex 2 back to vertex 0.
    e[i].v2 = &v[(i + 1) % 3];
    QVI_list_push_back(&em.verts, &v[i]);
    QVI_list_push_back(&em.edges, &e[i]);
  }
  f.v1 = &v[0];
  f.v2 = &v[1];
  f.v3 = &v[2];
  f.e1 = &e[0];
  f.e2 = &e[1];
  f.e3 = &e[2];
  QVI_list_push_back(&em.faces, &f);
  struct Case {
    const char *what;
    int selectmode;
    const char *verts, *edges; /* selection before */
    const char *edges_after;
    bool face_after;
  };
  // Vertex mode derives edges and the face from the vertices, so edges set beforehand do not
  // survive: with "V.." no edge has both ends selected. Edge mode derives the face from the edges
  // and ignores the vertices, so "VVV" with "EE." leaves it unselected. Face mode leaves the face
  // alone even when all its parts are selected.
  const Case cases[] = {
      {"vertices: two ends select their edge", 0x1, "VV.", "...", "E..", false},
      {"vertices: all three select the face", 0x1, "VVV", "...", "EEE", true},
      {"vertices: a stale edge is dropped", 0x1, "V..", "EEE", "...", false},
      {"edges: all three select the face", 0x2, "...", "EEE", "EEE", true},
      {"edges: two are not enough", 0x2, "VVV", "EE.", "EE.", false},
      {"faces: nothing is derived", 0x4, "VVV", "EEE", "EEE", false},
  };
  for (const Case &c : cases) {
    for (int i = 0; i < 3; i++) {
      v[i].select = c.verts[i] == 'V';
      e[i].select = c.edges[i] == 'E';
    }
    // Cleared so that the face selected by the "VVV" case cannot carry over into the next one.
    f.select = 0;
    em.selectmode = short(c.selectmode);
    view3d_em_select_flush(&em);
    std::string edges;
    for (const EditMeshEdge &eed : e) {
      edges += (eed.select & 1) ? 'E' : '.';
    }
    EXPECT_EQ(edges, c.edges_after) << c.what;
    EXPECT_EQ((f.select & 1) != 0, c.face_after) << c.what;
  }
  /* Deselecting everything also empties the selection history. */
  EditMeshSelection *entry = MEM_calloc_struct<EditMeshSelection>("test selection entry");
  entry->data = &v[0];
  QVI_list_push_back(&em.selected, entry);
  view3d_em_deselect_all(&em);
  EXPECT_EQ(em.selected.first, nullptr);
  // The OR is zero only if the vertex, the edge and the face are all clear.
  EXPECT_EQ(v[0].select | e[0].select | f.select, 0);
}

/* ---- Objects ---- */

TEST_F(AreaSelectTest, CircleTakesOriginsStrictlyInsideTheRadius)
{
  /* Pixel x 59 and 60: 9 and 10 pixels from the centre. */
  Object *near_ob = object_at(0.185f, 0.0f);
  // 50 * 1.205 = 60.25 falls on pixel 60. Its distance of 10 is not below the radius of 10, so it
  // stays out, unlike the inclusive limit for mesh vertices.
  Object *far_ob = object_at(0.205f, 0.0f);
  // It sits at the circle's very centre, so nothing but its restrict flag can keep it out.
  Object *hidden = object_at(0.0f, 0.0f);
  hidden->restrictflag = 0x1;
  for (Base *b = static_cast<Base *>(scene->base.first); b; b = b->next) {
    ED_object_base_select_set(b, 0);
  }
  view3d_circle_select_objects(nullptr, scene, &vc, 50, 50, 10, 1);
  EXPECT_TRUE(base_of(near_ob)->flag & BA_SELECT);
  EXPECT_FALSE(base_of(far_ob)->flag & BA_SELECT);
  EXPECT_FALSE(base_of(hidden)->flag & BA_SELECT);
  EXPECT_EQ(near_ob->flag & 1, 1) << "the object mirrors its base";
  // The last argument 0 deselects; the near origin is at the centre, and distance 0 is under the
  // radius of 1.
  view3d_circle_select_objects(nullptr, scene, &vc, 59, 50, 1, 0);
  EXPECT_FALSE(base_of(near_ob)->flag & BA_SELECT);
}

TEST_F(AreaSelectTest, BorderHitsWalkTheBasesInOrder)
{
  // The positions do not matter: the hits are written by hand below.
  Object *obs[4] = {object_at(0, 0), object_at(0, 0), object_at(0, 0), object_at(0, 0)};
  ASSERT_NE(obs[3], nullptr);
  /* The list order is the drawing order; name the bases after their place in it. */
  int code = 1;
  for (Base *b = static_cast<Base *>(scene->base.first); b; b = b->next) {
    b->selcol = code++;
  }
  // Lays the names out as GL selection records of four values: name count, nearest depth, farthest
  // depth, name. {1, 3} becomes 1 0 0 1 1 0 0 3.
  auto hits_of = [](std::vector<unsigned int> names) {
    std::vector<unsigned int> hits;
    for (unsigned int n : names) {
      hits.insert(hits.end(), {1u, 0u, 0u, n});
    }
    return hits;
  };
  auto state = [&]() {
    std::string s;
    for (Base *b = static_cast<Base *>(scene->base.first); b; b = b->next) {
      s += (b->flag & BA_SELECT) ? 'S' : '.';
    }
    return s;
  };
  struct Case {
    const char *what;
    std::string before;
    std::vector<unsigned int> names;
    int select, extend;
    const char *after;
  };
  const Case cases[] = {
      {"fresh selection", "SSSS", {1, 3}, 1, 0, "S.S."},
      {"extend", "S...", {3}, 1, 1, "S.S."},
      {"deselect touches only the hits", "SSSS", {2, 4}, 0, 0, "S.S."},
      {"nothing hit clears a fresh selection", "SSSS", {}, 1, 0, "...."},
  };
  for (const Case &c : cases) {
    int i = 0;
    for (Base *b = static_cast<Base *>(scene->base.first); b; b = b->next, i++) {
      ED_object_base_select_set(b, c.before[size_t(i)] == 'S');
    }
    const std::vector<unsigned int> hits = hits_of(c.names);
    // The count is in records, not values: two names give 2 for eight values. In the empty case
    // data() may be null, and it goes with a count of 0.
    view3d_border_select_object_hits(nullptr, &vc, hits.data(), int(c.names.size()), c.select,
                                     c.extend);
    EXPECT_EQ(state(), c.after) << c.what;
  }
  /* A base off the view's layers is skipped, and its hits pass to the next one. */
  Base *first = static_cast<Base *>(scene->base.first);
  first->lay = 2;
  ED_object_base_select_set(first, 0);
  // Name 2 is the second base, now the first one sharing a layer bit with the view.
  const std::vector<unsigned int> hits = hits_of({2});
  view3d_border_select_object_hits(nullptr, &vc, hits.data(), 1, 1, 0);
  EXPECT_EQ(state(), ".S..");
}

/* ---- Curves ---- */

TEST_F(AreaSelectTest, BezierPartsFollowTheHandleDisplay)
{
  Object *ob = object_at(0, 0, 0, OB_CURVE);
  Curve *cu = static_cast<Curve *>(ob->data);
  ASSERT_NE(cu, nullptr);
  BezTriple bezt{};
  /* First handle at pixel x 20, key at 50, second handle at 80. */
  const float co[3][3] = {{-0.6f, 0, 0}, {0, 0, 0}, {0.6f, 0, 0}};
  std::memcpy(bezt.vec, co, sizeof(co));
  Nurb nu{};
  nu.type = CU_BEZIER;
  nu.pntsu = 1;
  nu.bezt = &bezt;
  ListBase editnurb{};
  QVI_list_push_back(&editnurb, &nu);
  ListBase *saved = cu->editnurb;
  cu->editnurb = &editnurb;
  vc.edit_object = ob;
  struct Case {
    const char *what;
    short drawflag;
    rcti rect;
    int select, extend;
    unsigned char before, f1, f2, f3;
  };
  // The first rectangle holds only pixel 20, the second holds 50 and 80. With drawflag 0x1 the
  // handles cannot be hit themselves, so the key at 50 sets or clears all three flags. The last
  // case starts with all three set; the fresh selection clears them and then sets the handle at
  // 80.
  const Case cases[] = {
      {"the first handle alone", 0, {10, 30, 40, 60}, 1, 0, 0, 1, 0, 0},
      {"key and second handle", 0, {45, 90, 40, 60}, 1, 0, 0, 0, 1, 1},
      {"hidden handles: the key carries all three", 0x1, {45, 55, 40, 60}, 1, 0, 0, 1, 1, 1},
      {"hidden handles: deselecting the key clears all", 0x1, {45, 55, 40, 60}, 0, 0, 1, 0, 0,
       0},
      {"a fresh selection clears the rest", 0, {70, 90, 40, 60}, 1, 0, 1, 0, 0, 1},
  };
  for (const Case &c : cases) {
    cu->drawflag = c.drawflag;
    bezt.f1 = bezt.f2 = bezt.f3 = c.before;
    cu->lastsel = &bezt;
    view3d_border_select_curve(&vc, &c.rect, c.select, c.extend);
    EXPECT_EQ(int(bezt.f1), int(c.f1)) << c.what;
    EXPECT_EQ(int(bezt.f2), int(c.f2)) << c.what;
    EXPECT_EQ(int(bezt.f3), int(c.f3)) << c.what;
    // The last case clears the key's flag f2 through the fresh selection, yet lastsel stays; it is
    // dropped only in the case called with select 0.
    EXPECT_EQ(cu->lastsel == nullptr, c.select == 0) << "only a deselected key drops it: " << c.what;
  }
  // Puts the curve's own list back while the local one still exists, since TearDown destroys the
  // curve.
  cu->editnurb = saved;
}

/* ---- Edit bones ---- */

TEST_F(AreaSelectTest, BoneHitsMarkJointsBeforeBodies)
{
  bArmature armature{};
  bArmature *arm = &armature;
  Object ob{};
  ob.type = OB_ARMATURE;
  ob.data = arm;
  QVI_m4_identity(ob.obmat);
  EditBone parent{}, child{};
  parent.layer = child.layer = 1;
  arm->layer = 1;
  child.parent = &parent;
  child.flag = 0x10; /* connected */
  ListBase edbo{};
  // A hit name has the bone's place in this list in its low bits and the part in its high bits:
  // 0x40000000 | 1 is the body of the second bone, the child.
  QVI_list_push_back(&edbo, &parent);
  QVI_list_push_back(&edbo, &child);
  arm->edbo = &edbo;
  vc.edit_object = &ob;
  /* The parent's tail (joint with the child's head) and the child's body. */
  const unsigned int hits[] = {1, 0, 0, 0x20000000u | 0, 1, 0, 0, 0x40000000u | 1,
                               1, 0, 0, 0xFFFFFFFFu};
  view3d_border_select_armature_hits(&vc, hits, 3, 1, 0);
  EXPECT_EQ(parent.flag & 0x7, 0x4);
  EXPECT_EQ(child.flag & 0x7, 0) << "a body under a marked joint is left alone";
  // Without a joint among the hits the body counts, and it sets all three selection bits of the
  // parent.
  const unsigned int body[] = {1, 0, 0, 0x40000000u | 0};
  view3d_border_select_armature_hits(&vc, body, 1, 1, 0);
  EXPECT_EQ(parent.flag & 0x7, 0x7);
}

/* ---- Operators ---- */

using AreaSelectOperators = ViewFixture;

TEST_F(AreaSelectOperators, ALassoOfFewerThanTwoPointsPassesTheEventOn)
{
  struct Case {
    int points, result;
  };
  for (const Case &c : {Case{0, OPERATOR_PASS_THROUGH}, Case{1, OPERATOR_PASS_THROUGH},
                        Case{3, OPERATOR_FINISHED}}) {
    const int points = c.points;
    EXPECT_EQ(run("VIEW3D_OT_select_lasso",
                  [points](PointerRNA *ptr) {
                    for (int i = 0; i < points; i++) {
                      PointerRNA item;
                      RNA_collection_add(ptr, "path", &item);
                      // The points coincide, so the three-point case finishes on its count
                      // although the lasso has no area.
                      const float loc[2] = {10.0f, 20.0f};
                      RNA_float_set_array(&item, "loc", loc);
                    }
                  }),
              c.result)
        << points;
  }
}

/* ---- Operators: script-given circles ---- */

/* One object whose origin lands on region pixel (200, 150). */
class CircleSelectOperatorTest : public ViewFixture
{
protected:
  Object ob{};
  Base base{};

  void SetUp() override
  {
    ViewFixture::SetUp();
    QVI_m4_identity(ob.obmat);
    base.object = &ob;
    base.lay = 1;
    QVI_list_push_back(&scene.base, &base);
  }
  void TearDown() override
  {
    // The base is a member of this fixture, so it leaves the scene's list before the shared
    // teardown runs.
    QVI_list_unlink(&scene.base, &base);
    ViewFixture::TearDown();
  }
};

TEST_F(CircleSelectOperatorTest, RadiusAndCentreAreKeptInRange)
{
  struct Case {
    const char *what;
    int x, y, radius;
    bool selected;
  };
  // From 195 the origin at 200 is 5 pixels away, inside radius 10. The negative radius is centred
  // right on the origin, so treating it as 10 would wrongly select. INT_MAX squared does not fit
  // an int, so both values must be brought into range before any distance is computed, and the
  // limited radius must still reach the origin.
  const Case cases[] = {
      {"radius reaching the origin", 195, 150, 10, true},
      {"a negative radius is no circle", 200, 150, -10, false},
      {"the largest radius, its centre held at the range's end", INT_MAX, 150, INT_MAX, true},
  };
  for (const Case &c : cases) {
    ED_object_base_select_set(&base, 0);
    run("VIEW3D_OT_select_circle", [&](PointerRNA *ptr) {
      RNA_int_set(ptr, "x", c.x);
      RNA_int_set(ptr, "y", c.y);
      RNA_int_set(ptr, "radius", c.radius);
      RNA_int_set(ptr, "gesture_mode", GESTURE_MODAL_SELECT);
    });
    EXPECT_EQ((base.flag & BA_SELECT) != 0, c.selected) << c.what;
  }
}

} // namespace
