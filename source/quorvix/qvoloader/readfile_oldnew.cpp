/* The reader's address maps and the checked lookups that linkers restore pointers with.
 *
 * An entry maps an old address (a key from the document) to the record read for it, with what
 * that record is: its program struct and record count, or raw bytes and their length. A lookup
 * states what the field expects and gets null for anything else, so a damaged or hostile
 * document can point a field only at a record of the field's own type and size.
 *
 * Ownership: an owning lookup claims its entry; a second owning lookup of the same address gets
 * null. So no record is owned (and later freed) twice, and a list whose links loop back ends at
 * the first node seen again. Records no owning lookup claimed are freed when their data block is
 * done, after the shared (non-owning) fields that point at them are nulled. */

#include "readfile_intern.h"

#include "QKE_main.h"

#include "MEM_guardedalloc.h"

#include "id_types.h"
#include "listbase_types.h"

#include "SDNA.h"

#include <algorithm>
#include <climits>
#include <cstring>

// Address maps here turn addresses stored in a document into records in memory. The entries live
// in a growing array that keeps insertion order, and a hash index or a sorted prefix speeds up
// finding them. For the data map, the order per data block is: insert the records, mark
// duplicates, restore the fields through the checked lookups, then finish, which frees what nobody
// claimed and empties the map. The library map goes through its own lookup, which matches on block
// type and library instead of claiming. Shared fields refer to data map entries by position, so
// those entries must not be reordered before the finish.
constexpr int QVO_MAP_INITIAL_SIZE = 1024;

/* ---------------------------------------------------------------------- */
/* Maps                                                                    */

OldNewMap *qvo_map_new(void)
{
  OldNewMap *map = MEM_calloc_struct<OldNewMap>("OldNewMap");
  if (!map) {
    return nullptr;
  }
  // The array is allocated together with the map, so the other functions can rely on a non-empty
  // entries array; when it fails the map is released too.
  map->entries = MEM_calloc_array<OldNewEntry>(QVO_MAP_INITIAL_SIZE, "OldNewMap.entries");
  if (!map->entries) {
    MEM_free_block(map);
    return nullptr;
  }
  map->entriessize = QVO_MAP_INITIAL_SIZE;
  return map;
}

// Appends without looking for an earlier entry of the same address. A null argument is not an
// error: nothing is stored and the result is true. False means the map could not grow; the record
// was then not taken and the map is unchanged.
bool qvo_map_insert_record(OldNewMap *map, const void *old, void *newp, int nr, int flags,
                           int struct_index, int count, size_t length)
{
  if (!map || !old || !newp) {
    return true;
  }
  if (map->nentries == map->entriessize) {
    // Keeps the doubling within int. Sizes run 1024, 2048 and so on up to 2^30, which is above
    // INT_MAX / 2, so a full map of that size refuses the insert.
    if (map->entriessize > INT_MAX / 2) {
      return false;
    }
    OldNewEntry *grown =
        MEM_calloc_array<OldNewEntry>(size_t(map->entriessize) * 2, "OldNewMap.entries");
    if (!grown) {
      return false;
    }
    // The old array is released only after the copy. Growth moves the entries, so a pointer or
    // reference to an entry does not survive an insert, while its position in the array does.
    std::memcpy(grown, map->entries, sizeof(OldNewEntry) * size_t(map->nentries));
    MEM_free_block(map->entries);
    map->entries = grown;
    map->entriessize *= 2;
  }
  // Neither the index nor the sorted count is touched here: the index catches up on the next
  // lookup that needs it, and entries past the sorted count are scanned.
  OldNewEntry &entry = map->entries[map->nentries++];
  entry.old = old;
  entry.newp = newp;
  entry.nr = nr;
  entry.flags = flags;
  entry.struct_index = struct_index;
  entry.count = count;
  entry.length = length;
  return true;
}

bool qvo_map_insert(OldNewMap *map, const void *old, void *newp, int nr)
{
  // With struct index -1 and length 0 the entry describes no checkable record, so a struct lookup
  // refuses it, as does a byte lookup for one or more elements.
  return qvo_map_insert_record(map, old, newp, nr, QVO_ENTRY_COMPLETE, -1, 0, 0);
}

/* Maps this small are scanned: an index would cost more than it saves. */
constexpr int QVO_MAP_SCAN_LIMIT = 16;

// The index holds entry positions, so it must go whenever entries are reordered or the map is
// emptied; otherwise slots would name the wrong entries.
static void qvo_map_drop_index(OldNewMap *map)
{
  if (map->index) {
    MEM_free_block(map->index);
  }
  map->index = nullptr;
  map->index_size = 0;
  map->indexed = 0;
}

static uint32_t qvo_map_hash(const void *old)
{
  // Addresses tend to share their low bits: 0x1000 and 0x2000 would both land in slot 0 of 64 if
  // simply masked. Folding the high bits down around the multiplication spreads them.
  uint64_t key = uint64_t(uintptr_t(old));
  key ^= key >> 33;
  key *= 0xff51afd7ed558ccdull;
  key ^= key >> 33;
  return uint32_t(key);
}

/* Enters entries [indexed, nentries) into the index, growing it to stay at most half full. False
 * when memory ran out (the caller scans then). */
static bool qvo_map_update_index(OldNewMap *map)
{
  if (map->indexed == map->nentries && map->index) {
    return true;
  }
  // 17 entries need 34 slots and get 64, which lasts up to 32 entries; the 33rd needs 66, so the
  // index is rebuilt with 128.
  if (size_t(map->nentries) * 2 > size_t(map->index_size)) {
    size_t size = 64;
    while (size < size_t(map->nentries) * 2) {
      size *= 2;
    }
    if (size > size_t(INT_MAX)) {
      return false;
    }
    // This also resets the indexed count to 0, so the loop below enters all entries again, not
    // just the new ones.
    qvo_map_drop_index(map);
    map->index = MEM_calloc_array<int>(size, "OldNewMap.index");
    if (!map->index) {
      return false;
    }
    map->index_size = int(size);
  }
  const uint32_t mask = uint32_t(map->index_size - 1);
  for (int i = map->indexed; i < map->nentries; i++) {
    const void *old = map->entries[i].old;
    uint32_t slot = qvo_map_hash(old) & mask;
    // Probing ends at an empty slot or at the same address. It must end, because at least half of
    // the slots are empty.
    while (map->index[slot] != 0 && map->entries[map->index[slot] - 1].old != old) {
      slot = (slot + 1) & mask;
    }
    // Slots hold the entry position plus one, so the zeroed memory reads as empty. When the
    // address is already there, the earlier entry keeps the slot.
    if (map->index[slot] == 0) {
      map->index[slot] = i + 1;
    }
  }
  map->indexed = map->nentries;
  return true;
}

/* The entry of old, trying the one after the last hit first: sub-blocks are written and linked
 * in the same order, so that is nearly always it. Counts no use. */
static OldNewEntry *qvo_map_find(OldNewMap *map, const void *old)
{
  if (!map || !old) {
    return nullptr;
  }
  // The shortcut looks only at the entry after the last hit, so on a fresh map it starts with
  // entry 1, and entry 0 is found by the slower ways below. An entry marked as duplicate is passed
  // over so that the first one of its address wins.
  if (map->lasthit < map->nentries - 1) {
    OldNewEntry *entry = &map->entries[map->lasthit + 1];
    if (entry->old == old && !(entry->flags & QVO_ENTRY_DUPLICATE)) {
      map->lasthit++;
      return entry;
    }
  }
  // If the index cannot be built, control falls through to the plain scan, which gives the same
  // answer more slowly.
  if (map->nentries > QVO_MAP_SCAN_LIMIT && qvo_map_update_index(map)) {
    /* The first entry of an address is never a duplicate: it is the one a scan finds. */
    const uint32_t mask = uint32_t(map->index_size - 1);
    for (uint32_t slot = qvo_map_hash(old) & mask; map->index[slot] != 0;
         slot = (slot + 1) & mask) {
      const int i = map->index[slot] - 1;
      if (map->entries[i].old == old) {
        map->lasthit = i;
        return &map->entries[i];
      }
    }
    return nullptr;
  }
  for (int i = 0; i < map->nentries; i++) {
    if (map->entries[i].old == old && !(map->entries[i].flags & QVO_ENTRY_DUPLICATE)) {
      map->lasthit = i;
      return &map->entries[i];
    }
  }
  return nullptr;
}

static bool qvo_lib_entry_accepts(const OldNewEntry &entry, const Library *lib, short code)
{
  // Entries whose placeholder was dropped have a null record and are refused here, before the name
  // is read.
  if (!entry.newp || !(entry.flags & QVO_ENTRY_COMPLETE)) {
    return false;
  }
  const ID *id = static_cast<const ID *>(entry.newp);
  if (code != 0 && ID_CODE(id->name[0], id->name[1]) != code) {
    return false;
  }
  // With a library given, the block found must come from a library as well, though not necessarily
  // the same one: linked data does not get pointed at local data. Without a library any block
  // passes.
  return !lib || id->lib;
}

// Binary search over the sorted part, then a scan of what was inserted since the sort. With 100
// sorted entries and 3 later ones, only positions 100 to 102 are scanned. A code of 0 accepts
// every block type.
ID *qvo_map_lookup_lib(OldNewMap *map, const void *old, const Library *lib, short code)
{
  if (!map || !old) {
    return nullptr;
  }
  const uintptr_t key = uintptr_t(old);
  int unsorted_from = 0;
  if (map->sorted > 0) {
    const int sorted = std::min(map->sorted, map->nentries);
    const OldNewEntry *first = map->entries;
    const OldNewEntry *hit =
        std::lower_bound(first, first + sorted, key,
                         [](const OldNewEntry &e, uintptr_t k) { return uintptr_t(e.old) < k; });
    // Several entries can share an address, so a refused one does not end the search; the next
    // equal one may have the right type or library.
    for (; hit < first + sorted && uintptr_t(hit->old) == key; hit++) {
      if (qvo_lib_entry_accepts(*hit, lib, code)) {
        return static_cast<ID *>(hit->newp);
      }
    }
    unsorted_from = sorted;
  }
  for (int i = unsorted_from; i < map->nentries; i++) {
    const OldNewEntry &entry = map->entries[i];
    if (entry.old == old && qvo_lib_entry_accepts(entry, lib, code)) {
      return static_cast<ID *>(entry.newp);
    }
  }
  return nullptr;
}

// Frees each record that no owning lookup took. Fields still pointing at such records must be
// nulled first, as qvo_datamap_finish does. The entries stay, with a null record, so a later
// lookup finds nothing to return.
void qvo_map_drop_unreferenced(OldNewMap *map)
{
  if (!map) {
    return;
  }
  for (int i = 0; i < map->nentries; i++) {
    OldNewEntry &entry = map->entries[i];
    if (entry.newp && !(entry.flags & QVO_ENTRY_CLAIMED)) {
      MEM_free_block(entry.newp);
      entry.newp = nullptr;
    }
  }
}

// Forgets the entries but frees no records, and keeps the entries array for the next use of the
// map.
void qvo_map_clear(OldNewMap *map)
{
  if (map) {
    qvo_map_drop_index(map);
    map->nentries = 0;
    map->lasthit = 0;
    map->sorted = 0;
  }
}

// Frees the map alone; the records its entries point at are left to their owners.
void qvo_map_free(OldNewMap *map)
{
  if (map) {
    if (map->entries) {
      MEM_free_block(map->entries);
    }
    qvo_map_drop_index(map);
    MEM_free_block(map);
  }
}

void qvo_map_sort(OldNewMap *map)
{
  if (!map) {
    return;
  }
  /* Stable, so among equal addresses the first inserted is still found first. */
  std::stable_sort(map->entries, map->entries + map->nentries,
                   [](const OldNewEntry &a, const OldNewEntry &b) {
                     return uintptr_t(a.old) < uintptr_t(b.old);
                   });
  // Entries inserted from now on lie beyond this count until the map is sorted again. Sorting
  // changes positions, which is why the last hit is reset and the index dropped as well.
  map->sorted = map->nentries;
  map->lasthit = 0;
  qvo_map_drop_index(map);
}

/* ---------------------------------------------------------------------- */
/* Placeholders                                                            */

static void qvo_entry_replace(OldNewEntry &entry, ID *id)
{
  // A null id clears only the record and leaves the other members as they were. With a real block,
  // nr becomes its code, so the entry no longer counts as a placeholder.
  entry.newp = id;
  if (id) {
    entry.nr = ID_CODE(id->name[0], id->name[1]);
    entry.flags |= QVO_ENTRY_COMPLETE;
    entry.struct_index = -1;
    entry.length = 0;
  }
}

void qvo_replace_placeholder(FileData *fd, const void *match, ID *id)
{
  OldNewMap *map = fd ? fd->libmap : nullptr;
  if (!map || !match) {
    return;
  }
  // Runs through the whole map without stopping at the first match, since several old addresses
  // may lead to the same placeholder.
  for (int i = 0; i < map->nentries; i++) {
    OldNewEntry &entry = map->entries[i];
    if (entry.newp == match && entry.nr == ID_ID) {
      qvo_entry_replace(entry, id);
    }
  }
}

/* Placeholder addresses to their replacement: open addressing over a power of two. */
struct qvo_ReplacementTable {
  int *slots; /* replacement index + 1, 0 empty */
  // Table size minus one; being all one bits, it wraps a slot number with a plain AND.
  uint32_t mask;
};

static const qvo_Replacement *qvo_replacement_of(const qvo_ReplacementTable &table,
                                                 const qvo_Replacement *replacements,
                                                 const void *newp)
{
  for (uint32_t slot = qvo_map_hash(newp) & table.mask; table.slots[slot] != 0;
       slot = (slot + 1) & table.mask) {
    const qvo_Replacement *r = &replacements[table.slots[slot] - 1];
    if (r->placeholder == newp) {
      return r;
    }
  }
  return nullptr;
}

/* Calls visit on the library map of every reader of mainlist's mains once, fd's included. */
template <typename Visit>
static void qvo_each_reader_libmap(FileData *fd, ListBase *mainlist, const Visit &visit)
{
  // Mains without a library reader of their own fall back to fd, so several mains can lead to the
  // same map. With a local main, a library main without a reader and one with a reader, fd's map
  // is visited once and the third main's map once.
  bool done_own = false;
  for (Main *m = static_cast<Main *>(mainlist->first); m; m = m->next) {
    FileData *reader = fd;
    if (m->curlib && m->curlib->filedata) {
      reader = m->curlib->filedata;
    }
    if (reader == fd) {
      if (done_own) {
        continue;
      }
      done_own = true;
    }
    visit(reader->libmap);
  }
  if (!done_own) {
    visit(fd->libmap);
  }
}

// Handles the whole batch in one pass per library map, instead of one pass per placeholder.
// Placeholders are matched by address alone and their contents are not read, but each non-null
// replacement is read for its code.
void qvo_replace_placeholders_all(FileData *fd, ListBase *mainlist,
                                  const qvo_Replacement *replacements, int count)
{
  if (!fd || !mainlist || count <= 0) {
    return;
  }
  size_t size = 16;
  // At least twice as many slots as replacements, so probes always meet an empty one: 8
  // replacements use 16 slots, 9 use 32.
  while (size < size_t(count) * 2) {
    size *= 2;
  }
  qvo_ReplacementTable table = {MEM_calloc_array<int>(size, "qvo placeholder table"),
                                uint32_t(size - 1)};
  if (!table.slots) {
    /* One pass per placeholder then: slower, never wrong. */
    qvo_each_reader_libmap(fd, mainlist, [&](OldNewMap *map) {
      for (int i = 0; map && i < map->nentries; i++) {
        for (int r = 0; r < count; r++) {
          if (map->entries[i].newp && map->entries[i].newp == replacements[r].placeholder) {
            qvo_entry_replace(map->entries[i], replacements[r].id);
            break;
          }
        }
      }
    });
    return;
  }
  for (int i = 0; i < count; i++) {
    uint32_t slot = qvo_map_hash(replacements[i].placeholder) & table.mask;
    while (table.slots[slot] != 0 &&
           replacements[table.slots[slot] - 1].placeholder != replacements[i].placeholder) {
      slot = (slot + 1) & table.mask;
    }
    // If a placeholder is listed twice the first replacement counts, the same result as the break
    // in the fallback above gives.
    if (table.slots[slot] == 0) {
      table.slots[slot] = i + 1;
    }
  }
  qvo_each_reader_libmap(fd, mainlist, [&](OldNewMap *map) {
    for (int i = 0; map && i < map->nentries; i++) {
      OldNewEntry &entry = map->entries[i];
      const qvo_Replacement *r =
          entry.newp ? qvo_replacement_of(table, replacements, entry.newp) : nullptr;
      // An entry is replaced once per pass; a replacement that is itself listed as a placeholder
      // is not followed further.
      if (r) {
        qvo_entry_replace(entry, r->id);
      }
    }
  });
  MEM_free_block(table.slots);
}

void qvo_replace_placeholder_all(FileData *fd, ListBase *mainlist, const ID *placeholder, ID *id)
{
  if (placeholder) {
    const qvo_Replacement replacement = {placeholder, id};
    qvo_replace_placeholders_all(fd, mainlist, &replacement, 1);
  }
}

/* ---------------------------------------------------------------------- */
/* Checked data-map lookups                                                */

static bool qvo_entry_has_struct(FileData *fd, const OldNewEntry &entry, const char *struct_name,
                                 int count)
{
  // The count is a minimum: a record of 4 structs satisfies a request for 3 but not for 5. Raw
  // bytes have a negative struct index and never pass.
  if (entry.struct_index < 0 || count < 0 || entry.count < count) {
    return false;
  }
  return entry.struct_index == SDNA_struct_index(fd->memsdna, struct_name);
}

static bool qvo_entry_has_bytes(const OldNewEntry &entry, size_t element_size, int64_t count)
{
  if (count < 0) {
    return false;
  }
  // Asking for nothing fits any record, which the byte lookups then still claim.
  if (element_size == 0 || count == 0) {
    return true;
  }
  // Dividing avoids the overflow that multiplying a count from the document could cause. A record
  // of 100 bytes holds 8 elements of 12 bytes, so a count of 9 is refused.
  return uint64_t(count) <= entry.length / element_size;
}

/* The entry of old when no owning lookup claimed it yet; counts the use. */
static OldNewEntry *qvo_data_entry_unclaimed(FileData *fd, const void *old)
{
  OldNewEntry *entry = qvo_map_find(fd->datamap, old);
  if (!entry || !entry->newp) {
    return nullptr;
  }
  // The use is counted even when the entry turns out to be claimed or is refused by the caller's
  // type check.
  entry->nr++;
  if (entry->flags & QVO_ENTRY_CLAIMED) {
    return nullptr;
  }
  return entry;
}

static void *qvo_claim(OldNewEntry *entry)
{
  // Sets the flag without testing it, so callers must have checked that the entry is still
  // unclaimed.
  entry->flags |= QVO_ENTRY_CLAIMED;
  return entry->newp;
}

void *qvo_new_struct_address(FileData *fd, const void *old, const char *struct_name, int count)
{
  OldNewEntry *entry = qvo_data_entry_unclaimed(fd, old);
  // The type is checked before claiming, so a mismatch leaves the record free for a field that
  // does fit, or for the cleanup at the finish.
  if (!entry || !struct_name || !qvo_entry_has_struct(fd, *entry, struct_name, count)) {
    return nullptr;
  }
  return qvo_claim(entry);
}

// For fields where the record itself tells how many structs there are: at least one is required,
// and the count reported is that of the record. It is 0 whenever null is returned.
void *qvo_new_struct_records(FileData *fd, const void *old, const char *struct_name, int *r_count)
{
  *r_count = 0;
  OldNewEntry *entry = qvo_data_entry_unclaimed(fd, old);
  if (!entry || !struct_name || !qvo_entry_has_struct(fd, *entry, struct_name, 1)) {
    return nullptr;
  }
  *r_count = entry->count;
  return qvo_claim(entry);
}

void *qvo_new_array_address(FileData *fd, const void *old, size_t element_size, int64_t count)
{
  OldNewEntry *entry = qvo_data_entry_unclaimed(fd, old);
  if (!entry || !qvo_entry_has_bytes(*entry, element_size, count)) {
    return nullptr;
  }
  return qvo_claim(entry);
}

char *qvo_new_string_address(FileData *fd, const void *old, size_t *r_length)
{
  OldNewEntry *entry = qvo_data_entry_unclaimed(fd, old);
  // An empty record has no byte for the terminator, and length - 1 below would wrap around.
  if (!entry || entry->length == 0) {
    return nullptr;
  }
  char *text = static_cast<char *>(qvo_claim(entry));
  // A terminator anywhere in the record is enough. Without one the last byte is sacrificed: the
  // five bytes "hello" become "hell".
  if (!std::memchr(text, 0, entry->length)) {
    text[entry->length - 1] = '\0';
  }
  // The length is that of the record, not of the text, and is written only on success.
  if (r_length) {
    *r_length = entry->length;
  }
  return text;
}

// Claims a record without any type or size check, so the caller has to test the reported length
// before reading it. A failed lookup reports 0.
void *qvo_new_data_record(FileData *fd, const void *old, size_t *r_length)
{
  OldNewEntry *entry = qvo_data_entry_unclaimed(fd, old);
  if (r_length) {
    *r_length = entry ? entry->length : 0;
  }
  return entry ? qvo_claim(entry) : nullptr;
}

// Restores a pointer that does not own its record, so any number of fields may share one. The
// location of the field is remembered until qvo_datamap_finish, so it must stay valid until then
// or be withdrawn with qvo_relink_shared_forget. Without a struct name, count is in bytes.
void qvo_relink_shared(FileData *fd, void **field, const char *struct_name, int count)
{
  if (!field) {
    return;
  }
  OldNewEntry *entry = qvo_map_find(fd->datamap, *field);
  *field = nullptr;
  if (!entry || !entry->newp) {
    return;
  }
  const bool fits = struct_name ? qvo_entry_has_struct(fd, *entry, struct_name, count)
                                : qvo_entry_has_bytes(*entry, 1, count);
  if (!fits) {
    return;
  }
  if (fd->shared_count == fd->shared_size) {
    const int size = fd->shared_size ? fd->shared_size * 2 : 64;
    qvo_SharedField *grown = MEM_calloc_array<qvo_SharedField>(size_t(size), "qvo shared fields");
    // The field stays null when it cannot be remembered, because the finish could not null it if
    // its record were freed.
    if (!grown) {
      return;
    }
    if (fd->shared_fields) {
      std::memcpy(grown, fd->shared_fields, sizeof(qvo_SharedField) * size_t(fd->shared_count));
      MEM_free_block(fd->shared_fields);
    }
    fd->shared_fields = grown;
    fd->shared_size = size;
  }
  entry->nr++;
  // The entry is stored as a position because a later insert can move the entries array.
  fd->shared_fields[fd->shared_count++] = {field, int(entry - fd->datamap->entries)};
  *field = entry->newp;
}

// Withdraws the shared fields that lie inside record, whatever they point at. It is needed before
// such a record is freed, or the finish could write into released memory. The remaining fields are
// moved up in place and keep their order.
void qvo_relink_shared_forget(FileData *fd, const void *record, size_t size)
{
  const char *begin = static_cast<const char *>(record);
  int kept = 0;
  for (int i = 0; i < fd->shared_count; i++) {
    const char *field = reinterpret_cast<const char *>(fd->shared_fields[i].field);
    if (field >= begin && field < begin + size) {
      // Takes back the use that qvo_relink_shared counted for this field.
      fd->datamap->entries[fd->shared_fields[i].entry].nr--;
      continue;
    }
    fd->shared_fields[kept++] = fd->shared_fields[i];
  }
  fd->shared_count = kept;
}

// Belongs after the last insert of the data block and before its first lookup, since entries added
// later carry no mark. The entries themselves stay in place, and only an array of positions is
// sorted, because lookups profit from the insertion order.
void qvo_datamap_mark_duplicates(FileData *fd)
{
  OldNewMap *map = fd->datamap;
  if (map->nentries < 2) {
    return;
  }
  int *order = MEM_calloc_array<int>(size_t(map->nentries), "qvo duplicate scan");
  if (!order) {
    return;
  }
  for (int i = 0; i < map->nentries; i++) {
    order[i] = i;
  }
  /* Stable: within one address the entries stay in insertion order, the first one first. */
  std::stable_sort(order, order + map->nentries, [map](int a, int b) {
    return uintptr_t(map->entries[a].old) < uintptr_t(map->entries[b].old);
  });
  // Equal addresses are now neighbours. For A, B, A, A with A below B the order is 0, 2, 3, 1, so
  // entries 2 and 3 are marked and 0 stays the one to find.
  for (int i = 1; i < map->nentries; i++) {
    if (map->entries[order[i]].old == map->entries[order[i - 1]].old) {
      map->entries[order[i]].flags |= QVO_ENTRY_DUPLICATE;
    }
  }
  MEM_free_block(order);
}

/* Ends the data block's use of the data map: shared fields whose record has no owner are
 * nulled before those records are freed. */
void qvo_datamap_finish(FileData *fd)
{
  // The claim flags must be read while the entries still exist, and the fields nulled before their
  // records go. Only then can the records be freed and the map emptied for the next data block.
  for (int i = 0; i < fd->shared_count; i++) {
    const qvo_SharedField &shared = fd->shared_fields[i];
    if (!(fd->datamap->entries[shared.entry].flags & QVO_ENTRY_CLAIMED)) {
      *shared.field = nullptr;
    }
  }
  fd->shared_count = 0;
  qvo_map_drop_unreferenced(fd->datamap);
  qvo_map_clear(fd->datamap);
}

/* ---------------------------------------------------------------------- */
/* Pointer arrays                                                          */

static int qvo_file_pointer_size(const FileData *fd)
{
  return (fd->flags & QVO_FD_FILE_POINTER_4) ? 4 : 8;
}

/* Converts length bytes of stored pointers at *array; the new array replaces the old record,
 * in the data map too when entry is given. */
static void qvo_convert_pointers(FileData *fd, void **array, size_t length, OldNewEntry *entry)
{
  const int file_size = qvo_file_pointer_size(fd);
  // Rounded down: 20 bytes of 8-byte pointers give 2, and the odd 4 bytes are ignored.
  const size_t n = length / size_t(file_size);
  unsigned char *stored = static_cast<unsigned char *>(*array);
  // Equal widths need no new array; 8-byte pointers of the other byte order are reversed where
  // they are.
  if (file_size == int(sizeof(void *))) {
    if (file_size == 8 && (fd->flags & QVO_FD_SWITCH_ENDIAN)) {
      for (size_t i = 0; i < n; i++) {
        std::reverse(stored + i * 8, stored + i * 8 + 8);
      }
    }
    return;
  }
  void **converted = MEM_calloc_array<void *>(n ? n : 1, "newmatar");
  if (!converted) {
    return;
  }
  for (size_t i = 0; i < n; i++) {
    converted[i] = reinterpret_cast<void *>(qvo_address_key(fd, stored + i * size_t(file_size)));
  }
  MEM_free_block(*array);
  *array = converted;
  // The old array has just been freed, so the entry has to follow to the new one. Three pointers
  // stored in 12 bytes take 24 in a 64-bit program, hence the new length.
  if (entry) {
    entry->newp = converted;
    entry->length = n * sizeof(void *);
  }
}

void **qvo_new_pointer_array(FileData *fd, const void *old, int count)
{
  OldNewEntry *entry = qvo_data_entry_unclaimed(fd, old);
  // The count is measured in pointers of the document's width, since the conversion has not
  // happened yet: 3 pointers of 4 bytes need 12.
  if (!entry || !qvo_entry_has_bytes(*entry, size_t(qvo_file_pointer_size(fd)), count)) {
    return nullptr;
  }
  qvo_claim(entry);
  void *array = entry->newp;
  // The whole record is converted, not just count pointers. The results are still old addresses,
  // which the caller has to look up one by one.
  qvo_convert_pointers(fd, &array, entry->length, entry);
  return static_cast<void **>(array);
}

void qvo_convert_pointer_array(FileData *fd, void **array)
{
  if (!array || !*array) {
    return;
  }
  // This array is not tied to a map entry, so its size comes from the allocator; it must therefore
  // be a guarded allocation.
  qvo_convert_pointers(fd, array, MEM_block_length(*array), nullptr);
}

/* ---------------------------------------------------------------------- */
/* Lists                                                                   */

/* The claimed entry of a list node, or null. */
static OldNewEntry *qvo_claim_link(FileData *fd, const void *old, const char *struct_name)
{
  OldNewEntry *entry = qvo_data_entry_unclaimed(fd, old);
  if (!entry) {
    return nullptr;
  }
  const bool fits = struct_name ? qvo_entry_has_struct(fd, *entry, struct_name, 1)
                                : qvo_entry_has_bytes(*entry, sizeof(Link), 1);
  // The length is tested for named structs too, because the list code writes prev and next through
  // Link.
  if (!fits || entry->length < sizeof(Link)) {
    return nullptr;
  }
  qvo_claim(entry);
  return entry;
}

static void qvo_relink_list_impl(FileData *fd, ListBase *list, const char *struct_name, bool global)
{
  if (!list) {
    return;
  }
  const void *old = list->first;
  OldNewEntry *entry = qvo_claim_link(fd, old, struct_name);
  Link *prev = nullptr;
  list->first = entry ? entry->newp : nullptr;
  // Only the first and next addresses from the document are followed; prev and last are rebuilt.
  // For a chain A, B, A the second lookup of A is refused as already claimed, so B gets a null
  // next and becomes the last node.
  while (entry) {
    Link *link = static_cast<Link *>(entry->newp);
    if (global) {
      // At this point old is still the address of this node; it moves on to the next one below.
      qvo_map_insert_record(fd->globmap, old, link, 0, 0, entry->struct_index, entry->count,
                            entry->length);
    }
    link->prev = prev;
    // The stored next is an old address and must be read before the line below overwrites it.
    old = link->next;
    entry = qvo_claim_link(fd, old, struct_name);
    link->next = entry ? static_cast<Link *>(entry->newp) : nullptr;
    prev = link;
  }
  list->last = prev;
}

void qvo_relink_list(FileData *fd, ListBase *list, const char *struct_name)
{
  qvo_relink_list_impl(fd, list, struct_name, false);
}

// Also enters each node in the global map, where qvo_new_global_address can find it after the data
// map has been emptied.
void qvo_relink_global_list(FileData *fd, ListBase *list, const char *struct_name)
{
  qvo_relink_list_impl(fd, list, struct_name, true);
}

// Does not claim, so many fields can get the same record and none of them owns it.
void *qvo_new_global_address(FileData *fd, const void *old, const char *struct_name)
{
  OldNewEntry *entry = qvo_map_find(fd->globmap, old);
  if (!entry || !entry->newp || !struct_name || !qvo_entry_has_struct(fd, *entry, struct_name, 1)) {
    return nullptr;
  }
  entry->nr++;
  return entry->newp;
}

/* ---------------------------------------------------------------------- */
/* Library and image maps                                                  */

ID *qvo_new_lib_address(FileData *fd, const Library *lib, const void *old, short code)
{
  return qvo_map_lookup_lib(fd->libmap, old, lib, code);
}

ID *qvo_new_lib_address_user(FileData *fd, const Library *lib, const void *old, short code)
{
  ID *id = qvo_map_lookup_lib(fd->libmap, old, lib, code);
  // The user count stops at the largest short instead of wrapping to a negative number.
  if (id && id->us < SHRT_MAX) {
    id->us++;
  }
  return id;
}

void *qvo_new_image_address(FileData *fd, const void *old)
{
  if (!fd->imamap || !old) {
    return nullptr;
  }
  OldNewEntry *entry = qvo_map_find(fd->imamap, old);
  if (!entry || !entry->newp) {
    return nullptr;
  }
  entry->nr++;
  // Each image record is handed out once; a second request is counted but gets null.
  if (entry->flags & QVO_ENTRY_CLAIMED) {
    return nullptr;
  }
  return qvo_claim(entry);
}
