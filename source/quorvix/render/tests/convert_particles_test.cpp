/* Particle system conversion from hand-made particles, children and path caches. */
#include "particle_fixture.h"

#include <climits>

#include "halo.h"

namespace {

using ParticleConvertTest = ParticleFixture;

/* Drawn as dots in the viewport, rendered as halos. */
const short ren_as_halo = PART_DRAW_DOT;

// A return value of 1 means the system was dealt with, not that something was made. None of the
// counts can be negative, so a sum of zero proves that each is zero.
TEST_F(ParticleConvertTest, SystemsDrawnAsNothingObjectsOrGroupsAreHandledWithoutGeometry)
{
  add_parents(3, [](int i) { return i; });
  for (short ren_as : {PART_DRAW_NOT, PART_DRAW_OB, PART_DRAW_GR}) {
    part->ren_as = ren_as;
    EXPECT_EQ(convert(), 1) << ren_as;
    EXPECT_EQ(obr->totstrand + obr->totface + obr->tothalo + obr->totvert, 0) << ren_as;
  }
}

TEST_F(ParticleConvertTest, SystemsThatCannotRenderReturnZero)
{
  add_parents(2, [](int i) { return i; });
  // Paths are supplied so that the system would otherwise have strands to make, which leaves the
  // mode and the flag as the only reasons for returning 0.
  give_paths(4);
  psmd->modifier.mode = 0x01; /* viewport only */
  EXPECT_EQ(convert(), 0);
  // Rendering is switched on again first, so that the second refusal is due to PSYS_DISABLED
  // alone.
  psmd->modifier.mode = MOD_MODE_REALTIME | MOD_MODE_RENDER;
  psys->flag |= PSYS_DISABLED;
  EXPECT_EQ(convert(), 0);
  psys->flag &= ~PSYS_DISABLED;
  EXPECT_EQ(obr->totstrand, 0);
  EXPECT_EQ(obr->strand_buffer, nullptr);
}

TEST_F(ParticleConvertTest, DisplayPercentageCutsChildrenOnlyOutsideRenders)
{
  add_parents(1, [](int) { return 0; });
  add_children(100, [](int) { return 0; });
  give_paths(4);
  // Half of the 100 children are kept outside a render, 100 * 50 / 100 = 50; in a render the
  // percentage is ignored and all 100 are converted.
  part->disp = 50;
  QKE_globals.rendering = 0;
  ASSERT_EQ(convert(), 1);
  /* The parent is not drawn: it has children and `parent` is off. */
  EXPECT_EQ(obr->totstrand, 50);
  // The drawing mark must not stay on the system once the conversion has returned.
  EXPECT_EQ(psys->flag & PSYS_DRAWING, 0);

  // A fresh render object is used because strands are added to what it already holds: the same one
  // would end with 150.
  ObjectRen *second = rdb_new_object(re, ob, nullptr, 0, 1, 1);
  QKE_globals.rendering = 1;
  ASSERT_EQ(render_particles_init(re, second, psys, 0), 1);
  EXPECT_EQ(second->totstrand, 100);
}

/* Caches shorter than the particle counts (or counts without their children) convert only what
 * is there. */
TEST_F(ParticleConvertTest, PathsPastTheCachesAndChildrenWithoutAnArrayAreSkipped)
{
  add_parents(3, [](int) { return 0; });
  give_paths(4);
  paths.resize(2);
  // Hands the shortened list to the system, which now has three particles but only two cached
  // paths.
  link_paths();
  QKE_globals.rendering = 1;
  ASSERT_EQ(convert(), 1);
  EXPECT_EQ(obr->totstrand, 2);

  ObjectRen *second = rdb_new_object(re, ob, nullptr, 0, 1, 1);
  psys->totchild = 5; /* no child array */
  // A nonzero child count would normally hide the parents, so they are asked for explicitly; the
  // result is again the two parents that have a path.
  part->draw |= PART_DRAW_PARENT;
  ASSERT_EQ(render_particles_init(re, second, psys, 0), 1);
  EXPECT_EQ(second->totstrand, 2);
}

TEST_F(ParticleConvertTest, HairPathOfRenderStepThreeHasAtMostNineVerticesParamByLength)
{
  add_parents(2, [](int i) { return i; });
  // Step 3 allows 2^3 + 1 = 9 vertices. The first path has 12 keys and is cut to 9, while the
  // second has 3 and keeps them all.
  part->ren_step = 3;
  /* Keys spaced unevenly: the parameter follows the length, not the key number. */
  std::vector<std::array<float, 3>> long_path;
  float y = 0.0f;
  for (int k = 0; k < 12; k++) {
    long_path.push_back({0.0f, y, -5.0f});
    y += (k < 4) ? 0.3f : 0.1f;
  }
  paths = {make_path(long_path), make_path({{0, 0, -5}, {0, 1, -5}, {0, 3, -5}})};
  link_paths();
  ASSERT_EQ(convert(), 1);
  ASSERT_EQ(obr->totstrand, 2);
  const RenderStrand *first = findOrAddStrand(obr, 0);
  ASSERT_EQ(first->totvert, 9);
  EXPECT_FLOAT_EQ(first->verts[0].param, -1.0f);
  EXPECT_FLOAT_EQ(first->verts[8].param, 1.0f);
  /* Keys 0..8 span 4 x 0.3 + 4 x 0.1 = 1.6; key 4 lies 1.2 along. */
  EXPECT_NEAR(first->verts[4].param, 2.0f * 1.2f / 1.6f - 1.0f, 1e-5f);
  const RenderStrand *second = findOrAddStrand(obr, 1);
  EXPECT_EQ(second->totvert, 3);
  // The strands share one vertex array, the second starting right behind the nine vertices of the
  // first.
  EXPECT_EQ(second->verts, first->verts + 9);
  // The second path is 3 long and its middle key lies 1 along it, so the parameter is 2 * 1/3 - 1
  // = -1/3.
  EXPECT_NEAR(second->verts[1].param, 2.0f / 3.0f - 1.0f, 1e-6f);
  // The buffer counts the room set aside, nine vertices for each strand, not the 12 that are
  // filled.
  EXPECT_EQ(obr->strand_buffer->totvert, 2 * 9);
}

TEST_F(ParticleConvertTest, RenderStepsPastTheWidthOfTheCountAreClamped)
{
  add_parents(1, [](int) { return 0; });
  paths = {make_path({{0, 0, -5}, {0, 1, -5}, {0, 2, -5}, {0, 3, -5}})};
  link_paths();
  // A negative step counts as 0 and gives 2^0 + 1 = 2 vertices. From 31 on, the power of two no
  // longer fits an int, so the step has to be limited before shifting; the strand then takes all
  // four cached keys.
  for (const short step : {short(-3), short(31), short(32), short(1000)}) {
    SCOPED_TRACE(step);
    part->ren_step = step;
    // Replaces the fixture's render object, because convert() works on that member and the strand
    // count must start at zero.
    obr = rdb_new_object(re, ob, nullptr, 0, 1, int(ob->lay));
    ASSERT_EQ(convert(), 1);
    ASSERT_EQ(obr->totstrand, 1);
    EXPECT_EQ(findOrAddStrand(obr, 0)->totvert, step < 0 ? 2 : 4) << "every cached key";
  }
}

TEST_F(ParticleConvertTest, StrandBufferTakesSettingsOfMaterialAndSession)
{
  add_parents(1, [](int) { return 0; });
  give_paths(2);
  re->win_width = 320;
  re->win_height = 240;
  re->win_mat[0][0] = 3.0f;
  part->adapt_angle = 60;
  part->flag = PART_HAIR_BSPLINE;
  ma->strand_min = 1.5f;
  ma->mode |= 0x40000000;
  struct Case {
    float widthfade, expect;
  };
  // Zero stays zero, 1.5 becomes 0.5 and 0.5 becomes 2. Zero comes up a second time at the end to
  // show that nothing is carried over from the case before.
  for (const Case &c : {Case{0.0f, 0.0f}, Case{1.5f, 0.5f}, Case{0.5f, 2.0f}, Case{0.0f, 0.0f}}) {
    ma->strand_widthfade = c.widthfade;
    ObjectRen *o = rdb_new_object(re, ob, nullptr, 0, 1, 1);
    ASSERT_EQ(render_particles_init(re, o, psys, 0), 1);
    const StrandBuffer *sb = o->strand_buffer;
    ASSERT_NE(sb, nullptr);
    EXPECT_FLOAT_EQ(sb->width_fade, c.expect) << c.widthfade;
    // An exact comparison: one bit comes from the particle flag, the other from the material mode,
    // and no further bit may be set.
    EXPECT_EQ(sb->flag, R_STRAND_BSPLINE | R_STRAND_WORLD_UNITS);
    EXPECT_EQ(sb->window_width, 320);
    EXPECT_FLOAT_EQ(sb->window_matrix[0][0], 3.0f);
    EXPECT_EQ(sb->subdiv_depth, 2);
    // The angle of 60 degrees is stored as its cosine, 0.5.
    EXPECT_NEAR(sb->adapt_cos, 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(sb->min_width, 1.5f);
    EXPECT_EQ(sb->ma, ma);
  }
}

TEST_F(ParticleConvertTest, ChildrenGroupIntoBoundRunsOnlyWhileTheirFaceRises)
{
  // One run is kept per face, as a half-open range of children. Child 0 fills run 1 as [0, 1),
  // child 1 opens run 3, and children 2 and 3 extend it to [1, 4). Runs 0 and 2 stay empty.
  const std::vector<int> faces = {1, 3, 2, 3};
  add_parents(1, [](int) { return 0; });
  add_children(int(faces.size()), [&](int i) { return faces[size_t(i)]; });
  give_paths(2);
  ASSERT_EQ(convert(), 1);
  const StrandBuffer *sb = obr->strand_buffer;
  ASSERT_EQ(sb->totbounds, 4);
  EXPECT_EQ(sb->bounds[0].end - sb->bounds[0].start, 0);
  EXPECT_EQ(sb->bounds[1].start, 0);
  EXPECT_EQ(sb->bounds[1].end, 1);
  /* The child on face 2 came after face 3: it joins run 3. */
  EXPECT_EQ(sb->bounds[3].start, 1);
  EXPECT_EQ(sb->bounds[3].end, 4);
  EXPECT_EQ(sb->bounds[2].end - sb->bounds[2].start, 0);
}

TEST_F(ParticleConvertTest, OverrideUvLayerIsNotAmongTheStrandsLayers)
{
  Mesh *me = mesh_of(ob);
  add_uv_layer(me, [](int f, int) { return std::array<float, 2>{0.25f * float(f), 0.5f}; });
  add_uv_layer(me, [](int, int) { return std::array<float, 2>{0.75f, 0.125f}; });
  const int second = CustomData_index_of_first_layer(&me->fdata, CDMTFace) + 1;
  // The material names this layer as its strand override, so it is left out of the copied layers
  // and only its index, 1, is noted in the buffer.
  std::strcpy(me->fdata.layers[second].name, "hair");
  ma->texco |= 0x0010;
  std::strcpy(ma->strand_uvname, "hair");
  // The particles sit on faces 1 and 2, so the remaining layer gives u = 0.25 and 0.5. A zero from
  // unfilled memory could not pass for either.
  add_parents(2, [](int i) { return i + 1; });
  give_paths(2);
  ASSERT_EQ(convert(), 1);
  EXPECT_EQ(obr->strand_buffer->uv_override, 1);
  for (int s = 0; s < 2; s++) {
    RenderStrand *strand = findOrAddStrand(obr, s);
    const float *uv = rdb_strand_uv(obr, strand, 0, nullptr, 0);
    ASSERT_NE(uv, nullptr);
    EXPECT_FLOAT_EQ(uv[0], 0.25f * float(s + 1));
    EXPECT_FLOAT_EQ(uv[1], 0.5f);
    EXPECT_EQ(rdb_strand_uv(obr, strand, 1, nullptr, 0), nullptr);
  }
}

TEST_F(ParticleConvertTest, SkippedParentStillUsesUpItsSeed)
{
  part->ren_as = ren_as_halo;
  ma->seed1 = 7;
  ma->hasize = 0.2f;
  add_parents(2, [](int i) { return i; });
  add_children(2, [](int i) { return i; });
  // States are numbered through parents and children: 0 and 1 are the parents, 2 and 3 the
  // children.
  states.assign(4, ParticleKey{});
  for (size_t i = 0; i < 4; i++) {
    states[i].co[2] = -5.0f - float(i);
  }
  re->win_width = re->win_height = 100;
  ASSERT_EQ(convert(), 1);
  ASSERT_EQ(obr->tothalo, 2);
  // The parents make no halo but still advance the seed, so the children get 9 and 10 instead of 7
  // and 8. The depth of -7 confirms that halo 0 is particle 2.
  EXPECT_EQ(findOrAddHalo(obr, 0)->seed, 7 + 2);
  EXPECT_EQ(findOrAddHalo(obr, 1)->seed, 7 + 3);
  EXPECT_FLOAT_EQ(findOrAddHalo(obr, 0)->co[2], -7.0f);
}

/* The system's seed spans the int range: the largest overflowed the per-particle seed sum
 * (undefined behaviour, stopped by the sanitizer build). */
TEST_F(ParticleConvertTest, LargestSeedConverts)
{
  part->ren_as = ren_as_halo;
  ma->hasize = 0.2f;
  psys->seed = INT_MAX;
  add_parents(2, [](int i) { return i; });
  states.assign(2, ParticleKey{});
  for (size_t i = 0; i < 2; i++) {
    states[i].co[2] = -5.0f - float(i);
  }
  re->win_width = re->win_height = 100;
  ASSERT_EQ(convert(), 1);
  EXPECT_EQ(obr->tothalo, 2);
}

TEST_F(ParticleConvertTest, TrailSamplesOnlyInsideTheLifeWindow)
{
  part->ren_as = ren_as_halo;
  part->trail_count = 10;
  // No random shortening, so that the sample times can be predicted exactly.
  part->randlength = 0.0f;
  part->path_end = 1.0f;
  add_parents(1, [](int) { return 0; });
  particles[0].time = -35.0f; /* age 0.35 at frame 0 */
  scene->r.cfra = 0;
  ASSERT_EQ(convert(), 1);
  // Samples go back from the age in steps of 1/10: 0.35, 0.25, 0.15 and 0.05. The next would be
  // -0.05, before birth, so four of the ten are taken.
  ASSERT_EQ(path_times.size(), 4u);
  for (size_t i = 0; i < 4; i++) {
    EXPECT_NEAR(path_times[i], 0.35f - 0.1f * float(i), 1e-5f);
  }
  EXPECT_EQ(obr->tothalo, 4);

  /* With absolute path times the frame itself walks back, inside birth..death, passed negated. */
  path_times.clear();
  part->draw |= PART_ABS_PATH_TIME;
  scene->r.cfra = 3;
  // Frames 3.0 and 2.9 lie after the birth at 2.85 and 2.8 does not, so two samples remain.
  particles[0].time = 2.85f;
  particles[0].dietime = 10.0f;
  ObjectRen *o = rdb_new_object(re, ob, nullptr, 0, 1, 1);
  ASSERT_EQ(render_particles_init(re, o, psys, 0), 1);
  ASSERT_EQ(path_times.size(), 2u);
  EXPECT_NEAR(path_times[0], -3.0f, 1e-5f);
  EXPECT_NEAR(path_times[1], -2.9f, 1e-5f);
}

TEST_F(ParticleConvertTest, ParticlesWithoutStateAreSkipped)
{
  part->ren_as = ren_as_halo;
  add_parents(3, [](int i) { return i; });
  states.assign(2, ParticleKey{});
  // Particle 0 is marked as not existing and particle 2 is past the end of the two states, which
  // leaves particle 1.
  particles[0].flag = PARS_UNEXIST;
  ASSERT_EQ(convert(), 1);
  EXPECT_EQ(obr->tothalo, 1);
}

TEST_F(ParticleConvertTest, PathWithoutStrandsBecomesOneRibbon)
{
  // With no draw bits set, strand rendering is off and the path is built from ordinary faces,
  // which is why no strand buffer appears below.
  part->draw = 0;
  ma->strand_sta = ma->strand_end = 1.0f;
  re->win_width = re->win_height = 100;
  re->win_mat[0][0] = re->win_mat[1][1] = 1.0f;
  // A simple perspective projection: w becomes -z, so a point at z = -5 is divided by 5.
  re->win_mat[2][3] = -1.0f;
  re->win_mat[3][3] = 0.0f;
  add_parents(1, [](int) { return 0; });
  give_paths(4);
  ASSERT_EQ(convert(), 1);
  EXPECT_EQ(obr->strand_buffer, nullptr);
  /* Two vertices open the ribbon; every later key adds a face of two more. */
  EXPECT_EQ(obr->totface, 4);
  EXPECT_EQ(obr->totvert, 2 + 2 * 4);
  for (int f = 0; f + 1 < obr->totface; f++) {
    // Neighbouring faces share an edge instead of repeating its vertices, so four faces need 10
    // vertices and not 16.
    EXPECT_EQ(findOrAddVlak(obr, f)->v4, findOrAddVlak(obr, f + 1)->v1);
  }
  // The value on the far side of the last face is 1, the end of the path.
  EXPECT_FLOAT_EQ(findOrAddVlak(obr, 3)->v3->scratch, 1.0f);
}

} // namespace
