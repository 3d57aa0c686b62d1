/* Curve, lattice, metaball and particle-key elements built from hand-made edit data: which
 * points and handles are taken, what their values point at, handle types kept or restored,
 * runs of connected distances, and particle keys through their hair space and back. */

#include "transform_test_run.h"

#include "ED_particle.h"
#include "QKE_particle_path.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "curve_types.h"
#include "lattice_types.h"
#include "metaball_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <vector>

namespace
{

// These two numbers are what the tests write to and expect in h1 and h2 of a triple, so they must
// agree with the handle types the conversion itself uses.
constexpr int HD_AUTO_TEST = 1;
constexpr int HD_ALIGN_TEST = 3;

/* A Bezier curve of count triples in an edit object at (10, 0, 0) scaled by 2. */
struct BezierCurve {
  // The members point at one another: nu at the storage of bezt, cu at editnurb, run.t at ob. The
  // struct must therefore stay where it was built, since a copy would still point into the
  // original.
  TestRun run;
  Object ob = {};
  Curve cu = {};
  ListBase editnurb = {};
  Nurb nu = {};
  std::vector<BezTriple> bezt;

  explicit BezierCurve(int count) : bezt(size_t(count))
  {
    for (int i = 0; i < count; i++) {
      BezTriple &b = bezt[size_t(i)];
      // X runs on through the triples, three values to each: triple 0 has 0, 1, 2 with its key at
      // 1, and triple 2 has 6, 7, 8 with its key at 7. The expected centres and distances below
      // come from these numbers.
      for (int h = 0; h < 3; h++) {
        b.vec[h][0] = float(i * 3 + h);
      }
      b.h1 = b.h2 = HD_AUTO_TEST;
      b.radius = 1.0f;
      b.alfa = 0.5f;
    }
    nu.type = 1;
    nu.pntsu = short(count);
    nu.bezt = bezt.data();
    editnurb.first = editnurb.last = &nu;
    cu.editnurb = &editnurb;
    ob.type = OB_CURVE;
    ob.data = &cu;
    QVI_m4_identity(ob.obmat);
    QVI_m4_scale(ob.obmat, 2.0f);
    // The offset makes local and global positions differ: the key at X 1 would be at 1 * 2 + 10 =
    // 12 in global space, so a centre of 1 shows that element centres stay in the object's own
    // space.
    ob.obmat[3][0] = 10.0f;
    run.t->obedit = &ob;
  }
  // Writes all three flags at once, in the order first handle, key, second handle, so a second
  // call for the same triple replaces the first selection instead of adding to it.
  void select(int i, int f1, int f2, int f3)
  {
    bezt[size_t(i)].f1 = (unsigned char)f1;
    bezt[size_t(i)].f2 = (unsigned char)f2;
    bezt[size_t(i)].f3 = (unsigned char)f3;
  }
};

TEST(TransformCurve, BezierPointsAndHandlesTaken)
{
  struct Case {
    const char *what;
    int f1, f2, f3;
    bool hide_handles;
    int expected;    /* elements */
    int selected;    /* of them selected */
  };
  // With handles shown, each selected part becomes one element. With handles hidden, the key's
  // flag f2 decides for the whole triple: set, it brings in all three parts as selected; clear, it
  // brings in none, even when both handle flags are set.
  const Case cases[] = {
      {"key only", 0, 1, 0, false, 1, 1},
      {"one handle", 1, 0, 0, false, 1, 1},
      {"all three", 1, 1, 1, false, 3, 3},
      {"hidden handles follow the key", 0, 1, 0, true, 3, 3},
      {"hidden handles ignore their own selection", 1, 0, 1, true, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    BezierCurve curve(1);
    curve.select(0, c.f1, c.f2, c.f3);
    curve.cu.drawflag = c.hide_handles ? 1 : 0;
    curve.run.t->mode = TFM_TRANSLATION;
    trans_curve_create(nullptr, curve.run.t);
    ASSERT_EQ(curve.run.t->count, c.expected);
    int selected = 0, records = 0;
    for (int i = 0; i < curve.run.t->count; i++) {
      const TransData *td = &curve.run.t->elements[i];
      selected += (td->flag & TDF_SELECTED) ? 1 : 0;
      // A triple may give three elements but has one pair of handle types, so one of its elements
      // carries the record and the others leave handle_types null.
      records += td->handle_types ? 1 : 0;
      /* Every part of the triple turns about its key point, in the object's space. */
      EXPECT_FLOAT_EQ(td->center[0], 1.0f);
      EXPECT_FLOAT_EQ(td->to_global[0][0], 2.0f);
      EXPECT_FLOAT_EQ(td->from_global[1][1], 0.5f);
      // Elements made from edit data name no object, unlike particle keys, whose elements point at
      // the object they belong to.
      EXPECT_EQ(td->object, nullptr);
    }
    EXPECT_EQ(selected, c.selected);
    EXPECT_EQ(records, c.expected ? 1 : 0) << "one saved handle-type record per triple";
  }
}

TEST(TransformCurve, HiddenHandlesKeyMovesBothHandles)
{
  // The second triple stays unselected, so a count of 3 also shows that hiding the handles widens
  // the selection within one triple and not to its neighbour.
  BezierCurve curve(2);
  curve.select(0, 0, 1, 0);
  curve.cu.drawflag = 1;
  curve.run.t->mode = TFM_TRANSLATION;
  trans_curve_create(nullptr, curve.run.t);
  ASSERT_EQ(curve.run.t->count, 3);
  // The addresses are compared as a list, not a set, so the test also fixes the order of the
  // elements: first handle, key, second handle, as they lie in vec.
  std::vector<float *> locs;
  for (int i = 0; i < 3; i++) {
    locs.push_back(curve.run.t->elements[i].loc);
  }
  EXPECT_EQ(locs, (std::vector<float *>{curve.bezt[0].vec[0], curve.bezt[0].vec[1],
                                        curve.bezt[0].vec[2]}));
}

TEST(TransformCurve, KeyValueByMode)
{
  struct Case {
    int mode;
    // Zero can stand for no value only as long as neither radius nor alfa is the first member of
    // BezTriple; otherwise that row would take the null branch below.
    size_t offset; /* of the field value points at; 0: none */
  };
  const Case cases[] = {
      {TFM_CURVE_SHRINKFATTEN, offsetof(BezTriple, radius)},
      {TFM_TILT, offsetof(BezTriple, alfa)},
      {TFM_TRANSLATION, 0},
      {TFM_RESIZE, 0},
  };
  for (const Case &c : cases) {
    BezierCurve curve(1);
    curve.select(0, 0, 1, 0);
    curve.run.t->mode = c.mode;
    trans_curve_create(nullptr, curve.run.t);
    ASSERT_EQ(curve.run.t->count, 1) << c.mode;
    const TransData *td = &curve.run.t->elements[0];
    if (c.offset) {
      // The offset is counted in bytes, so both sides are turned into char pointers before they
      // are compared.
      EXPECT_EQ(reinterpret_cast<const char *>(td->value),
                reinterpret_cast<const char *>(&curve.bezt[0]) + c.offset)
          << c.mode;
      // The starting value must be copied from the same field: 1 for the radius and 0.5 for alfa,
      // as the constructor set them.
      EXPECT_FLOAT_EQ(td->value_init, *td->value) << c.mode;
    }
    else {
      EXPECT_EQ(td->value, nullptr) << c.mode;
    }
  }
}

TEST(TransformCurve, TiltAndRadiusKeepHandleTypes)
{
  struct Case {
    int mode;
    unsigned char expected_h1;
  };
  /* One handle selected of an automatic pair: moving it makes the pair aligned. */
  const Case cases[] = {
      {TFM_TILT, HD_AUTO_TEST},
      {TFM_CURVE_SHRINKFATTEN, HD_AUTO_TEST},
      {TFM_TRANSLATION, HD_ALIGN_TEST},
  };
  for (const Case &c : cases) {
    BezierCurve curve(2);
    curve.select(0, 1, 0, 0);
    curve.run.t->mode = c.mode;
    trans_curve_create(nullptr, curve.run.t);
    // Only the first handle is selected, yet both types are expected to change together, because
    // alignment is a property of the pair. Tilt and radius leave the points where they are, so the
    // automatic types can stay.
    EXPECT_EQ(curve.bezt[0].h1, c.expected_h1) << c.mode;
    EXPECT_EQ(curve.bezt[0].h2, c.expected_h1) << c.mode;
  }
}

TEST(TransformCurve, CancelRestoresSavedHandleTypes)
{
  BezierCurve curve(1);
  curve.select(0, 1, 0, 0);
  curve.run.t->mode = TFM_TRANSLATION;
  trans_curve_create(nullptr, curve.run.t);
  ASSERT_EQ(curve.run.t->count, 1);
  // This has to hold before the restore is tested: if conversion had left the type automatic, the
  // checks at the end would pass without anything being restored.
  ASSERT_EQ(curve.bezt[0].h1, HD_ALIGN_TEST);
  TransData *td = &curve.run.t->elements[0];
  EXPECT_TRUE(td->flag & TDF_BEZTRIPLE);
  ASSERT_NE(td->handle_types, nullptr);
  // The record holds the type from before the conversion, not the aligned one now in the triple.
  // It is stored as a char, hence the cast.
  EXPECT_EQ(td->handle_types->ih1, char(HD_AUTO_TEST));
  trans_element_restore(curve.run.t, td);
  EXPECT_EQ(curve.bezt[0].h1, HD_AUTO_TEST);
  EXPECT_EQ(curve.bezt[0].h2, HD_AUTO_TEST);
  /* The record is the run's: freeing the run frees it (the runner fails on a leak). */
}

TEST(TransformCurve, HiddenTripleSplitsConnectedRuns)
{
  BezierCurve curve(3);
  curve.select(0, 0, 1, 0);
  // Hiding the middle triple removes its three parts from the conversion, so proportional editing
  // gives 2 * 3 = 6 elements: indices 0 to 2 for the first triple and 3 to 5 for the third.
  curve.bezt[1].hide = 1;
  curve.run.t->mode = TFM_TRANSLATION;
  // For curves TF_PROP_EDIT alone is enough to get distances along the curve; the connected flag
  // that the edit-mesh tests set is not needed here.
  curve.run.t->flag = TF_PROP_EDIT;
  trans_curve_create(nullptr, curve.run.t);
  ASSERT_EQ(curve.run.t->count, 6);
  const TransData *e = curve.run.t->elements;
  EXPECT_EQ(e[1].loc, curve.bezt[0].vec[1]);
  EXPECT_FLOAT_EQ(e[1].prop_dist, 0.0f);
  EXPECT_FLOAT_EQ(e[0].prop_dist, 0.0f) << "the handles share the key's selection centre";
  /* The third triple lies past the hidden one: no path reaches it. */
  for (int i = 3; i < 6; i++) {
    EXPECT_EQ(e[i].loc, curve.bezt[2].vec[i - 3]);
    // FLT_MAX is the mark for a part that no selected point reaches. It is compared exactly
    // because it is assigned and not the result of a sum.
    EXPECT_FLOAT_EQ(e[i].prop_dist, FLT_MAX) << i;
    EXPECT_TRUE(e[i].flag & TDF_NOTCONNECTED) << i;
  }

  BezierCurve open(3);
  open.select(0, 0, 1, 0);
  open.run.t->mode = TFM_TRANSLATION;
  open.run.t->flag = TF_PROP_EDIT;
  trans_curve_create(nullptr, open.run.t);
  ASSERT_EQ(open.run.t->count, 9);
  // Element 8 is the last handle, at X 8, but its distance is that of its key: from 1 over 4 to 7,
  // 3 + 3 = 6. The object's scale of 2 does not enter, or the result would be 12.
  EXPECT_FLOAT_EQ(open.run.t->elements[8].prop_dist, 0.0f + 6.0f)
      << "without the hidden triple the run reaches the end (centres 1 and 7)";
}

/* A poly or NURBS curve of four points. */
struct PolyCurve {
  TestRun run;
  Object ob = {};
  Curve cu = {};
  ListBase editnurb = {};
  Nurb nu = {};
  BPoint bp[4] = {};
  PolyCurve()
  {
    for (int i = 0; i < 4; i++) {
      bp[i].vec[0] = float(i);
      bp[i].radius = 1.0f;
    }
    // Here type 4 goes with points in bp, where the Bezier fixture uses type 1 with bezt. The
    // point count is pntsu * pntsv = 4 * 1 and must match the size of bp.
    nu.type = 4;
    nu.pntsu = 4;
    nu.pntsv = 1;
    nu.bp = bp;
    editnurb.first = editnurb.last = &nu;
    cu.editnurb = &editnurb;
    // A surface object goes through the same trans_curve_create as a curve object, so this fixture
    // covers that object type as well.
    ob.type = OB_SURFACE;
    ob.data = &cu;
    QVI_m4_identity(ob.obmat);
    run.t->obedit = &ob;
  }
};

TEST(TransformCurve, PolyPointValueByMode)
{
  struct Case {
    int mode;
    bool radius;
  };
  // A poly point has a value in each of these modes: its radius for resize and shrink/fatten,
  // otherwise alfa. A Bezier key differs, as its value is null for both resize and translation.
  const Case cases[] = {
      {TFM_RESIZE, true},
      {TFM_CURVE_SHRINKFATTEN, true},
      {TFM_TILT, false},
      {TFM_TRANSLATION, false},
  };
  for (const Case &c : cases) {
    PolyCurve curve;
    curve.bp[1].f1 = 1;
    curve.bp[2].f1 = 1;
    // Point 2 is selected but hidden. The count of 1 below shows that hiding outweighs selection.
    curve.bp[2].hide = 1;
    curve.run.t->mode = c.mode;
    trans_curve_create(nullptr, curve.run.t);
    ASSERT_EQ(curve.run.t->count, 1) << c.mode;
    const TransData *td = &curve.run.t->elements[0];
    EXPECT_EQ(td->loc, curve.bp[1].vec);
    EXPECT_EQ(td->value, c.radius ? &curve.bp[1].radius : &curve.bp[1].alfa) << c.mode;
  }
}

TEST(TransformCurve, NothingSelectedConvertsNothing)
{
  // Proportional editing would take unselected points too, but only once something is selected.
  // Without a selection both flag values must give no elements and leave the array unallocated.
  for (int flag : {0, TF_PROP_EDIT}) {
    PolyCurve poly;
    poly.run.t->flag = flag;
    trans_curve_create(nullptr, poly.run.t);
    EXPECT_EQ(poly.run.t->count, 0) << flag;
    EXPECT_EQ(poly.run.t->elements, nullptr) << flag;
    BezierCurve bezier(2);
    bezier.run.t->flag = flag;
    trans_curve_create(nullptr, bezier.run.t);
    EXPECT_EQ(bezier.run.t->count, 0) << flag;
  }
}

TEST(TransformLattice, SelectedVisiblePoints)
{
  for (int flag : {0, TF_PROP_EDIT}) {
    TestRun run;
    Object ob = {};
    Lattice lt = {}, edit = {};
    BPoint def[8] = {};
    // The three sizes give 2 * 2 * 2 = 8 points, which must match the length of def.
    edit.pntsu = edit.pntsv = edit.pntsw = 2;
    edit.def = def;
    // Only the edit copy has points; def of lt itself stays null. The conversion therefore has to
    // read through editlatt.
    lt.editlatt = &edit;
    ob.type = OB_LATTICE;
    ob.data = &lt;
    QVI_m4_identity(ob.obmat);
    def[2].f1 = 1;
    def[5].f1 = 1;
    // Point 5 is selected and hidden, point 6 merely hidden. That leaves point 2 as the single
    // selected visible point, and 8 - 2 = 6 visible points for proportional editing.
    def[5].hide = 1;
    def[6].hide = 1;
    def[2].vec[1] = 4.0f;
    run.t->obedit = &ob;
    run.t->flag = flag;
    trans_lattice_create(nullptr, run.t);
    ASSERT_EQ(run.t->count, flag ? 6 : 1) << "hidden points are never taken";
    int selected = 0;
    for (int i = 0; i < run.t->count; i++) {
      const TransData *td = &run.t->elements[i];
      if (td->flag & TDF_SELECTED) {
        selected++;
        EXPECT_EQ(td->loc, def[2].vec);
        EXPECT_FLOAT_EQ(td->center[1], 4.0f);
      }
      EXPECT_EQ(td->value, nullptr);
    }
    EXPECT_EQ(selected, 1);
  }
}

TEST(TransformMetaball, RadiusFlagChoosesValue)
{
  TestRun run;
  Object ob = {};
  MetaBall mb = {};
  ListBase elems = {};
  MetaElem a = {}, b = {}, c = {};
  a.flag = 0x1 | 0x10; /* selected, scales its radius */
  // The radius and s differ within each element and between the two, so value_init shows both
  // which field and which element was read.
  a.rad = 2.0f;
  a.s = 0.3f;
  a.expx = 1.0f;
  a.quat[0] = 1.0f;
  b.flag = 0x1;
  b.rad = 3.0f;
  b.s = 0.6f;
  // The list is linked by hand in the order a, b, c, and the elements of the run are expected in
  // that same order. c has no flags and so is unselected.
  a.next = &b;
  b.prev = &a;
  b.next = &c;
  c.prev = &b;
  elems.first = &a;
  elems.last = &c;
  mb.editelems = &elems;
  ob.type = OB_META;
  ob.data = &mb;
  QVI_m4_identity(ob.obmat);
  run.t->obedit = &ob;
  trans_mball_create(nullptr, run.t);
  ASSERT_EQ(run.t->count, 2) << "the unselected element is left out";
  const TransData *ta = &run.t->elements[0], *tb = &run.t->elements[1];
  EXPECT_EQ(ta->value, &a.rad);
  EXPECT_FLOAT_EQ(ta->value_init, 2.0f);
  EXPECT_EQ(tb->value, &b.s);
  EXPECT_FLOAT_EQ(tb->value_init, 0.6f);
  // The whole flag word is compared, so any extra bit set by the conversion fails the test too.
  EXPECT_EQ(ta->flag, 0x29);
  EXPECT_EQ(ta->loc, &a.x);
  ASSERT_NE(ta->extension, nullptr);
  EXPECT_EQ(ta->extension->size, &a.expx);
  EXPECT_EQ(ta->extension->quat, a.quat);
  // Rotation goes through the quaternion, so there is no Euler rotation to point at and rot stays
  // null.
  EXPECT_EQ(ta->extension->rot, nullptr);
  EXPECT_FLOAT_EQ(ta->extension->quat_init[0], 1.0f);

  // A second run over the same elements. Proportional editing adds the unselected c as the last
  // one, and its flag word must hold nothing beyond TDF_USEQUAT.
  TestRun prop;
  prop.t->obedit = &ob;
  prop.t->flag = TF_PROP_EDIT;
  trans_mball_create(nullptr, prop.t);
  ASSERT_EQ(prop.t->count, 3);
  EXPECT_EQ(prop.t->elements[2].flag, TDF_USEQUAT);
}

/* ---- Particle keys ---- */

/* Two hairs of three keys each, edited through their world copies; hair space is the hair's
 * global space moved by (point + 1) * 10 along X. */
struct ParticleEdit {
  TestRun run;
  Scene scene = {};
  Base base = {};
  Object ob = {};
  ParticleSystem psys = {};
  ParticleSettings part = {};
  ToolSettings toolsettings = {};
  // A short name for the particle part of toolsettings, not a copy: what a test writes here is
  // what the conversion reads through scene.toolsettings.
  ParticleEditSettings &settings = toolsettings.particle;
  PTCacheEdit edit = {};
  PTCacheEditPoint points[2] = {};
  PTCacheEditKey keys[2][3] = {};
  float co[2][3][3] = {};
  float times[2][3] = {};
  // The hooks are global. This copy is taken before the constructor body installs its own matrix
  // hook, so the destructor can put the old ones back and later tests are not affected.
  TransServiceHooks saved = TRANS_service_hooks;

  ParticleEdit()
  {
    std::strcpy(ob.id.name, "OBHair");
    std::strcpy(psys.name, "Hair");
    ob.mode = 0x20;
    base.object = &ob;
    scene.basact = &base;
    run.t->scene = &scene;
    for (int p = 0; p < 2; p++) {
      points[p].keys = keys[p];
      points[p].key_count = 3;
      for (int k = 0; k < 3; k++) {
        // Each hair stands straight along Z at 0, 1 and 2, with key times 0, 5 and 10. Keys hold
        // pointers into co and times, so a write through a key shows up in those arrays.
        co[p][k][2] = float(k);
        times[p][k] = float(k * 5);
        keys[p][k].position = co[p][k];
        keys[p][k].time = &times[p][k];
        keys[p][k].flag = EDIT_KEY_WORLD;
      }
    }
    edit.points = points;
    edit.point_count = 2;
    edit.system = &psys;
    /* The object's current hair system, edited without a cache. */
    part.type = PART_HAIR;
    psys.part = &part;
    psys.flag = PSYS_CURRENT;
    psys.edit = &edit;
    QVI_list_push_back(&ob.particlesystem, &psys);
    scene.toolsettings = &toolsettings;
    settings.edittype = PE_TYPE_PARTICLES;
    settings.selectmode = PE_SELECT_POINT;
    TRANS_service_hooks.particle_hair_to_global_matrix =
        [](Scene *, Object *, ParticleSystem *, int point, float r_mat[4][4]) {
          QVI_m4_identity(r_mat);
          // Hair 0 is moved by 10 and hair 1 by 20, so a key converted with the matrix of the
          // wrong hair ends up at a visibly wrong X.
          r_mat[3][0] = float(point + 1) * 10.0f;
        };
  }
  ~ParticleEdit()
  {
    TRANS_service_hooks = saved;
    // The drawing paths are allocated on edit by the update pass. Everything else the fixture
    // links together is a member and needs no freeing.
    QKE_particle_edit_paths_free(&edit);
  }
};

TEST(TransformParticles, KeysInGlobalSpaceAndBack)
{
  ParticleEdit pe;
  // The flag is added with |= because a plain assignment would drop EDIT_KEY_WORLD, and the key
  // would no longer be edited through its world copy.
  pe.keys[1][1].flag |= EDIT_KEY_SELECTED;
  TransInfo *t = pe.run.t;
  ASSERT_EQ(trans_particle_edit_exists(t, &pe.ob), 1);
  trans_particles_create(nullptr, t);
  ASSERT_EQ(t->count, 3) << "all keys of the one hair with a selected key";
  EXPECT_TRUE(pe.points[1].flag & 0x4);
  EXPECT_FALSE(pe.points[0].flag & 0x4);
  EXPECT_TRUE(pe.base.flag & 0x8);
  for (int k = 0; k < 3; k++) {
    const TransData *td = &t->elements[k];
    EXPECT_EQ(td->loc, pe.keys[1][k].world_position);
    // The key's own X is 0 and hair 1 is moved by (1 + 1) * 10, so the world copy is at 20.
    EXPECT_FLOAT_EQ(td->loc[0], 20.0f);
    EXPECT_FLOAT_EQ(td->center[2], float(k));
    EXPECT_EQ(td->object, &pe.ob);
    EXPECT_EQ((td->flag & TDF_SKIP) != 0, k != 1) << "unselected keys are skipped";
  }
  t->elements[1].loc[1] = 3.0f;
  // The edit was made to the world copy; flushing takes it back through the inverse of the hair
  // matrix. Y stays 3, and X returns from 20 to 0.
  trans_particles_flush(t);
  EXPECT_FLOAT_EQ(pe.co[1][1][1], 3.0f);
  EXPECT_FLOAT_EQ(pe.co[1][1][0], 0.0f) << "back in hair space";
  ASSERT_NE(pe.edit.paths, nullptr) << "the edit's update pass builds the drawing paths";
  const ParticleCacheKey *moved = pe.edit.paths[1];
  // The middle key has time 5 of 10, so the path passes it at half its steps. Y is compared
  // because the hair matrix does not change it.
  EXPECT_NEAR(moved[moved[0].steps / 2].co[1], 3.0f, 1e-4f) << "through the moved key";
  EXPECT_FALSE(pe.points[1].flag & EDIT_POINT_RECALC) << "and clears the flag";
}

TEST(TransformParticles, RootLockAndSelectionRules)
{
  struct Case {
    const char *what;
    int pset_flag;
    int psys_flag;
    int selectmode;
    int run_flag;
    int expected_count;
    short expected_root_lock;
  };
  // The lock is expected on element 0, the root, while element 1 stays free in each row that gives
  // elements. Proportional editing gives 2 * 3 = 6 elements although the second hair has no
  // selected key.
  const Case cases[] = {
      {"root locked", PE_KEEP_ROOT, 0, PE_SELECT_POINT, 0, 3, 7},
      {"global hair has no locked root", PE_KEEP_ROOT, PSYS_GLOBAL_HAIR, PE_SELECT_POINT, 0, 3, 0},
      {"root free", 0, 0, PE_SELECT_POINT, 0, 3, 0},
      {"path mode transforms nothing", 0, 0, PE_SELECT_PATH, 0, 0, 0},
      {"proportional takes every visible hair", 0, 0, PE_SELECT_POINT, TF_PROP_EDIT, 6, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ParticleEdit pe;
    pe.keys[0][2].flag |= EDIT_KEY_SELECTED;
    pe.settings.flag = short(c.pset_flag);
    pe.settings.selectmode = short(c.selectmode);
    // This assignment replaces the flags from the fixture, so PSYS_CURRENT has to be written again
    // to keep the system the object's current one.
    pe.psys.flag = PSYS_CURRENT | c.psys_flag;
    pe.run.t->flag = c.run_flag;
    trans_particles_create(nullptr, pe.run.t);
    ASSERT_EQ(pe.run.t->count, c.expected_count);
    // Path mode gives no elements, so there is nothing to index in that case.
    if (c.expected_count) {
      EXPECT_EQ(pe.run.t->elements[0].protectflag, c.expected_root_lock);
      EXPECT_EQ(pe.run.t->elements[1].protectflag, 0);
    }
  }
}

TEST(TransformParticles, BakeTimeKeepsNeighbourTimes)
{
  ParticleEdit pe;
  pe.keys[0][0].flag |= EDIT_KEY_SELECTED;
  pe.run.t->mode = TFM_BAKE_TIME;
  trans_particles_create(nullptr, pe.run.t);
  ASSERT_EQ(pe.run.t->count, 3);
  const TransData *e = pe.run.t->elements;
  for (int k = 0; k < 3; k++) {
    ASSERT_NE(e[k].extension, nullptr);
    EXPECT_EQ(e[k].value, &pe.times[0][k]);
    EXPECT_TRUE(e[k].flag & TDF_NO_EXT);
  }
  // In this mode the extension's pointers are used for the neighbours: size points at the previous
  // key's time and quat at the next one's. The first key has no previous and the last no next, so
  // those pointers are null.
  EXPECT_EQ(e[0].extension->size, nullptr);
  EXPECT_EQ(reinterpret_cast<float *>(e[0].extension->quat), &pe.times[0][1]);
  EXPECT_EQ(e[2].extension->size, &pe.times[0][1]);
  EXPECT_EQ(e[2].extension->quat, nullptr);
}

TEST(TransformParticles, WithoutHairSpaceNothingConverts)
{
  ParticleEdit pe;
  pe.keys[0][0].flag |= EDIT_KEY_SELECTED;
  TRANS_service_hooks.particle_hair_to_global_matrix = nullptr;
  // Standard error is captured just around the conversion that must report the problem.
  // GetCapturedStderr ends the capture, so later messages are printed as usual.
  testing::internal::CaptureStderr();
  trans_particles_create(nullptr, pe.run.t);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(pe.run.t->count, 0);
  EXPECT_NE(err.find("Hair"), std::string::npos) << err;

  /* Global hair needs no hair space. */
  pe.psys.flag = PSYS_CURRENT | PSYS_GLOBAL_HAIR;
  // The same run can be used again because the refused conversion left it without elements.
  trans_particles_create(nullptr, pe.run.t);
  EXPECT_EQ(pe.run.t->count, 3);
}

TEST(TransformParticles, ManipulatorCountsSelectedVisibleKeys)
{
  ParticleEdit pe;
  pe.keys[0][1].flag |= EDIT_KEY_SELECTED;
  pe.keys[0][1].world_position[0] = 4.0f;
  // Selected but hidden, so this key must not be counted.
  pe.keys[0][2].flag |= EDIT_KEY_SELECTED | EDIT_KEY_HIDDEN;
  pe.keys[1][0].flag = EDIT_KEY_SELECTED; /* no world copy: its own position */
  pe.co[1][0][1] = 6.0f;
  pe.keys[1][1].flag |= EDIT_KEY_SELECTED;
  // Visible point with two selected keys: the first at Y 6 and the second with a world copy that
  // is still all zero. Together with the key at X 4 that makes three.
  pe.points[1].flag = 0;
  EXPECT_EQ(trans_particle_edit_points_add(&pe.scene, &pe.ob), 3);
  // twcent receives the sum, not the mean: three keys add up to X 4 and Y 6, where a mean would be
  // about 1.33 and 2.
  EXPECT_FLOAT_EQ(pe.scene.twcent[0], 4.0f);
  EXPECT_FLOAT_EQ(pe.scene.twcent[1], 6.0f);
  pe.points[1].flag = EDIT_POINT_HIDDEN;
  // Positions are added to what twcent already holds, so it is cleared before the second count.
  pe.scene.twcent[0] = pe.scene.twcent[1] = 0.0f;
  EXPECT_EQ(trans_particle_edit_points_add(&pe.scene, &pe.ob), 1) << "a hidden point adds none";
}

} // namespace
