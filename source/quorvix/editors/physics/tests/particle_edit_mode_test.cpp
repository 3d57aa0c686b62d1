/* Particle edit data made from real hair and caches: creation, the emitter field, bounds, the
 * update pass's shaping steps, the X-mirror table and copy, and the undo stack. */
#include "particle_edit_fixture.h"
#include "particle_edit_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_global.h"
#include "QKE_particle_path.h"
#include "QKE_ptcache.h"
#include "QVI_kdtree.h"
#include "QVI_listbase.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "scene_types.h"
#include "userdef_types.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs creation, update, mirroring and undo on edit data built from real hair strands and cached
// frames, then compares the stored coordinates. Edit keys point straight into the hair or the
// frames, so a test moves a key by writing there, sets EDIT_POINT_RECALC on the point and runs the
// update pass or one of its steps. Code that replaces a hair or point array has to re-point the
// keys too, which the mirror and undo tests check. Most tests create the edit through the fixture
// first, since mirror tables and undo steps are kept in it.
TEST(ParticleEditCreate, HairKeysAreEditedInPlaceWithWorldCopiesAndTheOriginalStep)
{
  HairEdit h({{0, 0, 0}, {0.5f, 0, 0}}, 3);
  // Set before the edit exists, so creation has to carry the saved selection over into the edit
  // key.
  h.psys.particles[1].hair[2].editflag = EDIT_KEY_SELECTED;
  h.ob.obmat[3][0] = 10.0f; /* world positions follow the object */
  PTCacheEdit *edit = h.edit();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(h.psys.edit, edit);
  EXPECT_EQ(edit->system, &h.psys);
  EXPECT_EQ(edit->point_count, 2);
  EXPECT_EQ(edit->points[1].keys[2].position, h.co(1, 2)) << "edit keys point into the hair";
  EXPECT_EQ(edit->points[1].keys[2].flag, EDIT_KEY_SELECTED | EDIT_KEY_WORLD);
  // Root x 0.5 plus the object's offset of 10; the hair itself keeps 0.5.
  EXPECT_FLOAT_EQ(edit->points[1].keys[2].world_position[0], 10.5f);
  // Strand keys are one unit apart in z, so the first segment measures 1.
  EXPECT_FLOAT_EQ(edit->points[0].keys[0].length, 1.0f);
  EXPECT_EQ(edit->points[0].flag & EDIT_POINT_RECALC, 0) << "the update pass ran";
  ASSERT_EQ(QVI_list_count(&edit->undo_steps), 1);
  EXPECT_STREQ(edit->current_undo->name, "Original");
  EXPECT_NE(edit->emitter_tree, nullptr);

  EXPECT_EQ(PE_mark_edited(edit), 1);
  EXPECT_TRUE(h.psys.flag & PSYS_EDITED);
  EXPECT_EQ(PE_mark_edited(nullptr), 0);
}

TEST(ParticleEditCreate, OnlyHairThatHasBeenGrownOnAnEmitterMeshGetsEditData)
{
  {
    HairEdit h({{0, 0, 0}}, 2);
    h.psys.flag &= ~PSYS_HAIR_DONE;
    EXPECT_EQ(h.edit(), nullptr);
  }
  {
    HairEdit h({{0, 0, 0}}, 2);
    DerivedMesh *dm = h.psmd.dm;
    h.psmd.dm = nullptr;
    EXPECT_EQ(h.edit(), nullptr);
    // The fixture's destructor releases the mesh through this pointer, so it has to be back before
    // the scope ends.
    h.psmd.dm = dm;
  }
  {
    HairEdit h({{0, 0, 0}}, 2);
    EXPECT_EQ(PE_find_edit(&h.scene, &h.ob), nullptr) << "plain lookups create nothing";
    h.ob.mode = OB_MODE_PARTICLE_EDIT | OB_MODE_SCULPT;
    PE_on_active_system_changed(&h.scene, &h.ob);
    EXPECT_EQ(h.psys.edit, nullptr) << "only in exactly particle edit mode";
    h.ob.mode = OB_MODE_PARTICLE_EDIT;
    PE_on_active_system_changed(&h.scene, &h.ob);
    EXPECT_NE(h.psys.edit, nullptr);
  }
}

/* A non-hair system's memory cache of every frame 1..50 with one point: location and velocity. */
struct CachedParticles {
  Scene scene{};
  ToolSettings ts{};
  Object ob{};
  Base base{};
  ParticleSettings part{};
  ParticleSystem psys{};
  ParticleData pa{};
  PointCache cache{};

  // Fills the cache with frames 1 to 50, each storing its own number as the x location so that a
  // position tells which frame it came from. The particle is a member, not an allocation, so the
  // destructor frees only the edit and the frames.
  CachedParticles(float birth, float death, bool indexed = false)
  {
    scene.toolsettings = &ts;
    scene.basact = &base;
    base.object = &ob;
    part.type = PART_EMITTER;
    psys.part = &part;
    psys.flag = PSYS_CURRENT;
    psys.particles = &pa;
    psys.totpart = 1;
    pa.time = birth;
    pa.dietime = death;
    psys.pointcache = &cache;
    cache.flag = PTCACHE_BAKED;
    QVI_list_push_back(&ob.particlesystem, &psys);
    for (int f = 1; f <= 50; f++) {
      PTCacheMem *pm = MEM_calloc_struct<PTCacheMem>("test frame");
      pm->frame = f;
      pm->totpoint = 1;
      pm->data_types = (1 << PTCACHE_DATA_LOCATION) | (1 << PTCACHE_DATA_VELOCITY);
      // Point count and data types are set first, because the allocation gets nothing but the
      // frame to size its arrays from.
      QKE_ptcache_mem_alloc(pm);
      static_cast<float *>(pm->data[PTCACHE_DATA_LOCATION])[0] = float(f);
      if (indexed) {
        pm->index_array = MEM_calloc_array<int>(1, "test index");
        // The entry for the only particle is 1 and goes with the data at the start of the frame's
        // arrays; the undo test expects the same key addresses with and without the index.
        pm->index_array[0] = 1;
      }
      QVI_list_push_back(&cache.mem_cache, pm);
    }
  }
  ~CachedParticles()
  {
    // The edit goes before the frames, since its keys point into them.
    if (cache.edit) {
      PE_free_edit_data(cache.edit);
    }
    QKE_ptcache_free_frames(&cache.mem_cache);
  }
  PTCacheMem *frame(int f)
  {
    // Frames start at 1 and list positions at 0, so frame 11 is link 10.
    return static_cast<PTCacheMem *>(QVI_list_link_at(&cache.mem_cache, f - 1));
  }
};

TEST(ParticleEditCreate, ACachedParticleGetsTheFramesAroundItsLife)
{
  CachedParticles c(12.0f, 30.0f);
  PTCacheEdit *edit = PE_find_or_create_edit(&c.scene, &c.ob);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(c.cache.edit, edit);
  EXPECT_EQ(edit->system, nullptr);
  EXPECT_EQ(edit->cache_id.flag & PTCACHE_VEL_PER_SEC, PTCACHE_VEL_PER_SEC);
  const PTCacheEditPoint &point = edit->points[0];
  // Born at 12 and dying at 30, the particle gets frames 11 to 30: one before birth, then up to
  // death, which makes 20 keys.
  ASSERT_EQ(point.key_count, 20);
  EXPECT_FLOAT_EQ(*point.keys[0].time, 11.0f);
  EXPECT_FLOAT_EQ(*point.keys[19].time, 30.0f);
  EXPECT_FLOAT_EQ(point.keys[0].position[0], 11.0f) << "keys point into the frames";
  EXPECT_EQ(point.keys[0].position,
            static_cast<float *>(c.frame(11)->data[PTCACHE_DATA_LOCATION]));
  EXPECT_NE(point.keys[0].velocity, nullptr);
  // The frames store location and velocity only, so there is no rotation to point at.
  EXPECT_EQ(point.keys[0].rotation, nullptr);
}

TEST(ParticleEditCreate, DiskCachesAndUnbakedCachesAreNotEdited)
{
  // A life of 1 to 100 covers every cached frame, so the life span can't be why no edit is made.
  // The baked flag stays on here; only the disk flag is added.
  CachedParticles disk(1.0f, 100.0f);
  disk.cache.flag |= PTCACHE_DISK_CACHE;
  EXPECT_EQ(PE_find_or_create_edit(&disk.scene, &disk.ob), nullptr);
  CachedParticles unbaked(1.0f, 100.0f);
  unbaked.cache.flag = 0;
  EXPECT_EQ(PE_find_or_create_edit(&unbaked.scene, &unbaked.ob), nullptr);
}

TEST(ParticleEditEmitter, FaceCentresAndNormalsWithTheTriangleFactor)
{
  HairEdit h({{0, 0, 0}}, 2);
  DerivedMesh *dm = CDDM_new(7, 0, 2);
  MVert *v = dm->vertArray(dm);
  const float co[7][3] = {{3, 0, 0}, {0, 3, 0}, {0, 0, 3}, {0, 0, 0}, {4, 0, 0}, {4, 4, 0},
                          {0, 4, 0}};
  for (int i = 0; i < 7; i++) {
    std::memcpy(v[i].co, co[i], sizeof(co[i]));
    // Every vertex normal points along y, so a face's summed normal must come out as exactly one
    // unit in y.
    v[i].no[1] = 100;
  }
  // A fourth index of 0 marks a triangle, so this face has three corners and the next one four.
  dm->faceArray(dm)[0] = MFace{0, 1, 2, 0, 0, 0, 0};
  dm->faceArray(dm)[1] = MFace{3, 4, 5, 6, 0, 0, 0};
  // The fixture's quad is released here and its destructor will release the replacement. The swap
  // comes before h.edit() because creation builds the emitter field from this mesh.
  h.psmd.dm->release(h.psmd.dm);
  h.psmd.dm = dm;
  PTCacheEdit *edit = h.edit();
  ASSERT_NE(edit, nullptr);
  const float *tri = edit->emitter_faces;
  // Each face takes six floats, the centre and then the normal, so the second face starts at 6.
  const float *quad = edit->emitter_faces + 6;
  EXPECT_FLOAT_EQ(tri[0], 3.0f * 0.3333f) << "0.3333 of the sum, not a third";
  EXPECT_FLOAT_EQ(tri[2], 3.0f * 0.3333f);
  EXPECT_FLOAT_EQ(quad[0], 2.0f);
  EXPECT_FLOAT_EQ(quad[1], 2.0f);
  EXPECT_FLOAT_EQ(tri[4], 1.0f) << "the normal sum normalised";
  const float near_quad[3] = {3.0f, 3.0f, 0.0f};
  // The quad's centre (2, 2, 0) is at squared distance 2 from the probe, the triangle's centre
  // near (1, 1, 1) at about 9, so the tree returns face 1.
  EXPECT_EQ(QVI_kdtree_nearest(edit->emitter_tree, near_quad, nullptr, nullptr), 1);
}

TEST(ParticleEditBounds, SelectedKeysInWorldSpaceOrTheObjectsExtent)
{
  HairEdit h({{0, 0, 0}, {2, 0, 0}}, 3);
  h.ob.type = OB_EMPTY; /* an extent of origin +- size */
  h.ob.data = nullptr;
  h.ob.obmat[3][0] = 1.0f;
  h.ob.obmat[3][1] = 2.0f;
  h.ob.obmat[3][2] = 3.0f;
  PTCacheEdit *edit = h.edit();
  ASSERT_NE(edit, nullptr);
  // The bounds start inside out, so the first point that is added sets both ends.
  float min[3] = {1e30f, 1e30f, 1e30f}, max[3] = {-1e30f, -1e30f, -1e30f};
  // With nothing selected the object's extent is used: offset (1, 2, 3) plus or minus size 1 gives
  // x 0 to 2, y 1 to 3 and z 2 to 4.
  EXPECT_EQ(PE_selection_bounds(&h.scene, min, max), 1);
  EXPECT_FLOAT_EQ(min[0], 0.0f);
  EXPECT_FLOAT_EQ(min[2], 2.0f);
  EXPECT_FLOAT_EQ(max[1], 3.0f);
  EXPECT_FLOAT_EQ(max[2], 4.0f);

  edit->points[1].keys[2].flag |= EDIT_KEY_SELECTED;
  // Had this hidden key counted, the minimum x would be 1 instead of 3.
  edit->points[0].keys[1].flag |= EDIT_KEY_SELECTED | EDIT_KEY_HIDDEN; /* not counted */
  float min2[3] = {1e30f, 1e30f, 1e30f}, max2[3] = {-1e30f, -1e30f, -1e30f};
  EXPECT_EQ(PE_selection_bounds(&h.scene, min2, max2), 1);
  EXPECT_FLOAT_EQ(min2[0], 3.0f) << "hair (2, 0, 2) moved by the object";
  EXPECT_FLOAT_EQ(max2[2], 5.0f);

  Scene empty{};
  EXPECT_EQ(PE_selection_bounds(&empty, min2, max2), 0);
}

/* Lengths of every segment of a point's hair. */
std::vector<float> segment_lengths(HairEdit &h, int p)
{
  std::vector<float> out;
  // A strand of n keys gives n - 1 lengths, and a single key gives none.
  for (int k = 0; k + 1 < h.psys.particles[p].totkey; k++) {
    const float *a = h.co(p, k), *b = h.co(p, k + 1);
    out.push_back(std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                            (b[2] - a[2]) * (b[2] - a[2])));
  }
  return out;
}

TEST(ParticleEditUpdate, LengthsAreRelaxedAndRestoredOnlyWithKeepLengths)
{
  struct Case {
    const char *what;
    short flag;
    bool root_stays, lengths_kept;
  };
  // With neither flag the root stays where it was dragged because nothing is corrected at all;
  // with lengths kept, it stays only if the root is kept too.
  const Case cases[] = {
      {"keep lengths and root", PE_KEEP_LENGTHS | PE_KEEP_ROOT, true, true},
      {"keep lengths", PE_KEEP_LENGTHS, false, true},
      {"neither", 0, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    HairEdit h({{0, 0, 0}}, 4);
    PTCacheEdit *edit = h.edit();
    ASSERT_NE(edit, nullptr);
    h.ts.particle.flag = c.flag;
    /* Drag the root sideways and the tip far up. */
    h.co(0, 0)[0] = 0.5f;
    // The last segment grows from 1 to 5 and the dragged root stretches the first to about 1.118,
    // so both ends need correcting.
    h.co(0, 3)[2] = 7.0f;
    // Writing coordinates marks nothing, and the pass below handles only flagged points.
    edit->points[0].flag |= EDIT_POINT_RECALC;
    PE_update_after_edit(&h.scene, &h.ob, 1);
    // Exact comparison is intended: a kept root must not shift at all.
    EXPECT_EQ(h.co(0, 0)[0] == 0.5f && h.co(0, 0)[2] == 0.0f, c.root_stays);
    const std::vector<float> lengths = segment_lengths(h, 0);
    if (c.lengths_kept) {
      for (float l : lengths) {
        EXPECT_NEAR(l, 1.0f, 1e-5f);
      }
    }
    else {
      EXPECT_FLOAT_EQ(h.co(0, 3)[2], 7.0f) << "nothing relaxed or restored";
      EXPECT_FLOAT_EQ(h.co(0, 1)[2], 1.0f);
    }
  }
}

TEST(ParticleEditUpdate, RelaxingWithKeepRootNeverMovesTheRoot)
{
  HairEdit h({{0, 0, 0}}, 5);
  PTCacheEdit *edit = h.edit();
  ASSERT_NE(edit, nullptr);
  h.ts.particle.flag = PE_KEEP_LENGTHS | PE_KEEP_ROOT;
  for (int k = 1; k < 5; k++) {
    // The sideways offsets grow as 0, 0.7, 2.8, 6.3 and 11.2, so every segment is too long.
    h.co(0, k)[0] = float(k * k) * 0.7f;
  }
  edit->points[0].flag |= EDIT_POINT_RECALC;
  // Calls the relaxing step alone, so that restoring the lengths can't move the keys afterwards
  // and hide its result.
  pe_relax_lengths(&h.scene, edit);
  EXPECT_FLOAT_EQ(h.co(0, 0)[0], 0.0f);
  EXPECT_FLOAT_EQ(h.co(0, 0)[2], 0.0f);
  EXPECT_FLOAT_EQ(h.co(0, 4)[0], 16 * 0.7f) << "the last key's correction is never applied";
  EXPECT_NE(h.co(0, 1)[0], 0.7f) << "the keys between do move";
}

TEST(ParticleEditUpdate, KeysBelowTheEmitterArePushedOut)
{
  HairEdit h({{0, 0, 0}}, 3);
  PTCacheEdit *edit = h.edit();
  ASSERT_NE(edit, nullptr);
  h.ts.particle.flag = PE_EMITTER_DEFLECT;
  h.ts.particle.emitterdist = 0.5f;
  h.co(0, 1)[2] = 1.0f;
  // Key 1 stays above its limit of 0.375, while key 2 lies below the emitter quad at z 0 and is
  // lifted to about 0.5, the limit after one growth step.
  h.co(0, 2)[2] = -2.0f;
  edit->points[0].flag |= EDIT_POINT_RECALC;
  PE_update_after_edit(&h.scene, &h.ob, 1);
  /* d = 0.5 * 0.75 * |key 1 - key 0|, then * 1.3333 after key 1. */
  EXPECT_FLOAT_EQ(h.co(0, 1)[2], 1.0f) << "above the keep-off distance";
  EXPECT_NEAR(h.co(0, 2)[2], 0.375f * 1.3333f, 1e-5f);
}

/* One point-cache point of four keys at the given times, velocity per frame. */
struct CachePointEdit {
  Scene scene{};
  ToolSettings ts{};
  Object ob{};
  Base base{};
  SoftBody soft{};
  PointCache cache{};
  PTCacheEdit edit{};
  PTCacheEditPoint point{};
  PTCacheEditKey keys[4]{};
  float co[4][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  float vel[4][3] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}};

  // Builds the edit by hand instead of creating it. Keys point into this object's arrays, so it
  // must not be copied. The velocities start at 9, a value none of the expected results has, so an
  // untouched one can be recognised.
  explicit CachePointEdit(const float times[4])
  {
    scene.toolsettings = &ts;
    scene.basact = &base;
    base.object = &ob;
    ob.soft = &soft;
    soft.pointcache = &cache;
    cache.edit = &edit;
    for (int k = 0; k < 4; k++) {
      keys[k].position = co[k];
      keys[k].velocity = vel[k];
      keys[k].own_time = times[k];
      keys[k].time = &keys[k].own_time;
    }
    point.keys = keys;
    point.key_count = 4;
    // Flagged from the start, so a pass limited to flagged points handles it.
    point.flag = EDIT_POINT_RECALC;
    edit.points = &point;
    edit.point_count = 1;
    ts.particle.flag = PE_AUTO_VELOCITY;
  }
  /* The update pass builds the edit's drawing paths. */
  ~CachePointEdit() { QKE_particle_edit_paths_free(&edit); }
};

TEST(ParticleEditUpdate, CachedVelocitiesFollowTheKeysUnlessTheTimesAreEqual)
{
  // Keys 1 and 2 share a time, yet every difference used is above zero. Key 1 takes (2 - 0) / (2 -
  // 1) = 2 from its neighbours, and the last key takes (3 - 2) / (4 - 2) = 0.5 from its one
  // neighbour.
  const float times[4] = {1, 2, 2, 4};
  CachePointEdit c(times);
  PE_update_after_edit(&c.scene, &c.ob, 1);
  EXPECT_FLOAT_EQ(c.vel[0][0], 1.0f);
  EXPECT_FLOAT_EQ(c.vel[1][0], 2.0f) << "next - previous over their time";
  EXPECT_FLOAT_EQ(c.vel[2][0], 1.0f);
  EXPECT_FLOAT_EQ(c.vel[3][0], 0.5f);

  // The last key has only the previous one to measure against, and 5 - 5 leaves no time to divide
  // by.
  const float equal[4] = {1, 3, 5, 5};
  CachePointEdit e(equal);
  PE_update_after_edit(&e.scene, &e.ob, 1);
  EXPECT_FLOAT_EQ(e.vel[3][0], 9.0f) << "no time between the last two keys: kept";
  EXPECT_FLOAT_EQ(e.vel[2][0], 1.0f);
  EXPECT_FLOAT_EQ(e.vel[0][0], 0.5f);
}

TEST(ParticleEditUpdate, FadeTimeHidesNothingInTipOrPathMode)
{
  for (int mode : {PE_SELECT_TIP, PE_SELECT_PATH}) {
    // With a fade of 2 at frame 1, the keys at 20, 40 and 60 lie far outside the window, so only
    // the select mode keeps them visible.
    const float times[4] = {1, 20, 40, 60};
    CachePointEdit c(times);
    c.ts.particle.flag = PE_FADE_TIME;
    c.ts.particle.fade_frames = 2;
    c.ts.particle.selectmode = mode;
    c.scene.r.cfra = 1;
    PE_update_after_edit(&c.scene, &c.ob, 0);
    for (const PTCacheEditKey &k : c.keys) {
      EXPECT_FALSE(k.flag & EDIT_KEY_HIDDEN) << "select mode " << mode;
    }
  }
}

TEST(ParticleEditSelection, TheSelectionIsSavedIntoTheHair)
{
  HairEdit h({{0, 0, 0}}, 3);
  PTCacheEdit *edit = h.edit();
  ASSERT_NE(edit, nullptr);
  edit->points[0].keys[1].flag |= EDIT_KEY_SELECTED;
  PE_selection_changed(&h.scene, &h.ob, 0);
  // The whole key flag is saved, so the world mark goes into the hair along with the selection.
  EXPECT_EQ(h.psys.particles[0].hair[1].editflag, EDIT_KEY_SELECTED | EDIT_KEY_WORLD);
  EXPECT_EQ(edit->points[0].flag & EDIT_POINT_RECALC, 0);
}

/* ---- X-mirror ---- */

std::vector<int> partners(HairEdit &h)
{
  // Needs existing edit data, because the table is stored there. It has one entry per particle,
  // the partner's index or -1.
  pe_build_mirror_table(&h.psys, &h.ob);
  PTCacheEdit *edit = h.psys.edit;
  return std::vector<int>(edit->mirror_partners, edit->mirror_partners + h.psys.totpart);
}

TEST(ParticleEditMirror, PartnersAreMutualNearestMirrorsWithinTheDistance)
{
  struct Case {
    const char *what;
    std::vector<std::array<float, 3>> roots;
    std::vector<int> expected;
  };
  // The distance limit includes 0.0002 itself. A strand on the plane is its own mirror image and
  // gets no partner. In the last row strand 0 mirrors to within 0.0001 of strand 1, but strand 1
  // mirrors exactly onto strand 2, so those two pair up and strand 0 is left out.
  const Case cases[] = {
      {"0.0002 apart", {{0.5f, 0, 0}, {-0.5f, 0.0002f, 0}}, {1, 0}},
      {"0.00021 apart", {{0.5f, 0, 0}, {-0.5f, 0.00021f, 0}}, {-1, -1}},
      {"on the plane", {{0, 0.3f, 0}, {0.5f, 0, 0}}, {-1, -1}},
      /* a's nearest mirror is b, but b's is c. */
      {"not mutual", {{0.5f, 0.0001f, 0}, {-0.5f, 0, 0}, {0.5f, 0, 0}}, {-1, 2, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    HairEdit h(c.roots, 2);
    ASSERT_NE(h.edit(), nullptr);
    EXPECT_EQ(partners(h), c.expected);
  }
}

TEST(ParticleEditMirror, AHairIsCopiedOntoItsPartnerWithTheSourcesKeyCount)
{
  HairEdit h({{0.5f, 0, 0}, {-0.5f, 0, 0}}, 3);
  PTCacheEdit *edit = h.edit();
  ASSERT_NE(edit, nullptr);
  pe_build_mirror_table(&h.psys, &h.ob);
  /* Give the partner four keys, then bend the source. */
  ParticleData &mpa = h.psys.particles[1];
  // Hair and edit keys are both replaced, so the partner's two counts agree at four and the copy
  // has to bring both down to the source's three.
  MEM_free_block(mpa.hair);
  mpa.hair = MEM_calloc_array<HairKey>(4, "test hair");
  mpa.totkey = 4;
  MEM_free_block(edit->points[1].keys);
  edit->points[1].keys = MEM_calloc_array<PTCacheEditKey>(4, "test keys");
  edit->points[1].key_count = 4;
  h.co(0, 2)[0] = 1.5f;
  // The hidden mark is set to show that it does not cross over with the tag.
  edit->points[0].keys[2].flag |= EDIT_KEY_TAGGED | EDIT_KEY_HIDDEN;
  edit->points[0].keys[1].flag |= EDIT_KEY_SELECTED;
  edit->points[0].flag |= EDIT_POINT_TAGGED;

  // Returns the partner's edit point, not the source's.
  PTCacheEditPoint *mpoint = pe_mirror_hair(nullptr, &h.ob, h.psmd.dm, &h.psys, &h.psys.particles[0]);
  ASSERT_EQ(mpoint, &edit->points[1]);
  ASSERT_EQ(mpa.totkey, 3);
  ASSERT_EQ(mpoint->key_count, 3);
  EXPECT_FLOAT_EQ(mpa.hair[2].co[0], -1.5f);
  EXPECT_FLOAT_EQ(mpa.hair[2].co[2], 2.0f);
  // The partner's edit keys must point into its own hair after the copy, neither at the source nor
  // at the array it had before.
  EXPECT_EQ(mpoint->keys[2].position, mpa.hair[2].co);
  EXPECT_EQ(mpoint->keys[1].flag, EDIT_KEY_SELECTED) << "selection only, world flag dropped too";
  EXPECT_EQ(mpoint->keys[2].flag, EDIT_KEY_TAGGED) << "tags follow the source";
  EXPECT_TRUE(mpoint->flag & EDIT_POINT_TAGGED);
}

TEST(ParticleEditMirror, TheUpdatePassMirrorsChangedHairsOnceOntoTheirPartners)
{
  // Strands 0 and 1 mirror each other; the third would need a partner at (-0.2, 0.7, 0).
  HairEdit h({{0.5f, 0, 0}, {-0.5f, 0, 0}, {0.2f, 0.7f, 0}}, 2);
  h.me.editflag = ME_EDIT_MIRROR_X;
  PTCacheEdit *edit = h.edit();
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(PE_mesh_mirror_enabled(&h.ob));
  h.co(0, 1)[0] = 0.8f;
  h.co(1, 1)[0] = 5.0f; /* overwritten: the first flagged of a pair wins */
  h.co(2, 1)[1] = 3.0f; /* no partner: left alone */
  for (int p = 0; p < 3; p++) {
    // All three are flagged. Strand 0 comes first and writes over strand 1, which must then not be
    // copied back.
    edit->points[p].flag |= EDIT_POINT_RECALC;
  }
  PE_update_after_edit(&h.scene, &h.ob, 1);
  EXPECT_FLOAT_EQ(h.co(1, 1)[0], -0.8f);
  // World positions are refreshed after mirroring; the object matrix is identity, so they equal
  // the hair.
  EXPECT_FLOAT_EQ(edit->points[1].keys[1].world_position[0], -0.8f);
  EXPECT_FLOAT_EQ(h.co(2, 1)[1], 3.0f);
}

TEST(ParticleEditMirror, APartnerOutsideThePointsIsDropped)
{
  HairEdit h({{0.5f, 0, 0}, {-0.5f, 0, 0}}, 2);
  PTCacheEdit *edit = h.edit();
  ASSERT_NE(edit, nullptr);
  pe_build_mirror_table(&h.psys, &h.ob);
  // There are only points 0 and 1, so index 7 must be rejected before it is used.
  edit->mirror_partners[0] = 7;
  EXPECT_EQ(pe_mirror_hair(nullptr, &h.ob, h.psmd.dm, &h.psys, &h.psys.particles[0]), nullptr);
  edit->points[0].flag |= EDIT_POINT_RECALC;
  pe_apply_mirror(&h.ob, &h.psys); /* must not touch point 7 */
}

/* ---- Undo ---- */

struct UndoSteps {
  // The initialiser reads the user's limit before the constructor body replaces it, so the
  // destructor can put it back.
  short saved = QKE_userdef.undosteps;
  explicit UndoSteps(short n) { QKE_userdef.undosteps = n; }
  ~UndoSteps() { QKE_userdef.undosteps = saved; }
};

std::vector<std::string> step_names(const PTCacheEdit *edit)
{
  std::vector<std::string> out;
  // Steps run from oldest to newest, so back() is the latest push.
  for (const PTCacheEditUndoStep *s = static_cast<const PTCacheEditUndoStep *>(edit->undo_steps.first);
       s; s = s->next) {
    out.push_back(s->name);
  }
  return out;
}

TEST(ParticleEditUndo, OnlyTheNewestStepsAreKeptAndNamesAreCut)
{
  UndoSteps limit(3);
  HairEdit h({{0, 0, 0}}, 2);
  PTCacheEdit *edit = h.edit();
  ASSERT_NE(edit, nullptr);
  for (const char *name : {"one", "two", "three", "four"}) {
    PE_undo_add(&h.scene, name);
  }
  // "Original" and four pushes make five steps; the limit of 3 drops the two oldest, "Original"
  // and "one".
  EXPECT_EQ(step_names(edit), (std::vector<std::string>{"two", "three", "four"}));
  const std::string longname(80, 'x');
  PE_undo_add(&h.scene, longname.c_str());
  // 63 characters are kept, so the 80-character name loses its last 17.
  EXPECT_EQ(step_names(edit).back(), std::string(63, 'x'));

  // A second guard in the same scope: it is destroyed first and restores 3, then the outer one
  // restores the user's value.
  UndoSteps unlimited(0);
  for (int i = 0; i < 5; i++) {
    PE_undo_add(&h.scene, "more");
  }
  // The three steps kept under the old limit plus five new ones.
  EXPECT_EQ(step_names(edit).size(), 8u) << "0 keeps every step";
}

/* Grows the hair system by one strand, as the add brush does. */
void add_hair(HairEdit &h, float x)
{
  PTCacheEdit *edit = h.psys.edit;
  const int n = h.psys.totpart;
  ParticleData *pas = MEM_calloc_array<ParticleData>(size_t(n + 1), "test particles");
  PTCacheEditPoint *points = MEM_calloc_array<PTCacheEditPoint>(size_t(n + 1), "test points");
  // The copies are shallow: existing strands keep their hair and key blocks and only the outer
  // arrays are replaced. Freeing the inner blocks here would leave the copied pointers dangling.
  std::memcpy(pas, h.psys.particles, sizeof(ParticleData) * size_t(n));
  std::memcpy(points, edit->points, sizeof(PTCacheEditPoint) * size_t(n));
  MEM_free_block(h.psys.particles);
  MEM_free_block(edit->points);
  ParticleData &pa = pas[n];
  pa.num = pa.num_dmcache = -1;
  pa.totkey = 2;
  pa.hair = MEM_calloc_array<HairKey>(2, "test hair");
  pa.hair[0].co[0] = pa.hair[1].co[0] = x;
  pa.hair[1].co[2] = 1.0f;
  pa.hair[1].time = 100.0f;
  points[n].key_count = 2;
  points[n].keys = MEM_calloc_array<PTCacheEditKey>(2, "test keys");
  for (int k = 0; k < 2; k++) {
    // Keys point into the hair block, not into the particle array, so they stay valid when that
    // array is replaced.
    points[n].keys[k].position = pa.hair[k].co;
    points[n].keys[k].time = &pa.hair[k].time;
  }
  // Particles and points are swapped together with their counts, which must match because point n
  // belongs to particle n.
  h.psys.particles = pas;
  h.psys.totpart = n + 1;
  edit->points = points;
  edit->point_count = n + 1;
}

TEST(ParticleEditUndo, UndoingAnAddedHairRestoresTheCountAndRedoBringsItBack)
{
  UndoSteps limit(32);
  HairEdit h({{0, 0, 0}}, 2);
  PTCacheEdit *edit = h.edit();
  ASSERT_NE(edit, nullptr);
  // Added after creation, so the "Original" step holds one strand and "Brush Edit" holds two.
  add_hair(h, 3.0f);
  PE_undo_add(&h.scene, "Brush Edit");

  PE_undo_back(&h.scene);
  ASSERT_EQ(h.psys.totpart, 1);
  ASSERT_EQ(edit->point_count, 1);
  // Undo restores the hair as well as the points, so the keys have to be aimed at the hair that is
  // now in place.
  EXPECT_EQ(edit->points[0].keys[1].position, h.co(0, 1)) << "keys point at the restored hair";
  EXPECT_FLOAT_EQ(h.co(0, 1)[2], 1.0f);
  EXPECT_STREQ(edit->current_undo->name, "Original");
  PE_undo_back(&h.scene); /* at the oldest: nothing */
  EXPECT_EQ(h.psys.totpart, 1);

  PE_undo_forward(&h.scene);
  ASSERT_EQ(h.psys.totpart, 2);
  EXPECT_FLOAT_EQ(h.co(1, 0)[0], 3.0f);
  EXPECT_EQ(edit->points[1].keys[0].position, h.co(1, 0));

  /* A push after undoing drops the redo step. */
  PE_undo_back(&h.scene);
  PE_undo_add(&h.scene, "Other");
  // "Brush Edit" was the step ahead when "Other" was pushed, so it is gone.
  EXPECT_EQ(step_names(edit), (std::vector<std::string>{"Original", "Other"}));

  Scene none{};
  // With no active object there is nothing to undo, and the call reports 0.
  EXPECT_EQ(pe_undo_move(&none, 1), 0);
}

TEST(ParticleEditUndo, UndoInACacheEditRestoresEveryFrameAndRepointsTheKeys)
{
  for (bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "indexed frames" : "plain frames");
    UndoSteps limit(32);
    CachedParticles c(1.0f, 100.0f, indexed);
    PTCacheEdit *edit = PE_find_or_create_edit(&c.scene, &c.ob);
    ASSERT_NE(edit, nullptr);
    for (int k = 0; k < edit->points[0].key_count; k++) {
      // The keys point into the frames, so this writes y = 7 into all 50 cached frames.
      edit->points[0].keys[k].position[1] = 7.0f;
    }
    PE_undo_add(&c.scene, "Moved");
    PE_undo_back(&c.scene);
    const PTCacheEditPoint &point = edit->points[0];
    ASSERT_EQ(point.key_count, 50);
    for (int f = 1; f <= 50; f++) {
      const float *loc = static_cast<float *>(c.frame(f)->data[PTCACHE_DATA_LOCATION]);
      // Key addresses are compared with the frames as they are after the undo, so a key left on an
      // old data block would fail here.
      ASSERT_EQ(point.keys[f - 1].position, loc) << "frame " << f;
      EXPECT_FLOAT_EQ(loc[1], 0.0f);
      // x still equals the frame number, so each frame got its own data back and not another
      // frame's.
      EXPECT_FLOAT_EQ(loc[0], float(f));
    }
  }
}

}  // namespace
