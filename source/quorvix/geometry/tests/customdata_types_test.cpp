/* The layer-type callbacks, driven through the set operations that call them. */

#include "QKE_customdata.h"

#include "meshdata_types.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

/* One layer of type with count elements; element `count - 1` is the interpolation target. */
struct LayerFixture {
  CustomData set = {};
  int count;

  // Elements start zeroed, so a test sets just the fields it cares about and the rest reads as
  // zero.
  LayerFixture(int type, int n) : count(n)
  {
    CustomData_add_layer_of_type(&set, type, CD_ZEROED, nullptr, n);
  }
  // Tests hang weight and displacement arrays on elements and leave them to this release, so count
  // has to stay the number the layer was made with.
  ~LayerFixture() { CustomData_release_set(&set, count); }

  // The cast is unchecked: T must be the element struct of the type given to the constructor.
  // Colour layers hold four MCol per element, so their element i starts at index 4 * i.
  template <typename T> T *data() { return static_cast<T *>(set.layers[0].data); }

  // Sources are elements 0 to sources - 1, and the same set is read and written. If sources equals
  // count, the target is also one of its own sources. Either weight pointer may be null.
  void interp(int sources, const float *weights, const float *sub_weights)
  {
    std::vector<int> indices;
    for (int i = 0; i < sources; i++) {
      indices.push_back(i);
    }
    CustomData_interp(&set, &set, indices.data(), weights, sub_weights, sources, count - 1);
  }
};

struct ColourCase {
  const char *name;
  std::vector<unsigned char> sources; /* the red channel of corner 0, one per source */
  std::vector<float> weights;
  unsigned char expected;
};

// The third row separates truncation from rounding: 100 * 1.279 is 127.9, which must give 127 and
// not 128. The first sums to 400 and the second to -100, both outside what a byte can hold.
const ColourCase colour_cases[] = {
    {"sum above 255 clamps", {200, 200}, {1.0f, 1.0f}, 255},
    {"negative sum clamps to 0", {100}, {-1.0f}, 0},
    {"fractions truncate toward zero", {100}, {1.279f}, 127},
    {"plain average", {10, 30}, {0.5f, 0.5f}, 20},
};

TEST(FaceColourInterp, ClampsAndTruncates)
{
  for (const ColourCase &row : colour_cases) {
    SCOPED_TRACE(row.name);
    const int n = int(row.sources.size());
    // One element more than there are sources, so the target at 4 * n does not overlap any of
    // them.
    LayerFixture layer(CDMCol, n + 1);
    for (int i = 0; i < n; i++) {
      layer.data<MCol>()[4 * i].r = row.sources[size_t(i)];
    }
    layer.interp(n, row.weights.data(), nullptr);
    EXPECT_EQ(layer.data<MCol>()[4 * n].r, row.expected);
  }
}

TEST(FaceColourInterp, SubWeightsMixCorners)
{
  // These four layer types store a face the same way, as four MCol, and have to give the same
  // result.
  for (int type : {int(CDMCol), int(CDWeightMCol), int(CDIDMCol), int(CDTexturedMCol)}) {
    SCOPED_TRACE(type);
    LayerFixture layer(type, 2);
    MCol *src = layer.data<MCol>();
    for (int k = 0; k < 4; k++) {
      src[k].g = static_cast<unsigned char>(40 * (k + 1)); /* 40 80 120 160 */
    }
    /* Destination corner j takes old corner 3 - j, corner 0 the mean of all four. */
    float sub[16] = {};
    // Entry j * 4 + k is the share of source corner k in destination corner j. Row 0 gives (40 +
    // 80 + 120 + 160) / 4 = 100.
    sub[0 * 4 + 0] = sub[0 * 4 + 1] = sub[0 * 4 + 2] = sub[0 * 4 + 3] = 0.25f;
    sub[1 * 4 + 2] = 1.0f;
    sub[2 * 4 + 1] = 1.0f;
    sub[3 * 4 + 0] = 1.0f;
    // Null weights leave the source at full strength, otherwise corner 1 would not come out as the
    // whole 120.
    layer.interp(1, nullptr, sub);
    const MCol *out = &layer.data<MCol>()[4];
    EXPECT_EQ(out[0].g, 100);
    EXPECT_EQ(out[1].g, 120);
    EXPECT_EQ(out[2].g, 80);
    EXPECT_EQ(out[3].g, 40);
  }
}

TEST(FaceColourSwap, CornersFollowTheirIndices)
{
  LayerFixture layer(CDMCol, 1);
  MCol *mc = layer.data<MCol>();
  for (int k = 0; k < 4; k++) {
    mc[k].b = static_cast<unsigned char>(k);
  }
  // ci[j] names the old corner that new corner j takes. The indices form a cycle, so the old
  // values must be saved first: writing 3 into corner 0 and then reading corner 0 for corner 1
  // would give 3 instead of 0.
  const int ci[4] = {3, 0, 1, 2};
  CustomData_swap_corners(&layer.set, 0, ci, 4);
  EXPECT_EQ(mc[0].b, 3);
  EXPECT_EQ(mc[1].b, 0);
  EXPECT_EQ(mc[3].b, 2);
}

// Group 0 gets 0.5 * 1.0 + 0.5 * 0.5 = 0.75 and group 3, found in the second source alone, gets
// 0.5 * 1.0 = 0.5. The order of the result is part of the check: group 3 was met last and comes
// first.
TEST(DeformWeightInterp, SumsPerGroupGroupMetLastFirst)
{
  LayerFixture layer(CDMDeformVert, 3);
  MDeformVert *dv = layer.data<MDeformVert>();
  // Weight arrays come from the guarded allocator because the layer takes them over and frees them
  // with the element.
  dv[0].dw = MEM_calloc_array<MDeformWeight>(1, "test dw");
  dv[0].dw[0] = {0, 1.0f};
  dv[0].totweight = 1;
  dv[1].dw = MEM_calloc_array<MDeformWeight>(2, "test dw");
  dv[1].dw[0] = {0, 0.5f};
  dv[1].dw[1] = {3, 1.0f};
  dv[1].totweight = 2;
  const float weights[] = {0.5f, 0.5f};
  layer.interp(2, weights, nullptr);
  ASSERT_EQ(dv[2].totweight, 2);
  EXPECT_EQ(dv[2].dw[0].def_nr, 3);
  EXPECT_FLOAT_EQ(dv[2].dw[0].weight, 0.5f);
  EXPECT_EQ(dv[2].dw[1].def_nr, 0);
  EXPECT_FLOAT_EQ(dv[2].dw[1].weight, 0.75f);
}

TEST(DeformWeightInterp, NoWeightsClearsTheTarget)
{
  LayerFixture layer(CDMDeformVert, 2);
  MDeformVert *dv = layer.data<MDeformVert>();
  dv[1].dw = MEM_calloc_array<MDeformWeight>(1, "test dw");
  dv[1].totweight = 1;
  dv[1].flag = 9;
  // The one source has no groups, so the target ends with none: its earlier array, count and flag
  // are replaced, not merged with the result.
  layer.interp(1, nullptr, nullptr);
  EXPECT_EQ(dv[1].dw, nullptr);
  EXPECT_EQ(dv[1].totweight, 0);
  EXPECT_EQ(dv[1].flag, 0);
}

TEST(DeformWeightInterp, TargetMayBeItsOwnSource)
{
  // With a single element, source 0 and the target are the same record. Its old array has to be
  // read before it is replaced, giving 0.4 * 0.5 = 0.2.
  LayerFixture layer(CDMDeformVert, 1);
  MDeformVert *dv = layer.data<MDeformVert>();
  dv[0].dw = MEM_calloc_array<MDeformWeight>(1, "test dw");
  dv[0].dw[0] = {2, 0.4f};
  dv[0].totweight = 1;
  const float weights[] = {0.5f};
  layer.interp(1, weights, nullptr);
  ASSERT_EQ(dv[0].totweight, 1);
  EXPECT_FLOAT_EQ(dv[0].dw[0].weight, 0.2f);
}

TEST(DeformWeightCopy, DuplicatesTheWeights)
{
  CustomData a = {}, b = {};
  MDeformVert *src = static_cast<MDeformVert *>(
      CustomData_add_layer_of_type(&a, CDMDeformVert, CD_ZEROED, nullptr, 2));
  src[0].dw = MEM_calloc_array<MDeformWeight>(1, "test dw");
  src[0].dw[0] = {1, 0.25f};
  src[0].totweight = 1;
  src[1].totweight = 3; /* no array: copies as none */
  MDeformVert *dst = static_cast<MDeformVert *>(
      CustomData_add_layer_of_type(&b, CDMDeformVert, CD_DUPLICATE, src, 2));
  ASSERT_NE(dst, nullptr);
  // Both sets are released at the end, so a shared array would be freed twice.
  EXPECT_NE(dst[0].dw, src[0].dw);
  EXPECT_FLOAT_EQ(dst[0].dw[0].weight, 0.25f);
  EXPECT_EQ(dst[1].dw, nullptr);
  EXPECT_EQ(dst[1].totweight, 0);
  // Brings the count back in line with the null array before the set is released.
  src[1].totweight = 0;
  CustomData_release_set(&a, 2);
  CustomData_release_set(&b, 2);
}

TEST(UVFaceSwap, PinAndSelectBitsMoveWithTheirCorners)
{
  LayerFixture layer(CDMTFace, 1);
  MTFace *tf = layer.data<MTFace>();
  for (int k = 0; k < 4; k++) {
    tf->uv[k][0] = float(k);
  }
  tf->unwrap = TF_PIN1 | 0x1; /* corner 0 pinned; bit 0x1 is not a pin bit */
  tf->flag = TF_SEL3 | 0x1;   /* corner 2 selected */
  // An old corner k lands at the j where ci[j] == k, so bits need the opposite lookup from the
  // coordinates. Bits outside the pin and select masks must come through unchanged.
  const int ci[4] = {1, 2, 0, 3};
  CustomData_swap_corners(&layer.set, 0, ci, 4);
  EXPECT_EQ(tf->uv[0][0], 1.0f);
  EXPECT_EQ(tf->uv[1][0], 2.0f);
  EXPECT_EQ(tf->uv[2][0], 0.0f);
  EXPECT_EQ(tf->unwrap, TF_PIN3 | 0x1); /* old corner 0 is new corner 2 */
  EXPECT_EQ(tf->flag, TF_SEL2 | 0x1);   /* old corner 2 is new corner 1 */
}

TEST(UVFaceDefault, UnitSquareWithModeOne)
{
  // The set is built by hand because the fixture asks for zeroed elements, which would not run the
  // default callback.
  CustomData set = {};
  MTFace *tf =
      static_cast<MTFace *>(CustomData_add_layer_of_type(&set, CDMTFace, CD_DEFAULT, nullptr, 2));
  const float square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(std::memcmp(tf[i].uv, square, sizeof(square)), 0);
    EXPECT_EQ(tf[i].mode, 1);
    EXPECT_EQ(tf[i].tpage, nullptr);
    EXPECT_EQ(tf[i].unwrap, 0);
  }
  OrigSpaceFace *osf = static_cast<OrigSpaceFace *>(
      CustomData_add_layer_of_type(&set, CDOrigSpace, CD_DEFAULT, nullptr, 2));
  // Checking the second element shows that the default reaches beyond the first one.
  EXPECT_EQ(std::memcmp(osf[1].uv, square, sizeof(square)), 0);
  CustomData_release_set(&set, 2);
}

TEST(UVFaceInterp, WeightedCornersAndTheFirstSourcesSettings)
{
  LayerFixture layer(CDMTFace, 3);
  MTFace *tf = layer.data<MTFace>();
  tf[0].uv[1][1] = 2.0f;
  tf[0].mode = 3;
  tf[1].uv[1][1] = 4.0f;
  tf[1].mode = 8;
  // The coordinate is 0.25 * 2 + 0.75 * 4 = 3.5. The mode stays that of source 0 although source 1
  // weighs more.
  const float weights[] = {0.25f, 0.75f};
  layer.interp(2, weights, nullptr);
  EXPECT_FLOAT_EQ(tf[2].uv[1][1], 3.5f);
  EXPECT_EQ(tf[2].mode, 3);

  /* Sub-weights: destination corner j takes source corner (j + 1) % 4. */
  LayerFixture rotated(CDOrigSpace, 2);
  OrigSpaceFace *osf = rotated.data<OrigSpaceFace>();
  for (int k = 0; k < 4; k++) {
    osf[0].uv[k][0] = float(10 * k);
  }
  float sub[16] = {};
  for (int j = 0; j < 4; j++) {
    sub[j * 4 + (j + 1) % 4] = 1.0f;
  }
  rotated.interp(1, nullptr, sub);
  // Corner 0 takes corner 1, which holds 10, and corner 3 wraps round to corner 0, which holds 0.
  EXPECT_FLOAT_EQ(osf[1].uv[0][0], 10.0f);
  EXPECT_FLOAT_EQ(osf[1].uv[3][0], 0.0f);
}

TEST(LoopLayers, InterpolateWithPerSourceSubWeights)
{
  LayerFixture uv(CDMLoopUV, 3);
  uv.data<MLoopUV>()[0].uv[0] = 1.0f;
  uv.data<MLoopUV>()[1].uv[0] = 3.0f;
  const float weights[] = {1.0f, 0.5f};
  // A loop element is a single corner, so there is one sub-weight per source instead of a 4 by 4
  // table: 1 * 1.0 * 0.5 + 3 * 0.5 * 1.0 = 2.
  const float sub[] = {0.5f, 1.0f};
  uv.interp(2, weights, sub);
  EXPECT_FLOAT_EQ(uv.data<MLoopUV>()[2].uv[0], 2.0f);

  LayerFixture col(CDMloopCol, 3);
  col.data<MLoopCol>()[0].r = 200;
  col.data<MLoopCol>()[1].r = 200;
  // Without weights each source counts fully, so 200 + 200 is clamped to 255.
  col.interp(2, nullptr, nullptr);
  EXPECT_EQ(col.data<MLoopCol>()[2].r, 255);

  CustomData set = {};
  MLoopCol *lc = static_cast<MLoopCol *>(
      CustomData_add_layer_of_type(&set, CDMloopCol, CD_DEFAULT, nullptr, 1));
  EXPECT_EQ(lc->a, 255);
  EXPECT_EQ(lc->b, 255);
  EXPECT_EQ(lc->pad, 0);
  CustomData_release_set(&set, 1);
}

// Fills all three components of vector i with i, so a moved vector can be recognised by its first
// float. The element it is assigned to takes over the array.
float *test_disps(int totdisp)
{
  float *disps = static_cast<float *>(
      MEM_alloc_block_zeroed(sizeof(float) * 3 * size_t(totdisp), "test disps"));
  for (int i = 0; i < 3 * totdisp; i++) {
    disps[i] = float(i / 3);
  }
  return disps;
}

TEST(Displacements, SwapMovesWholeCornerGrids)
{
  LayerFixture layer(CDMDisps, 1);
  MDisps *md = layer.data<MDisps>();
  md->totdisp = 8; /* four corners, two vectors each: vector v belongs to corner v / 2 */
  md->disps = test_disps(8);
  const int ci[4] = {2, 3, 0, 1};
  CustomData_swap_corners(&layer.set, 0, ci, 4);
  const float expected[8] = {4, 5, 6, 7, 0, 1, 2, 3};
  for (int v = 0; v < 8; v++) {
    EXPECT_EQ(md->disps[3 * v], expected[v]) << "vector " << v;
  }

  /* A triangle's three grids; an element that does not split into the face's corners stays. */
  const int tri[4] = {1, 2, 0, 3};
  // Eight vectors do not divide by three corners, so nothing moves and the first vector is still
  // the 4 left by the swap above.
  CustomData_swap_corners(&layer.set, 0, tri, 3);
  EXPECT_EQ(md->disps[0], 4.0f);
  // Six vectors make three grids of two. New corner 0 takes old corner 1, whose first vector is
  // number 2 and holds 6.
  md->totdisp = 6;
  CustomData_swap_corners(&layer.set, 0, tri, 3);
  EXPECT_EQ(md->disps[0], 6.0f);
}

TEST(Displacements, CopyDuplicatesAndFreeClears)
{
  CustomData a = {}, b = {};
  MDisps *src =
      static_cast<MDisps *>(CustomData_add_layer_of_type(&a, CDMDisps, CD_ZEROED, nullptr, 2));
  src[0].totdisp = 4;
  src[0].disps = test_disps(4);
  MDisps *dst =
      static_cast<MDisps *>(CustomData_add_layer_of_type(&b, CDMDisps, CD_DUPLICATE, src, 2));
  EXPECT_NE(dst[0].disps, src[0].disps);
  EXPECT_EQ(dst[0].totdisp, 4);
  EXPECT_EQ(dst[0].disps[3 * 3], 3.0f);
  EXPECT_EQ(dst[1].disps, nullptr);
  EXPECT_EQ(dst[1].totdisp, 0);

  // Frees what the elements own but keeps the layer, so src can still be read. The release of the
  // set then meets elements that are already cleared.
  CustomData_release_elements(&a, 0, 2);
  EXPECT_EQ(src[0].disps, nullptr);
  EXPECT_EQ(src[0].totdisp, 0);
  CustomData_release_set(&a, 2);
  CustomData_release_set(&b, 2);
}

} // namespace
