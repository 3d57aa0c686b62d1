/*
 * Drives the material slot functions on objects whose data is a small fake, and compares what both
 * sides hold afterwards. A slot is spread over parallel arrays: a pointer and a link bit on the
 * object, and a pointer on the data, which several objects may share. The link bit decides whose
 * pointer a read returns, and the two totcol counts have to agree. User counts show who holds a
 * material: it starts with one user of its own, and a slot that holds it adds one.
 */
#include "QKE_material.h"

#include "material_fixture.h"

#include "MEM_guardedalloc.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{

struct MaterialSlotTest : MaterialFixture {
  FakeObData *mesh = nullptr;
  Object *ob = nullptr;

  // Tests start from an object and a mesh without slots. The mesh serves nearly all of them; curve
  // data is installed for ElementFixByObjectType.
  void SetUp() override
  {
    MaterialFixture::SetUp();
    install_fake_obdata(ID_ME);
    install_fake_obdata(ID_CU);
    mesh = obdata(ID_ME, "Mesh");
    ob = object_with(OB_MESH, mesh, "Object");
  }

  /* The materials the object sees in slots 1..totcol, by name ("-" for an empty slot). */
  std::string seen(Object *object)
  {
    std::string text;
    // totcol is read again on each pass because the get call can lower it when the data has fewer
    // slots.
    for (int a = 1; a <= object->totcol; a++) {
      Material *ma = QKE_object_material_get(object, a);
      // The first two characters of an ID name are its type code, so "MAFirst" is shown as
      // "First".
      text += std::string(a > 1 ? " " : "") + (ma ? ma->id.name + 2 : "-");
    }
    return text;
  }
};

// Assigning far past the end has to create the slots in between as well, on the object and on the
// data, with the same count on both.
TEST_F(MaterialSlotTest, AssigningSlot3GrowsBothArrays)
{
  struct Row {
    const char *name;
    int userflag;          /* 0x100: new slots link to the object */
    const char *link_bits; /* of slots 1..3 */
    bool third_in_object;
  };
  /* Slot 3 copies the active slot's bit; slot 2 in between is data-linked. */
  const Row rows[] = {
      {"data-linked active slot", 0, "000", false},
      {"object-linked active slot", 0x100, "101", true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Must be set before the first assignment: slot 1 gets its link bit when it is created, and
    // slot 3 later copies that bit. With 0x100 this gives 1, then 0 for the slot in between, then
    // 1.
    QKE_userdef.flag = row.userflag;
    Material *first = material("First");
    Material *third = material("Third");
    QKE_object_material_assign(ob, first, 1);
    ASSERT_EQ(ob->totcol, 1);
    EXPECT_EQ(ob->actcol, 1);

    QKE_object_material_assign(ob, third, 3);

    EXPECT_EQ(ob->totcol, 3);
    EXPECT_EQ(mesh->totcol, 3);
    // Three pointers fill a multiple of 4 bytes, so this length can be compared exactly, unlike
    // that of the link bits.
    EXPECT_EQ(MEM_block_length(ob->mat), 3 * sizeof(Material *));
    EXPECT_GE(MEM_block_length(ob->matbits), 3u); /* lengths are rounded up to 4 */
    EXPECT_EQ(MEM_block_length(mesh->mat), 3 * sizeof(Material *));
    std::string bits;
    for (int a = 0; a < 3; a++) {
      bits += char('0' + ob->matbits[a]);
    }
    EXPECT_EQ(bits, row.link_bits);
    // The material goes into one of the two arrays, the one its link bit selects, and the other
    // entry stays empty.
    EXPECT_EQ(ob->mat[2] == third, row.third_in_object);
    EXPECT_EQ(mesh->mat[2] == third, !row.third_in_object);
    EXPECT_EQ(QKE_object_material_get(ob, 2), nullptr) << "reads the data's empty entry";
    // One user from creation and one from the slot.
    EXPECT_EQ(first->id.us, 2);
    EXPECT_EQ(third->id.us, 2);

    // Slots are removed until the call returns 0, so the next row again starts with none and its
    // first assignment gives totcol 1.
    while (QKE_object_material_slot_remove(ob)) {
    }
  }
}

// Kept at namespace scope because the callback receives just the message, with no pointer to the
// test.
std::string allocator_messages;

void collect_allocator_message(const char *message)
{
  allocator_messages += message;
}

void print_allocator_message(const char *message)
{
  std::fputs(message, stderr);
}

/* The first slot of data without materials has no old array to free: freeing null would be an
 * allocator error. */
TEST_F(MaterialSlotTest, FirstSlotReportsNoAllocatorError)
{
  allocator_messages.clear();
  MEM_set_error_callback(collect_allocator_message);
  QKE_object_material_assign(ob, material("First"), 1);
  // Swapped back before the removal loop, so that later messages go to stderr and not into the
  // string.
  MEM_set_error_callback(print_allocator_message);
  EXPECT_EQ(allocator_messages, "");
  EXPECT_EQ(ob->totcol, 1);
  while (QKE_object_material_slot_remove(ob)) {
  }
}

TEST_F(MaterialSlotTest, ReplacingASlotMovesTheUser)
{
  Material *old_ma = material("Old");
  Material *new_ma = material("New");
  QKE_object_material_assign(ob, old_ma, 1);
  QKE_object_material_assign(ob, new_ma, 1);
  // Old loses the user its slot gave it, 2 to 1, while New gains one, 1 to 2.
  EXPECT_EQ(old_ma->id.us, 1);
  EXPECT_EQ(new_ma->id.us, 2);
  // A null material empties the slot without removing it, so totcol stays 1 and New gives back its
  // user.
  QKE_object_material_assign(ob, nullptr, 0); /* slot 0 is raised to 1 */
  EXPECT_EQ(new_ma->id.us, 1);
  EXPECT_EQ(ob->totcol, 1);
  EXPECT_EQ(seen(ob), "-");

  QKE_object_material_assign(ob, new_ma, MAXMAT + 1);
  EXPECT_EQ(ob->totcol, 1) << "past the most slots: ignored";
  EXPECT_EQ(new_ma->id.us, 1);
}

TEST_F(MaterialSlotTest, LinkBitChoosesTheObjectsMaterial)
{
  Material *data_ma = material("OnData");
  Material *object_ma = material("OnObject");
  QKE_object_material_assign(ob, data_ma, 1);
  // Setting the bit by hand leaves OnData in the mesh's array. The next assignment goes to the
  // object's entry alone.
  ob->matbits[0] = 1;
  QKE_object_material_assign(ob, object_ma, 1);

  EXPECT_EQ(mesh->mat[0], data_ma);
  EXPECT_EQ(QKE_object_material_get(ob, 1), object_ma);
  ob->matbits[0] = 0;
  EXPECT_EQ(QKE_object_material_get(ob, 1), data_ma);
}

TEST_F(MaterialSlotTest, ReadingClampsTheSlot)
{
  Material *a = material("A");
  Material *b = material("B");
  QKE_object_material_assign(ob, a, 1);
  QKE_object_material_assign(ob, b, 2);
  struct Row {
    const char *name;
    int slot;
    Material *expected;
  };
  // The slot number is limited to 1..totcol before reading: with two slots, -5 reads slot 1 and 99
  // reads slot 2.
  const Row rows[] = {
      {"below 1", 0, a}, {"negative", -5, a}, {"in range", 2, b}, {"past the end", 99, b}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QKE_object_material_get(ob, row.slot), row.expected);
  }
  EXPECT_EQ(QKE_object_material_get(nullptr, 1), nullptr);

  /* The data lost a slot behind the object's back: reading lowers the object's count. */
  mesh->totcol = 1;
  // Slot 2 no longer exists in the mesh, so the count drops from 2 to 1 and the request is limited
  // to slot 1, which holds A.
  EXPECT_EQ(QKE_object_material_get(ob, 2), a);
  EXPECT_EQ(ob->totcol, 1);
}

// Covers three ways to have no slot array on the data side: an object type without data, data of
// the wrong type, and a null data pointer. Each call must then change nothing.
TEST_F(MaterialSlotTest, ObjectsWithoutDataSlots)
{
  Object *empty = QKE_object_create_bare(OB_EMPTY, "Empty");
  Object *unknown_data = object_with(OB_META, mesh, "WrongData"); /* a mesh is no metaball */
  Object *no_data = QKE_object_create_bare(OB_MESH, "NoData");
  for (Object *object : {empty, unknown_data, no_data}) {
    SCOPED_TRACE(object->id.name + 2);
    EXPECT_EQ(QKE_object_data_material_array(object), nullptr);
    EXPECT_EQ(QKE_object_data_material_count(object), nullptr);
    QKE_object_material_assign(object, material("M"), 1);
    EXPECT_EQ(object->totcol, 0);
    EXPECT_EQ(QKE_object_material_slot_add(object), 0);
    EXPECT_EQ(QKE_object_material_slot_remove(object), 0);
    EXPECT_EQ(QKE_object_material_get(object, 1), nullptr);
  }
  EXPECT_EQ(QKE_object_material_slot_add(nullptr), 0);
  EXPECT_EQ(QKE_object_material_slot_remove(nullptr), 0);
  EXPECT_EQ(QKE_object_material_slot_remove(ob), 0) << "no slots";
}

TEST_F(MaterialSlotTest, AddingStopsAtTheMostSlots)
{
  // The count is faked without any arrays behind it, so the call has to refuse before touching
  // them. It is reset afterwards so that nothing later finds MAXMAT slots without arrays.
  ob->totcol = MAXMAT;
  EXPECT_EQ(QKE_object_material_slot_add(ob), 0);
  ob->totcol = 0;
}

TEST_F(MaterialSlotTest, RemovingTheOnlySlotFreesEverything)
{
  Material *ma = material("Only");
  mesh->element_mat[0] = 0;
  ASSERT_EQ(QKE_object_material_slot_add(ob), 1);
  QKE_object_material_assign(ob, ma, 1);

  EXPECT_EQ(QKE_object_material_slot_remove(ob), 1);

  EXPECT_EQ(ob->totcol, 0);
  EXPECT_EQ(ob->actcol, 0);
  EXPECT_EQ(ob->mat, nullptr);
  EXPECT_EQ(ob->matbits, nullptr);
  EXPECT_EQ(mesh->totcol, 0);
  EXPECT_EQ(mesh->mat, nullptr);
  EXPECT_EQ(ma->id.us, 1);
  // The data is told a 0-based index while slots count from 1, so removing slot 1 reports 0.
  EXPECT_EQ(mesh->removed_index, 0);
  EXPECT_EQ(displist_frees(), 1);
}

TEST_F(MaterialSlotTest, RemovingAMiddleSlotMovesLaterOnesDown)
{
  Material *a = material("A");
  Material *b = material("B");
  Material *c = material("C");
  Material *abc[] = {a, b, c};
  QKE_object_material_assign_array(ob, abc, 3);
  // Elements store 0-based slot indices: the first uses A, the second B and the last two C.
  const int faces[4] = {0, 1, 2, 2};
  std::copy(faces, faces + 4, mesh->element_mat);
  // The active slot is the one that gets removed; it counts from 1, so 2 means B.
  ob->actcol = 2;

  EXPECT_EQ(QKE_object_material_slot_remove(ob), 1);

  EXPECT_EQ(seen(ob), "A C");
  // Slot 2 still exists and now holds C, so the active number does not move.
  EXPECT_EQ(ob->actcol, 2);
  EXPECT_EQ(b->id.us, 1);
  EXPECT_EQ(mesh->removed_index, 1);
  EXPECT_EQ(mesh->removed_obtype, OB_MESH);
  // Only indices above the removed 1 go down: 2 becomes 1. The element that used B keeps 1 and
  // therefore now uses C.
  const int expected[4] = {0, 1, 1, 1};
  EXPECT_TRUE(std::equal(expected, expected + 4, mesh->element_mat));

  ob->actcol = 7; /* stale: taken as the last slot */
  EXPECT_EQ(QKE_object_material_slot_remove(ob), 1);
  EXPECT_EQ(seen(ob), "A");
  // With two slots left, 7 is taken as 2, so C is removed and the active slot falls to 1.
  EXPECT_EQ(ob->actcol, 1);
}

// Text uses the same data type as curves and surfaces, so the decision to fix element indices must
// come from the object type and not from the data.
TEST_F(MaterialSlotTest, ElementFixByObjectType)
{
  struct Row {
    const char *name;
    int type;
    short code;
    bool fixed;
  };
  const Row rows[] = {
      {"curve", OB_CURVE, ID_CU, true},
      {"surface", OB_SURFACE, ID_CU, true},
      {"text", OB_TEXT, ID_CU, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    FakeObData *data = obdata(row.code, row.name);
    Object *object = object_with(row.type, data, row.name);
    QKE_object_material_slot_add(object);
    // The counter carries over between rows, so it is cleared right before the removal being
    // measured.
    displist_frees() = 0;
    EXPECT_EQ(QKE_object_material_slot_remove(object), 1);
    EXPECT_EQ(data->removed_index, row.fixed ? 0 : -1);
    EXPECT_EQ(data->removed_obtype, row.fixed ? row.type : 0);
    EXPECT_EQ(displist_frees(), row.fixed ? 1 : 0);
  }
}

TEST_F(MaterialSlotTest, ObjectsSharingDataStayInStep)
{
  Object *twin = object_with(OB_MESH, mesh, "Twin");
  Material *ma = material("Shared");
  QKE_object_material_assign(ob, ma, 1);
  // The twin was not passed to the call; its count follows because it uses the same mesh.
  EXPECT_EQ(twin->totcol, 1);
  EXPECT_EQ(twin->actcol, 1);

  EXPECT_EQ(QKE_object_material_slot_add(twin), 1);
  EXPECT_EQ(twin->totcol, 2);
  EXPECT_EQ(twin->actcol, 2);
  EXPECT_EQ(ob->totcol, 2);
  // The new slot starts with the active slot's material. Both entries lie in the mesh's array, so
  // they count as two users however many objects see them.
  EXPECT_EQ(seen(ob), "Shared Shared");

  EXPECT_EQ(QKE_object_material_slot_remove(ob), 1);
  EXPECT_EQ(ob->totcol, 1);
  EXPECT_EQ(twin->totcol, 1);
  EXPECT_EQ(twin->actcol, 1);
  EXPECT_EQ(ma->id.us, 2);

  // The last slot goes through the twin, and the arrays of the other object must be released too.
  EXPECT_EQ(QKE_object_material_slot_remove(twin), 1);
  EXPECT_EQ(ob->totcol, 0);
  EXPECT_EQ(ob->mat, nullptr);
  EXPECT_EQ(twin->totcol, 0);
  EXPECT_EQ(ma->id.us, 1);
}

TEST_F(MaterialSlotTest, SyncFollowsTheDataCount)
{
  Object *twin = object_with(OB_MESH, mesh, "Twin");
  QKE_object_material_assign(ob, material("A"), 1);
  twin->actcol = 0;
  mesh->totcol = 0; /* the data's array stays: only the counts are compared */
  QKE_object_material_slots_sync(&mesh->id);
  EXPECT_EQ(ob->totcol, 0);
  EXPECT_EQ(ob->mat, nullptr);
  EXPECT_EQ(ob->actcol, 0);

  // The mesh's array still holds A, so raising the count is enough: the objects get new arrays
  // with a clear link bit and see A through the mesh.
  mesh->totcol = 1;
  QKE_object_material_slots_sync(&mesh->id);
  EXPECT_EQ(twin->totcol, 1);
  EXPECT_EQ(twin->actcol, 1);
  ASSERT_NE(twin->matbits, nullptr);
  EXPECT_EQ(twin->matbits[0], 0);
  EXPECT_EQ(seen(twin), "A");

  // Nothing is checked after these calls: null and a block that is no object data just have to be
  // accepted.
  QKE_object_material_slots_sync(nullptr);
  QKE_object_material_slots_sync(&material("NotData")->id);
}

TEST_F(MaterialSlotTest, AssignArrayReplacesEverySlot)
{
  Material *a = material("A");
  Material *b = material("B");
  Material *c = material("C");
  Material *abc[] = {a, b, c};
  QKE_object_material_assign_array(ob, abc, 3);
  EXPECT_EQ(seen(ob), "A B C");
  ob->actcol = 3;

  Material *ca[] = {c, a};
  QKE_object_material_assign_array(ob, ca, 2);

  EXPECT_EQ(seen(ob), "C A");
  EXPECT_EQ(ob->actcol, 2) << "the old active slot is gone: the last one";
  // A and C were in both lists and end with one slot user each; B was dropped and keeps its
  // creation user.
  EXPECT_EQ(a->id.us, 2);
  EXPECT_EQ(b->id.us, 1);
  EXPECT_EQ(c->id.us, 2);

  ob->actcol = 1;
  Material *bb[] = {b, b};
  QKE_object_material_assign_array(ob, bb, 2);
  EXPECT_EQ(seen(ob), "B B");
  EXPECT_EQ(ob->actcol, 1);
  // The same material in two slots counts twice: 1 from creation plus 2.
  EXPECT_EQ(b->id.us, 3);
}

} // namespace
