/*
 * Exercises CustomData, an array of typed layers kept sorted by type, from insertion and removal
 * to merging, interpolation and the checks on loaded data. Sets are used in two ways: with one
 * array per layer, or with a count of 0 as a mere layout for blocks that hold one element of each
 * layer. The active, render, clone and mask layers are stored as offsets from the first layer of
 * their type, while the index functions speak of positions in the whole array. Each set is
 * released with the element count its arrays have, since elements may own further memory.
 */
#include "QKE_customdata.h"

#include "meshdata_types.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

/* A set released at the end of each test, so leaks of layer arrays fail the run. */
struct SetFixture : testing::Test {
  CustomData set = {};
  // Element count of every array in the set, used for adding as well as for the release in
  // TearDown.
  int count = 4;

  void TearDown() override { CustomData_release_set(&set, count); }

  // The result points into the layer array, which may move when a later insertion makes it grow,
  // so it should be used before the next one.
  CustomDataLayer *add(int type, const char *name)
  {
    return CustomData_insert_layer(&set, type, CD_ZEROED, nullptr, count, name);
  }

  std::vector<int> types() const
  {
    std::vector<int> result;
    for (int i = 0; i < set.totlayer; i++) {
      result.push_back(set.layers[i].type);
    }
    return result;
  }
};

struct ExistingLayer {
  int type;
  const char *name;
};

struct UniqueNameCase {
  const char *name;
  std::vector<ExistingLayer> existing;
  int type;
  std::string requested;
  std::string expected;
};

// Defined ahead of the table because a row takes its c_str() during initialisation, and the
// statics of one file are initialised in order. With 31 characters it already has the greatest
// length: the expected numbered name is 27 + 4 = 31.
const std::string long_name(31, 'U');

// A clash is looked for among layers of the same type, with the property kinds counted as one
// group. The number is then searched from .001 upwards on the name without its old suffix:
// "Col.005" clashing with itself gives "Col.001", although plain "Col" is free too.
const UniqueNameCase unique_name_cases[] = {
    {"second UV layer is numbered", {{CDMTFace, "UVTex"}}, CDMTFace, "UVTex", "UVTex.001"},
    {"third skips taken numbers",
     {{CDMTFace, "UVTex"}, {CDMTFace, "UVTex.001"}},
     CDMTFace,
     "UVTex",
     "UVTex.002"},
    {"suffix is dropped before numbering", {{CDMCol, "Col.005"}}, CDMCol, "Col.005", "Col.001"},
    {"property kinds share one name space",
     {{CDMIntProperty, "Value"}},
     CDMFloatProperty,
     "Value",
     "Value.001"},
    {"UV and colour layers may share a name", {{CDMCol, "UVTex"}}, CDMTFace, "UVTex", "UVTex"},
    {"empty name takes the default", {}, CDMCol, "", "Col"},
    {"empty name clashing with the default", {{CDMCol, "Col"}}, CDMCol, "", "Col.001"},
    {"long name leaves room for the suffix",
     {{CDMTFace, long_name.c_str()}},
     CDMTFace,
     long_name,
     std::string(27, 'U') + ".001"},
    {"single-layer kinds keep their name", {}, CDMVert, "Anything", "Anything"},
};

TEST_F(SetFixture, InsertedNamesAreUnique)
{
  for (const UniqueNameCase &row : unique_name_cases) {
    SCOPED_TRACE(row.name);
    // Released sets are empty and can be filled again, so each row starts without the layers of
    // the one before.
    CustomData_release_set(&set, count);
    for (const ExistingLayer &layer : row.existing) {
      ASSERT_NE(add(layer.type, layer.name), nullptr);
    }
    CustomDataLayer *layer = add(row.type, row.requested.c_str());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(std::string(layer->name), row.expected);
  }
}

// This call returns the element array, where CustomData_insert_layer returns the layer record, so
// the names have to be read from the set.
TEST_F(SetFixture, AddOfTypeUsesTheDefaultName)
{
  ASSERT_NE(CustomData_add_layer_of_type(&set, CDMTFace, CD_ZEROED, nullptr, count), nullptr);
  ASSERT_NE(CustomData_add_layer_of_type(&set, CDMTFace, CD_ZEROED, nullptr, count), nullptr);
  EXPECT_STREQ(set.layers[0].name, "UVTex");
  EXPECT_STREQ(set.layers[1].name, "UVTex.001");
}

TEST_F(SetFixture, SecondVertexLayerReturnsTheFirst)
{
  CustomDataLayer *first = add(CDMVert, nullptr);
  MVert *mine = MEM_calloc_array<MVert>(size_t(count), "test verts");
  // Assigning would normally hand the array to the set. Vertices allow a single layer, so the
  // existing one comes back and the new array is not taken; a caller has to compare the data
  // pointer to know who must free it.
  CustomDataLayer *second = CustomData_insert_layer(&set, CDMVert, CD_ASSIGN, mine, count, nullptr);
  EXPECT_EQ(second, first);
  EXPECT_NE(second->data, mine);
  EXPECT_EQ(set.totlayer, 1);
  MEM_free_block(mine); /* still the caller's */
}

TEST_F(SetFixture, UnknownKindsAndNegativeCountsAreRefused)
{
  // CD_NUMTYPES is the first number past the known kinds, so this and -1 test both ends of the
  // range.
  EXPECT_EQ(add(CD_NUMTYPES, "x"), nullptr);
  EXPECT_EQ(add(-1, "x"), nullptr);
  EXPECT_EQ(CustomData_insert_layer(&set, CDMCol, CD_ZEROED, nullptr, -3, "x"), nullptr);
  EXPECT_EQ(set.totlayer, 0);
}

TEST_F(SetFixture, LayersStaySortedWithOffsets)
{
  // Added out of order on purpose. Layers are sorted by type, and those of one type keep the order
  // they were added in, so "b" lands behind "a".
  add(CDMCol, "a");
  add(CDMTFace, "uv");
  add(CDMVert, nullptr);
  add(CDMCol, "b");
  EXPECT_EQ(types(), (std::vector<int>{CDMVert, CDMTFace, CDMCol, CDMCol}));
  EXPECT_STREQ(set.layers[2].name, "a");
  EXPECT_STREQ(set.layers[3].name, "b");
  /* 24-byte vertices, 48-byte UV faces (a pointer on this build), 16-byte colours. */
  const int expected_offsets[] = {0, 24, 72, 88};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(set.layers[i].offset, expected_offsets[i]) << "layer " << i;
  }
  // totsize is the size of one element across all layers: 24 + 48 + 16 + 16.
  EXPECT_EQ(set.totsize, 104);
}

TEST_F(SetFixture, FullLayerArrayGrowsAndShrinksByFive)
{
  // Five layers fill the first allocation exactly, so the next insertion has to grow the array.
  const int kinds[] = {CDMVert, CDMSticky, CDMEdge, CDMFace, CDMTFace};
  for (int type : kinds) {
    add(type, "x");
  }
  EXPECT_EQ(set.totlayer, 5);
  EXPECT_EQ(set.maxlayer, 5);

  add(CDMCol, "c");
  EXPECT_EQ(set.totlayer, 6);
  EXPECT_EQ(set.maxlayer, 10);

  // The colour layer sorts behind the other five, hence index 5.
  EXPECT_EQ(CustomData_remove_layer_at(&set, CDMCol, count, 5), 1);
  EXPECT_EQ(set.totlayer, 5);
  EXPECT_EQ(set.maxlayer, 5);
  // The length of the block shows that the array itself was shrunk, not merely the number in
  // maxlayer.
  EXPECT_EQ(MEM_block_length(set.layers), 5 * sizeof(CustomDataLayer));
}

TEST_F(SetFixture, RemovingTheActiveLastLayerActivatesThePrevious)
{
  add(CDMTFace, "a");
  add(CDMTFace, "b");
  add(CDMTFace, "c");
  // Here index and offset agree, because the UV layers begin at index 0.
  CustomData_set_active_index(&set, CDMTFace, 2);
  ASSERT_EQ(CustomData_index_of_active_layer(&set, CDMTFace), 2);

  EXPECT_EQ(CustomData_remove_active_layer(&set, CDMTFace, count), 1);
  // An offset of 2 would now point past the two layers left, so it moves down to 1.
  EXPECT_EQ(CustomData_index_of_active_layer(&set, CDMTFace), 1);
  EXPECT_STREQ(set.layers[1].name, "b");
}

// Taking away the last layer of a run lowers every nonzero offset of that type by one, whichever
// layer it points at. Active goes from 1 to 0, so it changes from "b" to "a" although "b" is still
// there, and render goes from 2 to 1.
TEST_F(SetFixture, RemovingTheLastLayerOfATypeShiftsItsOffsetsDown)
{
  add(CDMTFace, "a");
  add(CDMTFace, "b");
  add(CDMTFace, "c");
  // Stands right behind the UV layers: a render offset left at 2 would land on this colour layer
  // after the removal.
  add(CDMCol, "col");
  CustomData_set_active_index(&set, CDMTFace, 1);
  CustomData_set_render_index(&set, CDMTFace, 2);

  EXPECT_EQ(CustomData_remove_layer_at(&set, CDMTFace, count, 2), 1);
  EXPECT_EQ(CustomData_index_of_active_layer(&set, CDMTFace), 0);
  EXPECT_EQ(CustomData_index_of_render_layer(&set, CDMTFace), 1);
}

// When a layer inside the run goes, the offsets stay and the layers behind it move down. Offset 1
// now means "c", which has taken the place of "b".
TEST_F(SetFixture, RemovingTheActiveMiddleLayerActivatesItsSuccessor)
{
  add(CDMTFace, "a");
  add(CDMTFace, "b");
  add(CDMTFace, "c");
  CustomData_set_active_index(&set, CDMTFace, 1);

  EXPECT_EQ(CustomData_remove_layer_at(&set, CDMTFace, count, 1), 1);
  const int active = CustomData_index_of_active_layer(&set, CDMTFace);
  EXPECT_EQ(active, 1);
  EXPECT_STREQ(set.layers[active].name, "c");
}

TEST_F(SetFixture, OffsetsNeverLeaveTheirType)
{
  add(CDMTFace, "a");
  add(CDMTFace, "b");
  add(CDMCol, "col");
  /* Active is the first UV layer; removing the last one closes the run and moves offsets down. */
  CustomData_remove_layer_at(&set, CDMTFace, count, 1);
  // An offset of 0 stays 0 and is not lowered to -1.
  EXPECT_EQ(CustomData_active_offset(&set, CDMTFace), 0);
  EXPECT_EQ(CustomData_index_of_active_layer(&set, CDMTFace), 0);

  /* Offsets read from a file may point anywhere. */
  add(CDMTFace, "b");
  // The type has two layers, so lookups must limit offsets to 0 and 1: 7 is read as 1 and -4 as 0.
  // Taken as they are, 7 would point past the three layers in use and -4 before the array.
  set.layers[0].active = 7;
  set.layers[0].active_rnd = -4;
  EXPECT_EQ(CustomData_index_of_active_layer(&set, CDMTFace), 1);
  EXPECT_EQ(CustomData_index_of_render_layer(&set, CDMTFace), 0);
  EXPECT_EQ(set.layers[CustomData_index_of_active_layer(&set, CDMTFace)].type, CDMTFace);
}

TEST_F(SetFixture, LookupsReportAbsence)
{
  add(CDMTFace, "a");
  add(CDMTFace, "b");
  // Absence has a different sign for each sort of result: -1 for an index or offset, null for
  // data, 0 for a removal that did nothing.
  EXPECT_EQ(CustomData_index_of_first_layer(&set, CDMCol), -1);
  EXPECT_EQ(CustomData_active_offset(&set, CDMCol), -1);
  EXPECT_EQ(CustomData_active_layer_data(&set, CDMCol), nullptr);
  EXPECT_EQ(CustomData_active_element(&set, 0, CDMCol), nullptr);
  EXPECT_EQ(CustomData_remove_active_layer(&set, CDMCol, count), 0);
  EXPECT_EQ(CustomData_remove_layer_at(&set, CDMTFace, count, -1), 0);
  // The two layers have indices 0 and 1, so 2 is the first index past them.
  EXPECT_EQ(CustomData_remove_layer_at(&set, CDMTFace, count, 2), 0);
  EXPECT_EQ(CustomData_index_of_named_layer(&set, CDMTFace, "b"), 1);
  // The name exists in the set, but a lookup counts only layers of the type asked for.
  EXPECT_EQ(CustomData_index_of_named_layer(&set, CDMCol, "b"), -1);

  // The number counts within the type from 0, and one that is out of range gives null instead of
  // the nearest layer.
  EXPECT_EQ(CustomData_nth_layer_data(&set, CDMTFace, 1), set.layers[1].data);
  EXPECT_EQ(CustomData_nth_layer_data(&set, CDMTFace, 2), nullptr);
  EXPECT_EQ(CustomData_nth_layer_data(&set, CDMTFace, -1), nullptr);
}

TEST_F(SetFixture, IndexSettersStoreOffsetsFromTheFirstLayer)
{
  // Shifts the UV layers to indices 1 and 2, so that an index and an offset can no longer be
  // confused.
  add(CDMVert, nullptr);
  add(CDMTFace, "a");
  add(CDMTFace, "b");
  CustomData_set_clone_index(&set, CDMTFace, 2);
  // Lookups read the first layer of the type: it lies at index 1 and holds 1, which gives index 2
  // again.
  EXPECT_EQ(set.layers[1].active_clone, 1);
  EXPECT_EQ(set.layers[2].active_clone, 0);
  EXPECT_EQ(CustomData_index_of_clone_layer(&set, CDMTFace), 2);
  EXPECT_EQ(CustomData_clone_offset(&set, CDMTFace), 1);

  // The offset form takes the 1 directly and reaches the same layer as index 2 does in the call
  // above.
  CustomData_set_mask_offset(&set, CDMTFace, 1);
  EXPECT_EQ(CustomData_index_of_mask_layer(&set, CDMTFace), 2);
  EXPECT_EQ(CustomData_mask_offset(&set, CDMTFace), 1);
}

TEST_F(SetFixture, NewLayerInheritsTheOffsetsOfItsType)
{
  add(CDMTFace, "a");
  add(CDMTFace, "b");
  // Makes "b" the active layer before the third one is added.
  CustomData_set_active_offset(&set, CDMTFace, 1);
  add(CDMTFace, "c");
  // The new record copies the offsets its type already has, so adding "c" leaves "b" active.
  EXPECT_EQ(set.layers[2].active, 1);
  EXPECT_EQ(CustomData_index_of_active_layer(&set, CDMTFace), 1);
}

// Layers of a type are matched by their position, not by name: "src0" meets "mine" and is skipped,
// while "src1" has no partner and is added.
TEST_F(SetFixture, MergeAddsOnlyMissingLayers)
{
  CustomData source = {};
  CustomData_insert_layer(&source, CDMTFace, CD_ZEROED, nullptr, count, "src0");
  CustomData_insert_layer(&source, CDMTFace, CD_ZEROED, nullptr, count, "src1");
  CustomData_insert_layer(&source, CDMCol, CD_ZEROED, nullptr, count, "col");
  CustomData_insert_layer(&source, CDMSticky, CD_ZEROED, nullptr, count, nullptr);
  CustomData_set_active_offset(&source, CDMTFace, 1);
  // Keeps the sticky layer from being copied by a setting on the source, so that the merge has two
  // separate filters to respect: this one and its own mask, which leaves out the colours.
  CustomData_limit_copy_to_mask(&source, ~CD_MASK_OF(CDMSticky));

  add(CDMTFace, "mine");
  CustomData_merge_layers(&source, &set, CD_MASK_MESH & ~CD_MASK_OF(CDMCol), CD_DUPLICATE, count);

  EXPECT_EQ(types(), (std::vector<int>{CDMTFace, CDMTFace}));
  EXPECT_STREQ(set.layers[1].name, "src1");
  // The offset comes along with the layer that was added: the source had its second UV layer
  // active.
  EXPECT_EQ(set.layers[1].active, 1);
  // Duplicating gives the target its own array, so either set can be released without harming the
  // other.
  EXPECT_NE(set.layers[1].data, source.layers[1].data);
  CustomData_release_set(&source, count);
}

TEST_F(SetFixture, MergeInAssignModeKeepsReferencesReferenced)
{
  CustomData source = {};
  // Lives on the stack, so neither set may free it.
  MTFace faces[4] = {};
  CustomData_insert_layer(&source, CDMTFace, CD_REFERENCE, faces, count, "ref");
  CustomData_merge_layers(&source, &set, CD_MASK_MESH, CD_ASSIGN, count);
  ASSERT_EQ(set.totlayer, 1);
  EXPECT_EQ(set.layers[0].data, faces);
  // Assigning would normally pass ownership on, but a referenced layer has none to give. The flag
  // travels with the pointer and keeps the release of either set away from the local array.
  EXPECT_TRUE(set.layers[0].flag & CD_FLAG_NOFREE);
  CustomData_release_set(&source, count);
}

TEST_F(SetFixture, CopySetDuplicatesTheExternalRecord)
{
  CustomData source = {};
  CustomData_insert_layer(&source, CDMDisps, CD_ZEROED, nullptr, count, nullptr);
  CustomData_external_attach(&source, nullptr, CDMDisps, count, "//disps.qcdf");
  CustomData_copy_set(&source, &set, CD_MASK_MESH, CD_DUPLICATE, count);
  ASSERT_NE(set.external, nullptr);
  // Each set has its own record, and both records name the same file.
  EXPECT_NE(set.external, source.external);
  EXPECT_STREQ(set.external->filename, "//disps.qcdf");
  EXPECT_EQ(set.layers[0].flag & (CD_FLAG_EXTERNAL | CD_FLAG_IN_MEMORY),
            CD_FLAG_EXTERNAL | CD_FLAG_IN_MEMORY);
  CustomData_release_set(&source, count);
}

TEST_F(SetFixture, TemporaryLayersAreDropped)
{
  // Six layers push the capacity to 10, so that the drop also has to shrink the array.
  for (int i = 0; i < 6; i++) {
    add(CDMCol, "c");
  }
  CustomData_set_layer_flag_bits(&set, CDMCol, CD_FLAG_NOCOPY | CD_FLAG_TEMPORARY);
  add(CDMTFace, "keep");
  // The UV layer sorts in front of the colours, so the first colour layer has moved to index 1.
  ASSERT_EQ(set.layers[1].type, CDMCol);
  set.layers[1].flag &= ~CD_FLAG_TEMPORARY; /* no-copy alone is not temporary */
  CustomData_drop_temporary_layers(&set, count);
  // Five of the seven layers go and two are left, which fits the smallest capacity of 5 again.
  EXPECT_EQ(types(), (std::vector<int>{CDMTFace, CDMCol}));
  EXPECT_EQ(set.maxlayer, 5);
  EXPECT_EQ(set.totsize, 48 + 16);
}

TEST_F(SetFixture, OwningAReferencedLayerCopiesIt)
{
  MTFace *faces = MEM_calloc_array<MTFace>(size_t(count), "test faces");
  // Marks one element so that the copy can be told from a newly zeroed array.
  faces[1].mode = 7;
  CustomData_insert_layer(&set, CDMTFace, CD_REFERENCE, faces, count, "ref");
  // A referenced array belongs to the caller, so the set makes a copy before it is written to, and
  // the layer points at that copy from then on.
  MTFace *owned = static_cast<MTFace *>(CustomData_own_active_layer(&set, CDMTFace));
  ASSERT_NE(owned, nullptr);
  EXPECT_NE(owned, faces);
  EXPECT_EQ(owned[1].mode, 7);
  EXPECT_FALSE(set.layers[0].flag & CD_FLAG_NOFREE);
  // The original was not taken over, and freeing it here leaves the layer's copy intact.
  MEM_free_block(faces);
}

TEST_F(SetFixture, DefaultModeFillsDefaults)
{
  MCol *cols =
      static_cast<MCol *>(CustomData_add_layer_of_type(&set, CDMCol, CD_DEFAULT, nullptr, count));
  ASSERT_NE(cols, nullptr);
  // One colour element is four MCol, one for each corner of a face, so 4 elements make 16 entries.
  for (int i = 0; i < 4 * count; i++) {
    EXPECT_EQ(cols[i].r, 255);
  }
}

TEST_F(SetFixture, ActiveElementSetAndReplace)
{
  add(CDMSticky, nullptr);
  const MSticky sticky = {{0.25f, 0.5f}};
  // Copies the value into element 2, so the local variable need not outlive the call.
  CustomData_set_active_element(&set, 2, CDMSticky, &sticky);
  const MSticky *data = static_cast<const MSticky *>(CustomData_active_layer_data(&set, CDMSticky));
  EXPECT_EQ(data[2].co[1], 0.5f);
  EXPECT_EQ(CustomData_active_element(&set, 2, CDMSticky), &data[2]);

  MSticky mine[4] = {};
  void *old = set.layers[0].data;
  // Swaps the pointer only: the old array is neither copied nor freed, and its owner has to keep
  // hold of it.
  EXPECT_EQ(CustomData_replace_active_layer_data(&set, CDMSticky, mine), mine);
  // Without this TearDown would try to free the local array, and the real one would leak.
  set.layers[0].data = old; /* the old array was not released */
}

/* Source elements 0..n-1 with co = (i, 1); every weight 1/100. */
float interpolated_sticky(int sources, float last_weight)
{
  CustomData source = {};
  CustomData dest = {};
  MSticky *from = static_cast<MSticky *>(
      CustomData_add_layer_of_type(&source, CDMSticky, CD_ZEROED, nullptr, sources));
  CustomData_add_layer_of_type(&dest, CDMSticky, CD_ZEROED, nullptr, 1);
  std::vector<int> indices;
  std::vector<float> weights;
  for (int i = 0; i < sources; i++) {
    from[i].co[0] = float(i);
    from[i].co[1] = 1.0f;
    indices.push_back(i);
    weights.push_back(0.01f);
  }
  // Lets a caller take the last source out of the sum without shortening the list.
  weights.back() = last_weight;
  CustomData_interp(&source, &dest, indices.data(), weights.data(), nullptr, sources, 0);
  // Each co[1] is 1, so the result is simply the sum of the weights.
  const float result = static_cast<MSticky *>(dest.layers[0].data)[0].co[1];
  CustomData_release_set(&source, sources);
  CustomData_release_set(&dest, 1);
  return result;
}

TEST(CustomDataInterp, HundredAndOneSourcesMatchAHundred)
{
  const float hundred = interpolated_sticky(100, 0.01f);
  // 0.01 has no exact float form, and adding it a hundred times gives only about 1, hence the
  // tolerance.
  EXPECT_NEAR(hundred, 1.0f, 1e-5f);
  // The extra source has weight 0, so the longer list must give the same sum.
  EXPECT_FLOAT_EQ(interpolated_sticky(101, 0.0f), hundred);
}

TEST(CustomDataInterp, PairsLayersOfTheSameKindInOrder)
{
  CustomData source = {};
  CustomData dest = {};
  const int n = 2;
  // Has no counterpart in the target and must be passed over without upsetting the pairing of the
  // colours.
  CustomData_insert_layer(&source, CDMSticky, CD_ZEROED, nullptr, n, nullptr);
  MCol *src0 = static_cast<MCol *>(
      CustomData_insert_layer(&source, CDMCol, CD_ZEROED, nullptr, n, "a")->data);
  MCol *src1 = static_cast<MCol *>(
      CustomData_insert_layer(&source, CDMCol, CD_ZEROED, nullptr, n, "b")->data);
  MCol *dst0 =
      static_cast<MCol *>(CustomData_insert_layer(&dest, CDMCol, CD_ZEROED, nullptr, n, "x")->data);
  src0[0].g = 10;
  // Four entries make one element, so entry 4 is corner 0 of element 1.
  src0[4].g = 30;
  // Belongs to the second colour layer, which has no partner in the target; if it were read, the
  // result would not be 20.
  src1[0].g = 99;
  const int indices[] = {0, 1};
  const float weights[] = {0.5f, 0.5f};
  CustomData_interp(&source, &dest, indices, weights, nullptr, 2, 1);
  // 0.5 * 10 + 0.5 * 30 = 20.
  EXPECT_EQ(dst0[4].g, 20); /* corner 0 of element 1 from the first colour layer */
  CustomData_release_set(&source, n);
  CustomData_release_set(&dest, n);
}

TEST(CustomDataElements, CopyPairsTheKthLayerOfAKind)
{
  CustomData source = {};
  CustomData dest = {};
  const int n = 3;
  MSticky *s = static_cast<MSticky *>(
      CustomData_add_layer_of_type(&source, CDMSticky, CD_ZEROED, nullptr, n));
  MTFace *uv0 = static_cast<MTFace *>(
      CustomData_insert_layer(&source, CDMTFace, CD_ZEROED, nullptr, n, "a")->data);
  MTFace *uv1 = static_cast<MTFace *>(
      CustomData_insert_layer(&source, CDMTFace, CD_ZEROED, nullptr, n, "b")->data);
  MTFace *d0 = static_cast<MTFace *>(
      CustomData_insert_layer(&dest, CDMTFace, CD_ZEROED, nullptr, n, "x")->data);
  MTFace *d1 = static_cast<MTFace *>(
      CustomData_insert_layer(&dest, CDMTFace, CD_ZEROED, nullptr, n, "y")->data);
  s[0].co[0] = 1.0f;
  uv0[0].mode = 5;
  uv1[0].mode = 6;
  // Copies one element, from index 0 of the source to index 2 of the target.
  CustomData_copy_elements(&source, &dest, 0, 2, 1);
  // The sticky layer has no partner and is skipped; the UV layers pair up by position although
  // their names differ.
  EXPECT_EQ(d0[2].mode, 5);
  EXPECT_EQ(d1[2].mode, 6);
  CustomData_release_set(&source, n);
  CustomData_release_set(&dest, n);
}

TEST(CustomDataElements, ReleaseFreesOwnedWeights)
{
  // Taken before anything is allocated, so that the final comparison covers the layer array, the
  // elements and the weights.
  const size_t blocks_before = MEM_blocks_in_use();
  CustomData set = {};
  MDeformVert *dv = static_cast<MDeformVert *>(
      CustomData_add_layer_of_type(&set, CDMDeformVert, CD_ZEROED, nullptr, 2));
  dv[1].dw = MEM_calloc_array<MDeformWeight>(2, "test dw");
  dv[1].totweight = 2;
  // Starts at element 1 and covers one element. Only what the element owns is freed, while its
  // place in the array stays and is cleared, so that the release of the whole set does not free
  // the weights twice.
  CustomData_release_elements(&set, 1, 1);
  EXPECT_EQ(dv[1].dw, nullptr);
  EXPECT_EQ(dv[1].totweight, 0);
  dv[0].dw = MEM_calloc_array<MDeformWeight>(1, "test dw");
  dv[0].totweight = 1;
  CustomData_release_set(&set, 2); /* frees element 0's weights */
  EXPECT_EQ(MEM_blocks_in_use(), blocks_before);
}

TEST(CustomDataBlocks, RoundTripThroughBlocks)
{
  CustomData arrays = {};
  CustomData blocks = {};
  const int n = 2;
  MSticky *sticky = static_cast<MSticky *>(
      CustomData_add_layer_of_type(&arrays, CDMSticky, CD_ZEROED, nullptr, n));
  MDeformVert *dv = static_cast<MDeformVert *>(
      CustomData_add_layer_of_type(&arrays, CDMDeformVert, CD_ZEROED, nullptr, n));
  sticky[1].co[0] = 3.0f;
  dv[1].dw = MEM_calloc_array<MDeformWeight>(1, "test dw");
  dv[1].dw[0] = {4, 0.5f};
  dv[1].totweight = 1;

  // A count of 0 copies the layout without useful arrays: the second set only says which types a
  // block holds and at which offsets.
  CustomData_copy_set(&arrays, &blocks, CD_MASK_EDITMESH, CD_ZEROED, 0);
  // 8 bytes for two floats, and 16 for a pointer with two ints.
  EXPECT_EQ(blocks.totsize, 8 + 16);
  void *block = nullptr;
  // Gathers element 1 of each layer into one block, which is allocated here because the pointer is
  // still null.
  CustomData_block_from_arrays(&arrays, &blocks, 1, &block);
  ASSERT_NE(block, nullptr);
  const MDeformVert *in_block = static_cast<const MDeformVert *>(
      CustomData_block_active_element(&blocks, block, CDMDeformVert));
  ASSERT_NE(in_block, nullptr);
  EXPECT_NE(in_block->dw, dv[1].dw); /* the weights were duplicated */
  EXPECT_EQ(in_block->dw[0].def_nr, 4);

  // Writes the block to element 0, which was empty, so the values found there can only have come
  // through the block.
  CustomData_block_to_arrays(&blocks, &arrays, block, 0);
  EXPECT_EQ(sticky[0].co[0], 3.0f);
  EXPECT_EQ(dv[0].dw[0].def_nr, 4);

  // The block has to go before its set, because the set's layers tell where in it owned memory
  // lies.
  CustomData_block_release(&blocks, &block);
  EXPECT_EQ(block, nullptr);
  CustomData_release_set(&blocks, 0);
  CustomData_release_set(&arrays, n);
}

TEST(CustomDataBlocks, NamedCopyNeedsMatchingNames)
{
  CustomData source = {};
  CustomData dest = {};
  CustomData_insert_layer(&source, CDMTFace, CD_ZEROED, nullptr, 0, "a");
  CustomData_insert_layer(&source, CDMTFace, CD_ZEROED, nullptr, 0, "b");
  CustomData_insert_layer(&dest, CDMTFace, CD_ZEROED, nullptr, 0, "b");
  void *source_block = nullptr;
  // Gives the source one block with room for both UV layers, as sets with a count of 0 have no
  // elements to write to.
  CustomData_block_set_defaults(&source, &source_block);
  MTFace *first =
      static_cast<MTFace *>(CustomData_block_nth_element(&source, source_block, CDMTFace, 0));
  MTFace *second =
      static_cast<MTFace *>(CustomData_block_nth_element(&source, source_block, CDMTFace, 1));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(CustomData_block_nth_element(&source, source_block, CDMTFace, 2), nullptr);
  first->tile = 1;
  second->tile = 2;

  void *block = nullptr;
  CustomData_block_copy_named(&source, &dest, source_block, &block);
  const MTFace *copied =
      static_cast<const MTFace *>(CustomData_block_active_element(&dest, block, CDMTFace));
  /* "a" meets "b" and is skipped with the cursor staying; then "b" pairs with it. */
  EXPECT_EQ(copied->tile, 2);

  CustomData_block_release(&source, &source_block);
  CustomData_block_release(&dest, &block);
  CustomData_release_set(&source, 0);
  CustomData_release_set(&dest, 0);
}

TEST(CustomDataBlocks, PoolBlocks)
{
  CustomData set = {};
  CustomData_insert_layer(&set, CDMTFace, CD_ZEROED, nullptr, 0, "uv");
  void *block = nullptr;
  CustomData_pool_block_set_defaults(&set, &block);
  // Pool blocks need CustomData_pool_create first; without it the call leaves the pointer null.
  EXPECT_EQ(block, nullptr); /* no pool yet */
  CustomData_pool_create(&set, 16);
  ASSERT_NE(set.pool, nullptr);
  CustomData_pool_block_set_defaults(&set, &block);
  ASSERT_NE(block, nullptr);
  // The UV layer is the only one, at offset 0, so the start of the block is its element.
  EXPECT_EQ(static_cast<MTFace *>(block)->mode, 1);
  CustomData_pool_block_release(&set, &block);
  EXPECT_EQ(block, nullptr);
  CustomData_release_set(&set, 0);
}

TEST(CustomDataBlocks, InterpolatesWithinOneLayout)
{
  CustomData set = {};
  CustomData_insert_layer(&set, CDMSticky, CD_ZEROED, nullptr, 0, nullptr);
  CustomData_insert_layer(&set, CDMCol, CD_ZEROED, nullptr, 0, "c");
  void *a = nullptr, *b = nullptr, *out = nullptr;
  CustomData_block_set_defaults(&set, &a);
  CustomData_block_set_defaults(&set, &b);
  CustomData_block_set_defaults(&set, &out);
  // The sticky layer sorts first and has offset 0, so the block can be cast directly; the colours
  // need a lookup.
  static_cast<MSticky *>(a)->co[0] = 2.0f;
  static_cast<MSticky *>(b)->co[0] = 4.0f;
  MCol *cb = static_cast<MCol *>(CustomData_block_active_element(&set, b, CDMCol));
  // Colours default to 255, so the red of the two blocks averages to (255 + 55) / 2 = 155.
  cb[0].r = 55;
  void *sources[] = {a, b};
  const float weights[] = {0.5f, 0.5f};
  CustomData_block_interp(&set, sources, weights, nullptr, 2, out);
  EXPECT_FLOAT_EQ(static_cast<MSticky *>(out)->co[0], 3.0f);
  EXPECT_EQ(static_cast<MCol *>(CustomData_block_active_element(&set, out, CDMCol))[0].r, 155);
  CustomData_block_release(&set, &a);
  CustomData_block_release(&set, &b);
  CustomData_block_release(&set, &out);
  CustomData_release_set(&set, 0);
}

TEST(CustomDataLoaded, UnknownKindsAndDuplicatesAreDropped)
{
  CustomData set = {};
  // Five real layers are made first and their types changed afterwards, so every record has an
  // array that can be freed.
  for (int i = 0; i < 5; i++) {
    CustomData_insert_layer(&set, CDMTFace, CD_ZEROED, nullptr, 0, "uv");
  }
  /* What a document may hold: a second vertex layer, a kind from a newer program. */
  set.layers[0].type = CDMVert;
  set.layers[1].type = CDMVert;
  set.layers[4].type = 40;
  // Remembered now, because the record of a dropped layer leaves the set and its array can then be
  // reached only from here.
  void *arrays[5];
  for (int i = 0; i < 5; i++) {
    arrays[i] = set.layers[i].data;
  }

  EXPECT_EQ(CustomData_check_loaded_layer(&set, 0), 1);
  // A result of 0 means the layer was taken out and the later ones moved down, so the same index
  // has to be checked again. The types go from vertex, vertex, UV, UV, 40 to vertex, UV, UV, 40,
  // and at the end to vertex, UV, UV.
  EXPECT_EQ(CustomData_check_loaded_layer(&set, 1), 0);
  EXPECT_EQ(set.totlayer, 4);
  EXPECT_EQ(CustomData_check_loaded_layer(&set, 1), 1); /* UV layers may repeat */
  EXPECT_EQ(CustomData_check_loaded_layer(&set, 2), 1);
  EXPECT_EQ(CustomData_check_loaded_layer(&set, 3), 0);
  EXPECT_EQ(CustomData_check_loaded_layer(&set, 3), 0); /* past the end */
  EXPECT_EQ(CustomData_check_loaded_layer(&set, -1), 0);
  EXPECT_EQ(set.totlayer, 3);
  /* The reader releases what it took out. */
  MEM_free_block(arrays[1]);
  // The dropping call frees no arrays, so both dropped ones are freed by hand; the three that were
  // kept go with the set.
  MEM_free_block(arrays[4]);
  CustomData_release_set(&set, 0);
}

TEST(CustomDataLoaded, CountsOffsetsAndArraysAreCheckedAgainstTheFile)
{
  CustomData set = {};
  CustomData_insert_layer(&set, CDMTFace, CD_ZEROED, nullptr, 1, "a");
  CustomData_insert_layer(&set, CDMTFace, CD_ZEROED, nullptr, 1, "b");
  CustomData_insert_layer(&set, CDMCol, CD_ZEROED, nullptr, 1, "c");
  // An untouched set passes and returns 1.
  EXPECT_EQ(CustomData_check_loaded_set(&set, 1), 1);

  // The true capacity comes from the length of the allocated block, so both counts are brought
  // back to 5.
  set.totlayer = 40; /* the array holds 5 records */
  set.maxlayer = 2;
  set.layers[0].active = 9;
  set.layers[2].offset = 1000;
  // Returns 0 when something had to be put right. The set is usable afterwards, and a second call
  // returns 1.
  EXPECT_EQ(CustomData_check_loaded_set(&set, 3), 0);
  EXPECT_EQ(set.totlayer, 5);
  EXPECT_EQ(set.maxlayer, 5);
  // With two UV layers the largest offset is 1.
  EXPECT_EQ(set.layers[0].active, 1);
  // Two UV elements of 48 bytes lie in front of the colours.
  EXPECT_EQ(set.layers[2].offset, 96);
  EXPECT_GE(MEM_block_length(set.layers[2].data), size_t(3 * 16)); /* padded to 3 elements */
  EXPECT_EQ(CustomData_check_loaded_set(&set, 3), 1);
  CustomData_release_set(&set, 3);
}

TEST(CustomDataLoops, FaceAndLoopLayersConvert)
{
  CustomData fdata = {}, pdata = {}, ldata = {}, back = {};
  CustomData_insert_layer(&fdata, CDMTFace, CD_ZEROED, nullptr, 2, "uv");
  CustomData_insert_layer(&fdata, CDMCol, CD_ZEROED, nullptr, 2, "col");
  // Only the layout is carried over. A UV face layer is split in two, a texture layer for the
  // polygons and a coordinate layer for the loops, whereas colours need the loop layer alone.
  CustomData_add_loop_layers_from_faces(&fdata, &pdata, &ldata);
  ASSERT_EQ(pdata.totlayer, 1);
  EXPECT_EQ(pdata.layers[0].type, CDMTexPoly);
  EXPECT_STREQ(pdata.layers[0].name, "uv");
  ASSERT_EQ(ldata.totlayer, 2);
  EXPECT_EQ(ldata.layers[0].type, CDMLoopUV);
  EXPECT_EQ(ldata.layers[1].type, CDMloopCol);
  EXPECT_STREQ(ldata.layers[1].name, "col");

  // The way back needs both sets to rebuild the UV face layer, and it allocates arrays for the 3
  // faces it is given.
  CustomData_add_face_layers_from_loops(&back, &pdata, &ldata, 3);
  ASSERT_EQ(back.totlayer, 2);
  EXPECT_EQ(back.layers[0].type, CDMTFace);
  EXPECT_EQ(back.layers[1].type, CDMCol);
  // Each face has four colours of 4 bytes, so 3 faces need 48 bytes.
  EXPECT_EQ(MEM_block_length(back.layers[1].data), size_t(3 * 16));
  CustomData_release_set(&fdata, 2);
  CustomData_release_set(&pdata, 0);
  CustomData_release_set(&ldata, 0);
  CustomData_release_set(&back, 3);
}

TEST(CustomDataTypes, FileInfoAndSizes)
{
  const char *name = nullptr;
  // Starts at a value that no check expects, so an output left unwritten would show.
  int count = -1;
  CustomData_type_file_info(CDMCol, &name, &count);
  EXPECT_STREQ(name, "MCol");
  EXPECT_EQ(count, 4);
  CustomData_type_file_info(CDOrigIndex, &name, &count);
  // An empty name marks a known kind without a struct name for the file, while an unknown number
  // gives a null name and size 0.
  EXPECT_STREQ(name, "");
  EXPECT_EQ(count, 0);
  CustomData_type_file_info(24, &name, &count);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(CustomData_type_size(24), 0);
  EXPECT_EQ(CustomData_type_size(CDMDisps), int(sizeof(MDisps)));
  EXPECT_STREQ(CustomData_type_name(CDMloopCol), "CDMloopCol");
}

} // namespace
