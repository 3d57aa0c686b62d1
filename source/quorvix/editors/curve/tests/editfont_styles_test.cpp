/* Styles, case, spacing, copy and paste, pasting files (only as much as fits), placeholder
 * text, unlinking fonts and text objects from a text block. */

#include "ED_curve.h"
#include "curve_intern.h"

#include "edit_context_fixture.h"

#include "ED_mesh.h"
#include "QKE_text.h"
#include "QVI_listbase.h"
#include "QKE_text_layout.h"
#include "QKE_vfont.h"
#include "RNA_access.h"
#include "WM_window_api.h"
#include "WSYS_api.h"

#include "curve_types.h"
#include "report_types.h"
#include "text_types.h"
#include "vfont_types.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace
{

// Runs the text operators on an active text object and checks the edit buffers, the cursor and the
// reports they leave. A test calls edit() first, which puts a string into the curve and enters
// edit mode; it may then change cu->editfont directly to reach states that are tedious to type.
// Files for the paste tests go to a directory that lives only as long as the test.
class TextStyles : public EditContextFixture
{
protected:
  Object *ob = nullptr;
  Curve *cu = nullptr;
  std::filesystem::path dir;

  void SetUp() override
  {
    EditContextFixture::SetUp();
    ED_curve_operatortypes_register();
    ob = active(OB_TEXT);
    cu = static_cast<Curve *>(ob->data);
    // The process id keeps test processes that run at the same time out of each other's files.
    dir = std::filesystem::temp_directory_path() /
          ("qv_text_styles_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override
  {
    // Undo steps and edit buffers are released while the object still exists, before the base
    // fixture takes its own state down.
    ED_editmode_undo_clear();
    ED_text_edit_free(ob);
    std::filesystem::remove_all(dir);
    EditContextFixture::TearDown();
  }
  void edit(const std::string &text, int pos)
  {
    // The curve owns its string, so the old one is freed before it is replaced. The zeroed extra
    // byte ends the new one, as memcpy copies no terminator.
    if (cu->str) {
      MEM_free_block(cu->str);
    }
    cu->str = static_cast<char *>(MEM_alloc_block_zeroed(text.size() + 1, "test str"));
    std::memcpy(cu->str, text.data(), text.size());
    cu->pos = short(pos);
    set_edit(ob);
    // A failed ASSERT leaves only this helper, and the calling test runs on.
    ASSERT_EQ(ED_text_edit_make(ob), 1);
  }
  // Reads the edit buffer and not cu->str, so changes show before they are written back. Each
  // character is cut to one byte, which suits the ASCII texts compared here.
  std::string text() const
  {
    std::string s;
    for (int i = 0; i < cu->len; i++) {
      s += char(cu->editfont->textbuf[i]);
    }
    return s;
  }
  // Positions count from 1 and include both ends: select(2, 3) covers buffer indices 1 and 2, and
  // select(0, 0) means no selection.
  void select(int start, int end)
  {
    cu->selstart = start;
    cu->selend = end;
  }
  std::string last_report()
  {
    const Report *r = static_cast<const Report *>(reports.list.last);
    return r ? r->message : "";
  }
  std::string write_file(const std::string &name, const std::string &content)
  {
    const std::string path = (dir / name).string();
    // Binary mode keeps the bytes as given, and the temporary stream closes at the end of the
    // statement, so the file is complete when the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
};

TEST_F(TextStyles, ToggleBoldSetsThenClearsTheSelection)
{
  edit("abc", 3);
  select(2, 3);
  wmOperator *o = op("FONT_OT_style_toggle");
  RNA_enum_set(o->ptr, "style", 1);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  // Index 0 lies outside the selection 2..3 and must keep its style.
  EXPECT_EQ(cu->editfont->textbufinfo[0].flag & 1, 0);
  EXPECT_EQ(cu->editfont->textbufinfo[1].flag & 1, 1);
  EXPECT_EQ(cu->editfont->textbufinfo[2].flag & 1, 1);
  EXPECT_EQ(cu->curinfo.flag & 1, 1);
  /* With the current style bold the toggle clears bold again. */
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_EQ(cu->editfont->textbufinfo[1].flag & 1, 0);
  EXPECT_EQ(cu->curinfo.flag & 1, 0);
  // Without a selection there is nothing to style or cut, so all three operators cancel.
  select(0, 0);
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  EXPECT_EQ(exec(op("FONT_OT_style_set")), OPERATOR_CANCELLED);
  EXPECT_EQ(exec(op("FONT_OT_text_cut")), OPERATOR_CANCELLED);
}

TEST_F(TextStyles, SetCaseChangesTheWholeText)
{
  edit("Ab c1", 1);
  // Only the "A" is selected, yet the case changes everywhere; the space and the digit have no
  // case and stay.
  select(1, 1);
  wmOperator *o = op("FONT_OT_case_set");
  RNA_enum_set(o->ptr, "case", 1);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_EQ(text(), "AB C1");
  RNA_enum_set(o->ptr, "case", 0);
  exec(o);
  EXPECT_EQ(text(), "ab c1");
  exec(op("FONT_OT_case_toggle"));
  EXPECT_EQ(text(), "AB C1");
  exec(op("FONT_OT_case_toggle"));
  EXPECT_EQ(text(), "ab c1");
}

TEST_F(TextStyles, SpacingAndCharacterCodeStopAtTheirLimits)
{
  edit(std::string("a") + char(0x7e), 2);
  // The code is written to the buffer after entry, so it does not depend on how the string is
  // decoded. With the cursor at 2, index 1 is the character both operators act on.
  cu->editfont->textbuf[1] = 255;
  cu->editfont->textbufinfo[1].kern = 20;
  wmOperator *spacing = op("FONT_OT_change_spacing");
  RNA_int_set(spacing->ptr, "delta", 1);
  // A spacing of 20 is the upper limit: one more is refused and changes nothing, so the next step
  // gives 20 - 3 = 17.
  EXPECT_EQ(exec(spacing), OPERATOR_CANCELLED);
  RNA_int_set(spacing->ptr, "delta", -3);
  EXPECT_EQ(exec(spacing), OPERATOR_FINISHED);
  EXPECT_EQ(cu->editfont->textbufinfo[1].kern, 17);
  wmOperator *character = op("FONT_OT_change_character");
  RNA_int_set(character->ptr, "delta", 1);
  EXPECT_EQ(exec(character), OPERATOR_CANCELLED);
  // At position 0 no character precedes the cursor.
  cu->pos = 0;
  EXPECT_EQ(exec(spacing), OPERATOR_CANCELLED);
}

TEST_F(TextStyles, CopyWithoutSelectionKeepsTheBufferAndPasteInsertsIt)
{
  edit("hello", 5);
  select(1, 2);
  EXPECT_EQ(exec(op("FONT_OT_text_copy")), OPERATOR_FINISHED);
  // The second copy has no selection; it finishes but must leave "he" in the buffer for the paste.
  select(0, 0);
  EXPECT_EQ(exec(op("FONT_OT_text_copy")), OPERATOR_FINISHED);
  cu->pos = 0;
  EXPECT_EQ(exec(op("FONT_OT_text_paste")), OPERATOR_FINISHED);
  EXPECT_EQ(text(), "hehello");
  EXPECT_EQ(cu->pos, 2);
}

TEST_F(TextStyles, PastingMoreThanFitsIsRefused)
{
  edit(std::string(TEXT_MAX_CHARS - 1, 'x'), 0);
  cu->editfont->copybuf[0] = 'a';
  cu->editfont->copybuf[1] = 'b';
  cu->editfont->copybuf[2] = 0;
  EXPECT_EQ(exec(op("FONT_OT_text_paste")), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "Text too long.");
  // The paste is all or nothing: not even the first of the two characters goes in.
  EXPECT_EQ(cu->len, TEXT_MAX_CHARS - 1);
}

TEST_F(TextStyles, APastedFileGoesToTheEnd)
{
  edit("ab", 0);
  // Three bytes of UTF-8 hold two characters, so the length grows from 2 to 4. The cursor starts
  // at 0 and ends behind the pasted text.
  const std::string path = write_file("in.txt", "c\xc3\xa9");
  wmOperator *o = op("FONT_OT_file_paste");
  RNA_string_set(o->ptr, "path", path.c_str());
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  ASSERT_EQ(cu->len, 4);
  EXPECT_EQ(cu->editfont->textbuf[2], 'c');
  EXPECT_EQ(cu->editfont->textbuf[3], 0xe9);
  EXPECT_EQ(cu->pos, 4);
}

TEST_F(TextStyles, AFileThatCannotFitIsReportedAndNotPasted)
{
  struct Row {
    const char *name;
    std::string contents;
  };
  /* Two characters fit: a file past four bytes a free character is not read in whole, and
   * three characters in fewer bytes than that still do not fit. */
  const Row rows[] = {
      {"far too big", std::string(1 << 20, 'y')},
      {"one character too many", "yyy"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Pasting may fill the text up to TEXT_MAX_CHARS - 1, which leaves room for two. "yyy" is
    // within the 2 * 4 = 8 bytes allowed and is refused only once its characters are counted.
    edit(std::string(TEXT_MAX_CHARS - 3, 'x'), 0);
    const std::string path = write_file("big.txt", row.contents);
    EXPECT_EQ(text_edit_paste_file(C, &reports, path.c_str()), OPERATOR_CANCELLED);
    EXPECT_EQ(last_report(), "Text too long.");
    EXPECT_EQ(cu->len, TEXT_MAX_CHARS - 3);
    // The report list may be null; the refusal is the same.
    EXPECT_EQ(text_edit_paste_file(C, nullptr, path.c_str()), OPERATOR_CANCELLED);
  }
  const std::string small = write_file("small.txt", "yy");
  // The refused files left the text as it was, so exactly two characters still fit.
  EXPECT_EQ(text_edit_paste_file(C, &reports, small.c_str()), OPERATOR_FINISHED);
  EXPECT_EQ(cu->len, TEXT_MAX_CHARS - 1);
}

TEST_F(TextStyles, AMissingFileIsReported)
{
  edit("ab", 0);
  const std::string path = (dir / "missing.txt").string();
  wmOperator *o = op("FONT_OT_file_paste");
  RNA_string_set(o->ptr, "path", path.c_str());
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "Failed to open file " + path + ".");
  // Opening also fails without a crash when there is no list to report to.
  EXPECT_EQ(text_edit_paste_file(C, nullptr, path.c_str()), OPERATOR_CANCELLED);
}

TEST_F(TextStyles, TheBufferPasteTakesTheClipboardOnlyWhenItFits)
{
  // The clipboard calls below run with this null system in place, so it is disposed of only after
  // the last of them.
  WSYS_ISystem *system = WSYS_api_system_create_null();
  ASSERT_NE(system, nullptr);
  edit("ab", 0);
  WM_clipboard_text_set("xy", 0);
  EXPECT_EQ(exec(op("FONT_OT_buffer_paste")), OPERATOR_FINISHED);
  EXPECT_EQ(text(), "abxy");
  EXPECT_EQ(cu->pos, 4);
  /* A clipboard that does not fit is left alone and said to be too long. */
  for (const std::string &big :
       {std::string(size_t(TEXT_MAX_CHARS) * 4, 'z'), std::string(size_t(TEXT_MAX_CHARS), 'z')}) {
    // The first string exceeds four bytes for each free character; the second is below that size
    // but has too many characters.
    WM_clipboard_text_set(big.c_str(), 0);
    EXPECT_EQ(exec(op("FONT_OT_buffer_paste")), OPERATOR_CANCELLED);
    EXPECT_EQ(last_report(), "Text too long.");
    EXPECT_EQ(text(), "abxy");
  }
  WM_clipboard_text_set("", 0);
  EXPECT_EQ(exec(op("FONT_OT_buffer_paste")), OPERATOR_CANCELLED);
  EXPECT_EQ(text(), "abxy");
  WSYS_api_system_dispose(system);
}

TEST_F(TextStyles, EachPlaceholderAddsFourToTenSentencesAndAnEmptyLine)
{
  edit("", 0);
  wmOperator *o = op("FONT_OT_insert_lorem");
  int start = 0;
  for (int round = 0; round < 3; round++) {
    EXPECT_EQ(exec(o), OPERATOR_FINISHED);
    const std::string all = text();
    const std::string added = all.substr(size_t(start));
    // Guards the accesses below, which reach back three characters from the end.
    ASSERT_GE(added.size(), 3u);
    EXPECT_EQ(added.substr(added.size() - 2), "\n\n");
    const long stops = std::count(added.begin(), added.end(), '.');
    EXPECT_GE(stops, 4);
    EXPECT_LE(stops, 10);
    EXPECT_EQ(added[added.size() - 3], '.');
    // The next round looks only at what is added behind this point.
    start = int(all.size());
  }
  EXPECT_GT(text_lorem_position(), 0);
}

TEST_F(TextStyles, UnlinkingFonts)
{
  edit("a", 1);
  wmOperator *o = op("FONT_OT_unlink");
  VFont *font = static_cast<VFont *>(MEM_calloc_struct<VFont>("test font"));
  std::strcpy(font->name, QKE_VFONT_BUILTIN_NAME);
  VFont *saved = cu->vfont;
  // A font made by the test replaces the curve's own for a while; its builtin name is what makes
  // the operator refuse.
  cu->vfont = font;
  // The refusal counts as finished and leaves the font in place, whereas having no font at all
  // cancels.
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_EQ(last_report(), "Can't unlink the default builtin font.");
  EXPECT_EQ(cu->vfont, font);
  EXPECT_FALSE(o->type->on_poll(C));
  cu->vfont = nullptr;
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "No font datablock available to unlink.");
  // The saved font goes back before the test's is freed, so the curve never points to freed
  // memory.
  cu->vfont = saved;
  MEM_free_block(font);
}

TEST_F(TextStyles, TextObjectsFromTheLinesOfATextBlock)
{
  Text *block = QKE_text_add_empty("Text");
  ASSERT_NE(block, nullptr);
  for (char c : std::string("ab\n\ncd")) {
    QKE_text_add_char(block, c);
  }
  const int before = QVI_list_count(&scene->base);
  ED_text_to_object(C, block, 1);
  // Three lines make two objects, as the empty one gets none.
  ASSERT_EQ(QVI_list_count(&scene->base), before + 2);
  /* New bases go to the head of the list: the last line's object comes first. */
  Object *last = static_cast<Base *>(scene->base.first)->object;
  Curve *text_cu = static_cast<Curve *>(last->data);
  EXPECT_STREQ(text_cu->str, "cd");
  EXPECT_FLOAT_EQ(last->loc[1], -2.0f);
  // With 0 the whole block becomes one object, line breaks included.
  ED_text_to_object(C, block, 0);
  Curve *joined = static_cast<Curve *>(static_cast<Base *>(scene->base.first)->object->data);
  EXPECT_STREQ(joined->str, "ab\n\ncd");
  EXPECT_EQ(joined->len, 6);
  // A null block must simply be tolerated; nothing is checked afterwards.
  ED_text_to_object(C, nullptr, 1);
}

} // namespace
