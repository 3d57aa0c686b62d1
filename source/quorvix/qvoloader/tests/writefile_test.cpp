/* The writer core: block primitives, buffering, the fixed blocks, the order of a document, the
 * library section and chunk sharing between undo steps. */

#include "doc_blocks.h"

#include "SDNA.h"
#include "QVI_listbase.h"
#include "windowmanager_types.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace
{

/* Runs fn on a writer into a fresh memory file and returns what it wrote. */
template <typename Fn> Bytes write_with(Fn fn, std::vector<int> *chunk_sizes = nullptr)
{
  // A negative descriptor and a memory file make the writer store chunks in mf. The null argument
  // is the previous step to compare with, so no chunk can be shared.
  MemFile mf = {};
  WriteData *wd = qvo_writer_begin(nullptr, -1, &mf);
  // EXPECT with an early return, because gtest's ASSERT macros return void and cannot be used in a
  // function that returns a value.
  EXPECT_NE(wd, nullptr);
  if (!wd) {
    return {};
  }
  fn(wd);
  // The writer has to be ended before the bytes are read: short writes such as a 5-byte block may
  // still sit in its buffer until then.
  EXPECT_EQ(qvo_writer_end(wd), 0);
  Bytes bytes = memfile_bytes(mf);
  if (chunk_sizes) {
    *chunk_sizes = memfile_chunk_sizes(mf);
  }
  // Both results were copied out above, so the chunks can go before the caller looks at them.
  QVO_memfile_free(&mf);
  return bytes;
}

// True when every byte at or after from is zero, and also when there are none. A block whose
// length needed no padding therefore passes.
bool all_zero(const Bytes &bytes, size_t from)
{
  for (size_t i = from; i < bytes.size(); i++) {
    if (bytes[i] != 0) {
      return false;
    }
  }
  return true;
}

/* The struct index the program's own schema gives a name, looked up in the "DNA1" blob. */
int schema_index_of(const Document &doc, const char *name)
{
  // The failure values -2 and -3 are distinct, so a failed comparison in a test shows whether the
  // schema block was absent or its blob could not be decoded.
  const Block *dna = doc.find("DNA1");
  if (!dna) {
    return -2;
  }
  SDNA *sdna = SDNA_from_blob(dna->data.data(), int(dna->data.size()), false, nullptr, 0);
  if (!sdna) {
    return -3;
  }
  const int index = SDNA_struct_index(sdna, name);
  SDNA_free(sdna);
  return index;
}

/* A type writer for tests: each block's record as a raw block under its own code (screens as
 * "SN"), then the buffer is emptied. */
void write_records(WriteData *wd, ListBase *list)
{
  for (TestBlock *b = static_cast<TestBlock *>(list->first); b;
       b = static_cast<TestBlock *>(b->id.next)) {
    // The type is read from the first two characters of the block's name, so one function can fill
    // the slot of several types.
    short code = ID_CODE(b->id.name[0], b->id.name[1]);
    const int block_code = code == ID_SR ? QVO_CODE_SCREEN : QVO_idcode_block_code(code);
    qvo_write_raw(wd, block_code, sizeof(*b), b);
  }
  qvo_write_bytes(wd, nullptr, 0);
}

} // namespace

using WriterBlocks = WriterFixture;

// A raw block's length is rounded up to a multiple of 4, as in (5 + 3) & ~3 = 8, and the header
// stores the rounded length. The added bytes must be zero, not whatever follows the data in
// memory.
TEST_F(WriterBlocks, RawBlockIsRoundedUpWithZeroPadding)
{
  struct Row {
    const char *name;
    size_t length;
    int stored;
  };
  // The last row is longer than 32768 bytes, so it bypasses the buffer. It checks that the padding
  // still follows the data when the two take different paths.
  const Row rows[] = {
      {"string of 4 characters and its terminator", 5, 8},
      {"one byte", 1, 4},
      {"multiple of 4", 12, 12},
      {"seven bytes", 7, 8},
      {"direct pieces, unaligned", 40001, 40004},
  };
  /* Bytes past each length are not zero, so padding taken from the source would show. */
  std::vector<uint8_t> source(40008, 0xAB);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const Bytes bytes = write_with(
        [&](WriteData *wd) { qvo_write_raw(wd, QVO_CODE_DATA, row.length, source.data()); });
    const Document doc = parse_blocks(bytes, 0);
    ASSERT_EQ(doc.blocks.size(), 1u);
    const Block &b = doc.blocks[0];
    EXPECT_EQ(b.code, "DATA");
    EXPECT_EQ(b.head.len, row.stored);
    // A raw block names no schema struct: its index is 0 and it counts as one record, however long
    // it is.
    EXPECT_EQ(b.head.SDNAnr, 0);
    EXPECT_EQ(b.head.nr, 1);
    // The header keeps the address the data had in memory, widened to 64 bits. It is the source's
    // address, not that of a copy or of the buffer.
    EXPECT_EQ(b.head.old, uint64_t(uintptr_t(source.data())));
    EXPECT_TRUE(std::equal(source.begin(), source.begin() + long(row.length), b.data.begin()));
    EXPECT_TRUE(all_zero(b.data, row.length));
  }
}

// Each call lacks either data or a length. Such a call must leave no trace, not even a header with
// length 0.
TEST_F(WriterBlocks, NothingForNullDataOrNoLength)
{
  Library lib = {};
  const Bytes bytes = write_with([&](WriteData *wd) {
    qvo_write_raw(wd, QVO_CODE_DATA, 0, &lib);
    qvo_write_raw(wd, QVO_CODE_DATA, 8, nullptr);
    qvo_write_struct(wd, QVO_CODE_DATA, "Library", 0, &lib);
    qvo_write_struct(wd, QVO_CODE_DATA, "Library", 1, nullptr);
    qvo_write_string(wd, nullptr);
    qvo_write_pointer_array(wd, 0, &lib);
  });
  EXPECT_TRUE(bytes.empty());
}

TEST_F(WriterBlocks, StructBlockHoldsCountRecordsOfTheSchemaStruct)
{
  Library libs[2] = {};
  std::strcpy(libs[0].name, "//first.quorv");
  std::strcpy(libs[1].name, "//second.quorv");
  // The null entry is deliberate: it is stored as a zero pointer in its place and does not end or
  // shorten the array.
  void *pointers[3] = {&libs[0], &libs[1], nullptr};
  const Bytes bytes = write_with([&](WriteData *wd) {
    qvo_write_struct(wd, QVO_CODE_DATA, "Library", 2, libs);
    qvo_write_struct(wd, QVO_CODE_DATA, "NoSuchStruct", 1, libs); /* skipped */
    qvo_write_string(wd, "abc");
    qvo_write_pointer_array(wd, 3, pointers);
  });
  const Document doc = parse_blocks(bytes, 0);
  // Four calls give three blocks. The unknown struct name is dropped without failing the write,
  // since write_with expects the writer to end with 0.
  ASSERT_EQ(doc.blocks.size(), 3u);

  const Block &records = doc.blocks[0];
  EXPECT_EQ(records.head.len, int(2 * sizeof(Library)));
  EXPECT_EQ(records.head.nr, 2);
  EXPECT_GT(records.head.SDNAnr, 0);
  EXPECT_EQ(records.head.old, uint64_t(uintptr_t(libs)));
  EXPECT_EQ(std::memcmp(records.data.data(), libs, sizeof(libs)), 0);

  const Block &text = doc.blocks[1];
  // Three characters and the terminator make exactly 4 bytes, so no padding is added.
  EXPECT_EQ(text.head.len, 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(text.data.data())), "abc");

  const Block &array = doc.blocks[2];
  EXPECT_EQ(array.head.len, 3 * 8);
  EXPECT_EQ(std::memcmp(array.data.data(), pointers, sizeof(pointers)), 0);
}

/* Buffer loads and direct pieces are what a memory file's chunks are made of. */
TEST_F(WriterBlocks, BufferingAndDirectPieces)
{
  struct Row {
    const char *name;
    std::vector<size_t> writes;
    std::vector<int> chunks;
  };
  // Writes of up to 32768 bytes are buffered. Longer ones first flush the buffer and then go out
  // in pieces of at most 32768: 70000 = 2 * 32768 + 4464. A buffered write that would bring the
  // load to 100000 bytes flushes first, so 90000 + 9999 stays one chunk while 90000 + 10000
  // becomes two.
  const Row rows[] = {
      {"32768 bytes are buffered", {32768}, {32768}},
      {"32769 bytes go out directly", {32769}, {32768, 1}},
      {"a direct write empties the buffer first", {100, 70000}, {100, 32768, 32768, 4464}},
      {"9999 more bytes still fit", {30000, 30000, 30000, 9999}, {99999}},
      {"10000 more bytes flush first", {30000, 30000, 30000, 10000}, {90000, 10000}},
  };
  std::vector<uint8_t> source(100000, 7);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<int> chunks;
    size_t total = 0;
    const Bytes bytes = write_with(
        [&](WriteData *wd) {
          for (size_t length : row.writes) {
            qvo_write_bytes(wd, source.data(), length);
            total += length;
          }
          // The writer's total counts bytes as they are handed in, so it already matches here
          // although part of them may still be buffered.
          EXPECT_EQ(wd->total, total);
        },
        &chunks);
    EXPECT_EQ(chunks, row.chunks);
    EXPECT_EQ(bytes.size(), total);
  }
}

// The length would be 4194304 * 584 = 2449473536 bytes, above the 2147483647 that a signed 32-bit
// field can hold. The write has to fail as a whole instead of storing a wrapped length.
TEST_F(WriterBlocks, OversizedBlockFailsTheWrite)
{
  MemFile mf = {};
  WriteData *wd = qvo_writer_begin(nullptr, -1, &mf);
  ASSERT_NE(wd, nullptr);
  Library lib = {};
  /* 2^22 records of 584 bytes do not fit a 32-bit length; the data is never read. */
  qvo_write_struct(wd, QVO_CODE_DATA, "Library", 1 << 22, &lib);
  // A valid write after the failure must not clear it: the error lasts until the writer is ended,
  // which then returns 1.
  qvo_write_string(wd, "after");
  EXPECT_EQ(qvo_writer_end(wd), 1);
  EXPECT_EQ(errno, EFBIG);
  // Neither the oversized block nor the string after it reached the memory file.
  EXPECT_EQ(mf.chunks.first, nullptr);
  QVO_memfile_free(&mf);
}

using WriterDocument = WriterFixture;

// The smallest document: even with no data blocks it carries the global record, the schema and the
// end marker, in that order.
TEST_F(WriterDocument, EmptyMainHasHeaderGlobSchemaAndEnd)
{
  MemFile mf = {};
  const Document doc = parse_document(write_undo_bytes(nullptr, &mf));
  EXPECT_EQ(doc.header, "QUORVIX-v252");
  EXPECT_EQ(doc.codes(), (std::vector<std::string>{"GLOB", "DNA1", "ENDB"}));
  // An ASSERT, because the checks below take the last block to be the end marker.
  ASSERT_TRUE(doc.ended);
  EXPECT_EQ(doc.trailing, 0u);

  // In the end marker every header field after the code is zero.
  const Block &end = doc.blocks.back();
  EXPECT_EQ(end.head.len, 0);
  EXPECT_EQ(end.head.old, 0u);
  EXPECT_EQ(end.head.SDNAnr, 0);
  EXPECT_EQ(end.head.nr, 0);

  /* Every other block has some non-zero field after its code. */
  for (size_t i = 0; i + 1 < doc.blocks.size(); i++) {
    const BHead8 &h = doc.blocks[i].head;
    EXPECT_TRUE(h.len != 0 || h.old != 0 || h.SDNAnr != 0 || h.nr != 0) << doc.blocks[i].code;
  }

  const Block &dna = doc.blocks[1];
  EXPECT_EQ(dna.head.SDNAnr, 0);
  EXPECT_EQ(dna.head.nr, 1);
  EXPECT_EQ(dna.head.old, uint64_t(uintptr_t(SDNA_program_blob)));
  // The schema blob is padded like other raw blocks, so the header may exceed the blob's own
  // length by up to 3 bytes. The comparison below stops at the unpadded length.
  ASSERT_EQ(dna.head.len, (SDNA_program_blob_length + 3) & ~3);
  EXPECT_EQ(std::memcmp(dna.data.data(), SDNA_program_blob, size_t(SDNA_program_blob_length)), 0);
  QVO_memfile_free(&mf);
}

namespace
{
/* While it lives, main's first window manager with one window showing screen: the document's
 * current screen. */
struct ShownScreen {
  Main *main;
  wmWindowManager wm = {};
  wmWindow win = {};
  // The window manager's list points at the win member of the same object, so a ShownScreen must
  // stay where it was built. The tests construct it in place with emplace for that reason.
  ShownScreen(Main *m, bScreen *screen) : main(m)
  {
    win.screen = screen;
    QVI_list_push_back(&wm.windows, &win);
    // Pushed to the front so that it is the first manager even if main already has others.
    QVI_list_push_front(&main->window_managers, &wm);
  }
  // The manager is a member, not a heap block. Left in the list, it would leave main pointing at
  // dead storage.
  ~ShownScreen() { QVI_list_unlink(&main->window_managers, &wm); }
};

// Adds a zeroed, heap-allocated scene at the end of main's list. The name gets the "SC" prefix and
// is cut to fit the field.
Scene *add_scene(Main *main, const char *name, int sfra, int efra, int scemode)
{
  Scene *scene = MEM_calloc_struct<Scene>("scene");
  std::snprintf(scene->id.name, sizeof(scene->id.name), "SC%s", name);
  scene->id.us = 1;
  scene->r.sfra = sfra;
  scene->r.efra = efra;
  scene->r.scemode = scemode;
  QVI_list_push_back(&main->scenes, scene);
  return scene;
}
} // namespace

TEST_F(WriterDocument, GlobalRecord)
{
  QKE_globals.displaymode = 3;
  QKE_globals.winpos = 7;
  QKE_globals.flags = 0x1234;
  std::strcpy(bmain()->name, "/work/shots/shot_010.quorv");
  // Neither is in main's lists of scenes or screens. The writer reaches them through the window
  // alone, and the test compares their addresses.
  Scene scene = {};
  bScreen screen = {};
  screen.scene = &scene;

  struct Row {
    const char *name;
    bool with_window;
  };
  for (const Row &row : {Row{"with a window", true}, Row{"without a window manager", false}}) {
    SCOPED_TRACE(row.name);
    // Destroyed at the end of each pass, so the second row runs without any window manager.
    std::optional<ShownScreen> shown;
    if (row.with_window) {
      shown.emplace(bmain(), &screen);
    }

    MemFile mf = {};
    ASSERT_EQ(QVO_write_undo(bmain(), nullptr, &mf, 0x400 | 0x2 | 0x1000000), 1);
    const Document doc = parse_document(memfile_bytes(mf));
    QVO_memfile_free(&mf);
    const Block *glob = doc.find("GLOB");
    ASSERT_NE(glob, nullptr);
    EXPECT_EQ(glob->head.SDNAnr, schema_index_of(doc, "FileGlobal"));
    EXPECT_EQ(glob->head.nr, 1);
    // Must hold before the copy below, which reads sizeof(FileGlobal) bytes from the block.
    ASSERT_EQ(glob->head.len, int(sizeof(FileGlobal)));

    FileGlobal fg;
    std::memcpy(&fg, glob->data.data(), sizeof(fg));
    // The subversion as text, right-aligned with spaces in four characters. The explicit length of
    // 4 avoids relying on a terminator.
    EXPECT_EQ(std::string(fg.subvstr, 4), "   5");
    EXPECT_EQ(fg.subversion, 5);
    EXPECT_EQ(fg.pads, 0);
    EXPECT_EQ(fg.minversion, 250);
    EXPECT_EQ(fg.minsubversion, 0);
    EXPECT_EQ(fg.displaymode, 3);
    EXPECT_EQ(fg.winpos, 7);
    // Of the flags passed in, 0x400 | 0x2 | 0x1000000, the 0x400 bit is not stored.
    EXPECT_EQ(fg.fileflags, 0x1000002);
    EXPECT_EQ(fg.globalf, 0x1234);
    EXPECT_STREQ(fg.filename, "/work/shots/shot_010.quorv");
    // From the end of the name to the end of the record all bytes must be zero, so no leftover
    // memory gets into the document.
    const long name_end = long(offsetof(FileGlobal, filename) + std::strlen(fg.filename));
    EXPECT_TRUE(all_zero(Bytes(glob->data.begin() + name_end, glob->data.end()), 0));
    // Without a window there is no current screen, and both pointers are stored as null.
    EXPECT_EQ(fg.curscreen, row.with_window ? &screen : nullptr);
    EXPECT_EQ(fg.curscene, row.with_window ? &scene : nullptr);
  }
}

// A scene gets a render block if it is the current screen's scene or has 0x2 in scemode, provided
// it is local. "Current" qualifies by the window alone, "Plain" has just 0x1, and "Linked" has the
// flag but belongs to a library.
TEST_F(WriterDocument, RenderInfoForTheCurrentAndFlaggedScenes)
{
  Library *lib = MEM_calloc_struct<Library>("library");
  QVI_list_push_back(&bmain()->libraries, lib);
  Scene *current = add_scene(bmain(), "Current", 1, 250, 0);
  add_scene(bmain(), "ABCDEFGHIJKLMNOPQRSTU", 10, 20, 0x2 | 0x1);
  add_scene(bmain(), "Plain", 1, 2, 0x1);
  add_scene(bmain(), "Linked", 1, 2, 0x2)->id.lib = lib;
  bScreen screen = {};
  screen.scene = current;

  struct Row {
    const char *name;
    bool with_window;
    std::vector<std::pair<std::string, std::pair<int, int>>> expected;
  };
  const Row rows[] = {
      {"current screen's scene and flagged scenes",
       true,
       {{"Current", {1, 250}}, {"ABCDEFGHIJKLMNOPQRSTU", {10, 20}}}},
      {"no window: flagged scenes only", false, {{"ABCDEFGHIJKLMNOPQRSTU", {10, 20}}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::optional<ShownScreen> shown;
    if (row.with_window) {
      shown.emplace(bmain(), &screen);
    }
    MemFile mf = {};
    const Document doc = parse_document(write_undo_bytes(nullptr, &mf));
    QVO_memfile_free(&mf);

    // One render block per expected scene, all placed ahead of the global record.
    std::vector<std::string> expected_codes(row.expected.size(), "REND");
    expected_codes.insert(expected_codes.end(), {"GLOB", "DNA1", "ENDB"});
    EXPECT_EQ(doc.codes(), expected_codes);
    // Bounded by both sizes, because a mismatch in the codes above does not stop the test.
    for (size_t i = 0; i < row.expected.size() && i < doc.blocks.size(); i++) {
      const Block &b = doc.blocks[i];
      // Two 4-byte frame numbers, then 24 bytes for the name.
      ASSERT_EQ(b.head.len, 32);
      EXPECT_EQ(b.head.SDNAnr, 0);
      EXPECT_EQ(b.head.nr, 1);
      QVO_RenderInfo info;
      std::memcpy(&info, b.data.data(), sizeof(info));
      EXPECT_EQ(info.sfra, row.expected[i].second.first);
      EXPECT_EQ(info.efra, row.expected[i].second.second);
      const std::string &name = row.expected[i].first;
      EXPECT_EQ(std::string(info.scene_name, name.size()), name);
      // The name starts at offset 8. With the 21-letter name the check covers bytes 29 to 31, with
      // "Current" bytes 15 to 31.
      EXPECT_TRUE(all_zero(Bytes(b.data.begin() + 8 + long(name.size()), b.data.end()), 0));
    }
  }
  /* The linked scene went to its library's main for the write and came back. */
  EXPECT_EQ(QVI_list_count(&bmain()->scenes), 4);
}

TEST_F(WriterDocument, TypesInDocumentOrderAndLayoutOnlyInFiles)
{
  for (short code : {ID_WM, ID_SR, ID_SC, ID_OB, ID_ME, ID_GD}) {
    *qvo_id_writer_slot(code) = write_records;
  }
  // The blocks are added in an order unlike the expected one, so the result shows the writer's own
  // order of types and not that of insertion.
  add_block(&bmain()->meshes, ID_ME, "Mesh");
  add_block(&bmain()->gpencil, ID_GD, "Pencil");
  add_block(&bmain()->objects, ID_OB, "Object");
  /* A whole scene record: the writer reads its render settings. */
  add_scene(bmain(), "Scene", 1, 250, 0);
  add_block(&bmain()->screens, ID_SR, "Screen");
  add_block(&bmain()->window_managers, ID_WM, "WinMan");
  /* Types without a slot write nothing of their own. */
  add_block(&bmain()->materials, ID_MA, "Material");

  MemFile mf = {};
  // The undo document leaves out window managers and screens although both have a writer in their
  // slot.
  const Document undo = parse_document(write_undo_bytes(nullptr, &mf));
  QVO_memfile_free(&mf);
  EXPECT_EQ(undo.codes(),
            (std::vector<std::string>{"GLOB", "SC", "OB", "ME", "GD", "DNA1", "ENDB"}));

  TempDir dir;
  const std::string path = (dir / "layout.quorv").string();
  // The same main, now written to a file, gains the "WM" and "SN" blocks between the global record
  // and the scenes.
  ASSERT_EQ(QVO_write_file(bmain(), path.c_str(), 0, nullptr), 1);
  const Document file = parse_document(read_document_file(path));
  EXPECT_EQ(file.codes(),
            (std::vector<std::string>{"GLOB", "WM", "SN", "SC", "OB", "ME", "GD", "DNA1", "ENDB"}));
  // These two types offer no slot to fill. Their blocks come from the library section, which the
  // writer produces itself.
  EXPECT_EQ(qvo_id_writer_slot(ID_LI), nullptr);
  EXPECT_EQ(qvo_id_writer_slot(ID_ID), nullptr);
}

namespace
{
// At namespace scope because a type writer is a plain function that gets no pointer to test data.
// Clear it before each use.
std::vector<std::string> written_mesh_names;
// Records the names, without their two-letter type code, and writes nothing. The test that uses it
// therefore expects no mesh block in the document.
void record_mesh_names(WriteData *, ListBase *list)
{
  for (ID *id = static_cast<ID *>(list->first); id; id = static_cast<ID *>(id->next)) {
    written_mesh_names.emplace_back(id->name + 2);
  }
}
} // namespace

// A linked block is listed when it has users and is flagged extern. "NoUsers" fails the first
// condition, "Indirect" and "OtherLib" the second. A library with no listed block is left out too,
// as unused_lib is despite the three users of its mesh.
TEST_F(WriterDocument, LibrarySectionListsDirectlyUsedBlocks)
{
  Library *used_lib = MEM_calloc_struct<Library>("library");
  Library *unused_lib = MEM_calloc_struct<Library>("library");
  std::strcpy(used_lib->id.name, "LIused.quorv");
  std::strcpy(unused_lib->id.name, "LIunused.quorv");
  QVI_list_push_back(&bmain()->libraries, used_lib);
  QVI_list_push_back(&bmain()->libraries, unused_lib);

  auto linked = [&](ListBase *list, short code, const char *name, Library *lib, short flag,
                    short users) {
    TestBlock *b = add_block(list, code, name);
    b->id.lib = lib;
    b->id.flag = flag;
    b->id.us = users;
    return b;
  };
  add_block(&bmain()->meshes, ID_ME, "Local");
  TestBlock *mesh = linked(&bmain()->meshes, ID_ME, "LinkedMesh", used_lib, ID_FLAG_EXTERN, 1);
  linked(&bmain()->meshes, ID_ME, "NoUsers", used_lib, ID_FLAG_EXTERN, 0);
  linked(&bmain()->meshes, ID_ME, "Indirect", used_lib, ID_FLAG_INDIRECT, 1);
  TestBlock *object = linked(&bmain()->objects, ID_OB, "LinkedOb", used_lib, ID_FLAG_EXTERN, 2);
  linked(&bmain()->meshes, ID_ME, "OtherLib", unused_lib, ID_FLAG_INDIRECT, 3);

  written_mesh_names.clear();
  *qvo_id_writer_slot(ID_ME) = record_mesh_names;
  MemFile mf = {};
  const Document doc = parse_document(write_undo_bytes(nullptr, &mf));
  QVO_memfile_free(&mf);

  // The type writer sees local blocks only: during the write the linked ones are in their
  // library's own main.
  EXPECT_EQ(written_mesh_names, std::vector<std::string>{"Local"});
  // The library's block comes first, followed by one "ID" block for each of its listed data
  // blocks.
  EXPECT_EQ(doc.codes(), (std::vector<std::string>{"GLOB", "LI", "ID", "ID", "DNA1", "ENDB"}));
  ASSERT_EQ(doc.blocks.size(), 6u);
  EXPECT_EQ(doc.blocks[1].head.old, uint64_t(uintptr_t(used_lib)));
  EXPECT_EQ(doc.blocks[1].head.SDNAnr, schema_index_of(doc, "Library"));
  EXPECT_EQ(doc.blocks[1].head.len, int(sizeof(Library)));
  /* Objects come before meshes: the lists are walked from the end of the kernel's table. */
  const TestBlock *expected[2] = {object, mesh};
  for (int i = 0; i < 2; i++) {
    const Block &b = doc.blocks[size_t(2 + i)];
    EXPECT_EQ(b.head.old, uint64_t(uintptr_t(expected[i])));
    EXPECT_EQ(b.head.SDNAnr, schema_index_of(doc, "ID"));
    // Just the common ID part of a linked block is stored, not the whole TestBlock.
    ASSERT_EQ(b.head.len, int(sizeof(ID)));
    /* The list links were those of the library's main during the write; the rest is as now. */
    const size_t from = offsetof(ID, newid);
    EXPECT_EQ(std::memcmp(b.data.data() + from,
                          reinterpret_cast<const char *>(&expected[i]->id) + from,
                          sizeof(ID) - from),
              0);
  }
  /* Joined back: every block is in the main database again. */
  EXPECT_EQ(QVI_list_count(&bmain()->meshes), 5);
  EXPECT_EQ(QVI_list_count(&bmain()->objects), 1);
  // No per-library main is left chained behind this one.
  EXPECT_EQ(bmain()->next, nullptr);
}

/* ------------------------------------------------------------------------------------------ */
/* Undo steps                                                                                   */

namespace
{
constexpr size_t kArrayLength = 100000; /* three full direct pieces and a short one */

struct MeshLike {
  TestBlock block;
  uint8_t *array;
};

/* Each block's record, then its array (direct pieces), then the buffer is emptied, as the
 * type writers of the larger types do. */
void write_mesh_like(WriteData *wd, ListBase *list)
{
  for (TestBlock *b = static_cast<TestBlock *>(list->first); b;
       b = static_cast<TestBlock *>(b->id.next)) {
    qvo_write_raw(wd, QVO_idcode_block_code(ID_ME), sizeof(*b), b);
    uint8_t *array;
    // The array's address is kept in the first bytes of the payload. It is copied out with memcpy
    // because the payload need not be aligned for a pointer.
    std::memcpy(&array, &b->payload[0], sizeof(array));
    qvo_write_raw(wd, QVO_CODE_DATA, kArrayLength, array);
  }
  // Flushing here makes the next type start a new chunk, so a change in one type's buffered data
  // does not mark the other's as new.
  qvo_write_bytes(wd, nullptr, 0);
}

// Counts the chunks whose data is new in this step, as opposed to those shared with the previous
// one.
int unshared_chunks(const MemFile &mf)
{
  int n = 0;
  for (const MemFileChunk *c = static_cast<const MemFileChunk *>(mf.chunks.first); c; c = c->next) {
    n += !c->shared;
  }
  return n;
}
} // namespace

struct UndoSteps : WriterFixture {
  // Allocated by this fixture and released in TearDown. The meshes hold just the addresses, as
  // payload bytes.
  std::vector<uint8_t *> arrays;
  TestBlock *meshes[3] = {};

  void SetUp() override
  {
    // The base fixture has to run first, since the slot and main's lists are filled next.
    WriterFixture::SetUp();
    *qvo_id_writer_slot(ID_ME) = write_mesh_like;
    for (int i = 0; i < 3; i++) {
      meshes[i] = add_block(&bmain()->meshes, ID_ME, ("Mesh" + std::to_string(i)).c_str());
      uint8_t *array = static_cast<uint8_t *>(MEM_alloc_block_zeroed(kArrayLength, "array"));
      for (size_t k = 0; k < kArrayLength; k++) {
        // The pattern repeats every 256 bytes, so the full pieces of one array are alike, but two
        // arrays differ at every offset.
        array[k] = uint8_t(k * 7 + size_t(i));
      }
      std::memcpy(&meshes[i]->payload[0], &array, sizeof(array));
      arrays.push_back(array);
    }
  }
  void TearDown() override
  {
    for (uint8_t *array : arrays) {
      MEM_free_block(array);
    }
    WriterFixture::TearDown();
  }
};

// A step's size counts the bytes it had to store itself: the whole document for the first step, 0
// for an identical second one. Read back, both still give the full document.
TEST_F(UndoSteps, UnchangedStepStoresNothingNew)
{
  MemFile step1 = {}, step2 = {};
  const Bytes bytes1 = write_undo_bytes(nullptr, &step1);
  const Bytes bytes2 = write_undo_bytes(&step1, &step2);
  EXPECT_EQ(bytes1, bytes2);
  EXPECT_EQ(step1.size, bytes1.size());
  EXPECT_EQ(step2.size, 0u);
  EXPECT_EQ(unshared_chunks(step2), 0);
  // The newer step goes first, because all its chunks are shared with step1.
  QVO_memfile_free(&step2);
  QVO_memfile_free(&step1);
}

TEST_F(UndoSteps, ChangeStoresOnlyTheChunkHoldingIt)
{
  struct Row {
    const char *name;
    int mesh;
    /* offset in the array, or -1 for a change of the record */
    long array_offset;
    size_t expected_new;
  };
  // Offset 40000 lies in the second piece, bytes 32768 to 65535. The last byte lies in the short
  // fourth piece, which holds 100000 - 3 * 32768 = 1696 bytes.
  const Row rows[] = {
      {"one byte of the second piece of an array", 1, 40000, 32768},
      {"the last byte of an array", 2, long(kArrayLength) - 1, kArrayLength % 32768},
      /* The record's header and bytes and the array's header are buffered; the array's first
       * direct piece sends that load out as a chunk of its own. */
      {"a small record in the buffer", 1, -1, 2 * sizeof(BHead8) + sizeof(TestBlock)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    MemFile step1 = {}, step2 = {};
    const Bytes before = write_undo_bytes(nullptr, &step1);
    if (row.array_offset >= 0) {
      // XOR with a non-zero value is sure to change the byte. The change stays for later rows,
      // which is harmless because each row writes its own first step.
      arrays[size_t(row.mesh)][row.array_offset] ^= 0x5A;
    } else {
      // Index 10 lies past the 8 bytes that hold the array's address, so the pointer stays valid.
      meshes[row.mesh]->payload[10] += 1;
    }
    const Bytes after = write_undo_bytes(&step1, &step2);
    // Equal sizes keep the chunk boundaries of both steps aligned, which is what lets all the
    // other chunks be shared.
    EXPECT_EQ(before.size(), after.size());
    EXPECT_EQ(unshared_chunks(step2), 1);
    EXPECT_EQ(step2.size, row.expected_new);
    EXPECT_EQ(parse_document(after).codes(), parse_document(before).codes());
    QVO_memfile_free(&step2);
    QVO_memfile_free(&step1);
  }
}

TEST_F(UndoSteps, ReadsBackAfterTheOldestStepIsDropped)
{
  MemFile step1 = {}, step2 = {}, step3 = {};
  write_undo_bytes(nullptr, &step1);
  // The two changes fall in different chunks: the first piece of array 0 here, the third piece of
  // array 2 below. Step3 thus depends on data first stored in step1 as well as in step2.
  arrays[0][5] ^= 1;
  const Bytes bytes2 = write_undo_bytes(&step1, &step2);
  arrays[2][70000] ^= 1;
  const Bytes bytes3 = write_undo_bytes(&step2, &step3);

  // Merging drops step1 and hands the data that step2 shares with it over to step2. Step3 must
  // keep reading the same bytes, although part of them was first stored in step1.
  QVO_memfile_merge(&step1, &step2);
  EXPECT_EQ(memfile_bytes(step2), bytes2);
  EXPECT_EQ(memfile_bytes(step3), bytes3);
  EXPECT_TRUE(parse_document(memfile_bytes(step3)).ended);
  QVO_memfile_merge(&step2, &step3);
  EXPECT_EQ(memfile_bytes(step3), bytes3);
  // The merges have already disposed of the first two steps, so one free is left.
  QVO_memfile_free(&step3);
}
