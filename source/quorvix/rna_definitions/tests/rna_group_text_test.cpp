/* The "Group", "Text", "TextLine", "TextMarker" and "Sound" types: group links and their
 * refusals, text file names and lines, marker colours as bytes, and the sound cache switch. */
#include "rna_data_fixture.h"

#include "RNA_notifier.h"

#include "MEM_guardedalloc.h"
#include "QKE_group.h"
#include "QKE_object.h"
#include "QKE_text.h"
#include "QVI_listbase.h"

#include "group_types.h"
#include "object_types.h"
#include "text_types.h"

#include <cstring>
#include <string>

// Exercises groups and texts by property and method name through the data-access layer, then
// checks the structs underneath. Each test makes its own data block, wraps its id in a pointer and
// looks up what it needs from there, so the tests share no data of their own. Methods run through
// a parameter list that is filled by name, called and released, after which the report text and
// the notifier record tell how the call went. The order of steps inside a test matters, because
// later expectations build on the state that earlier calls left.
class RNAGroupTextTest : public RNADataTest
{
protected:
  void SetUp() override
  {
    RNADataTest::SetUp();
    // Starts from an empty record, so that the count of one after the first link covers that link
    // alone.
    RNA_notifier_record_clear();
  }
};

TEST_F(RNAGroupTextTest, LinkingReportsObjectsAlreadyThere)
{
  Group *group = QKE_group_add("Props");
  Object *ob = QKE_object_create_bare(OB_EMPTY, "Chair");
  PointerRNA gptr = id_pointer(&group->id);
  PropertyRNA *objects = RNA_struct_lookup_property(&gptr, "objects");
  PointerRNA api;
  ASSERT_TRUE(RNA_property_collection_api_pointer(&gptr, objects, &api));

  auto link = [&](const char *method) {
    MethodParameterList list;
    call(&api, method, &list, [&](MethodParameterList *l) {
      // The address of the pointer variable is passed, not the object itself, so ob has to outlive
      // the call.
      RNA_parameter_store_by_name(l, "object", &ob);
    });
    RNA_parameter_list_release(&list);
  };
  link("link");
  EXPECT_EQ(report_count(), 0);
  ASSERT_EQ(RNA_notifier_record_count(), 1);
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x05150000u);
  EXPECT_EQ(RNA_notifier_record_at(0)->reference, ob);
  EXPECT_EQ(RNA_property_collection_count(&gptr, objects), 1);
  PointerRNA item;
  ASSERT_TRUE(RNA_property_collection_find_by_index(&gptr, objects, 0, &item));
  EXPECT_EQ(item.data, ob);
  EXPECT_STREQ(RNA_struct_identifier_get(item.type), "Object");

  // Cleared again so that the zero further down proves that the refused second link queued
  // nothing.
  RNA_notifier_record_clear();
  link("link");
  EXPECT_EQ(last_report(), "Object \"Chair\" already in group \"Props\".");
  EXPECT_EQ(RNA_notifier_record_count(), 0);

  link("unlink");
  EXPECT_EQ(RNA_property_collection_count(&gptr, objects), 0);
  link("unlink");
  EXPECT_EQ(last_report(), "Object \"Chair\" not in group \"Props\".");

  group->layer = 0;
  PropertyRNA *layer = RNA_struct_lookup_property(&gptr, "layer");
  // Element 19 of the array is bit 19 of the integer: 1 << 19 is 0x80000. Zeroing the layers first
  // makes the exact comparison possible.
  RNA_property_boolean_write_index(&gptr, layer, 19, true);
  EXPECT_EQ(group->layer, 0x80000);
}

TEST_F(RNAGroupTextTest, MarkerColourBytes)
{
  Text *text = QKE_text_add_empty("Text");
  TextMarker *marker = MEM_calloc_struct<TextMarker>("test marker");
  QVI_list_push_back(&text->markers, marker);
  PointerRNA tptr = id_pointer(&text->id);
  PointerRNA mptr;
  ASSERT_TRUE(RNA_property_collection_find_by_index(
      &tptr, RNA_struct_lookup_property(&tptr, "markers"), 0, &mptr));
  ASSERT_EQ(mptr.data, marker);
  // Channels are clamped to 0..1 and rounded to the nearest byte: 0.999 * 255 = 254.7 gives 255,
  // 0.5 * 255 = 127.5 gives 128, and -1 gives 0. Truncation would give 254 and 127.
  const float color[4] = {0.999f, 0.5f, 0.0f, -1.0f};
  RNA_float_set_array(&mptr, "color", color);
  const unsigned char expected[4] = {255, 128, 0, 0};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(static_cast<unsigned char>(marker->color[i]), expected[i]) << i;
  }
  float read[4];
  RNA_float_get_array(&mptr, "color", read);
  EXPECT_FLOAT_EQ(read[1], 128.0f / 255.0f);
}

TEST_F(RNAGroupTextTest, FileNamesAndLinesOwnTheirText)
{
  Text *text = QKE_text_add_empty("Text");
  PointerRNA tptr = id_pointer(&text->id);
  RNA_string_set(&tptr, "filename", "/tmp/script.py");
  ASSERT_NE(text->name, nullptr);
  EXPECT_STREQ(text->name, "/tmp/script.py");
  // An empty name is stored as a null pointer, not as an empty string, yet it reads back as "".
  RNA_string_set(&tptr, "filename", "");
  EXPECT_EQ(text->name, nullptr);
  char buffer[64];
  RNA_string_get(&tptr, "filename", buffer);
  EXPECT_STREQ(buffer, "");

  PointerRNA lptr = RNA_pointer_get(&tptr, "current_line");
  ASSERT_EQ(lptr.data, text->curl);
  TextLine *line = text->curl;
  // Gives the line some format data, so that the null check below shows that new text discards it.
  line->format = static_cast<char *>(MEM_alloc_block(4, "test format"));
  RNA_string_set(&lptr, "line", "print(1)");
  EXPECT_STREQ(line->line, "print(1)");
  EXPECT_EQ(line->len, 8);
  EXPECT_EQ(line->format, nullptr);

  MethodParameterList list;
  const char *str = "abc";
  call(&tptr, "write", &list, [&](MethodParameterList *l) {
    RNA_parameter_store_by_name(l, "text", &str);
  });
  RNA_parameter_list_release(&list);
  EXPECT_STREQ(text->curl->line, "abcprint(1)") << "written at the cursor";
  // The column counts the whole line, 3 + 8 = 11, rather than stopping at 3 after the inserted
  // text.
  EXPECT_EQ(text->curc, 11) << "and the cursor moved to the end";
  text->sell = text->curl;
  // The cursor at 11 and the selection end at 9 both lie past the new length of 2, so both must
  // move.
  text->selc = 9;
  RNA_string_set(&lptr, "line", "ab");
  EXPECT_EQ(text->curc, 2) << "a cursor past a shortened line is pulled back to its end";
  EXPECT_EQ(text->selc, 2);
  EXPECT_FALSE(RNA_boolean_get(&tptr, "modified")) << "no file name";
  // The name is put in place directly, in a block with room for the path and its terminator.
  text->name = static_cast<char *>(MEM_alloc_block(32, "test name"));
  strcpy(text->name, "/nonexistent/quorvix.py");
  EXPECT_TRUE(RNA_boolean_get(&tptr, "modified")) << "missing file";
}
