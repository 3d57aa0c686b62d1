/*
 * Lays out short texts and checks the character positions, line numbers, outlines, cursor and
 * selection that result. A hand-made font with only two widths lets the expected numbers be worked
 * out on paper. The fixture's tests set a text, change fields of the one Curve and then run the
 * layout: layout() fetches the character records, while other modes leave their results on the
 * curve. set_text replaces the string and the character infos, so it has to come before begin_edit
 * and before any change to strinfo. The last test runs the whole curve evaluation with the font a
 * new text object comes with.
 */
#include "QKE_text_layout.h"

#include "QKE_object_eval_hooks.h"
#include "QKE_object_hooks.h"
#include "QKE_vfont.h"
#include "curve_object_fixture.h"

#include "MEM_guardedalloc.h"
#include "QVI_math_matrix.h"
#include "vfont_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

/* Glyph widths of the stand-in font: 'i', ' ' and '-' are half as wide as the rest. */
float test_width(int code)
{
  return (code == 'i' || code == ' ' || code == '-') ? 0.5f : 1.0f;
}

/* Outline data of a font whose printable characters have the widths above; 'a' has one
 * Bezier outline of a single point at (0.25, 0.5). */
VFontData *test_font_data()
{
  VFontData *vfd = MEM_calloc_struct<VFontData>("test vfd");
  // Codes 32 to 126 are the printable ASCII range. Tab, line end and accented letters have no
  // character here, but '?' does, which the malformed-text test needs for its expected layout.
  for (int code = 32; code < 127; code++) {
    VFontChar *che = MEM_calloc_struct<VFontChar>("test char");
    che->index = code;
    che->width = test_width(code);
    if (code == 'a') {
      Nurb *nu = MEM_calloc_struct<Nurb>("test nurb");
      nu->type = CU_BEZIER;
      nu->pntsu = 1;
      nu->bezt = MEM_calloc_array<BezTriple>(1, "test bezt");
      // Both handles get the place of the point itself, so a test can read vec[1] alone.
      for (float *v : nu->bezt[0].vec) {
        v[0] = 0.25f;
        v[1] = 0.5f;
      }
      QVI_list_push_back(&che->nurbsbase, nu);
    }
    QVI_list_push_back(&vfd->characters, che);
  }
  return vfd;
}

class TextLayoutTest : public CurveObjectTest
{
protected:
  Object *ob = nullptr;
  Curve *cu = nullptr;

  void SetUp() override
  {
    CurveObjectTest::SetUp();
    ob = add_object(OB_TEXT);
    cu = curve_of(ob);
    ASSERT_NE(cu->vfont, nullptr);
    // The data the font came with is freed before the pointer is replaced, otherwise it would
    // leak.
    QKE_vfont_free_data(cu->vfont);
    cu->vfont->data = test_font_data();
    // With an identity matrix, the only transforms in the expected numbers are those a test sets
    // itself.
    QVI_m4_identity(ob->obmat);
  }

  void TearDown() override
  {
    // The info array is freed first because its only pointer lives in the EditFont. Clearing
    // cu->editfont keeps the base class from meeting a freed block.
    if (cu->editfont) {
      MEM_free_block(cu->editfont->textbufinfo);
      MEM_free_block(cu->editfont);
      cu->editfont = nullptr;
    }
    CurveObjectTest::TearDown();
  }

  void set_text(const char *text)
  {
    MEM_free_block(cu->str);
    MEM_free_block(cu->strinfo);
    const size_t len = std::strlen(text);
    // The extra zeroed entries end the string and give the infos an entry for the end position,
    // which has a layout record as well.
    cu->str = static_cast<char *>(MEM_alloc_block_zeroed(len + 4, "str"));
    std::memcpy(cu->str, text, len);
    // This counts bytes. For the malformed texts below it is larger than the number of characters
    // they are meant to show.
    cu->len = short(len);
    cu->strinfo = MEM_calloc_array<CharInfo>(len + 4, "strinfo");
  }

  /* The laid-out records (n + 1 of them). */
  std::vector<CharTrans> layout()
  {
    CharTrans *ct = QKE_text_object_layout(nullptr, ob, FO_DUPLI);
    EXPECT_NE(ct, nullptr);
    std::vector<CharTrans> out;
    if (ct) {
      // One record per byte plus the end is right only where each character is one byte. The
      // records belong to the caller, so they are copied and freed here.
      out.assign(ct, ct + std::strlen(cu->str) + 1);
      MEM_free_block(ct);
    }
    return out;
  }

  // The info array is sized from the current string, so set_text has to run first.
  void begin_edit()
  {
    cu->editfont = MEM_calloc_struct<EditFont>("test editfont");
    cu->editfont->textbufinfo = MEM_calloc_array<CharInfo>(std::strlen(cu->str) + 4, "info");
  }
};

TEST_F(TextLayoutTest, EmptyTextIsOneLineWithTheCursorAtTheOffset)
{
  set_text("");
  cu->xof = 1.5f;
  cu->yof = -2.0f;
  cu->fsize = 2.0f;
  begin_edit();
  std::vector<CharTrans> ct = layout();
  ASSERT_EQ(ct.size(), 1u);
  EXPECT_EQ(cu->lines, 1);
  EXPECT_FLOAT_EQ(ct[0].xof, 1.5f);
  EXPECT_FLOAT_EQ(ct[0].yof, -2.0f);
  /* First corner: (x - 0.1, y) scaled by fsize. */
  EXPECT_FLOAT_EQ(cu->editfont->textcurs[0][0], (1.5f - 0.1f) * 2.0f);
  EXPECT_FLOAT_EQ(cu->editfont->textcurs[0][1], -4.0f);
  // The third corner lies 0.8 above the line before scaling: (-2 + 0.8) * 2 = -2.4.
  EXPECT_FLOAT_EQ(cu->editfont->textcurs[2][1], (-2.0f + 0.8f) * 2.0f);
}

TEST_F(TextLayoutTest, NarrowBoxWrapsAtSpacesButNeverInsideAWord)
{
  struct Row {
    const char *name, *text;
    float box_w;
    int lines;
    std::vector<std::pair<int, int>> index_line_column; /* where characters end up */
  };
  const Row rows[] = {
      {"three short words", "ab cd ef", 2.5f, 3, {{0, 0}, {3, 1}, {4, 1}, {6, 2}}},
      {"hyphen", "ab-cd", 3.2f, 2, {{3, 1}}},
      {"one long word stays", "abcdefgh", 2.5f, 1, {{7, 0}}},
      {"unbounded box", "ab cd ef", 0.0f, 1, {{6, 0}}},
      {"line end resets the line", "ab\ncd", 2.5f, 2, {{3, 1}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    set_text(row.text);
    cu->tb[0].w = row.box_w;
    std::vector<CharTrans> ct = layout();
    EXPECT_EQ(cu->lines, row.lines);
    for (auto [index, line] : row.index_line_column) {
      EXPECT_EQ(ct[index].linenr, line) << "character " << index;
    }
    // The wrap is recorded twice, as a flag in the character info and as dobreak in the record,
    // and the two must agree. It sits on the space or hyphen the line breaks at; a line end typed
    // into the text is not a wrap. The end record is left out of the loop.
    for (size_t i = 0; i + 1 < ct.size(); i++) {
      const bool wrapped = (cu->strinfo[i].flag & CU_CHINFO_WRAP) != 0;
      EXPECT_EQ(wrapped, ct[i].dobreak != 0) << "character " << i;
      if (wrapped) {
        EXPECT_TRUE(row.text[i] == ' ' || row.text[i] == '-');
      }
    }
  }
  /* The first word of a wrapped line starts at the box's left edge. */
  set_text("ab cd");
  cu->tb[0].w = 2.5f;
  std::vector<CharTrans> ct = layout();
  EXPECT_FLOAT_EQ(ct[3].xof, 0.0f);
  EXPECT_FLOAT_EQ(ct[3].yof, -1.0f);
  // charnr counts within the line, so c is 0 again although it is character 3 of the text.
  EXPECT_EQ(ct[3].charnr, 0);
}

// Columns are measured from the offset, so with xof = 3 the stops used are 5 and 7. Measured from
// 0, the first X would land on 4 and the second on 6.
TEST_F(TextLayoutTest, TabGoesToTheNextEvenColumnFromTheOffset)
{
  set_text("i\tX\tX");
  cu->xof = 3.0f;
  std::vector<CharTrans> ct = layout();
  EXPECT_FLOAT_EQ(ct[1].xof, 3.5f); /* the tab sits at xof + 0.5 */
  EXPECT_FLOAT_EQ(ct[2].xof, 5.0f); /* ... and moves on to xof + 2 */
  EXPECT_FLOAT_EQ(ct[4].xof, 7.0f); /* xof + 3 goes to xof + 4 */
}

TEST_F(TextLayoutTest, AlignmentMovesLinesInTheBox)
{
  struct Row {
    const char *name, *text;
    short spacemode;
    float box_w;
    std::vector<float> x; /* of the characters in order */
  };
  // The free space is the box width less the line's: 10 - 2 = 8 for "ab", all of it before a
  // right-aligned line and half before a centred one. A box of width 0 gives -2, hence the start
  // at -1. Flush shares 10 - 3 = 7 among the two gaps of "abc", 3.5 each: 0, then 1 + 3.5 = 4.5,
  // then 4.5 + 1 + 3.5 = 9.
  const Row rows[] = {
      {"left", "ab", CU_LEFT, 10.0f, {0, 1}},
      {"central", "ab", CU_MIDDLE, 10.0f, {4, 5}},
      {"central unbounded", "ab", CU_MIDDLE, 0.0f, {-1, 0}},
      {"right", "ab\nabc", CU_RIGHT, 10.0f, {8, 9, 10, 7, 8, 9}},
      {"flush spreads every character", "abc", CU_FLUSH, 10.0f, {0, 4.5f, 9}},
      {"flush leaves single characters", "a\nb", CU_FLUSH, 10.0f, {0, 1, 0}},
      /* "a b" wraps; its one remaining space takes the line's slack of 1, and so does the
       * space the line breaks at. */
      {"justify wrapped lines only", "a b cc", CU_JUSTIFY, 3.5f, {0, 2, 2.5f, 4.5f, 0, 1}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    set_text(row.text);
    cu->spacemode = row.spacemode;
    cu->tb[0].w = row.box_w;
    std::vector<CharTrans> ct = layout();
    for (size_t i = 0; i < row.x.size(); i++) {
      EXPECT_FLOAT_EQ(ct[i].xof, row.x[i]) << "character " << i;
    }
  }
}

TEST_F(TextLayoutTest, KerningSpacingAndWordSpaceWidenTheAdvance)
{
  set_text("a b");
  cu->strinfo[0].kern = 20; /* 1.5 times as wide */
  cu->spacing = 2.0f;       /* 0.5 more after every character */
  cu->wordspace = 2.0f;
  std::vector<CharTrans> ct = layout();
  EXPECT_FLOAT_EQ(ct[1].xof, 1.5f + 0.5f);
  // The space is 0.5 wide, wordspace doubles it, and spacing adds its 0.5 after it as well: 2 + 1
  // + 0.5 = 3.5.
  EXPECT_FLOAT_EQ(ct[2].xof, 2.0f + 0.5f * 2.0f + 0.5f);
}

TEST_F(TextLayoutTest, FullBoxFlowsIntoTheNextBox)
{
  set_text("a\nb\nc");
  cu->totbox = 2;
  // The values are x, y, width and height. A height of 1 has room for one line, so b moves on to
  // the second box and starts again at its top, y = 0.
  cu->tb[0] = {0.0f, 0.0f, 5.0f, 1.0f};
  cu->tb[1] = {10.0f, 0.0f, 5.0f, 1.0f};
  std::vector<CharTrans> ct = layout();
  EXPECT_FLOAT_EQ(ct[0].xof, 0.0f);
  EXPECT_FLOAT_EQ(ct[2].xof, 10.0f);
  EXPECT_FLOAT_EQ(ct[2].yof, 0.0f);
  /* No third box: the last line stays in the second one. */
  EXPECT_FLOAT_EQ(ct[4].xof, 10.0f);
  EXPECT_FLOAT_EQ(ct[4].yof, -1.0f);
}

TEST_F(TextLayoutTest, CursorMovesByLinesAndPages)
{
  struct Row {
    const char *name;
    int mode;
    short from, to;
  };
  /* "ab\ncd\nef": line 1 holds c (3) and d (4), line 2 e (6) and f (7), the end is 8. */
  const Row rows[] = {
      {"up keeps the column", FO_CURSUP, 4, 1},
      {"down keeps the column", FO_CURSDOWN, 4, 7},
      {"up from line 0 stays", FO_CURSUP, 1, 1},
      {"down from the last line ends the text", FO_CURSDOWN, 7, 8},
      {"page down past the end", FO_PAGEDOWN, 0, 8},
      {"page up to the start", FO_PAGEUP, 7, 0},
      {"the line end counts as a column", FO_CURSUP, 8, 5},
  };
  set_text("ab\ncd\nef");
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    cu->pos = row.from;
    // The cursor modes read and write cu->pos and give back no records.
    EXPECT_EQ(QKE_text_object_layout(nullptr, ob, row.mode), nullptr);
    EXPECT_EQ(cu->pos, row.to);
  }
}

TEST_F(TextLayoutTest, OutlinesAreBuiltScaledShearedAndNumbered)
{
  set_text("ba\na");
  cu->fsize = 2.0f;
  cu->shear = 1.0f;
  cu->resolu = 7;
  cu->strinfo[1].mat_nr = 1;
  ob->totcol = 1;
  cu->strinfo[3].mat_nr = 5; /* beyond the object's slots */
  EXPECT_EQ(QKE_text_object_layout(nullptr, ob, FO_EDIT), nullptr);
  // Only 'a' has an outline in the test font, so b and the line end add nothing and the two
  // outlines come from characters 1 and 3.
  ASSERT_EQ(QVI_list_count(&cu->nurb), 2);
  const Nurb *first = static_cast<const Nurb *>(cu->nurb.first);
  EXPECT_EQ(first->charidx, 1);
  // Character infos count materials from 1 and outlines from 0, so the 1 set above becomes 0 here.
  EXPECT_EQ(first->mat_nr, 0);
  EXPECT_EQ(first->flag, CU_SMOOTH);
  EXPECT_EQ(first->resolu, 7);
  /* (0.25 + shear 0.5 + position 1) * fsize 2, (0.5 + 0) * 2. */
  EXPECT_FLOAT_EQ(first->bezt[0].vec[1][0], 3.5f);
  EXPECT_FLOAT_EQ(first->bezt[0].vec[1][1], 1.0f);
  const Nurb *second = first->next;
  EXPECT_EQ(second->charidx, 3);
  EXPECT_FLOAT_EQ(second->bezt[0].vec[1][1], (0.5f - 1.0f) * 2.0f);
  // The layout also corrects the stored info: 5 is beyond the object's single slot and is written
  // back as 0.
  EXPECT_EQ(cu->strinfo[3].mat_nr, 0);
  /* Laying out again replaces the outlines. */
  QKE_text_object_layout(nullptr, ob, FO_EDIT);
  EXPECT_EQ(QVI_list_count(&cu->nurb), 2);
}

// b, c and d have no outline in the test font, so the curve's list holds nothing but the
// underlines.
TEST_F(TextLayoutTest, UnderlineReachesIntoTheNextUnderlinedCharacter)
{
  set_text("bcb d");
  for (int i : {0, 1, 2}) {
    cu->strinfo[i].flag = CU_CHINFO_UNDERLINE;
  }
  cu->fsize = 2.0f;
  cu->ulpos = -0.1f;
  QKE_text_object_layout(nullptr, ob, FO_EDIT);
  std::vector<const Nurb *> lines;
  for (const Nurb *nu = static_cast<const Nurb *>(cu->nurb.first); nu; nu = nu->next) {
    lines.push_back(nu);
  }
  ASSERT_EQ(lines.size(), 3u);
  for (size_t k = 0; k < 3; k++) {
    SCOPED_TRACE(k);
    const Nurb *nu = lines[k];
    // An underline carries 1000 plus the index of its character, which sets it apart from the
    // outlines of the glyphs.
    EXPECT_EQ(nu->charidx, int(1000 + k));
    EXPECT_EQ(nu->pntsu, 4);
    EXPECT_EQ(nu->flagu, CU_NURB_CYCLIC);
    // Each character is 1 wide and fsize is 2, so the underlines start at 0, 2 and 4.
    EXPECT_FLOAT_EQ(nu->bp[0].vec[0], 2.0f * k);
    EXPECT_FLOAT_EQ(nu->bp[0].vec[1], (-0.1f - 0.05f) * 2.0f);
    EXPECT_FLOAT_EQ(nu->bp[2].vec[1], (-0.15f - 0.05f) * 2.0f);
    EXPECT_FLOAT_EQ(nu->bp[0].vec[3], 1.0f);
  }
  /* The first two reach 0.1 * fsize into the next; the last of the run, before a space that is
   * not underlined, does not. */
  EXPECT_FLOAT_EQ(lines[0]->bp[1].vec[0], 2.0f + 0.2f);
  EXPECT_FLOAT_EQ(lines[1]->bp[1].vec[0], 4.0f + 0.2f);
  EXPECT_FLOAT_EQ(lines[2]->bp[1].vec[0], 6.0f);
}

TEST_F(TextLayoutTest, SeparatedCharacterBecomesTheWholeText)
{
  set_text("xyz");
  // sepchar counts from 1, so 2 picks the y at index 1. The layout resets it to 0, and the next
  // layout then does not separate again.
  cu->sepchar = 2;
  cu->strinfo[1].kern = 3;
  ob->obmat[3][0] = 10.0f;
  QKE_text_object_layout(nullptr, ob, FO_EDIT);
  EXPECT_STREQ(cu->str, "y");
  EXPECT_EQ(cu->len, 1);
  EXPECT_EQ(cu->pos, 1);
  EXPECT_EQ(cu->sepchar, 0);
  EXPECT_EQ(cu->strinfo[0].kern, 3);
  // The object moves to where the character stood: y began at 1 in the text, and the matrix adds
  // 10.
  EXPECT_FLOAT_EQ(ob->loc[0], 11.0f);
}

TEST_F(TextLayoutTest, SelectionRangeAndBoxes)
{
  struct Row {
    const char *name;
    int selstart, selend, result, first, last;
  };
  // The stored selection counts from 1 and the result from 0: 2 to 3 becomes 1 to 2. A selection
  // made backwards returns -1 and leaves out the character at the end it started from, so 4 back
  // to 2 gives index 2 alone. A start of 0 means no selection.
  const Row rows[] = {
      {"forwards", 2, 3, 1, 1, 2},
      {"backwards", 4, 2, -1, 2, 2},
      {"none", 0, 3, 0, -7, -7},
  };
  set_text("abcd");
  begin_edit();
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    cu->selstart = row.selstart;
    cu->selend = row.selend;
    // The -7 is a mark: where there is no selection, both outputs must be left as they were.
    int first = -7, last = -7;
    EXPECT_EQ(QKE_text_object_selection_range(ob, &first, &last), row.result);
    EXPECT_EQ(first, row.first);
    EXPECT_EQ(last, row.last);
  }
  cu->selstart = 2;
  cu->selend = 3;
  cu->fsize = 2.0f;
  EXPECT_EQ(QKE_text_object_layout(nullptr, ob, FO_SELCHANGE), nullptr);
  ASSERT_NE(cu->selboxes, nullptr);
  // Boxes are numbered from the first selected character, so box 1 belongs to c: x = 2 * 2 = 4 and
  // width 1 * 2 = 2.
  EXPECT_FLOAT_EQ(cu->selboxes[1].x, 4.0f);
  EXPECT_FLOAT_EQ(cu->selboxes[1].w, 2.0f);
  EXPECT_FLOAT_EQ(cu->selboxes[1].h, 2.0f);
  EXPECT_FLOAT_EQ(cu->selboxes[1].y, 0.0f);
  /* Not being edited: no range. */
  MEM_free_block(cu->editfont->textbufinfo);
  MEM_free_block(cu->editfont);
  // Cleared so that TearDown does not free the block again.
  cu->editfont = nullptr;
  int first = 0, last = 0;
  EXPECT_EQ(QKE_text_object_selection_range(ob, &first, &last), 0);
}

TEST_F(TextLayoutTest, OnlyTextObjectsWithTextAndFontAreLaidOut)
{
  set_text("ab");
  EXPECT_EQ(QKE_text_object_layout(nullptr, ob, 5), nullptr);
  Object *curve = add_object(OB_CURVE);
  EXPECT_EQ(QKE_text_object_layout(nullptr, curve, FO_DUPLI), nullptr);
  VFont *font = cu->vfont;
  cu->vfont = nullptr;
  EXPECT_EQ(QKE_text_object_layout(nullptr, ob, FO_DUPLI), nullptr);
  // The font goes back before the layout below, which needs it again.
  cu->vfont = font;
  /* A stored text may carry fewer character infos than characters. */
  MEM_free_block(cu->strinfo);
  cu->strinfo = MEM_calloc_array<CharInfo>(1, "short strinfo");
  // Two characters and the end make three records. The info array had room for one, so the layout
  // has to put a larger one in its place.
  EXPECT_EQ(layout().size(), 3u);
  EXPECT_GE(MEM_block_length(cu->strinfo), 3 * sizeof(CharInfo));
}

/* Malformed UTF-8 from a document: its working arrays hold every character the decoder gives,
 * and each malformed character lays out as a '?'. */
TEST_F(TextLayoutTest, MalformedTextLaysOutAsReplacementCharacters)
{
  // The literals are split because a hex escape takes in all hex digits after it: without the
  // split, A and B would become part of the escape.
  const struct {
    std::string text, shown;
  } cases[] = {
      {"\xE2" "AB", "?AB"},                /* a lead the next bytes do not continue */
      {"\xC3" "A\xC3" "B", "?A?B"},
      {"x\xF0\x9F" "yz", "x?yz"},
      {"a\x80" "b", "?b"},
      {"\xC3\xA9\xA9" "ab", "?ab"}, /* the stray byte goes with the character before it */
  };
  for (const auto &c : cases) {
    std::string text, shown;
    // Thirty repeats let a small miscount per malformed character add up.
    for (int i = 0; i < 30; i++) {
      text += c.text;
      shown += c.shown;
    }
    SCOPED_TRACE(c.shown);
    set_text(shown.c_str());
    const std::vector<CharTrans> expected = layout();
    set_text(text.c_str());
    // layout() would take the number of records from the bytes of the string, which can be more
    // than there are characters here. The block's own length gives the true number, and the
    // smaller of the two sizes keeps the copy inside the block.
    CharTrans *ct = QKE_text_object_layout(nullptr, ob, FO_DUPLI);
    ASSERT_NE(ct, nullptr);
    const size_t held = MEM_block_length(ct) / sizeof(CharTrans);
    const std::vector<CharTrans> got(ct, ct + std::min(held, expected.size()));
    EXPECT_EQ(MEM_free_block(ct), MEM_FREE_OK);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
      EXPECT_FLOAT_EQ(got[i].xof, expected[i].xof) << i;
      EXPECT_FLOAT_EQ(got[i].yof, expected[i].yof) << i;
    }
  }
}

/* ---- Text on a stand-in straight path from (0, 0, 0) to (10, 0, 0) ---- */

void path_measure(const Path *, int *len, float *totdist)
{
  *len = 11;
  *totdist = 10.0f;
}

// t from 0 to 1 covers the path's 10 units, and the direction is +x throughout, so a character's
// place on the path is simply its x.
int path_at(Object *, float t, float loc[4], float dir[3], float *, float *, float *)
{
  loc[0] = 10.0f * t;
  loc[1] = loc[2] = loc[3] = 0.0f;
  dir[0] = 1.0f;
  dir[1] = dir[2] = 0.0f;
  return 1;
}

TEST_F(TextLayoutTest, RightAlignedTextOnALongerPathEndsAtItsEnd)
{
  // The hooks are global, so they are saved here and put back at the end; otherwise later tests
  // would run on this path too.
  QKE_CurveDataHooks saved = QKE_curve_data_hooks;
  QKE_ObjectEvalHooks saved_eval = QKE_object_eval_hooks;
  QKE_curve_data_hooks.path_measure = path_measure;
  QKE_object_eval_hooks.curve_path_point_at = path_at;
  Object *path_ob = add_object(OB_CURVE);
  QVI_m4_identity(path_ob->obmat);
  Curve *pcu = curve_of(path_ob);
  // The path only has to be there: path_measure ignores its argument, so a zeroed block can take
  // the place of a real one.
  pcu->path = reinterpret_cast<Path *>(MEM_alloc_block_zeroed(16, "test path"));
  // Kept to check that laying out text along a curve leaves that curve's flags as they were.
  const short flag = pcu->flag;

  set_text("ab");
  cu->spacemode = CU_RIGHT;
  cu->textoncurve = path_ob;
  std::vector<CharTrans> ct = layout();
  // The text is 2 wide and the path 10 long, so a right-aligned start is 10 - 2 = 8, and the end
  // record falls on the path's last point.
  EXPECT_NEAR(ct[0].xof, 8.0f, 1e-5f);
  EXPECT_NEAR(ct[1].xof, 9.0f, 1e-5f);
  EXPECT_NEAR(ct[2].xof, 10.0f, 1e-5f);
  EXPECT_NEAR(ct[0].rot, float(M_PI), 1e-5f);
  EXPECT_EQ(pcu->flag, flag);

  cu->textoncurve = nullptr;
  MEM_free_block(pcu->path);
  pcu->path = nullptr;
  QKE_curve_data_hooks = saved;
  QKE_object_eval_hooks = saved_eval;
}

}  // namespace

// This uses the base fixture, so the font is the one add_object supplies and not the hand-made
// one.
TEST_F(CurveObjectTest, TextObjectEvaluationBuildsTheBuiltInFontsOutlines)
{
  Object *ob = add_object(OB_TEXT);
  Curve *cu = curve_of(ob);
  ASSERT_STREQ(cu->str, "Text");
  QVI_m4_identity(ob->obmat);
  QKE_curve_build_displists(nullptr, ob, 0);
  ASSERT_NE(cu->nurb.first, nullptr);
  int last_char = -1;
  for (const Nurb *nu = static_cast<const Nurb *>(cu->nurb.first); nu; nu = nu->next) {
    // A character may have several outlines, so an index may repeat but must not go back. The last
    // one is 3, the final t of "Text".
    EXPECT_GE(nu->charidx, last_char);
    last_char = nu->charidx;
  }
  EXPECT_EQ(last_char, 3);
  EXPECT_NE(cu->disp.first, nullptr);
}
