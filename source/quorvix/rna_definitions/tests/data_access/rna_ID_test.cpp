/* The "ID" base type, "Library" and the registration of script property groups. */
#include "rna_data_fixture.h"
#include "rna_struct_lookup.h"

#include "QKE_idprop.h"
#include "QKE_object.h"
#include "QVI_listbase.h"

#include "idprop_types.h"
#include "object_types.h"

#include <cstring>

// Drives data-blocks through the property layer and then checks the raw records behind it: user
// counts, names with their two-letter code, copies, animation data, libraries and script property
// groups. Methods run through call(), which leaves their results in a MethodParameterList. A
// result is read from that list by name, and the list is released before it is used for the next
// call. Blocks and registered types live in QKE_globals.main, so a type registered by a test is
// unregistered before the test ends.
class RNAIDTest : public RNADataTest {};

// The count moves when the flag changes, not on each write. Starting from 1, clearing an unset
// flag leaves 1, setting it twice gives 2, and clearing it twice gives 1.
TEST_F(RNAIDTest, FakeUserAddsAndRemovesOneUser)
{
  Object *ob = QKE_object_create_bare(OB_EMPTY, "Cube");
  PointerRNA ptr = id_pointer(&ob->id);
  // Without a registered "Object" type the pointer is expected to fall back to the base "ID" type.
  ASSERT_EQ(ptr.type, RNA_struct_find("Object") ? RNA_struct_find("Object") : rna_struct("ID"));
  EXPECT_EQ(ob->id.us, 1);

  RNA_boolean_set(&ptr, "fake_user", 0);
  EXPECT_EQ(ob->id.us, 1) << "clearing an unset fake user leaves the users";
  RNA_boolean_set(&ptr, "fake_user", 1);
  RNA_boolean_set(&ptr, "fake_user", 1);
  EXPECT_EQ(ob->id.us, 2);
  EXPECT_TRUE(ob->id.flag & ID_FLAG_FAKEUSER);
  EXPECT_EQ(RNA_int_get(&ptr, "users"), 2);
  RNA_boolean_set(&ptr, "fake_user", 0);
  RNA_boolean_set(&ptr, "fake_user", 0);
  EXPECT_EQ(ob->id.us, 1);
}

TEST_F(RNAIDTest, NameReadsWithoutCodeAndWritesUniquely)
{
  // This object is there to occupy the name "Cube", so the rename of the second one has something
  // to collide with.
  QKE_object_create_bare(OB_EMPTY, "Cube");
  Object *ball = QKE_object_create_bare(OB_EMPTY, "Ball");
  PointerRNA ptr = id_pointer(&ball->id);
  char name[64];
  RNA_string_get(&ptr, "name", name);
  EXPECT_STREQ(name, "Ball");

  RNA_string_set(&ptr, "name", "Cube");
  // The stored name starts with the two-letter code, so the visible part begins at offset 2.
  EXPECT_STREQ(ball->id.name + 2, "Cube.001");

  RNA_string_set(&ptr, "name", "A name much longer than twenty-one characters");
  EXPECT_EQ(strlen(ball->id.name + 2), 21u);
  ListBase *objects = QKE_main_list_of_idcode(QKE_globals.main, ID_OB);
  // "A name much..." sorts before "Cube", so the renamed block has to come first in the list.
  EXPECT_EQ(objects->first, &ball->id) << "the renamed block is sorted again";
}

TEST_F(RNAIDTest, OnlyTheBuiltInFontKeepsItsName)
{
  // A name is locked when type and name both match. The second and third cases each keep one half
  // of that condition and must stay editable.
  struct Case {
    short code;
    const char *name;
    int editable;
  };
  const Case cases[] = {
      {ID_VF, "<builtin>", 0},
      {ID_VF, "Serif", 1},
      {ID_OB, "<builtin>", 1},
  };
  for (const Case &c : cases) {
    ID id = {};
    // The low byte of the code is the first letter. The block is a zeroed local record that never
    // enters the main lists.
    id.name[0] = char(c.code & 0xFF);
    id.name[1] = char((c.code >> 8) & 0xFF);
    strcpy(id.name + 2, c.name);
    PointerRNA ptr;
    RNA_pointer_make(&id, rna_struct("ID"), &id, &ptr);
    PropertyRNA *name = RNA_struct_lookup_property(&ptr, "name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(RNA_property_is_editable(&ptr, name), c.editable) << c.name;
  }
}

TEST_F(RNAIDTest, CopyGivesNoUserAndNoneForUncopyableTypes)
{
  Object *ob = QKE_object_create_bare(OB_EMPTY, "Cube");
  PointerRNA ptr = id_pointer(&ob->id);
  MethodParameterList list;
  call(&ptr, "copy", &list, [](MethodParameterList *) {});
  void *slot = nullptr;
  RNA_parameter_locate_by_name(&list, "id", &slot);
  // The slot lies in the parameter list and holds the returned pointer, so the pointer is read out
  // before the list is released.
  ID *copy = *static_cast<ID **>(slot);
  RNA_parameter_list_release(&list);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, &ob->id);
  // The copy starts with no users; whoever takes it has to add one. Its name is made unique, as in
  // a rename.
  EXPECT_EQ(copy->us, 0);
  EXPECT_STREQ(copy->name, "OBCube.001");

  Library *lib = static_cast<Library *>(QKE_id_alloc_record(ID_LI));
  ASSERT_NE(lib, nullptr);
  // Six bytes are the code "LI", the name "lib" and the terminator.
  memcpy(lib->id.name, "LIlib", 6);
  QVI_list_push_back(&QKE_globals.main->libraries, lib);
  ptr = id_pointer(&lib->id);
  EXPECT_EQ(ptr.type, rna_struct("Library"));
  call(&ptr, "copy", &list, [](MethodParameterList *) {});
  RNA_parameter_locate_by_name(&list, "id", &slot);
  // For a type that cannot be copied the call still completes, and its result is null.
  EXPECT_EQ(*static_cast<ID **>(slot), nullptr);
  RNA_parameter_list_release(&list);
}

TEST_F(RNAIDTest, UserClearDropsFakeUserAndCount)
{
  Object *ob = QKE_object_create_bare(OB_EMPTY, "Cube");
  // The flag and the count are set directly, so that one call has to clear both, whatever the
  // count was.
  ob->id.flag |= ID_FLAG_FAKEUSER;
  ob->id.us = 3;
  PointerRNA ptr = id_pointer(&ob->id);
  MethodParameterList list;
  call(&ptr, "user_clear", &list, [](MethodParameterList *) {});
  RNA_parameter_list_release(&list);
  EXPECT_EQ(ob->id.us, 0);
  EXPECT_FALSE(ob->id.flag & ID_FLAG_FAKEUSER);
  ob->id.us = 1;
}

TEST_F(RNAIDTest, AnimationDataIsCreatedOnceAndCleared)
{
  Object *ob = QKE_object_create_bare(OB_EMPTY, "Cube");
  PointerRNA ptr = id_pointer(&ob->id);
  MethodParameterList list;
  call(&ptr, "animation_data_create", &list, [](MethodParameterList *) {});
  void *slot = nullptr;
  RNA_parameter_locate_by_name(&list, "anim_data", &slot);
  void *first = *static_cast<void **>(slot);
  RNA_parameter_list_release(&list);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(static_cast<void *>(ob->adt), first);

  // A second create must hand back the existing record. A fresh one would lose the data already
  // there and leave earlier pointers dangling.
  call(&ptr, "animation_data_create", &list, [](MethodParameterList *) {});
  RNA_parameter_locate_by_name(&list, "anim_data", &slot);
  EXPECT_EQ(*static_cast<void **>(slot), first);
  RNA_parameter_list_release(&list);

  call(&ptr, "animation_data_clear", &list, [](MethodParameterList *) {});
  RNA_parameter_list_release(&list);
  EXPECT_EQ(ob->adt, nullptr);
}

// Zero lets the registration go on; the arguments are not looked at.
static int validate_ok(PointerRNA *, void *, int *)
{
  return 0;
}

// A negative result stops the registration: the caller gets null and no type is left under that
// name.
static int validate_refuses(PointerRNA *, void *, int *)
{
  return -1;
}

TEST_F(RNAIDTest, PropertyGroupNamesUpToThirtyOneCharactersRegister)
{
  StructRegisterFunc reg = RNA_struct_register_callback(rna_struct("IDPropertyGroup"));
  ASSERT_EQ(reg, rna_id_property_group_register);

  // 31 letters are the longest name accepted and 32 are refused. The 32 in the message therefore
  // leaves room for 31 letters and the terminator.
  const std::string ok(31, 'a');
  StructRNA *type = reg(QKE_globals.main, &reports, nullptr, ok.c_str(), validate_ok, nullptr,
                        nullptr);
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(RNA_struct_find(ok.c_str()), type);
  EXPECT_EQ(RNA_struct_base_get(type), rna_struct("IDPropertyGroup"));
  EXPECT_EQ(report_count(), 0);
  // The unregister callback is taken from the type itself. Afterwards the name can no longer be
  // looked up.
  RNA_struct_unregister_callback(type)(QKE_globals.main, type);
  EXPECT_EQ(RNA_struct_find(ok.c_str()), nullptr);

  const std::string too_long(32, 'b');
  EXPECT_EQ(reg(QKE_globals.main, &reports, nullptr, too_long.c_str(), validate_ok, nullptr,
                nullptr),
            nullptr);
  EXPECT_EQ(last_report(), "registering id property class: '" + too_long +
                               "' is too long, maximum length is 32.");
  EXPECT_EQ(RNA_struct_find(too_long.c_str()), nullptr);

  EXPECT_EQ(reg(QKE_globals.main, &reports, nullptr, "Refused", validate_refuses, nullptr,
                nullptr),
            nullptr);
  EXPECT_EQ(RNA_struct_find("Refused"), nullptr);
}

TEST_F(RNAIDTest, PropertyGroupKeepsItsSubtypeAndStoresMembers)
{
  StructRNA *type = RNA_struct_register_callback(rna_struct("IDPropertyGroup"))(
      QKE_globals.main, &reports, nullptr, "Settings", validate_ok, nullptr, nullptr);
  ASSERT_NE(type, nullptr);
  IDPropertyTemplate tmpl = {};
  IDProperty *group = IDP_create(IDP_GROUP, tmpl, "settings");
  PointerRNA ptr;
  // The group has no owning block. The pointer must keep the registered subtype instead of falling
  // back to "IDPropertyGroup".
  RNA_pointer_make(nullptr, type, group, &ptr);
  EXPECT_EQ(ptr.type, type);

  EXPECT_EQ(RNA_struct_id_properties_get(&ptr, 0), group) << "the group is its own members";

  // The write creates the member inside the group, which is why it can then be found there as a
  // string property.
  RNA_string_set(&ptr, "name", "first");
  IDProperty *member = IDP_group_find_by_name(group, "name");
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(member->type, IDP_STRING);
  IDP_free_property(group);
  RNA_struct_unregister_callback(type)(QKE_globals.main, type);
}

TEST_F(RNAIDTest, LibraryPathIsItsName)
{
  Library *lib = static_cast<Library *>(QKE_id_alloc_record(ID_LI));
  memcpy(lib->id.name, "LIlib", 6);
  QVI_list_push_back(&QKE_globals.main->libraries, lib);
  Object *ob = QKE_object_create_bare(OB_EMPTY, "Linked");
  ob->id.lib = lib;
  PointerRNA ptr = id_pointer(&ob->id);
  PointerRNA library = RNA_pointer_get(&ptr, "library");
  EXPECT_EQ(library.data, lib);
  EXPECT_EQ(library.type, rna_struct("Library"));

  // The path has 2 + 260 = 262 characters and is cut to 239.
  const std::string path = "//" + std::string(260, 'p');
  RNA_string_set(&library, "filename", path.c_str());
  EXPECT_EQ(strlen(lib->name), 239u);
  ob->id.lib = nullptr;
}
