/* The layer-type table: element size, schema struct, default name and the callbacks that copy,
 * release, interpolate, reorder, default, read and write the elements of each layer kind.
 *
 * Weights hold one factor per source (1 when absent). Sub-weights of the per-corner face kinds
 * hold 16 factors per source, [j * 4 + k] weighing source corner k for destination corner j,
 * running on from one source to the next; those of the loop kinds one factor per source. */

#include "customdata_intern.h"

#include "QKE_customdata_file.h"
#include "meshdata_types.h"

#include "MEM_guardedalloc.h"

#include <cstdio>
#include <cstring>

/* ---- Deform weights ---- */

static void layer_copy_mdeformvert(const void *source, void *dest, int count)
{
  // The byte copy leaves both arrays pointing at the same weights, so the loop gives each element
  // its own copy. Otherwise releasing one array would leave the other with dangling pointers.
  // Whatever dest held before is overwritten without being released, so it must own nothing on
  // entry.
  std::memcpy(dest, source, size_t(count) * sizeof(MDeformVert));
  MDeformVert *dvert = static_cast<MDeformVert *>(dest);
  for (int i = 0; i < count; i++) {
    MDeformVert &dv = dvert[i];
    if (!dv.dw || dv.totweight <= 0) {
      dv.dw = nullptr;
      dv.totweight = 0;
      continue;
    }
    MDeformWeight *dw =
        MEM_calloc_array<MDeformWeight>(size_t(dv.totweight), "layerCopy_mdeformvert dw");
    if (dw) {
      std::memcpy(dw, dv.dw, size_t(dv.totweight) * sizeof(MDeformWeight));
    } else {
      // Without memory the element becomes empty, as the pointer shared with the source must not
      // stay.
      dv.totweight = 0;
    }
    dv.dw = dw;
  }
}

// Steps by size bytes, not by sizeof(MDeformVert), so the caller's stride decides where each
// element starts. Clearing the pointer and the count makes a second call on the same elements
// harmless.
static void layer_free_mdeformvert(void *data, int count, int size)
{
  for (int i = 0; i < count; i++) {
    MDeformVert *dv = reinterpret_cast<MDeformVert *>(static_cast<char *>(data) + size_t(i) * size);
    if (dv->dw) {
      MEM_free_block(dv->dw);
    }
    dv->dw = nullptr;
    dv->totweight = 0;
  }
}

namespace
{
// Node of the temporary list in which layer_interp_mdeformvert gathers one summed weight per
// group. The number of distinct groups is not known until all sources are read.
struct WeightEntry {
  WeightEntry *next;
  int def_nr;
  float weight;
};
} // namespace

/* Sums w * weight per group over all sources; a group met for the first time goes to the front,
 * so the result lists the group met last first. */
static void layer_interp_mdeformvert(void **sources, const float *weights,
                                     const float * /*sub_weights*/, int count, void *dest)
{
  if (count <= 0) {
    return;
  }
  WeightEntry *list = nullptr;
  int total = 0;
  for (int i = 0; i < count; i++) {
    const MDeformVert *source = static_cast<const MDeformVert *>(sources[i]);
    const float w = weights ? weights[i] : 1.0f;
    for (int j = 0; j < source->totweight; j++) {
      const MDeformWeight &sw = source->dw[j];
      // Looks for the group among those already met. With two sources weighted 0.5, one holding
      // group 2 at 0.5 and the other group 2 at 0.25 and group 5 at 1.0, group 2 sums to 0.375 and
      // group 5 to 0.5, and the result lists 5 before 2. The sums are not normalised.
      WeightEntry *entry = list;
      while (entry && entry->def_nr != sw.def_nr) {
        entry = entry->next;
      }
      if (entry) {
        entry->weight += sw.weight * w;
        continue;
      }
      entry = MEM_calloc_struct<WeightEntry>("layerInterp_mdeformvert tmp_dw");
      if (!entry) {
        continue;
      }
      entry->def_nr = sw.def_nr;
      entry->weight = sw.weight * w;
      entry->next = list;
      list = entry;
      total++;
    }
  }

  /* Only now: dest may be one of the sources. */
  MDeformVert *dvert = static_cast<MDeformVert *>(dest);
  if (dvert->dw) {
    MEM_free_block(dvert->dw);
  }
  // Clears the whole element, so it is a valid empty one if no group was found or the allocation
  // below fails.
  std::memset(dvert, 0, sizeof(*dvert));
  if (total == 0) {
    return;
  }
  dvert->dw = MEM_calloc_array<MDeformWeight>(size_t(total), "layerInterp_mdeformvert dvert->dw");
  int n = 0;
  // Runs even when the result array could not be allocated, because the list nodes must be freed
  // either way. In that case n stays 0 and matches the null pointer.
  for (WeightEntry *entry = list; entry;) {
    WeightEntry *next = entry->next;
    if (dvert->dw) {
      dvert->dw[n].def_nr = entry->def_nr;
      dvert->dw[n].weight = entry->weight;
      n++;
    }
    MEM_free_block(entry);
    entry = next;
  }
  dvert->totweight = n;
}

/* ---- Sticky coordinates ---- */

static void layer_interp_msticky(void **sources, const float *weights,
                                 const float * /*sub_weights*/, int count, void *dest)
{
  // Sums into a local so that dest may be one of the sources. There is no early return for an
  // empty source list, so a count of 0 stores zero coordinates.
  float co[2] = {0.0f, 0.0f};
  for (int i = 0; i < count; i++) {
    const MSticky *source = static_cast<const MSticky *>(sources[i]);
    const float w = weights ? weights[i] : 1.0f;
    co[0] += w * source->co[0];
    co[1] += w * source->co[1];
  }
  MSticky *sticky = static_cast<MSticky *>(dest);
  sticky->co[0] = co[0];
  sticky->co[1] = co[1];
}

/* ---- Four UV corners (UV faces, original UV space) ---- */

static void interp_uv_corners(void **sources, const float *weights, const float *sub_weights,
                              int count, size_t uv_offset, float uv[4][2])
{
  // Builds the result in the caller's array and leaves dest alone, which lets the callers accept a
  // dest that is also a source. uv_offset locates the four corners inside the element, so one
  // routine serves both struct types.
  std::memset(uv, 0, sizeof(float[4][2]));
  const float *sub = sub_weights;
  for (int i = 0; i < count; i++) {
    const float w = weights ? weights[i] : 1.0f;
    float source_uv[4][2];
    std::memcpy(source_uv, static_cast<const char *>(sources[i]) + uv_offset, sizeof(source_uv));
    for (int j = 0; j < 4; j++) {
      if (sub) {
        // sub is advanced here and never reset, so each source uses up its 16 factors. For corner
        // 1 with factors 0, 0.5, 0.5, 0 and w 0.5, source corners (1,0) and (1,1) add (0.5, 0.25).
        for (int k = 0; k < 4; k++, sub++) {
          uv[j][0] += source_uv[k][0] * (*sub * w);
          uv[j][1] += source_uv[k][1] * (*sub * w);
        }
      } else {
        uv[j][0] += source_uv[j][0] * w;
        uv[j][1] += source_uv[j][1] * w;
      }
    }
  }
}

// corner_indices[j] names the old corner that moves to place j, so {1, 2, 3, 0} puts old corner 1
// at corner 0. Four entries are read, each of which must be 0..3, even for a face with three
// corners. The copy is needed because the corners are overwritten while others still have to be
// read.
static void swap_uv_corners(float uv[4][2], const int *corner_indices)
{
  float old[4][2];
  std::memcpy(old, uv, sizeof(old));
  for (int j = 0; j < 4; j++) {
    uv[j][0] = old[corner_indices[j]][0];
    uv[j][1] = old[corner_indices[j]][1];
  }
}

// The corners of the unit square in order around its edge, shared by the defaults of UV faces and
// original UV space.
static const float default_uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};

/* ---- UV faces ---- */

static void layer_copy_tface(const void *source, void *dest, int count)
{
  const MTFace *from = static_cast<const MTFace *>(source);
  MTFace *to = static_cast<MTFace *>(dest);
  for (int i = 0; i < count; i++) {
    to[i] = from[i];
  }
}

// Only the UVs are blended. Every other field comes from the first source, since flags and modes
// have no meaningful average.
static void layer_interp_tface(void **sources, const float *weights, const float *sub_weights,
                               int count, void *dest)
{
  if (count <= 0) {
    return;
  }
  float uv[4][2];
  // Must come before the struct assignment, which would overwrite a source when dest is one of
  // them.
  interp_uv_corners(sources, weights, sub_weights, count, offsetof(MTFace, uv), uv);
  MTFace *tf = static_cast<MTFace *>(dest);
  *tf = *static_cast<const MTFace *>(sources[0]);
  std::memcpy(tf->uv, uv, sizeof(uv));
}

// Pin and selection bits belong to individual corners, so they have to move together with the UVs.
// All other bits of both fields stay as they are.
static void layer_swap_tface(void *data, const int *corner_indices, int /*corners*/)
{
  static const short pin_bits[4] = {TF_PIN1, TF_PIN2, TF_PIN3, TF_PIN4};
  static const char select_bits[4] = {TF_SEL1, TF_SEL2, TF_SEL3, TF_SEL4};
  MTFace *tf = static_cast<MTFace *>(data);
  swap_uv_corners(tf->uv, corner_indices);

  // The new values start with the corner bits cleared, while the old fields stay readable until
  // the loop is done. With indices {1, 2, 3, 0} and only TF_PIN2 set, place 0 takes from old
  // corner 1 and the result has only TF_PIN1.
  short unwrap = short(tf->unwrap & ~(TF_PIN1 | TF_PIN2 | TF_PIN3 | TF_PIN4));
  char flag = char(tf->flag & ~(TF_SEL1 | TF_SEL2 | TF_SEL3 | TF_SEL4));
  for (int j = 0; j < 4; j++) {
    const int from = corner_indices[j];
    if (tf->unwrap & pin_bits[from]) {
      unwrap = short(unwrap | pin_bits[j]);
    }
    if (tf->flag & select_bits[from]) {
      flag = char(flag | select_bits[j]);
    }
  }
  tf->unwrap = unwrap;
  tf->flag = flag;
}

static void layer_default_tface(void *data, int count)
{
  MTFace *tf = static_cast<MTFace *>(data);
  for (int i = 0; i < count; i++) {
    // Clears the element first, so its previous contents do not matter and fields not set below
    // are zero.
    std::memset(&tf[i], 0, sizeof(MTFace));
    std::memcpy(tf[i].uv, default_uv, sizeof(default_uv));
    tf[i].mode = 1;
  }
}

/* ---- Original UV space ---- */

static void layer_copy_origspace(const void *source, void *dest, int count)
{
  const OrigSpaceFace *from = static_cast<const OrigSpaceFace *>(source);
  OrigSpaceFace *to = static_cast<OrigSpaceFace *>(dest);
  for (int i = 0; i < count; i++) {
    to[i] = from[i];
  }
}

// Follows the same order as layer_interp_tface: blend into a local, copy the first source, then
// store the blended UVs.
static void layer_interp_origspace(void **sources, const float *weights, const float *sub_weights,
                                   int count, void *dest)
{
  if (count <= 0) {
    return;
  }
  float uv[4][2];
  interp_uv_corners(sources, weights, sub_weights, count, offsetof(OrigSpaceFace, uv), uv);
  OrigSpaceFace *osf = static_cast<OrigSpaceFace *>(dest);
  *osf = *static_cast<const OrigSpaceFace *>(sources[0]);
  std::memcpy(osf->uv, uv, sizeof(uv));
}

static void layer_swap_origspace(void *data, const int *corner_indices, int /*corners*/)
{
  swap_uv_corners(static_cast<OrigSpaceFace *>(data)->uv, corner_indices);
}

// Writes the UVs and nothing else, without clearing the element first.
static void layer_default_origspace(void *data, int count)
{
  OrigSpaceFace *osf = static_cast<OrigSpaceFace *>(data);
  for (int i = 0; i < count; i++) {
    std::memcpy(osf[i].uv, default_uv, sizeof(default_uv));
  }
}

/* ---- Colours ---- */

/* Clamped to 0..255, then truncated toward zero. */
static unsigned char colour_channel(float value)
{
  if (value > 255.0f) {
    return 255;
  }
  // Written as a negation so that a NaN also ends up here as 0. Converting a NaN or an
  // out-of-range float to unsigned char would be undefined, so both tests must precede the cast. A
  // value of 254.9 becomes 254.
  if (!(value > 0.0f)) {
    return 0;
  }
  return static_cast<unsigned char>(value);
}

// One element is four MCol, one per face corner, so each source pointer and dest address four of
// them.
static void layer_interp_mcol(void **sources, const float *weights, const float *sub_weights,
                              int count, void *dest)
{
  if (count <= 0) {
    return;
  }
  // The sums stay in float and are clamped only at the end, so a passing value above 255 or below
  // 0 can still be balanced by a later source. Two sources with red 255 and 0 at weight 0.5 give
  // 127.5, stored as 127.
  float sum[4][4] = {}; /* corner, channel a r g b */
  const float *sub = sub_weights;
  for (int i = 0; i < count; i++) {
    const MCol *source = static_cast<const MCol *>(sources[i]);
    const float w = weights ? weights[i] : 1.0f;
    for (int j = 0; j < 4; j++) {
      if (sub) {
        for (int k = 0; k < 4; k++, sub++) {
          const float f = *sub * w;
          sum[j][0] += source[k].a * f;
          sum[j][1] += source[k].r * f;
          sum[j][2] += source[k].g * f;
          sum[j][3] += source[k].b * f;
        }
      } else {
        sum[j][0] += source[j].a * w;
        sum[j][1] += source[j].r * w;
        sum[j][2] += source[j].g * w;
        sum[j][3] += source[j].b * w;
      }
    }
  }
  // dest is first written after all sources have been read, so it may be one of them.
  MCol *mc = static_cast<MCol *>(dest);
  for (int j = 0; j < 4; j++) {
    mc[j].a = colour_channel(sum[j][0]);
    mc[j].r = colour_channel(sum[j][1]);
    mc[j].g = colour_channel(sum[j][2]);
    mc[j].b = colour_channel(sum[j][3]);
  }
}

// Moves whole colours between corners by the same rule as swap_uv_corners, and likewise needs four
// indices in 0..3.
static void layer_swap_mcol(void *data, const int *corner_indices, int /*corners*/)
{
  MCol *mc = static_cast<MCol *>(data);
  MCol old[4];
  std::memcpy(old, mc, sizeof(old));
  for (int j = 0; j < 4; j++) {
    mc[j] = old[corner_indices[j]];
  }
}

static void layer_default_mcol(void *data, int count)
{
  MCol *mc = static_cast<MCol *>(data);
  // count is in elements of four colours, hence the factor 4. Every channel, alpha included,
  // starts at 255.
  for (int i = 0; i < 4 * count; i++) {
    mc[i].a = mc[i].r = mc[i].g = mc[i].b = 255;
  }
}

/* ---- Loop UVs and loop colours ---- */

static void layer_interp_mloopuv(void **sources, const float *weights, const float *sub_weights,
                                 int count, void *dest)
{
  // A loop element holds a single corner, so a source has one sub-weight, which simply multiplies
  // its weight. A count of 0 stores zeros.
  float uv[2] = {0.0f, 0.0f};
  for (int i = 0; i < count; i++) {
    const MLoopUV *source = static_cast<const MLoopUV *>(sources[i]);
    const float f = (weights ? weights[i] : 1.0f) * (sub_weights ? sub_weights[i] : 1.0f);
    uv[0] += source->uv[0] * f;
    uv[1] += source->uv[1] * f;
  }
  MLoopUV *luv = static_cast<MLoopUV *>(dest);
  luv->uv[0] = uv[0];
  luv->uv[1] = uv[1];
}

static void layer_interp_mloopcol(void **sources, const float *weights, const float *sub_weights,
                                  int count, void *dest)
{
  float sum[4] = {};
  for (int i = 0; i < count; i++) {
    const MLoopCol *source = static_cast<const MLoopCol *>(sources[i]);
    const float f = (weights ? weights[i] : 1.0f) * (sub_weights ? sub_weights[i] : 1.0f);
    sum[0] += source->a * f;
    sum[1] += source->r * f;
    sum[2] += source->g * f;
    sum[3] += source->b * f;
  }
  // Only the four channels are stored; pad keeps the value dest already had.
  MLoopCol *lc = static_cast<MLoopCol *>(dest);
  lc->a = colour_channel(sum[0]);
  lc->r = colour_channel(sum[1]);
  lc->g = colour_channel(sum[2]);
  lc->b = colour_channel(sum[3]);
}

static void layer_default_mloopcol(void *data, int count)
{
  MLoopCol *lc = static_cast<MLoopCol *>(data);
  for (int i = 0; i < count; i++) {
    lc[i].a = lc[i].r = lc[i].g = lc[i].b = 255;
    lc[i].pad = 0;
  }
}

/* ---- Displacements ---- */

static size_t disps_bytes(int totdisp)
{
  // Converting to size_t before multiplying avoids int overflow: 200,000,000 vectors need
  // 2,400,000,000 bytes, more than a 32-bit int holds. A negative count would turn into a huge
  // size, so callers check the sign first.
  return size_t(totdisp) * 3 * sizeof(float);
}

// Gives each copied element an array of its own, as layer_free_mdisps releases the arrays per
// element. The old contents of dest are overwritten without being released. The count is carried
// over only together with an array, so a failed duplication yields an empty element.
static void layer_copy_mdisps(const void *source, void *dest, int count)
{
  const MDisps *from = static_cast<const MDisps *>(source);
  MDisps *to = static_cast<MDisps *>(dest);
  for (int i = 0; i < count; i++) {
    float *disps = nullptr;
    int totdisp = 0;
    if (from[i].disps && from[i].totdisp > 0) {
      disps = static_cast<float *>(MEM_duplicate_block(from[i].disps));
      totdisp = disps ? from[i].totdisp : 0;
    }
    to[i].disps = disps;
    to[i].totdisp = totdisp;
  }
}

// Clears the count as well as the pointer, unlike layer_release_external_mdisps, so the vectors
// cannot be read back from the external file afterwards.
static void layer_free_mdisps(void *data, int count, int size)
{
  for (int i = 0; i < count; i++) {
    MDisps *d = reinterpret_cast<MDisps *>(static_cast<char *>(data) + size_t(i) * size);
    if (d->disps) {
      MEM_free_block(d->disps);
    }
    d->disps = nullptr;
    d->totdisp = 0;
  }
}

/* Keeps totdisp: it is stored in the document only, and a later load reads that many vectors. */
static void layer_release_external_mdisps(void *data, int count)
{
  MDisps *d = static_cast<MDisps *>(data);
  for (int i = 0; i < count; i++) {
    if (d[i].disps) {
      MEM_free_block(d[i].disps);
    }
    d[i].disps = nullptr;
  }
}

static void layer_interp_mdisps(void ** /*sources*/, const float * /*weights*/,
                                const float * /*sub_weights*/, int /*count*/, void * /*dest*/)
{
  /* Displacements are rebuilt by multires, never blended. */
}

/* The vectors form one grid per face corner; corner j of the result takes old corner ci[j]'s. */
static void layer_swap_mdisps(void *data, const int *corner_indices, int corners)
{
  MDisps *d = static_cast<MDisps *>(data);
  // Reordering makes sense only if the vectors divide evenly into one grid per corner. Anything
  // else, like a failed allocation further down, leaves the element unchanged.
  if (!d->disps || d->totdisp <= 0 || corners < 3 || corners > 4 || d->totdisp % corners != 0) {
    return;
  }
  // The indices become offsets into the array below, so all of them are checked before anything is
  // copied.
  for (int j = 0; j < corners; j++) {
    if (corner_indices[j] < 0 || corner_indices[j] >= corners) {
      return;
    }
  }
  const int per_corner = d->totdisp / corners;
  float *swapped =
      static_cast<float *>(MEM_alloc_block_zeroed(disps_bytes(d->totdisp), "mdisps swap"));
  if (!swapped) {
    return;
  }
  // With 36 vectors and 4 corners each grid has 9 vectors, or 27 floats. For indices {1, 2, 3, 0}
  // the first 27 floats of the result come from old floats 27 to 53.
  for (int j = 0; j < corners; j++) {
    std::memcpy(swapped + size_t(j) * per_corner * 3,
                d->disps + size_t(corner_indices[j]) * per_corner * 3, disps_bytes(per_corner));
  }
  MEM_free_block(d->disps);
  d->disps = swapped;
}

// CDataFile_seek_layer must have selected the layer, and each element's totdisp must already be
// set, because the file holds only the vectors, one element after another. Counts of 16, 0 and 9
// take 192, 0 and 108 bytes. On failure, elements read so far keep their data.
static int layer_read_mdisps(CDataFile *cdf, void *data, int count)
{
  MDisps *d = static_cast<MDisps *>(data);
  for (int i = 0; i < count; i++) {
    const int totdisp = d[i].totdisp;
    bool ok = totdisp >= 0;
    // An array already present is reused and overwritten, so a repeated load does not leak the
    // first one.
    if (ok && totdisp > 0 && !d[i].disps) {
      d[i].disps =
          static_cast<float *>(MEM_alloc_block_zeroed(disps_bytes(totdisp), "mdisps read"));
    }
    /* An array from the document may be shorter than its count says. */
    if (ok && totdisp > 0) {
      ok = d[i].disps && MEM_block_length(d[i].disps) >= disps_bytes(totdisp) &&
           CDataFile_read_data(cdf, disps_bytes(totdisp), d[i].disps);
    }
    if (!ok) {
      std::printf("failed to read multires displacement %d/%d %d\n", i, count, totdisp);
      return 0;
    }
  }
  return 1;
}

// Writes the arrays back to back with no counts or separators, in the element order that
// layer_read_mdisps expects.
static int layer_write_mdisps(CDataFile *cdf, void *data, int count)
{
  MDisps *d = static_cast<MDisps *>(data);
  for (int i = 0; i < count; i++) {
    const int totdisp = d[i].totdisp;
    if (totdisp <= 0) {
      continue;
    }
    // A positive count without enough vectors behind it fails the write. Skipping it would make
    // the data shorter than layer_filesize_mdisps reports and shift everything read after it.
    if (!d[i].disps || MEM_block_length(d[i].disps) < disps_bytes(totdisp) ||
        !CDataFile_write_data(cdf, disps_bytes(totdisp), d[i].disps)) {
      std::printf("failed to write multires displacement %d/%d %d\n", i, count, totdisp);
      return 0;
    }
  }
  return 1;
}

// Must add up exactly what layer_write_mdisps emits, 300 bytes for counts of 16, 0 and 9. Layers
// are located by summing data sizes, so a wrong size in the table would misplace every later
// layer. Elements without vectors add nothing, and the arrays themselves are not looked at.
static uint64_t layer_filesize_mdisps(CDataFile * /*cdf*/, void *data, int count)
{
  const MDisps *d = static_cast<const MDisps *>(data);
  uint64_t size = 0;
  for (int i = 0; i < count; i++) {
    if (d[i].totdisp > 0) {
      size += disps_bytes(d[i].totdisp);
    }
  }
  return size;
}

/* ---- The table ---- */

#define NO_CALLBACKS nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr
// Shared by the four kinds whose elements are four MCol. The entries are positional and follow the
// callback order of CustomDataLayerType, as do those of NO_CALLBACKS, so a new callback there
// needs a new entry in both macros and in the rows written out in full.
#define MCOL_CALLBACKS                                                                             \
  nullptr, nullptr, layer_interp_mcol, layer_swap_mcol, layer_default_mcol, nullptr, nullptr,      \
      nullptr, nullptr

// The layer type is the row index, so rows must stay in the order of the type numbers and a new
// kind goes at the matching position. struct_count tells how many schema structs make up one
// element: 4 for the MCol kinds, whose size is four times sizeof(MCol), and 0 for kinds without a
// schema struct. MDisps is the only kind with callbacks for external storage.
static const CustomDataLayerType layer_type_table[CD_NUMTYPES] = {
    {int(sizeof(MVert)), "MVert", 1, nullptr, "CDMVert", NO_CALLBACKS},
    {int(sizeof(MSticky)), "MSticky", 1, nullptr, "CDMSticky", nullptr, nullptr,
     layer_interp_msticky, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {int(sizeof(MDeformVert)), "MDeformVert", 1, nullptr, "CDMDeformVert", layer_copy_mdeformvert,
     layer_free_mdeformvert, layer_interp_mdeformvert, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr},
    {12, "MEdge", 1, nullptr, "CDMEdge", NO_CALLBACKS},
    {int(sizeof(MFace)), "MFace", 1, nullptr, "CDMFace", NO_CALLBACKS},
    {int(sizeof(MTFace)), "MTFace", 1, "UVTex", "CDMTFace", layer_copy_tface, nullptr,
     layer_interp_tface, layer_swap_tface, layer_default_tface, nullptr, nullptr, nullptr, nullptr},
    {int(sizeof(MCol)) * 4, "MCol", 4, "Col", "CDMCol", MCOL_CALLBACKS},
    {int(sizeof(int)), "", 0, nullptr, "CDOrigIndex", NO_CALLBACKS},
    {int(sizeof(float)) * 3, "", 0, nullptr, "CDNormal", NO_CALLBACKS},
    {int(sizeof(int)), "", 0, nullptr, "CDFlags", NO_CALLBACKS},
    {int(sizeof(MFloatProperty)), "MFloatProperty", 1, "Float", "CDMFloatProperty", NO_CALLBACKS},
    {int(sizeof(MIntProperty)), "MIntProperty", 1, "Int", "CDMIntProperty", NO_CALLBACKS},
    {int(sizeof(MStringProperty)), "MStringProperty", 1, "String", "CDMStringProperty",
     NO_CALLBACKS},
    {int(sizeof(OrigSpaceFace)), "OrigSpaceFace", 1, "UVTex", "CDOrigSpace", layer_copy_origspace,
     nullptr, layer_interp_origspace, layer_swap_origspace, layer_default_origspace, nullptr,
     nullptr, nullptr, nullptr},
    {int(sizeof(float)) * 3, "", 0, nullptr, "CDOrco", NO_CALLBACKS},
    {int(sizeof(MTexPoly)), "MTexPoly", 1, "Face Texture", "CDMTexPoly", NO_CALLBACKS},
    {int(sizeof(MLoopUV)), "MLoopUV", 1, "UV coord", "CDMLoopUV", nullptr, nullptr,
     layer_interp_mloopuv, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {int(sizeof(MLoopCol)), "MLoopCol", 1, "Col", "CDMloopCol", nullptr, nullptr,
     layer_interp_mloopcol, nullptr, layer_default_mloopcol, nullptr, nullptr, nullptr, nullptr},
    {int(sizeof(float)) * 4 * 3, "", 0, nullptr, "CDTangent", NO_CALLBACKS},
    {int(sizeof(MDisps)), "MDisps", 1, nullptr, "CDMDisps", layer_copy_mdisps, layer_free_mdisps,
     layer_interp_mdisps, layer_swap_mdisps, nullptr, layer_read_mdisps, layer_write_mdisps,
     layer_filesize_mdisps, layer_release_external_mdisps},
    {int(sizeof(MCol)) * 4, "MCol", 4, "WeightCol", "CDWeightMCol", MCOL_CALLBACKS},
    /* Kinds 21 and 22 have no type name of their own; these label their allocations. */
    {int(sizeof(MCol)) * 4, "MCol", 4, "IDCol", "CDIDMCol", MCOL_CALLBACKS},
    {int(sizeof(MCol)) * 4, "MCol", 4, "TexturedCol", "CDTexturedMCol", MCOL_CALLBACKS},
    {int(sizeof(float)) * 3, "", 0, nullptr, "CDClothOrco", NO_CALLBACKS},
};

#undef NO_CALLBACKS
#undef MCOL_CALLBACKS

// Stops the build if a change to either struct alters its size, which the table would otherwise
// pick up silently through sizeof.
static_assert(sizeof(MVert) == 24 && sizeof(MFace) == 20, "vertex and face element sizes");

const CustomDataLayerType *customdata_type_info(int type)
{
  // The check covers negative types too, so a type number from outside can be passed in directly
  // as long as the caller tests for null. The returned row is static and must not be freed.
  if (type < 0 || type >= CD_NUMTYPES) {
    return nullptr;
  }
  return &layer_type_table[type];
}
