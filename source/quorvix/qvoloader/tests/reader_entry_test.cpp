/* The reader's entry points: whole reads from files, memory and undo steps, freeing a result,
 * browsing documents through handles, and the data-block type names. */

#include "library_fixture.h"

#include "QVO_memfile.h"
#include "QVO_writefile.h"

#include "QKE_icons.h"

#include "previewimage_types.h"
#include "userdef_types.h"

#include <cstdio>

namespace
{

using namespace qvo_libtest;
using qvo_test::DocRecord;
using qvo_test::DocWriter;

using ReaderEntry = LibraryFixture;

/* ---------------------------------------------------------------------- */
/* Whole reads                                                             */

/* A material used by a mesh: enough to see that the read restored and linked the blocks. */
static void save_material_document(const std::string &file)
{
  // The source main is local to this function, so it is gone when the caller reads the file and
  // the result has to stand on its own.
  DocMain doc;
  Material *ma = doc.add<Material>(ID_MA, "Red");
  ma->r = 0.25f;
  Mesh *me = doc.add<Mesh>(ID_ME, "Mesh");
  DocMain::assign_material(me, ma);
  doc.save(file);
}

TEST_F(ReaderEntry, FileReadKeepsThePathAndLinksTheBlocks)
{
  const std::string file = path("doc.quorv");
  save_material_document(file);

  QuorvFileData *qfd = read_file(file);
  ASSERT_NE(qfd, nullptr);
  EXPECT_STREQ(qfd->main->name, file.c_str());
  // The path is kept twice, in the main and in the result itself, and both copies are expected to
  // match the name that was passed.
  EXPECT_STREQ(qfd->filename, file.c_str());
  EXPECT_EQ(qfd->type, QVO_FILEDATA_TYPE_DOCUMENT);
  Material *ma = first_of<Material>(qfd->main, ID_MA);
  Mesh *me = first_of<Mesh>(qfd->main, ID_ME);
  ASSERT_NE(ma, nullptr);
  ASSERT_NE(me, nullptr);
  EXPECT_FLOAT_EQ(ma->r, 0.25f);
  // Has to hold before mat[0] is read in the next line, as a mesh without materials has no such
  // entry.
  ASSERT_EQ(me->totcol, 1);
  EXPECT_EQ(me->mat[0], ma);
}

TEST_F(ReaderEntry, MemoryReadLeavesTheMainWithoutFileName)
{
  const std::string file = path("doc.quorv");
  save_material_document(file);
  const Bytes bytes = read_raw(file);

  QuorvFileData *qfd = QVO_read_document_memory(bytes.data(), int64_t(bytes.size()), &reports);
  ASSERT_NE(qfd, nullptr);
  // Handed over to the fixture's list as soon as it is known to exist, since the test does not
  // free it and the checks below may fail.
  results.push_back(qfd);
  // A read from memory is given no path, so the name is empty rather than made up.
  EXPECT_STREQ(qfd->main->name, "");
  EXPECT_NE(first_of<Material>(qfd->main, ID_MA), nullptr);
}

TEST_F(ReaderEntry, FailedOpeningsReportWhy)
{
  // An end block without a schema before it: the document can be recognized, but its records
  // cannot be interpreted.
  DocWriter no_schema(8, false);
  no_schema.endb();
  const struct {
    const char *name;
    bool from_memory;
    Bytes bytes; /* empty for a file that does not exist */
    const char *expected;
  } rows[] = {
      {"missing file", false, {}, "Unable to open"},
      {"not a document", false, Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'},
       "File is not a Quorvix file"},
      {"no schema block", false, no_schema.bytes(), "File incomplete"},
      {"memory too short", true, Bytes{'Q', 'U', 'O'}, "Unable to read"},
      {"memory without schema", true, no_schema.bytes(), "File incomplete"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    QuorvFileData *qfd = nullptr;
    if (row.from_memory) {
      qfd = QVO_read_document_memory(row.bytes.data(), int64_t(row.bytes.size()), &reports);
    } else {
      // Each row has its own file name, so the missing file cannot be found among those written
      // for other rows.
      const std::string file = path(std::string(row.name) + ".quorv");
      if (!row.bytes.empty()) {
        write_bytes(file, row.bytes);
      }
      qfd = QVO_read_document_file(file.c_str(), &reports);
    }
    EXPECT_EQ(qfd, nullptr);
    // Compares the whole list, so each failure must report exactly one message. All rows share the
    // same report list, so the messages have to be taken out before the next row.
    EXPECT_EQ(take_reports(&reports), std::vector<std::string>{row.expected});
  }
}

/* The old main links a material from a library that is nowhere on disk, and a local mesh uses
 * it: the undo step must take the material from memory, not open the library. */
TEST_F(ReaderEntry, UndoStepTakesLinkedDataFromTheOldMain)
{
  const std::string file = path("doc.quorv");
  DocMain old(file);
  // Only the path is made up here; no library file is written to it.
  Library *lib = old.library("//lib.quorv", path("lib.quorv"));
  Material *linked = old.add_linked<Material>(lib, ID_MA, "Linked");
  Mesh *me = old.add<Mesh>(ID_ME, "Mesh");
  DocMain::assign_material(me, linked);
  linked->id.us = 1;

  MemFile mf = {};
  ASSERT_EQ(QVO_write_undo(old.main, nullptr, &mf, 0), 1);
  // The old main is changed by this call: its libraries and their linked blocks move into the
  // result, as the checks below show. It has to outlive the call, but it no longer owns those
  // blocks afterwards.
  QuorvFileData *qfd = QVO_read_document_undo(old.main, file.c_str(), &mf, &reports);
  // Freed before the result is checked, so a failed read does not leak it. It also means that the
  // result must not depend on the undo memory.
  QVO_memfile_free(&mf);
  ASSERT_NE(qfd, nullptr);
  results.push_back(qfd);

  Main *m = qfd->main;
  // The very same pointer proves that the library was moved and not copied. As first and last
  // entry, it is also the only one.
  EXPECT_EQ(m->libraries.first, lib);
  EXPECT_EQ(m->libraries.last, lib);
  // The old main must let go of what it handed over, or both mains would free the same blocks.
  EXPECT_EQ(old.main->libraries.first, nullptr);
  EXPECT_EQ(m->materials.first, linked);
  EXPECT_EQ(old.main->materials.first, nullptr);
  // No further main may remain chained to either of the two once the linked data is merged into
  // the result.
  EXPECT_EQ(m->next, nullptr);
  EXPECT_EQ(old.main->next, nullptr);
  Mesh *read_mesh = first_of<Mesh>(m, ID_ME);
  ASSERT_NE(read_mesh, nullptr);
  // The mesh is local, so it is read anew from the undo step, unlike the linked material it uses.
  EXPECT_NE(read_mesh, me);
  ASSERT_EQ(read_mesh->totcol, 1);
  EXPECT_EQ(read_mesh->mat[0], linked);
  // An attempt to open the library would fail, so an empty list is a further sign that the
  // material came from memory.
  EXPECT_EQ(take_reports(&reports), std::vector<std::string>{});
}

TEST_F(ReaderEntry, UndoStepOfAMainWithoutLibraries)
{
  DocMain old(path("doc.quorv"));
  old.add<Material>(ID_MA, "Local");
  MemFile mf = {};
  ASSERT_EQ(QVO_write_undo(old.main, nullptr, &mf, 0), 1);
  QuorvFileData *qfd = QVO_read_document_undo(old.main, old.main->name, &mf, &reports);
  QVO_memfile_free(&mf);
  ASSERT_NE(qfd, nullptr);
  results.push_back(qfd);
  Material *ma = first_of<Material>(qfd->main, ID_MA);
  ASSERT_NE(ma, nullptr);
  // The stored name starts with the two letters of the type code, so "Local" becomes "MALocal".
  EXPECT_STREQ(ma->id.name, "MALocal");
  /* The old main keeps its own blocks; the caller frees them. */
  EXPECT_NE(old.main->materials.first, ma);
  EXPECT_NE(old.main->materials.first, nullptr);
}

TEST_F(ReaderEntry, FreeingAResultFreesItsUserPreferences)
{
  const std::string folder = dir.path.string();
  const std::string file = path(QVO_STARTUP_FILE);
  // The folder is set only around the save, which makes the saved file the startup file of that
  // folder. The test depends on this to get user preferences into the document.
  QVO_settings_folder_set(folder.c_str());
  DocMain doc;
  doc.add<Material>(ID_MA, "Red");
  doc.save(file);
  QVO_settings_folder_set(nullptr);

  QuorvFileData *qfd = QVO_read_document_file(file.c_str(), &reports);
  ASSERT_NE(qfd, nullptr);
  // Without preferences in the result, freeing it below would prove nothing about them.
  EXPECT_NE(qfd->user, nullptr);
  // This result is not put into the fixture's list, as it is freed here by the test itself.
  QVO_free_document_data(qfd); /* the test main fails the run on anything left */
  QVO_free_document_data(nullptr);
}

/* ---------------------------------------------------------------------- */
/* Browsing                                                                */

/* A hand-built document of data blocks with the given codes and names; each block is the bare
 * ID header of a struct named after the code's type. */
static Bytes blocks_document(const std::vector<std::pair<std::string, std::string>> &blocks)
{
  DocWriter doc(8, false);
  qvo_test::add_test_structs(doc.schema);
  doc.schema.add({"Material", {{"ID", "id"}}});
  doc.schema.add({"Mesh", {{"ID", "id"}}});
  // The address grows before each use, so the blocks get 0x1100, 0x1200 and so on: none is null
  // and no two are equal.
  uint64_t old = 0x1000;
  for (const auto &[code, name] : blocks) {
    // Codes other than OB and ME, such as KE, SR and LI, borrow the Material struct. That is
    // enough, because the tests only look at the code of the block and the name in its ID header.
    const char *struct_name = code == "OB" ? "Object" : code == "ME" ? "Mesh" : "Material";
    doc.struct_block(code, old += 0x100, qvo_test::datablock(doc, struct_name, code + name));
  }
  // The schema is written after the blocks it describes and before the end block.
  doc.dna1();
  doc.endb();
  return doc.bytes();
}

using DocumentHandle = LibraryFixture;

TEST_F(DocumentHandle, NamesComeLastBlockFirst)
{
  const std::string file = path("objects.quorv");
  write_bytes(file, blocks_document(
                        {{"OB", "Cube"}, {"MA", "Material"}, {"OB", "Lamp"}, {"OB", "Camera"}}));
  QVO_DocumentHandle *handle = QVO_open_document_handle(file.c_str());
  ASSERT_NE(handle, nullptr);
  // The objects were stored as Cube, Lamp, Camera. The material between them must not show up
  // here, and the names come without their type code.
  EXPECT_EQ(take_names(QVO_handle_datablock_names(handle, ID_OB)),
            (std::vector<std::string>{"Camera", "Lamp", "Cube"}));
  EXPECT_EQ(take_names(QVO_handle_datablock_names(handle, ID_MA)),
            std::vector<std::string>{"Material"});
  // A type with no block in the document gives a null list.
  EXPECT_EQ(QVO_handle_datablock_names(handle, ID_WO), nullptr);
  QVO_close_document_handle(handle);
}

TEST_F(DocumentHandle, LinkableTypesOnceInReverseOfFirstAppearance)
{
  const std::string file = path("mixed.quorv");
  /* Keys, screens and libraries are not linkable. */
  write_bytes(file, blocks_document({{"OB", "A"},
                                     {"KE", "Key"},
                                     {"ME", "B"},
                                     {"SR", "Screen"},
                                     {"OB", "C"},
                                     {"LI", "lib"},
                                     {"MA", "D"}}));
  QVO_DocumentHandle *handle = QVO_open_document_handle(file.c_str());
  ASSERT_NE(handle, nullptr);
  // First appearances are objects, meshes, materials, and the list is the reverse of that. The
  // second object stands after the mesh on purpose: ordering by last appearance would give
  // Material, Object, Mesh.
  EXPECT_EQ(take_names(QVO_handle_linkable_groups(handle)),
            (std::vector<std::string>{"Material", "Mesh", "Object"}));
  QVO_close_document_handle(handle);
}

TEST_F(DocumentHandle, OpeningFailsSilently)
{
  write_bytes(path("text.quorv"),
              Bytes{'n', 'o', 't', ' ', 'a', ' ', 'd', 'o', 'c', '.', '.', '.'});
  for (const std::string &file : {path("absent.quorv"), path("text.quorv")}) {
    SCOPED_TRACE(file);
    // Opening a handle takes no report list, so printing is what could break the silence. The
    // capture has to be closed by reading it in the same round, since only one can be active at a
    // time.
    testing::internal::CaptureStdout();
    EXPECT_EQ(QVO_open_document_handle(file.c_str()), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
  // Closing a null handle is allowed, so callers need no check after a failed opening.
  QVO_close_document_handle(nullptr);
}

struct PreviewSize {
  int w, h;
  std::vector<int> pixels;
};

/* The previews of a list in list order, freed. */
static std::vector<PreviewSize> take_previews(LinkNode *list, int size)
{
  // Works in two passes: the first copies sizes and pixels into values of its own, the second
  // frees the previews. After the call neither the list nor its previews may be used.
  std::vector<PreviewSize> out;
  for (LinkNode *node = list; node; node = node->next) {
    PreviewImage *prv = static_cast<PreviewImage *>(node->value);
    PreviewSize s = {prv->w[size], prv->h[size], {}};
    // A preview can lack pixels for a size; its pixel vector then stays empty. Otherwise width
    // times height gives the number of pixels, one int for each.
    if (prv->rect[size]) {
      s.pixels.assign(prv->rect[size], prv->rect[size] + prv->w[size] * prv->h[size]);
    }
    out.push_back(s);
  }
  for (LinkNode *node = list; node; node = node->next) {
    PreviewImage *prv = static_cast<PreviewImage *>(node->value);
    QKE_previewimg_free(&prv);
  }
  // The values were freed in the loop above, so only the links are left and no function is passed
  // for the values.
  QVI_linknode_free_all(list, nullptr);
  return out;
}

TEST_F(DocumentHandle, PreviewsOfASavedDocument)
{
  const std::string file = path("previews.quorv");
  {
    // The inner scope ends the life of the source main before the file is opened for browsing.
    DocMain doc;
    Material *with = doc.add<Material>(ID_MA, "A");
    doc.add<Material>(ID_MA, "B");
    with->preview = MEM_calloc_struct<PreviewImage>("test preview");
    // 2 by 1 needs two pixels, matching the array allocated below. Their values differ, so a
    // swapped order would be noticed.
    with->preview->w[PREVIEW_SIZE_ICON] = 2;
    with->preview->h[PREVIEW_SIZE_ICON] = 1;
    with->preview->rect[PREVIEW_SIZE_ICON] = MEM_calloc_array<int>(2, "test pixels");
    with->preview->rect[PREVIEW_SIZE_ICON][0] = 0x11223344;
    with->preview->rect[PREVIEW_SIZE_ICON][1] = 0x55667788;
    doc.save(file);
  }
  QVO_DocumentHandle *handle = QVO_open_document_handle(file.c_str());
  ASSERT_NE(handle, nullptr);
  const std::vector<PreviewSize> icons =
      take_previews(QVO_handle_previews(handle, ID_MA), PREVIEW_SIZE_ICON);
  // Every material has an entry, with or without a preview, so the list can be matched with the
  // names. It also runs from the last block to the first: "B" is entry 0 and "A" is entry 1.
  ASSERT_EQ(icons.size(), 2u);
  /* "B" was stored without a preview: its entry stays zero-filled. */
  EXPECT_EQ(icons[0].w, 0);
  EXPECT_EQ(icons[0].h, 0);
  EXPECT_TRUE(icons[0].pixels.empty());
  EXPECT_EQ(icons[1].w, 2);
  EXPECT_EQ(icons[1].h, 1);
  EXPECT_EQ(icons[1].pixels, (std::vector<int>{0x11223344, 0x55667788}));
  /* Types without previews list none. */
  EXPECT_EQ(QVO_handle_previews(handle, ID_ME), nullptr);
  QVO_close_document_handle(handle);
}

/* A preview record laid out differently from the program's, in each header form, with sizes
 * that do or do not match the pixel block after it. */
TEST_F(DocumentHandle, PreviewRecordsAreConvertedAndTheirSizesChecked)
{
  // A pixel takes 4 bytes. 3 x 1 needs exactly 12, and 1 x 2 needs 8 of the 16 stored. 100 x 100
  // would need 40000, so the size is reset to 0. 0x10000 x 0x10000 is 2^32, which becomes 0 in
  // 32-bit arithmetic and would then seem to fit into any block.
  const struct {
    const char *name;
    int w, h;
    int pixel_bytes; /* -1: no pixel block (a data block follows) */
    int expected_w, expected_h;
  } rows[] = {
      {"exact", 3, 1, 12, 3, 1},
      {"longer pixel block", 1, 2, 16, 1, 2},
      {"pixel block too short", 100, 100, 16, 0, 0},
      {"negative width", -4, 2, 16, 0, 0},
      {"overflowing size", 0x10000, 0x10000, 16, 0, 0},
      {"no pixel block", 2, 2, -1, 0, 0},
  };
  // Two pointer sizes and two byte orders make four headers, each combined with every row. The
  // pointer size matters because it moves the fields that follow rect in the stored record.
  for (int pointer_size : {4, 8}) {
    for (bool big_endian : {false, true}) {
      for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.name) + (big_endian ? " big-endian " : " little-endian ") +
                     std::to_string(pointer_size));
        DocWriter doc(pointer_size, big_endian);
        qvo_test::add_test_structs(doc.schema);
        doc.schema.add({"Material", {{"ID", "id"}}});
        /* Reordered against the program's record: only field names tie them together. */
        doc.schema.add({"PreviewImage",
                        {{"short", "changed[2]"},
                         {"int", "*rect[2]"},
                         {"int", "h[2]"},
                         {"int", "pad"},
                         {"int", "w[2]"}}});
        doc.struct_block("MA", 0x100, qvo_test::datablock(doc, "Material", "MAStone"));
        DocRecord prv = doc.record("PreviewImage");
        // The address given for rect is the one the pixel block is stored under below.
        prv.set_int("w", row.w).set_int("h", row.h).set_pointer("rect", 0x300);
        doc.struct_block("DATA", 0x200, prv);
        if (row.pixel_bytes >= 0) {
          Bytes pixels(size_t(row.pixel_bytes));
          for (size_t i = 0; i < pixels.size(); i++) {
            // The bytes count up from 1, so the first pixel is 1, 2, 3, 4 in memory order.
            pixels[i] = uint8_t(i + 1);
          }
          doc.raw_block("DATA", 0x300, pixels);
        } else {
          // A data block stands where the pixels would be. It must not be taken for them, and it
          // has to appear as a material of its own.
          doc.struct_block("MA", 0x400, qvo_test::datablock(doc, "Material", "MAOther"));
        }
        doc.dna1();
        doc.endb();
        const std::string file = path("preview.quorv");
        write_bytes(file, doc.bytes());

        QVO_DocumentHandle *handle = QVO_open_document_handle(file.c_str());
        ASSERT_NE(handle, nullptr);
        const std::vector<PreviewSize> icons =
            take_previews(QVO_handle_previews(handle, ID_MA), PREVIEW_SIZE_ICON);
        // Closed before the checks, so a failing one does not leave it open. The previews were
        // copied by take_previews and do not need the handle.
        QVO_close_document_handle(handle);
        ASSERT_FALSE(icons.empty());
        // The list starts with the last block, so the first material, "Stone", is at its end, also
        // in the row that adds a second material.
        const PreviewSize &stone = icons.back();
        EXPECT_EQ(stone.w, row.expected_w);
        EXPECT_EQ(stone.h, row.expected_h);
        // Surplus bytes are ignored: the 16 bytes of the 1 x 2 row still give two pixels. A
        // rejected size gives none.
        EXPECT_EQ(stone.pixels.size(), size_t(row.expected_w * row.expected_h));
        if (!stone.pixels.empty()) {
          /* Pixels are bytes as stored: RGBA in memory order. */
          uint8_t first[4];
          // Copying the bytes avoids looking at the int value, which depends on the byte order of
          // the machine. The same result is expected for big-endian documents, so the pixels must
          // not be swapped although the schema declares them as int.
          std::memcpy(first, stone.pixels.data(), 4);
          EXPECT_EQ(first[0], 1);
          EXPECT_EQ(first[3], 4);
        }
      }
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Type names                                                              */

TEST(IDCodeNames, LookupsBothWays)
{
  // Each row is looked up in three ways: name to code, code to name, and code to plural. The
  // plural is not simply the name with an s, as "node_groups" for "NodeTree" shows.
  const struct {
    const char *name;
    short code;
    const char *plural;
  } rows[] = {
      {"Object", ID_OB, "objects"},
      {"NodeTree", ID_NT, "node_groups"},
      {"WindowManager", ID_WM, "window_managers"},
      {"ID", ID_ID, "ids"},
      {"Sequence", ID_SQ, "sequences"},
      {"VFont", ID_VF, "fonts"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QVO_idcode_from_name(row.name), row.code);
    EXPECT_STREQ(QVO_idcode_to_name(row.code), row.name);
    EXPECT_STREQ(QVO_idcode_to_plural(row.code), row.plural);
  }
  /* "OB" has its first letter in the low byte. */
  EXPECT_EQ(QVO_idcode_from_name("Object"), short(0x424F));
}

TEST(IDCodeNames, UnknownNamesAndCodes)
{
  // Names must match as a whole and in case: neither the plural, the lower-case form nor an empty
  // name is accepted. An unknown name gives the code 0.
  for (const char *name : {"Objects", "object", "", "Script"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(QVO_idcode_from_name(name), 0);
  }
  EXPECT_EQ(QVO_idcode_from_name(nullptr), 0);
  // For codes the failure value is null instead of 0, so callers have to check it before using the
  // name as a string.
  EXPECT_EQ(QVO_idcode_to_name(ID_PY), nullptr);
  EXPECT_EQ(QVO_idcode_to_plural(ID_CODE('Z', 'Z')), nullptr);
}

} // namespace
