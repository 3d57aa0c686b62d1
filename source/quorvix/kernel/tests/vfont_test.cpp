/*
 * Checks the way from text and font files to character outlines: UTF-8 conversion to and from
 * 16-bit characters first, then vector fonts read from a file, from packed bytes or from the
 * built-in font. The font tests get a block from QKE_vfont_load, or make a bare one as a document
 * would hold it and let QKE_vfont_get_data fill it on first use. Reading a font file or packed
 * bytes also leaves a temporary copy, from which QKE_vfontchar_from_freetype adds characters
 * later; the built-in font has none. VFontFixture holds the shared state: the file flags, the
 * files to remove and the outline checks.
 */
#include "QKE_vfont.h"

#include "QKE_packedfile.h"

#include "main_fixture.h"

#include "curve_types.h"
#include "packedfile_types.h"
#include "vfont_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

// One TrueType and one Type 1 font, so that both quadratic and cubic outlines are covered. They
// are read from the system's font folders and must be installed there for the tests that load
// them.
const char *const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char *const kNimbus = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";

/* UTF-8 */

TEST(Utf8Test, DecodesPerLeadByte)
{
  struct Row {
    const char *name;
    std::string input;
    std::vector<qke_wchar> expected;
  };
  // Traced for the euro sign: E2 82 AC gives 2 << 12 | 2 << 6 | 0x2C = 0x20AC. Some literals are
  // split because a hex escape swallows every hex digit after it: "\x80b" would be a single
  // escape, while "\x80" "b" is a byte and a letter.
  const Row rows[] = {
      {"ascii", "Ab", {'A', 'b'}},
      {"two bytes", "\xC3\xA9", {0xE9}},
      {"two bytes, bad continuation", "\xC3\x41", {'?', 'A'}},
      {"two bytes cut by the end", "\xC3", {'?'}},
      {"three bytes", "\xE2\x82\xAC", {0x20AC}},
      {"three bytes, second missing", "\xE2z", {'?', 'z'}},
      /* (0x9F << 12 | (0x98 << 6) & 0xFFF | 0x80 & 0x3F) cut to 16 bits */
      {"four bytes drop the lead bits", "\xF0\x9F\x98\x80", {0xF600}},
      {"empty", "", {}},
      /* Malformed bytes make one '?' for each character the cursor steps over; a stray
       * continuation byte goes with the character before it, and is never a NUL that ends the
       * text nor a letter of its own. */
      {"stray continuation first", "\x80" "z", {'?', 'z'}},
      {"stray continuations first", "\x80\xBF" "z", {'?', 'z'}},
      {"stray continuation after a character", "\xC3\xA9\xA9z", {'?', 'z'}},
      {"stray continuation after ascii", "a\x80" "b", {'?', 'b'}},
      {"three bytes cut short", "\xE2\x82z", {'?', 'z'}},
      {"four bytes cut short", "\xF0\x9F\x98z", {'?', 'z'}},
      {"lead beyond four bytes", "\xF8\xFFz", {'?', '?', 'z'}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // One element more than the input has bytes: even when every byte makes a character, as with
    // "Ab", out[n] still exists and can show that the 0xFFFF put there beforehand is untouched.
    std::vector<qke_wchar> out(row.input.size() + 1, 0xFFFF);
    const int n = QKE_utf8_to_wide_string(out.data(), row.input.c_str());
    ASSERT_EQ(n, int(row.expected.size()));
    EXPECT_EQ(std::vector<qke_wchar>(out.begin(), out.begin() + n), row.expected);
    EXPECT_EQ(out[n], 0xFFFF) << "no terminator is written";
  }
  qke_wchar out[4];
  // A null on either side converts nothing and counts 0 characters.
  EXPECT_EQ(QKE_utf8_to_wide_string(nullptr, "A"), 0);
  EXPECT_EQ(QKE_utf8_to_wide_string(out, nullptr), 0);
}

TEST(Utf8Test, EncodesByRange)
{
  struct Row {
    const char *name;
    unsigned int c;
    std::string expected;
  };
  // The rows sit at the edges where the length changes. For 0xE9 the two bytes are 0xC0 | 3 and
  // 0x80 | 0x29, that is C3 A9. Four bytes carry 21 bits, so 0x200000 has no encoding and gives
  // length 0.
  const Row rows[] = {
      {"ascii", 0x41, "A"},
      {"last one-byte", 0x7F, "\x7F"},
      {"two bytes", 0xE9, "\xC3\xA9"},
      {"euro sign", 0x20AC, "\xE2\x82\xAC"},
      {"last three-byte", 0xFFFF, "\xEF\xBF\xBF"},
      {"four bytes", 0x10000, "\xF0\x90\x80\x80"},
      {"above 21 bits", 0x200000, ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    char out[5] = {};
    const int n = QKE_utf8_from_wide_char(row.c, out);
    // The string is built from the returned length, so the test does not rely on a terminator.
    EXPECT_EQ(std::string(out, size_t(n)), row.expected);
  }
}

TEST(Utf8Test, WideStringAppendsAndMeasures)
{
  const qke_wchar wide[] = {'A', 0xE9, 0x20AC, 0};
  // One byte for 'A', two for 0xE9 and three for 0x20AC make 6; the closing zero is not counted.
  EXPECT_EQ(QKE_utf8_length_of_wide_string(wide), 6);
  char out[16] = "x";
  // The text goes after the "x" already in the buffer, so the buffer must hold a terminated string
  // before the call.
  EXPECT_EQ(QKE_utf8_append_wide_string(out, wide), 0);
  EXPECT_STREQ(out, "xA\xC3\xA9\xE2\x82\xAC");

  qke_wchar back[8] = {};
  // Reading back starts past the "x" and gives the three characters again, without the zero.
  EXPECT_EQ(QKE_utf8_to_wide_string(back, out + 1), 3);
  EXPECT_EQ(std::vector<qke_wchar>(back, back + 3), std::vector<qke_wchar>(wide, wide + 3));
}

/* Fonts */

struct VFontFixture : MainFixture {
  int saved_file_flags = 0;
  std::vector<std::string> temp_files;

  void SetUp() override
  {
    MainFixture::SetUp();
    saved_file_flags = QKE_globals.file_flags;
    // Automatic packing is off unless a test turns it on, whatever the flags were before.
    QKE_globals.file_flags = 0;
    QKE_vfont_idtype_init();
  }

  void TearDown() override
  {
    MainFixture::TearDown();
    // A freed font drops its own temporary copy; this clears whatever copies are left, so that
    // none reaches the next test.
    QKE_vfont_free_temp_all();
    QKE_globals.file_flags = saved_file_flags;
    for (const std::string &path : temp_files) {
      std::remove(path.c_str());
    }
  }

  // Gives a path without creating the file. The process id keeps parallel runs apart, and the path
  // is noted before the file exists, so TearDown removes it even when an assertion ends the test
  // early.
  std::string temp_path(const char *name)
  {
    std::string path = (std::filesystem::temp_directory_path() /
                        (std::string("qke_vfont_") + std::to_string(getpid()) + "_" + name))
                           .string();
    temp_files.push_back(path);
    return path;
  }

  // Walks the list of characters loaded so far; null means the code has not been loaded, not that
  // the font lacks it.
  static const VFontChar *find_char(const VFontData *vfd, int code)
  {
    for (const VFontChar *che = static_cast<const VFontChar *>(vfd->characters.first); che;
         che = che->next) {
      if (che->index == code) {
        return che;
      }
    }
    return nullptr;
  }

  /* Every curve of a character is a cyclic 2D Bezier curve with sane handles; returns the
   * number of curves. */
  static int check_outline(const VFontChar *che)
  {
    int curves = 0;
    EXPECT_GT(che->width, 0.0f);
    EXPECT_LT(che->width, 2.0f);
    for (const Nurb *nu = static_cast<const Nurb *>(che->nurbsbase.first); nu; nu = nu->next) {
      curves++;
      EXPECT_EQ(nu->type, 1);
      EXPECT_EQ(nu->flag, 8);
      EXPECT_EQ(nu->flagu, 1);
      EXPECT_EQ(nu->resolu, 8);
      EXPECT_GT(nu->pntsu, 1);
      EXPECT_NE(nu->bezt, nullptr);
      // EXPECT_NE does not stop the function, so the loop itself has to guard against a null
      // array.
      for (int i = 0; nu->bezt && i < nu->pntsu; i++) {
        const BezTriple &bt = nu->bezt[i];
        EXPECT_EQ(bt.radius, 1.0f);
        // The handle kinds allowed are free (0), vector (2) and aligned (3).
        EXPECT_TRUE(bt.h1 == 0 || bt.h1 == 2 || bt.h1 == 3) << int(bt.h1);
        EXPECT_TRUE(bt.h2 == 0 || bt.h2 == 2 || bt.h2 == 3) << int(bt.h2);
        for (int v = 0; v < 3; v++) {
          // The bounds are loose on purpose: they let any scaled letter through but catch
          // coordinates left in the font's own units, which run to hundreds or thousands.
          EXPECT_GT(bt.vec[v][0], -1.0f);
          EXPECT_LT(bt.vec[v][0], 2.0f);
          EXPECT_GT(bt.vec[v][1], -1.0f);
          EXPECT_LT(bt.vec[v][1], 2.0f);
          EXPECT_EQ(bt.vec[v][2], 0.0f);
        }
      }
    }
    return curves;
  }

  /* Counts points by handle kind: vector handles, implied points (aligned, key point halfway
   * between the handles) and free handles. */
  struct HandleCounts {
    // No point is counted twice, since a vector or implied point needs both handles of its kind
    // and a free one needs a 0. A point with one vector and one aligned handle is counted nowhere.
    int vector = 0, implied = 0, free = 0;
  };
  static HandleCounts count_handles(const VFontChar *che)
  {
    HandleCounts counts;
    for (const Nurb *nu = static_cast<const Nurb *>(che->nurbsbase.first); nu; nu = nu->next) {
      // The array is read without a null check, so call this for a character that check_outline
      // has passed.
      for (int i = 0; i < nu->pntsu; i++) {
        const BezTriple &bt = nu->bezt[i];
        if (bt.h1 == 2 && bt.h2 == 2) {
          counts.vector++;
        }
        // TrueType leaves out an on-curve point midway between two control points. Made cubic, its
        // handles lie two thirds of the way to each: controls at 0 and 6 give the point 3 and
        // handles 1 and 5, whose mean is 3 again.
        if (bt.h1 == 3 && bt.h2 == 3 &&
            std::fabs((bt.vec[0][0] + bt.vec[2][0]) / 2 - bt.vec[1][0]) < 1e-6f &&
            std::fabs((bt.vec[0][1] + bt.vec[2][1]) / 2 - bt.vec[1][1]) < 1e-6f) {
          counts.implied++;
        }
        if (bt.h1 == 0 || bt.h2 == 0) {
          counts.free++;
        }
      }
    }
    return counts;
  }
};

TEST_F(VFontFixture, RealFontsLoadWithOutlinesOfAg)
{
  struct Row {
    const char *name;
    const char *path;
    const char *family;
    bool quadratic; /* TrueType: implied on-points; Type 1: cubic free handles */
  };
  const Row rows[] = {
      {"TrueType DejaVu", kDejaVu, "DejaVuSans", true},
      {"Type 1 URW Nimbus", kNimbus, "NimbusSans-Regular", false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    VFont *vfont = QKE_vfont_load(row.path);
    ASSERT_NE(vfont, nullptr);
    EXPECT_STREQ(vfont->name, row.path);
    // The block name starts with its two-letter type code, hence the + 2. The family is compared
    // up to 20 characters; the two here have 10 and 18, so neither is cut.
    EXPECT_EQ(std::string(vfont->id.name + 2), std::string(row.family).substr(0, 20));
    EXPECT_EQ(vfont->packedfile, nullptr) << "not packed without automatic packing";
    EXPECT_NE(QKE_vfont_find_temp(vfont), nullptr);
    ASSERT_NE(vfont->data, nullptr);
    // The same pointer shows that the font is not parsed a second time.
    EXPECT_EQ(QKE_vfont_get_data(vfont), vfont->data) << "cached";
    EXPECT_STREQ(vfont->data->name, row.family);

    const VFontChar *a = find_char(vfont->data, 'A');
    const VFontChar *g = find_char(vfont->data, 'g');
    ASSERT_NE(a, nullptr);
    ASSERT_NE(g, nullptr);
    /* 'A': outer contour and the counter; 'g' of both faces: outer and the bowl's counter. */
    EXPECT_EQ(check_outline(a), 2);
    EXPECT_EQ(check_outline(g), 2);
    const HandleCounts g_handles = count_handles(g);
    if (row.quadratic) {
      EXPECT_GT(g_handles.implied, 0);
    } else {
      EXPECT_GT(g_handles.free, 0);
    }
  }
}

TEST_F(VFontFixture, StraightOutlineHasVectorHandlesAThirdAlong)
{
  VFont *vfont = QKE_vfont_load(kDejaVu);
  ASSERT_NE(vfont, nullptr);
  /* DejaVu's 'A' is all straight segments: only on-points. */
  const VFontChar *a = find_char(vfont->data, 'A');
  ASSERT_NE(a, nullptr);
  for (const Nurb *nu = static_cast<const Nurb *>(a->nurbsbase.first); nu; nu = nu->next) {
    for (int i = 0; i < nu->pntsu; i++) {
      const BezTriple &bt = nu->bezt[i];
      // Adding pntsu before the modulo keeps the index from going negative: point 0 of 4 has point
      // 3 before it. The curve is cyclic, so both ends wrap.
      const BezTriple &prev = nu->bezt[(i + nu->pntsu - 1) % nu->pntsu];
      const BezTriple &next = nu->bezt[(i + 1) % nu->pntsu];
      EXPECT_EQ(bt.h1, 2);
      EXPECT_EQ(bt.h2, 2);
      for (int axis = 0; axis < 2; axis++) {
        // With the point at 0 and its neighbour at 3, the handle belongs at 1.
        EXPECT_NEAR(bt.vec[0][axis], bt.vec[1][axis] + (prev.vec[1][axis] - bt.vec[1][axis]) / 3,
                    1e-6f);
        EXPECT_NEAR(bt.vec[2][axis], bt.vec[1][axis] + (next.vec[1][axis] - bt.vec[1][axis]) / 3,
                    1e-6f);
      }
    }
  }
}

TEST_F(VFontFixture, MissingFileFallsBackToBuiltin)
{
  EXPECT_EQ(QKE_vfont_load("/nonexistent/gone.ttf"), nullptr);
  // A load that fails must not leave an empty block in the list.
  EXPECT_EQ(QVI_list_count(list(ID_VF)), 0);

  // The cast from ID relies on the block starting with its id, as in every data block made this
  // way here.
  VFont *vfont = reinterpret_cast<VFont *>(QKE_id_create_in_list(list(ID_VF), ID_VF, "Gone"));
  ASSERT_NE(vfont, nullptr);
  std::strcpy(vfont->name, "/nonexistent/gone.ttf");
  const VFontData *vfd = QKE_vfont_get_data(vfont);
  ASSERT_NE(vfd, nullptr);
  // The fallback is recorded in the block: the path that could not be read is replaced by the
  // built-in name.
  EXPECT_STREQ(vfont->name, "<builtin>");
  EXPECT_STREQ(vfd->name, "DejaVuSans");
  ASSERT_NE(find_char(vfd, 'A'), nullptr);
  EXPECT_EQ(check_outline(find_char(vfd, 'A')), 2);
  EXPECT_EQ(QKE_vfont_find_temp(vfont), nullptr) << "the built-in font has no temporary copy";
}

TEST_F(VFontFixture, DocumentFontReadsItsFileOnFirstUse)
{
  VFont *vfont = reinterpret_cast<VFont *>(QKE_id_create_in_list(list(ID_VF), ID_VF, "Doc"));
  ASSERT_NE(vfont, nullptr);
  std::strcpy(vfont->name, kNimbus);
  const VFontData *vfd = QKE_vfont_get_data(vfont);
  ASSERT_NE(vfd, nullptr);
  EXPECT_STREQ(vfd->name, "NimbusSans-Regular");
  EXPECT_STREQ(vfont->name, kNimbus);
  EXPECT_EQ(vfont->packedfile, nullptr) << "the file's bytes are not kept in the block";
  EXPECT_NE(QKE_vfont_find_temp(vfont), nullptr);
  // The bullet's code lies above the first 256 that are loaded at once, so it can only come from
  // the temporary copy.
  EXPECT_EQ(QKE_vfontchar_from_freetype(vfont, 0x2022), 1) << "bullet, from the copy";
}

TEST_F(VFontFixture, BuiltinLoadsTwiceAndIsReused)
{
  VFont *first = QKE_vfont_load("<builtin>");
  VFont *second = QKE_vfont_load("<builtin>");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Each load makes a block of its own, while asking for the built-in font returns the first one
  // present and adds none, so the count stays at 2.
  EXPECT_NE(first, second);
  EXPECT_EQ(QVI_list_count(list(ID_VF)), 2);
  EXPECT_EQ(QKE_vfont_get_builtin(), first);
  EXPECT_EQ(QVI_list_count(list(ID_VF)), 2);
}

TEST_F(VFontFixture, NoBuiltinRecorded)
{
  // Without a recorded built-in font the fallback has nothing to read, so a missing file ends in
  // null here.
  QKE_vfont_set_builtin(nullptr, 0);
  EXPECT_EQ(QKE_vfont_builtin_packedfile(), nullptr);
  EXPECT_EQ(QKE_vfont_get_builtin(), nullptr);
  VFont *vfont = reinterpret_cast<VFont *>(QKE_id_create_in_list(list(ID_VF), ID_VF, "Gone"));
  std::strcpy(vfont->name, "/nonexistent/gone.ttf");
  EXPECT_EQ(QKE_vfont_get_data(vfont), nullptr);
  EXPECT_EQ(QKE_vfont_get_data(nullptr), nullptr);
}

TEST_F(VFontFixture, PackedFontOutlivesItsFile)
{
  const std::string path = temp_path("packed.ttf");
  std::filesystem::copy_file(kDejaVu, path);
  QKE_globals.file_flags = QKE_FILE_AUTOPACK;
  VFont *vfont = QKE_vfont_load(path.c_str());
  ASSERT_NE(vfont, nullptr);
  ASSERT_NE(vfont->packedfile, nullptr);
  // With the file gone, only the packed bytes can supply the font from here on.
  std::remove(path.c_str());

  /* A document-loaded font: packed bytes, no cache, no temporary copy yet. */
  VFont *loaded = reinterpret_cast<VFont *>(QKE_id_create_in_list(list(ID_VF), ID_VF, "Doc"));
  std::strcpy(loaded->name, path.c_str());
  loaded->packedfile = vfont->packedfile;
  // The packed bytes change owner. Left in both blocks, they would be freed twice when the blocks
  // go.
  vfont->packedfile = nullptr;
  ASSERT_NE(QKE_vfont_get_data(loaded), nullptr);
  EXPECT_STREQ(loaded->name, path.c_str()) << "no fallback";
  EXPECT_NE(loaded->packedfile, nullptr) << "the block keeps its own bytes";
  const PackedFile *temp = QKE_vfont_find_temp(loaded);
  ASSERT_NE(temp, nullptr);
  // The temporary copy has bytes of its own, equal in size, so freeing either one leaves the other
  // intact.
  EXPECT_NE(temp, loaded->packedfile);
  EXPECT_EQ(temp->size, loaded->packedfile->size);
}

TEST_F(VFontFixture, FileThatIsNoFontIsRefused)
{
  const std::string path = temp_path("not_a_font.ttf");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the font code opens it.
  std::ofstream(path) << "hello, no font here\n";
  EXPECT_EQ(QKE_vfont_load(path.c_str()), nullptr);
  EXPECT_EQ(QVI_list_count(list(ID_VF)), 0);
}

TEST_F(VFontFixture, CharacterAddedFromTemporaryCopy)
{
  VFont *vfont = QKE_vfont_load(kDejaVu);
  ASSERT_NE(vfont, nullptr);
  // Makes sure the character is missing first; otherwise finding it later would prove nothing.
  ASSERT_EQ(find_char(vfont->data, 0x20AC), nullptr) << "only codes below 256 at first";
  EXPECT_EQ(QKE_vfontchar_from_freetype(vfont, 0x20AC), 1);
  const VFontChar *euro = find_char(vfont->data, 0x20AC);
  ASSERT_NE(euro, nullptr);
  EXPECT_GE(check_outline(euro), 1);

  VFont *builtin = QKE_vfont_load("<builtin>");
  ASSERT_NE(builtin, nullptr);
  EXPECT_EQ(QKE_vfontchar_from_freetype(builtin, 0x20AC), 0) << "no temporary copy";
  EXPECT_EQ(QKE_freetype_error, 1);
  EXPECT_EQ(QKE_vfontchar_from_freetype(nullptr, 'A'), 0);
}

TEST_F(VFontFixture, FreedFontDropsItsTemporaryCopy)
{
  VFont *vfont = QKE_vfont_load(kDejaVu);
  ASSERT_NE(vfont, nullptr);
  // The copy must exist before the font is freed, or the null below would hold without anything
  // being dropped.
  ASSERT_NE(QKE_vfont_find_temp(vfont), nullptr);
  QKE_id_free_from_list(list(ID_VF), &vfont->id);
  EXPECT_EQ(QKE_vfont_find_temp(vfont), nullptr);
}

} // namespace
