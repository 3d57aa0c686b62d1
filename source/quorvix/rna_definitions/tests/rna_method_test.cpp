/* Parameter buffers: layout, defaults, access by name, release and the call. */
#include "rna_test_support.h"

#include "QVI_listbase.h"

#include <cstring>

// Builds a bare method record by hand, gives it parameters, and checks how a parameter list lays
// them out in one buffer, fills in defaults, finds them by name and frees what the call left
// behind. The fixture's method belongs to no struct type, so TearDown has to take off its
// parameters before it frees the block. The tests define parameters, create a list, work on its
// slots or call through it, and then release it. The last test uses the base fixture instead,
// because its method is registered on a type and is freed along with that type.
class RNAMethodTest : public RNATest {
 protected:
  MethodRNA *method = nullptr;

  void SetUp() override
  {
    RNATest::SetUp();
    method = static_cast<MethodRNA *>(MEM_alloc_block_zeroed(sizeof(MethodRNA), "MethodRNA"));
    method->identifier = "probe";
  }
  void TearDown() override
  {
    // The next link is read before the removal, since parm can't be relied on once it has been
    // removed.
    for (PropertyRNA *parm = static_cast<PropertyRNA *>(method->cont.properties.first), *next;
         parm; parm = next) {
      next = parm->next;
      RNA_def_property_remove(method, parm);
    }
    MEM_free_block(method);
    RNATest::TearDown();
  }
};

static_assert(sizeof(void *) == 8, "the slot sizes below assume 8-byte pointers");

TEST_F(RNAMethodTest, BufferHoldsDefaultsInPointerAlignedSlots)
{
  RNA_def_int_prop(method, "count", 5, 0, 10, "Count", "", 0, 10);
  PropertyRNA *target = RNA_def_pointer_runtime_prop(method, "target", &RNA_Struct, "Target", "");
  target->flag |= PF_REQUIRED;
  PropertyRNA *values = RNA_def_property(method, "values", PROP_FLOAT, PROP_NONE);
  RNA_def_property_array(values, 3);
  values->flag |= PF_DYNAMIC_LENGTH | PF_OUTPUT;

  PointerRNA ptr = PointerRNA_NULL;
  MethodParameterList list;
  RNA_parameter_list_create(&list, &ptr, method);
  // Outputs are counted apart from inputs: count and target are the two arguments, values is the
  // one result.
  EXPECT_EQ(list.arg_count, 2);
  EXPECT_EQ(list.ret_count, 1);
  // The 4-byte int still takes a full 8-byte slot, the pointer takes 8, and the dynamic array
  // takes 16 with its element pointer first. The slots therefore start at offsets 0, 8 and 16.
  EXPECT_EQ(list.alloc_size, 8 + 8 + 16);

  const char *buffer = static_cast<const char *>(list.data);
  int count;
  memcpy(&count, buffer, sizeof(count));
  EXPECT_EQ(count, 5);
  void *address;
  memcpy(&address, buffer + 8, sizeof(address));
  EXPECT_EQ(address, nullptr);
  memcpy(&address, buffer + 16, sizeof(address));
  EXPECT_EQ(address, nullptr);
  void *slot = nullptr;
  RNA_parameter_locate_by_name(&list, "values", &slot);
  ASSERT_EQ(slot, buffer + 16);
  EXPECT_EQ(RNA_parameter_dynamic_length_read(&list, values, slot), 0);

  /* The call fills the result; release frees its elements. */
  float *elements = static_cast<float *>(MEM_alloc_block_zeroed(2 * sizeof(float), "values"));
  // The slot takes the address of the elements, not the floats themselves; the length is written
  // separately and was 0 until now.
  memcpy(slot, &elements, sizeof(elements));
  RNA_parameter_dynamic_length_write(&list, values, slot, 2);
  EXPECT_EQ(RNA_parameter_dynamic_length_read(&list, values, slot), 2);

  int seven = 7;
  RNA_parameter_store_by_name(&list, "count", &seven);
  memcpy(&count, buffer, sizeof(count));
  EXPECT_EQ(count, 7);
  // An address that can't be a real slot shows that a failed lookup leaves the output untouched
  // instead of setting it to null.
  slot = reinterpret_cast<void *>(0x1);
  RNA_parameter_locate_by_name(&list, "absent", &slot);
  EXPECT_EQ(slot, reinterpret_cast<void *>(0x1));

  // The zeroed record has no callback, so the call gives -1, and the list still has to be
  // released.
  EXPECT_EQ(RNA_method_call(nullptr, nullptr, &ptr, method, &list), -1);
  RNA_parameter_list_release(&list);
  EXPECT_EQ(list.data, nullptr);
}

TEST_F(RNAMethodTest, RecordAndListParametersTakeTheirWholeSize)
{
  PropertyRNA *record = RNA_def_pointer_runtime_prop(method, "record", &RNA_Struct, "", "");
  record->flag |= PF_PASS_POINTER_RECORD;
  PropertyRNA *links = RNA_def_collection_runtime_prop(method, "links", &RNA_Struct, "", "");
  links->flag |= PF_OUTPUT;
  EXPECT_EQ(rna_parameter_slot_size(record), static_cast<int>(sizeof(PointerRNA)));
  EXPECT_EQ(rna_parameter_slot_size(links), static_cast<int>(sizeof(ListBase)));

  PointerRNA ptr = PointerRNA_NULL;
  MethodParameterList list;
  RNA_parameter_list_create(&list, &ptr, method);
  void *slot = nullptr;
  RNA_parameter_locate(&list, links, &slot);
  ListBase *result = static_cast<ListBase *>(slot);
  // Taken once the buffer exists but before the links do. From N blocks the count rises to N + 3,
  // and the release brings it down to N - 1.
  size_t before = MEM_blocks_in_use();
  for (int i = 0; i < 3; i++) {
    QVI_list_push_back(result, MEM_alloc_block_zeroed(sizeof(Link), "link"));
  }
  RNA_parameter_list_release(&list);
  EXPECT_EQ(MEM_blocks_in_use(), before - 1); /* the three links and the buffer */
}

// Shared by the whole file and not reset, so another test that uses this callback must compare
// with the count it started from.
static int rna_test_calls = 0;
static void rna_test_call(bContext *, ReportList *, PointerRNA *, MethodParameterList *)
{
  rna_test_calls++;
}

TEST_F(RNAMethodTest, CallRunsTheCallback)
{
  method->call = rna_test_call;
  PointerRNA ptr = PointerRNA_NULL;
  MethodParameterList list;
  RNA_parameter_list_create(&list, &ptr, method);
  EXPECT_EQ(RNA_method_call(nullptr, nullptr, &ptr, method, &list), 0);
  EXPECT_EQ(rna_test_calls, 1);
  RNA_parameter_list_release(&list);
}

TEST_F(RNATest, RuntimeMethodsHaveNoCallAndGoWithTheirType)
{
  StructRNA *srna = def_type("RuntimeWithMethod");
  // The callback is given as text only, so the method still has nothing to run and the call below
  // gives -1.
  MethodRNA *func = RNA_def_function(srna, "run", "rna_never_linked", MF_USE_REPORTS);
  PropertyRNA *ret = RNA_def_int_prop(func, "status", 3, 0, 9, "Status", "", 0, 9);
  RNA_def_function_return(func, ret);
  EXPECT_EQ(RNA_method_flags_get(func), MF_USE_REPORTS | MF_RUNTIME);
  EXPECT_TRUE(ret->flag & PF_OUTPUT);

  RNATestData data;
  PointerRNA ptr = pointer(srna, &data);
  ASSERT_EQ(RNA_struct_find_method(&ptr, "run"), func);
  MethodParameterList list;
  RNA_parameter_list_create(&list, &ptr, func);
  EXPECT_EQ(list.ret_count, 1);
  EXPECT_EQ(RNA_method_call(nullptr, nullptr, &ptr, func, &list), -1);
  RNA_parameter_list_release(&list);
  /* The leak check at exit sees the method and its parameter freed with the type. */
  RNA_struct_release(&QUORVIX_RNA, srna);
}
