/*
 * Tests the walk over external file paths and the operations built on it: listing missing files,
 * making paths relative or absolute, and finding lost files by name. A test fills the database
 * through the fixture's helpers, writes real files below a temporary folder where they must exist,
 * runs the operation, then compares stored fields and report texts with exact strings. Set-up
 * makes a file in that folder the current document, so "//" paths resolve there. Strips and
 * editing data belong to the fixture, not the database, and must be detached before the base class
 * tears down.
 */
#include "image_fixture.h"

#include "QKE_bpath.h"
#include "QKE_global.h"
#include "QKE_packedfile.h"
#include "QKE_report.h"

#include "MEM_guardedalloc.h"
#include "QVI_fileops.h"
#include "QVI_listbase.h"

#include "customdata_types.h"
#include "mesh_types.h"
#include "packedfile_types.h"
#include "scene_types.h"
#include "sequence_types.h"
#include "sound_types.h"
#include "vfont_types.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

/* A strip with its strip record and one element, as the sequencer lays them out. */
struct TestStrip {
  // strip() points seq.strip at strip and strip.stripdata at elem, so a linked record must not be
  // copied or moved: its pointers would still lead into the old one.
  Sequence seq;
  Strip strip;
  StripElem elem;
};

/* The packed file a font or sound block carries. */
static PackedFile *&packed_file_of(ID *id)
{
  // Whatever is not a font is taken for a sound, so pass only ID_VF or ID_SO blocks. The result
  // refers to the field itself, which lets callers assign it.
  return QKE_id_code(id) == ID_VF ? reinterpret_cast<VFont *>(id)->packedfile
                               : reinterpret_cast<bSound *>(id)->packedfile;
}

static void write_file(const std::string &path, const std::string &bytes)
{
  // ofstream creates the file but not the folders above it. Binary mode keeps the size on disk
  // equal to bytes.size(), which the search by largest file depends on.
  QVI_path_ensure_parent_dir(path.c_str());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

struct BpathTest : ImageFixture {
  ImageTempDir tmp;
  ReportList reports = {};
  std::string doc;
  // Lent to the scene by address, so scene->ed has to be null again before the base tear-down can
  // take it for the scene's own data.
  Editing editing = {};
  // Owned here and deleted in TearDown. Holding pointers keeps the records in place when the
  // vector grows.
  std::vector<TestStrip *> strips;
  Scene *scene = nullptr;

  void SetUp() override
  {
    ImageFixture::SetUp();
    QKE_report_list_init(&reports, RPT_STORE);
    // With an empty path, at() would name files directly under the root of the file system.
    ASSERT_FALSE(tmp.path.empty());
    doc = tmp.path + "/doc.quorv";
    // Operations given a null base fall back on this path: "//gone.png" then stands for gone.png
    // in the temporary folder.
    std::snprintf(QKE_globals.document_path, sizeof(QKE_globals.document_path), "%s", doc.c_str());
  }

  void TearDown() override
  {
    // Must come before the strips are deleted, because editing.seqbase goes on linking them
    // afterwards.
    if (scene) {
      scene->ed = nullptr;
    }
    for (TestStrip *strip : strips) {
      delete strip;
    }
    // Frees the packed files that tests hang on bare font and sound blocks, and clears the
    // pointers so that later clean-up finds none.
    for (ListBase *media : {&bmain()->fonts, &bmain()->sounds}) {
      for (ID *id = static_cast<ID *>(media->first); id; id = static_cast<ID *>(id->next)) {
        if (packed_file_of(id)) {
          freePackedFile(packed_file_of(id));
          packed_file_of(id) = nullptr;
        }
      }
    }
    QKE_report_list_clear(&reports);
    ImageFixture::TearDown();
  }

  std::string at(const std::string &name) const { return tmp.path + "/" + name; }

  Image *image(const char *name, const std::string &path, short source = IMA_SRC_FILE)
  {
    Image *ima = QKE_image_alloc(name, source, IMA_TYPE_IMAGE);
    std::snprintf(ima->name, sizeof(ima->name), "%s", path.c_str());
    return ima;
  }

  /* A font (VF) or sound (SO) block reading the file at path. */
  ID *add_media(short code, const char *name, const std::string &path)
  {
    ID *id = add_bare_block(list(code), code, name);
    char *field = code == ID_VF ? reinterpret_cast<VFont *>(id)->name
                                : reinterpret_cast<bSound *>(id)->name;
    // The size is taken from the member's type, since sizeof(field) would give the size of a
    // pointer.
    const size_t size = code == ID_VF ? sizeof(VFont::name) : sizeof(bSound::name);
    std::snprintf(field, size, "%s", path.c_str());
    return id;
  }

  TestStrip *strip(int type, const char *name, const std::string &dir, const char *elem)
  {
    // The first strip of a test creates the scene, and later ones join the same list, so strips
    // are visited in the order they were added.
    if (!scene) {
      scene = reinterpret_cast<Scene *>(add_bare_block(list(ID_SC), ID_SC, "Scene"));
      scene->ed = &editing;
      editing.seqbasep = &editing.seqbase;
    }
    TestStrip *s = new TestStrip{};
    s->seq.type = type;
    // The first two characters are the prefix "SQ"; reports leave it out, so "SQLong" is shown as
    // Sequence "Long".
    std::snprintf(s->seq.name, sizeof(s->seq.name), "SQ%s", name);
    s->seq.strip = &s->strip;
    std::snprintf(s->strip.dir, sizeof(s->strip.dir), "%s", dir.c_str());
    s->strip.stripdata = &s->elem;
    std::snprintf(s->elem.name, sizeof(s->elem.name), "%s", elem);
    QVI_list_push_back(&editing.seqbase, &s->seq);
    strips.push_back(s);
    return s;
  }

  Library *library(const char *name, const std::string &path, const std::string &file)
  {
    Library *lib = reinterpret_cast<Library *>(add_bare_block(list(ID_LI), ID_LI, name));
    // The two paths are kept apart: the conversions rewrite name and leave filename as it was.
    std::snprintf(lib->name, sizeof(lib->name), "%s", path.c_str());
    std::snprintf(lib->filename, sizeof(lib->filename), "%s", file.c_str());
    return lib;
  }

  /* "kind:name:stored path" for every visited path. */
  std::vector<std::string> walk()
  {
    std::vector<std::string> seen;
    ExternalPathIterator iter;
    char path[QKE_BPATH_MAX];
    for (QKE_path_iterator_init(&iter, nullptr); !QKE_path_iterator_is_done(&iter);
         QKE_path_iterator_step(&iter)) {
      QKE_path_iterator_get_path(&iter, path);
      seen.push_back(std::to_string(iter.kind) + ":" + (iter.name ? iter.name : "-") + ":" + path +
                     ":" + std::to_string(iter.max_len));
    }
    QKE_path_iterator_free(&iter);
    return seen;
  }

  std::vector<std::string> texts()
  {
    std::vector<std::string> out;
    for (const Report *r = static_cast<const Report *>(reports.list.first); r; r = r->next) {
      out.push_back(r->message);
    }
    return out;
  }
  // Needs at least one stored report, as list.last is read directly.
  short last_type() { return static_cast<Report *>(reports.list.last)->type; }
};

TEST_F(BpathTest, WalkVisitsEveryKindInOrderAndSkipsPackedAndGenerated)
{
  image("Sky", "//sky.png");
  image("Clip", "//clip.avi", IMA_SRC_MOVIE);
  image("Gen", "//gen.png", IMA_SRC_GENERATED);
  image("View", "//view.png", IMA_SRC_VIEWER);
  Image *packed = image("Packed", "//packed.png");
  write_file(at("packed.png"), "p");
  packed->packedfile = QKE_packedfile_new(nullptr, "//packed.png");
  add_media(ID_SO, "Boom", "//boom.wav");
  ID *packed_sound = add_media(ID_SO, "Packed", "//p.wav");
  write_file(at("p.wav"), "w");
  packed_file_of(packed_sound) = QKE_packedfile_new(nullptr, "//p.wav");
  add_media(ID_VF, "Builtin", "<builtin>");
  add_media(ID_VF, "Serif", "//serif.ttf");
  library("Lib", "//lib.quorv", at("lib.quorv"));
  // The missing slash is supplied when directory and element are joined, giving "//shots/a.png";
  // "//movies/" below gets no second one.
  strip(0, "Shots", "//shots", "a.png");
  strip(1, "Scene", "//nothing", "x.png"); /* not an image or movie strip */
  strip(3, "Movie", "//movies/", "m.avi");
  Mesh *me = reinterpret_cast<Mesh *>(add_bare_block(list(ID_ME), ID_ME, "Cube"));
  CustomDataExternal external = {};
  std::snprintf(external.filename, sizeof(external.filename), "//cube.ext");
  me->fdata.external = &external;

  // Kinds come in the order image, sound, font, library, strip, mesh data, whatever the order of
  // creation. The generated and viewer images, the packed blocks, the built-in font and the strip
  // of type 1 are absent.
  const std::vector<std::string> expected = {
      /* images are kept sorted by name */
      "0:Clip://clip.avi:240",     "0:Sky://sky.png:240",   "1:Boom://boom.wav:240",
      "2:Serif://serif.ttf:256",   "3:-://lib.quorv:240",   "4:Shots://shots/a.png:80",
      "4:Movie://movies/m.avi:80", "5:Cube://cube.ext:240",
  };
  EXPECT_EQ(walk(), expected);
  // external is a local variable, so the mesh must let go of it before the test returns.
  me->fdata.external = nullptr;
}

TEST_F(BpathTest, CheckMissingReportsEachAbsentFile)
{
  write_file(at("here.png"), "x");
  image("Here", "//here.png");
  // The report shows the path made absolute and with "sub/.." folded away.
  image("Gone", "//sub/../gone.png");
  library("Lib", "//lib.quorv", at("lib.quorv"));
  QKE_paths_check_missing(nullptr, &reports);
  const std::vector<std::string> expected = {
      "Image \"Gone\", \"" + at("gone.png") + "\": file not found",
      "Library \"" + at("lib.quorv") + "\": file not found",
  };
  EXPECT_EQ(texts(), expected);
  EXPECT_EQ(last_type(), RPT_WARNING);
}

TEST_F(BpathTest, MakeRelativeAndBackAbsolute)
{
  Image *abs = image("Abs", at("tex/a.png"));
  Image *rel = image("Rel", "//b.png");
  Library *lib = library("Lib", at("libs/lib.quorv"), "/resolved/lib.quorv");
  Image *linked = image("Linked", "/elsewhere/c.png");
  linked->id.lib = lib;
  TestStrip *shot = strip(0, "Shot", at("shots"), "s.png");

  QKE_paths_make_relative(nullptr, &reports);
  EXPECT_STREQ(abs->name, "//tex/a.png");
  EXPECT_STREQ(rel->name, "//b.png");
  EXPECT_STREQ(linked->name, "/elsewhere/c.png");
  EXPECT_STREQ(lib->name, "//libs/lib.quorv");
  EXPECT_STREQ(lib->filename, "/resolved/lib.quorv");
  EXPECT_STREQ(shot->strip.dir, "//shots/");
  EXPECT_STREQ(shot->elem.name, "s.png");
  // The five are Abs, Rel, Lib, Linked and Shot. Abs, Lib and Shot change, Linked is left alone as
  // library data, and Rel, already relative, adds to the total only.
  std::vector<std::string> expected = {"Total files 5|Changed 3|Failed 0|Linked 1"};
  EXPECT_EQ(texts(), expected);
  EXPECT_EQ(last_type(), RPT_INFO);
  QKE_report_list_clear(&reports);

  linked->id.lib = nullptr;
  std::snprintf(linked->name, sizeof(linked->name), "//c.png");
  linked->id.lib = lib;
  QKE_paths_make_absolute(nullptr, &reports);
  EXPECT_EQ(std::string(abs->name), at("tex/a.png"));
  EXPECT_EQ(std::string(rel->name), at("b.png"));
  EXPECT_STREQ(linked->name, "//c.png");
  EXPECT_EQ(std::string(lib->name), at("libs/lib.quorv"));
  EXPECT_EQ(std::string(shot->strip.dir), at("shots") + "/");
  // This time Rel changes too, which makes four.
  expected = {"Total files 5|Changed 4|Failed 0|Linked 1"};
  EXPECT_EQ(texts(), expected);
  linked->id.lib = nullptr;
}

TEST_F(BpathTest, PathsThatDoNotFitTheirFieldFail)
{
  /* Relative, the strip path is "//" + 72 + "/" + "s.png": 80 characters, one too many for the
   * strip's 80-byte limit, while the image path of the same length fits its 240. */
  const std::string dir72 = std::string(72, 'd');
  TestStrip *shot = strip(0, "Long", at(dir72), "s.png");
  Image *ima = image("Long", at(dir72 + "/s.png"));

  QKE_paths_make_relative(doc.c_str(), &reports);
  // A path that fails to fit leaves the strip's directory untouched rather than cut short.
  EXPECT_EQ(std::string(shot->strip.dir), at(dir72));
  EXPECT_EQ(std::string(ima->name), "//" + dir72 + "/s.png");
  std::vector<std::string> expected = {"Sequence \"Long\", \"" + at(dir72 + "/s.png") +
                                           "\": couldn't make path relative (too long)",
                                       "Total files 2|Changed 1|Failed 1|Linked 0"};
  EXPECT_EQ(texts(), expected);
  // The last report is the summary line, so a single failure turns its type from info into error.
  EXPECT_EQ(last_type(), RPT_ERROR);
  QKE_report_list_clear(&reports);

  /* An empty base gives no relative form. */
  std::snprintf(ima->name, sizeof(ima->name), "/x/y.png");
  QKE_paths_make_relative("", &reports);
  EXPECT_STREQ(ima->name, "/x/y.png");
  ASSERT_FALSE(texts().empty());
  EXPECT_EQ(texts()[0], "Image \"Long\", \"/x/y.png\": couldn't make path relative");
}

TEST_F(BpathTest, FindMissingTakesTheLargestFileOfTheName)
{
  // The candidates hold 5, 11 and 0 bytes, so the one two folders down wins with 11.
  write_file(at("search/a/pic.png"), "small");
  write_file(at("search/b/c/pic.png"), "much larger");
  write_file(at("search/d/pic.png"), "");
  write_file(at("search/other.png"), "other");
  Image *missing = image("Missing", "/old/place/pic.png");
  Image *present = image("Present", at("search/other.png"));
  Image *unfound = image("Unfound", "/old/none.png");

  QKE_globals.relbase_valid = 0;
  // The part after the last slash is dropped, so this call and the later one with "search/" scan
  // the same folder.
  QKE_paths_find_missing(nullptr, at("search/anything").c_str());
  EXPECT_EQ(std::string(missing->name), at("search/b/c/pic.png"));
  EXPECT_EQ(std::string(present->name), at("search/other.png"));
  EXPECT_STREQ(unfound->name, "/old/none.png");

  std::snprintf(missing->name, sizeof(missing->name), "/old/place/pic.png");
  // With relbase_valid set, the found path is stored relative to the document instead of absolute.
  QKE_globals.relbase_valid = 1;
  QKE_paths_find_missing(nullptr, at("search/").c_str());
  EXPECT_STREQ(missing->name, "//search/b/c/pic.png");
}

TEST_F(BpathTest, FindMissingStopsWhenTheFolderCannotBeOpened)
{
  Image *missing = image("Missing", "/old/pic.png");
  // The failure is printed to stderr, and no report list is passed, so the text has to be captured
  // there.
  testing::internal::CaptureStderr();
  QKE_paths_find_missing(nullptr, at("no-such-folder/x").c_str());
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out,
            "Could not open dir \"" + at("no-such-folder/") + "\": No such file or directory\n");
  EXPECT_STREQ(missing->name, "/old/pic.png");
}
