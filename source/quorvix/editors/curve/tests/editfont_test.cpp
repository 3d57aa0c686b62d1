/* The text edit buffers: entering (and refusing a text too long to edit whole), typing with
 * accents, Alt characters and Tab, replacing a selection, word moves, deleting, the full-text
 * limit and undo of text, cursor and styles. */

#include "ED_curve.h"

#include "edit_context_fixture.h"

#include "ED_mesh.h"
#include "QKE_text_layout.h"
#include "RNA_access.h"

#include "curve_types.h"
#include "event_codes.h"
#include "WM_event_types.h"

#include <string>

namespace
{

// Sends key events and edit operators to an active text object and checks how the edit buffer, the
// cursor, the selection and the stored string follow. edit() enters edit mode with a given text,
// type() and typed() call the insert operator's invoke with a made-up key press, and run()
// executes an operator by its type identifier. Changes a test makes directly in the edit buffer
// reach cu->str through ED_text_edit_load.
class TextEdit : public EditContextFixture
{
protected:
  Object *ob = nullptr;
  Curve *cu = nullptr;

  void SetUp() override
  {
    EditContextFixture::SetUp();
    ED_curve_operatortypes_register();
    ob = active(OB_TEXT);
    cu = static_cast<Curve *>(ob->data);
  }
  void TearDown() override
  {
    // The armed accent is not part of the fixture or the object; left on, it would make the next
    // test's first key compose.
    text_accent_arm(0);
    ED_editmode_undo_clear();
    ED_text_edit_free(ob);
    EditContextFixture::TearDown();
  }
  /* The text in edit mode with the cursor at pos. */
  void edit(const std::string &text, int pos)
  {
    if (cu->str) {
      MEM_free_block(cu->str);
    }
    cu->str = static_cast<char *>(MEM_alloc_block_zeroed(text.size() + 1, "test str"));
    std::memcpy(cu->str, text.data(), text.size());
    // The cursor is a short; the longest text allowed, 32766 characters, still fits.
    cu->pos = short(pos);
    set_edit(ob);
    ASSERT_EQ(ED_text_edit_make(ob), 1);
  }
  // Reads the stored string, unlike a look at editfont->textbuf; the tests expect it to be current
  // after an operator has edited the text.
  std::string text() const
  {
    return cu->str ? cu->str : "";
  }
  int type(int kind, unsigned char c, bool alt = false, bool shift = false)
  {
    wmOperator *o = op("FONT_OT_text_insert");
    // Zeroed, so the event carries no UTF-8 text and the character comes from char_code alone.
    wmEvent event{};
    event.kind = short(kind);
    event.state = WM_EVENT_PRESS;
    event.char_code = c;
    event.alt_key = alt;
    event.shift_key = shift;
    return o->type->on_invoke(C, o, &event);
  }
  int typed(unsigned char c)
  {
    // The key is A for each character: what is inserted depends on the character, not on the key.
    return type(A, c);
  }
  int run(const char *idname, const char *type_name)
  {
    wmOperator *o = op(idname);
    RNA_enum_set_identifier(o->ptr, "type", type_name);
    return exec(o);
  }
};

TEST_F(TextEdit, EnteringFillsTheBuffersAndWritingBackTheText)
{
  edit("Hi there", 20);
  EXPECT_EQ(cu->len, 8);
  EXPECT_EQ(cu->pos, 8) << "the cursor is clamped to the text";
  ASSERT_NE(cu->editfont, nullptr);
  EXPECT_EQ(cu->editfont->textbuf[7], 'e');
  // The text as it was on entry is kept in oldstr until the write-back, which clears it.
  EXPECT_NE(cu->editfont->oldstr, nullptr);
  typed('!');
  ED_text_edit_load(ob);
  EXPECT_EQ(text(), "Hi there!");
  EXPECT_EQ(cu->len, 9);
  EXPECT_EQ(cu->editfont->oldstr, nullptr);
  ASSERT_NE(cu->strinfo, nullptr);
}

TEST_F(TextEdit, ATextTooLongToEditWholeIsRefused)
{
  const std::string fits(TEXT_MAX_CHARS, 'a');
  // Exactly TEXT_MAX_CHARS may still be edited; one more may not.
  edit(fits, 0);
  EXPECT_EQ(cu->len, TEXT_MAX_CHARS);
  // Leaving edit mode first makes the null check on editfont below say something about the refused
  // entry.
  ED_text_edit_free(ob);

  const std::string longer(TEXT_MAX_CHARS + 1, 'a');
  MEM_free_block(cu->str);
  // Set by hand, because edit() expects entering to succeed.
  cu->str = static_cast<char *>(MEM_alloc_block_zeroed(longer.size() + 1, "test str"));
  std::memcpy(cu->str, longer.data(), longer.size());
  EXPECT_EQ(ED_text_edit_make(ob), 0);
  EXPECT_EQ(cu->editfont, nullptr);
  EXPECT_EQ(text(), longer) << "nothing is cut";
}

TEST_F(TextEdit, AccentCompositionReplacesTheCharacterBeforeTheCursor)
{
  struct Case {
    unsigned char second;
    unsigned int result;
  };
  // An acute accent on "e" gives 233 and a circumflex 234. "A" forms no pair with it, so the "e"
  // stays and the "A" is swallowed.
  const Case cases[] = {{'\'', 233}, {'A', 'e'}, {'^', 234}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(1, char(c.second)));
    edit("e", 1);
    // Alt with Backspace only arms the composition; the event passes on and the text is unchanged.
    EXPECT_EQ(type(BACK_SPACE, 0, true), OPERATOR_PASS_THROUGH);
    EXPECT_TRUE(text_accent_armed());
    EXPECT_EQ(typed(c.second), OPERATOR_FINISHED);
    EXPECT_FALSE(text_accent_armed());
    EXPECT_EQ(cu->len, 1) << "nothing is inserted";
    EXPECT_EQ(cu->editfont->textbuf[0], c.result);
  }
  EXPECT_EQ(text_accent_compose('1', '4'), 188u);
  EXPECT_EQ(text_accent_compose('|', '='), 136u);
  // A pair without a composed character returns its first one.
  EXPECT_EQ(text_accent_compose('z', '\''), unsigned('z'));
}

TEST_F(TextEdit, AltCharactersTabAndReleases)
{
  edit("", 0);
  type(S, 's', true);
  EXPECT_EQ(cu->editfont->textbuf[0], 223);
  EXPECT_EQ(type(TAB, 0), OPERATOR_PASS_THROUGH) << "Tab alone is for other keymaps";
  EXPECT_EQ(cu->len, 1);
  // Shift with Tab inserts the tab character, code 9.
  EXPECT_EQ(type(TAB, 0, false, true), OPERATOR_FINISHED);
  EXPECT_EQ(cu->len, 2);
  EXPECT_EQ(cu->editfont->textbuf[1], 9);
  wmOperator *o = op("FONT_OT_text_insert");
  // Built by hand, since type() sends presses only.
  wmEvent release{};
  release.kind = A;
  release.state = WM_EVENT_RELEASE;
  release.char_code = 'a';
  EXPECT_EQ(o->type->on_invoke(C, o, &release), OPERATOR_PASS_THROUGH);
  EXPECT_EQ(cu->len, 2);
}

/* The edit buffer holds 16-bit characters: what the keys type goes in whole, the euro sign
 * beyond Latin-1 too, and comes back out as UTF-8; a character beyond 16 bits has no place. */
TEST_F(TextEdit, CharactersBeyondAsciiGoInWhole)
{
  // Works like type() but also fills the event's UTF-8 text, and returns the result together with
  // the "text" property the operator recorded, or an empty string if it recorded none.
  auto typed_text = [&](int kind, unsigned char c, const char *utf8) {
    wmOperator *o = op("FONT_OT_text_insert");
    wmEvent event{};
    event.kind = short(kind);
    event.state = WM_EVENT_PRESS;
    event.char_code = c;
    // Copying one byte less than the field holds leaves the zeroed last byte as terminator.
    std::strncpy(event.utf8, utf8, sizeof(event.utf8) - 1);
    const int result = o->type->on_invoke(C, o, &event);
    std::string recorded;
    if (result == OPERATOR_FINISHED && RNA_property_was_set(o->ptr, "text")) {
      char *text = RNA_string_get_alloc(o->ptr, "text", nullptr, 0);
      recorded = text;
      // RNA_string_get_alloc hands over an allocated copy, which the caller frees.
      MEM_free_block(text);
    }
    return std::make_pair(result, recorded);
  };
  edit("v", 1);
  EXPECT_EQ(typed_text(E, 0xe9, "\xc3\xa9").second, "\xc3\xa9");
  // The key has no char_code here, so the character can come only from the UTF-8 text.
  EXPECT_EQ(typed_text(WM_KEY_UNMAPPED, 0, "\xe2\x82\xac").second, "\xe2\x82\xac");
  EXPECT_EQ(typed_text(WM_KEY_UNMAPPED, 0, "\xc3\x9f").second, "\xc3\x9f");
  EXPECT_EQ(typed_text(WM_KEY_UNMAPPED, 0, "\xf0\x9f\x98\x80").first, OPERATOR_PASS_THROUGH);
  // The "v" and three accepted characters; the four-byte one was passed on and left no trace.
  ASSERT_EQ(cu->len, 4);
  EXPECT_EQ(cu->editfont->textbuf[1], 0xe9);
  EXPECT_EQ(cu->editfont->textbuf[2], 0x20ac);
  EXPECT_EQ(cu->editfont->textbuf[3], 0xdf);
  EXPECT_EQ(cu->pos, 4);
  ED_text_edit_load(ob);
  EXPECT_EQ(text(), "v\xc3\xa9\xe2\x82\xac\xc3\x9f");
}

/* Written back, the length counts the text's bytes: there is a format record for each, as saving
 * the document writes that many, and the characters keep theirs. */
TEST_F(TextEdit, WrittenBackEveryByteHasAFormatRecord)
{
  std::string accents;
  for (int i = 0; i < 20; i++) {
    accents += "\xc3\xa9";
  }
  edit(accents, 0);
  // Marks the last of 20 characters, to see which record it has after writing back.
  cu->editfont->textbufinfo[19].flag = 1;
  ED_text_edit_load(ob);
  // Each of the 20 characters takes two bytes, so the length changes from 20 to 40.
  ASSERT_EQ(cu->len, 40);
  ASSERT_NE(cu->strinfo, nullptr);
  EXPECT_GE(MEM_block_length(cu->strinfo) / sizeof(CharInfo), size_t(cu->len));
  // Records stay indexed by character: the mark is at 19, not at the byte offset 38.
  EXPECT_EQ(cu->strinfo[19].flag, 1);
}

TEST_F(TextEdit, TypingOverASelectionReplacesIt)
{
  /* Forward and backward selections of "bcd". */
  const char *moves[] = {"NEXT_CHARACTER", "PREVIOUS_CHARACTER"};
  // Three steps forward from 1 end at 4 and three back from 4 end at 1, so the cursor sits at
  // opposite ends of the same selection.
  const int starts[] = {1, 4};
  for (int i = 0; i < 2; i++) {
    SCOPED_TRACE(moves[i]);
    edit("abcdef", starts[i]);
    for (int n = 0; n < 3; n++) {
      run("FONT_OT_move_select", moves[i]);
    }
    int first = 0, last = 0;
    ASSERT_NE(QKE_text_object_selection_range(ob, &first, &last), 0);
    // The range is zero-based and includes both ends, whichever way it was made.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);
    typed('X');
    EXPECT_EQ(text(), "aXef");
    // The cursor ends at 1 + 1 = 2 from either side, so it follows the start of the selection and
    // not its own old place.
    EXPECT_EQ(cu->pos, 2) << "right after the typed character";
    EXPECT_EQ(cu->selstart, 0);
  }
}

TEST_F(TextEdit, DeletingBySelectionCharacterAndAll)
{
  edit("abcdef", 1);
  for (int n = 0; n < 3; n++) {
    run("FONT_OT_move_select", "NEXT_CHARACTER");
  }
  EXPECT_EQ(run("FONT_OT_delete", "NEXT_OR_SELECTION"), OPERATOR_FINISHED);
  EXPECT_EQ(text(), "aef");
  EXPECT_EQ(cu->len, 3);
  // No selection is left, so this acts as a plain backspace and takes the "a" before the cursor.
  EXPECT_EQ(run("FONT_OT_delete", "PREVIOUS_OR_SELECTION"), OPERATOR_FINISHED);
  EXPECT_EQ(text(), "ef");
  EXPECT_EQ(cu->pos, 0);
  // At position 0 there is nothing before the cursor, and with no selection there is nothing to
  // delete either.
  EXPECT_EQ(run("FONT_OT_delete", "PREVIOUS_CHARACTER"), OPERATOR_CANCELLED);
  EXPECT_EQ(run("FONT_OT_delete", "SELECTION"), OPERATOR_CANCELLED);
  EXPECT_EQ(run("FONT_OT_delete", "ALL"), OPERATOR_FINISHED);
  EXPECT_EQ(cu->len, 0);
  EXPECT_EQ(run("FONT_OT_delete", "NEXT_CHARACTER"), OPERATOR_CANCELLED) << "empty text";
}

TEST_F(TextEdit, WordAndLineMoves)
{
  edit("one two\nthree", 1);
  struct Step {
    const char *type;
    int pos;
  };
  // Each step starts where the one before ended. "two" begins at 4, the line break is at 7,
  // "three" begins at 8 and the text ends at 13. Position 7 still belongs to the first line, so
  // LINE_BEGIN goes from there to 0.
  const Step steps[] = {{"PREVIOUS_WORD", 0}, {"NEXT_WORD", 4},  {"NEXT_WORD", 8},
                        {"LINE_END", 13},     {"LINE_BEGIN", 8}, {"PREVIOUS_CHARACTER", 7},
                        {"LINE_BEGIN", 0},    {"NEXT_WORD", 4},  {"PREVIOUS_WORD", 0}};
  for (const Step &s : steps) {
    SCOPED_TRACE(s.type);
    EXPECT_EQ(run("FONT_OT_move", s.type), OPERATOR_FINISHED);
    EXPECT_EQ(cu->pos, s.pos);
  }
  cu->pos = 13;
  EXPECT_EQ(text_word_next(cu, 13), 13) << "at the end the position stays";
}

TEST_F(TextEdit, AFullTextTakesNoMoreCharacters)
{
  // Entering accepts this length and even one more, but typing stops here.
  edit(std::string(TEXT_MAX_CHARS - 1, 'a'), 0);
  ASSERT_EQ(cu->len, 32765);
  EXPECT_EQ(typed('b'), OPERATOR_FINISHED) << "the key is still consumed";
  EXPECT_EQ(cu->len, 32765);
  EXPECT_EQ(cu->editfont->textbuf[0], 'a');
  // Shortened by one, the text takes a single character, which brings it back to 32765, and the
  // next is refused.
  cu->len = 32764;
  EXPECT_EQ(text_edit_insert_char(ob, 'c'), 1);
  EXPECT_EQ(text_edit_insert_char(ob, 'c'), 0) << "refused above 32764";
}

TEST_F(TextEdit, UndoRestoresTextCursorAndStylesButNotTheSelection)
{
  edit("abc", 2);
  // The style is set before the first push, so it belongs to the state that undo returns to.
  cu->editfont->textbufinfo[1].flag = 1;
  ED_text_undo_push(C, "Start");
  typed('x');
  // Style and selection change before the second push, so the step back has more than the typed
  // character to restore.
  cu->editfont->textbufinfo[1].flag = 0;
  cu->selstart = 1;
  cu->selend = 2;
  ED_text_undo_push(C, "Typed");
  ED_editmode_undo_step(C, 1);
  EXPECT_EQ(text(), "abc");
  EXPECT_EQ(cu->pos, 2);
  EXPECT_EQ(cu->len, 3);
  EXPECT_EQ(cu->editfont->textbufinfo[1].flag, 1);
  // The selection is cleared, neither kept at 1..2 nor restored.
  EXPECT_EQ(cu->selstart, 0);
  EXPECT_EQ(cu->selend, 0);
}

} // namespace
