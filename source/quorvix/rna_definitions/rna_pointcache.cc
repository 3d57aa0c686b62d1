/* The point cache every simulation keeps ("PointCache"): naming, memory or disk storage,
 * external caches, the active cache of a simulation and the status text. The file work is the
 * physics kernel's. */
#include "notifier_codes.h"
#include "rna_define_fields.h"
#include "rna_internal.h"

#ifdef RNA_RUNTIME


#include "QKE_ptcache_object.h"
#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "object_types.h"
#include "physics_types.h"

#include <cstring>

/* More simulations than any object holds; the rest are not looked at. */
static constexpr int RNA_CACHE_SIMULATIONS_MAX = 64;

// A snapshot of the simulations of one object, taken in the constructor and used to get from a
// PointCache back to the simulation it belongs to. The entries live inside the struct, so a
// pointer returned by find lasts only as long as the local snapshot. The list and slot pointers
// within an entry lead out of it, to the simulation's caches and to the place that holds its
// current one.
struct RNACacheSimulations {
  QKE_CacheSimulation sims[RNA_CACHE_SIMULATIONS_MAX];
  int count = 0;

  explicit RNACacheSimulations(Object *ob)
  {
    // Without an owner object the count stays 0, so find returns null and callers need no separate
    // test for a missing object.
    if (ob) {
      count = QKE_ptcache_object_simulations(ob, sims, RNA_CACHE_SIMULATIONS_MAX);
      // The loops over sims run up to count, so it is capped at the array size: a returned 70
      // becomes 64.
      count = count < RNA_CACHE_SIMULATIONS_MAX ? count : RNA_CACHE_SIMULATIONS_MAX;
    }
  }

  /* The simulation whose current cache is cache. */
  QKE_CacheSimulation *find(const PointCache *cache)
  {
    for (int i = 0; i < count; i++) {
      if (sims[i].cache == cache) {
        return &sims[i];
      }
    }
    return nullptr;
  }
};

// Null for a missing owner as well as for an owner that is not an object, since the cast holds
// only for the ID code ID_OB.
static Object *rna_cache_owner(PointerRNA *ptr)
{
  return ptr->owner_id && QKE_id_code(ptr->owner_id) == ID_OB
             ? reinterpret_cast<Object *>(ptr->owner_id)
             : nullptr;
}

static PointCache *rna_cache(PointerRNA *ptr)
{
  return static_cast<PointCache *>(ptr->data);
}

static void rna_PointCache_update_outdated(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  Object *ob = rna_cache_owner(ptr);
  if (!ob) {
    return;
  }
  PointCache *cache = rna_cache(ptr);
  // The mark is set before the status text is composed, so QKE_ptcache_object_compose_info sees
  // the cache already outdated.
  cache->flag |= PTCACHE_OUTDATED;
  DAG_tag_id_and_flush(&ob->id, 2);
  QKE_ptcache_object_compose_info(ob, cache);
}

static void rna_PointCache_update_disk(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  Object *ob = rna_cache_owner(ptr);
  PointCache *cache = rna_cache(ptr);
  RNACacheSimulations sims(ob);
  // Storage is switched only for the current cache of a simulation. A null owner gives an empty
  // snapshot, so ob is not null inside the branch.
  if (sims.find(cache)) {
    QKE_ptcache_object_switch_storage(ob, cache);
  }
}

/* Cache names become file names inside the cache folder. */
static bool rna_cache_name_is_safe(const char *name)
{
  return !strchr(name, '/') && !strchr(name, '\\') && !strstr(name, "..");
}

// Runs after a change to the name, index, file path, external or library path property. prev_name
// holds the last accepted name: it is the value to fall back to and the name the disk files still
// carry. The checks come first, then the file move, and the new name is recorded at the very end.
static void rna_PointCache_update_identity(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  Object *ob = rna_cache_owner(ptr);
  if (!ob) {
    return;
  }
  PointCache *cache = rna_cache(ptr);
  if (!rna_cache_name_is_safe(cache->name)) {
    // A name such as "a/b" or ".." is replaced by the last accepted one, and nothing else about
    // the cache changes.
    QVI_str_copy_bounded(cache->name, cache->prev_name, sizeof(cache->name));
    return;
  }
  RNACacheSimulations sims(ob);
  QKE_CacheSimulation *own = sims.find(cache);

  // An external cache counts as finished data: it is marked baked, valid and kept on disk, and the
  // outdated and skipped marks go before the scan. The branch returns ahead of the duplicate check
  // and the file move, so the files of an external cache are not rewritten here.
  if (cache->flag & PTCACHE_EXTERNAL) {
    if (!own) {
      return;
    }
    cache->flag |= PTCACHE_BAKED | PTCACHE_SIMULATION_VALID | PTCACHE_DISK_CACHE;
    cache->flag &= ~(PTCACHE_OUTDATED | PTCACHE_FRAMES_SKIPPED);
    QKE_ptcache_object_scan_external(ob, cache);
    DAG_tag_id_and_flush(&ob->id, 2);
    return;
  }

  bool taken = false;
  // A name must be unique among the caches of every simulation in the snapshot, not just within
  // its own list. An empty name ends the loop at once, so several caches may be unnamed.
  for (int i = 0; i < sims.count && cache->name[0]; i++) {
    for (PointCache *other = static_cast<PointCache *>(sims.sims[i].list->first); other;
         other = other->next) {
      if (other != cache && strcmp(other->name, cache->name) == 0) {
        taken = true;
      }
    }
  }
  if (taken) {
    QVI_str_copy_bounded(cache->name, cache->prev_name, sizeof(cache->name));
    return;
  }

  // When "smoke" becomes "fire", the name goes back to "smoke" with the disk bit cleared for the
  // first switch, then becomes "fire" with the bit set for the second. The two names are not
  // compared, so a change of index alone takes the same round trip.
  if (own && (cache->flag & PTCACHE_DISK_CACHE)) {
    /* The files move by reading them into memory under the old name and writing them again
     * under the new one. */
    char new_name[sizeof(cache->name)];
    QVI_str_copy_bounded(new_name, cache->name, sizeof(new_name));
    QVI_str_copy_bounded(cache->name, cache->prev_name, sizeof(cache->name));
    cache->flag &= ~PTCACHE_DISK_CACHE;
    QKE_ptcache_object_switch_storage(ob, cache);
    QVI_str_copy_bounded(cache->name, new_name, sizeof(cache->name));
    cache->flag |= PTCACHE_DISK_CACHE;
    QKE_ptcache_object_switch_storage(ob, cache);
  }
  // Recorded last, because the move above still needs the old name.
  QVI_str_copy_bounded(cache->prev_name, cache->name, sizeof(cache->prev_name));
}

static int rna_PointCache_active_point_cache_index_get(PointerRNA *ptr)
{
  RNACacheSimulations sims(rna_cache_owner(ptr));
  QKE_CacheSimulation *sim = sims.find(rna_cache(ptr));
  // A result of 0 means either the first cache of the list or a cache that is not current in a
  // simulation.
  return sim ? QVI_list_index_of(sim->list, sim->cache) : 0;
}

static void rna_PointCache_active_point_cache_index_set(PointerRNA *ptr, int value)
{
  RNACacheSimulations sims(rna_cache_owner(ptr));
  QKE_CacheSimulation *sim = sims.find(rna_cache(ptr));
  if (!sim || value < 0) {
    return;
  }
  // The assignment goes through slot to the simulation's own pointer, while the cache field in the
  // snapshot keeps the old value. A null link leaves the current cache as it was.
  if (PointCache *chosen = static_cast<PointCache *>(QVI_list_link_at(sim->list, value))) {
    *sim->slot = chosen;
  }
}

static void rna_PointCache_active_point_cache_index_range(PointerRNA *ptr, int *min, int *max)
{
  RNACacheSimulations sims(rna_cache_owner(ptr));
  QKE_CacheSimulation *sim = sims.find(rna_cache(ptr));
  // Three caches give the range 0 to 2; one cache, an empty list or no simulation gives 0 to 0.
  const int count = sim ? QVI_list_count(sim->list) : 0;
  *min = 0;
  *max = count > 1 ? count - 1 : 0;
}

static PointerRNA rna_PointCache_point_cache_list_get(CollectionIterator *iter)
{
  // The item takes its owner from iter->parent, so begin has to fill that in before it calls this.
  return rna_pointer_derive_child(&iter->parent, &RNA_PointCache,
                                  rna_iterator_listbase_get(iter));
}

static void rna_PointCache_point_cache_list_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  // Static, so that the iterator is not left with a list from a finished stack frame.
  static ListBase none = {nullptr, nullptr};
  RNACacheSimulations sims(rna_cache_owner(ptr));
  QKE_CacheSimulation *sim = sims.find(rna_cache(ptr));
  iter->parent = *ptr;
  // The snapshot ends with this function, but the list it points to lies outside it, so the next
  // callback can carry on from here.
  rna_iterator_listbase_start(iter, sim ? sim->list : &none, nullptr);
  if (iter->valid) {
    iter->ptr = rna_PointCache_point_cache_list_get(iter);
  }
}

static void rna_PointCache_point_cache_list_next(CollectionIterator *iter)
{
  rna_iterator_listbase_next(iter);
  if (iter->valid) {
    iter->ptr = rna_PointCache_point_cache_list_get(iter);
  }
}

#else

static constexpr int NOTE_POINT_CACHE = int(NOTIFY_OBJECT);

// Callbacks are given as strings, so the compiler does not notice a misspelt one: renaming a
// function in the runtime half means changing its string here too.
static void rna_def_pointcache_struct(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "PointCache", nullptr);
  RNA_def_struct_ui_text_set(srna, "Point Cache", "Point cache for physics simulations");
  RNA_def_struct_sdna(srna, "PointCache");

  const char *outdated = "rna_PointCache_update_outdated";
  const char *identity = "rna_PointCache_update_identity";

  PropertyRNA *prop = RNA_def_property(srna, "active_point_cache_index", PROP_INT, PROP_UNSIGNED);
  RNA_def_property_int_funcs(prop, "rna_PointCache_active_point_cache_index_get",
                             "rna_PointCache_active_point_cache_index_set",
                             "rna_PointCache_active_point_cache_index_range");
  RNA_def_property_range(prop, 0, 2147483647);
  RNA_def_property_ui_range(prop, 0, 10000, 1, 0);
  RNA_def_property_ui_text_set(prop, "Active Point Cache Index", "");
  RNA_def_property_update(prop, NOTE_POINT_CACHE, outdated);

  // These bits report the state of the cache, as when rna_PointCache_update_outdated raises the
  // outdated one, so all four lose PF_EDITABLE below.
  const struct {
    const char *identifier, *ui_name;
    int bit;
  } states[] = {
      {"baked", "baked", 0x1},
      {"baking", "baking", 0x8},
      {"frames_skipped", "frames_skipped", 0x100},
      {"outdated", "Cache is outdated", 0x2},
  };
  for (const auto &s : states) {
    prop = rna_def_field_flag(srna, s.identifier, "flag", s.bit, s.ui_name, nullptr);
    RNA_def_property_remove_flag(prop, PF_EDITABLE);
  }

  prop = rna_def_field_flag(srna, "disk_cache", "flag", 0x40, "Disk Cache", nullptr);
  RNA_def_property_ui_text_set(prop, "Disk Cache",
                               "Save cache files to disk (.quorv file must be saved first)");
  RNA_def_property_update(prop, NOTE_POINT_CACHE, "rna_PointCache_update_disk");

  // Turning this on has to start the scan for external files, which is why it uses the identity
  // update and not the outdated one.
  prop = rna_def_field_flag(srna, "external", "flag", 0x200, "External", nullptr);
  RNA_def_property_update(prop, NOTE_POINT_CACHE, identity);

  prop = RNA_def_property(srna, "filepath", PROP_STRING, PROP_DIRPATH);
  RNA_def_property_string_sdna(prop, nullptr, "path");
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "File Path", "");
  RNA_def_property_update(prop, NOTE_POINT_CACHE, identity);

  rna_def_field_int(srna, "frame_end", PROP_TIME, "endframe", 1, 300000, "End", nullptr);
  rna_def_field_int(srna, "frame_start", PROP_TIME, "startframe", 1, 300000, "Start", nullptr);

  prop = rna_def_field_int(srna, "index", PROP_NONE, "index", -1, 100, "Cache Index", nullptr);
  RNA_def_property_update(prop, NOTE_POINT_CACHE, identity);

  prop = RNA_def_property(srna, "info", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "info");
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Cache Info", "");

  prop = RNA_def_property(srna, "name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "name");
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Name", "");
  RNA_def_property_update(prop, NOTE_POINT_CACHE, identity);
  RNA_def_struct_name_property(srna, prop);

  prop = RNA_def_property(srna, "point_cache_list", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_funcs(prop, "rna_PointCache_point_cache_list_begin",
                                    "rna_PointCache_point_cache_list_next",
                                    "rna_iterator_listbase_end",
                                    "rna_PointCache_point_cache_list_get", nullptr, nullptr,
                                    nullptr);
  RNA_def_property_struct_type(prop, "PointCache");
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Point Cache List", "");

  prop = rna_def_field_flag(srna, "quick_cache", "flag", 0x80, "Quick Cache", nullptr);
  RNA_def_property_update(prop, NOTE_POINT_CACHE, outdated);

  prop = rna_def_field_int(srna, "step", PROP_NONE, "step", 1, 20, "Cache Step", nullptr);
  RNA_def_property_ui_text_set(prop, "Cache Step", "Number of frames between cached frames");
  RNA_def_property_update(prop, NOTE_POINT_CACHE, outdated);

  // The stored bit has the opposite sense: with 0x800 clear the property reads true, and setting
  // it to false raises the bit.
  prop = RNA_def_property(srna, "use_library_path", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_negative_sdna(prop, nullptr, "flag", 0x800);
  RNA_def_property_ui_text_set(prop, "Library Path",
                               "Use this files path when library linked into another file.");
  RNA_def_property_update(prop, NOTE_POINT_CACHE, identity);
}

void RNA_def_pointcache(QuorvixRNA *root)
{
  rna_def_pointcache_struct(root);
}

#endif
