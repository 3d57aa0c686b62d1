/*
 * Checks the schema blob built into the program against the stored format, against the layout of
 * the compiled structs, and through a round trip of an Object record. The fixture parses the blob
 * as the program's schema, and the last two tests parse it again to play the schema stored in a
 * document. For these, SDNA_compare_flags has to run first, since SDNA_reconstruct takes its
 * flags.
 */
#include "SDNA.h"

#include "camera_types.h"
#include "id_types.h"
#include "listbase_types.h"
#include "object_types.h"

#include "MEM_guardedalloc.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

namespace
{

// googletest builds a new fixture object for each test, so every test parses and frees its own
// schema.
struct ProgramSchema : testing::Test {
  SDNA *sdna = nullptr;
  void SetUp() override { sdna = SDNA_from_program_blob(); }
  void TearDown() override { SDNA_free(sdna); }
};

TEST_F(ProgramSchema, FollowsTheStoredFormat)
{
  const char *basic[] = {"char", "uchar", "short", "ushort", "int",
                         "long", "ulong", "float", "double", "void"};
  // These are stored lengths, not those of the build: long counts as 4 bytes even where the
  // compiler makes it 8.
  const int lengths[] = {1, 1, 2, 2, 4, 4, 4, 4, 8, 0};
  for (int t = 0; t < 10; t++) {
    EXPECT_STREQ(sdna->type_names[t], basic[t]);
    EXPECT_EQ(sdna->type_lengths[t], lengths[t]) << basic[t];
  }
  EXPECT_EQ(reinterpret_cast<uintptr_t>(SDNA_program_blob) % 4, 0u);
  EXPECT_EQ(sdna->pointer_size, int(sizeof(void *)));
  ASSERT_GT(sdna->struct_count, 0);
  EXPECT_STREQ(sdna->type_names[sdna->struct_table[0][0]], "Link");
  // The ten basic types occupy 0 to 9, so 10 is the first index left for a struct.
  EXPECT_EQ(sdna->struct_table[0][0], 10) << "Link is the first struct type";
}

struct LayoutCase {
  const char *name;
  const char *struct_name;
  const char *type;
  const char *field;
  size_t expected_offset;
};

/* Offsets from the compiler: the generated schema must agree with the build's own layout. */
const LayoutCase layout_cases[] = {
    {"ID name, as the reader finds it", "ID", "char", "name[]", offsetof(ID, name)},
    {"ID properties", "ID", "IDProperty", "*properties", offsetof(ID, properties)},
    {"Library path", "Library", "char", "filename[240]", offsetof(Library, filename)},
    {"Object matrix", "Object", "float", "obmat[4][4]", offsetof(Object, obmat)},
    {"Object nested settings", "Object", "bAnimVizSettings", "avs", offsetof(Object, avs)},
    {"Object materials", "Object", "Material", "**mat", offsetof(Object, mat)},
    {"Object last list", "Object", "ListBase", "pc_ids", offsetof(Object, pc_ids)},
    {"Camera focus object", "Camera", "Object", "*dof_ob", offsetof(Camera, dof_ob)},
};

TEST_F(ProgramSchema, AgreesWithTheCompiledLayout)
{
  for (const LayoutCase &row : layout_cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SDNA_field_offset(sdna, row.struct_name, row.type, row.field),
              int(row.expected_offset));
  }
  // Offsets alone would miss padding after the last field, so whole sizes are compared too.
  EXPECT_EQ(SDNA_struct_length(sdna, SDNA_struct_index(sdna, "ListBase")), int(sizeof(ListBase)));
  EXPECT_EQ(SDNA_struct_length(sdna, SDNA_struct_index(sdna, "ID")), int(sizeof(ID)));
  EXPECT_EQ(SDNA_struct_length(sdna, SDNA_struct_index(sdna, "Object")), int(sizeof(Object)));
  EXPECT_EQ(SDNA_struct_length(sdna, SDNA_struct_index(sdna, "Camera")), int(sizeof(Camera)));
}

/* Reading a document written by this very build: every struct equal, records copied whole. */
TEST_F(ProgramSchema, OwnDocumentsReadBackUnchanged)
{
  SDNA *stored = SDNA_from_program_blob();
  unsigned char *flags = SDNA_compare_flags(stored, sdna);
  ASSERT_NE(flags, nullptr);
  // There is one flag per stored struct, indexed by its position in the stored schema and not in
  // the program's.
  for (int s = 0; s < stored->struct_count; s++) {
    EXPECT_EQ(flags[s], SDNA_STRUCT_EQUAL) << stored->type_names[stored->struct_table[s][0]];
  }

  Object object;
  // Clears the padding bytes as well, which lets the memcmp below cover the whole object.
  std::memset(&object, 0, sizeof(object));
  // Seven bytes are the six letters and the terminating zero.
  std::memcpy(object.id.name, "OBCube", 7);
  object.obmat[3][0] = 2.5f;
  // A non-null pointer shows that pointer values, too, come through bit for bit.
  object.parent = &object;
  void *copy = SDNA_reconstruct(sdna, stored, flags, SDNA_struct_index(stored, "Object"), 1,
                                &object, sizeof(object));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::memcmp(copy, &object, sizeof(object)), 0);
  // The copy and the flags are separate blocks owned by the caller; SDNA_free is for the schema
  // alone.
  MEM_free_block(copy);
  MEM_free_block(flags);
  SDNA_free(stored);
}

/* A document of this build read by a build whose Object lost its matrix scratch field and gained
 * nothing else: Object is rebuilt and every other field keeps its value. */
TEST_F(ProgramSchema, ChangedStructOfTheProgramIsRebuilt)
{
  SDNA *stored = SDNA_from_program_blob();
  /* Rename the stored "imat[4][4]" in place: the blob copy is the stored schema's own. */
  for (int n = 0; n < stored->name_count; n++) {
    if (std::strcmp(stored->name_table[n], "imat[4][4]") == 0) {
      // Replacing one character keeps the name's length, so the strings after it stay where they
      // are. The name becomes "Xmat[4][4]", which no longer matches the program's field.
      const_cast<char *>(stored->name_table[n])[0] = 'X';
    }
  }
  // The comparison must come after the renaming, or Object would still count as equal.
  unsigned char *flags = SDNA_compare_flags(stored, sdna);
  ASSERT_NE(flags, nullptr);
  EXPECT_EQ(flags[SDNA_struct_index(stored, "Object")], SDNA_STRUCT_CHANGED);
  EXPECT_EQ(flags[SDNA_struct_index(stored, "ID")], SDNA_STRUCT_EQUAL);

  Object object;
  std::memset(&object, 0, sizeof(object));
  std::memcpy(object.id.name, "OBLamp", 7);
  object.obmat[3][1] = -4.0f;
  // A non-zero value in the renamed field, so the 0 expected below proves that it was not carried
  // over.
  object.imat[0][0] = 9.0f;
  object.lay = 0x21;
  // Sits inside the nested avs struct, so this checks that embedded structs are carried over as
  // well.
  object.avs.path_ef = 250;
  void *copy = SDNA_reconstruct(sdna, stored, flags, SDNA_struct_index(stored, "Object"), 1,
                                &object, sizeof(object));
  ASSERT_NE(copy, nullptr);
  // The rebuilt record has the program's layout, so it can be read as a compiled Object.
  const Object *result = static_cast<const Object *>(copy);
  EXPECT_STREQ(result->id.name, "OBLamp");
  EXPECT_EQ(result->obmat[3][1], -4.0f);
  EXPECT_EQ(result->imat[0][0], 0.0f) << "no stored field of that name";
  EXPECT_EQ(result->lay, 0x21);
  EXPECT_EQ(result->avs.path_ef, 250);
  MEM_free_block(copy);
  MEM_free_block(flags);
  SDNA_free(stored);
}

} // namespace
