/* Which edit data an object's current system or cache has, the fade window over its keys and
 * the update pass's flags and order. */
#include "ED_particle.h"
#include "QKE_particle_path.h"

#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "scene_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Checks particle edit lookup, fading and updating on scenes, objects, systems and caches
// assembled by hand on the stack. Each lookup test hangs edit data somewhere on an object and
// compares the pointer PE_find_edit returns, along with what the call writes into the tool
// settings. The fade and update tests use a point whose keys refer to arrays in the same struct,
// so writing a coordinate moves the key directly. The update test joins both setups and depends on
// its call order, because each pass starts from the paths and flags the one before left.
struct EditFixture {
  Scene scene{};
  ToolSettings ts{};
  Object ob{};

  EditFixture() { scene.toolsettings = &ts; }
};

// Appends without allocating: the item's own first bytes serve as the link, so it must begin with
// its list pointers, outlive the list and sit in no other list.
void link(ListBase &list, void *item)
{
  Link *l = static_cast<Link *>(item);
  l->prev = static_cast<Link *>(list.last);
  l->next = nullptr;
  // In an empty list last is null, so the item gets a null prev and becomes first as well as last.
  if (list.last) {
    static_cast<Link *>(list.last)->next = l;
  }
  else {
    list.first = l;
  }
  list.last = l;
}

TEST(ParticleEditLookup, TheCurrentSystemsHairOrCacheEdit)
{
  struct Case {
    const char *what;
    int part_type, psys_flag, cache_flag;
    bool expect_hair_edit, expect_cache_edit;
  };
  // Every row offers both a hair edit and a cache edit, so the result shows which one was chosen.
  // A hair system gives the cache edit only with dynamics and a baked cache together; dynamics
  // alone still give the hair edit.
  const Case cases[] = {
      {"hair", PART_HAIR, PSYS_CURRENT, 0, true, false},
      {"hair with baked dynamics", PART_HAIR, PSYS_CURRENT | PSYS_HAIR_DYNAMICS, PTCACHE_BAKED,
       false, true},
      {"hair with unbaked dynamics", PART_HAIR, PSYS_CURRENT | PSYS_HAIR_DYNAMICS, 0, true,
       false},
      {"emitter", PART_EMITTER, PSYS_CURRENT, PTCACHE_BAKED, false, true},
      {"not current", PART_HAIR, 0, 0, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The lookup writes into the tool settings and the edit, so each row starts from fresh ones.
    EditFixture f;
    ParticleSettings part{};
    part.type = short(c.part_type);
    PointCache cache{};
    cache.flag = c.cache_flag;
    PTCacheEdit hair_edit{}, cache_edit{};
    cache.edit = &cache_edit;
    ParticleSystem psys{};
    psys.part = &part;
    psys.flag = c.psys_flag;
    psys.pointcache = &cache;
    psys.edit = &hair_edit;
    link(f.ob.particlesystem, &psys);
    PTCacheEdit *edit = PE_find_edit(&f.scene, &f.ob);
    PTCacheEdit *expected = c.expect_hair_edit    ? &hair_edit
                            : c.expect_cache_edit ? &cache_edit
                                                  : nullptr;
    EXPECT_EQ(edit, expected);
    // Checked outside the branch below: object and scene are recorded even when the lookup returns
    // null, as in the "not current" row.
    EXPECT_EQ(f.ts.particle.object, &f.ob);
    EXPECT_EQ(f.ts.particle.scene, &f.scene);
    if (edit) {
      EXPECT_EQ(edit->cache_id.owner, &f.ob);
      // The cache id names the system's point cache even when the hair edit was returned.
      EXPECT_EQ(edit->cache_id.cache, &cache);
      EXPECT_EQ(edit->cache_id.flag, c.part_type == PART_HAIR ? 0 : 1)
          << "velocities per second for caches of non-hair systems";
    }
  }
}

TEST(ParticleEditLookup, ALoneCacheChoosesTheEditTypeAndTheFirstMatchDecides)
{
  EditFixture f;
  SoftBody soft{};
  PointCache soft_cache{};
  PTCacheEdit soft_edit{};
  soft_cache.edit = &soft_edit;
  soft.pointcache = &soft_cache;
  f.ob.soft = &soft;
  // The type starts out wrong for an object that has only a soft body; the lookup has to correct
  // it.
  f.ts.particle.edittype = PE_TYPE_PARTICLES;
  EXPECT_EQ(PE_find_edit(&f.scene, &f.ob), &soft_edit);
  EXPECT_EQ(f.ts.particle.edittype, PE_TYPE_SOFTBODY);

  /* With a second cache the type stays; the first current system without edit data ends the
   * walk although a later one has some. */
  ParticleSettings part{};
  part.type = PART_HAIR;
  ParticleSystem first{}, second{};
  PTCacheEdit second_edit{};
  // Both systems are current hair systems, but only the second has edit data, so returning
  // second_edit would show that the walk went past the first.
  first.part = second.part = &part;
  first.flag = second.flag = PSYS_CURRENT;
  second.edit = &second_edit;
  link(f.ob.particlesystem, &first);
  link(f.ob.particlesystem, &second);
  // The type is still soft body from the first lookup, so the new particle systems don't change
  // the answer.
  EXPECT_EQ(PE_find_edit(&f.scene, &f.ob), &soft_edit);
  f.ts.particle.edittype = PE_TYPE_PARTICLES;
  EXPECT_EQ(PE_find_edit(&f.scene, &f.ob), nullptr);
  EXPECT_EQ(f.ts.particle.edittype, PE_TYPE_PARTICLES);
}

TEST(ParticleEditLookup, ClothModifiersAndMissingSettings)
{
  EditFixture f;
  ClothModifierData cloth{};
  cloth.modifier.type = MODIFIER_TYPE_CLOTH;
  PointCache cache{};
  PTCacheEdit edit{};
  cache.edit = &edit;
  cloth.point_cache = &cache;
  // Linking &cloth relies on the modifier header lying at the start of the cloth data.
  link(f.ob.modifiers, &cloth);
  EXPECT_EQ(PE_find_edit(&f.scene, &f.ob), &edit);
  EXPECT_EQ(f.ts.particle.edittype, PE_TYPE_CLOTH);
  EXPECT_EQ(edit.cache_id.type, 2);

  // A scene without tool settings gives null settings, and the lookup then gives null even for an
  // object that has an edit.
  Scene bare{};
  EXPECT_EQ(PE_scene_settings(&bare), nullptr);
  EXPECT_EQ(PE_scene_settings(nullptr), nullptr);
  EXPECT_EQ(PE_find_edit(&bare, &f.ob), nullptr);
  EXPECT_EQ(PE_find_edit(&f.scene, nullptr), nullptr);
}

/* One point whose keys lie at frames 1, 5, 9 and 13. */
struct TimedEdit {
  float times[4] = {1, 5, 9, 13};
  float co[4][3] = {};
  PTCacheEditKey keys[4]{};
  PTCacheEditPoint point{};
  PTCacheEdit edit{};

  // Keys point into this struct's own arrays, so a copied TimedEdit would still refer to the
  // original's times and positions.
  TimedEdit()
  {
    for (int k = 0; k < 4; k++) {
      keys[k].time = &times[k];
      keys[k].position = co[k];
    }
    point.keys = keys;
    point.key_count = 4;
    edit.points = &point;
    edit.point_count = 1;
  }
  // One character per key in time order: "h.hh" means only the key at frame 5 is visible.
  std::string hidden() const
  {
    std::string s;
    for (const PTCacheEditKey &k : keys) {
      s += (k.flag & EDIT_KEY_HIDDEN) ? 'h' : '.';
    }
    return s;
  }
};

TEST(ParticleEditFade, KeysOutsideTheWindowAreHiddenOnlyInPointModeWithFade)
{
  struct Case {
    int flag, selectmode, fade_frames;
    float frame;
    const char *hidden;
  };
  // A key is visible when its distance to the frame is strictly below fade_frames. At frame 5 the
  // distances are 4, 0, 4 and 8, so a fade of 5 hides just the last key, and a fade of 0 hides
  // even the key on the frame.
  const Case cases[] = {
      {PE_FADE_TIME, PE_SELECT_POINT, 4, 5.0f, "h.hh"},  /* |9 - 5| = 4 is not below 4 */
      {PE_FADE_TIME, PE_SELECT_POINT, 5, 5.0f, "...h"},
      {PE_FADE_TIME, PE_SELECT_POINT, 0, 5.0f, "hhhh"},
      {PE_FADE_TIME, PE_SELECT_TIP, 4, 5.0f, "...."},
      {PE_FADE_TIME, PE_SELECT_PATH, 4, 5.0f, "...."},
      {0, PE_SELECT_POINT, 4, 5.0f, "...."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.flag << " mode " << c.selectmode << " fade "
                                    << c.fade_frames);
    EditFixture f;
    f.ts.particle.flag = short(c.flag);
    f.ts.particle.selectmode = c.selectmode;
    f.ts.particle.fade_frames = c.fade_frames;
    TimedEdit e;
    // Starting with every key hidden makes "...." prove that old marks were cleared, not just that
    // none were set.
    for (PTCacheEditKey &k : e.keys) {
      k.flag = EDIT_KEY_HIDDEN | EDIT_KEY_SELECTED; /* stale marks go, selection stays */
    }
    PE_hide_keys_outside_fade(&f.scene, &e.edit, c.frame);
    EXPECT_EQ(e.hidden(), c.hidden);
    for (const PTCacheEditKey &k : e.keys) {
      EXPECT_TRUE(k.flag & EDIT_KEY_SELECTED);
    }
  }
  // Null scene and edit must be accepted and do nothing.
  PE_hide_keys_outside_fade(nullptr, nullptr, 0.0f);
}

/* The z of the built path's tip. */
float path_tip_z(const PTCacheEdit &edit)
{
  // The first path key stores the step count, which is also the index of the last key.
  const ParticleCacheKey *path = edit.paths[0];
  return path[path[0].steps].co[2];
}

TEST(ParticleEditUpdate, FlagsEveryPointShapesFadesRebuildsPathsAndClears)
{
  EditFixture f;
  f.scene.r.cfra = 5;
  f.ts.particle.flag = PE_FADE_TIME;
  f.ts.particle.selectmode = PE_SELECT_POINT;
  // Around frame 5 a fade of 2 leaves only the second key visible, hence "h.hh" below.
  f.ts.particle.fade_frames = 2;
  ParticleSettings part{};
  part.type = PART_HAIR;
  ParticleSystem psys{};
  psys.part = &part;
  psys.flag = PSYS_CURRENT | PSYS_HAIR_UPDATED;
  TimedEdit e;
  // Edit and system refer to each other, as they do for real hair.
  e.edit.system = &psys;
  psys.edit = &e.edit;
  link(f.ob.particlesystem, &psys);
  e.co[3][2] = 1.0f;

  PE_update_after_edit(&f.scene, &f.ob, 0);
  // An assertion that stops the test, because path_tip_z reads through paths.
  ASSERT_NE(e.edit.paths, nullptr) << "the drawing paths are built";
  EXPECT_NEAR(path_tip_z(e.edit), 1.0f, 1e-5f);
  EXPECT_EQ(e.hidden(), "h.hh");
  // The pass clears the flag when done, which is why the last call below finds no flagged point.
  EXPECT_EQ(e.point.flag & EDIT_POINT_RECALC, 0);
  EXPECT_EQ(psys.flag, PSYS_CURRENT) << "the refresh request is answered";

  /* Built paths are rebuilt only for flagged points: the full pass flags every one. */
  e.co[3][2] = 2.0f;
  PE_update_after_edit(&f.scene, &f.ob, 0);
  EXPECT_NEAR(path_tip_z(e.edit), 2.0f, 1e-5f) << "the moved point is flagged and rebuilt";

  /* Only flagged points: an unflagged point is not flagged by the pass. */
  e.co[3][2] = 3.0f;
  PE_update_after_edit(&f.scene, &f.ob, 1);
  EXPECT_NEAR(path_tip_z(e.edit), 2.0f, 1e-5f) << "the unflagged point keeps its path";
  // The passes allocated the paths, while the rest of this edit lives on the stack, so only the
  // paths need freeing.
  QKE_particle_edit_paths_free(&e.edit);

  Object other{};
  PE_update_after_edit(&f.scene, &other, 0); /* no edit data: nothing */
}

}  // namespace
