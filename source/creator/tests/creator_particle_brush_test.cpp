/* Particle edit mode's brush strokes and the "Mirror" operator, run through the window manager on
 * the real 3D-view projection and view rays. */
#include "particle_view_fixture.h"

#include "EM_editmesh.h"
#include "QKE_global.h"
#include "QKE_mesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_particle_emitter.h"
#include "QVI_math_matrix.h"
#include "WM_event_types.h"

#include "event_codes.h"

#include "mesh_types.h"

#include <array>
#include <cmath>

namespace {

using Mouse = std::array<float, 2>;

// Sets the undo limit for one scope. The member initialiser reads the old value before the
// constructor body overwrites it, and the destructor writes it back, so the global preference does
// not leak into later tests.
struct UndoSteps {
  short saved = QKE_userdef.undosteps;
  explicit UndoSteps(short n) { QKE_userdef.undosteps = n; }
  ~UndoSteps() { QKE_userdef.undosteps = saved; }
};

/* Mouse at world (x, y). */
Mouse at(float x, float y)
{
  // The view puts the world origin at region pixel (128, 128) with one pixel to a unit, so at(25,
  // 5) is pixel (153, 133). Brush sizes in pixels can therefore be compared with world distances.
  return {128.0f + x, 128.0f + y};
}

/* Runs a brush stroke through the given region positions. */
int stroke(bContext *C, const std::vector<Mouse> &mice, bool flip = false)
{
  // Fills the operator's "stroke" collection, one item per position and in the given order, and
  // executes it without any events. The same flip value goes into every item. The result is the
  // operator's return value.
  return run(C, "PARTICLE_OT_brush_edit", [&](PointerRNA *ptr) {
    for (const Mouse &m : mice) {
      PointerRNA item;
      RNA_collection_add(ptr, "stroke", &item);
      RNA_float_set_array(&item, "mouse", m.data());
      RNA_boolean_set(&item, "flip", flip);
    }
  });
}

// The type doubles as the index into the brush array, so it must name a real brush; tests that
// want no brush write -1 to brushtype themselves. The settings live in the given HairEdit, so a
// new one needs this call again.
void use_brush(HairEdit &h, int type, short size, float strength)
{
  ParticleEditSettings &pset = h.ts.particle;
  pset.brushtype = short(type);
  pset.brush[type].size = size;
  pset.brush[type].strength = strength;
}

// Count is the number of hairs asked for at one position. The strength of 0.5 is a filler that the
// tests of adding do not look at.
void use_add_brush(HairEdit &h, short size, short count)
{
  use_brush(h, PE_BRUSH_ADD, size, 0.5f);
  h.ts.particle.brush[PE_BRUSH_ADD].count = count;
}

/* Swaps the hair system's emitter for two mirrored quads, x from 10 to 40 on either side and y
 * from -20 to 20, as both the stored mesh and the evaluated one; hairs are grown with five keys
 * one unit apart along the face normal. */
struct MirroredEmitter {
  // The HairEdit must outlive this object, which the tests get by declaring it first. Its mesh
  // borrows the storage of the two vectors below, so they must not grow once the constructor has
  // handed out their pointers.
  HairEdit &h;
  std::vector<MVert> verts;
  std::vector<MFace> faces;

  // Built before use(h) in the tests, so that the edit data is set up on the mirrored mesh and not
  // on the one HairEdit came with.
  explicit MirroredEmitter(HairEdit &hair) : h(hair)
  {
    // Vertices 0 to 3 get negative x and 4 to 7 positive x in the same corner order, so vertex i
    // and vertex i + 4 mirror each other: 0 is (-10, -20) and 4 is (10, -20). The strip between x
    // -10 and 10 has no face.
    for (const float x : {-1.0f, 1.0f}) {
      for (const std::array<float, 2> c : {std::array<float, 2>{10, -20}, {10, 20}, {40, 20},
                                          {40, -20}}) {
        MVert v{};
        v.co[0] = x * c[0];
        v.co[1] = c[1];
        v.no[2] = 32767;
        verts.push_back(v);
      }
    }
    // Mirroring turns the winding round, so the second quad lists its corners the other way: 0 3 2
    // 1 on the left, 5 6 7 4 on the right. Both then run clockwise seen from +z, and the corners
    // of partner faces do not match by position in the list.
    faces.push_back(MFace{0, 3, 2, 1, 0, 0, 0});
    faces.push_back(MFace{5, 6, 7, 4, 0, 0, 0});
    h.me.mvert = verts.data();
    h.me.totvert = int(verts.size());
    h.me.mface = faces.data();
    h.me.totface = int(faces.size());
    DerivedMesh *dm = CDDM_new(int(verts.size()), 0, int(faces.size()));
    std::copy(verts.begin(), verts.end(), dm->vertArray(dm));
    std::copy(faces.begin(), faces.end(), dm->faceArray(dm));
    dm->topologyUnchanged = 1; /* the stored mesh as it is: faces map one to one */
    /* The particle modifier's mesh carries the undeformed positions the mirror pairs hairs by. */
    auto *orco = static_cast<float(*)[3]>(DM_vert_layer_add(dm, CDOrco, CD_ZEROED, nullptr));
    // The layer starts as the plain vertex positions and is then transformed in place below, so
    // the copy has to come first.
    for (size_t v = 0; v < verts.size(); v++) {
      std::copy(verts[v].co, verts[v].co + 3, orco[v]);
    }
    h.me.texflag |= ME_TEXSPACE_AUTO;
    QKE_mesh_orco_transform(&h.me, orco, int(verts.size()), 0);
    // The modifier holds a single evaluated mesh. The old one is released before its pointer is
    // overwritten, and the new one stays with the modifier: the destructor below does not release
    // it.
    h.psmd.dm->release(h.psmd.dm);
    h.psmd.dm = dm;
    h.part.lifetime = 100.0f;
    h.part.timetweak = 1.0f;
    h.part.normfac = 1.0f;
    // New hairs get keys 0 to 4, which is why the tests read key 4 as the tip.
    h.ts.particle.totaddkey = 5;
    /* As mesh editing's start-up installs it. */
    PE_hooks.mirror_faces_x = ED_mesh_mirror_faces;
  }
  // Takes back what the constructor lent out. The vectors die with this object while the HairEdit
  // lives on, so the mesh must not keep pointers into them; the hook and the mirror data are
  // global and would otherwise carry over into the next test.
  ~MirroredEmitter()
  {
    PE_hooks.mirror_faces_x = nullptr;
    ED_mesh_mirror_end();
    h.me.mvert = nullptr;
    h.me.mface = nullptr;
  }
  /* World position of key k of hair p. */
  std::array<float, 3> world(int p, int k)
  {
    // Keys are stored in the space of their own hair, so the matrix is built for hair p from its
    // place on the evaluated mesh. Comparing stored coordinates of two hairs directly would say
    // nothing about where they are in the world.
    float mat[4][4], co[3];
    QKE_particle_hair_to_world_matrix(&h.ob, h.psmd.dm, h.part.from, &h.psys.particles[p], mat);
    QVI_m4_transform_point_to(co, mat, h.co(p, k));
    return {co[0], co[1], co[2]};
  }
};

TEST_F(ParticleView, CombWeightsFallOffWithTheStrengthsExponent)
{
  struct Case {
    float strength, exponent;
  };
  // Each strength is paired with the exponent expected from it. The distance is the square root of
  // 116, about 10.77, so the linear weight is 1 - 10.77 / 40 = 0.731. Strength 0.5 moves the key 4
  // * 0.731 = 2.92 units, and strength 0.25 moves it 4 * 0.731^5.5, about 0.71.
  for (const Case c : {Case{0.5f, 1.0f}, Case{0.25f, 5.5f}}) {
    SCOPED_TRACE(c.strength);
    HairEdit h({{10, 0, 0}}, 2);
    use(h);
    use_brush(h, PE_BRUSH_COMB, 40, c.strength);
    ASSERT_EQ(stroke(C, {at(0, 0), at(0, 4)}), OPERATOR_FINISHED);
    /* The key is 10 pixels across and 4 below the second mouse position. */
    const float w = std::pow(1.0f - std::sqrt(116.0f) / 40.0f, c.exponent);
    // Both keys stand on the same pixel, as the hair rises along the view direction, so they get
    // the same weight.
    for (int k = 0; k < 2; k++) {
      EXPECT_NEAR(h.co(0, k)[1], 4.0f * w, 1e-4f) << "key " << k;
      EXPECT_FLOAT_EQ(h.co(0, k)[0], 10.0f);
    }
    EXPECT_TRUE(wm_notifier_is_queued(&wm, 0x051A0000u, &h.ob));
  }
}

TEST_F(ParticleView, ADraggedStrokeRecordsItsElementsUntilAButtonEndsIt)
{
  HairEdit h({{0, 0, 0}}, 2);
  use(h);
  use_brush(h, PE_BRUSH_COMB, 30, 0.5f);
  // The operator is created by hand so that single events can be fed to its callbacks and its
  // state inspected in between; stroke() would run it in one go.
  wmOperator *op = wm_operator_instance_create(&wm, WM_operatortype_lookup_silent(
                                                        "PARTICLE_OT_brush_edit"),
                                               nullptr, nullptr);
  ASSERT_NE(op, nullptr);
  auto event = [](int kind, Mouse m, int state, bool shift = false) {
    wmEvent ev{};
    ev.kind = short(kind);
    ev.state = short(state);
    ev.win_x = short(m[0]);
    ev.win_y = short(m[1]);
    ev.shift_key = shift ? 1 : 0;
    return ev;
  };
  // Reads the recorded stroke back out of the operator's properties as pairs of position and flip.
  // The positions can be compared exactly because events carry whole pixels.
  auto elements = [&] {
    std::vector<std::pair<Mouse, bool>> out;
    CollectionIterator iter;
    RNA_collection_begin(op->ptr, "stroke", &iter);
    for (; iter.valid; RNA_property_collection_advance(&iter)) {
      Mouse m;
      RNA_float_get_array(&iter.ptr, "mouse", m.data());
      out.emplace_back(m, RNA_boolean_get(&iter.ptr, "flip") != 0);
    }
    RNA_property_collection_finish(&iter);
    return out;
  };
  wmEvent ev = event(LEFTMOUSE, at(0, 0), WM_EVENT_PRESS);
  ASSERT_EQ(op->type->on_invoke(C, op, &ev), OPERATOR_RUNNING_MODAL);
  ASSERT_NE(op->customdata, nullptr);
  // Shift is held during this move alone, so it has to show up as flip on the second element and
  // leave the first one unflipped.
  ev = event(MOUSEMOVE, at(3, 0), WM_EVENT_NOTHING, true);
  EXPECT_EQ(op->type->on_modal(C, op, &ev), OPERATOR_RUNNING_MODAL);
  ev = event(TIMER, at(9, 0), WM_EVENT_NOTHING);
  EXPECT_EQ(op->type->on_modal(C, op, &ev), OPERATOR_RUNNING_MODAL) << "other events pass by";
  EXPECT_EQ(elements(), (std::vector<std::pair<Mouse, bool>>{{at(0, 0), false},
                                                             {at(3, 0), true}}));
  // The mouse moved 3 pixels and ended 3 pixels from the key, so the weight is 1 - 3 / 30 = 0.9
  // and the key moves 2.7.
  EXPECT_NEAR(h.co(0, 1)[0], 3.0f * (1.0f - 3.0f / 30.0f), 1e-4f) << "combed by the move";
  // The stroke began with the left button, yet a press of the right one ends it as well, and its
  // state in customdata is gone afterwards.
  ev = event(RIGHTMOUSE, at(3, 0), WM_EVENT_PRESS);
  EXPECT_EQ(op->type->on_modal(C, op, &ev), OPERATOR_FINISHED);
  EXPECT_EQ(op->customdata, nullptr);
  WM_operator_release(op);
}

TEST_F(ParticleView, KeepRootHoldsRootsExceptOnGlobalHair)
{
  for (const bool global : {false, true}) {
    SCOPED_TRACE(global ? "global hair" : "hair space");
    HairEdit h({{0, 0, 0}}, 3);
    if (global) {
      h.psys.flag |= PSYS_GLOBAL_HAIR;
    }
    use(h);
    use_brush(h, PE_BRUSH_COMB, 30, 0.5f);
    h.ts.particle.flag = PE_KEEP_ROOT;
    stroke(C, {at(0, 0), at(5, 0)});
    // One comparison serves both cases: the root has moved exactly when the hair is global,
    // although the flag to keep it is set both times.
    EXPECT_EQ(h.co(0, 0)[0] != 0.0f, global) << "the root";
    EXPECT_GT(h.co(0, 2)[0], 0.0f) << "the tip";
    EXPECT_EQ(h.ts.particle.flag, PE_KEEP_ROOT) << "the setting comes back";
  }
}

TEST_F(ParticleView, FlipInvertsTheLengthBrush)
{
  struct Case {
    short invert;
    bool flip;
    float growth;
  };
  // Invert and flip cancel out: the brush lengthens when they agree and shortens when they differ.
  // One dab at strength 0.5 changes the length by 1 percent.
  const Case cases[] = {{0, false, 1.01f}, {0, true, 0.99f}, {1, false, 0.99f}, {1, true, 1.01f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "invert " << c.invert << " flip " << c.flip);
    HairEdit h({{0, 0, 0}}, 3);
    use(h);
    use_brush(h, PE_BRUSH_LENGTH, 10, 0.5f);
    h.ts.particle.brush[PE_BRUSH_LENGTH].invert = c.invert;
    stroke(C, {at(0, 0)}, c.flip);
    EXPECT_NEAR(h.co(0, 1)[2], c.growth, 1e-5f);
    // The keys start at heights 1 and 2 and the segments scale alike, so the tip ends at 2.02 or
    // 1.98.
    EXPECT_NEAR(h.co(0, 2)[2], 2.0f * c.growth, 1e-5f);
  }
}

TEST_F(ParticleView, WeightAndSmoothBrushesShapeTheHitKeys)
{
  HairEdit h({{0, 0, 0}}, 3);
  use(h);
  use_brush(h, PE_BRUSH_WEIGHT, 10, 0.7f);
  stroke(C, {at(0, 0)});
  EXPECT_FLOAT_EQ(h.psys.particles[0].hair[0].weight, 0.0f) << "the root keeps its weight";
  EXPECT_FLOAT_EQ(h.psys.particles[0].hair[1].weight, 0.7f);
  EXPECT_FLOAT_EQ(h.psys.particles[0].hair[2].weight, 0.7f);

  /* A bent hair: segments (0, 0, 1) and (2, 0, 1) average to (1, 0, 1). */
  h.co(0, 2)[0] = 2.0f;
  h.co(0, 1)[0] = 0.0f;
  use_brush(h, PE_BRUSH_SMOOTH, 10, 0.5f);
  stroke(C, {at(0, 0)});
  // Strength 0.5 takes the first segment half the way to the average, from (0, 0, 1) to (0.5, 0,
  // 1), and the key follows from the fixed root.
  EXPECT_NEAR(h.co(0, 1)[0], 0.5f, 1e-5f);
}

TEST_F(ParticleView, PuffRaisesHairsTowardsTheEmitterNormal)
{
  for (const bool flip : {false, true}) {
    SCOPED_TRACE(flip ? "deflating" : "puffing");
    HairEdit h({{0, 0, 0}}, 3);
    // The hair is laid flat along x before the edit data is made, so rising towards the normal
    // shows up as x turning into z.
    for (int k = 0; k < 3; k++) {
      h.co(0, k)[0] = float(k);
      h.co(0, k)[2] = 0.0f;
    }
    use(h);
    use_brush(h, PE_BRUSH_PUFF, 10, 0.5f);
    stroke(C, {at(0, 0)}, flip);
    /* At the root the step is 0.025 of the way to root + length along the normal. */
    const float s = flip ? -0.025f : 0.025f;
    // Key 1 goes from (1, 0, 0) towards (0, 0, 1) and lands at (0.975, 0, 0.025); key 2, twice as
    // far from the root, goes to (1.95, 0, 0.05). Flipped, the same step leads away, to (1.025, 0,
    // -0.025).
    EXPECT_NEAR(h.co(0, 1)[0], 1.0f - s, 1e-5f);
    EXPECT_NEAR(h.co(0, 1)[2], s, 1e-5f);
    EXPECT_NEAR(h.co(0, 2)[0], 2.0f - 2.0f * s, 1e-5f);
    EXPECT_NEAR(h.co(0, 2)[2], 2.0f * s, 1e-5f);
    EXPECT_FLOAT_EQ(h.co(0, 0)[0], 0.0f);
  }
}

TEST_F(ParticleView, StrokesAndTheRadialControlNeedAnActiveBrush)
{
  HairEdit h({{0, 0, 0}}, 2);
  use(h);
  h.ts.particle.brushtype = -1;
  EXPECT_EQ(stroke(C, {at(0, 0)}), OPERATOR_CANCELLED);
  // Mode 0 sets the size and mode 1 the strength of the active brush.
  auto radial = [&](int mode, float value) {
    return run(C, "PARTICLE_OT_brush_radial_control", [&](PointerRNA *ptr) {
      RNA_enum_set(ptr, "mode", mode);
      RNA_float_set(ptr, "new_value", value);
    });
  };
  EXPECT_EQ(radial(0, 30.0f), OPERATOR_CANCELLED);

  use_brush(h, PE_BRUSH_COMB, 20, 0.5f);
  EXPECT_EQ(radial(0, 37.8f), OPERATOR_FINISHED);
  // The size is a whole number and the fraction is cut off, so 37.8 becomes 37 and not 38.
  EXPECT_EQ(h.ts.particle.brush[PE_BRUSH_COMB].size, 37);
  EXPECT_EQ(radial(1, 0.25f), OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(h.ts.particle.brush[PE_BRUSH_COMB].strength, 0.25f);
  EXPECT_EQ(h.ts.particle.brush[PE_BRUSH_COMB].size, 37);
  EXPECT_TRUE(wm_notifier_is_queued(&wm, 0x02000000u, nullptr));
}

TEST_F(ParticleView, TheAddBrushWaitsForMoreThanItsStep)
{
  struct Case {
    std::vector<Mouse> mice;
    int added;
  };
  const Case cases[] = {
      {{at(25, 0), at(30, 0)}, 1},            /* exactly the step */
      {{at(25, 0), at(30, 0), at(31, 0)}, 2}, /* then one more than the step from the last add */
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.added);
    HairEdit h({{0, 0, 0}}, 2);
    MirroredEmitter e(h);
    use(h);
    use_add_brush(h, 10, 1);
    h.ts.particle.brush[PE_BRUSH_ADD].step = 5;
    stroke(C, c.mice);
    // The hair from the HairEdit counts as one, and the first position adds at once. At 30 the
    // mouse is 5 from the last add, not more than the step. At 31 it is 6 away, although just 1
    // from the position before, so the distance runs from the last add.
    EXPECT_EQ(h.psys.totpart, 1 + c.added);
    EXPECT_EQ(h.psys.edit->point_count, 1 + c.added);
  }
}

TEST_F(ParticleView, AddingOneHairPlacesItUnderTheMouseAndUndoTakesItBack)
{
  // Declared first so that it is destroyed last, and set before the stroke so that there is room
  // for the undo steps taken below.
  UndoSteps limit(32);
  HairEdit h({{0, 0, 0}}, 2);
  MirroredEmitter e(h);
  use(h);
  use_add_brush(h, 10, 1);
  stroke(C, {at(25, 5)});
  ASSERT_EQ(h.psys.totpart, 2);
  const std::array<float, 3> root = e.world(1, 0), tip = e.world(1, 4);
  EXPECT_NEAR(root[0], 25.0f, 1e-3f);
  EXPECT_NEAR(root[1], 5.0f, 1e-3f);
  EXPECT_NEAR(root[2], 0.0f, 1e-3f);
  EXPECT_GT(std::fabs(tip[2] - root[2]), 1.0f) << "grown off the emitter";
  EXPECT_EQ(h.psys.particles[1].totkey, 5);
  // Edit keys point at the coordinates inside the hair keys. Adding a hair changes the particle
  // array, so the pointers have to be right for the new hair too; a stale one would let later
  // edits miss the hair.
  EXPECT_EQ(h.psys.edit->points[1].keys[4].position, h.co(1, 4));

  /* A miss adds nothing. */
  stroke(C, {at(0, 60)});
  EXPECT_EQ(h.psys.totpart, 2);

  // Records the state with two hairs, so that one step back is the state before the stroke and one
  // step forward is this one again.
  PE_undo_add(&h.scene, "Brush Edit");
  PE_undo_back(&h.scene);
  ASSERT_EQ(h.psys.totpart, 1);
  EXPECT_EQ(h.psys.edit->point_count, 1);
  EXPECT_EQ(h.psys.edit->points[0].keys[1].position, h.co(0, 1));
  PE_undo_forward(&h.scene);
  ASSERT_EQ(h.psys.totpart, 2);
  EXPECT_EQ(h.psys.edit->points[1].key_count, 5);
  EXPECT_NEAR(e.world(1, 0)[0], 25.0f, 1e-3f);
  // The step holds a copy of the keys, so the tip comes back exactly and no tolerance is needed.
  EXPECT_EQ(e.world(1, 4), tip);
}

TEST_F(ParticleView, TheSameSeedAndMouseGiveTheSameHairs)
{
  std::vector<std::array<float, 3>> roots[2];
  for (auto &r : roots) {
    HairEdit h({{0, 0, 0}}, 2);
    MirroredEmitter e(h);
    use(h);
    use_add_brush(h, 8, 6);
    stroke(C, {at(25, 0)});
    // Starts at 1 to leave out the hair that was there before the stroke.
    for (int p = 1; p < h.psys.totpart; p++) {
      r.push_back(e.world(p, 0));
      EXPECT_LE(std::hypot(r.back()[0] - 25.0f, r.back()[1]), 8.0f) << "within the brush";
    }
  }
  // Two empty lists would be equal as well, so there must be some hairs to compare. Fewer than the
  // six asked for is accepted.
  ASSERT_GT(roots[0].size(), 1u);
  EXPECT_EQ(roots[0], roots[1]);
}

TEST_F(ParticleView, CutsRemoveOrShortenTheHairsTheyCross)
{
  /* A hair lying along x from world 0 to 30. */
  auto lying = [](HairEdit &h) {
    for (int k = 0; k < 4; k++) {
      h.co(0, k)[0] = 10.0f * float(k);
      h.co(0, k)[2] = 0.0f;
    }
  };
  {
    SCOPED_TRACE("around the root");
    HairEdit h({{0, 0, 0}, {0, 50, 0}}, 4);
    lying(h);
    use(h);
    // The cut tests the brush against the cached paths, so they must exist before the stroke.
    ASSERT_NE(h.psys.edit->paths, nullptr);
    use_brush(h, PE_BRUSH_CUT, 4, 1.0f);
    stroke(C, {at(1, 1)});
    // The mouse is about 1.4 pixels from the root, inside the radius of 4, so the whole hair goes
    // and the survivor moves down to index 0.
    ASSERT_EQ(h.psys.totpart, 1);
    EXPECT_FLOAT_EQ(h.co(0, 0)[1], 50.0f) << "the other hair stays";
  }
  {
    SCOPED_TRACE("across the first segment");
    HairEdit h({{0, 0, 0}}, 4);
    lying(h);
    use(h);
    use_brush(h, PE_BRUSH_CUT, 4, 1.0f);
    stroke(C, {at(5, 3)}); /* enters the path 2.35 from the root */
    ASSERT_EQ(h.psys.totpart, 1);
    // The circle around (5, 3) with radius 4 meets the hair at 5 - sqrt(16 - 9) = 2.35. The
    // shortened hair keeps its number of keys, spread over the length that is left.
    EXPECT_EQ(h.psys.particles[0].totkey, 4);
    EXPECT_GT(h.co(0, 3)[0], 0.5f);
    EXPECT_LT(h.co(0, 3)[0], 5.0f) << "the tip now ends near the cut";
    EXPECT_FLOAT_EQ(h.psys.particles[0].hair[3].time, 100.0f) << "key times stay";
  }
  {
    SCOPED_TRACE("behind the emitter");
    HairEdit h({{0, 0, 0}}, 4);
    lying(h);
    use(h);
    v3d.flag |= V3D_ZBUF_SELECT;
    // Depth 0 is the nearest value, so everything in the view lies behind it. The two cuts below
    // are the ones that removed and shortened the hair above, and here they change nothing.
    std::fill(depth_values.begin(), depth_values.end(), 0.0f);
    use_brush(h, PE_BRUSH_CUT, 4, 1.0f);
    stroke(C, {at(1, 1)});
    stroke(C, {at(5, 3)});
    EXPECT_EQ(h.psys.totpart, 1);
    EXPECT_FLOAT_EQ(h.co(0, 3)[0], 30.0f);
    // The view and its depth values belong to the fixture and not to this block, so they are put
    // back for the next one.
    v3d.flag &= ~V3D_ZBUF_SELECT;
    std::fill(depth_values.begin(), depth_values.end(), 1.0f);
  }
  {
    SCOPED_TRACE("missing it");
    HairEdit h({{0, 0, 0}}, 4);
    lying(h);
    use(h);
    use_brush(h, PE_BRUSH_CUT, 4, 1.0f);
    // The path runs along y 0, 10 pixels from the mouse and beyond the radius of 4.
    stroke(C, {at(15, 10)});
    EXPECT_FLOAT_EQ(h.co(0, 3)[0], 30.0f);
  }
}

TEST_F(ParticleView, AddedHairsGetMirrorTwinsAndMirrorMakesTwinsOnce)
{
  HairEdit h({{0, 0, 0}}, 2);
  MirroredEmitter e(h);
  h.me.editflag |= ME_EDIT_MIRROR_X;
  use(h);
  use_add_brush(h, 10, 1);
  stroke(C, {at(-25, 5)});
  ASSERT_EQ(h.psys.totpart, 3) << "the hair and its twin";
  for (int k : {0, 4}) {
    const std::array<float, 3> a = e.world(1, k), b = e.world(2, k);
    EXPECT_NEAR(b[0], -a[0], 1e-3f) << "key " << k;
    EXPECT_NEAR(b[1], a[1], 1e-3f);
    EXPECT_NEAR(b[2], a[2], 1e-3f);
  }
  // The tag marks hairs while twins are being made; one left behind would make a later operation
  // take the hair for a new one.
  for (int p = 0; p < 3; p++) {
    EXPECT_FALSE(h.psys.edit->points[p].flag & EDIT_POINT_TAGGED);
  }

  /* Without mirror editing a new hair comes alone; "Mirror" then makes its twin once. */
  h.me.editflag = 0;
  stroke(C, {at(-20, -10)});
  ASSERT_EQ(h.psys.totpart, 4);
  for (int p = 0; p < 4; p++) {
    for (int k = 0; k < h.psys.edit->points[p].key_count; k++) {
      h.psys.edit->points[p].keys[k].flag |= EDIT_KEY_SELECTED;
    }
  }
  h.psys.edit->points[0].flag |= EDIT_POINT_HIDDEN; /* the hair on no face */
  EXPECT_EQ(run(C, "PARTICLE_OT_mirror", [](PointerRNA *) {}), OPERATOR_FINISHED);
  // Hairs 1 and 2 are already partners and hair 0 is hidden, so hair 3 alone gets a twin, at index
  // 4.
  ASSERT_EQ(h.psys.totpart, 5);
  EXPECT_NEAR(e.world(4, 0)[0], 20.0f, 1e-3f);
  EXPECT_NEAR(e.world(4, 0)[1], -10.0f, 1e-3f);
  EXPECT_EQ(h.psys.edit->points[4].keys[0].position, h.co(4, 0));
  EXPECT_TRUE(wm_notifier_is_queued(&wm, 0x05190000u, &h.ob));

  // The offset is in hair space; the comparison below is in world space, where the twin's tip has
  // to show the opposite x.
  h.co(3, 4)[0] += 1.0f; /* moved, the twin follows the second time */
  run(C, "PARTICLE_OT_mirror", [](PointerRNA *) {});
  EXPECT_EQ(h.psys.totpart, 5) << "every selected hair has a partner now";
  const std::array<float, 3> a = e.world(3, 4), b = e.world(4, 4);
  EXPECT_NEAR(b[0], -a[0], 1e-3f);
  EXPECT_NEAR(b[1], a[1], 1e-3f);
}

}  // namespace
