/* Point caches through the data-access layer with the kernel behind its slots: names refused
 * when taken or unsafe, disk caches renamed with their files, outdated marks in the status text
 * and the choice of the active cache. */
#include "physics_test_emitter.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "QKE_global.h"
#include "QKE_pointcache.h"
#include "QKE_ptcache.h"
#include "QVI_string.h"
#include "RNA_access.h"

namespace {

class PointCacheAccess : public Simulation {
 protected:
  // Borrowed from the base fixture's psys, so it can only be read after Simulation::SetUp() has
  // run, and this class does not free it.
  PointCache *cache = nullptr;

  void SetUp() override
  {
    Simulation::SetUp();
    RNA_init();
    cache = psys->pointcache;
    // With a step of 1 no frame is skipped, which the rename test needs when it expects exactly
    // three files for frames 1 to 3.
    cache->step = 1;
  }
  void TearDown() override
  {
    // Teardown mirrors SetUp(): the data-access layer goes down before the simulation it was
    // started on top of.
    RNA_shutdown();
    Simulation::TearDown();
  }
  PointerRNA ptr_of(PointCache *c)
  {
    PointerRNA ptr;
    // The pointer is built by hand with ob's ID as owner, whichever cache is passed. Even a cache
    // that belongs to no list gets ob as its owner, which the active index test uses.
    RNA_pointer_make(&ob->id, RNA_struct_find("PointCache"), c, &ptr);
    return ptr;
  }
  /* Writes as the interface does: the value, then the property's update. */
  void set_string(PointCache *c, const char *property, const char *value)
  {
    PointerRNA ptr = ptr_of(c);
    RNA_string_set(&ptr, property, value);
    RNA_property_update_with_main(QKE_globals.main, nullptr, &ptr,
                                  RNA_struct_lookup_property(&ptr, property));
  }
  void set_int(PointCache *c, const char *property, int value)
  {
    PointerRNA ptr = ptr_of(c);
    RNA_int_set(&ptr, property, value);
    RNA_property_update_with_main(QKE_globals.main, nullptr, &ptr,
                                  RNA_struct_lookup_property(&ptr, property));
  }
  void set_boolean(PointCache *c, const char *property, int value)
  {
    PointerRNA ptr = ptr_of(c);
    RNA_boolean_set(&ptr, property, value);
    RNA_property_update_with_main(QKE_globals.main, nullptr, &ptr,
                                  RNA_struct_lookup_property(&ptr, property));
  }
  /* Frame files of the system's current cache found under name. */
  int files_named(const char *name, int last_frame)
  {
    // The lookup borrows the live cache: name and flag are overwritten, the ID is built from them,
    // and both are put back before returning. An early return in between would leave the cache
    // under the wrong name.
    char kept[sizeof(cache->name)];
    QVI_str_copy_bounded(kept, cache->name, sizeof(kept));
    QVI_str_copy_bounded(cache->name, name, sizeof(cache->name));
    const int kept_flag = cache->flag;
    cache->flag |= PTCACHE_DISK_CACHE;
    PTCacheID id;
    QKE_ptcache_id_for_particles(&id, ob, psys);
    int files = 0;
    for (int f = 1; f <= last_frame; f++) {
      // Adds the return value itself, so the sum is a file count only as long as a found frame
      // yields exactly 1.
      files += QKE_ptcache_frame_exists(&id, f);
    }
    QVI_str_copy_bounded(cache->name, kept, sizeof(cache->name));
    cache->flag = kept_flag;
    return files;
  }
};

TEST_F(PointCacheAccess, TakenAndUnsafeNamesAreRefused)
{
  PointCache *second = QKE_ptcache_create(&psys->ptcaches);
  set_string(second, "name", "Other");
  set_string(cache, "name", "Mine");
  EXPECT_STREQ(cache->prev_name, "Mine");
  // "Other" collides with the second cache in the same list; the rest hold a path separator or are
  // a parent folder. A refusal must restore name and prev_name alike, so each round starts again
  // from "Mine".
  for (const char *refused : {"Other", "../up", "a/b", "..", "back\\slash"}) {
    set_string(cache, "name", refused);
    EXPECT_STREQ(cache->name, "Mine") << refused;
    EXPECT_STREQ(cache->prev_name, "Mine") << refused;
  }
  set_string(cache, "name", "Fresh");
  EXPECT_STREQ(cache->name, "Fresh");
  EXPECT_STREQ(cache->prev_name, "Fresh") << "a memory cache only remembers the name";
}

TEST_F(PointCacheAccess, RenamedDiskCacheMovesItsFiles)
{
  // mkdtemp() replaces the X's in place, so this has to be a writable array and not a pointer to a
  // literal.
  char folder[] = "/tmp/qphys_rna_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string saved_path = QKE_globals.document_path;
  const int saved_valid = QKE_globals.relbase_valid;
  snprintf(QKE_globals.document_path, sizeof(QKE_globals.document_path), "%s/doc.quorv",
           folder);
  QKE_globals.relbase_valid = 1;

  PointCache *second = QKE_ptcache_create(&psys->ptcaches);
  set_string(second, "name", "Taken");
  set_string(cache, "name", "Old");
  for (int f = 1; f <= 3; f++) {
    go_to(f);
  }
  // The three frames were stepped before this switch, so the files counted next must come from
  // turning the disk cache on.
  set_boolean(cache, "disk_cache", 1);
  ASSERT_TRUE(cache->flag & PTCACHE_DISK_CACHE);
  EXPECT_EQ(files_named("Old", 3), 3);

  set_string(cache, "name", "Taken");
  EXPECT_STREQ(cache->name, "Old");
  EXPECT_EQ(files_named("Old", 3), 3) << "a refused name leaves the files alone";

  set_string(cache, "name", "New");
  EXPECT_STREQ(cache->name, "New");
  EXPECT_STREQ(cache->prev_name, "New");
  EXPECT_TRUE(cache->flag & PTCACHE_DISK_CACHE);
  EXPECT_EQ(files_named("New", 3), 3);
  // Three files under "New" alone would also fit a copy; none left under "Old" shows that they
  // were moved.
  EXPECT_EQ(files_named("Old", 3), 0);

  // Built after the rename, so the clearing goes to the files named "New". It has to come before
  // the rmdir() calls, which remove only empty folders, the inner one first.
  PTCacheID id;
  QKE_ptcache_id_for_particles(&id, ob, psys);
  QKE_ptcache_clear(&id, PTCACHE_CLEAR_ALL, 0);
  snprintf(QKE_globals.document_path, sizeof(QKE_globals.document_path), "%s",
           saved_path.c_str());
  QKE_globals.relbase_valid = saved_valid;
  rmdir((std::string(folder) + "/quorvcache_doc").c_str());
  rmdir(folder);
}

TEST_F(PointCacheAccess, StepAndQuickCacheMarkTheCacheOutdated)
{
  for (const char *property : {"step", "quick_cache"}) {
    // Both marks are wiped each round; otherwise the flag left by "step" would let "quick_cache"
    // pass without doing anything.
    cache->flag &= ~PTCACHE_OUTDATED;
    cache->info[0] = '\0';
    if (std::string(property) == "step") {
      set_int(cache, property, 2);
    }
    else {
      set_boolean(cache, property, 1);
    }
    PointerRNA ptr = ptr_of(cache);
    EXPECT_TRUE(RNA_boolean_get(&ptr, "outdated")) << property;
    const std::string info = cache->info;
    const std::string tail = ", cache is outdated!";
    // Guards the subtraction below: with a text shorter than the tail, the unsigned difference
    // would wrap round and substr() would throw.
    ASSERT_GE(info.size(), tail.size()) << property << ": " << info;
    EXPECT_EQ(info.substr(info.size() - tail.size()), tail) << info;
  }
}

TEST_F(PointCacheAccess, ActiveIndexChoosesAmongTheSimulationsCaches)
{
  PointCache *second = QKE_ptcache_create(&psys->ptcaches);
  QKE_ptcache_create(&psys->ptcaches);
  PointerRNA ptr = ptr_of(cache);
  EXPECT_EQ(RNA_int_get(&ptr, "active_point_cache_index"), 0);
  PropertyRNA *prop = RNA_struct_lookup_property(&ptr, "point_cache_list");
  EXPECT_EQ(RNA_property_collection_count(&ptr, prop), 3);

  // Three caches have the indices 0 to 2, so 5 is out of range. No update call follows the set
  // here; the setter alone makes the choice.
  RNA_int_set(&ptr, "active_point_cache_index", 5);
  EXPECT_EQ(psys->pointcache, cache) << "5 of three changes nothing";

  RNA_int_set(&ptr, "active_point_cache_index", 1);
  EXPECT_EQ(psys->pointcache, second);
  PointerRNA now = ptr_of(second);
  EXPECT_EQ(RNA_int_get(&now, "active_point_cache_index"), 1);

  PointCache loose = {};
  // This cache is in no list, although its pointer names ob as owner. The getters must then fall
  // back to index 0 and an empty collection. prop can be reused because it describes the struct
  // type, not one cache.
  PointerRNA stray = ptr_of(&loose);
  EXPECT_EQ(RNA_int_get(&stray, "active_point_cache_index"), 0);
  EXPECT_EQ(RNA_property_collection_count(&stray, prop), 0);
}

}  // namespace
