/*
 * Follows data blocks through their life: allocation, creation in a list, user counting, making
 * local, copying and freeing. Tests fill the slots of the type table and the global hooks with
 * small recorders that append to one shared list of events, then compare that list with the calls
 * they expect, in order. LifeCycleTest empties the list before each test, and the blocks mostly
 * live in the lists of the fixture's main database. Calls with a test argument of 1 must answer
 * without recording anything.
 */
#include "QKE_id.h"
#include "QKE_idprop.h"

#include "main_fixture.h"

#include "camera_types.h"
#include "object_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

/* What the recording slots and hooks saw, in order. */
std::vector<std::string> events;

// Uses the whole name with its two code letters, so freeing object Cube reads "free OBCube".
std::string event_of(const char *what, const ID *id)
{
  return std::string(what) + " " + (id ? id->name : "(null)");
}

// Records and frees nothing: the slot covers what a type owns, and the record itself is released
// by QKE_id_free_from_list.
void record_free(ID *id)
{
  events.push_back(event_of("free", id));
}
// Passes the work on to the generic copy, so the result can be checked; it is null for a type
// without a record.
ID *record_copy(ID *id)
{
  events.push_back(event_of("copy", id));
  return QKE_id_copy_generic(id);
}
// Leaves the block as it is, so a test sees just that the slot was called.
void record_make_local(ID *id)
{
  events.push_back(event_of("local", id));
}

struct LifeCycleTest : MainFixture {
  // Lives in the fixture, outside the main database; blocks point their lib at it to count as
  // linked.
  Library library = {};

  void SetUp() override
  {
    // The base fixture is set up first; this one adds just the empty event list.
    MainFixture::SetUp();
    events.clear();
  }
};

struct AllocCase {
  const char *name;
  short code;
  size_t length; /* 0: no record */
};

const AllocCase alloc_cases[] = {
    {"object", ID_OB, sizeof(Object)},          {"camera", ID_CA, sizeof(Camera)},
    {"library", ID_LI, sizeof(Library)},        {"scripts are never created", ID_PY, 0},
    {"placeholder code has no list", ID_ID, 0}, {"sequence code has no list", ID_SQ, 0},
    {"unknown code", ID_CODE('Z', 'Z'), 0},
};

TEST_F(LifeCycleTest, AllocRecordOfCode)
{
  for (const AllocCase &row : alloc_cases) {
    SCOPED_TRACE(row.name);
    void *record = QKE_id_alloc_record(row.code);
    if (row.length == 0) {
      EXPECT_EQ(record, nullptr);
      continue;
    }
    ASSERT_NE(record, nullptr);
    // The length tells that the code was matched with the right struct, and the next check that
    // the record is zeroed to its last byte.
    EXPECT_EQ(MEM_block_length(record), row.length);
    const char *bytes = static_cast<const char *>(record);
    EXPECT_TRUE(std::all_of(bytes, bytes + row.length, [](char c) { return c == 0; }));
    MEM_free_block(record);
  }
}

TEST_F(LifeCycleTest, CreateInList)
{
  ID *cube = QKE_id_create_in_list(list(ID_OB), ID_OB, "Cube");
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(list(ID_OB)->last, cube);
  EXPECT_EQ(QKE_id_code(cube), ID_OB);
  EXPECT_EQ(std::string(cube->name, 2), "OB");
  EXPECT_EQ(cube->us, 1);
  EXPECT_EQ(cube->icon_id, 0);
  EXPECT_EQ(cube->lib, nullptr);

  EXPECT_EQ(QKE_id_create_in_list(nullptr, ID_OB, "Cube"), nullptr);
  // Scripts have a list but no record, so creation returns null and leaves the list empty.
  EXPECT_EQ(QKE_id_create_in_list(list(ID_PY), ID_PY, "script"), nullptr);
  EXPECT_EQ(list(ID_PY)->first, nullptr);
}

TEST(IDCode, BytesReadAsLittleEndianValue)
{
  // 'O' is 0x4F and 'B' is 0x42; the first letter sits in the low byte, which gives 0x424F.
  EXPECT_EQ(ID_OB, 0x424F);
  EXPECT_EQ(ID_SC, short('S' | ('C' << 8)));
}

TEST_F(LifeCycleTest, UserCountsAndExtern)
{
  ID *linked = add_bare_block(list(ID_ME), ID_ME, "Mesh");
  linked->lib = &library;
  // The unrelated tag is there to show that gaining a user swaps indirect for extern and keeps the
  // other flags.
  linked->flag = ID_FLAG_INDIRECT | ID_FLAG_TAG;

  EXPECT_EQ(QKE_id_user_increment(linked), linked);
  EXPECT_EQ(linked->us, 2);
  EXPECT_EQ(linked->flag, ID_FLAG_EXTERN | ID_FLAG_TAG);

  // Three steps take the count from 2 to -1. A plain decrement neither stops at 0 nor frees the
  // block, and it leaves the flags alone.
  QKE_id_user_decrement(linked);
  QKE_id_user_decrement(linked);
  QKE_id_user_decrement(linked);
  EXPECT_EQ(linked->us, -1) << "no lower bound";
  EXPECT_EQ(linked->flag, ID_FLAG_EXTERN | ID_FLAG_TAG);

  linked->flag = ID_FLAG_INDIRECT;
  EXPECT_EQ(QKE_id_make_extern(linked), ID_FLAG_EXTERN);
  EXPECT_EQ(QKE_id_make_extern(nullptr), 0);
  EXPECT_EQ(QKE_id_user_increment(nullptr), nullptr);
  EXPECT_EQ(QKE_id_user_decrement(nullptr), nullptr);
}

TEST_F(LifeCycleTest, UsersBelowZeroAreReportedAndKept)
{
  std::snprintf(library.name, sizeof(library.name), "//lib.quorv");
  ID *local = add_bare_block(list(ID_ME), ID_ME, "Mesh");
  ID *linked = add_bare_block(list(ID_ME), ID_ME, "Linked");
  linked->lib = &library;
  // Starting from 0, QKE_id_free_user takes the count to -1, which is reported instead of freeing
  // the block.
  local->us = 0;
  linked->us = 0;

  testing::internal::CaptureStdout();
  QKE_id_free_user(list(ID_ME), local);
  QKE_id_free_user(list(ID_ME), linked);
  // A linked block's message also carries the name of its library.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR block MEMesh users -1\nERROR block //lib.quorv MELinked users -1\n");
  EXPECT_EQ(list_names(list(ID_ME)), (std::vector<std::string>{"Mesh", "Linked"}));
  EXPECT_EQ(local->us, -1);
}

TEST_F(LifeCycleTest, LastUserFreesAndUnlinksObjects)
{
  QKE_idtype_ops(ID_OB)->free = record_free;
  QKE_idtype_ops(ID_ME)->free = record_free;
  ID *ob = QKE_id_create_in_list(list(ID_OB), ID_OB, "Cube");
  Object *child = reinterpret_cast<Object *>(QKE_id_create_in_list(list(ID_OB), ID_OB, "Child"));
  child->parent = reinterpret_cast<Object *>(ob);
  ID *me = add_bare_block(list(ID_ME), ID_ME, "Mesh");
  // Two users, so the first QKE_id_free_user just lowers the count to 1 and the second one frees
  // the object.
  ob->us = 2;

  QKE_id_free_user(list(ID_OB), ob);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(child->parent, reinterpret_cast<Object *>(ob));
  QKE_id_free_user(list(ID_OB), ob);
  EXPECT_EQ(child->parent, nullptr) << "references to the freed object are cleared first";
  QKE_id_free_user(list(ID_ME), me);
  EXPECT_EQ(events, (std::vector<std::string>{"free OBCube", "free MEMesh"}));
  EXPECT_EQ(list(ID_OB)->first, &child->id);
  EXPECT_EQ(list(ID_ME)->first, nullptr);
}

/* The codes the dispatchers serve; every other code must answer 0 even with a slot filled. */
const std::vector<short> make_local_codes = {ID_CA, ID_LA, ID_MA, ID_PA, ID_MB, ID_OB, ID_AC, ID_KE,
                                             ID_ME, ID_TE, ID_WO, ID_AR, ID_BR, ID_LT, ID_CU};
// The codes that can be made local plus ID_GR, ID_NT and ID_TX, which can be copied but not made
// local.
const std::vector<short> copy_codes = {ID_CA, ID_LA, ID_MA, ID_PA, ID_MB, ID_OB,
                                       ID_AC, ID_KE, ID_ME, ID_TE, ID_WO, ID_AR,
                                       ID_BR, ID_GR, ID_LT, ID_NT, ID_CU, ID_TX};

bool contains(const std::vector<short> &codes, short code)
{
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Counts on the type slots being empty at the start: even codes the dispatchers serve answer 0
// when no function is registered.
TEST_F(LifeCycleTest, DispatchWithoutModulesDoesNothing)
{
  for (short code : all_list_codes()) {
    SCOPED_TRACE(code_text(code));
    ID *id = add_bare_block(list(code), code, "Block");
    // Starts out non-null, so the null checked below proves that a failed copy writes its result.
    ID *out = id;
    EXPECT_EQ(QKE_id_make_local(id, 1), 0);
    EXPECT_EQ(QKE_id_make_local(id, 0), 0);
    EXPECT_EQ(QKE_id_copy(id, nullptr, 1), 0);
    EXPECT_EQ(QKE_id_copy(id, &out, 0), 0);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_TRUE(events.empty());
}

TEST_F(LifeCycleTest, MakeLocalDispatchesItsCodes)
{
  // Each slot is filled first, so an answer of 0 comes from the dispatcher's choice of codes and
  // not from an empty slot.
  for (short code : all_list_codes()) {
    QKE_idtype_ops(code)->make_local = record_make_local;
  }
  for (short code : all_list_codes()) {
    SCOPED_TRACE(code_text(code));
    events.clear();
    ID *id = add_bare_block(list(code), code, "Block");
    const int expected = contains(make_local_codes, code) ? 1 : 0;
    EXPECT_EQ(QKE_id_make_local(id, 1), expected);
    EXPECT_TRUE(events.empty()) << "test mode changed nothing";
    EXPECT_EQ(QKE_id_make_local(id, 0), expected);
    EXPECT_EQ(events.size(), size_t(expected));

    // An indirectly linked block is refused even when its code is served.
    id->flag = ID_FLAG_INDIRECT;
    EXPECT_EQ(QKE_id_make_local(id, 0), 0);
  }
}

// Read by shape_key_of at each call, so a test can change or clear the key without filling the
// slot again.
ID *test_shape_key = nullptr;
ID *shape_key_of(ID * /*id*/)
{
  return test_shape_key;
}

TEST_F(LifeCycleTest, MakeLocalFollowsWithTheShapeKey)
{
  QKE_idtype_ops(ID_ME)->make_local = record_make_local;
  QKE_idtype_ops(ID_ME)->shape_key = shape_key_of;
  QKE_idtype_ops(ID_KE)->make_local = record_make_local;
  ID *mesh = add_bare_block(list(ID_ME), ID_ME, "Mesh");
  test_shape_key = add_bare_block(list(ID_KE), ID_KE, "Key");

  EXPECT_EQ(QKE_id_make_local(mesh, 0), 1);
  // The key is made local after its mesh, through the slot of its own type.
  EXPECT_EQ(events, (std::vector<std::string>{"local MEMesh", "local KEKey"}));

  events.clear();
  // With no key to follow, the mesh alone is made local and the answer is still 1.
  test_shape_key = nullptr;
  EXPECT_EQ(QKE_id_make_local(mesh, 0), 1);
  EXPECT_EQ(events, (std::vector<std::string>{"local MEMesh"}));
}

TEST_F(LifeCycleTest, CopyDispatchesItsCodes)
{
  for (short code : all_list_codes()) {
    QKE_idtype_ops(code)->copy = record_copy;
  }
  for (short code : all_list_codes()) {
    SCOPED_TRACE(code_text(code));
    events.clear();
    ID *id = add_bare_block(list(code), code, "Block");
    const int expected = contains(copy_codes, code) ? 1 : 0;
    EXPECT_EQ(QKE_id_copy(id, nullptr, 1), expected);
    ID *out = id;
    EXPECT_EQ(QKE_id_copy(id, &out, 0), expected);
    // Just the second call may reach the slot: one event for a served code, none for the others.
    EXPECT_EQ(events.size(), size_t(expected));
    if (!expected) {
      EXPECT_EQ(out, nullptr);
    }
    /* Bare blocks of types without a laid-out record cannot be copied generically. */
    if (out) {
      EXPECT_EQ(QKE_id_code(out), code);
    }
  }
}

IDProperty *new_property(const char *text)
{
  // Value-initialized, so the members that a string property does not set are zero.
  IDPropertyTemplate value{};
  value.str = text;
  return IDP_create(IDP_STRING, value, "props");
}

void record_driver_clear(Main *main, ID *id)
{
  /* The block is out of its list by now, so no walk over main can meet it again. */
  ListBase *list = QKE_main_list_of_idcode(main, QKE_id_code(id));
  // Puts a call that comes too early into the event text, where the comparison in
  // FreeFromListOrder would catch it.
  const bool listed = list && QVI_list_index_of(list, id) >= 0;
  events.push_back(event_of(listed ? "drivers (still listed)" : "drivers", id));
}

TEST_F(LifeCycleTest, FreeFromListOrder)
{
  QKE_idtype_ops(ID_OB)->free = record_free;
  QKE_id_hooks.driver_targets_clear_id = record_driver_clear;
  ID *ob = QKE_id_create_in_list(list(ID_OB), ID_OB, "Cube");
  ob->properties = new_property("props");
  /* Not counted: the list's name index goes with its last block. */
  QKE_id_name_index_clear();
  const size_t blocks = MEM_blocks_in_use();

  QKE_id_free_from_list(list(ID_OB), ob);
  // The type's own free runs before the driver hook, and the plain "drivers" shows that the block
  // had left its list by then.
  EXPECT_EQ(events, (std::vector<std::string>{"free OBCube", "drivers OBCube"}));
  EXPECT_EQ(list(ID_OB)->first, nullptr);
  EXPECT_EQ(MEM_blocks_in_use(), blocks - 3) << "record, property record and its string freed";
}

TEST_F(LifeCycleTest, FreeWithoutTypeModuleFreesTheRecord)
{
  ID *mesh = add_bare_block(list(ID_ME), ID_ME, "Mesh");
  const size_t blocks = MEM_blocks_in_use();
  QKE_id_free_from_list(list(ID_ME), mesh);
  // No slot is filled, so the record is the one block that goes.
  EXPECT_EQ(MEM_blocks_in_use(), blocks - 1);
  EXPECT_EQ(list(ID_ME)->first, nullptr);
}

// Tells by the text whether a context was passed; freeing from a list passes none, so the test
// expects plain "wm".
void record_wm_free(bContext *C, wmWindowManager *wm)
{
  events.push_back(event_of(C ? "wm with context" : "wm", reinterpret_cast<ID *>(wm)));
}

TEST_F(LifeCycleTest, WindowManagerFreedThroughCallback)
{
  /* The table slot is not what frees a window manager. */
  QKE_idtype_ops(ID_WM)->free = record_free;
  QKE_set_windowmanager_free_callback(record_wm_free);
  ID *wm = add_bare_block(list(ID_WM), ID_WM, "WinMan");
  QKE_id_free_from_list(list(ID_WM), wm);
  EXPECT_EQ(events, (std::vector<std::string>{"wm WMWinMan"}));

  // Without a callback neither function is called, yet the block still has to leave its list.
  QKE_set_windowmanager_free_callback(nullptr);
  events.clear();
  wm = add_bare_block(list(ID_WM), ID_WM, "WinMan");
  QKE_id_free_from_list(list(ID_WM), wm);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(list(ID_WM)->first, nullptr);
}

// An address that is merely easy to recognize; it must never be read as animation data.
AnimData *copied_animdata = reinterpret_cast<AnimData *>(&events);
AnimData *copy_animdata(AnimData * /*adt*/)
{
  return copied_animdata;
}

TEST_F(LifeCycleTest, GenericCopy)
{
  QKE_id_hooks.animdata_copy = copy_animdata;
  Object *ob = reinterpret_cast<Object *>(QKE_id_create_in_list(list(ID_OB), ID_OB, "Cube"));
  int shared_data = 0;
  AnimData *source_adt = reinterpret_cast<AnimData *>(&shared_data);
  ob->type = OB_MESH;
  ob->loc[0] = 3.0f;
  ob->data = &shared_data;
  ob->adt = source_adt;
  // Users, flag and icon get values that a fresh block would not have, so the checks show that the
  // copy resets them to 1, new and 0.
  ob->id.us = 5;
  ob->id.flag = ID_FLAG_TAG;
  ob->id.icon_id = 9;
  ob->id.properties = new_property("props");

  Object *copy = reinterpret_cast<Object *>(QKE_id_copy_generic(&ob->id));
  ASSERT_NE(copy, nullptr);
  // The copy asks for its source's name, finds Cube taken and becomes Cube.001.
  EXPECT_STREQ(copy->id.name, "OBCube.001");
  EXPECT_EQ(list_names(list(ID_OB)), (std::vector<std::string>{"Cube", "Cube.001"}));
  EXPECT_EQ(copy->id.us, 1);
  EXPECT_EQ(copy->id.icon_id, 0);
  EXPECT_EQ(copy->id.flag, ID_FLAG_NEW);
  EXPECT_EQ(ob->id.newid, &copy->id);
  EXPECT_EQ(copy->type, OB_MESH);
  EXPECT_EQ(copy->loc[0], 3.0f);
  EXPECT_EQ(copy->data, &shared_data) << "pointers stay shared until the type copy replaces them";
  EXPECT_EQ(copy->adt, copied_animdata);
  EXPECT_EQ(ob->adt, source_adt);
  ASSERT_NE(copy->id.properties, nullptr);
  // The copy owns properties of its own, equal in content to the source's.
  EXPECT_NE(copy->id.properties, ob->id.properties);
  EXPECT_EQ(IDP_equals(copy->id.properties, ob->id.properties), 1);
  // Neither pointer leads to real animation data, so both are dropped before the blocks are freed.
  ob->adt = nullptr;
  copy->adt = nullptr;
}

TEST_F(LifeCycleTest, GenericCopyNeverSharesAnimationData)
{
  /* Without the animation module the copy gets none rather than a second owner. */
  Object *ob = reinterpret_cast<Object *>(QKE_id_create_in_list(list(ID_OB), ID_OB, "Cube"));
  int dummy = 0;
  ob->adt = reinterpret_cast<AnimData *>(&dummy);
  Object *copy = reinterpret_cast<Object *>(QKE_id_copy_generic(&ob->id));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->adt, nullptr);
  ob->adt = nullptr;

  /* Libraries carry no animation data: nothing behind the header is taken for it. */
  Library *lib = static_cast<Library *>(QKE_id_alloc_record(ID_LI));
  // QKE_id_alloc_record returns a bare zeroed record, so the test links it into the list and
  // writes its code by hand.
  QVI_list_push_back(list(ID_LI), lib);
  lib->id.name[0] = 'L';
  lib->id.name[1] = 'I';
  // Non-null, so it would show if the copy cleared or replaced the field as animation data.
  lib->idblock = &ob->id;
  Library *lib_copy = reinterpret_cast<Library *>(QKE_id_copy_generic(&lib->id));
  ASSERT_NE(lib_copy, nullptr);
  EXPECT_EQ(lib_copy->idblock, &ob->id);
}

TEST_F(LifeCycleTest, GenericCopyOfTypeWithoutRecord)
{
  /* Waves are a legacy type that never gets a record of its own. */
  ID *wave = add_bare_block(list(ID_WV), ID_WV, "Wave");
  // A failed copy must leave no trace: newid stays null and the list does not grow.
  EXPECT_EQ(QKE_id_copy_generic(wave), nullptr);
  EXPECT_EQ(wave->newid, nullptr);
  EXPECT_EQ(list_names(list(ID_WV)), (std::vector<std::string>{"Wave"}));
}

} // namespace
