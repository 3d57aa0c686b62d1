/* The primitives: their shapes built into an edit mesh, the selection they leave, the counts they
 * raise, and the operators adding them in object mode (a new mesh object) and in edit mode. */

#include "editmesh_context_fixture.h"

#include "ED_mesh.h"
#include "ED_object.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "userdef_types.h"

#include "qv_test_address_space_limit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <array>
#include <functional>
#include <climits>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace
{

template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

int count_faces(EditMesh *em, int corners)
{
  int n = 0;
  for (auto *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    n += em_face_corner_count(efa) == corners;
  }
  return n;
}

/* An operator call in steps: its properties and reports are had before the heap is taken, so
 * that only the call itself runs short. */
class OperatorCall
{
public:
  OperatorCall(const char *idname, const std::function<void(PointerRNA *)> &set) : idname_(idname)
  {
    IDProperty *properties = nullptr;
    WM_op_item_properties_ensure(&ptr_, &properties, idname);
    if (set) {
      set(ptr_);
    }
    reports_ = MEM_calloc_struct<ReportList>("test reports");
    QKE_report_list_init(reports_, RPT_STORE);
  }
  ~OperatorCall() { release(); }
  // Both pointers are freed by release, so a copy would free them a second time.
  OperatorCall(const OperatorCall &) = delete;
  OperatorCall &operator=(const OperatorCall &) = delete;

  int run(bContext *C)
  {
    result_ = WM_operator_call_with_reports(C, WM_operatortype_lookup_silent(idname_),
                                            WM_OP_EXEC_DEFAULT, ptr_, reports_);
    const auto *report = static_cast<const Report *>(reports_->list.first);
    report_ = report ? report->message : "";
    return result_;
  }
  const std::string &report() const { return report_; }

  /* A finished operator keeps its reports. */
  void release()
  {
    if (reports_ && !(result_ & OPERATOR_FINISHED)) {
      QKE_report_list_clear(reports_);
      MEM_free_block(reports_);
    }
    // Cleared so that a second release, by the destructor after an explicit one, finds nothing to
    // do.
    reports_ = nullptr;
    if (ptr_) {
      WM_op_properties_release(ptr_);
      MEM_free_block(ptr_);
      ptr_ = nullptr;
    }
  }

private:
  const char *idname_;
  PointerRNA *ptr_ = nullptr;
  ReportList *reports_ = nullptr;
  int result_ = 0;
  std::string report_;
};

/* A primitive's operator, with what its properties are set to. */
struct ShortOfMemoryCase {
  const char *idname;
  std::function<void(PointerRNA *)> set;
};

class Primitives : public EditMeshContextTest
{
protected:
  std::string last_report;

  static inline Scene *g_scene = nullptr;

  // A static function, since the context keeps it as a bare pointer without an object; the scene
  // comes in through g_scene. A known member with nothing behind it, such as the active object
  // when no base is active, still answers 1 with null data, while 0 means the name is not known
  // here.
  static int provide_scene(const bContext *, const char *member, ContextDataResult *result)
  {
    Scene *sc = g_scene;
    if (std::strcmp(member, "scene") == 0) {
      result->ptr.data = sc;
    }
    else if (std::strcmp(member, "edit_object") == 0) {
      result->ptr.data = sc->obedit;
    }
    else if (std::strcmp(member, "active_object") == 0) {
      result->ptr.data = sc->basact ? sc->basact->object : nullptr;
    }
    else if (std::strcmp(member, "active_base") == 0) {
      result->ptr.data = sc->basact;
    }
    else {
      return 0;
    }
    return 1;
  }

  /* The blocks in use before the fixture was set up: all that stays once it is torn down. */
  size_t blocks_before_setup = 0;

  void SetUp() override
  {
    // Taken before the base fixture allocates anything, so that after the tear-down the same
    // number must be left.
    blocks_before_setup = MEM_blocks_in_use();
    EditMeshContextTest::SetUp();
    g_scene = scene;
    screen.context = reinterpret_cast<void *>(&provide_scene);
    v3d.grid = 1.0f;
    v3d.lay = v3d.layact = 1;
    // RNA has to be running before the operator types are registered, since their properties are
    // defined in it. TearDown goes the other way: the operators kept on the stack first, then the
    // types, then RNA.
    RNA_init();
    ED_object_hooks_install();
    ED_mesh_operatortypes_register();
  }
  void TearDown() override
  {
    WM_operator_stack_empty(C);
    QKE_report_list_clear(&wm.reports);
    WM_operatortypes_free_all();
    RNA_shutdown();
    // An operator can leave its new object in edit mode without the fixture knowing; handing it
    // over as obedit lets the base tear-down see it.
    if (scene->obedit) {
      obedit = scene->obedit;
    }
    ED_mesh_object_hooks = {};
    EditMeshContextTest::TearDown();
  }

  /* An empty mesh object in edit mode. */
  EditMesh *empty_edit() { return edit({}, {}); }

  // Builds with an identity matrix, so coordinates come out in the object's own space. The result
  // belongs to the mesh of obedit: a test that builds in a loop frees it with edit_mesh_free and
  // clears obedit before the next shape.
  EditMesh *build(int type, int tot, int seg, int subdiv, float dia, float depth, int ext,
                  int fill)
  {
    EditMesh *mesh = empty_edit();
    float mat[4][4];
    QVI_m4_identity(mat);
    EM_primitive_build(obedit, type, mat, tot, seg, subdiv, dia, depth, ext, fill);
    return mesh;
  }

  /* The child's part of ShortOfMemoryAPrimitiveIsRefusedAndNothingAdded: adds c with `blocks`
   * blocks of `size` bytes of room, writes 'r' to the descriptor `outcome` when it was refused,
   * and returns its failures, each told on standard error. */
  int add_short_of_memory(const ShortOfMemoryCase &c, bool in_edit_mode, int blocks,
                          size_t size, int outcome);

  int run(const char *idname, const std::function<void(PointerRNA *)> &set = {})
  {
    EXPECT_NE(WM_operatortype_lookup_silent(idname), nullptr) << idname;
    OperatorCall call(idname, set);
    const int result = call.run(C);
    last_report = call.report();
    return result;
  }
};

using Coord = std::tuple<int, int, int>;

// Thousandths as integers make positions comparable exactly: 0.5 becomes 500, and tiny rounding
// differences drop out. Being a set, it also folds vertices at the same place into one, so totvert
// has to be checked separately.
std::set<Coord> rounded_coords(EditMesh *em)
{
  std::set<Coord> out;
  for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    out.insert({int(std::lround(eve->co[0] * 1000)), int(std::lround(eve->co[1] * 1000)),
                int(std::lround(eve->co[2] * 1000))});
  }
  return out;
}

/* Every face's normal points away from the centre of the shape. */
void expect_outward(EditMesh *em)
{
  // Normals are computed first, as the build need not leave them current. The dot product with the
  // face centre tells outward from inward only for a shape around the origin whose faces all look
  // away from it.
  EM_normals_recompute(em);
  for (auto *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    EXPECT_GT(QVI_v3_dot(efa->n, efa->cent), 0.0f);
  }
}

} // namespace

TEST_F(Primitives, PlaneIsTheUnitQuadFacingUp)
{
  // The four points lie on a circle of radius sqrt(2), 45 degrees off the axes: sqrt(2) * cos(45
  // degrees) = 1, which gives the corners at -1 and 1.
  EditMesh *em = build(PRIM_PLANE, 4, 0, 0, float(M_SQRT2), 0.0f, 0, 1);
  ASSERT_EQ(em->totvert, 4);
  ASSERT_EQ(em->totface, 1);
  EditMeshFace *efa = first<EditMeshFace>(em->faces);
  const float expected[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(em_face_vert(efa, i)->co[0], expected[i][0], 1e-5f);
    EXPECT_NEAR(em_face_vert(efa, i)->co[1], expected[i][1], 1e-5f);
    EXPECT_NEAR(em_face_vert(efa, i)->co[2], 0.0f, 1e-6f);
  }
  EM_normals_recompute(em);
  EXPECT_NEAR(efa->n[2], 1.0f, 1e-5f);
}

TEST_F(Primitives, CubeHasEightCornersTwelveEdgesSixOutwardQuads)
{
  // A ring of 4 at radius sqrt(2), extruded between z = -1 and 1: 4 + 4 rim edges and 4 uprights
  // make 12, and 4 sides with 2 caps make 6 faces. The caps must be single quads, not fans round a
  // centre vertex, or the 8 and 12 would not hold.
  EditMesh *em = build(PRIM_CUBE, 4, 0, 0, float(M_SQRT2), 1.0f, 1, 1);
  EXPECT_EQ(em->totvert, 8);
  EXPECT_EQ(em->totedge, 12);
  EXPECT_EQ(count_faces(em, 4), 6);
  EXPECT_EQ(em->totface, 6);
  std::set<Coord> corners;
  for (int x : {-1000, 1000}) {
    for (int y : {-1000, 1000}) {
      for (int z : {-1000, 1000}) {
        corners.insert({x, y, z});
      }
    }
  }
  EXPECT_EQ(rounded_coords(em), corners);
  expect_outward(em);
}

struct RingCase {
  const char *name;
  int type, tot, ext, fill;
  // edges is 0 where the count is not checked.
  int verts, edges, tris, quads;
};

TEST_F(Primitives, RingShapesHaveTheirCounts)
{
  // Filling adds a centre vertex and a fan of triangles. The filled circle has 32 + 1 vertices and
  // 32 rim edges + 32 spokes = 64. The capped tube has 2 * 32 + 2 = 66 vertices and 64 rim edges +
  // 32 uprights + 64 spokes = 160. The capped cone has 32 + apex + base centre = 34 vertices and 3
  // * 32 = 96 edges.
  const RingCase cases[] = {
      {"circle", PRIM_CIRCLE, 32, 0, 0, 32, 32, 0, 0},
      {"filled circle", PRIM_CIRCLE, 32, 0, 1, 33, 64, 32, 0},
      {"capped tube", PRIM_TUBE, 32, 1, 1, 66, 160, 64, 32},
      {"open tube", PRIM_TUBE, 32, 1, 0, 64, 96, 0, 32},
      {"open cone", PRIM_CONE, 32, 0, 0, 33, 64, 32, 0},
      {"capped cone", PRIM_CONE, 32, 0, 1, 34, 96, 64, 0},
      /* Counts below the smallest shape are raised to it. */
      {"circle of 0", PRIM_CIRCLE, 0, 0, 0, 3, 3, 0, 0},
      {"circle of -5", PRIM_CIRCLE, -5, 0, 1, 4, 6, 3, 0},
      {"tube of 1", PRIM_TUBE, 1, 1, 0, 4, 0, 0, 2},
      {"cone of 0", PRIM_CONE, 0, 0, 0, 3, 0, 2, 0},
  };
  // The raised counts are 3 for a circle and 2 for a tube or cone: the filled circle of -5 gets 3
  // + 1 vertices, the tube of 1 gets 2 * 2, and the cone of 0 gets 2 and its apex.
  for (const RingCase &c : cases) {
    SCOPED_TRACE(c.name);
    EditMesh *em = build(c.type, c.tot, 0, 0, 1.0f, 1.0f, c.ext, c.fill);
    EXPECT_EQ(em->totvert, c.verts);
    if (c.edges) {
      EXPECT_EQ(em->totedge, c.edges);
    }
    EXPECT_EQ(count_faces(em, 3), c.tris);
    EXPECT_EQ(count_faces(em, 4), c.quads);
    for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
      // A division by a count of zero would show here as NaN or infinity, which the counts alone
      // would miss.
      EXPECT_TRUE(std::isfinite(eve->co[0]) && std::isfinite(eve->co[1]) &&
                  std::isfinite(eve->co[2]));
    }
    edit_mesh_free(obedit);
    obedit = nullptr;
  }
}

TEST_F(Primitives, ConeApexIsUpAndItsOpenBaseDown)
{
  EditMesh *em = build(PRIM_CONE, 8, 0, 0, 1.0f, 2.0f, 0, 0);
  int apex = 0, base = 0;
  for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    // The open base has no centre vertex, so the apex is the only one on the axis; a filled base
    // would give a second.
    if (std::fabs(eve->co[0]) < 1e-6f && std::fabs(eve->co[1]) < 1e-6f) {
      EXPECT_FLOAT_EQ(eve->co[2], 2.0f);
      apex++;
    }
    else {
      EXPECT_FLOAT_EQ(eve->co[2], -2.0f);
      base++;
    }
  }
  EXPECT_EQ(apex, 1);
  EXPECT_EQ(base, 8);
  expect_outward(em);
}

TEST_F(Primitives, TubeFacesPointOutward)
{
  expect_outward(build(PRIM_TUBE, 12, 0, 0, 1.0f, 1.0f, 1, 1));
}

TEST_F(Primitives, GridSpansTheSizeInTheObjectsSpace)
{
  // There are x * y vertices and (x - 1) * (y - 1) quads: 4 x 3 gives 12 and 6. Counts below 3 are
  // raised to 3, so both 1 x 0 and -3 x 2 give 9 and 4.
  const struct {
    int x, y, verts, quads;
  } cases[] = {{10, 10, 100, 81}, {4, 3, 12, 6}, {1, 0, 9, 4}, {-3, 2, 9, 4}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " x " + std::to_string(c.y));
    EditMesh *em = build(PRIM_GRID, c.x, c.y, 0, 2.0f, 0.0f, 0, 1);
    EXPECT_EQ(em->totvert, c.verts);
    EXPECT_EQ(count_faces(em, 4), c.quads);
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
      for (int k = 0; k < 3; k++) {
        lo[k] = std::min(lo[k], eve->co[k]);
        hi[k] = std::max(hi[k], eve->co[k]);
      }
    }
    EXPECT_NEAR(lo[0], -2.0f, 1e-5f);
    EXPECT_NEAR(lo[1], -2.0f, 1e-5f);
    EXPECT_NEAR(hi[0], 2.0f, 1e-5f);
    EXPECT_NEAR(hi[1], 2.0f, 1e-5f);
    edit_mesh_free(obedit);
    obedit = nullptr;
  }
}

TEST_F(Primitives, UvSphereWeldsItsPolesAndSeam)
{
  // With each pole one vertex and the seam closed there are segments * (rings - 1) + 2 vertices:
  // 32 * 15 + 2 = 482 and 6 * 3 + 2 = 20. 0 rings and 1 segment are both raised to 3, giving 3 * 2
  // + 2 = 8.
  const struct {
    int rings, segments, verts;
  } cases[] = {{16, 32, 482}, {4, 6, 20}, {0, 1, 8}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.rings) + " rings");
    EditMesh *em = build(PRIM_UVSPHERE, c.rings, c.segments, 0, 1.5f, 0.0f, 0, 0);
    EXPECT_EQ(em->totvert, c.verts);
    for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
      EXPECT_NEAR(QVI_v3_length(eve->co), 1.5f, 1e-4f);
    }
    expect_outward(em);
    edit_mesh_free(obedit);
    obedit = nullptr;
  }
}

TEST_F(Primitives, IcoSphereSubdividesOntoItsSize)
{
  // Each level past the first splits every triangle in four: 20, 80, 320. On a closed sphere of
  // triangles the vertices are triangles / 2 + 2, so 12, 42, 162. Level 0 is built as level 1.
  const struct {
    int subdiv, verts, tris;
  } cases[] = {{0, 12, 20}, {1, 12, 20}, {2, 42, 80}, {3, 162, 320}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.subdiv);
    EditMesh *em = build(PRIM_ICOSPHERE, 0, 0, c.subdiv, 2.0f, 0.0f, 0, 0);
    EXPECT_EQ(em->totvert, c.verts);
    EXPECT_EQ(count_faces(em, 3), c.tris);
    EXPECT_EQ(em->totface, c.tris);
    for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
      EXPECT_NEAR(QVI_v3_length(eve->co), 2.0f, 2e-3f);
    }
    expect_outward(em);
    edit_mesh_free(obedit);
    obedit = nullptr;
  }
}

TEST_F(Primitives, MonkeyIsBothHalvesJoinedOnTheMirrorPlane)
{
  EditMesh *em = build(PRIM_MONKEY, 0, 0, 2, 0.0f, 0.0f, 0, 0);
  // The odd total shows that vertices on the plane are shared: two separate halves would give an
  // even number.
  EXPECT_EQ(em->totvert, 507);
  EXPECT_EQ(em->totface, 500);
  /* The halves mirror each other across x = 0. */
  std::set<Coord> coords = rounded_coords(em);
  for (const Coord &c : coords) {
    EXPECT_TRUE(coords.count({-std::get<0>(c), std::get<1>(c), std::get<2>(c)}));
  }
  EXPECT_EQ(em->totvertsel, 507);
}

TEST_F(Primitives, AddingIntoAnEditMeshSelectsOnlyTheNewGeometry)
{
  // Each row is type, tot, seg, subdiv, dia, depth, ext, fill, in the order EM_primitive_build
  // takes them around the matrix. Whole numbers serve for dia and depth, which are cast on the
  // call.
  const int types[][8] = {
      {PRIM_PLANE, 4, 0, 0, 1, 0, 0, 1}, {PRIM_CIRCLE, 8, 0, 0, 1, 0, 0, 0},
      {PRIM_GRID, 3, 3, 0, 1, 0, 0, 1},  {PRIM_UVSPHERE, 4, 4, 0, 1, 0, 0, 0},
      {PRIM_ICOSPHERE, 0, 0, 2, 1, 0, 0, 0}, {PRIM_MONKEY, 0, 0, 2, 0, 0, 0, 0}};
  for (const auto &t : types) {
    SCOPED_TRACE(t[0]);
    EditMesh *em = edit({{5, 5, 5}, {6, 5, 5}, {6, 6, 5}}, {{0, 1, 2, 0}});
    // Selected beforehand, so the build has to clear the old selection and not just set the new.
    EM_flag_set_all(em, EM_SELECT);
    auto *old_face = first<EditMeshFace>(em->faces);
    std::set<EditMeshVert *> old_verts;
    // Old vertices are told from new by address, so they are collected before the build adds to
    // the same list.
    for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
      old_verts.insert(eve);
    }
    float mat[4][4];
    QVI_m4_identity(mat);
    EM_primitive_build(obedit, t[0], mat, t[1], t[2], t[3], float(t[4]), float(t[5]), t[6], t[7]);
    EXPECT_EQ(old_face->select & EM_SELECT, 0);
    for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
      EXPECT_EQ(eve->select, old_verts.count(eve) ? 0 : EM_SELECT);
    }
    for (auto *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
      // One end is enough to sort an edge, since the primitive shares no vertex with the old
      // triangle.
      EXPECT_EQ(eed->select, old_verts.count(eed->v1) ? 0 : EM_SELECT);
    }
    EXPECT_EQ(em->totvertsel, em->totvert - 3);
    EXPECT_EQ(em->totfacesel, em->totface - 1);
    edit_mesh_free(obedit);
    obedit = nullptr;
  }
}

/* ---- Operators ---- */

TEST_F(Primitives, InObjectModeACubeBecomesANewMeshObjectAtTheLocation)
{
  ASSERT_EQ(scene->obedit, nullptr);
  const float loc[3] = {1.0f, 2.0f, 3.0f};
  ASSERT_TRUE(run("MESH_OT_primitive_cube_add", [&](PointerRNA *ptr) {
                RNA_float_set_array(ptr, "location", loc);
              }) &
              OPERATOR_FINISHED)
      << last_report;
  EXPECT_EQ(scene->obedit, nullptr);
  ASSERT_NE(scene->basact, nullptr);
  Object *ob = scene->basact->object;
  ASSERT_EQ(ob->type, OB_MESH);
  EXPECT_FLOAT_EQ(ob->loc[0], 1.0f);
  EXPECT_FLOAT_EQ(ob->loc[2], 3.0f);
  EXPECT_EQ(ob->lay, 1);
  Mesh *me = static_cast<Mesh *>(ob->data);
  EXPECT_EQ(me->edit_mesh, nullptr);
  EXPECT_EQ(me->totvert, 8);
  EXPECT_EQ(me->totface, 6);
  /* The object sits at the location, so its vertices stay round its origin. */
  for (int i = 0; i < me->totvert; i++) {
    EXPECT_NEAR(std::fabs(me->mvert[i].co[0]), 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(me->mvert[i].co[2]), 1.0f, 1e-5f);
  }
  EXPECT_TRUE(wm_notifier_is_queued(&wm, 0x05150000u, ob));
}

TEST_F(Primitives, EnterEditmodeKeepsTheNewObjectInEditMode)
{
  ASSERT_TRUE(run("MESH_OT_primitive_ico_sphere_add", [](PointerRNA *ptr) {
                RNA_boolean_set(ptr, "enter_editmode", 1);
                RNA_int_set(ptr, "subdivisions", 2);
              }) &
              OPERATOR_FINISHED)
      << last_report;
  ASSERT_NE(scene->obedit, nullptr);
  EditMesh *em = static_cast<Mesh *>(scene->obedit->data)->edit_mesh;
  ASSERT_NE(em, nullptr);
  EXPECT_EQ(em->totvert, 42);
  EXPECT_EQ(em->totface, 80);
  EXPECT_EQ(em->totvertsel, 42);
}

TEST_F(Primitives, InEditModeTheLocationIsTakenIntoTheObjectsSpaceAndScaledByTheGrid)
{
  EditMesh *em = edit({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}});
  /* The edit object is at (10, 0, 0) with scale 2. */
  QVI_m4_identity(obedit->obmat);
  obedit->obmat[0][0] = obedit->obmat[1][1] = obedit->obmat[2][2] = 2.0f;
  obedit->obmat[3][0] = 10.0f;
  v3d.grid = 3.0f;
  // Local x is (14 - 10) / 2 = 2 and the half size 3 / 2 = 1.5, so x runs from 0.5 to 3.5, listed
  // below as 500 and 3500 thousandths.
  const float loc[3] = {14.0f, 0.0f, 0.0f};
  ASSERT_TRUE(run("MESH_OT_primitive_plane_add", [&](PointerRNA *ptr) {
                RNA_float_set_array(ptr, "location", loc);
              }) &
              OPERATOR_FINISHED)
      << last_report;
  EXPECT_EQ(scene->obedit, obedit);
  EXPECT_EQ(em->totvert, 7);
  /* World half size 3 around world x 14: local half size 1.5 around local x 2. */
  std::set<Coord> expected = {{500, -1500, 0}, {3500, -1500, 0}, {3500, 1500, 0}, {500, 1500, 0}};
  std::set<Coord> selected;
  for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    if (eve->select & EM_SELECT) {
      selected.insert({int(std::lround(eve->co[0] * 1000)), int(std::lround(eve->co[1] * 1000)),
                       int(std::lround(eve->co[2] * 1000))});
    }
  }
  EXPECT_EQ(selected, expected);
  EXPECT_TRUE(wm_notifier_is_queued(&wm, NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, obedit->data));
}

TEST_F(Primitives, OperatorsCarryTheirPropertiesAndTheAddProperties)
{
  const struct {
    const char *idname;
    std::vector<const char *> props;
  } cases[] = {
      {"MESH_OT_primitive_plane_add", {}},
      {"MESH_OT_primitive_cube_add", {}},
      {"MESH_OT_primitive_circle_add", {"vertices", "radius", "fill"}},
      {"MESH_OT_primitive_tube_add", {"vertices", "radius", "depth", "cap_ends"}},
      {"MESH_OT_primitive_cone_add", {"vertices", "radius", "depth", "cap_end"}},
      {"MESH_OT_primitive_grid_add", {"x_subdivisions", "y_subdivisions", "size"}},
      {"MESH_OT_primitive_monkey_add", {}},
      {"MESH_OT_primitive_uv_sphere_add", {"segments", "rings", "size"}},
      {"MESH_OT_primitive_ico_sphere_add", {"subdivisions", "size"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.idname);
    wmOperatorType *ot = WM_operatortype_lookup_silent(c.idname);
    ASSERT_NE(ot, nullptr);
    EXPECT_EQ(ot->flag, OPTYPE_REGISTER | OPTYPE_UNDO);
    PointerRNA *ptr = nullptr;
    IDProperty *properties = nullptr;
    WM_op_item_properties_ensure(&ptr, &properties, c.idname);
    std::vector<const char *> expected = c.props;
    for (const char *generic : {"view_align", "enter_editmode", "location", "rotation", "layer"}) {
      expected.push_back(generic);
    }
    for (const char *name : expected) {
      EXPECT_NE(RNA_struct_lookup_property(ptr, name), nullptr) << name;
    }
    WM_op_properties_release(ptr);
    MEM_free_block(ptr);
  }
}

/* A count a script or a typed field can ask for must not exhaust memory or overflow: the
 * operator refuses it before adding anything. */
TEST_F(Primitives, CountsBeyondTenMillionVerticesAreRefused)
{
  // The limit is on the vertices made, not on one property: the cone's 10000000 passes it through
  // the apex, the grid's 100000 * 101 = 10100000 through the product, and INT_MAX * INT_MAX
  // overflows 32 bits unless it is worked out wider.
  const struct {
    const char *idname;
    std::vector<std::pair<const char *, int>> counts;
  } cases[] = {
      {"MESH_OT_primitive_circle_add", {{"vertices", INT_MAX}}},
      {"MESH_OT_primitive_tube_add", {{"vertices", INT_MAX}}},
      {"MESH_OT_primitive_cone_add", {{"vertices", 10000000}}},
      {"MESH_OT_primitive_grid_add", {{"x_subdivisions", 100000}, {"y_subdivisions", 101}}},
      {"MESH_OT_primitive_uv_sphere_add", {{"segments", INT_MAX}, {"rings", INT_MAX}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.idname);
    Base *before = scene->basact;
    const int result = run(c.idname, [&](PointerRNA *ptr) {
      for (const auto &[name, value] : c.counts) {
        RNA_int_set(ptr, name, value);
      }
    });
    EXPECT_TRUE(result & OPERATOR_CANCELLED);
    EXPECT_NE(last_report.find("is too large (at most 10000000)"), std::string::npos)
        << last_report;
    EXPECT_EQ(scene->basact, before);
    EXPECT_EQ(scene->obedit, nullptr);
  }
}

namespace
{

/* Everything of an edit mesh a refused add must leave as it was: each element's position or
 * ends and its selection, in list order, and the selection counts. */
std::vector<float> edit_mesh_state(EditMesh *em)
{
  std::vector<float> out = {float(em->totvertsel), float(em->totedgesel), float(em->totfacesel)};
  for (auto *eve = first<EditMeshVert>(em->verts); eve; eve = eve->next) {
    out.insert(out.end(), {eve->co[0], eve->co[1], eve->co[2], float(eve->select)});
  }
  for (auto *eed = first<EditMeshEdge>(em->edges); eed; eed = eed->next) {
    out.insert(out.end(), {eed->v1->co[0], eed->v2->co[0], float(eed->select)});
  }
  for (auto *efa = first<EditMeshFace>(em->faces); efa; efa = efa->next) {
    out.insert(out.end(), {efa->v1->co[1], efa->v3->co[1], float(efa->select)});
  }
  return out;
}

/* What an added primitive brought: the edit mesh's growth, or the new object's mesh. */
std::array<int, 3> added_counts(Scene *scene, EditMesh *em, const std::array<int, 3> &before)
{
  // With em, before must hold the counts taken just ahead of the add. Without it, before is
  // ignored and the active object's whole mesh counts as added, so this may be called only after
  // an add that finished and made its object active.
  if (em) {
    return {em->totvert - before[0], em->totedge - before[1], em->totface - before[2]};
  }
  const Mesh *me = static_cast<const Mesh *>(scene->basact->object->data);
  return {me->totvert, me->totedge, me->totface};
}

std::array<int, 3> element_counts(const EditMesh *em)
{
  return em ? std::array<int, 3>{em->totvert, em->totedge, em->totface} : std::array<int, 3>{};
}

} // namespace

// The order of the stages is fixed: the snapshots and the call's own data are made first, then the
// room is cut, the operator run, the room restored and the outcome judged. Returns 0 when every
// check held.
int Primitives::add_short_of_memory(const ShortOfMemoryCase &c, bool in_edit_mode, int blocks,
                                    size_t size, int outcome)
{
  if (in_edit_mode) {
    EditMesh *mesh = edit({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
    EM_flag_clear_all(mesh, EM_SELECT);
    // One vertex of four is selected, so an undo that selects or clears everything would show.
    first<EditMeshVert>(mesh->verts)->select = EM_SELECT;
    EM_flush_select_from_verts(mesh);
    EM_counts_update(mesh);
  }
  EditMesh *em = in_edit_mode ? this->em() : nullptr;
  const std::vector<float> before = em ? edit_mesh_state(em) : std::vector<float>{};
  const std::array<int, 3> counts_before = element_counts(em);
  Base *active = scene->basact;
  const int bases = QVI_list_count(&scene->base);
  OperatorCall call(c.idname, c.set);
  /* The allocator's lines on the requests refused. */
  testing::internal::CaptureStderr();
  if (!qv_test::limit_address_space(4 * size_t(blocks) * size)) {
    // The capture has to end before the message is printed, or it would be swallowed with the
    // rest.
    testing::internal::GetCapturedStderr();
    fprintf(stderr, "the address space could not be limited\n");
    return 1;
  }
  int result = 0;
  {
    /* The rest taken down to its smallest blocks: the run has that room and no more. */
    const qv_test::HeapTakenSmallRoomKept taken(blocks, size, sizeof(void *));
    result = call.run(C);
  }
  // The heap taken was given back as the block above closed. The limit goes next, since the checks
  // below allocate, among them a second run of the operator.
  qv_test::lift_address_space_limit();
  testing::internal::GetCapturedStderr();

  int failures = 0;
  if (result & OPERATOR_FINISHED) {
    // A finished add has to be whole. The same operator is run again with room to spare and must
    // add the same counts; whole_before is taken after the first add, so only the second is
    // measured. Nothing is written to outcome on this path.
    const std::array<int, 3> added = added_counts(scene, em, counts_before);
    const std::array<int, 3> whole_before = element_counts(em);
    OperatorCall again(c.idname, c.set);
    if (!(again.run(C) & OPERATOR_FINISHED) || added_counts(scene, em, whole_before) != added) {
      fprintf(stderr, "added %d vertices, %d edges, %d faces: not the whole primitive\n",
              added[0], added[1], added[2]);
      failures++;
    }
    return failures;
  }
  // Told for every call that did not finish, before it is judged: the byte says only that the add
  // was not made, while a wrong report or leftovers come back through the failure count.
  if (write(outcome, "r", 1) != 1) {
    failures++;
  }
  if (!(result & OPERATOR_CANCELLED) ||
      call.report() != "Out of memory for the primitive, nothing was added")
  {
    fprintf(stderr, "result %d, report \"%s\"\n", result, call.report().c_str());
    failures++;
  }
  if (em && (this->em() != em || edit_mesh_state(em) != before)) {
    fprintf(stderr, "the edit mesh changed: %d vertices, %d selected\n", em->totvert,
            em->totvertsel);
    failures++;
  }
  // The edge table is apart from the edge list and could be left stale by an undone add, so each
  // edge must be found by its ends and be the very same edge. In object mode em is null and the
  // loop does not run.
  for (auto *eed = em ? first<EditMeshEdge>(em->edges) : nullptr; eed; eed = eed->next) {
    if (EM_edge_lookup(em, eed->v1, eed->v2) != eed) {
      fprintf(stderr, "an edge of the mesh is not found by its ends\n");
      failures++;
      break;
    }
  }
  // Comparing basact as well as the number of bases also catches a refused add that removed its
  // object but left another base active.
  if (!em && (scene->basact != active || QVI_list_count(&scene->base) != bases ||
              scene->obedit != nullptr))
  {
    fprintf(stderr, "an object stayed: %d bases, %d before\n", QVI_list_count(&scene->base),
            bases);
    failures++;
  }
  // The properties have to go before TearDown ends RNA, and both must be done before the blocks
  // are counted.
  call.release();
  TearDown();
  if (MEM_blocks_in_use() != blocks_before_setup) {
    fprintf(stderr, "%d blocks left behind\n",
            int(MEM_blocks_in_use()) - int(blocks_before_setup));
    failures++;
  }
  return failures;
}

/* Short of memory a primitive is refused with a report, and nothing is added: in edit mode the
 * mesh keeps its elements, selection and edge table, in object mode no object stays, and no
 * block is left behind. Each primitive runs in a child whose address space is limited, with
 * several amounts of room left: it runs out in its records, its arrays (a tube's table of ring
 * vertices, the arrays of a UV sphere's weld and of an ico sphere's last subdivision), the
 * extrusion of a grid's or a UV sphere's rows, the edge table of a new mesh, or the stored
 * arrays a new object's mesh is written to. Where the room is enough the primitive is added
 * whole, as it is with room to spare; every primitive is refused at some amount. */
TEST_F(Primitives, ShortOfMemoryAPrimitiveIsRefusedAndNothingAdded)
{
  const ShortOfMemoryCase cases[] = {
      {"MESH_OT_primitive_plane_add", {}},
      {"MESH_OT_primitive_cube_add", {}},
      {"MESH_OT_primitive_circle_add", [](PointerRNA *p) { RNA_int_set(p, "vertices", 20000); }},
      {"MESH_OT_primitive_tube_add", [](PointerRNA *p) { RNA_int_set(p, "vertices", 10000); }},
      {"MESH_OT_primitive_cone_add",
       [](PointerRNA *p) {
         RNA_int_set(p, "vertices", 20000);
         RNA_boolean_set(p, "cap_end", 1);
       }},
      {"MESH_OT_primitive_grid_add",
       [](PointerRNA *p) {
         RNA_int_set(p, "x_subdivisions", 200);
         RNA_int_set(p, "y_subdivisions", 200);
       }},
      {"MESH_OT_primitive_uv_sphere_add", [](PointerRNA *p) { RNA_int_set(p, "segments", 512); }},
      {"MESH_OT_primitive_ico_sphere_add",
       [](PointerRNA *p) { RNA_int_set(p, "subdivisions", 6); }},
      {"MESH_OT_primitive_monkey_add", {}},
  };
  /* Blocks of 4 KiB hold records but not the edge table of a new mesh; blocks of 64 KiB hold
   * that too, but not the larger arrays. One block of 4 KiB is short of a plane's records in edit
   * mode; a new object alone leaves it no room for the report. */
  const struct {
    // Room is given in small and in large pieces: 16 blocks of 4096 bytes are 64 KiB, while 2 of
    // 65536 are 128 KiB but can hold a far larger single array. The last, 256 of 65536, is 16 MiB.
    int blocks;
    size_t size;
    bool edit_mode_only;
  } rooms[] = {{1, 4096, true},   {4, 4096, false},  {16, 4096, false},
               {64, 4096, false}, {256, 4096, false}, {2, 65536, false},
               {8, 65536, false}, {32, 65536, false}, {256, 65536, false}};
  for (const bool in_edit_mode : {false, true}) {
    for (const ShortOfMemoryCase &c : cases) {
      bool refused = false;
      for (const auto &room : rooms) {
        if (room.edit_mode_only && !in_edit_mode) {
          continue;
        }
        SCOPED_TRACE(std::string(c.idname) + (in_edit_mode ? ", edit mode, " : ", object mode, ") +
                     std::to_string(room.blocks) + " blocks of " + std::to_string(room.size));
        int outcome[2];
        ASSERT_EQ(pipe(outcome), 0);
        qv_test::run_with_limited_address_space("primitives", [&](const std::string &) {
          return add_short_of_memory(c, in_edit_mode, room.blocks, room.size, outcome[1]);
        });
        // The parent's write end must be closed before the read: while it is open, a child that
        // wrote nothing would leave the read waiting for ever instead of giving end of file.
        close(outcome[1]);
        if (IsSkipped()) {
          /* Under a sanitizer: nothing ran, so nothing was refused. */
          close(outcome[0]);
          return;
        }
        char told = 0;
        // The |= does not cut short, so the pipe is read in each round. A primitive that was added
        // leaves it empty: read returns 0 and told stays 0.
        refused |= read(outcome[0], &told, 1) == 1 && told == 'r';
        close(outcome[0]);
      }
      EXPECT_TRUE(refused) << c.idname << (in_edit_mode ? " in edit mode" : " in object mode")
                           << " was never short of memory";
    }
  }
}

TEST_F(Primitives, ALinkedSceneRefusesPrimitives)
{
  // Only the pointer being set matters here, so an empty Library does. It is taken off again
  // before lib goes out of scope and the tear-down uses the scene.
  Library lib{};
  scene->id.lib = &lib;
  EXPECT_FALSE(run("MESH_OT_primitive_cube_add") & OPERATOR_FINISHED);
  scene->id.lib = nullptr;
}

TEST_F(Primitives, ViewAlignmentFollowsThePropertyWhenSetElseThePreference)
{
  const struct {
    const char *name;
    bool preference;
    int view_align; /* -1 unset */
    bool turned;    /* the "rotation" property's quarter turn is used */
  } cases[] = {{"default", false, -1, true},
               {"preference", true, -1, false},
               {"explicitly off", true, 0, true},
               {"explicitly on", false, 1, false}};
  // The preferences are global, so the flags are put back at the end for the tests that follow.
  const int saved = QKE_userdef.flag;
  // The unit quaternion means a view without any turn, so alignment gives a rotation of 0, which
  // cannot be mistaken for the property's quarter turn.
  rv3d.viewquat[0] = 1.0f;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Only this one bit is changed; the others stay as saved.
    QKE_userdef.flag = c.preference ? (saved | 0x80000) : (saved & ~0x80000);
    const float rot[3] = {0.0f, 0.0f, float(M_PI_2)};
    ASSERT_TRUE(run("MESH_OT_primitive_plane_add", [&](PointerRNA *ptr) {
                  RNA_float_set_array(ptr, "rotation", rot);
                  // Leaving the property unset is not the same as setting it to 0: unset, the
                  // preference decides; set to 0, it overrules a preference that is on.
                  if (c.view_align >= 0) {
                    RNA_boolean_set(ptr, "view_align", c.view_align);
                  }
                }) &
                OPERATOR_FINISHED);
    Object *ob = scene->basact->object;
    EXPECT_NEAR(ob->rot[2], c.turned ? float(M_PI_2) : 0.0f, 1e-5f);
  }
  QKE_userdef.flag = saved;
}
