/* Shape keys through the data-access layer: block values bounded by their sliders, names kept
 * unique with the animation following, relative keys, point layouts and paths. */
#include "rna_geometry_fixture.h"
#include "rna_struct_lookup.h"

#include "QKE_animsys.h"
#include "QKE_key.h"
#include "QVI_string.h"

#include "anim_types.h"
#include "fcurve_types.h"
#include "key_types.h"

// Sets up a mesh whose key holds two shape blocks and checks what reads and writes through the
// property layer do to the raw structs. Basis sits at position 0 of the key and Smile at position
// 1, and the tests on relative keys and paths rely on that order. The tests write through a
// pointer and then compare the fields of the KeyBlock, Key or driver curve directly. The owner
// given to a pointer matters: it decides the path that is built and whether a rename looks at
// other names.
class RNAKeyTest : public RNAGeometryTest {
 protected:
  Mesh *me = nullptr;
  Key *key = nullptr;
  KeyBlock *basis = nullptr, *smile = nullptr;

  void SetUp() override
  {
    RNAGeometryTest::SetUp();
    me = make_quad_and_triangle();
    key = QKE_key_create_for_id(&me->id);
    me->key = key;
    basis = QKE_key_append_block(key, nullptr);
    smile = QKE_key_append_block(key, "Smile");
    // The point test writes into this array, so a block that was appended without data gets three
    // floats for each vertex of the mesh.
    if (!smile->data) {
      smile->totelem = me->totvert;
      smile->data = MEM_calloc_array<float>(size_t(3 * me->totvert), "KeyBlock data");
    }
  }

  // The owner here is the mesh, not the key, so setters have to reach the key through the mesh.
  PointerRNA block_through_mesh(KeyBlock *kb)
  {
    return pointer(&me->id, rna_struct("ShapeKey"), kb);
  }
};

TEST_F(RNAKeyTest, ValueIsBoundedBySliders)
{
  // In the third row the sliders are reversed: 0.5 lies below the minimum of 1 and is stored as 1,
  // although the maximum is 0.
  const struct {
    float min, max, written, stored;
  } cases[] = {
      {0.0f, 1.0f, 2.0f, 1.0f}, {-1.0f, 2.0f, 2.0f, 2.0f}, {1.0f, 0.0f, 0.5f, 1.0f},
      {0.0f, 1.0f, -3.0f, 0.0f}, {0.0f, 1.0f, 0.25f, 0.25f},
  };
  PointerRNA ptr = block_through_mesh(smile);
  for (const auto &c : cases) {
    smile->slidermin = c.min;
    smile->slidermax = c.max;
    RNA_float_set(&ptr, "value", c.written);
    EXPECT_FLOAT_EQ(smile->curval, c.stored) << c.min << ".." << c.max << " " << c.written;
  }
  smile->slidermin = -2.0f;
  smile->slidermax = 3.0f;
  float min, max;
  // The hard range is asked for this block and follows its sliders, here -2 to 3.
  RNA_property_float_hard_range(&ptr, RNA_struct_lookup_property(&ptr, "value"), &min, &max);
  EXPECT_FLOAT_EQ(min, -2.0f);
  EXPECT_FLOAT_EQ(max, 3.0f);
}

TEST_F(RNAKeyTest, PathStartsAtTheBlockThatUsesTheKey)
{
  const struct {
    ID *owner;
    const char *path;
  } cases[] = {{&me->id, "shape_keys.keys[\"Smile\"]"}, {&key->id, "keys[\"Smile\"]"}};
  for (const auto &c : cases) {
    PointerRNA ptr = pointer(c.owner, rna_struct("ShapeKey"), smile);
    char *path = RNA_path_from_id_to_struct_build(&ptr);
    ASSERT_NE(path, nullptr);
    EXPECT_STREQ(path, c.path);
    // The built path belongs to the caller and is freed in each round.
    MEM_free_block(path);
  }
}

TEST_F(RNAKeyTest, RenameIsMadeUniqueAndAnimationFollows)
{
  AnimData *adt = QKE_animdata_ensure(&key->id);
  ASSERT_NE(adt, nullptr);
  FCurve *fcu = MEM_calloc_struct<FCurve>("FCurve");
  // The driver path names the block, so it would point nowhere if the rename did not rewrite it.
  fcu->rna_path = QVI_str_dup("keys[\"Smile\"].value");
  QVI_list_push_back(&adt->drivers, fcu);

  PointerRNA ptr = block_through_mesh(smile);
  // Basis already has this name, so Smile ends up with the suffix .001.
  RNA_string_set(&ptr, "name", basis->name);
  EXPECT_STREQ(smile->name, "Basis.001");
  EXPECT_STREQ(fcu->rna_path, "keys[\"Basis.001\"].value");

  /* Without an owner only the name is written. */
  PointerRNA loose = pointer(nullptr, rna_struct("ShapeKey"), smile);
  RNA_string_set(&loose, "name", "Basis");
  EXPECT_STREQ(smile->name, "Basis");
  EXPECT_STREQ(fcu->rna_path, "keys[\"Basis.001\"].value");
}

TEST_F(RNAKeyTest, RelativeKeyIsAPositionInTheKeysList)
{
  PointerRNA ptr = block_through_mesh(smile);
  smile->relative = 0;
  EXPECT_EQ(RNA_pointer_get(&ptr, "relative_key").data, basis);
  // The key has two blocks, so position 5 is past the end and reads as null.
  smile->relative = 5;
  EXPECT_EQ(RNA_pointer_get(&ptr, "relative_key").data, nullptr);

  // Smile is at position 1, so pointing it at itself stores 1.
  pointer_set(&ptr, "relative_key", block_through_mesh(smile));
  EXPECT_EQ(smile->relative, 1);

  Mesh *other_mesh = make_quad_and_triangle();
  Key *other = QKE_key_create_for_id(&other_mesh->id);
  other_mesh->key = other;
  KeyBlock *foreign = QKE_key_append_block(other, nullptr);
  // The foreign block is at position 0 of its own key. A stored 0 would mean it was taken over by
  // position; the 1 that stays shows the write was ignored.
  pointer_set(&ptr, "relative_key", pointer(&other_mesh->id, rna_struct("ShapeKey"), foreign));
  EXPECT_EQ(smile->relative, 1);
}

TEST_F(RNAKeyTest, MeshKeyPointsAreSingleCoordinates)
{
  PointerRNA ptr = block_through_mesh(smile);
  PropertyRNA *data = RNA_struct_lookup_property(&ptr, "data");
  EXPECT_EQ(RNA_property_collection_count(&ptr, data), smile->totelem);
  PointerRNA point;
  ASSERT_TRUE(RNA_property_collection_find_by_index(&ptr, data, 2, &point));
  EXPECT_EQ(point.type, rna_struct("ShapeKeyPoint"));
  const float co[3] = {4, 5, 6};
  RNA_float_set_array(&point, "co", co);
  // Point 2 starts at float 6, so its second coordinate is float 7.
  EXPECT_FLOAT_EQ(static_cast<float *>(smile->data)[2 * 3 + 1], 5.0f);
  EXPECT_FALSE(RNA_property_collection_find_by_index(&ptr, data, smile->totelem, &point));
}

TEST_F(RNAKeyTest, KeyPropertiesAndItsUsersUpdate)
{
  PointerRNA ptr = id_pointer(rna_struct("Key"), &key->id);
  PropertyRNA *keys = RNA_struct_lookup_property(&ptr, "keys");
  EXPECT_EQ(RNA_property_collection_count(&ptr, keys), 2);
  EXPECT_EQ(RNA_pointer_get(&ptr, "reference_key").data, basis);
  PointerRNA user = RNA_pointer_get(&ptr, "user");
  EXPECT_EQ(user.data, me);
  EXPECT_EQ(user.type, rna_struct("Mesh"));
  // Values are clamped to the range -500 to 500.
  RNA_int_set(&ptr, "slurph", 900);
  EXPECT_EQ(key->slurph, 500);
  RNA_int_set(&ptr, "slurph", -900);
  EXPECT_EQ(key->slurph, -500);
  RNA_boolean_set(&ptr, "relative", 1);
  EXPECT_EQ(key->type, 1);
}
