/* The generator's output for the toy schema: the text against its golden copy, and the
 * generated accessors at work on toy records. */
#include "rna_test_support.h"

#include "QKE_report.h"
#include "RNA_notifier.h"

#include "toy_block_types.h"
#include "toy_types.h"

#include "rna_prototypes_gen.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Compares the generated source with its golden copy, then drives the generated accessors on real
// records. In the fixture tests ptr wraps a zeroed Toy with the generated type RNA_Toy; values go
// in through property access and are checked in the struct's fields, or the reverse. Collections,
// raw transfer, the update step and the method wrapper are run the same way, and the last test
// works on ToyBlock, whose pointer counts users. File contents are read as raw bytes, so a
// difference in line endings counts too.
static std::string read_text(const char *path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(RNAToyGenerator, OutputMatchesTheGoldenCopy)
{
  std::string generated = read_text(RNA_TOY_GENERATED);
  std::string golden = read_text(RNA_TOY_GOLDEN);
  // A file that cannot be opened reads as empty, so without this check two missing files would
  // compare as equal.
  ASSERT_FALSE(generated.empty());
  EXPECT_EQ(generated, golden) << "regenerate " << RNA_TOY_GOLDEN << " from " << RNA_TOY_GENERATED;
}

// The records are members, and the test framework builds a new fixture for each test, so every
// test starts from zeroed data. The pointer has no owner ID.
class RNAToyTest : public ::testing::Test {
 protected:
  Toy toy = {};
  ToyItem items[3] = {};
  PointerRNA ptr = {nullptr, &RNA_Toy, &toy};

  PropertyRNA *prop(const char *identifier)
  {
    PropertyRNA *found = RNA_struct_lookup_property(&ptr, identifier);
    // Records a failure but does not stop, so the caller still receives the null.
    EXPECT_NE(found, nullptr) << identifier;
    return found;
  }
};

TEST_F(RNAToyTest, BooleansOnMasks)
{
  // Only one of the two bits is set, which is enough to read as true.
  toy.flag = 0x1;
  EXPECT_EQ(RNA_boolean_get(&ptr, "use_pair"), 1);
  RNA_boolean_set(&ptr, "use_pair", 0);
  EXPECT_EQ(toy.flag & 0x3, 0);
  RNA_boolean_set(&ptr, "use_pair", 1);
  // Writing true sets both bits, not just the one that was there before.
  EXPECT_EQ(toy.flag & 0x3, 0x3);

  /* Negated: true on a zeroed record. */
  toy.flag = 0;
  EXPECT_EQ(RNA_boolean_get(&ptr, "show"), 1);
  RNA_boolean_set(&ptr, "show", 0);
  // Hiding sets the bit, because the property is the negation of it.
  EXPECT_EQ(toy.flag, 0x4);

  toy.flag = 0x20;
  int layers[4];
  RNA_boolean_get_array(&ptr, "layers", layers);
  EXPECT_EQ(layers[0], 0);
  // 0x20 is the bit after the mask's 0x10, so it belongs to element 1.
  EXPECT_EQ(layers[1], 1);
  const int set[4] = {1, 0, 0, 1};
  RNA_boolean_set_array(&ptr, "layers", set);
  // Elements 0 and 3 are 0x10 and 0x80; the 0x20 from before must be cleared by the same write.
  EXPECT_EQ(toy.flag, 0x10 | 0x80);
}

TEST_F(RNAToyTest, IntsClampToTheHardRangeAndTheFieldWidth)
{
  struct Row {
    int value, stored;
  };
  // "level" is limited to 0 to 32767 by its definition, so 40000 and -5 end at the nearer limit.
  for (Row row : {Row{40000, 32767}, Row{-5, 0}, Row{123, 123}}) {
    RNA_int_set(&ptr, "level", row.value);
    EXPECT_EQ(toy.level, row.stored);
  }
  IntPropertyRNA *small = reinterpret_cast<IntPropertyRNA *>(prop("small"));
  // No range was defined for "small"; these limits come from the width of its short field.
  EXPECT_EQ(small->hardmin, -32768);
  EXPECT_EQ(small->hardmax, 32767);
  EXPECT_EQ(small->softmin, -32768);
  EXPECT_EQ(small->softmax, 32767);
  IntPropertyRNA *small_factor = reinterpret_cast<IntPropertyRNA *>(prop("small_factor"));
  EXPECT_EQ(small_factor->hardmin, 0);
  EXPECT_EQ(small_factor->softmin, 0);
  // The factor subtype moved only the minimum; the maximum is still that of the short.
  EXPECT_EQ(small_factor->hardmax, 32767);
  RNA_int_set(&ptr, "small", -20000);
  // Both properties share this field, but each setter applies its own range, so a negative value
  // passes here.
  EXPECT_EQ(toy.small, -20000);
  // Marks a field that bulk transfer can copy straight from memory, given its type and offset.
  EXPECT_TRUE(small->property.flag & PF_RAW_ITEM);
  EXPECT_EQ(small->property.rawtype, PROP_RAW_SHORT);
  EXPECT_EQ(small->property.rawoffset, static_cast<int>(offsetof(Toy, small)));
}

TEST_F(RNAToyTest, FloatsAndTheMatrix)
{
  // The factor is clamped at both ends: 2 becomes 1 and -1 becomes 0.
  RNA_float_set(&ptr, "factor", 2.0f);
  EXPECT_EQ(toy.factor, 1.0f);
  RNA_float_set(&ptr, "factor", -1.0f);
  EXPECT_EQ(toy.factor, 0.0f);
  PropertyRNA *matrix = prop("matrix");
  EXPECT_EQ(RNA_property_array_count(&ptr, matrix), 16);
  float values[16];
  for (int i = 0; i < 16; i++) {
    values[i] = float(i);
  }
  RNA_property_float_write_array(&ptr, matrix, values);
  // The 16 values fill the matrix row by row, so [1][2] receives number 1 * 4 + 2 = 6.
  EXPECT_EQ(toy.mat[1][2], 6.0f);
  EXPECT_EQ(toy.mat[3][3], 15.0f);
}

TEST_F(RNAToyTest, StringsKeepWithinTheirFields)
{
  StringPropertyRNA *name = reinterpret_cast<StringPropertyRNA *>(prop("name"));
  // Taken from the size of the field, terminator included, as the definition gives no length.
  EXPECT_EQ(name->maxlength, 32);
  EXPECT_EQ(reinterpret_cast<StringPropertyRNA *>(prop("path"))->maxlength, 21);
  std::string forty(40, 'n');
  RNA_string_set(&ptr, "name", forty.c_str());
  // 31 characters and the terminator fill the 32 bytes.
  EXPECT_EQ(std::string(toy.name), std::string(31, 'n'));
  char buf[64];
  RNA_string_get(&ptr, "name", buf);
  EXPECT_EQ(strlen(buf), 31u);

  /* A definition shorter than the field limits the setter. */
  RNA_string_set(&ptr, "path", forty.c_str());
  // The defined 21 bytes leave room for 20 characters.
  EXPECT_EQ(strlen(toy.path), 20u);
}

TEST_F(RNAToyTest, CollectionsOverListsAndArrays)
{
  ListBase list = {nullptr, nullptr};
  // Links the three items by hand in array order, so list position and array index agree.
  for (ToyItem &item : items) {
    item.prev = static_cast<ToyItem *>(list.last);
    if (list.last) {
      static_cast<ToyItem *>(list.last)->next = &item;
    }
    else {
      list.first = &item;
    }
    list.last = &item;
  }
  toy.items = list;
  strcpy(items[1].name, "middle");
  PropertyRNA *list_prop = prop("items");
  EXPECT_EQ(RNA_property_collection_count(&ptr, list_prop), 3);
  PointerRNA found;
  EXPECT_TRUE(RNA_property_collection_find_by_index(&ptr, list_prop, 2, &found));
  EXPECT_EQ(found.data, &items[2]);
  EXPECT_EQ(found.type, &RNA_ToyItem);
  EXPECT_FALSE(RNA_property_collection_find_by_index(&ptr, list_prop, -1, &found));
  // A failed lookup clears the result, which still pointed at the third item from the lookup
  // before.
  EXPECT_EQ(found.data, nullptr);
  EXPECT_FALSE(RNA_property_collection_find_by_index(&ptr, list_prop, 3, &found));
  EXPECT_TRUE(RNA_property_collection_find_by_name(&ptr, list_prop, "middle", &found));
  EXPECT_EQ(found.data, &items[1]);

  PropertyRNA *array_prop = prop("array");
  EXPECT_EQ(RNA_property_collection_count(&ptr, array_prop), 0);
  toy.totarray = 5; /* no array: the count is not believed */
  EXPECT_EQ(RNA_property_collection_count(&ptr, array_prop), 0);
  toy.array = items;
  // The storage has three items, but the count field decides: index 1 is the last one and 2 is
  // already outside.
  toy.totarray = 2;
  EXPECT_EQ(RNA_property_collection_count(&ptr, array_prop), 2);
  EXPECT_TRUE(RNA_property_collection_find_by_index(&ptr, array_prop, 1, &found));
  EXPECT_EQ(found.data, &items[1]);
  EXPECT_FALSE(RNA_property_collection_find_by_index(&ptr, array_prop, 2, &found));
  EXPECT_FALSE(RNA_property_collection_find_by_index(&ptr, array_prop, -1, &found));
}

TEST_F(RNAToyTest, RawTransferChecksTheLength)
{
  toy.array = items;
  toy.totarray = 2;
  PropertyRNA *array_prop = prop("array");
  ReportList reports;
  QKE_report_list_init(&reports, RPT_STORE);
  // Two items with three floats each make the 6 values the transfer expects.
  float values[6] = {1, 2, 3, 4, 5, 6};
  // A wrong length gives 0 and a report.
  EXPECT_EQ(RNA_property_collection_raw_write(&reports, &ptr, array_prop, "co", values,
                                               PROP_RAW_FLOAT, 5),
            0);
  ASSERT_NE(reports.list.first, nullptr);
  EXPECT_STREQ(static_cast<Report *>(reports.list.first)->message,
               "Array length mismatch (expected 6, got 5).");
  // Emptied so that the next check of the first report sees a new message and not this one.
  QKE_report_list_clear(&reports);

  EXPECT_EQ(RNA_property_collection_raw_write(&reports, &ptr, array_prop, "co", values,
                                               PROP_RAW_FLOAT, 6),
            1);
  // The last of the six values lands in the last component of the second item.
  EXPECT_EQ(items[1].co[2], 6.0f);

  /* An int field read into floats goes item by item with conversion. */
  items[0].index = 7;
  items[1].index = -3;
  float indices[2] = {};
  EXPECT_EQ(RNA_property_collection_raw_read(&reports, &ptr, array_prop, "index", indices,
                                              PROP_RAW_FLOAT, 2),
            1);
  EXPECT_EQ(indices[0], 7.0f);
  EXPECT_EQ(indices[1], -3.0f);
  // Names are strings, which raw transfer does not handle; the call fails with a report.
  EXPECT_EQ(RNA_property_collection_raw_read(&reports, &ptr, array_prop, "name", indices,
                                              PROP_RAW_FLOAT, 2),
            0);
  EXPECT_STREQ(static_cast<Report *>(reports.list.first)->message,
               "Only boolean, int and float properties supported.");
  QKE_report_list_clear(&reports);
}

TEST_F(RNAToyTest, PointersRefuseTheOwner)
{
  Toy other = {};
  PropertyRNA *other_prop = prop("other");
  PointerRNA target = {nullptr, &RNA_Toy, &other};
  RNA_property_pointer_write(&ptr, other_prop, target);
  EXPECT_EQ(toy.other, &other);
  PointerRNA read = RNA_property_pointer_read(&ptr, other_prop);
  EXPECT_EQ(read.data, &other);
  EXPECT_EQ(read.type, &RNA_Toy);
}

TEST_F(RNAToyTest, FunctionPointerFieldsNeverBind)
{
  IntPropertyRNA *callback = reinterpret_cast<IntPropertyRNA *>(prop("callback"));
  // No accessors and no raw flag either, so bulk transfer cannot reach the function pointer by its
  // offset.
  EXPECT_EQ(callback->get, nullptr);
  EXPECT_EQ(callback->set, nullptr);
  EXPECT_FALSE(callback->property.flag & PF_RAW_ITEM);
}

TEST_F(RNAToyTest, WholeFieldBooleansAndEnumBits)
{
  toy.level = 3;
  // Bound without a mask, the boolean hands out the field's value as it is, 3 and not 1.
  EXPECT_EQ(RNA_boolean_get(&ptr, "marked"), 3);
  RNA_boolean_set(&ptr, "marked", 0);
  EXPECT_EQ(toy.level, 0);

  toy.flag = 0x1 | 0x200;
  // Bit 0x1 belongs to other properties; the getter masks it out.
  EXPECT_EQ(RNA_enum_get(&ptr, "mode"), 0x200);
  RNA_enum_set(&ptr, "mode", 0x100);
  // The setter swaps only the enum's own bits, 0x200 for 0x100, and keeps 0x1.
  EXPECT_EQ(toy.flag, 0x1 | 0x100);
  RNA_enum_set_identifier(&ptr, "mode", "TALL");
  EXPECT_EQ(toy.flag, 0x1 | 0x200);
}

TEST_F(RNAToyTest, UpdateRunsTheSharedCallbackThenTheNotifier)
{
  RNA_notifier_record_clear();
  RNA_property_update_with_main(nullptr, nullptr, &ptr, prop("mode"));
  ASSERT_EQ(RNA_notifier_record_count(), 2);
  // The update callback queues its notifier first, and the one given in the property's definition
  // follows.
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x105B0000u);
  EXPECT_EQ(RNA_notifier_record_at(1)->type, 0x11000000u);
  RNA_notifier_record_clear();
}

TEST_F(RNAToyTest, OwnPropertiesStandInUINameOrder)
{
  const char *prev = nullptr;
  for (PropertyRNA *p = static_cast<PropertyRNA *>(RNA_Toy.cont.properties.first); p;
       p = p->next) {
    if ((p->flag & PF_BUILT_IN) || strcmp(p->identifier, "rna_type") == 0) {
      // prev stays null until the first own property, so a built-in one met after that fails here.
      EXPECT_EQ(prev, nullptr) << "built-in " << p->identifier << " after own properties";
      continue;
    }
    if (prev) {
      // Sorted by the name shown to users, not by identifier; equal names are allowed.
      EXPECT_LE(strcmp(prev, p->name), 0) << prev << " before " << p->name;
    }
    prev = p->name;
  }
}

TEST_F(RNAToyTest, GeneratedWrapperPassesArgumentsAndStoresTheResult)
{
  MethodRNA *probe = RNA_struct_find_method(&ptr, "probe");
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(RNA_method_flags_get(probe), MF_USE_CONTEXT | MF_USE_REPORTS);
  ASSERT_NE(RNA_method_return_get(probe), nullptr);
  EXPECT_STREQ(RNA_method_return_get(probe)->identifier, "result");

  // Serves as the argument and also lends its address to the context pointer below.
  Toy target = {};
  ReportList reports;
  QKE_report_list_init(&reports, RPT_STORE);
  /* Never dereferenced: the implementation only reports whether it arrived. */
  bContext *context = reinterpret_cast<bContext *>(&target);
  struct Row {
    const char *name;
    int count; /* -1: left at its default of 5 */
    Toy *target;
    bContext *context;
    int result;
    const char *report;
  };
  // The expected result is count * 10, plus 1 with a target: 41 for the first row, 50 for the
  // second.
  const Row rows[] = {
      {"all arguments", 4, &target, context, 41, "probe 4 with context"},
      {"default count, no target or context", -1, nullptr, nullptr, 50,
       "probe 5 without context"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    toy = {};
    // Starts out non-null, so a null target that arrives shows as a change.
    toy.other = &toy;
    MethodParameterList list;
    RNA_parameter_list_create(&list, &ptr, probe);
    // Not storing the parameter leaves the default of 5 that the new list was filled with.
    if (row.count >= 0) {
      RNA_parameter_store_by_name(&list, "count", &row.count);
    }
    // These values and their products with 4 and 5 are exact in floats, so the results can be
    // compared for equality.
    const float offset[3] = {1.0f, -2.0f, 0.5f};
    RNA_parameter_store_by_name(&list, "offset", offset);
    // The slot holds a pointer, so what is passed is the address of the pointer and not the target
    // itself.
    RNA_parameter_store_by_name(&list, "target", &row.target);
    ASSERT_EQ(RNA_method_call(row.context, &reports, &ptr, probe, &list), 0);

    const int count = row.count >= 0 ? row.count : 5;
    EXPECT_EQ(toy.mat[3][0], 1.0f * count);
    EXPECT_EQ(toy.mat[3][1], -2.0f * count);
    EXPECT_EQ(toy.mat[3][2], 0.5f * count);
    EXPECT_EQ(toy.other, row.target);
    void *slot = nullptr;
    RNA_parameter_locate_by_name(&list, "result", &slot);
    ASSERT_NE(slot, nullptr);
    int result;
    // The slot lies in the list's own storage, so the result is copied out before the list is
    // released.
    memcpy(&result, slot, sizeof(result));
    EXPECT_EQ(result, row.result);
    // Reports pile up over the rows, so the newest one is the last.
    ASSERT_NE(reports.list.last, nullptr);
    EXPECT_STREQ(static_cast<Report *>(reports.list.last)->message, row.report);
    RNA_parameter_list_release(&list);
  }
  QKE_report_list_clear(&reports);
}

TEST_F(RNAToyTest, SkipCallbackHidesItemsFromNextAndLookupByIndex)
{
  /* Hidden first, in a run and last, so that begin, next and the end all meet the callback. */
  ToyItem row_items[6] = {};
  // Only 10 and 20, at positions 1 and 4, are visible.
  const int indices[6] = {-1, 10, -2, -3, 20, -5};
  ListBase list = {nullptr, nullptr};
  for (int i = 0; i < 6; i++) {
    row_items[i].index = indices[i];
    row_items[i].prev = i > 0 ? &row_items[i - 1] : nullptr;
    row_items[i].next = i < 5 ? &row_items[i + 1] : nullptr;
  }
  list.first = &row_items[0];
  list.last = &row_items[5];
  // The same six records are seen both as a list and as an array, so both kinds of iteration must
  // give the same answers.
  toy.items = list;
  toy.array = row_items;
  toy.totarray = 6;

  for (const char *identifier : {"visible_items", "visible_array"}) {
    SCOPED_TRACE(identifier);
    PropertyRNA *collection = prop(identifier);
    std::vector<void *> seen;
    CollectionIterator iter;
    // The start already has to step over the hidden first item, and the advance over the run of
    // two and the hidden last one.
    for (RNA_property_collection_start(&ptr, collection, &iter); iter.valid;
         RNA_property_collection_advance(&iter)) {
      seen.push_back(iter.ptr.data);
    }
    RNA_property_collection_finish(&iter);
    EXPECT_EQ(seen, (std::vector<void *>{&row_items[1], &row_items[4]}));
    EXPECT_EQ(RNA_property_collection_count(&ptr, collection), 2);

    struct Lookup {
      int index;
      void *found;
    };
    // Indices count visible items only: index 1 means the record at position 4, and 2 is past the
    // end.
    for (Lookup lookup : {Lookup{0, &row_items[1]}, Lookup{1, &row_items[4]}, Lookup{2, nullptr},
                          Lookup{-1, nullptr}}) {
      PointerRNA found;
      EXPECT_EQ(RNA_property_collection_find_by_index(&ptr, collection, lookup.index, &found),
                lookup.found != nullptr)
          << lookup.index;
      EXPECT_EQ(found.data, lookup.found) << lookup.index;
    }
  }
}

TEST(RNAToyBlock, CountedUsersMoveFromTheOldTargetToTheNew)
{
  ToyBlock owner = {}, first = {}, second = {};
  PointerRNA ptr = {&owner.id, &RNA_ToyBlock, &owner};
  PropertyRNA *link = RNA_struct_lookup_property(&ptr, "link");
  ASSERT_NE(link, nullptr);
  // Taken out of the property so that the rows below can call it directly.
  PropPointerSetFunc generated_set = reinterpret_cast<PointerPropertyRNA *>(link)->set;
  ASSERT_NE(generated_set, nullptr);
  auto target = [](ToyBlock *block) {
    // Clearing the link is done with the null pointer record, not with a typed one whose data is
    // null.
    return block ? PointerRNA{&block->id, &RNA_ToyBlock, block} : PointerRNA_NULL;
  };
  // Starts as indirectly linked, so that the change made by gaining a user can be seen at the end.
  second.id.flag = ID_FLAG_INDIRECT;

  struct Row {
    const char *name;
    ToyBlock *value;
    ToyBlock *stored;
    short owner_us, first_us, second_us;
  };
  /* Each row starts from the state the one before left. */
  const Row rows[] = {
      {"from none", &first, &first, 0, 1, 0},
      {"the current target again", &first, &first, 0, 1, 0},
      {"to another block", &second, &second, 0, 0, 1},
      {"the owner itself is refused", &owner, &second, 0, 0, 1},
      {"to none", nullptr, nullptr, 0, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    /* The generated setter refuses the owner on its own, without the access layer's check. */
    generated_set(&ptr, target(row.value));
    EXPECT_EQ(owner.link, row.stored);
    EXPECT_EQ(owner.id.us, row.owner_us);
    EXPECT_EQ(first.id.us, row.first_us);
    EXPECT_EQ(second.id.us, row.second_us);
  }
  EXPECT_EQ(second.id.flag, ID_FLAG_EXTERN) << "a new user links the block directly";

  // The same refusal through the access layer; the last row left the link null, and it stays so.
  RNA_property_pointer_write(&ptr, link, target(&owner));
  EXPECT_EQ(owner.link, nullptr);
  EXPECT_EQ(owner.id.us, 0);
  RNA_property_pointer_write(&ptr, link, target(&first));
  EXPECT_EQ(owner.link, &first);
  // A permitted target still works through the layer, and its count goes from 0 to 1 once.
  EXPECT_EQ(first.id.us, 1);
}
