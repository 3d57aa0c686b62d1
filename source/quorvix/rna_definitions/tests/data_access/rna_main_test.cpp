/* The "Main" type: the global switches, the collections over the main database's lists and the
 * containers' new, load and remove methods with their refusals. */
#include "rna_data_fixture.h"

#include "QKE_context.h"
#include "rna_struct_lookup.h"


#include "QKE_material.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "QKE_texture.h"

#include "material_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "texture_types.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// Drives the main database through its RNA pointer, as a script would, and compares what the
// properties and methods report with the C structs behind them. SetUp makes a pointer for the
// global database, container() turns a collection name into the pointer that carries its methods,
// and call_new and call_remove run those methods through a parameter list. The tests share the
// global database and the fixture's report list, so a refusal is checked twice: by its message and
// by the block still being in its list.
class RNAMainTest : public RNADataTest
{
protected:
  PointerRNA main_ptr = {};

  void SetUp() override
  {
    RNADataTest::SetUp();
    // The pointer is made for whatever QKE_globals.main holds now; a test that replaced the global
    // would have to make it again, and container() would notice the mismatch.
    RNA_pointer_make_for_main(QKE_globals.main, &main_ptr);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use main_ptr
    // unchecked.
    ASSERT_NE(main_ptr.type, nullptr);
  }

  /* The container pointer of a collection: the main database as data. */
  PointerRNA container(const char *collection)
  {
    PropertyRNA *prop = RNA_struct_lookup_property(&main_ptr, collection);
    EXPECT_NE(prop, nullptr) << collection;
    PointerRNA ptr = {};
    // The EXPECT above does not stop the test, so a missing property is tested again here before
    // it is passed on.
    EXPECT_TRUE(prop && RNA_property_collection_api_pointer(&main_ptr, prop, &ptr)) << collection;
    EXPECT_EQ(ptr.data, QKE_globals.main);
    return ptr;
  }

  /* new (name) of collection; the new block or null. */
  ID *call_new(const char *collection, const char *name)
  {
    PointerRNA ptr = container(collection);
    MethodParameterList list;
    ID *result = nullptr;
    call(&ptr, "new", &list, [&](MethodParameterList *l) {
      // Parameters are stored by address: for a string that is the address of the char pointer,
      // not the text itself.
      RNA_parameter_store_by_name(l, "name", &name);
    });
    void *slot = nullptr;
    // The return value is found through the method's own c_ret, so the helper need not know what a
    // given collection calls its result.
    RNA_parameter_locate_by_name(&list, RNA_struct_find_method(&ptr, "new")->c_ret->identifier,
                                 &slot);
    // Copied out before the list is released, because the slot is reached through that list.
    memcpy(&result, slot, sizeof(result));
    RNA_parameter_list_release(&list);
    return result;
  }

  // The parameter name is passed in because it differs by collection, such as "material" or
  // "texture". A refusal gives no return value here; callers look at the reports and the list.
  void call_remove(const char *collection, const char *parameter, ID *id)
  {
    PointerRNA ptr = container(collection);
    MethodParameterList list;
    call(&ptr, "remove", &list, [&](MethodParameterList *l) {
      RNA_parameter_store_by_name(l, parameter, &id);
    });
    RNA_parameter_list_release(&list);
  }
};

TEST_F(RNAMainTest, DebugIsTheGlobalBit)
{
  // Another bit is set beforehand to show that the switch leaves it alone: 0x2 becomes 0x1002 with
  // debug on and returns to 0x2 with it off.
  QKE_globals.flags = 0x2;
  RNA_boolean_set(&main_ptr, "debug", true);
  EXPECT_EQ(QKE_globals.flags, 0x1002);
  PropertyRNA *prop = RNA_struct_lookup_property(&main_ptr, "debug");
  // The raw read gives the masked bit, 0x1000 or 4096, not 1, so a caller must test for non-zero
  // instead of comparing with true.
  EXPECT_EQ(RNA_property_boolean_read(&main_ptr, prop), 4096);
  RNA_boolean_set(&main_ptr, "debug", false);
  EXPECT_EQ(QKE_globals.flags, 0x2);

  QKE_globals.relbase_valid = 1;
  EXPECT_TRUE(RNA_boolean_get(&main_ptr, "file_is_saved"));
  strcpy(QKE_globals.main->name, "/tmp/doc.quorv");
  // RNA_string_get is given no size, so the buffer must have room for the whole path and its
  // terminator.
  char name[240];
  RNA_string_get(&main_ptr, "filename", name);
  EXPECT_STREQ(name, "/tmp/doc.quorv");
}

TEST_F(RNAMainTest, CollectionsWalkTheListsRefined)
{
  Material *first = QKE_material_add("First");
  QKE_material_add("Second");
  Tex *tex = QKE_texture_add("Clouds");
  // The type decides the refined struct: the item found in "textures" is then described as
  // CloudsTexture, not as the general texture.
  tex->type = TEX_CLOUDS;
  PropertyRNA *materials = RNA_struct_lookup_property(&main_ptr, "materials");
  EXPECT_EQ(RNA_property_collection_count(&main_ptr, materials), 2);
  PointerRNA item;
  ASSERT_TRUE(RNA_property_collection_find_by_index(&main_ptr, materials, 0, &item));
  EXPECT_EQ(item.data, first);
  ASSERT_TRUE(RNA_property_collection_find_by_name(
      &main_ptr, RNA_struct_lookup_property(&main_ptr, "textures"), "Clouds", &item));
  EXPECT_STREQ(RNA_struct_identifier_get(item.type), "CloudsTexture");
  EXPECT_EQ(item.owner_id, &tex->id);
  EXPECT_EQ(RNA_property_collection_count(&main_ptr, RNA_struct_lookup_property(&main_ptr, "worlds")),
            0);
}

TEST_F(RNAMainTest, NewBlocksAndTheirUsers)
{
  // User counts right after new differ by collection. The brush's single user is the fake one,
  // which is why its flag is set while a material with the same count has none.
  const struct {
    const char *collection, *name;
    int users;
    bool fake_user;
  } cases[] = {
      {"materials", "Material", 1, false}, {"textures", "Texture", 0, false},
      {"brushes", "Brush", 1, true},       {"actions", "Action", 1, false},
      {"cameras", "Camera", 1, false},     {"worlds", "World", 0, false},
      {"meshes", "Mesh", 0, false},        {"scenes", "Scene", 1, false},
  };
  for (const auto &c : cases) {
    ID *id = call_new(c.collection, c.name);
    ASSERT_NE(id, nullptr) << c.collection;
    EXPECT_EQ(id->us, c.users) << c.collection;
    EXPECT_EQ((id->flag & ID_FLAG_FAKEUSER) != 0, c.fake_user) << c.collection;
  }
}

// What counts is real users: the material has 1 and stays, the texture has 0 and goes, and the
// brush has 1 that is fake, leaving 0, so it goes too.
TEST_F(RNAMainTest, RemoveRefusesBlocksInUse)
{
  ID *material = call_new("materials", "Material");
  call_remove("materials", "material", material);
  EXPECT_EQ(last_report(), "Material \"Material\" must have zero users to be removed, found 1.");
  EXPECT_EQ(QKE_globals.main->materials.first, material);

  ID *texture = call_new("textures", "Texture");
  call_remove("textures", "texture", texture);
  EXPECT_EQ(QKE_globals.main->textures.first, nullptr);

  ID *brush = call_new("brushes", "Brush");
  // The material's refusal is already in the reports, so the brush is judged by whether the count
  // grows, not by the last message.
  const int reports_before = report_count();
  call_remove("brushes", "brush", brush);
  EXPECT_EQ(report_count(), reports_before) << "a fake user is no real user";
  EXPECT_EQ(QKE_globals.main->brushes.first, nullptr);
}

TEST_F(RNAMainTest, ObjectsTakeOnlyObjectData)
{
  ID *texture = call_new("textures", "Texture");
  PointerRNA ptr = container("objects");
  MethodParameterList list;
  const char *name = "Object";
  call(&ptr, "new", &list, [&](MethodParameterList *l) {
    RNA_parameter_store_by_name(l, "name", &name);
    RNA_parameter_store_by_name(l, "object_data", &texture);
  });
  EXPECT_EQ(last_report(), "ID type 'TEXTURE' is not valid for a object.");
  EXPECT_EQ(QKE_globals.main->objects.first, nullptr);
  RNA_parameter_list_release(&list);

  ID *mesh = call_new("meshes", "Mesh");
  ID *none = nullptr;
  // The mesh comes first and null second, giving one mesh object and one empty; null is valid
  // data, unlike the texture above.
  for (ID *data : {mesh, none}) {
    call(&ptr, "new", &list, [&](MethodParameterList *l) {
      RNA_parameter_store_by_name(l, "name", &name);
      RNA_parameter_store_by_name(l, "object_data", &data);
    });
    RNA_parameter_list_release(&list);
  }
  Object *with_mesh = static_cast<Object *>(QKE_globals.main->objects.first);
  ASSERT_NE(with_mesh, nullptr);
  Object *empty = with_mesh->id.next ? static_cast<Object *>(with_mesh->id.next) : nullptr;
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(with_mesh->type, OB_MESH);
  EXPECT_EQ(with_mesh->data, mesh);
  // The mesh started with no users, so this 1 comes from the object that took it as data.
  EXPECT_EQ(mesh->us, 1);
  EXPECT_EQ(with_mesh->id.us, 0);
  EXPECT_EQ(empty->type, OB_EMPTY);
}

/* An object at zero users can still be the scene's camera, a child's parent or a constraint
 * target: removing it has to clear those, or the next scene update reads freed memory. */
TEST_F(RNAMainTest, RemovingAnObjectClearsWhatStillPointsAtIt)
{
  // The cast from ID to Scene relies on the ID being the struct's first member.
  auto *scene = reinterpret_cast<Scene *>(call_new("scenes", "Scene"));
  ASSERT_NE(scene, nullptr);
  PointerRNA objects = container("objects");
  auto new_empty = [&](const char *name) {
    MethodParameterList list;
    ID *none = nullptr;
    call(&objects, "new", &list, [&](MethodParameterList *l) {
      RNA_parameter_store_by_name(l, "name", &name);
      RNA_parameter_store_by_name(l, "object_data", &none);
    });
    RNA_parameter_list_release(&list);
    // The object is read from the tail of the list, not from the method's return slot as in
    // call_new.
    return static_cast<Object *>(QKE_globals.main->objects.last);
  };
  // The lambdas capture nothing, so they convert to plain function pointers. still_refers may
  // compare the address of gone but must not read through it, as it runs after the removal.
  struct Case {
    const char *what;
    void (*refer)(Scene *scene, Object *gone, Object *other);
    bool (*still_refers)(const Scene *scene, const Object *gone, const Object *other);
  };
  const Case cases[] = {
      {"the scene's camera", [](Scene *sc, Object *gone, Object *) { sc->camera = gone; },
       [](const Scene *sc, const Object *gone, const Object *) { return sc->camera == gone; }},
      {"a child's parent", [](Scene *, Object *gone, Object *o) { o->parent = gone; },
       [](const Scene *, const Object *gone, const Object *o) { return o->parent == gone; }},
  };
  for (const Case &c : cases) {
    Object *gone = new_empty("Gone");
    Object *other = new_empty("Other");
    ASSERT_NE(gone, other);
    c.refer(scene, gone, other);
    // Plain pointer assignments add no user, so the zero-user rule does not refuse the removal and
    // the clearing is really exercised.
    ASSERT_EQ(gone->id.us, 0) << c.what;
    call_remove("objects", "object", &gone->id);
    EXPECT_NE(QKE_globals.main->objects.last, nullptr) << c.what;
    EXPECT_EQ(QKE_globals.main->objects.last, other) << c.what << ": the object was not removed";
    EXPECT_FALSE(c.still_refers(scene, gone, other)) << c.what << " still points at it";
  }
}

TEST_F(RNAMainTest, TheLastSceneStays)
{
  ID *only = call_new("scenes", "Only");
  call_remove("scenes", "scene", only);
  EXPECT_EQ(last_report(), "Scene \"Only\" is the last, cant ve removed.");
  EXPECT_EQ(QKE_globals.main->scenes.first, only);

  /* The context's scene, being removed, is switched to its neighbour first. */
  ID *second = call_new("scenes", "Second");
  // The method is called by hand here because the call helper takes no context, and this case
  // needs one whose scene is the block being removed.
  bContext *C = CTX_create();
  CTX_set_scene(C, reinterpret_cast<Scene *>(only));
  PointerRNA scenes = container("scenes");
  MethodRNA *remove = RNA_struct_find_method(&scenes, "remove");
  MethodParameterList list;
  RNA_parameter_list_create(&list, &scenes, remove);
  RNA_parameter_store_by_name(&list, "scene", &only);
  RNA_method_call(C, &reports, &scenes, remove, &list);
  RNA_parameter_list_release(&list);
  // With the scenes Only and Second, removing Only moves the context to Second, which is then both
  // first and last in the list.
  EXPECT_EQ(CTX_get_scene(C), reinterpret_cast<Scene *>(second));
  CTX_free(C);
  EXPECT_EQ(QKE_globals.main->scenes.first, second);
  EXPECT_EQ(QKE_globals.main->scenes.last, second);
}

/* A file that is no text (it holds a zero byte) says so in the reports, ahead of the failure; the
 * reason was only printed, without a line end, and the script saw the failure alone. */
TEST_F(RNAMainTest, TextLoadFailureIsReportedWithItsReason)
{
  const std::string binary = testing::TempDir() + "rna_main_not_text.bin";
  {
    // The literal is split after \x7f because a hex escape takes in every hex digit that follows,
    // and E is one.
    const char bytes[] = "\x7f" "ELF\0\0\1";
    // The length is given explicitly: sizeof counts 8 bytes, less the terminator leaves 7, whereas
    // a plain char pointer would stop at the first zero after 4. The temporary stream closes at
    // the end of the statement, so the file is complete before it is loaded.
    std::ofstream(binary, std::ios::binary) << std::string(bytes, sizeof(bytes) - 1);
  }
  const struct {
    const char *name;
    std::string path;
    std::vector<std::string> messages;
  } rows[] = {
      {"missing", "/nonexistent/quorvix/text.txt",
       {"Cannot open \"/nonexistent/quorvix/text.txt\": No such file or directory",
        "Couldn't load text from path \"/nonexistent/quorvix/text.txt\"."}},
      {"zero byte", binary,
       {"Cannot open \"" + binary + "\": it holds zero bytes and is no text",
        "Couldn't load text from path \"" + binary + "\"."}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // The whole list is compared below, so messages from the previous row have to go first.
    QKE_report_list_clear(&reports);
    PointerRNA ptr = container("texts");
    MethodParameterList list;
    const char *path = row.path.c_str();
    // Capturing starts before the call so that a reason printed to stdout, instead of reported,
    // fails the row.
    testing::internal::CaptureStdout();
    call(&ptr, "load", &list, [&](MethodParameterList *l) {
      RNA_parameter_store_by_name(l, "path", &path);
    });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    std::vector<std::string> messages;
    // Walks the reports in list order, so the reason has to come before the general failure.
    for (const Report *r = static_cast<const Report *>(reports.list.first); r; r = r->next) {
      messages.push_back(r->message);
    }
    EXPECT_EQ(messages, row.messages);
    // A failed load must not leave a partly made text block in the database.
    EXPECT_EQ(QKE_globals.main->texts.first, nullptr);
    RNA_parameter_list_release(&list);
  }
  std::remove(binary.c_str());
}
