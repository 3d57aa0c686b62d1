/* The reader's address maps and the checked lookups linkers use: struct and size checks, one
 * owner per record, lists that loop, shared fields, ID pointers by code, pointer arrays of the
 * other pointer size, and the undo maps. */

#include "readfile_fixture.h"

#include "MEM_guardedalloc.h"

#include "id_types.h"
#include "idprop_types.h"
#include "image_types.h"
#include "object_types.h"

#include "SDNA.h"

#include <cstring>

using namespace qvo_test;

namespace
{

// Makes an old address from a plain number. The maps use it only as a key and no memory stands
// behind it, so it must not be dereferenced.
const void *key(uintptr_t k)
{
  return reinterpret_cast<const void *>(k);
}

/* A reader state with no document behind it, whose data map the tests fill. */
struct MapTest : testing::Test {
  // Made anew by SetUp for each test, so map entries and flags never carry over from one test to
  // the next.
  FileData *fd = nullptr;
  void SetUp() override
  {
    fd = qvo_filedata_new();
    ASSERT_NE(fd, nullptr);
  }
  void TearDown() override
  {
    // Finishing the data map frees the records that no lookup claimed. A test therefore frees only
    // the blocks it claimed; freeing an unclaimed one too would free it twice.
    qvo_datamap_finish(fd);
    qvo_filedata_free(fd);
  }
  int program_struct(const char *name) { return SDNA_struct_index(fd->memsdna, name); }

  /* count zeroed records of struct in the data map under old. */
  template <typename T> T *add_records(uintptr_t old, const char *struct_name, int count = 1)
  {
    T *records = MEM_calloc_array<T>(size_t(count), "test record");
    // The struct index, count and byte size given here are what the lookups hold a request
    // against, since the block itself does not say what it contains.
    qvo_map_insert_record(fd->datamap, key(old), records, 0, 0, program_struct(struct_name), count,
                          sizeof(T) * size_t(count));
    return records;
  }
  void *add_raw(uintptr_t old, const Bytes &bytes)
  {
    void *data = MEM_alloc_block(bytes.size(), "test raw");
    std::memcpy(data, bytes.data(), bytes.size());
    // Struct index -1 with count 0 marks a record without a struct, which leaves the byte size as
    // its only limit.
    qvo_map_insert_record(fd->datamap, key(old), data, 0, 0, -1, 0, bytes.size());
    return data;
  }
};

} // namespace

// The rows run in order against one record of three properties. A refused request must leave it
// unclaimed, or "all records" would fail. That row claims it, and the last row then gets null
// although its struct and count fit.
TEST_F(MapTest, StructLookupsCheckStructAndCount)
{
  IDProperty *props = add_records<IDProperty>(0x10, "IDProperty", 3);
  struct Row {
    const char *name;
    uintptr_t old;
    const char *struct_name;
    int count;
    bool found;
  };
  const Row rows[] = {
      {"null address", 0, "IDProperty", 1, false},
      {"unknown address", 0x20, "IDProperty", 1, false},
      {"other struct", 0x10, "Camera", 1, false},
      {"struct the program lacks", 0x10, "NoSuchStruct", 1, false},
      {"more records than stored", 0x10, "IDProperty", 4, false},
      {"negative count", 0x10, "IDProperty", -1, false},
      {"all records", 0x10, "IDProperty", 3, true},
      {"claimed already", 0x10, "IDProperty", 1, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    void *found = qvo_new_struct_address(fd, key(row.old), row.struct_name, row.count);
    EXPECT_EQ(found, row.found ? props : nullptr);
  }
  MEM_free_block(props); /* claimed: the caller's now */
}

TEST_F(MapTest, ArrayAndStringLookupsCheckLength)
{
  void *array = add_raw(0x10, Bytes(12, 1));
  // 4 * 4 = 16 bytes is more than the 12 stored, so this is refused, while 4 * 3 = 12 further down
  // fits exactly. Neither refusal may claim the block.
  EXPECT_EQ(qvo_new_array_address(fd, key(0x10), 4, 4), nullptr);
  // 2^62 * 8 is 2^65, which wraps to 0 in a 64-bit size_t, so a check of the bare product would
  // let it through.
  EXPECT_EQ(qvo_new_array_address(fd, key(0x10), size_t(1) << 62, 8), nullptr);
  EXPECT_EQ(qvo_new_array_address(fd, key(0x10), 4, 3), array);

  add_raw(0x20, Bytes{'a', 'b', 'c', 'd'});
  size_t length = 0;
  char *text = qvo_new_string_address(fd, key(0x20), &length);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(length, 4u);
  EXPECT_STREQ(text, "abc"); /* no terminator stored: the last byte became one */

  // Starts at -1 so that the 0 seen after the refused lookup must have been written by that
  // lookup.
  int count = -1;
  IDProperty *records = add_records<IDProperty>(0x30, "IDProperty", 2);
  EXPECT_EQ(qvo_new_struct_records(fd, key(0x30), "ID", &count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(qvo_new_struct_records(fd, key(0x30), "IDProperty", &count), records);
  EXPECT_EQ(count, 2);
  for (void *claimed : {array, static_cast<void *>(text), static_cast<void *>(records)}) {
    MEM_free_block(claimed);
  }
}

TEST_F(MapTest, ListsStopAtNodesSeenBefore)
{
  /* a -> b -> a: the loop is cut at b. */
  IDProperty *a = add_records<IDProperty>(0x10, "IDProperty");
  IDProperty *b = add_records<IDProperty>(0x20, "IDProperty");
  a->next = const_cast<IDProperty *>(static_cast<const IDProperty *>(key(0x20)));
  b->next = const_cast<IDProperty *>(static_cast<const IDProperty *>(key(0x10)));
  // No record is stored under 0x777, so the end of the list has to come from the walk and not from
  // the stored last pointer.
  ListBase list = {const_cast<void *>(key(0x10)), const_cast<void *>(key(0x777))};
  // The walk claims a, then b, and finds 0x10 already claimed when it follows b->next. It ends
  // there and clears that pointer.
  qvo_relink_list(fd, &list, "IDProperty");
  EXPECT_EQ(list.first, a);
  EXPECT_EQ(list.last, b);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->prev, a);
  EXPECT_EQ(b->next, nullptr);
  EXPECT_EQ(a->prev, nullptr);

  /* A second list cannot take nodes the first owns. */
  ListBase other = {const_cast<void *>(key(0x20)), nullptr};
  qvo_relink_list(fd, &other, "IDProperty");
  EXPECT_EQ(other.first, nullptr);
  EXPECT_EQ(other.last, nullptr);
  MEM_free_block(a);
  MEM_free_block(b);
}

TEST_F(MapTest, ListsStopAtNodesOfAnotherStruct)
{
  IDProperty *a = add_records<IDProperty>(0x10, "IDProperty");
  add_records<ID>(0x20, "ID");
  a->next = const_cast<IDProperty *>(static_cast<const IDProperty *>(key(0x20)));
  ListBase list = {const_cast<void *>(key(0x10)), nullptr};
  // The record at 0x20 is an ID, so the walk ends at a, and a->next is cleared rather than left
  // holding 0x20. The refused record stays unclaimed and is freed in TearDown.
  qvo_relink_list(fd, &list, "IDProperty");
  EXPECT_EQ(list.first, a);
  EXPECT_EQ(list.last, a);
  EXPECT_EQ(a->next, nullptr);

  /* Untyped lists take any record that holds a link, nothing shorter. */
  add_raw(0x30, Bytes(8, 0));
  // Eight bytes hold one pointer of a 64-bit build, while a link needs room for two.
  ListBase raw = {const_cast<void *>(key(0x30)), nullptr};
  qvo_relink_list(fd, &raw, nullptr);
  EXPECT_EQ(raw.first, nullptr);
  MEM_free_block(a);
}

TEST_F(MapTest, SharedFieldsKeepOnlyOwnedRecords)
{
  IDProperty *owned = add_records<IDProperty>(0x10, "IDProperty");
  add_records<IDProperty>(0x20, "IDProperty");
  // Finishing the map can still write to shared fields, so holder has to stay alive until
  // qvo_datamap_finish() has run.
  struct Holder {
    void *active_owned, *active_orphan, *wrong_struct;
  } holder = {const_cast<void *>(key(0x10)), const_cast<void *>(key(0x20)),
              const_cast<void *>(key(0x10))};
  // A shared field is pointed at its record without claiming it. A wrong struct clears the field
  // at once, but whether a record finds an owner is known only at the finish, so active_orphan is
  // still set until then.
  qvo_relink_shared(fd, &holder.active_owned, "IDProperty", 1);
  qvo_relink_shared(fd, &holder.active_orphan, "IDProperty", 1);
  qvo_relink_shared(fd, &holder.wrong_struct, "Camera", 1);
  EXPECT_EQ(holder.active_owned, owned);
  EXPECT_NE(holder.active_orphan, nullptr);
  EXPECT_EQ(holder.wrong_struct, nullptr);
  /* Owned after the shared lookup: order does not matter. */
  EXPECT_EQ(qvo_new_struct_address(fd, key(0x10), "IDProperty", 1), owned);

  qvo_datamap_finish(fd);
  EXPECT_EQ(holder.active_owned, owned);
  EXPECT_EQ(holder.active_orphan, nullptr); /* its record had no owner and was freed */
  MEM_free_block(owned);
}

TEST_F(MapTest, UnclaimedRecordsAreFreedAndClaimedOnesKept)
{
  IDProperty *kept = add_records<IDProperty>(0x10, "IDProperty");
  add_records<IDProperty>(0x20, "IDProperty");
  // Counted once both records exist, so the drop by one block below is the record at 0x20.
  const size_t blocks = MEM_blocks_in_use();
  EXPECT_EQ(qvo_new_struct_address(fd, key(0x10), "IDProperty", 1), kept);
  qvo_datamap_finish(fd);
  EXPECT_EQ(MEM_blocks_in_use(), blocks - 1);
  EXPECT_EQ(fd->datamap->nentries, 0);
  MEM_free_block(kept);
}

TEST_F(MapTest, PointerArraysTakeTheProgramsPointerSize)
{
  struct Row {
    const char *name;
    int flags;
    Bytes stored;
    std::vector<uintptr_t> expected;
  };
  // In the first row F0 FF FF FF is 0xFFFFFFF0 in little-endian order, or -16 as a signed 32-bit
  // number. Widened with its sign it becomes 0xFFFFFFFFFFFFFFF0. The last row's bytes, read with
  // the most significant first, give 0x1234.
  const Row rows[] = {
      {"4-byte, sign-extended",
       QVO_FD_FILE_POINTER_4 | QVO_FD_POINTER_DIFFERS,
       {0x10, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF},
       {0x10, uintptr_t(intptr_t(-16))}},
      {"8-byte, as stored", 0, {0x10, 0, 0, 0, 0, 0, 0, 0}, {0x10}},
      {"8-byte of the other byte order",
       QVO_FD_SWITCH_ENDIAN,
       {0, 0, 0, 0, 0, 0, 0x12, 0x34},
       {0x1234}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    fd->flags = row.flags;
    add_raw(0x40, row.stored);
    EXPECT_EQ(qvo_new_pointer_array(fd, key(0x40), int(row.expected.size()) + 1), nullptr);
    // Frees the record refused above before the same bytes go in again, so 0x40 has a single entry
    // and the next lookup starts from unconverted data.
    qvo_datamap_finish(fd);
    add_raw(0x40, row.stored);
    // Two 4-byte addresses take 8 bytes in the record but 16 in the result, so the first row needs
    // a larger block. The caller owns the array it gets.
    void **array = qvo_new_pointer_array(fd, key(0x40), int(row.expected.size()));
    ASSERT_NE(array, nullptr);
    for (size_t i = 0; i < row.expected.size(); i++) {
      EXPECT_EQ(uintptr_t(array[i]), row.expected[i]);
    }
    qvo_datamap_finish(fd);
    MEM_free_block(array);
  }
  fd->flags = 0;
}

TEST_F(MapTest, IdPointersResolveOnlyToWholeBlocksOfTheirCode)
{
  ID *object = MEM_calloc_struct<ID>("test object");
  std::strcpy(object->name, "OBcube");
  ID *linked = MEM_calloc_struct<ID>("test linked");
  std::strcpy(linked->name, "OBlinked");
  Library library = {};
  // With lib set, this block answers lookups from local and from linked data, while the local
  // object is refused to linked data.
  linked->lib = &library;
  ID *placeholder = MEM_calloc_struct<ID>("test placeholder");
  std::strcpy(placeholder->name, "OBplace");
  qvo_map_insert_record(fd->libmap, key(0x100), object, ID_OB, QVO_ENTRY_COMPLETE, -1, 0, 0);
  qvo_map_insert_record(fd->libmap, key(0x200), linked, ID_OB, QVO_ENTRY_COMPLETE, -1, 0, 0);
  // The name begins with "OB", but the entry has code ID_ID and no complete flag, so a lookup for
  // ID_OB gives null until the placeholder is replaced.
  qvo_map_insert_record(fd->libmap, key(0x300), placeholder, ID_ID, 0, -1, 0, 0);

  struct Row {
    const char *name;
    uintptr_t old;
    bool for_linked;
    short code;
    ID *expected;
  };
  const Row rows[] = {
      {"its code", 0x100, false, ID_OB, object},
      {"any code", 0x100, false, 0, object},
      {"another code", 0x100, false, ID_ME, nullptr},
      {"local block for linked data", 0x100, true, ID_OB, nullptr},
      {"linked block for linked data", 0x200, true, ID_OB, linked},
      {"linked block for local data", 0x200, false, ID_OB, linked},
      {"placeholder", 0x300, false, ID_OB, nullptr},
      {"unknown", 0x400, false, 0, nullptr},
      {"null", 0, false, 0, nullptr},
  };
  // The same rows run before and after the sort, because sorting must not change an answer.
  for (bool sorted : {false, true}) {
    if (sorted) {
      qvo_map_sort(fd->libmap);
    }
    for (const Row &row : rows) {
      SCOPED_TRACE(std::string(row.name) + (sorted ? ", sorted" : ""));
      EXPECT_EQ(
          qvo_new_lib_address(fd, row.for_linked ? &library : nullptr, key(row.old), row.code),
          row.expected);
    }
  }

  /* Entries after the sort are still found; users are counted on the block found. */
  ID *late = MEM_calloc_struct<ID>("test late");
  std::strcpy(late->name, "MElate");
  // 0x50 is below every address sorted so far. Adding it breaks the order, and a search that
  // relied on the sort alone could miss it.
  qvo_map_insert(fd->libmap, key(0x50), late, ID_ME);
  EXPECT_EQ(qvo_new_lib_address_user(fd, nullptr, key(0x50), ID_ME), late);
  EXPECT_EQ(late->us, 1);

  /* Replacing the placeholder: every entry of it. */
  qvo_replace_placeholder(fd, placeholder, object);
  EXPECT_EQ(qvo_new_lib_address(fd, nullptr, key(0x300), ID_OB), object);
  for (ID *id : {object, linked, placeholder, late}) {
    MEM_free_block(id);
  }
}

/* ---------------------------------------------------------------------- */
/* Undo maps                                                               */

TEST_F(MapTest, UndoHandsOverWhatTheNewMainTakes)
{
  Main *old = MEM_calloc_struct<Main>("old main");
  Image *ima = MEM_calloc_struct<Image>("test image");
  std::strcpy(ima->id.name, "IMpic");
  QVI_list_push_back(&old->images, ima);
  // Plain links are enough as image buffers here, since the test follows only their addresses and
  // the list around them.
  Link *taken = MEM_calloc_struct<Link>("ibuf");
  Link *left = MEM_calloc_struct<Link>("ibuf");
  QVI_list_push_back(&ima->ibufs, taken);
  QVI_list_push_back(&ima->ibufs, left);
  int texture = 0, render = 0;
  ima->gputexture = reinterpret_cast<GPUTexture *>(&texture);
  ima->renders[3] = reinterpret_cast<RenderResult *>(&render);
  ima->bindcode = 7;

  // From here the old image's buffers and renders can be claimed by address, each once. The
  // restore then takes the claimed ones out of the old main and drops the map, so that old and new
  // main never own the same buffer.
  qvo_undo_make_image_map(fd, old);
  /* The new main takes one image buffer and the render result, once. */
  EXPECT_EQ(qvo_new_image_address(fd, taken), taken);
  EXPECT_EQ(qvo_new_image_address(fd, taken), nullptr);
  EXPECT_EQ(qvo_new_image_address(fd, &render), &render);
  EXPECT_EQ(qvo_new_image_address(fd, nullptr), nullptr);
  qvo_undo_restore_image_map(fd, old);

  EXPECT_EQ(fd->imamap, nullptr);
  // The unclaimed buffer stays with the old image and is now alone in the list, so both ends point
  // at it.
  EXPECT_EQ(ima->ibufs.first, left);
  EXPECT_EQ(ima->ibufs.last, left);
  EXPECT_EQ(ima->bindcode, 0);
  EXPECT_EQ(ima->gputexture, nullptr); /* cleared with the buffer taken over */
  EXPECT_EQ(ima->renders[3], nullptr);
  EXPECT_EQ(qvo_new_image_address(fd, left), nullptr); /* no image map after the read */

  MEM_free_block(taken);
  MEM_free_block(left);
  MEM_free_block(ima);
  MEM_free_block(old);
}

TEST_F(MapTest, UndoResolvesLinkedDataToMemory)
{
  Main *doc = MEM_calloc_struct<Main>("doc main");
  Main *libmain = MEM_calloc_struct<Main>("lib main");
  Library library = {};
  libmain->curlib = &library;
  Object *ob = MEM_calloc_struct<Object>("test object");
  std::strcpy(ob->id.name, "OBlinked");
  ob->id.lib = &library;
  // Any pointer that is not null shows the clearing below; pointing at itself saves a second
  // object.
  ob->proxy_from = ob;
  QVI_list_push_back(&libmain->objects, ob);
  ListBase mainlist = {};
  QVI_list_push_back(&mainlist, doc);
  QVI_list_push_back(&mainlist, libmain);

  // Enters the blocks of the library main under the addresses they have now, so a pointer to a
  // block still in memory looks up to that same block. The code check applies as usual.
  qvo_undo_prefill_libmap(fd, &mainlist);
  EXPECT_EQ(qvo_new_lib_address(fd, &library, ob, ID_OB), &ob->id);
  EXPECT_EQ(qvo_new_lib_address(fd, nullptr, ob, ID_ME), nullptr);

  qvo_undo_clear_proxies(libmain);
  EXPECT_EQ(ob->proxy_from, nullptr);

  MEM_free_block(ob);
  MEM_free_block(libmain);
  MEM_free_block(doc);
}

TEST_F(MapTest, GlobalListsCanBeFoundFromOtherBlocks)
{
  IDProperty *a = add_records<IDProperty>(0x10, "IDProperty");
  IDProperty *b = add_records<IDProperty>(0x20, "IDProperty");
  a->next = const_cast<IDProperty *>(static_cast<const IDProperty *>(key(0x20)));
  ListBase list = {const_cast<void *>(key(0x10)), nullptr};
  // Claims both nodes as an ordinary relink does and also enters them in the global map. They
  // therefore survive the finish of the data map, and the test has to free them.
  qvo_relink_global_list(fd, &list, "IDProperty");
  qvo_datamap_finish(fd); /* the next data block: only the global map remembers */

  EXPECT_EQ(qvo_new_global_address(fd, key(0x10), "IDProperty"), a);
  EXPECT_EQ(qvo_new_global_address(fd, key(0x20), "IDProperty"), b);
  EXPECT_EQ(qvo_new_global_address(fd, key(0x20), "ID"), nullptr);
  EXPECT_EQ(qvo_new_global_address(fd, key(0x30), "IDProperty"), nullptr);
  MEM_free_block(a);
  MEM_free_block(b);
}
