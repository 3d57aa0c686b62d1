/*
 * Checks sculpting below the level of window events: single tools, the symmetry passes, undo
 * records and the operators' exec callbacks. Tool tests open a stroke cache with cache_begin(),
 * run tool_pass() or one function on it and close it with cache_end(); the cache belongs to the
 * session shared by the whole test, so the two calls have to pair up. Stroke tests fill the
 * operator's stroke collection with dabs and run exec, then step through undo and compare vertex
 * positions exactly. Most use the small seven by seven vertex grid around the origin, while two
 * subclasses enlarge it to reach node cells and a split hierarchy.
 */
#include "sculpt_fixture.h"

#include "ED_screen.h"
#include "QKE_key.h"
#include "QKE_modifier.h"
#include "QKE_modifier_stack.h"
#include "RNA_access.h"

#include "key_types.h"
#include "modifier_types.h"
#include "object_types.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

using SculptTools = SculptFixture;

// Flat x, y, z triples in vertex order, meant for exact comparison before and after a stroke or an
// undo step.
static std::vector<float> positions(const Mesh *me)
{
  std::vector<float> out;
  for (int i = 0; i < me->totvert; i++) {
    out.insert(out.end(), me->mvert[i].co, me->mvert[i].co + 3);
  }
  return out;
}

TEST_F(SculptTools, VertexExactlyAtTheRadiusIsOutside)
{
  const float centre[3] = {0.0f, 0.0f, 0.0f};
  cache_begin(SCULPT_TOOL_DRAW, 1.0f, centre);
  tool_pass(1.0f);
  EXPECT_GT(vert(3, 3)->co[2], 0.0f) << "the centre rises";
  // vert(4, 3) sits at (1, 0, 0), at a distance of exactly 1.0, so this pins the comparison as
  // strictly less than the radius. With "less or equal" the vertex would count as inside.
  EXPECT_EQ(vert(4, 3)->co[2], 0.0f) << "one unit away, exactly at the radius";
  cache_end();
}

TEST_F(SculptTools, SmoothKeepsCornersAndAveragesBordersAlongTheBorder)
{
  // Raises one border vertex and the corner beside it by different amounts, so the means below
  // show which neighbours went in.
  vert(1, 0)->co[2] = 1.0f;
  vert(0, 0)->co[2] = 0.5f;
  const float centre[3] = {0.0f, 0.0f, 0.0f};
  // A radius of 100 takes in the whole grid, so no vertex is left out for its distance.
  cache_begin(SCULPT_TOOL_SMOOTH, 100.0f, centre);
  ASSERT_NE(ss->face_map, nullptr);
  float mean[3];
  sculpt_vertex_neighbor_mean(ss, mean, 0);
  EXPECT_FLOAT_EQ(mean[2], 0.5f) << "a corner is used by one face";
  sculpt_vertex_neighbor_mean(ss, mean, 1);
  /* Corners 0, 1 (twice) and 2; the inner vertex above it is not on the border. */
  EXPECT_FLOAT_EQ(mean[2], (0.5f + 1.0f + 1.0f + 0.0f) / 4.0f);
  tool_pass(1.0f);
  EXPECT_FLOAT_EQ(vert(0, 0)->co[2], 0.5f);
  // The mean for vertex 1 is 2.5 / 4 = 0.625, so smoothing draws it down from 1.0, while the
  // corner, whose mean is its own height, does not move.
  EXPECT_LT(vert(1, 0)->co[2], 1.0f);
  cache_end();
}

// With a radius of 2 the limit is 0.5. Adding stops there and a flipped stroke stops at -0.5, but
// BRUSH_DIR_IN has no such floor and goes on sinking.
TEST_F(SculptTools, LayerStopsAtAQuarterOfTheRadius)
{
  struct Row {
    const char *name;
    bool flip;
    bool subtract;
    float expect; /* NAN: keeps sinking below -radius/4 */
  };
  const Row rows[] = {
      {"add", false, false, 0.5f},
      {"flip", true, false, -0.5f},
      {"subtract", false, true, NAN},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Flattens what the previous row left. It has to come before cache_begin(), so that the stroke
    // starts from the flat shape.
    for (int i = 0; i < mesh()->totvert; i++) {
      mesh()->mvert[i].co[2] = 0.0f;
    }
    brush->flag = row.subtract ? BRUSH_DIR_IN : 0;
    brush->alpha = 1.0f;
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    SculptStrokeCache *cache = cache_begin(SCULPT_TOOL_LAYER, 2.0f, centre);
    cache->from_saved = 1;
    cache->flip = row.flip ? 1.0f : 0.0f;
    // Many more passes than it takes to reach the limit: a layer that merely added up would go far
    // beyond 0.5.
    for (int pass = 0; pass < 30; pass++) {
      tool_pass(sculpt_brush_strength(sd, cache));
    }
    // NAN compares unequal to everything, itself included, so the row is recognised with isnan and
    // checked only for having passed -0.5.
    if (std::isnan(row.expect)) {
      EXPECT_LT(vert(3, 3)->co[2], -0.5f);
    } else {
      EXPECT_FLOAT_EQ(vert(3, 3)->co[2], row.expect);
    }
    cache_end();
  }
}

TEST_F(SculptTools, MirrorClipSnapsForGoodAndLocksWin)
{
  const float centre[3] = {0.0f, 0.0f, 0.0f};
  SculptStrokeCache *cache = cache_begin(SCULPT_TOOL_DRAW, 1.0f, centre);
  cache->flag = 1;
  cache->clip_tolerance[0] = 0.001f;
  // x = 0.0005 lies within the tolerance of 0.001, so it snaps to 0 although the requested x is
  // 0.3. Only x is clipped here; y takes its new value of 2.
  float co[3] = {0.0005f, 1.0f, 1.0f};
  const float moved[3] = {0.3f, 2.0f, 2.0f};
  sculpt_clip_position(moved, ss, sd, co);
  EXPECT_EQ(co[0], 0.0f);
  EXPECT_EQ(co[1], 2.0f);
  // The second call starts from x = 0, which is still within the tolerance, so no later dab can
  // pull the vertex off the plane.
  sculpt_clip_position(moved, ss, sd, co);
  EXPECT_EQ(co[0], 0.0f) << "stays on the mirror plane";
  sd->flags = SCULPT_LOCK_X | SCULPT_LOCK_Z;
  // Same start and target as before, but with x and z locked. The lock is decided ahead of the
  // clipping, so x keeps 0.0005 instead of becoming 0, and only y moves.
  float locked[3] = {0.0005f, 1.0f, 1.0f};
  sculpt_clip_position(moved, ss, sd, locked);
  EXPECT_EQ(locked[0], 0.0005f) << "a locked axis is not even clipped";
  EXPECT_EQ(locked[2], 1.0f);
  EXPECT_EQ(locked[1], 2.0f);
  sd->flags = 0;
  cache_end();
}

TEST_F(SculptTools, ClayWithNegativeStrengthMovesOnlyWhatIsAboveTheRaisedPlane)
{
  // At (-1, 0, -3) the vertex is about 3.16 from the centre, inside the radius of 3.5. It
  // therefore stays put because of the plane and not because it is out of reach.
  vert(2, 3)->co[2] = -3.0f;
  brush->flag = BRUSH_DIR_IN;
  brush->alpha = 1.0f;
  const float centre[3] = {0.0f, 0.0f, 0.0f};
  SculptStrokeCache *cache = cache_begin(SCULPT_TOOL_CLAY, 3.5f, centre);
  // BRUSH_DIR_IN makes the strength negative, so the centre vertex goes down.
  tool_pass(sculpt_brush_strength(sd, cache));
  EXPECT_EQ(vert(2, 3)->co[2], -3.0f) << "below the plane lowered by the strength";
  EXPECT_LT(vert(3, 3)->co[2], 0.0f);
  cache_end();
}

TEST_F(SculptTools, FlattenCentreIsTheMeanOfTheFilledSlots)
{
  // Only vert(5, 5), at (2, 2, 0), lies within 0.5 of this centre, so the expected mean is that
  // vertex itself. Slots left empty must not count as points at the origin.
  const float centre[3] = {2.0f, 2.0f, 0.0f};
  SculptStrokeCache *cache = cache_begin(SCULPT_TOOL_FLATTEN, 0.5f, centre);
  (void)cache;
  PBVHTreeNode **nodes = nullptr;
  int count = 0;
  // With a null search callback no node is filtered out, so the flatten centre sees every leaf.
  QVI_pbvh_gather_nodes(ss->pbvh, nullptr, nullptr, &nodes, &count);
  float c[3];
  sculpt_flatten_center(ss, nodes, count, c);
  MEM_free_block(nodes);
  EXPECT_FLOAT_EQ(c[0], 2.0f) << "one vertex inside: not pulled toward the origin";
  EXPECT_FLOAT_EQ(c[1], 2.0f);
  cache_end();
}

TEST_F(SculptTools, FixedMappingWithAStillPointerGivesEqualFactors)
{
  const float centre[3] = {0.0f, 0.0f, 0.0f};
  SculptStrokeCache *cache = cache_begin(SCULPT_TOOL_DRAW, 2.0f, centre);
  ss->tex_cache_size = 4;
  ss->tex_cache = static_cast<unsigned int *>(MEM_alloc_block_zeroed(16 * 4, "tex"));
  // Sixteen different values, 0 to 240 in steps of 16, so reading a different texel gives a
  // different factor.
  for (int i = 0; i < 16; i++) {
    ss->tex_cache[i] = unsigned(i * 16);
  }
  cache->gl_mats = MEM_calloc_struct<ViewGLMatrices>("sculpt bglMats");
  // Elements 0, 5, 10 and 15 are the diagonal, so both matrices become the identity.
  for (int i = 0; i < 4; i++) {
    cache->gl_mats->modelview[i * 5] = cache->gl_mats->projection[i * 5] = 1.0;
  }
  // With identity matrices and a viewport of 100 by 100, the origin projects to (50, 50), which is
  // the anchor set below.
  cache->gl_mats->viewport[2] = cache->gl_mats->viewport[3] = 100;
  cache->radius_px = 20;
  cache->texture_anchor[0] = cache->texture_anchor[1] = 50.0f;
  // Projects to (65, 40), which is 15 and 10 pixels from the anchor and so inside the 20 pixel
  // radius.
  const float p[3] = {0.3f, -0.2f, 0.0f};
  const float first = sculpt_texture_falloff(p, ss, brush, 0.5f);
  // Nothing changed between the two calls, so equal results mean the lookup carries no state from
  // one to the next.
  const float again = sculpt_texture_falloff(p, ss, brush, 0.5f);
  EXPECT_EQ(first, again);
  // The mirror image of p, at (35, 60): equally far from the centre, so the falloff is the same
  // and only the texel can make a difference.
  const float q[3] = {-0.3f, 0.2f, 0.0f};
  EXPECT_NE(sculpt_texture_falloff(q, ss, brush, 0.5f), first) << "the texture shows";
  cache_end();
}

/* A brush of no pixels (a small size under light pressure, or an anchored stroke's first dab)
 * divides the distance from the pointer by zero: a vertex right under it must still read a
 * texel of the cache. */
TEST_F(SculptTools, FixedMappingWithABrushOfNoPixelsReadsInsideTheCache)
{
  const float centre[3] = {0.0f, 0.0f, 0.0f};
  SculptStrokeCache *cache = cache_begin(SCULPT_TOOL_DRAW, 2.0f, centre);
  ss->tex_cache_size = 4;
  ss->tex_cache = static_cast<unsigned int *>(MEM_alloc_block_zeroed(16 * 4, "tex"));
  for (int i = 0; i < 16; i++) {
    // All texels are full, so whichever one is read leaves the plain falloff unchanged. The test
    // asks only that the read stays inside the cache, not which texel it picks.
    ss->tex_cache[i] = 255;
  }
  cache->gl_mats = MEM_calloc_struct<ViewGLMatrices>("sculpt bglMats");
  for (int i = 0; i < 4; i++) {
    cache->gl_mats->modelview[i * 5] = cache->gl_mats->projection[i * 5] = 1.0;
  }
  cache->gl_mats->viewport[2] = cache->gl_mats->viewport[3] = 100;
  // The centre projects exactly onto the anchor, so the division is 0 / 0, which gives NaN and not
  // merely a large number.
  cache->radius_px = 0;
  cache->texture_anchor[0] = cache->texture_anchor[1] = 50.0f; /* where the centre projects */
  EXPECT_EQ(sculpt_texture_falloff(centre, ss, brush, 0.0f),
            QKE_brush_falloff(brush, 0.0f, cache->radius))
      << "a full texel";
  cache_end();
}

TEST_F(SculptTools, StrengthByTool)
{
  const float centre[3] = {0.0f, 0.0f, 0.0f};
  SculptStrokeCache *cache = cache_begin(SCULPT_TOOL_DRAW, 1.0f, centre);
  // Alpha enters squared: 0.5 gives 0.25 for draw. In the second row BRUSH_DIR_IN and flip each
  // reverse the sign and cancel out. Pinch gets half, 0.125, negated by flip, and clay is negated
  // by its direction alone.
  brush->alpha = 0.5f;
  struct Row {
    int tool;
    short flag;
    float flip;
    float expect;
  } rows[] = {
      {SCULPT_TOOL_DRAW, 0, 0.0f, 0.25f},
      {SCULPT_TOOL_DRAW, BRUSH_DIR_IN, 1.0f, 0.25f},
      {SCULPT_TOOL_SMOOTH, BRUSH_DIR_IN, 1.0f, 1.0f},
      {SCULPT_TOOL_PINCH, 0, 1.0f, -0.125f},
      {SCULPT_TOOL_GRAB, 0, 0.0f, 1.0f},
      {SCULPT_TOOL_CLAY, BRUSH_DIR_IN, 0.0f, -0.25f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.tool);
    brush->sculpt_tool = char(row.tool);
    brush->flag = row.flag;
    cache->flip = row.flip;
    EXPECT_FLOAT_EQ(sculpt_brush_strength(sd, cache), row.expect);
  }
  cache_end();
}

/* ---- Stroke step ---- */

class SculptStep : public SculptFixture
{
protected:
  /* Replays dabs at (location, mouse) through the brush stroke's exec. */
  int replay(const std::vector<std::array<float, 5>> &dabs, const float initial_mouse[2] = nullptr)
  {
    wmOperator *o = op("SCULPT_OT_brush_stroke");
    const float one[3] = {1.0f, 1.0f, 1.0f};
    RNA_float_set_array(o->ptr, "scale", one);
    // Left unset unless given; the anchored test needs it because its radius is measured from
    // there.
    if (initial_mouse) {
      RNA_float_set_array(o->ptr, "initial_mouse", initial_mouse);
    }
    for (const auto &d : dabs) {
      PointerRNA item;
      RNA_collection_add(o->ptr, "stroke", &item);
      // The five floats are the location's x, y, z followed by the pointer's x, y, which is why
      // mouse starts at offset 3.
      RNA_float_set_array(&item, "location", d.data());
      RNA_float_set_array(&item, "mouse", d.data() + 3);
      RNA_float_set(&item, "pressure", 1.0f);
    }
    return exec(o);
  }
};

// Bit 0 of a pass index mirrors x, bit 1 y and bit 2 z. A pass runs when its bits are all among
// the enabled axes: X and Z together give 0, 1, 4 and 5, while 2, 3, 6 and 7 need y and are
// skipped.
TEST_F(SculptStep, SymmetryPassesByAxes)
{
  struct Row {
    int flags;
    std::vector<int> passes;
  } rows[] = {{SCULPT_SYMM_X, {0, 1}},
              {SCULPT_SYMM_X | SCULPT_SYMM_Y, {0, 1, 2, 3}},
              {SCULPT_SYMM_X | SCULPT_SYMM_Z, {0, 1, 4, 5}},
              {SCULPT_SYMM_Y | SCULPT_SYMM_Z, {0, 2, 4, 6}},
              {7, {0, 1, 2, 3, 4, 5, 6, 7}}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.flags);
    sd->flags = row.flags;
    // No component is zero and all three differ, so a missing or misplaced sign change shows on
    // its axis.
    const float location[3] = {1.0f, 2.0f, 3.0f};
    SculptStrokeCache *cache = cache_begin(SCULPT_TOOL_GRAB, 1.0f, location);
    sculpt_symmetry_passes(sd, ss);
    for (int i = 0; i < 8; i++) {
      const bool ran = std::find(row.passes.begin(), row.passes.end(), i) != row.passes.end();
      // The grab tool stores a sphere centre for each pass, which serves here as a record of the
      // passes that ran. The entries of skipped passes keep the zeros of the new cache, so each
      // row needs a cache of its own.
      const float *p = cache->grab_pass_location[i];
      if (!ran) {
        EXPECT_EQ(p[0], 0.0f) << i;
        continue;
      }
      EXPECT_EQ(p[0], (i & 1) ? -1.0f : 1.0f) << i;
      EXPECT_EQ(p[1], (i & 2) ? -2.0f : 2.0f) << i;
      EXPECT_EQ(p[2], (i & 4) ? -3.0f : 3.0f) << i;
    }
    /* A later dab elsewhere: each mirrored pass keeps its first sphere. */
    float first[8][3];
    std::memcpy(first, cache->grab_pass_location, sizeof(first));
    cache->dab_location[0] = 9.0f;
    sculpt_symmetry_passes(sd, ss);
    EXPECT_EQ(std::memcmp(first, cache->grab_pass_location, sizeof(first)), 0);
    // The cache is left describing the last pass. Its location is the one stored by the first dab,
    // so the x of 9 set above must not appear.
    EXPECT_EQ(cache->pass_mirror, row.passes.back());
    EXPECT_EQ(cache->pass_location[0], first[row.passes.back()][0]);
    cache_end();
  }
  sd->flags = 0;
}

TEST_F(SculptStep, AnchoredStrokeReappliesFromTheStartShape)
{
  brush->flag = BRUSH_ANCHORED;
  brush->sculpt_tool = SCULPT_TOOL_DRAW;
  brush->alpha = 1.0f;
  // The radius is the pointer's distance from this start: (3, 4) and (4, 3) are both 5 pixels
  // away, so the dabs have the same radius although the pointer moves.
  const float start[2] = {0.0f, 0.0f};
  ASSERT_EQ(replay({{0, 0, 0, 3, 4}}, start), OPERATOR_FINISHED);
  const float once = vert(3, 3)->co[2];
  EXPECT_GT(once, 0.0f);
  // Back to the flat grid, so that the three dab stroke can be measured against the height of the
  // single one.
  ED_paint_undo_step(C, SCULPT_UNDO_KIND, 1);
  ASSERT_EQ(vert(3, 3)->co[2], 0.0f);
  ASSERT_EQ(replay({{0, 0, 0, 3, 4}, {0, 0, 0, 3, 4}, {0, 0, 0, 4, 3}}, start), OPERATOR_FINISHED);
  // Each anchored dab replaces the one before it. Dabs that built on each other would end higher
  // than a single one.
  EXPECT_FLOAT_EQ(vert(3, 3)->co[2], once) << "the same radius three times: one dab's shape";
}

TEST_F(SculptStep, RakeTurnsOnlyAfterMoreThanTenPixels)
{
  brush->flag = BRUSH_RAKE;
  const float origin[3] = {0.0f, 0.0f, 0.0f};
  SculptStrokeCache *cache = cache_begin(SCULPT_TOOL_DRAW, 1.0f, origin);
  wmOperator *o = op("SCULPT_OT_brush_stroke");
  // Feeds one stroke item to the cache update without running a tool, so only the pointer
  // bookkeeping is exercised.
  auto dab = [&](float x, float y) {
    PointerRNA item;
    RNA_collection_add(o->ptr, "stroke", &item);
    const float mouse[2] = {x, y};
    RNA_float_set_array(&item, "mouse", mouse);
    RNA_float_set(&item, "pressure", 1.0f);
    sculpt_cache_step_update(C, &item, sd, ss);
    // Without this each call would count as the first dab of a stroke, and there would be no
    // earlier pointer position to measure from.
    cache->first_dab = 0;
  };
  dab(0, 0);
  // The distance from (0, 0) to (6, 8) is exactly 10, which is not enough to turn.
  dab(6, 8);
  EXPECT_EQ(cache->tex_rotation, 0.0f) << "10 pixels";
  // The skipped dab did not move the reference point. From (0, 0) this one is 11 pixels away and
  // turns the brush; from (6, 8) it would be only about 9.4 and would not.
  dab(11, 0);
  EXPECT_FLOAT_EQ(cache->tex_rotation, float(M_PI + M_PI_2)) << "the stroke direction, turned";
  cache_end();
}

TEST_F(SculptStep, MultiresBeforeAnotherModifierSculptsTheMeshAndRedrawsAll)
{
  ModifierData *multires = QKE_modifier_create(MODIFIER_TYPE_MULTIRES);
  reinterpret_cast<MultiresModifierData *>(multires)->sculptlvl = 1;
  ModifierData *mirror = QKE_modifier_create(MODIFIER_TYPE_MIRROR);
  QVI_list_push_back(&ob->modifiers, multires);
  // As the last modifier, the multires is the one sculpted. Adding the mirror behind it makes the
  // same call return null.
  EXPECT_EQ(sculpt_active_multires(ob), reinterpret_cast<MultiresModifierData *>(multires));
  QVI_list_push_back(&ob->modifiers, mirror);
  EXPECT_EQ(sculpt_active_multires(ob), nullptr);
  EXPECT_EQ(sculpt_has_other_modifiers(scene, ob), 1);
  ARegion region{};
  CTX_set_region(C, &region);
  sculpt_flush_and_redraw(C);
  EXPECT_EQ(region.do_draw, RGN_DRAW_FULL);
  EXPECT_TRUE(ob->recalc & OB_RECALC_DATA);
  // The region lives on this function's stack, so the context must let go of it before the test
  // returns.
  CTX_set_region(C, nullptr);
  QVI_list_unlink(&ob->modifiers, mirror);
  QVI_list_unlink(&ob->modifiers, multires);
  QKE_modifier_destroy(mirror);
  QKE_modifier_destroy(multires);
}

/* ---- Undo ---- */

using SculptUndo = SculptStep;

TEST_F(SculptUndo, SymmetryPassesOverOneNodeMakeOneRecord)
{
  sd->flags = SCULPT_SYMM_X | SCULPT_SYMM_Y;
  brush->sculpt_tool = SCULPT_TOOL_DRAW;
  // With a radius of 1.5 the four mirrored dabs around the origin overlap and all touch the same
  // leaf. A record per pass would save vertices that an earlier pass had already moved.
  const float at[3] = {0.5f, 0.5f, 0.0f};
  cache_begin(SCULPT_TOOL_DRAW, 1.5f, at);
  sculpt_symmetry_passes(sd, ss);
  int leaves = 0;
  QVI_pbvh_walk_nodes(
      ss->pbvh, nullptr, nullptr, [](PBVHTreeNode *, void *n) { ++*static_cast<int *>(n); },
      &leaves);
  EXPECT_EQ(leaves, 1) << "the fixture's grid is one leaf";
  EXPECT_EQ(undo_record_count(), 1);
  cache_end();
  sd->flags = 0;
}

TEST_F(SculptUndo, UndoRedoSwapsExactlyAndForeignRecordsAreIgnored)
{
  brush->alpha = 1.0f;
  const std::vector<float> before = positions(mesh());
  // Two dabs in one exec make one undo step, so the single undo below takes back both.
  ASSERT_EQ(replay({{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}}), OPERATOR_FINISHED);
  const std::vector<float> sculpted = positions(mesh());
  ASSERT_NE(sculpted, before);
  ED_paint_undo_step(C, SCULPT_UNDO_KIND, 1);
  EXPECT_EQ(positions(mesh()), before);
  ED_paint_undo_step(C, SCULPT_UNDO_KIND, -1);
  EXPECT_EQ(positions(mesh()), sculpted);

  // Records find their object by its name. After the rename none matches, and the undo leaves the
  // mesh as it is.
  std::strcpy(ob->id.name, "OBRenamed");
  ED_paint_undo_step(C, SCULPT_UNDO_KIND, 1);
  EXPECT_EQ(positions(mesh()), sculpted) << "records of another name";
}

/* With another modifier the derived mesh is rebuilt between the dabs of an interactive stroke,
 * clearing the object's caches. */
TEST_F(SculptUndo, CachesClearedDuringAStrokeKeepItsRecordsAndUndoRestoresTheStart)
{
  const std::vector<float> before = positions(mesh());
  const float at[3] = {0.5f, 0.5f, 0.0f};
  cache_begin(SCULPT_TOOL_DRAW, 1.5f, at);
  sculpt_symmetry_passes(sd, ss);
  // Clearing the caches drops the hierarchy while the stroke cache is still open; the refresh
  // after it builds a new one.
  QKE_mesh_caches_clear(ob);
  sculpt_refresh_mesh_arrays(scene, ob, 0);
  ASSERT_NE(ss->pbvh, nullptr);
  sculpt_symmetry_passes(sd, ss);
  // The leaf of the rebuilt hierarchy must be recognised as already saved. A second record would
  // hold the shape after the first pass, and undo could then bring back that shape instead of the
  // start.
  EXPECT_EQ(undo_record_count(), 1) << "the one leaf saved once";
  cache_end();
  ASSERT_NE(positions(mesh()), before);
  ED_paint_undo_step(C, SCULPT_UNDO_KIND, 1);
  EXPECT_EQ(positions(mesh()), before);
  QKE_mesh_caches_clear(ob);
  EXPECT_EQ(ss->pbvh, nullptr) << "between strokes the hierarchy goes with the caches";
}

TEST_F(SculptUndo, ChangedVertexCountMakesRecordsInapplicable)
{
  brush->alpha = 1.0f;
  ASSERT_EQ(replay({{0, 0, 0, 0, 0}}), OPERATOR_FINISHED);
  ListBase *records = ED_paint_undo_tile_list(SCULPT_UNDO_KIND);
  ASSERT_NE(records, nullptr);
  auto *rec = static_cast<SculptUndoNode *>(records->first);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->no, nullptr) << "normals are dropped at the stroke's end";
  // The record now claims 50 vertices while the mesh has 49, so it must be passed over instead of
  // being written to the mesh.
  rec->mesh_vertex_count += 1;
  const std::vector<float> sculpted = positions(mesh());
  ED_paint_undo_step(C, SCULPT_UNDO_KIND, 1);
  EXPECT_EQ(positions(mesh()), sculpted);
}

TEST_F(SculptUndo, StepNamesByTool)
{
  // Indexed by the tool number. Both ends of the range, 0 and 8, have no name of their own and get
  // the general one.
  const char *names[] = {"Sculpting",   "Draw Brush",    "Smooth Brush",
                         "Pinch Brush", "Inflate Brush", "Grab Brush",
                         "Layer Brush", "Flatten Brush", "Sculpting"};
  for (int tool = 0; tool <= 8; tool++) {
    brush->sculpt_tool = char(tool);
    EXPECT_STREQ(sculpt_undo_step_name(sd), names[tool]) << tool;
  }
}

/* ---- Operators ---- */

using SculptOps = SculptStep;

TEST_F(SculptOps, UnlockedShapeKeyCancelsTheStroke)
{
  Key *key = QKE_key_create_for_id(&mesh()->id);
  ASSERT_NE(key, nullptr);
  // The mesh now has a key, but OB_SHAPE_LOCK is not set on the object; this is what exec refuses.
  // It reports an error instead of cancelling silently.
  mesh()->key = key;
  wmOperator *o = op("SCULPT_OT_brush_stroke");
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  auto *report = static_cast<Report *>(reports.list.last);
  ASSERT_NE(report, nullptr);
  EXPECT_STREQ(report->message, "Shape key sculpting requires a locked shape.");
  EXPECT_EQ(report->type, RPT_ERROR);
}

TEST_F(SculptOps, PersistentBaseResetFinishesWithoutASession)
{
  // Twelve bytes are one float[3], enough to see the base freed and its pointer cleared.
  ss->layer_base = static_cast<float(*)[3]>(MEM_alloc_block(12, "base"));
  EXPECT_EQ(exec(op("SCULPT_OT_set_persistent_base")), OPERATOR_FINISHED);
  EXPECT_EQ(ss->layer_base, nullptr);
  // From here on ss points to a released session and must not be used. The operator has to check
  // ob->sculpt for null and still finish.
  QKE_object_release_sculpt_session(ob);
  ASSERT_EQ(ob->sculpt, nullptr);
  EXPECT_EQ(exec(op("SCULPT_OT_set_persistent_base")), OPERATOR_FINISHED);
}

TEST_F(SculptOps, DifferingMultiresLevelsTagARecalculationBothWays)
{
  ModifierData *md = QKE_modifier_create(MODIFIER_TYPE_MULTIRES);
  auto *mmd = reinterpret_cast<MultiresModifierData *>(md);
  mmd->sculptlvl = 2;
  mmd->lvl = 1;
  QVI_list_push_back(&ob->modifiers, md);
  // The fixture is already in sculpt mode, so the first toggle leaves it and the second enters it
  // again.
  for (int leaving = 1; leaving >= 0; leaving--) {
    SCOPED_TRACE(leaving ? "leaving" : "entering");
    // Cleared in each round, so the tag found below was set by this toggle and not by the one
    // before.
    ob->recalc = 0;
    EXPECT_EQ(exec(op("SCULPT_OT_sculptmode_toggle")), OPERATOR_FINISHED);
    EXPECT_TRUE(ob->recalc & OB_RECALC_DATA);
    EXPECT_EQ((ob->mode & OB_MODE_SCULPT) != 0, !leaving);
  }
  // The second toggle built a new session, which is released before the modifier it was made with
  // is destroyed.
  QKE_object_release_sculpt_session(ob);
  QVI_list_unlink(&ob->modifiers, md);
  QKE_modifier_destroy(md);
}

TEST_F(SculptOps, RegisteredInOrderWithTheirFlags)
{
  struct Row {
    const char *idname;
    const char *ui_name;
    int flag;
  } rows[] = {
      {"SCULPT_OT_radial_control", "Sculpt Radial Control", 7},
      {"SCULPT_OT_brush_stroke", "Sculpt Mode", 5},
      {"SCULPT_OT_sculptmode_toggle", "Sculpt Mode", 3},
      {"SCULPT_OT_set_persistent_base", "Set Persistent Base", 1},
  };
  for (const Row &row : rows) {
    wmOperatorType *ot = WM_operatortype_lookup_silent(row.idname);
    // Stops before ot is read when a name is not registered. The flags are compared as a whole, so
    // an operator that gains or loses one needs its row changed too.
    ASSERT_NE(ot, nullptr) << row.idname;
    EXPECT_STREQ(ot->ui_name, row.ui_name);
    EXPECT_EQ(ot->flag, row.flag) << row.idname;
  }
}

/* A grid large enough for a node's vertices to be split into cells that a pass skips. */
class SculptLargeGrid : public SculptFixture
{
protected:
  // 40 quads a side give 41 * 41 = 1681 vertices.
  int grid_quads() const override { return 40; }
  // Counts vertices near the centre that did or did not leave z = 0. Distance is taken in the
  // plane only, so a raised vertex still counts. The factor 0.81 is 0.9 squared: the outer tenth
  // of the radius is left out, where the falloff may be too weak to show.
  int inside_count(const float centre[3], float radius, bool moved)
  {
    int n = 0;
    for (int i = 0; i < mesh()->totvert; i++) {
      const float *co = mesh()->mvert[i].co;
      const float dx = co[0] - centre[0], dy = co[1] - centre[1];
      if (dx * dx + dy * dy < radius * radius * 0.81f && (co[2] != 0.0f) == moved) {
        n++;
      }
    }
    return n;
  }
};

TEST_F(SculptLargeGrid, PassesReachEveryVertexInsideAlsoAfterOthersMovedIt)
{
  brush->alpha = 1.0f;
  const float a[3] = {5.0f, 5.0f, 0.0f};
  SculptStrokeCache *cache = cache_begin(SCULPT_TOOL_PINCH, 8.0f, a);
  tool_pass(1.0f);
  /* Vertices from up to 8 units away now crowd around a: a small draw there must reach all. */
  brush->sculpt_tool = SCULPT_TOOL_DRAW;
  // An even unit grid has only 5 vertices within 0.9 * 1.5 = 1.35 of a vertex, so the count above
  // 8 below proves that the pinch really brought others in.
  cache->radius = 1.5f;
  tool_pass(1.0f);
  EXPECT_GT(inside_count(a, 1.5f, true), 8);
  EXPECT_EQ(inside_count(a, 1.5f, false), 0);
  const float b[3] = {-9.0f, 3.0f, 0.0f};
  // Continues the same stroke at another place. b is about 14.1 from a, beyond the 8 + 6 of the
  // two radii, so this pass meets an area the earlier ones never touched.
  std::memcpy(cache->pass_location, b, sizeof(b));
  cache->radius = 6.0f;
  tool_pass(1.0f);
  // Within 0.9 * 6 = 5.4 of a vertex an even unit grid has 97 vertices, so 80 is a lower bound
  // with some margin.
  EXPECT_GT(inside_count(b, 6.0f, true), 80);
  EXPECT_EQ(inside_count(b, 6.0f, false), 0);
  cache_end();
}

/* A grid of more faces than one leaf takes: two leaves, the vertices on their cut owned by the
 * first and used by faces of both. */
class SculptSplitTree : public SculptFixture
{
protected:
  // 101 quads a side make 10201 faces.
  int grid_quads() const override { return 101; }
};

/* A dab on a vertex that the first leaf owns moves the second leaf's faces too: that leaf's box
 * holds the vertex where it went, and its normals and draw buffers are due. */
TEST_F(SculptSplitTree, ALeafFollowsTheVerticesItSharesWithTheMover)
{
  // A root and two children, so nodes[2] is the second leaf.
  ASSERT_GE(ss->pbvh->totnode, 3);
  PBVHTreeNode *second = &ss->pbvh->nodes[2];
  ASSERT_TRUE(second->flag & PBVH_LEAF);
  ASSERT_GT(second->face_verts, 0);
  // A leaf lists the vertices it owns first and those it only uses after them, so the entry at
  // uniq_verts is the first one owned by another leaf.
  const int shared = second->vert_indices[second->uniq_verts];
  const float *co = mesh()->mvert[shared].co;
  // A copy is needed because co points into the mesh and changes with the dab.
  const float at[3] = {co[0], co[1], co[2]};
  // Drops all update flags, so those found after the dab were set by it.
  second->flag = PBVH_LEAF;
  // With a radius of 0.5 on a unit grid, the dab moves this one vertex and no other.
  cache_begin(SCULPT_TOOL_DRAW, 0.5f, at);
  tool_pass(1.0f);
  ASSERT_GT(co[2], 0.0f) << "the dab raised the shared vertex";
  EXPECT_TRUE(second->flag & PBVH_UPDATE_NORMALS);
  EXPECT_TRUE(second->flag & PBVH_UPDATE_DRAW_BUFFERS);
  // The dab only flags the boxes; they are recomputed here, from the leaves up to the root.
  QVI_pbvh_refresh_flagged(ss->pbvh, PBVH_UPDATE_BB, nullptr);
  float min[3], max[3];
  QVI_pbvh_node_box(second, min, max);
  EXPECT_GE(max[2], co[2]);
  QVI_pbvh_node_box(&ss->pbvh->nodes[0], min, max);
  EXPECT_GE(max[2], co[2]) << "the root's box above it too";
  cache_end();
}

TEST_F(SculptOps, RadialControlWritesTheBrush)
{
  struct Row {
    int mode;
    float value;
  } rows[] = {{0, 42.7f}, {1, 0.3f}, {2, 90.0f}};
  // Each mode writes its own brush setting: 0 the size, 1 the alpha and 2 the texture rotation.
  // All three run before the checks, so a mode that overwrote another's setting would be noticed.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.mode);
    wmOperator *o = op("SCULPT_OT_radial_control");
    RNA_enum_set(o->ptr, "mode", row.mode);
    RNA_float_set(o->ptr, "new_value", row.value);
    EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  }
  EXPECT_EQ(brush->size, 42) << "truncated";
  EXPECT_FLOAT_EQ(brush->alpha, 0.3f);
  EXPECT_NEAR(brush->mtex.rot, float(M_PI_2), 1e-6f) << "degrees in";
}

/* A script's radial control may set any size; the next stroke's texture cache side is twice it
 * as far as an int holds. */
TEST_F(SculptOps, TextureCacheSideOfRadialControlSizes)
{
  struct Row {
    float value;
    // 42 doubles to 84. 1073741760 is the largest float below 2^30, and its double, 2147483520,
    // still fits an int. 3.0e9 is already beyond the int range, so the side stops at 2147483647
    // instead of wrapping round.
    int side;
  } rows[] = {{42.0f, 84}, {1073741760.0f, 2147483520}, {3.0e9f, 2147483647}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.value);
    wmOperator *o = op("SCULPT_OT_radial_control");
    RNA_enum_set(o->ptr, "mode", 0);
    RNA_float_set(o->ptr, "new_value", row.value);
    ASSERT_EQ(exec(o), OPERATOR_FINISHED);
    sculpt_refresh_texcache(sd, ss);
    EXPECT_EQ(ss->tex_cache_size, row.side);
    // Only the side is worked out when there is no texture, so even the largest row allocates
    // nothing.
    EXPECT_EQ(ss->tex_cache, nullptr) << "the brush has no texture";
  }
}
