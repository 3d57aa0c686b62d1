/*
 * Checks the operations that work on a whole main database: finding the list of a type code, the
 * order of the list array, destruction, bulk flag changes and making library blocks local. The
 * tests fill lists with bare blocks, call one kernel function and compare flags, names, library
 * pointers or the count of allocated memory blocks. Some replace a type's callbacks; MainFixture
 * puts those back in TearDown. The callbacks carry no user data, so they pass results through
 * file-level variables, which a test must set up before the call.
 */
#include "QKE_main.h"

#include "main_fixture.h"

#include "object_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Pairs a type code with a pointer to member, so that one loop can compare the returned address
// with the field of whichever Main is current.
struct ListCase {
  short code;
  ListBase Main::*member;
};

/* The Main field of each code. */
const ListCase list_cases[] = {
    {ID_SC, &Main::scenes},          {ID_LI, &Main::libraries}, {ID_OB, &Main::objects},
    {ID_ME, &Main::meshes},          {ID_CU, &Main::curves},    {ID_MB, &Main::metaballs},
    {ID_MA, &Main::materials},       {ID_TE, &Main::textures},  {ID_IM, &Main::images},
    {ID_WV, &Main::waves},           {ID_LT, &Main::lattices},  {ID_LA, &Main::lamps},
    {ID_CA, &Main::cameras},         {ID_IP, &Main::ipos},      {ID_KE, &Main::keys},
    {ID_WO, &Main::worlds},          {ID_SR, &Main::screens},   {ID_PY, &Main::scripts},
    {ID_VF, &Main::fonts},           {ID_TX, &Main::texts},     {ID_SO, &Main::sounds},
    {ID_GR, &Main::groups},          {ID_AR, &Main::armatures}, {ID_AC, &Main::actions},
    {ID_NT, &Main::node_groups},     {ID_BR, &Main::brushes},   {ID_PA, &Main::particles},
    {ID_WM, &Main::window_managers}, {ID_GD, &Main::gpencil},
};

TEST_F(MainFixture, ListOfIDCode)
{
  for (const ListCase &row : list_cases) {
    SCOPED_TRACE(code_text(row.code));
    EXPECT_EQ(QKE_main_list_of_idcode(bmain(), row.code), &(bmain()->*row.member));
  }
  // Codes without a list of their own give null, and so does a null main, rather than some default
  // list.
  EXPECT_EQ(QKE_main_list_of_idcode(bmain(), ID_ID), nullptr);
  EXPECT_EQ(QKE_main_list_of_idcode(bmain(), ID_SQ), nullptr);
  EXPECT_EQ(QKE_main_list_of_idcode(bmain(), 0), nullptr);
  EXPECT_EQ(QKE_main_list_of_idcode(nullptr, ID_OB), nullptr);
}

// The order matters beyond this test: destruction is expected to free scenes (entry 25), then
// objects (24), meshes (9) and materials (6), which is this array read from its end.
TEST_F(MainFixture, ListArrayOrder)
{
  const std::vector<ListBase Main::*> expected = {
      &Main::ipos,      &Main::actions,   &Main::keys,      &Main::node_groups,
      &Main::images,    &Main::textures,  &Main::materials, &Main::fonts,
      &Main::armatures, &Main::meshes,    &Main::curves,    &Main::metaballs,
      &Main::waves,     &Main::lattices,  &Main::lamps,     &Main::cameras,
      &Main::texts,     &Main::sounds,    &Main::groups,    &Main::brushes,
      &Main::scripts,   &Main::particles, &Main::worlds,    &Main::screens,
      &Main::objects,   &Main::scenes,    &Main::libraries, &Main::window_managers,
      &Main::gpencil};
  ListBase *lists[QKE_MAIN_LIST_ARRAY_LEN];
  ASSERT_EQ(QKE_main_list_array(bmain(), lists), 29);
  for (size_t a = 0; a < expected.size(); a++) {
    EXPECT_EQ(lists[a], &(bmain()->*expected[a])) << "entry " << a;
  }
  // The entry after the last list is null, so a caller can loop until null; the array therefore
  // needs room for 30 pointers.
  EXPECT_EQ(lists[29], nullptr);
}

std::vector<std::string> freed;

void record_free(ID *id)
{
  // Copies the whole name, code bytes included, because the record is gone once the destruction is
  // over. A scene called "Scene" is logged as "SCScene".
  freed.push_back(id->name);
}

TEST_F(MainFixture, DestroyFreesUsersBeforeWhatTheyUse)
{
  freed.clear();
  for (short code : all_list_codes()) {
    // The replacement only logs. The records themselves must still be released by the destruction,
    // as the block count at the end shows.
    QKE_idtype_ops(code)->free = record_free;
  }
  /* Not the current main: destroying any chained main works the same way. */
  Main *other = MEM_calloc_struct<Main>("test main");
  ID *mesh = add_bare_block(&other->meshes, ID_ME, "Mesh");
  add_bare_block(&other->materials, ID_MA, "Material");
  for (const char *name : {"A", "B"}) {
    Object *ob = reinterpret_cast<Object *>(QKE_id_alloc_record(ID_OB));
    ob->id.name[0] = 'O';
    ob->id.name[1] = 'B';
    std::strcpy(ob->id.name + 2, name);
    // Both objects share the mesh without raising its user count; the logging callbacks never
    // touch the counts.
    ob->data = mesh;
    QVI_list_push_back(&other->objects, ob);
  }
  add_bare_block(&other->scenes, ID_SC, "Scene");
  const size_t blocks = MEM_blocks_in_use();

  QKE_main_destroy(other);
  EXPECT_EQ(freed, (std::vector<std::string>{"SCScene", "OBA", "OBB", "MEMesh", "MAMaterial"}));
  // Six blocks go: the mesh, the material, two objects, the scene and the main record itself.
  EXPECT_EQ(MEM_blocks_in_use(), blocks - 6);
  QKE_main_destroy(nullptr);
}

// Puts one block in each of three lists, among them the grease pencil list, which is the last
// entry of the list array, so a loop that stops early is noticed.
struct BulkFlagsTest : MainFixture {
  std::vector<ID *> blocks;

  void SetUp() override
  {
    // Has to come first, because list() looks into the main database that the base class creates.
    MainFixture::SetUp();
    blocks = {add_bare_block(list(ID_OB), ID_OB, "Cube"),
              add_bare_block(list(ID_ME), ID_ME, "Mesh"),
              add_bare_block(list(ID_GD), ID_GD, "Pencil")};
  }
};

TEST_F(BulkFlagsTest, TagAndSetFlags)
{
  blocks[0]->flag = ID_FLAG_EXTERN;
  // The second argument chooses between setting the tag (1) and clearing it (0); other bits, such
  // as the extern flag, must survive both.
  QKE_main_tag_all_ids(bmain(), 1);
  for (ID *id : blocks) {
    EXPECT_TRUE(id->flag & ID_FLAG_TAG) << id->name;
  }
  EXPECT_EQ(blocks[0]->flag, ID_FLAG_EXTERN | ID_FLAG_TAG);
  QKE_main_tag_all_ids(bmain(), 0);
  EXPECT_EQ(blocks[0]->flag, ID_FLAG_EXTERN);

  // Takes no main argument and works on the current one. Several bits can be set at once, and
  // clearing one below must leave the other.
  QKE_main_set_id_flags(ID_FLAG_PRE_EXISTING | ID_FLAG_FAKEUSER, 1);
  EXPECT_EQ(blocks[2]->flag, ID_FLAG_PRE_EXISTING | ID_FLAG_FAKEUSER);
  QKE_main_set_id_flags(ID_FLAG_PRE_EXISTING, 0);
  EXPECT_EQ(blocks[2]->flag, ID_FLAG_FAKEUSER);
  EXPECT_EQ(blocks[0]->flag, ID_FLAG_EXTERN | ID_FLAG_FAKEUSER);
}

TEST_F(BulkFlagsTest, ClearNewPointers)
{
  for (ID *id : blocks) {
    id->flag = ID_FLAG_NEW | ID_FLAG_TAG;
    id->newid = blocks[0];
  }
  QKE_main_clear_new_pointers();
  for (ID *id : blocks) {
    // Only the "new" bit is dropped together with the pointer; the tag belongs to other operations
    // and stays.
    EXPECT_EQ(id->flag, ID_FLAG_TAG) << id->name;
    EXPECT_EQ(id->newid, nullptr) << id->name;
  }
}

TEST_F(MainFixture, LinkedObjectsTaggedForRecalc)
{
  Library library = {};
  Object *local = reinterpret_cast<Object *>(QKE_id_create_in_list(list(ID_OB), ID_OB, "L"));
  Object *linked = reinterpret_cast<Object *>(QKE_id_create_in_list(list(ID_OB), ID_OB, "X"));
  linked->id.lib = &library;
  linked->recalc = 8;
  QKE_main_tag_linked_objects_recalc(bmain());
  // 15 is the earlier 8 with the bits 1, 2 and 4 added, so a pending recalculation is kept. The
  // local object must not be tagged.
  EXPECT_EQ(linked->recalc, 15);
  EXPECT_EQ(local->recalc, 0);
}

// Supplies two unrelated libraries and one nested under the first. They are members of the
// fixture, so they outlive the blocks that TearDown destroys.
struct MakeLocalTest : MainFixture {
  Library library = {};
  Library other_library = {};
  Library nested_library = {};

  void SetUp() override
  {
    MainFixture::SetUp();
    nested_library.parent = &library;
  }

  ID *linked_block(short code, const char *name, Library *lib, short flag)
  {
    // The bare block keeps its name as given, which lets a test place several blocks with equal
    // names in one list.
    ID *id = add_bare_block(list(code), code, name);
    id->lib = lib;
    id->flag = flag;
    return id;
  }
};

TEST_F(MakeLocalTest, LibraryBlocksBecomeLocalWithUniqueNames)
{
  ID *local = QKE_id_create_in_list(list(ID_OB), ID_OB, "Cube");
  ID *linked = linked_block(ID_OB, "Cube", &library, ID_FLAG_EXTERN);
  ID *foreign = linked_block(ID_OB, "Cube", &other_library, ID_FLAG_EXTERN);
  ID *kept = linked_block(ID_ME, "Mesh", &library, ID_FLAG_EXTERN | ID_FLAG_PRE_EXISTING);
  ID *appended = linked_block(ID_ME, "Mesh", &library, ID_FLAG_INDIRECT);
  // Set on a block that is already local, to show that stale copy pointers are cleared there too.
  local->newid = linked;

  // The 1 limits the work to blocks without the pre-existing flag, so of the two meshes only
  // "appended" changes.
  QKE_main_make_library_local(&library, 1);

  EXPECT_EQ(linked->lib, nullptr);
  EXPECT_EQ(linked->flag, 0);
  EXPECT_STREQ(linked->name + 2, "Cube.001");
  EXPECT_EQ(local->newid, nullptr);
  // The block made local is renamed and sorted next to the other local one, while the foreign
  // "Cube" keeps its name and place at the end.
  EXPECT_EQ(list_names(list(ID_OB)), (std::vector<std::string>{"Cube", "Cube.001", "Cube"}));
  EXPECT_EQ(list(ID_OB)->last, foreign);
  EXPECT_EQ(foreign->lib, &other_library);

  EXPECT_EQ(kept->lib, &library) << "pre-existing blocks are not what the append brought";
  EXPECT_EQ(appended->lib, nullptr);
  // No number is added although "kept" is also called "Mesh": that block still belongs to a
  // library, and names need to be unique only among local blocks.
  EXPECT_STREQ(appended->name + 2, "Mesh");
}

TEST_F(MakeLocalTest, AllLibrariesWithoutTagFilter)
{
  ID *a = linked_block(ID_ME, "A", &library, ID_FLAG_EXTERN | ID_FLAG_PRE_EXISTING);
  ID *b = linked_block(ID_ME, "B", &other_library, ID_FLAG_INDIRECT);
  ID *unused = linked_block(ID_ME, "C", &other_library, 0);
  // A null library stands for all of them, and 0 turns the pre-existing filter off, so "a" is
  // converted this time.
  QKE_main_make_library_local(nullptr, 0);
  EXPECT_EQ(a->lib, nullptr);
  EXPECT_EQ(a->flag, ID_FLAG_PRE_EXISTING);
  EXPECT_EQ(b->lib, nullptr);
  EXPECT_EQ(unused->lib, &other_library) << "neither linked nor new: left alone";
}

TEST_F(MakeLocalTest, WhatLocalObjectsUseBecomesExtern)
{
  ID *mesh = linked_block(ID_ME, "Mesh", &other_library, ID_FLAG_INDIRECT);
  ID *material = linked_block(ID_MA, "Mat", &other_library, ID_FLAG_INDIRECT);
  ID *group = linked_block(ID_GR, "Group", &other_library, ID_FLAG_INDIRECT);
  ID *proxy = linked_block(ID_OB, "Proxy", &other_library, ID_FLAG_INDIRECT);
  // No object uses this texture; it becomes extern because the parent of its library is the one
  // being made local.
  ID *nested = linked_block(ID_TE, "Tex", &nested_library, ID_FLAG_INDIRECT);
  ID *unrelated = linked_block(ID_TE, "Other", &other_library, ID_FLAG_INDIRECT);

  Object *ob = reinterpret_cast<Object *>(QKE_id_create_in_list(list(ID_OB), ID_OB, "Ob"));
  ob->data = mesh;
  // The first slot is empty on purpose: the walk over the slots must step over null and still
  // reach the second.
  Material *materials[2] = {nullptr, reinterpret_cast<Material *>(material)};
  ob->mat = materials;
  ob->totcol = 2;
  ob->dup_group = reinterpret_cast<Group *>(group);
  ob->proxy = reinterpret_cast<Object *>(proxy);

  QKE_main_make_library_local(&library, 0);

  for (ID *id : {mesh, material, group, proxy, nested}) {
    EXPECT_EQ(id->flag, ID_FLAG_EXTERN) << id->name;
  }
  EXPECT_EQ(unrelated->flag, ID_FLAG_INDIRECT);
  EXPECT_EQ(mesh->lib, &other_library);
  // The slot array lives on the stack, so the object must let go of it before TearDown destroys
  // the object.
  ob->mat = nullptr;
}

char image_path[240];
// Hands out the buffer itself, so the kernel rewrites the path in place and the test can read the
// result there.
char *image_path_of(ID * /*id*/)
{
  return image_path;
}

/* The path a linked image's "//" path becomes when its library is made local, beside the
 * document at document_path (saved or not). */
std::string rebased_image_path(MakeLocalTest &test, const char *document_path, int saved)
{
  QKE_idtype_ops(ID_IM)->file_path = image_path_of;
  std::strcpy(test.library.filename, "/proj/libs/lib.quorv");
  std::strcpy(QKE_globals.document_path, document_path);
  QKE_globals.relbase_valid = saved;
  std::strcpy(image_path, "//tex/wood.png");
  test.linked_block(ID_IM, "wood.png", &test.library, ID_FLAG_EXTERN);
  QKE_main_make_library_local(&test.library, 0);
  QKE_globals.relbase_valid = 0;
  return image_path;
}

TEST_F(MakeLocalTest, RelativeImagePathFollowsTheDocument)
{
  // "//" means the library's folder before the call, so the file is /proj/libs/tex/wood.png; seen
  // from /proj/scenes that is one level up and then down into libs.
  EXPECT_EQ(rebased_image_path(*this, "/proj/scenes/doc.quorv", 1), "//../libs/tex/wood.png");
}

/* A document never saved (the start-up one, read from memory) has no folder: the path stays
 * whole instead of naming a file under the root once the document is saved. */
TEST_F(MakeLocalTest, RelativeImagePathOfAnUnsavedDocumentStaysWhole)
{
  EXPECT_EQ(rebased_image_path(*this, "<memory2>", 0), "/proj/libs/tex/wood.png");
}

} // namespace
