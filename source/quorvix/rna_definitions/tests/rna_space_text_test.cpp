/* The text editor's, console's and file browser's space data: the scroll resets of the text
 * editor, console lines that grow their buffer, clamped and unclamped console numbers, and the
 * file browser's parameters. */
#include "rna_data_fixture.h"
#include "rna_prototypes_gen.h"

#include "RNA_notifier.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "space_editors_types.h"
#include "text_types.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

// Wraps plain space structs in data pointers owned by a bare screen ID and checks what each
// property write leaves in their fields. space() passes the general space type and relies on the
// property system to pick the concrete type from the record's spacetype number, so a test must
// fill in spacetype before it calls space(). Setters change the fields, while update() runs the
// callbacks that queue notifiers; notifiers() gathers the resulting codes into one string for a
// single comparison.
class RNASpaceTextTest : public RNADataTest
{
protected:
  ID screen_id = {};

  void SetUp() override
  {
    RNADataTest::SetUp();
    RNA_notifier_record_clear();
  }

  PointerRNA space(void *record)
  {
    PointerRNA ptr;
    RNA_pointer_make(&screen_id, &RNA_Space, record, &ptr);
    return ptr;
  }

  void update(PointerRNA *ptr, const char *identifier)
  {
    PropertyRNA *prop = RNA_struct_lookup_property(ptr, identifier);
    // A failed assertion returns from this helper only and the calling test goes on, so the
    // message carries the identifier.
    ASSERT_NE(prop, nullptr) << identifier;
    RNA_property_update_with_main(QKE_globals.main, nullptr, ptr, prop);
  }

  /* The notifier codes queued by updating each property in turn. */
  std::string notifiers(PointerRNA *ptr, std::initializer_list<const char *> identifiers)
  {
    std::string codes;
    for (const char *identifier : identifiers) {
      // Cleared for each property, so that entry 0 below belongs to the one just updated. The
      // record of the last property is left in place afterwards.
      RNA_notifier_record_clear();
      update(ptr, identifier);
      // Stays "none" when the update queued nothing; otherwise it is overwritten with eight hex
      // digits.
      char code[16] = "none";
      if (RNA_notifier_record_count()) {
        std::snprintf(code, sizeof(code), "%08x", RNA_notifier_record_at(0)->type);
      }
      codes += std::string(codes.empty() ? "" : " ") + code;
    }
    return codes;
  }
};

TEST_F(RNASpaceTextTest, RefinesTheTextConsoleAndFileSpaces)
{
  SpaceText st = {};
  st.spacetype = 9;
  SpaceConsole sc = {};
  sc.spacetype = 18;
  SpaceFile sfile = {};
  sfile.spacetype = 5;
  EXPECT_EQ(space(&st).type, &RNA_SpaceTextEditor);
  EXPECT_EQ(space(&sc).type, &RNA_SpaceConsole);
  EXPECT_EQ(space(&sfile).type, &RNA_SpaceFileBrowser);
}

TEST_F(RNASpaceTextTest, ShowingATextScrollsToItsTopAndWrappingScrollsLeft)
{
  // The cast relies on the ID being the first member of Text.
  Text *text = reinterpret_cast<Text *>(
      QKE_id_create_in_list(&QKE_globals.main->texts, ID_TX, "Script"));
  ASSERT_NE(text, nullptr);
  const int users = text->id.us;
  SpaceText st = {};
  st.spacetype = 9;
  // Assigned directly, which leaves the user count alone. Writing the same text again through the
  // property must then keep the count at its earlier value and still reset the scroll.
  st.text = text;
  st.top = 40;
  st.left = 12;
  PointerRNA ptr = space(&st);
  RNA_property_pointer_write(&ptr, RNA_struct_lookup_property(&ptr, "text"), id_pointer(&text->id));
  EXPECT_EQ(st.top, 0) << "the text already shown";
  EXPECT_EQ(text->id.us, users);
  // The sideways scroll goes from 12 to 0 even though this write turns wrapping off.
  RNA_boolean_set(&ptr, "word_wrap", false);
  EXPECT_EQ(st.left, 0);
  EXPECT_EQ(st.wordwrap, 0);
  RNA_boolean_set(&ptr, "word_wrap", true);
  EXPECT_EQ(st.wordwrap, 1);

  // Both ends of the tab width range, 2 to 8: 1 is raised to 2 and 12 is lowered to 8.
  const struct {
    const char *identifier;
    int value, stored;
    const int *field;
  } ints[] = {{"tab_width", 1, 2, &st.tabnumber}, {"tab_width", 12, 8, &st.tabnumber}};
  for (const auto &c : ints) {
    RNA_int_set(&ptr, c.identifier, c.value);
    EXPECT_EQ(*c.field, c.stored) << c.identifier << " " << c.value;
  }
  RNA_int_set(&ptr, "font_size", 40);
  EXPECT_EQ(st.lheight, 32);
  RNA_boolean_set(&ptr, "find_all", true);
  EXPECT_EQ(st.flags, 0x40);
  // Longer than the search field: 255 characters are kept and the rest is cut, with the text still
  // terminated.
  const std::string long_text(300, 'x');
  RNA_string_set(&ptr, "find_text", long_text.c_str());
  EXPECT_EQ(std::strlen(st.findstr), 255u);
  EXPECT_EQ(notifiers(&ptr, {"text", "find_all"}), "0f0a0000 0f0a0000");
}

TEST_F(RNASpaceTextTest, ConsoleLineTakesANewBufferWhenTheTextFillsItsCapacity)
{
  ConsoleLine cl = {};
  // Six bytes hold the five characters of "hello" and the terminator; len_alloc below counts the
  // characters without the terminator.
  cl.line = static_cast<char *>(MEM_alloc_block(6, "console line"));
  std::strcpy(cl.line, "hello");
  cl.len_alloc = 5;
  cl.len = 5;
  cl.cursor = 5;
  PointerRNA ptr;
  RNA_pointer_make(&screen_id, &RNA_ConsoleLine, &cl, &ptr);

  // Kept only to compare addresses, which shows whether the setter wrote in place or replaced the
  // buffer.
  char *buffer = cl.line;
  RNA_string_set(&ptr, "line", "hey");
  EXPECT_EQ(cl.line, buffer) << "shorter than the capacity: written in place";
  EXPECT_EQ(cl.len, 3);
  EXPECT_EQ(cl.len_alloc, 5);
  EXPECT_EQ(cl.cursor, 3) << "pulled back to the end of the shortened line";

  // Five characters are not fewer than the capacity of 5, so the line moves to a new buffer and
  // the old address must not be read any more. The cursor stays at 3, since it is pulled back when
  // it lies past the end but not moved forward.
  RNA_string_set(&ptr, "line", "abcde");
  EXPECT_NE(cl.line, buffer) << "exactly the capacity: a new buffer";
  EXPECT_STREQ(cl.line, "abcde");
  EXPECT_EQ(cl.len_alloc, 5);
  EXPECT_EQ(cl.len, 5);
  EXPECT_EQ(cl.cursor, 3);
  char read[16] = "";
  RNA_string_get(&ptr, "line", read);
  EXPECT_STREQ(read, "abcde");

  /* The cursor is stored as given; its range follows the line. */
  RNA_int_set(&ptr, "current_character", 99);
  EXPECT_EQ(cl.cursor, 99);
  int min = 0, max = 0;
  // The upper limit is the line's current length, 5, even while the stored cursor is 99.
  RNA_property_int_hard_range(&ptr, RNA_struct_lookup_property(&ptr, "current_character"), &min, &max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 5);
  // Frees the buffer the line holds now, not the first one, which the setter replaced.
  MEM_free_block(cl.line);
}

TEST_F(RNASpaceTextTest, ConsoleSettingsClampAndReportFiltersNotifyTheReports)
{
  SpaceConsole sc = {};
  sc.spacetype = 18;
  ConsoleLine lines[2] = {};
  QVI_list_push_back(&sc.history, &lines[0]);
  QVI_list_push_back(&sc.history, &lines[1]);
  PointerRNA ptr = space(&sc);
  // Negative positions are raised to 0, but there is no matching upper limit: 70000 is stored
  // although both history lines are empty.
  RNA_int_set(&ptr, "selection_start", -4);
  RNA_int_set(&ptr, "selection_end", 70000);
  EXPECT_EQ(sc.sel_start, 0);
  EXPECT_EQ(sc.sel_end, 70000);
  RNA_int_set(&ptr, "font_size", 3);
  EXPECT_EQ(sc.lheight, 8);
  // Each filter sets its own bit in one mask, so the second write has to keep the first one's bit.
  RNA_boolean_set(&ptr, "show_report_error", true);
  RNA_boolean_set(&ptr, "show_report_info", true);
  EXPECT_EQ(sc.rpt_mask, 0x10 | 0x2);
  RNA_enum_set_identifier(&ptr, "console_type", "REPORT");
  EXPECT_EQ(sc.type, 1);

  PropertyRNA *history = RNA_struct_lookup_property(&ptr, "history");
  EXPECT_EQ(RNA_property_collection_count(&ptr, history), 2);
  PointerRNA second;
  // Indices count from 0, so 1 is the second line. The assertion guards the use of second, which
  // is filled in only when the lookup succeeds.
  ASSERT_TRUE(RNA_property_collection_find_by_index(&ptr, history, 1, &second));
  EXPECT_EQ(second.data, &lines[1]);
  // Scrollback is a list of its own and does not count the history lines.
  EXPECT_EQ(RNA_property_collection_count(&ptr, RNA_struct_lookup_property(&ptr, "scrollback")),
            0);
  EXPECT_EQ(notifiers(&ptr, {"font_size", "show_report_debug", "prompt", "history"}),
            "0f010000 0f020000 none none");
}

TEST_F(RNASpaceTextTest, FileBrowserParametersAreItsOwnRecord)
{
  FileSelectParams params = {};
  // Filled in directly, because the title property is read-only, as checked below.
  std::strcpy(params.title, "Open");
  SpaceFile sfile = {};
  sfile.spacetype = 5;
  sfile.params = &params;
  PointerRNA ptr = space(&sfile);
  PointerRNA p = RNA_pointer_get(&ptr, "params");
  ASSERT_EQ(p.data, &params);
  EXPECT_EQ(p.type, &RNA_FileSelectParams);
  EXPECT_FALSE(RNA_property_is_editable(&p, RNA_struct_lookup_property(&p, "title")));

  // The folder has 301 characters with its slash; 239 of them are kept, which leaves room for the
  // terminator in 240 bytes.
  const std::string folder = "/" + std::string(300, 'd');
  RNA_string_set(&p, "directory", folder.c_str());
  EXPECT_EQ(std::strlen(params.dir), 239u);
  RNA_string_set(&p, "file", "scene.quorv");
  EXPECT_STREQ(params.file, "scene.quorv");
  RNA_boolean_set(&p, "hide_dot", true);
  RNA_boolean_set(&p, "do_filter", true);
  RNA_boolean_set(&p, "filter_folder", true);
  RNA_boolean_set(&p, "filter_quorvix", true);
  // The four switches go to two fields: hide_dot and do_filter to flag, the two file-kind filters
  // to filter.
  EXPECT_EQ(params.flag, 0x8 | 0x100);
  EXPECT_EQ(params.filter, 0x800 | 0x4);
  RNA_enum_set_identifier(&p, "sort", "FILE_SORT_TIME");
  RNA_enum_set_identifier(&p, "display", "FILE_IMGDISPLAY");
  EXPECT_EQ(params.sort, 3);
  EXPECT_EQ(params.display, 3);
  EXPECT_EQ(notifiers(&p, {"file", "filter_image"}), "0f040000 0f040000");
}
