/* Records, pointers, struct queries, the kernel's hooks and the self-description types. */
#include "rna_test_support.h"

#include "QKE_rna_pointer.h"
#include "rna_services_foundation.h"
#include "rna_kernel_names.h"

#include "id_types.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

// A handle may point to either record, and code tells them apart by reading the magic word through
// a PropertyRNA pointer. That read lands on the IDProperty's type byte only while both offsets
// agree, so moving a field in either struct stops the build here.
static_assert(offsetof(PropertyRNA, magic) == offsetof(IDProperty, type),
              "the magic word sits where an IDProperty keeps its type byte");
// The word is 4 bytes: type at byte 0, subtype at byte 1 and flag from byte 2. The null pointer is
// never read, since sizeof does not evaluate its operand.
static_assert(offsetof(IDProperty, subtype) == offsetof(IDProperty, type) + 1 &&
                  offsetof(IDProperty, flag) == offsetof(IDProperty, type) + 2 &&
                  sizeof(reinterpret_cast<PropertyRNA *>(0)->magic) == 4,
              "type, subtype and flag fill exactly the magic word");

// This works on a bare record and needs no data-access types, so it is a plain TEST without the
// fixture.
TEST(RNARecords, IDPropertyHandlesNeverReadAsProperties)
{
  for (int type : {IDP_STRING, IDP_INT, IDP_FLOAT, IDP_ARRAY, IDP_GROUP, IDP_DOUBLE,
                   IDP_IDPARRAY}) {
    IDProperty idprop = {};
    idprop.type = static_cast<char>(type);
    // The subtype is filled as well, so the magic word is far from a bare type number. The check
    // must still report an ID property for each type in the list.
    idprop.subtype = IDP_DOUBLE;
    idprop.flag = -1; /* every flag bit set still leaves the type byte */
    EXPECT_TRUE(RNA_property_is_id_property(reinterpret_cast<PropertyRNA *>(&idprop)));
  }
}

TEST_F(RNATest, IconOfNoTypeIs17)
{
  // A null type and a type defined without an icon give the same fallback, 17, while a type with
  // its own icon, such as RNA_Struct, gives that one.
  EXPECT_EQ(RNA_struct_icon(nullptr), 17);
  EXPECT_EQ(RNA_struct_icon(&RNA_Struct), 206);
  EXPECT_EQ(RNA_struct_icon(def_type("Plain")), 17);
}

TEST_F(RNATest, IDOfUnlistedCodeGetsTypeID)
{
  StructRNA *id_type = RNA_struct_find("ID");
  StructRNA *library_type = RNA_struct_find("Library");
  ASSERT_NE(id_type, nullptr);
  ID block = {};
  // The first two characters of the name are the block's code and decide its type. "XX" matches no
  // type, so the pointer falls back to "ID" but still carries the block as both owner and data.
  // The length 8 includes the terminating null.
  memcpy(block.name, "XXthing", 8);
  PointerRNA ptr;
  RNA_pointer_make_for_id(&block, &ptr);
  EXPECT_EQ(ptr.type, id_type);
  EXPECT_EQ(ptr.owner_id, &block);
  EXPECT_EQ(ptr.data, &block);

  memcpy(block.name, "LIlib", 6);
  RNA_pointer_make_for_id(&block, &ptr);
  EXPECT_EQ(ptr.type, library_type);
  // The lookup also works the other way, from type to code. The general "ID" type stands for no
  // single code and gives 0.
  EXPECT_EQ(RNA_struct_id_code(library_type), ID_LI);
  EXPECT_EQ(RNA_struct_id_code(id_type), 0);

  /* A code with a row but no type yet: "ID" again. */
  if (!RNA_struct_find("WindowManager")) {
    memcpy(block.name, "WMwm", 5);
    RNA_pointer_make_for_id(&block, &ptr);
    EXPECT_EQ(ptr.type, id_type);
  }
}

// Each type in the root is walked and its own properties are looked up in its own hash. A built-in
// one must be missing, and any other must come back as the very same record, which also rules out
// two hashed properties with one identifier in a type.
TEST_F(RNATest, BuiltInPropertiesAreNeverHashed)
{
  int hashed_types = 0;
  for (StructRNA *srna = static_cast<StructRNA *>(QUORVIX_RNA.structs.first); srna;
       srna = static_cast<StructRNA *>(srna->cont.next)) {
    ASSERT_NE(srna->cont.prophash, nullptr) << srna->identifier;
    hashed_types++;
    for (PropertyRNA *prop = static_cast<PropertyRNA *>(srna->cont.properties.first); prop;
         prop = prop->next) {
      PropertyRNA *found = rna_prophash_lookup(srna->cont.prophash, prop->identifier,
                                               rna_prophash_hash(prop->identifier));
      if (prop->flag & PF_BUILT_IN) {
        EXPECT_EQ(found, nullptr) << srna->identifier << "." << prop->identifier;
      }
      else {
        EXPECT_EQ(found, prop) << srna->identifier << "." << prop->identifier;
      }
    }
  }
  // With an empty root the loop would pass without checking anything, so a minimum number of types
  // is required.
  EXPECT_GT(hashed_types, 10);
}

TEST_F(RNATest, RootTypesAreUniqueSortedAndFindable)
{
  StructRNA *prev = nullptr;
  for (StructRNA *srna = static_cast<StructRNA *>(QUORVIX_RNA.structs.first); srna;
       srna = static_cast<StructRNA *>(srna->cont.next)) {
    if (prev) {
      // Strictly less proves two things at once: the types are in strcmp order, and no identifier
      // occurs twice.
      EXPECT_LT(strcmp(prev->identifier, srna->identifier), 0)
          << prev->identifier << " before " << srna->identifier;
    }
    EXPECT_EQ(RNA_struct_find(srna->identifier), srna);
    // The backward links and, after the loop, the list's last element are compared as well, so a
    // broken link in either direction shows up.
    EXPECT_EQ(srna->cont.prev, prev);
    prev = srna;
  }
  EXPECT_EQ(QUORVIX_RNA.structs.last, prev);
  EXPECT_EQ(RNA_struct_find("NoSuchType"), nullptr);
}

TEST_F(RNATest, RunTimeTypesJoinAndLeaveTheRoot)
{
  // A type defined at run time goes to the end of the root, can be found at once and has the
  // SF_RUNTIME flag. After its release the lookup by identifier gives null.
  StructRNA *srna = def_type("ZRunTime");
  EXPECT_EQ(RNA_struct_find("ZRunTime"), srna);
  EXPECT_EQ(QUORVIX_RNA.structs.last, srna);
  EXPECT_TRUE(srna->flag & SF_RUNTIME);
  RNA_struct_release_from_root(srna);
  EXPECT_EQ(RNA_struct_find("ZRunTime"), nullptr);
}

static StructRNA *refine_to_second(PointerRNA *ptr);
// The refine callback gets nothing but the pointer, so the type it should return is handed over in
// this static. It must be set before a pointer to "First" is made with data.
static StructRNA *rna_test_second = nullptr;
// The answer is the same for any pointer, so asking again after the first step changes nothing and
// refinement comes to rest.
static StructRNA *refine_to_second(PointerRNA * /*ptr*/)
{
  return rna_test_second;
}

TEST_F(RNATest, PointersRefineUntilStable)
{
  StructRNA *first = def_type("First");
  rna_test_second = RNA_def_struct(&QUORVIX_RNA, "Second", "First");
  first->refine = refine_to_second;
  // The value is never read. Its address just serves as non-null data, without which no refinement
  // takes place.
  int data = 0;
  PointerRNA ptr;
  RNA_pointer_make(nullptr, first, &data, &ptr);
  EXPECT_EQ(ptr.type, rna_test_second);

  /* Without data the type is kept as given. */
  RNA_pointer_make(nullptr, first, nullptr, &ptr);
  EXPECT_EQ(ptr.type, first);

  // A child without data comes out entirely empty, with no owner, type or data. This differs from
  // RNA_pointer_make above, which keeps the given type when the data is null.
  PointerRNA child = rna_pointer_derive_child(&ptr, first, nullptr);
  EXPECT_EQ(child.owner_id, nullptr);
  EXPECT_EQ(child.type, nullptr);
  EXPECT_EQ(child.data, nullptr);

  /* The kernel's hooks go through the same code. */
  PointerRNA through_kernel = QKE_rna_pointer_make(nullptr, first, &data);
  EXPECT_EQ(through_kernel.type, rna_test_second);
  // The first argument is the type in question and the second the possible base, so swapping them
  // turns 1 into 0.
  EXPECT_EQ(QKE_rna_struct_derives_from(rna_test_second, first), 1);
  EXPECT_EQ(QKE_rna_struct_derives_from(first, rna_test_second), 0);
}

TEST_F(RNATest, KernelHooksLeftEmptyAfterShutdown)
{
  EXPECT_NE(QKE_rna_hooks.pointer_make, nullptr);
  RNA_shutdown();
  EXPECT_EQ(QKE_rna_hooks.pointer_make, nullptr);
  // The layer is started again because the fixture and later tests in the same process expect it
  // to be running.
  RNA_init();
}

/* Self-description. */

static std::vector<std::string> collection_names(PointerRNA *ptr, const char *collection)
{
  // Gathers the name of each element in iteration order, with an empty string for an element that
  // has no name. The tests compare order as well as content.
  std::vector<std::string> names;
  CollectionIterator iter;
  RNA_collection_begin(ptr, collection, &iter);
  for (; iter.valid; RNA_property_collection_advance(&iter)) {
    char buf[256];
    char *name = RNA_struct_name_read_alloc(&iter.ptr, buf, sizeof(buf));
    names.push_back(name ? name : "");
    // The name is in buf when it fits and in a block of its own otherwise. Just the second kind is
    // freed, and only after the text has been copied into names.
    if (name && name != buf) {
      MEM_free_block(name);
    }
  }
  RNA_property_collection_finish(&iter);
  return names;
}

TEST_F(RNATest, StructPropertiesListTheBaseFirst)
{
  PointerRNA int_property = pointer(&RNA_Struct, &RNA_IntProperty);
  std::vector<std::string> names = collection_names(&int_property, "properties");
  std::vector<std::string> base;
  // The expected start of the list is built from the base type's own properties without the
  // built-in ones, since the collection leaves those out.
  for (PropertyRNA *prop = static_cast<PropertyRNA *>(RNA_Property.cont.properties.first); prop;
       prop = prop->next) {
    if (!(prop->flag & PF_BUILT_IN)) {
      base.push_back(prop->identifier);
    }
  }
  // This must stop the test when it fails: the range and the index below reach base.size()
  // elements into names and need at least one more after them.
  ASSERT_GT(names.size(), base.size());
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + base.size()), base);
  EXPECT_EQ(names[base.size()], "array_length");
  EXPECT_EQ(names.back(), "step");
}

TEST_F(RNATest, RnaTypeDescribesThePointersOwnType)
{
  // The data is a property record, here the one that names a struct. It is a string property, so
  // the pointer refines from "Property" to "StringProperty".
  PointerRNA prop_ptr = pointer(&RNA_Property, RNA_Struct.nameproperty);
  EXPECT_EQ(prop_ptr.type, &RNA_StringProperty);
  // The result is one level up: a "Struct" pointer whose data is the type record of prop_ptr
  // itself. Its base, read below, is in turn the record of "Property".
  PointerRNA type = RNA_pointer_get(&prop_ptr, "rna_type");
  EXPECT_EQ(type.type, &RNA_Struct);
  EXPECT_EQ(type.data, &RNA_StringProperty);
  // RNA_string_get takes no size, so the buffer has to be large enough beforehand.
  // "StringProperty" needs 15 bytes with its null.
  char identifier[64];
  RNA_string_get(&type, "identifier", identifier);
  EXPECT_STREQ(identifier, "StringProperty");
  PointerRNA base = RNA_pointer_get(&type, "base");
  EXPECT_EQ(base.data, &RNA_Property);
  EXPECT_EQ(RNA_enum_get(&prop_ptr, "type"), PROP_STRING);
  EXPECT_TRUE(RNA_boolean_get(&prop_ptr, "is_readonly"));
}

TEST_F(RNATest, EnumItemsSkipSeparators)
{
  // The row with an empty identifier is a heading that cannot be chosen, so it is left out of the
  // list. The row with a null identifier ends the table.
  static const EnumPropertyItem items[] = {
      {1, "FIRST", 0, "First", ""},
      {0, "", 0, "Heading", nullptr},
      {2, "SECOND", 0, "Second", nullptr},
      {0, nullptr, 0, nullptr, nullptr},
  };
  StructRNA *srna = def_type("EnumHolder");
  PropertyRNA *prop = RNA_def_enum(srna, "mode", items, 2, "Mode", "");
  PointerRNA enum_ptr = pointer(&RNA_Property, prop);
  EXPECT_EQ(enum_ptr.type, &RNA_EnumProperty);
  EXPECT_EQ(collection_names(&enum_ptr, "items"), (std::vector<std::string>{"FIRST", "SECOND"}));
  EXPECT_EQ(RNA_enum_get(&enum_ptr, "default"), 2);
}

TEST_F(RNATest, RootListsEveryStruct)
{
  PointerRNA root;
  RNA_pointer_make_for_root(&root);
  PropertyRNA *structs = RNA_struct_lookup_property(&root, "structs");
  ASSERT_NE(structs, nullptr);
  int count = 0;
  for (Link *link = static_cast<Link *>(QUORVIX_RNA.structs.first); link; link = link->next) {
    count++;
  }
  // The count through the collection is compared with a direct walk of the root's list.
  EXPECT_EQ(RNA_property_collection_count(&root, structs), count);
  PointerRNA found;
  ASSERT_TRUE(RNA_property_collection_find_by_name(&root, structs, "Function", &found));
  EXPECT_EQ(found.data, &RNA_Function);
  // Valid indices run from 0 to count - 1, so count itself is the first to fail. The failed search
  // also clears found, which still held "Function" from the search by name.
  EXPECT_FALSE(RNA_property_collection_find_by_index(&root, structs, count, &found));
  EXPECT_EQ(found.data, nullptr);
  EXPECT_FALSE(RNA_property_collection_find_by_index(&root, structs, -1, &found));
}

TEST(RNAServices, KernelAndFoundationNamesReachTheLandedCalls)
{
  bContext *C = CTX_context_new();
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(CTX_get_main(C), nullptr);
  CTX_free(C);

  IDProperty *array = IDP_idparray_create("items");
  IDPropertyTemplate tmpl = {};
  IDProperty *element = IDP_create(IDP_GROUP, tmpl, "");
  EXPECT_EQ(IDP_idparray_append(array, element), 1);
  // The separate element is freed before item 0 is read, so the array must hold its own copy of
  // the record.
  MEM_free_block(element);
  EXPECT_NE(IDP_idparray_item(array, 0), nullptr);
  // Shrinking to 0 drops the element but keeps the array itself, which still has to be freed.
  EXPECT_EQ(IDP_idparray_resize(array, 0), 1);
  EXPECT_EQ(array->len, 0);
  IDP_free_property(array);

  ListBase list = {nullptr, nullptr};
  Link link = {};
  // Removing a link that is not in the list is allowed and reports 0.
  EXPECT_EQ(QVI_list_remove_if_present(&list, &link), 0);
}

// Never called here; its address serves as a marker for the callback lookup.
static void rna_test_unregister(Main *, StructRNA *) {}

TEST_F(RNATest, FunctionsListBaseMethodsFirstWithoutBuiltIns)
{
  StructRNA *base = def_type("WithMethods");
  StructRNA *derived = RNA_def_struct(&QUORVIX_RNA, "WithMoreMethods", "WithMethods");
  // The methods are locals linked straight into the type records, with one built-in method between
  // two ordinary ones. The listing gives the base's method first and skips "hidden_call".
  MethodRNA methods[3] = {};
  methods[0].identifier = "base_call";
  methods[1].identifier = "hidden_call";
  methods[1].flag = MF_BUILT_IN;
  methods[2].identifier = "own_call";
  QVI_list_push_back(&base->functions, &methods[0]);
  QVI_list_push_back(&derived->functions, &methods[1]);
  QVI_list_push_back(&derived->functions, &methods[2]);

  PointerRNA type_ptr = pointer(&RNA_Struct, derived);
  EXPECT_EQ(collection_names(&type_ptr, "functions"),
            (std::vector<std::string>{"base_call", "own_call"}));
  RNATestData data;
  PointerRNA ptr = pointer(derived, &data);
  // The search starts at the derived type and goes on to its base, where "base_call" is found.
  EXPECT_EQ(RNA_struct_find_method(&ptr, "base_call"), &methods[0]);
  EXPECT_EQ(RNA_struct_find_method(&ptr, "absent"), nullptr);

  // Set on the base alone, yet found from the derived type. No register callback is set on either,
  // so that lookup gives null.
  base->unreg = rna_test_unregister;
  EXPECT_EQ(RNA_struct_unregister_callback(derived), rna_test_unregister);
  EXPECT_EQ(RNA_struct_register_callback(derived), nullptr);

  /* The records are the test's own. */
  base->functions = ListBase{nullptr, nullptr};
  derived->functions = ListBase{nullptr, nullptr};
}
