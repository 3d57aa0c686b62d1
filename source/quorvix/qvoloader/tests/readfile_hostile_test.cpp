/* The reader under large and hostile input: long lists linked against block order and many
 * placeholders read in full; damaged, cut-off and endless documents (plain and gzip) opened as
 * far as they go, with a warning that names the file and what was dropped, in bounded memory. */

#include "large_documents.h"
#include "library_fixture.h"

#include "camera_types.h"
#include "idprop_types.h"
#include "object_types.h"

#include <zlib.h>

#include <cstring>

#include <algorithm>
#include <string>
#include <vector>

using namespace qvo_libtest;
using qvo_test::Bytes;
using qvo_test::DocRecord;
using qvo_test::DocWriter;

namespace
{

/* A gzip stream that inflates to bytes followed by `zeros` zero bytes: the zeros as repeats of
 * one member, so a gigabyte costs about a megabyte on disk and a moment to build. */
Bytes gzip_with_zeros(const Bytes &bytes, size_t zeros)
{
  Bytes out = qvo_test::gzip_bytes(bytes);
  // The count of zeros is rounded up to whole 16 MiB pieces: one gigabyte takes 64 passes, and one
  // byte more would take 65. The piece is compressed once and its bytes are repeated, which works
  // because a gzip stream may consist of several members whose contents are read one after
  // another.
  const size_t piece = size_t(16) << 20;
  const Bytes member = qvo_test::gzip_bytes(Bytes(piece, 0), 9);
  for (size_t done = 0; done < zeros; done += piece) {
    out.insert(out.end(), member.begin(), member.end());
  }
  return out;
}

/* Where the n-th block of a document with 8-byte addresses starts. */
int64_t block_offset(const Bytes &document, int n)
{
  const Document doc = parse_document(document);
  // The sum starts past the document header and adds header and data of each earlier block, so n =
  // 0 gives the first block. BHead8 is the header form for 8-byte addresses; a document with
  // 4-byte ones would give wrong offsets. An n beyond the number of blocks throws from at().
  int64_t at = 12;
  for (int i = 0; i < n; i++) {
    at += int64_t(sizeof(BHead8) + doc.blocks.at(size_t(i)).data.size());
  }
  return at;
}

/* The document the damage cases start from: schema, two cameras, end. */
Bytes two_cameras(DocWriter &doc)
{
  qvo_test::add_test_structs(doc.schema);
  doc.dna1();
  doc.struct_block("CA", 0x100, qvo_test::datablock(doc, "Camera", "CAfirst"));
  doc.struct_block("CA", 0x200, qvo_test::datablock(doc, "Camera", "CAsecond"));
  doc.endb();
  return doc.bytes();
}

// Overwrites the length a block header states and leaves the data as it is. The length comes right
// after the 4-byte code, hence the 4. It is copied in the byte order of the running machine, so
// the document must be written in that same order.
void put_length(Bytes &document, int64_t block_at, int32_t length)
{
  std::memcpy(document.data() + block_at + 4, &length, 4);
}

} // namespace

// Adds two collectors to the library fixture. Both return plain vectors of strings, so a test can
// compare a whole result at once, and a surplus or missing entry fails as surely as a wrong one.
struct HostileInput : LibraryFixture {
  /* The warnings of the last read; the list is emptied. Errors fail the test. */
  std::vector<std::string> warnings()
  {
    std::vector<std::string> out;
    for (Report *r = static_cast<Report *>(reports.list.first); r; r = r->next) {
      if (r->type == RPT_WARNING) {
        out.emplace_back(r->message);
      } else {
        // Reports that are neither warnings nor errors are passed over without a trace in the
        // result.
        EXPECT_NE(r->type, RPT_ERROR) << r->message;
      }
    }
    // The texts were copied into strings above, so the list can be emptied here; without that, the
    // next read in a loop would find the old warnings again.
    QKE_report_list_clear(&reports);
    return out;
  }
  std::vector<std::string> names_of(const ListBase &list)
  {
    std::vector<std::string> out;
    for (const ID *id = static_cast<const ID *>(list.first); id; id = static_cast<ID *>(id->next)) {
      // Names keep their two-letter code, so expected values are written as "CAfirst", not
      // "first".
      out.emplace_back(id->name);
    }
    return out;
  }
};

/* ---------------------------------------------------------------------- */
/* Growth                                                                  */

TEST_F(HostileInput, LongPropertyListReadsTheSameInEitherLinkOrder)
{
  const int count = 100000;
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "linked against block order" : "linked in block order");
    const std::string file = path(reversed ? "reversed.quorv" : "ordered.quorv");
    write_bytes(file, qvo_test::idprop_list_document(count, reversed));
    QuorvFileData *qfd = read_file(file);
    ASSERT_NE(qfd, nullptr);
    EXPECT_TRUE(warnings().empty());
    const Camera *cam = first_of<Camera>(qfd->main, ID_CA);
    ASSERT_NE(cam, nullptr);
    const IDProperty *root = cam->id.properties;
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(QVI_list_count(&root->data.group), count);
    // Properties are numbered by block order. Linked in reverse, the list must start at 99999 and
    // count down to 0; otherwise it runs from 0 up to 99999.
    int expected = reversed ? count - 1 : 0;
    const IDProperty *prev = nullptr;
    bool in_order = true;
    for (const IDProperty *p = static_cast<const IDProperty *>(root->data.group.first); p;
         p = p->next) {
      // The checks are folded into one flag so that a broken list gives a single failure instead
      // of up to 100000. Each step checks value, name and back link; for the first property prev
      // is still null, so its back link must be null too.
      in_order = in_order && p->data.val == expected && p->prev == prev &&
                 std::string(p->name) == "p" + std::to_string(expected);
      expected += reversed ? -1 : 1;
      prev = p;
    }
    EXPECT_TRUE(in_order);
    // After the loop prev is the last property reached through the next links, and the list's own
    // last pointer must agree with it.
    EXPECT_EQ(root->data.group.last, prev);
  }
}

/* Cameras used directly, or through objects whose cameras expansion brings in. */
TEST_F(HostileInput, EveryOfManyPlaceholdersIsReadFromItsLibrary)
{
  const int count = 50000;
  for (const bool objects : {false, true}) {
    SCOPED_TRACE(objects ? "objects" : "cameras");
    const std::string library = path(objects ? "lib_ob.quorv" : "lib_ca.quorv");
    write_bytes(library, qvo_test::placeholder_library(count, objects));
    const std::string file = path("user.quorv");
    write_bytes(file, qvo_test::placeholder_document(library, count, objects));

    QuorvFileData *qfd = read_file(file);
    ASSERT_NE(qfd, nullptr);
    EXPECT_TRUE(warnings().empty());
    ASSERT_EQ(QVI_list_count(&qfd->main->cameras), count);
    EXPECT_EQ(QVI_list_count(&qfd->main->objects), objects ? count : 0);
    const Library *lib = first_of<Library>(qfd->main, ID_LI);
    ASSERT_NE(lib, nullptr);
    std::vector<std::string> names;
    bool all_linked = true;
    for (const Camera *cam = first_of<Camera>(qfd->main, ID_CA); cam;
         cam = static_cast<const Camera *>(cam->id.next)) {
      // The number in the camera's name starts after five characters. The library's camera carries
      // the same number as its lens, so a matching lens shows that the data came from the right
      // library record. Numbers below 50000 are exact in a float.
      const int number = std::stoi(cam->id.name + 5);
      all_linked = all_linked && cam->id.lib == lib && cam->lens == float(number);
      names.emplace_back(cam->id.name);
    }
    for (const Object *ob = first_of<Object>(qfd->main, ID_OB); ob;
         ob = static_cast<const Object *>(ob->id.next)) {
      // With objects, each one must point to the camera of the same number: the names are compared
      // without their two-letter codes. Without objects the list is empty and this loop does
      // nothing.
      const Camera *cam = static_cast<const Camera *>(ob->data);
      all_linked = all_linked && ob->id.lib == lib && cam &&
                   std::string(cam->id.name + 2) == std::string(ob->id.name + 2);
    }
    EXPECT_TRUE(all_linked);
    // Sorting puts equal names side by side, where std::unique finds them. Together with the count
    // checked above, no duplicates means that no camera was read twice in place of another. The
    // checks on front and back rely on names whose text order is also their numeric order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names.front(), qvo_test::placeholder_camera_name(0));
    EXPECT_EQ(names.back(), qvo_test::placeholder_camera_name(count - 1));
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
  }
}

/* ---------------------------------------------------------------------- */
/* Damage                                                                  */

TEST_F(HostileInput, DamagedDocumentsOpenAsFarAsTheyGoAndSayWhatWasDropped)
{
  DocWriter doc(8, false);
  const Bytes whole = two_cameras(doc);
  // Blocks count from 0: the schema is 0, CAfirst 1, CAsecond 2 and the end block 3. Offset 2 is
  // therefore where the damage to the second camera begins, and offset 3 is the end of the last
  // camera's data.
  const int64_t second = block_offset(whole, 2);
  const int64_t end_block = block_offset(whole, 3);

  struct Row {
    const char *name;
    Bytes bytes;
    std::vector<std::string> cameras;
    std::string warning; /* after "<path>: " */
  };
  Bytes too_long = whole, negative = whole;
  put_length(too_long, second, 1 << 30);
  put_length(negative, second, -8);
  // The cut at second + 10 falls inside a 24-byte header: code and length are complete, but only
  // two bytes of the old address remain. In the two length cases the bytes of CAsecond are all
  // present, yet the camera is dropped because its stated extent can't be used.
  const Row rows[] = {
      {"cut off after its schema", Bytes(whole.begin(), whole.begin() + block_offset(whole, 1)),
       {},
       "ends at byte " + std::to_string(block_offset(whole, 1)) +
           " without its end block; whatever followed is missing"},
      {"cut off inside a block header", Bytes(whole.begin(), whole.begin() + second + 10),
       {"CAfirst"},
       "cut off inside the block at byte " + std::to_string(second) +
           "; that block and everything after it are missing"},
      {"cut off before the end block", Bytes(whole.begin(), whole.begin() + end_block),
       {"CAfirst", "CAsecond"},
       "ends at byte " + std::to_string(end_block) +
           " without its end block; whatever followed is missing"},
      {"a length past the end", too_long,
       {"CAfirst"},
       "the block at byte " + std::to_string(second) +
           " claims 1073741824 bytes, more than the file holds; it and every block after it "
           "were dropped"},
      {"a negative length", negative,
       {"CAfirst"},
       "the block at byte " + std::to_string(second) +
           " has a negative length (-8); it and every block after it were dropped"},
  };
  for (const Row &row : rows) {
    // The same warning is expected for both forms, so the byte positions in it count in the
    // inflated document, not in the compressed file.
    for (const bool gzip : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (gzip ? ", gzip" : ", plain"));
      const std::string file = path(std::string(gzip ? "gz_" : "plain_") + "damaged.quorv");
      write_bytes(file, gzip ? qvo_test::gzip_bytes(row.bytes) : row.bytes);
      QuorvFileData *qfd = read_file(file);
      ASSERT_NE(qfd, nullptr);
      EXPECT_EQ(names_of(qfd->main->cameras), row.cameras);
      EXPECT_EQ(warnings(), std::vector<std::string>{file + ": " + row.warning});
    }
  }
}

TEST_F(HostileInput, SchemaWithoutIDIsRefused)
{
  DocWriter doc(8, false);
  // Camera has a name field of its own, but a fresh schema declares only Link and ListBase besides
  // the basic types, so no ID struct exists. The reports are taken with take_reports because
  // warnings() would fail the test on the expected error.
  doc.schema.add({"Camera", {{"char", "name[24]"}, {"float", "lens"}}});
  doc.dna1();
  doc.endb();
  const std::string file = path("no_id.quorv");
  write_bytes(file, doc.bytes());
  EXPECT_EQ(read_file(file), nullptr);
  EXPECT_EQ(take_reports(&reports),
            std::vector<std::string>{"File has a damaged structure schema: no ID struct with a name"});
}

TEST_F(HostileInput, DamagedCompressedDataIsReportedAsSuch)
{
  DocWriter small(8, false);
  const Bytes small_doc = two_cameras(small);
  /* Large enough that zlib delivers the blocks long before it reaches the stream's end. */
  const Bytes large_doc = qvo_test::idprop_list_document(20000, false);

  struct Row {
    const char *name;
    const Bytes *document;
    // A plain function pointer: the lambdas below convert to it only as long as they capture
    // nothing.
    void (*damage)(Bytes &gz);
    bool opens;
    const char *text; /* the error, or the end of the warning */
  };
  // A gzip member ends with a 4-byte checksum and a 4-byte length, so the eighth byte from the end
  // is the first of the checksum. The XOR is sure to change it, while the compressed data itself
  // stays intact.
  auto bad_check = [](Bytes &gz) { gz[gz.size() - 8] ^= 0x5A; };
  auto bad_stream = [](Bytes &gz) {
    // Starting at 12 leaves the fixed 10-byte gzip header alone, so the file is still recognised
    // as gzip and the damage shows up while inflating.
    for (size_t i = 12; i < 40 && i < gz.size(); i++) {
      gz[i] = 0xFF;
    }
  };
  auto cut = [](Bytes &gz) { gz.resize(gz.size() / 2); };
  const Row rows[] = {
      {"small, bad check", &small_doc, bad_check, false,
       "Compressed data is damaged (incorrect data check)"},
      {"small, corrupt stream", &small_doc, bad_stream, false, "Compressed data is damaged ("},
      {"small, cut off", &small_doc, cut, false, "Compressed data is damaged ("},
      {"large, bad check", &large_doc, bad_check, true,
       "the compressed data is damaged (incorrect data check) at byte "},
      {"large, cut off", &large_doc, cut, true,
       "the compressed data is damaged (unexpected end of file) at byte "},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Bytes gz = qvo_test::gzip_bytes(*row.document);
    row.damage(gz);
    const std::string file = path("damaged.quorv.gz");
    write_bytes(file, gz);
    QuorvFileData *qfd = read_file(file);
    EXPECT_EQ(qfd != nullptr, row.opens);
    const std::vector<std::string> messages = take_reports(&reports);
    // Exactly one message is expected either way. A refused file gives an error that starts with
    // the text; an opened one gives a warning that starts with the path and holds the text further
    // on, followed by a byte position that isn't checked.
    ASSERT_EQ(messages.size(), 1u);
    if (row.opens) {
      EXPECT_EQ(messages[0].rfind(file + ": ", 0), 0u) << messages[0];
      EXPECT_NE(messages[0].find(row.text), std::string::npos) << messages[0];
    } else {
      EXPECT_EQ(messages[0].rfind(row.text, 0), 0u) << messages[0];
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Memory                                                                  */

TEST_F(HostileInput, EndlessCompressedInputStopsInBoundedMemory)
{
  const size_t gigabyte = size_t(1) << 30;
  DocWriter start(8, false);
  qvo_test::add_test_structs(start.schema);
  start.dna1();
  start.struct_block("CA", 0x100, qvo_test::datablock(start, "Camera", "CAfirst"));
  // No end block is written, so the reader goes on into whatever follows the camera: zeros in the
  // first case, the header below in the second.
  const Bytes prefix = start.bytes();

  Bytes claiming = prefix;
  // A complete 24-byte block header in little-endian order: the code, the length FF FF FF 7F =
  // 2147483647, the old address 0x100, then zeros for the rest. The gigabyte of zeros behind it is
  // less than the length claims, so the data runs out before the block is complete.
  const uint8_t huge_header[24] = {'D', 'A', 'T', 'A', 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x01};
  claiming.insert(claiming.end(), huge_header, huge_header + sizeof(huge_header));

  struct Row {
    const char *name;
    Bytes head;
    std::string warning;
  };
  const Row rows[] = {
      {"zeros after the blocks", prefix,
       "no block at byte " + std::to_string(prefix.size()) +
           ", only zeros; everything from there on was dropped"},
      {"a block of 2 GB followed by zeros", claiming,
       "the block at byte " + std::to_string(prefix.size()) +
           " claims 2147483647 bytes, more than the file holds; it and every block after it were "
           "dropped"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const std::string file = path("endless.quorv.gz");
    write_bytes(file, gzip_with_zeros(row.head, gigabyte));
    // Memory in use before the read is subtracted from the peak, so only what this read adds is
    // measured. The peak must be reset first, or a higher one from earlier work would be counted.
    const size_t before = MEM_bytes_in_use();
    MEM_reset_peak_bytes();
    QuorvFileData *qfd = read_file(file);
    const size_t peak = MEM_peak_bytes() - before;
    ASSERT_NE(qfd, nullptr);
    EXPECT_EQ(names_of(qfd->main->cameras), std::vector<std::string>{"CAfirst"});
    EXPECT_EQ(warnings(), std::vector<std::string>{file + ": " + row.warning});
    // The limit of 16 MiB is 1/64 of the zeros in the stream. Keeping the inflated zeros, or
    // allocating the claimed 2 GB before the data has arrived, would go far beyond it.
    EXPECT_LT(peak, size_t(16) << 20);
  }
}
