/* The per-type node structs of the compositor, shader and texture families: each maps its
 * settings onto the node's own fields (custom1, custom2, custom3, custom4, id) or onto the
 * fields of the node's storage record. */
#include "notifier_codes.h"
#include "rna_define_fields.h"
#include "rna_internal.h"
#include "rna_nodetree_intern.h"

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#ifdef RNA_RUNTIME

#include "QVI_math_transform.h"
#include "QVI_string.h"

#include "QKE_image.h"
#include "QKE_render_result.h"

#include "image_types.h"
#include "node_types.h"
#include "scene_types.h"
#include "texture_types.h"

#include <cmath>
#include <cstring>

// Exposes the settings of compositor, shader and texture nodes as properties, in two halves chosen
// by RNA_RUNTIME. The runtime half holds the callbacks that read and write a node's storage
// record, list the items of dynamic enums and react to edits. The other half builds the
// definitions: RNA_def_nodetree_types creates one struct per entry of rna_node_structs, then the
// def_* functions fill the structs from tables of NodeRow. The halves meet by name, as strings, so
// an accessor named in a row has to match a callback of the runtime half, and a hard range given
// in both has to agree.
template <typename T> static T *rna_node_storage(PointerRNA *ptr)
{
  return static_cast<T *>(static_cast<bNode *>(ptr->data)->storage);
}

/* The mapping's matrix follows its location, rotation (degrees) and scale at once. */
static void rna_Mapping_update(Main *main, Scene *scene, PointerRNA *ptr)
{
  // A node without a mapping record skips the matrix work but still gets the node update at the
  // end.
  if (TexMapping *map = rna_node_storage<TexMapping>(ptr)) {
    // The record keeps its angles in degrees while the matrix is built from radians, so the
    // conversion goes into a local copy. Writing the result back to map->rot would shrink the
    // stored rotation with each edit. A stored 90 becomes about 1.5708 here and stays 90 in the
    // record.
    float rot[3];
    for (int i = 0; i < 3; i++) {
      rot[i] = map->rot[i] * float(M_PI / 180.0);
    }
    // The matrix is derived data: the setters of location, rotation and scale write loc, rot and
    // size alone, and this call brings mat back in line with them. The minimum, maximum and clamp
    // settings do not enter it, which is why their rows keep the default update.
    QVI_m4_from_loc_euler_size(map->mat, map->loc, rot, map->size);
  }
  // Runs last, so that whatever follows from the node update finds the new matrix in place.
  rna_Node_update(main, scene, ptr);
}

/* Float arrays of a storage record; a node without its record reads zeros and ignores sets. */
#define NODE_STORAGE_FLOATS(name, T, field, length)                                            \
  static void rna_NodeStorage_##name##_get(PointerRNA *ptr, float *values)                     \
  {                                                                                            \
    const T *d = rna_node_storage<T>(ptr);                                                     \
    for (int i = 0; i < (length); i++) {                                                       \
      values[i] = d ? d->field[i] : 0.0f;                                                      \
    }                                                                                          \
  }                                                                                            \
  static void rna_NodeStorage_##name##_set(PointerRNA *ptr, const float *values)               \
  {                                                                                            \
    if (T *d = rna_node_storage<T>(ptr)) {                                                     \
      for (int i = 0; i < (length); i++) {                                                     \
        d->field[i] = values[i];                                                               \
      }                                                                                        \
    }                                                                                          \
  }

// The array setters copy their three floats without clamping; the limits in the matching rows are
// soft ones for the interface. Storing a location, rotation or scale leaves the matrix stale until
// rna_Mapping_update has run, so code that writes these fields by another route has to rebuild the
// matrix as well.
NODE_STORAGE_FLOATS(Mapping_location, TexMapping, loc, 3)
NODE_STORAGE_FLOATS(Mapping_rotation, TexMapping, rot, 3)
NODE_STORAGE_FLOATS(Mapping_scale, TexMapping, size, 3)
NODE_STORAGE_FLOATS(Mapping_minimum, TexMapping, min, 3)
NODE_STORAGE_FLOATS(Mapping_maximum, TexMapping, max, 3)

#define NODE_STORAGE_BIT(name, T, field, bit)                                                  \
  static int rna_NodeStorage_##name##_get(PointerRNA *ptr)                                     \
  {                                                                                            \
    const T *d = rna_node_storage<T>(ptr);                                                     \
    return d && (d->field & (bit)) ? 1 : 0;                                                    \
  }                                                                                            \
  static void rna_NodeStorage_##name##_set(PointerRNA *ptr, int value)                         \
  {                                                                                            \
    if (T *d = rna_node_storage<T>(ptr)) {                                                     \
      d->field = value ? (d->field | (bit)) : (d->field & ~(bit));                             \
    }                                                                                          \
  }

NODE_STORAGE_BIT(Mapping_clamp_minimum, TexMapping, flag, 0x1)
NODE_STORAGE_BIT(Mapping_clamp_maximum, TexMapping, flag, 0x2)

#define NODE_STORAGE_STRING(name, T, field)                                                    \
  static void rna_NodeStorage_##name##_get(PointerRNA *ptr, char *value)                       \
  {                                                                                            \
    const T *d = rna_node_storage<T>(ptr);                                                     \
    QVI_str_copy_bounded(value, d ? d->field : "", sizeof(d->field));                          \
  }                                                                                            \
  static int rna_NodeStorage_##name##_length(PointerRNA *ptr)                                  \
  {                                                                                            \
    const T *d = rna_node_storage<T>(ptr);                                                     \
    return d ? int(strlen(d->field)) : 0;                                                      \
  }                                                                                            \
  static void rna_NodeStorage_##name##_set(PointerRNA *ptr, const char *value)                 \
  {                                                                                            \
    if (T *d = rna_node_storage<T>(ptr)) {                                                     \
      QVI_str_copy_bounded(d->field, value, sizeof(d->field));                                 \
    }                                                                                          \
  }

NODE_STORAGE_STRING(Geometry_uv_layer, NodeGeometry, uvname)
NODE_STORAGE_STRING(Geometry_color_layer, NodeGeometry, colname)
NODE_STORAGE_STRING(TexOutput_output_name, TexNodeOutput, name)


/* Numbers of a storage record, clamped into the property's hard range; bytes hold 0 to 255. */
#define NODE_STORAGE_FLOAT(name, T, field, lo, hi)                                             \
  static float rna_NodeStorage_##name##_get(PointerRNA *ptr)                                   \
  {                                                                                            \
    const T *d = rna_node_storage<T>(ptr);                                                     \
    return d ? float(d->field) : 0.0f;                                                         \
  }                                                                                            \
  static void rna_NodeStorage_##name##_set(PointerRNA *ptr, float value)                       \
  {                                                                                            \
    if (T *d = rna_node_storage<T>(ptr)) {                                                     \
      d->field = value < float(lo) ? float(lo) : (value > float(hi) ? float(hi) : value);      \
    }                                                                                          \
  }

#define NODE_STORAGE_INT(name, T, field, lo, hi)                                               \
  static int rna_NodeStorage_##name##_get(PointerRNA *ptr)                                     \
  {                                                                                            \
    const T *d = rna_node_storage<T>(ptr);                                                     \
    return d ? int(d->field) : 0;                                                              \
  }                                                                                            \
  static void rna_NodeStorage_##name##_set(PointerRNA *ptr, int value)                         \
  {                                                                                            \
    if (T *d = rna_node_storage<T>(ptr)) {                                                     \
      d->field = decltype(d->field)(value < (lo) ? (lo) : (value > (hi) ? (hi) : value));      \
    }                                                                                          \
  }

#define NODE_STORAGE_BYTE_FLOAT(name, T, field, lo, hi)                                        \
  static float rna_NodeStorage_##name##_get(PointerRNA *ptr)                                   \
  {                                                                                            \
    const T *d = rna_node_storage<T>(ptr);                                                     \
    return d ? float(static_cast<unsigned char>(d->field)) : 0.0f;                             \
  }                                                                                            \
  static void rna_NodeStorage_##name##_set(PointerRNA *ptr, float value)                       \
  {                                                                                            \
    if (T *d = rna_node_storage<T>(ptr)) {                                                     \
      value = value < float(lo) ? float(lo) : (value > float(hi) ? float(hi) : value);         \
      d->field = static_cast<char>(static_cast<unsigned char>(value));                         \
    }                                                                                          \
  }

#define NODE_STORAGE_ENUM(name, T, field)                                                      \
  static int rna_NodeStorage_##name##_get(PointerRNA *ptr)                                     \
  {                                                                                            \
    const T *d = rna_node_storage<T>(ptr);                                                     \
    return d ? int(d->field) : 0;                                                              \
  }                                                                                            \
  static void rna_NodeStorage_##name##_set(PointerRNA *ptr, int value)                         \
  {                                                                                            \
    if (T *d = rna_node_storage<T>(ptr)) {                                                     \
      d->field = decltype(d->field)(value);                                                    \
    }                                                                                          \
  }

NODE_STORAGE_FLOAT(AlphaOver_premul, NodeTwoFloats, x, 0, 1)

NODE_STORAGE_FLOAT(Bilateral_sigma_color, NodeBilateralBlurData, sigma_color, 0.01, 3)
NODE_STORAGE_INT(Bilateral_iterations, NodeBilateralBlurData, iter, 1, 128)
NODE_STORAGE_FLOAT(Bilateral_sigma_space, NodeBilateralBlurData, sigma_space, 0.01, 30)

NODE_STORAGE_BIT(Blur_bokeh, NodeBlurData, bokeh, 0x1)
NODE_STORAGE_FLOAT(Blur_factor, NodeBlurData, fac, 0, 2)
NODE_STORAGE_ENUM(Blur_filter_type, NodeBlurData, filtertype)
NODE_STORAGE_BIT(Blur_gamma, NodeBlurData, gamma, 0x1)
NODE_STORAGE_BIT(Blur_relative, NodeBlurData, relative, 0x1)
NODE_STORAGE_FLOAT(Blur_factor_x, NodeBlurData, percentx, 0, 1)
NODE_STORAGE_FLOAT(Blur_factor_y, NodeBlurData, percenty, 0, 1)
NODE_STORAGE_INT(Blur_sizex, NodeBlurData, sizex, 0, 256)
NODE_STORAGE_INT(Blur_sizey, NodeBlurData, sizey, 0, 256)

/* Both correction formulas read and write the one set of lift, gamma and gain. */
NODE_STORAGE_FLOATS(ColorBalance_lift, NodeColorBalance, lift, 3)
NODE_STORAGE_FLOATS(ColorBalance_gamma, NodeColorBalance, gamma, 3)
NODE_STORAGE_FLOATS(ColorBalance_gain, NodeColorBalance, gain, 3)

NODE_STORAGE_FLOAT(DBlur_angle, NodeDBlurData, angle, 0, 360)
NODE_STORAGE_FLOAT(DBlur_center_x, NodeDBlurData, center_x, 0, 1)
NODE_STORAGE_FLOAT(DBlur_center_y, NodeDBlurData, center_y, 0, 1)
NODE_STORAGE_FLOAT(DBlur_distance, NodeDBlurData, distance, -1, 1)
NODE_STORAGE_INT(DBlur_iterations, NodeDBlurData, iter, 1, 32)
NODE_STORAGE_FLOAT(DBlur_spin, NodeDBlurData, spin, -360, 360)
NODE_STORAGE_BIT(DBlur_wrap, NodeDBlurData, wrap, 0x1)
NODE_STORAGE_FLOAT(DBlur_zoom, NodeDBlurData, zoom, 0, 100)

NODE_STORAGE_BYTE_FLOAT(Glare_angle_offset, NodeGlare, angle_ofs, 0, 180)
NODE_STORAGE_FLOAT(Glare_color_modulation, NodeGlare, colmod, 0, 1)
NODE_STORAGE_FLOAT(Glare_fade, NodeGlare, fade, 0.75, 1)
NODE_STORAGE_ENUM(Glare_glare_type, NodeGlare, type)
NODE_STORAGE_INT(Glare_iterations, NodeGlare, iter, 2, 5)
NODE_STORAGE_FLOAT(Glare_mix, NodeGlare, mix, -1, 1)
NODE_STORAGE_ENUM(Glare_quality, NodeGlare, quality)
NODE_STORAGE_BIT(Glare_rotate_45, NodeGlare, angle, 0x1)
NODE_STORAGE_INT(Glare_size, NodeGlare, size, 6, 9)
NODE_STORAGE_INT(Glare_streaks, NodeGlare, angle, 2, 16)
NODE_STORAGE_FLOAT(Glare_threshold, NodeGlare, threshold, 0, 1000)

NODE_STORAGE_FLOAT(HueSat_hue, NodeHueSat, hue, 0, 1)
NODE_STORAGE_FLOAT(HueSat_sat, NodeHueSat, sat, 0, 2)
NODE_STORAGE_FLOAT(HueSat_val, NodeHueSat, val, 0, 2)

NODE_STORAGE_BIT(Image_auto_refresh, ImageUser, flag, 0x1)
NODE_STORAGE_BIT(Image_cyclic, ImageUser, cycl, 0x1)
NODE_STORAGE_INT(Image_frames, ImageUser, frames, 1, 300000)
NODE_STORAGE_ENUM(Image_layer, ImageUser, layer)
NODE_STORAGE_INT(Image_offset, ImageUser, offset, -300000, 300000)
NODE_STORAGE_INT(Image_start, ImageUser, sfra, 1, 300000)

NODE_STORAGE_BIT(Lensdist_fit, NodeLensDist, fit, 0x1)
NODE_STORAGE_BIT(Lensdist_jitter, NodeLensDist, jit, 0x1)
NODE_STORAGE_BIT(Lensdist_projector, NodeLensDist, proj, 0x1)

NODE_STORAGE_FLOATS(MapValue_max, TexMapping, max, 1)
NODE_STORAGE_FLOATS(MapValue_min, TexMapping, min, 1)
NODE_STORAGE_FLOATS(MapValue_offset, TexMapping, loc, 1)
NODE_STORAGE_FLOATS(MapValue_size, TexMapping, size, 1)
NODE_STORAGE_BIT(MapValue_use_max, TexMapping, flag, 0x2)
NODE_STORAGE_BIT(MapValue_use_min, TexMapping, flag, 0x1)

NODE_STORAGE_ENUM(OutputFile_exr_codec, NodeImageFile, codec)
NODE_STORAGE_INT(OutputFile_frame_end, NodeImageFile, efra, 0, 300000)
NODE_STORAGE_STRING(OutputFile_filename, NodeImageFile, name)
NODE_STORAGE_BIT(OutputFile_exr_half, NodeImageFile, subimtype, 0x1)
NODE_STORAGE_ENUM(OutputFile_image_type, NodeImageFile, imtype)
NODE_STORAGE_INT(OutputFile_quality, NodeImageFile, quality, 1, 100)
NODE_STORAGE_INT(OutputFile_frame_start, NodeImageFile, sfra, 0, 300000)

NODE_STORAGE_FLOAT(Tonemap_adaptation, NodeTonemap, a, 0, 1)
NODE_STORAGE_FLOAT(Tonemap_correction, NodeTonemap, c, 0, 1)
NODE_STORAGE_FLOAT(Tonemap_contrast, NodeTonemap, m, 0, 1)
NODE_STORAGE_FLOAT(Tonemap_gamma, NodeTonemap, gamma, 0.001, 3)
NODE_STORAGE_FLOAT(Tonemap_intensity, NodeTonemap, f, -8, 8)
NODE_STORAGE_FLOAT(Tonemap_key, NodeTonemap, key, 0, 1)
NODE_STORAGE_FLOAT(Tonemap_offset, NodeTonemap, offset, 0.001, 10)
NODE_STORAGE_ENUM(Tonemap_tonemap_type, NodeTonemap, type)

NODE_STORAGE_FLOAT(VecBlur_factor, NodeBlurData, fac, -FLT_MAX, FLT_MAX)
NODE_STORAGE_BIT(VecBlur_curved, NodeBlurData, curved, 0x1)
NODE_STORAGE_INT(VecBlur_max_speed, NodeBlurData, maxspeed, -32768, 32767)
NODE_STORAGE_INT(VecBlur_min_speed, NodeBlurData, minspeed, -32768, 32767)
NODE_STORAGE_INT(VecBlur_samples, NodeBlurData, samples, -32768, 32767)

/* Keying thresholds: the high one drags the low one down with it; the low one never passes the
 * high one. Neither clamps otherwise. */
static void rna_NodeStorage_Matte_high_set(PointerRNA *ptr, float value)
{
  // With high at 0.5 and low at 0.3, setting high to 0.2 leaves both at 0.2. Raising high to 0.6
  // afterwards leaves low at 0.2, because the earlier low value is not remembered anywhere.
  if (NodeChroma *c = rna_node_storage<NodeChroma>(ptr)) {
    c->t1 = value;
    // Keeps t2 <= t1 after the high threshold drops. The new high wins and the low one gives way,
    // the reverse of what the low setter does.
    if (value < c->t2) {
      c->t2 = value;
    }
  }
}

// The low threshold is the weaker of the pair: a value above the high one is cut down to it
// instead of pushing it up. A script that sets both should therefore set the high one first, or
// the low one may be cut against the old high.
static void rna_NodeStorage_Matte_low_set(PointerRNA *ptr, float value)
{
  if (NodeChroma *c = rna_node_storage<NodeChroma>(ptr)) {
    // With t1 at 0.6, a value of 0.4 is stored as it is and 0.9 is stored as 0.6. A NaN compares
    // false and so ends up as t1 too.
    c->t2 = value < c->t1 ? value : c->t1;
  }
}

// Reads t1, which the key nodes present under different names: high for the channel and luma keys,
// acceptance for the chroma key, tolerance for the difference and distance keys. A node without
// its record reads 0.
static float rna_NodeStorage_Matte_high_get(PointerRNA *ptr)
{
  const NodeChroma *c = rna_node_storage<NodeChroma>(ptr);
  return c ? c->t1 : 0.0f;
}

// Reads t2, the partner of t1: low for the channel and luma keys, cutoff for the chroma key,
// falloff for the difference and distance keys.
static float rna_NodeStorage_Matte_low_get(PointerRNA *ptr)
{
  const NodeChroma *c = rna_node_storage<NodeChroma>(ptr);
  return c ? c->t2 : 0.0f;
}

// The three ColorMatte settings reuse t1, t2 and t3 of the same record type, but as independent
// numbers clamped to 0..1. They must not go through the Matte setters, which would tie the second
// value to the first: an h of 0.1 with an s of 0.8 is valid here and would be cut to 0.1 there.
NODE_STORAGE_FLOAT(Chroma_gain, NodeChroma, fstrength, 0, 1)
NODE_STORAGE_FLOAT(Chroma_lift, NodeChroma, fsize, 0, 1)
NODE_STORAGE_FLOAT(Chroma_shadow_adjust, NodeChroma, t3, 0, 1)
NODE_STORAGE_ENUM(Channel_algorithm, NodeChroma, algorithm)
NODE_STORAGE_ENUM(Channel_limit_channel, NodeChroma, channel)
NODE_STORAGE_FLOAT(ColorMatte_h, NodeChroma, t1, 0, 1)
NODE_STORAGE_FLOAT(ColorMatte_s, NodeChroma, t2, 0, 1)
NODE_STORAGE_FLOAT(ColorMatte_v, NodeChroma, t3, 0, 1)

NODE_STORAGE_FLOAT(Spill_unspill_blue, NodeColorspill, uspillb, 0, 1.5)
NODE_STORAGE_FLOAT(Spill_unspill_green, NodeColorspill, uspillg, 0, 1.5)
NODE_STORAGE_FLOAT(Spill_unspill_red, NodeColorspill, uspillr, 0, 1.5)
NODE_STORAGE_ENUM(Spill_limit_channel, NodeColorspill, limchan)
NODE_STORAGE_FLOAT(Spill_ratio, NodeColorspill, limscale, 0.5, 1.5)

static int rna_NodeStorage_Spill_unspill_get(PointerRNA *ptr)
{
  // Written out by hand because the flag is tested as a whole number. The bit macro would look at
  // bit 0x1 alone and read a stored 2 as off, while here any non-zero value counts as on.
  const NodeColorspill *d = rna_node_storage<NodeColorspill>(ptr);
  return d && d->unspill ? 1 : 0;
}
static void rna_NodeStorage_Spill_unspill_set(PointerRNA *ptr, int value)
{
  if (NodeColorspill *d = rna_node_storage<NodeColorspill>(ptr)) {
    // Normalises the stored flag to 0 or 1, whatever non-zero value comes in.
    d->unspill = value ? 1 : 0;
  }
}

// Each corner coordinate is clamped to 0..10000 by itself, so 12000 is stored as 10000. No order
// between the two corners is enforced: x2 may be smaller than x1, and y2 smaller than y1.
NODE_STORAGE_INT(Crop_x1, NodeTwoXYs, x1, 0, 10000)
NODE_STORAGE_INT(Crop_x2, NodeTwoXYs, x2, 0, 10000)
NODE_STORAGE_INT(Crop_y1, NodeTwoXYs, y1, 0, 10000)
NODE_STORAGE_INT(Crop_y2, NodeTwoXYs, y2, 0, 10000)

/* The channels a channel key offers, named after its colour space. */
static EnumPropertyItem *rna_Node_matte_channel_itemf(bContext * /*C*/, PointerRNA *ptr,
                                                      int *free)
{
  // Indexed by colour space minus one, then by channel minus one, then by identifier (0) or shown
  // name (1). The outer order has to follow the values of color_space_items: RGB 1, HSV 2, YUV 3,
  // YCC 4. A new space needs a row here, a larger first dimension and a wider range check below.
  static const char *const names[4][3][2] = {
      {{"R", "R"}, {"G", "G"}, {"B", "B"}},
      {{"H", "H"}, {"S", "S"}, {"V", "V"}},
      {{"Y", "Y"}, {"U", "U"}, {"V", "V"}},
      {{"Y", "Y"}, {"CB", "Cb"}, {"CR", "Cr"}},
  };
  // The colour space sits in custom1 of the node itself, not in its record, so the list can be
  // built even when the record is absent.
  const int space = static_cast<bNode *>(ptr->data)->custom1;
  EnumPropertyItem *items = nullptr;
  int count = 0;
  // Guards the table lookup. A custom1 outside 1..4 adds no items, and the caller receives a list
  // holding just the terminator.
  if (space >= 1 && space <= 4) {
    for (int i = 0; i < 3; i++) {
      // Items are numbered from 1, matching the static rgb_items list the definition side
      // declares. The numbers are the same for each space, so a stored 2 stays valid when the
      // space changes and merely changes its name: G, S, U or Cb.
      EnumPropertyItem item = {i + 1, names[space - 1][i][0], 0, names[space - 1][i][1], ""};
      RNA_enum_item_append(&items, &count, &item);
    }
  }
  // The list needs its closing entry in each case, also when nothing was appended and items is
  // still null.
  RNA_enum_item_terminate(&items, &count);
  *free = 1;
  return items;
}

// The numbers are forced into range on writing: an angle of 120 is stored as 90 and a sample count
// of 10 as 16. The getters return what the record holds without clamping, so a value that reached
// the record another way shows through unchanged.
NODE_STORAGE_INT(Defocus_angle, NodeDefocus, rotation, 0, 90)
NODE_STORAGE_ENUM(Defocus_bokeh, NodeDefocus, bktype)
NODE_STORAGE_BIT(Defocus_gamma_correction, NodeDefocus, gamco, 0x1)
NODE_STORAGE_FLOAT(Defocus_max_blur, NodeDefocus, maxblur, 0, 10000)
NODE_STORAGE_BIT(Defocus_preview, NodeDefocus, preview, 0x1)
NODE_STORAGE_INT(Defocus_samples, NodeDefocus, samples, 16, 256)
NODE_STORAGE_FLOAT(Defocus_threshold, NodeDefocus, bthresh, 0, 100)
NODE_STORAGE_FLOAT(Defocus_z_scale, NodeDefocus, scale, 0, 1000)
NODE_STORAGE_FLOAT(Defocus_f_stop, NodeDefocus, fstop, 0, 128)

/* True while the Z input holds depths: bit 0x1 of no_zbuf clear. */
static int rna_NodeStorage_Defocus_use_zbuffer_get(PointerRNA *ptr)
{
  // The stored flag has the opposite sense of the property, so the macro for plain bits does not
  // fit. A no_zbuf of 0 reads as true and 1 as false, but a node without its record also reads as
  // false.
  const NodeDefocus *d = rna_node_storage<NodeDefocus>(ptr);
  return d && !(d->no_zbuf & 0x1) ? 1 : 0;
}
static void rna_NodeStorage_Defocus_use_zbuffer_set(PointerRNA *ptr, int value)
{
  if (NodeDefocus *d = rna_node_storage<NodeDefocus>(ptr)) {
    // Touches bit 0x1 alone and keeps the other bits of no_zbuf. Turning the property on clears
    // the bit: 3 becomes 2, and turning it off again gives 3.
    d->no_zbuf = short(value ? (d->no_zbuf & ~0x1) : (d->no_zbuf | 0x1));
  }
}

/* One item per layer, value its place, identifier and name the layer's name. */
template <typename Layer>
static EnumPropertyItem *rna_node_layer_items(const ListBase *layers, int *free)
{
  // Both start out empty and are grown by the append calls; the array is built anew on each call
  // and goes out with free set to 1.
  EnumPropertyItem *items = nullptr;
  int count = 0;
  int index = 0;
  // The index advances together with the link, so an item's value is the layer's position from 0.
  // Reordering or removing layers therefore changes which layer a stored number refers to, since
  // the number is kept and not the name.
  for (const Layer *layer = static_cast<const Layer *>(layers->first); layer;
       layer = layer->next, index++) {
    // Identifier and shown name both point at the layer's own name. Two layers with equal names
    // give two items that differ in value alone, so a lookup by identifier cannot tell them apart.
    EnumPropertyItem item = {index, layer->name, 0, layer->name, ""};
    RNA_enum_item_append(&items, &count, &item);
  }
  // An empty layer list still yields a terminated array, so callers can walk the result without a
  // special case.
  RNA_enum_item_terminate(&items, &count);
  *free = 1;
  return items;
}

static EnumPropertyItem *rna_NodeStorage_Image_layer_itemf(bContext * /*C*/, PointerRNA *ptr,
                                                           int *free)
{
  // The id pointer is untyped as far as this cast is concerned, so the callback may be attached
  // only to a node type whose id is an Image.
  const Image *ima = reinterpret_cast<Image *>(static_cast<bNode *>(ptr->data)->id);
  const ListBase empty = {nullptr, nullptr};
  // Layers come from the image's render result. With no image chosen, or an image that has no
  // render result, the local empty list stands in and the menu has no entries.
  return rna_node_layer_items<RenderLayer>(ima && ima->rr ? &ima->rr->layers : &empty, free);
}

static EnumPropertyItem *rna_Node_render_layer_itemf(bContext * /*C*/, PointerRNA *ptr,
                                                     int *free)
{
  // Here the same id field is taken as a Scene, which fits the render layer node and its scene
  // property; on a node that refers to an image the cast would read the wrong type.
  const Scene *scene = reinterpret_cast<Scene *>(static_cast<bNode *>(ptr->data)->id);
  const ListBase empty = {nullptr, nullptr};
  // These layers come from the scene's render settings, not from a finished render result, so they
  // can be listed before anything has been rendered. No scene gives an empty menu.
  return rna_node_layer_items<SceneRenderLayer>(scene ? &scene->r.layers : &empty, free);
}

// Runs after the image node's layer has been changed. The layer setter has just stored a number in
// the ImageUser, and this brings the image side up to date before the ordinary node update goes
// out.
static void rna_Image_layer_update(Main *main, Scene *scene, PointerRNA *ptr)
{
  bNode *node = static_cast<bNode *>(ptr->data);
  Image *ima = reinterpret_cast<Image *>(node->id);
  ImageUser *iuser = static_cast<ImageUser *>(node->storage);
  // Both the image and its user record are needed for the work below. When either is missing, the
  // edit still ends in rna_Node_update.
  if (ima && iuser) {
    // The pass lookup searches the render result, which an image need not have. The signal after
    // it is sent in both cases.
    if (ima->rr) {
      // Done before the signal, so that the user record has been matched against the render result
      // for the new layer by the time the image code reacts.
      QKE_image_multilayer_pass_of_user(ima->rr, iuser);
    }
    QKE_image_handle_signal(ima, iuser, QKE_IMAGE_SIGNAL_USER_NEW_IMAGE);
  }
  rna_Node_update(main, scene, ptr);
}

/* The curve-mapping and colour-ramp records of a node are its storage. */
static PointerRNA rna_Node_mapping_get(PointerRNA *ptr)
{
  // The storage pointer is handed over as a CurveMapping without any check of the node type. The
  // getter belongs on nodes whose storage is exactly that record, which is what the
  // def_node_storage_pointer calls naming it rely on.
  return rna_pointer_derive_child(ptr, &RNA_CurveMapping, static_cast<bNode *>(ptr->data)->storage);
}

static PointerRNA rna_Node_color_ramp_get(PointerRNA *ptr)
{
  // The same scheme for a ColorRamp: the child pointer refers straight to the node's storage, so
  // an edit to the ramp changes the node's own data.
  return rna_pointer_derive_child(ptr, &RNA_ColorRamp, static_cast<bNode *>(ptr->data)->storage);
}

#else

// The update callback for rows that name none. It is given as a string because the runtime
// functions are not compiled in this half.
static const char *const NODE_UPDATE = "rna_Node_update";
// One notifier for all settings defined here, combining the node category with the edited action.
// The cast gives the property calls a plain int.
static constexpr int NOTE_NODE_EDITED = int(NOTIFY_NODE | NOTIFY_ACTION_EDITED);

// Builds the name of a runtime accessor from its parts, so rows can carry the short middle piece.
static const char *node_callback(const char *name, const char *what)
{
  // With name "Blur_factor" and what "get" the parts are those of rna_NodeStorage_Blur_factor_get,
  // the function the runtime macro generates. A misspelt accessor is not noticed by the compiler
  // here, since it sees nothing but strings.
  return rna_kept_callback_name("rna_NodeStorage", name, what);
}

/* One setting: on the node 'b' bit of field, 'i' int, 'f' float, 'e' enum, 'p' data-block
 * pointer moving users (struct type in type); in the storage (accessors named
 * rna_NodeStorage_<accessor>_*) 'F' float, 'I' int, 'E' enum, 'B' bit, 'V' float array of
 * length bit, 'S' string of at most bit bytes (32 when 0). */
struct NodeRow {
  // Selects the case in def_node_rows and with it the fields that are read. Lower case kinds work
  // on the node's own fields through field, upper case kinds go through accessor and leave field
  // null. Rows are filled by position, so adding or moving a member shifts the meaning of the
  // existing rows.
  char kind;
  // The identifier is what scripts and files of keymaps or drivers would address, the ui_name is
  // the label shown. field is ignored by the 'p' kind, which uses the node's id.
  const char *identifier, *ui_name, *field;
  // Hard limits. For 'F' and 'V' two equal limits, as in the default 0 and 0, mean that no range
  // is set; for 'I' the range is set regardless, so an 'I' row has to give both.
  double min = 0, max = 0;
  // Its meaning depends on kind: a mask such as 0x4 for 'b', the array length for 'V', the maximum
  // length for 'S'. The other storage kinds ignore it.
  int bit = 0;
  // Needed by 'e' and 'E'. When itemf is given too, this is the static list the property is
  // declared with, and the callback supplies the offered items.
  const EnumPropertyItem *items = nullptr;
  const char *type = nullptr;
  // The middle part of the callback names. Several rows may share one accessor, as the two sets of
  // colour balance names do.
  const char *accessor = nullptr;
  // Passed on for numbers and float arrays; the enum, boolean and data-block cases declare their
  // property with PROP_NONE.
  int subtype = PROP_NONE;
  // Null selects NODE_UPDATE. A callback given here replaces the default, so it has to call
  // rna_Node_update itself, as the mapping and image layer callbacks do.
  const char *update = nullptr;
  // Limits for the interface, applied when the two differ. They do not restrict what a setter
  // accepts.
  double soft_min = 0, soft_max = 0;
  // Gives a 'V' property a default of 1 in each component. The array behind it has three entries,
  // so it goes with a length of 3.
  bool default_ones = false;
  // The full name of the item callback, used as it stands. Unlike accessor it gets no prefix or
  // suffix.
  const char *itemf = nullptr;
  // Zero means that no default is set here. Enums whose items begin at 1 pass 1, since 0 is not
  // among their values.
  int enum_default = 0;
};

// Turns each row into one property of srna, in the order of the list. The switch creates the
// property and ties it to its data; the steps after it are shared, so a new kind needs a case that
// sets prop and gets label, soft range and update for free.
static void def_node_rows(StructRNA *srna, std::initializer_list<NodeRow> rows)
{
  for (const NodeRow &r : rows) {
    PropertyRNA *prop = nullptr;
    switch (r.kind) {
    case 'b':
    case 'i':
    case 'f':
      // The kind letter is passed through, so one helper covers bits, ints and floats. For 'b' the
      // mask in bit matters and the limits stay 0; for 'i' and 'f' it is the other way round.
      prop = rna_def_field_number(srna, r.kind, r.identifier, r.field, r.subtype, r.min, r.max,
                                  r.bit);
      break;
    case 'e':
      prop = RNA_def_property(srna, r.identifier, PROP_ENUM, PROP_NONE);
      RNA_def_property_enum_sdna(prop, nullptr, r.field);
      RNA_def_property_enum_items(prop, r.items);
      // Here the value still lives in the node field, so the get and set names stay null and only
      // the item list is dynamic. The channel of the channel key and the layer of the render layer
      // node work this way.
      if (r.itemf) {
        RNA_def_property_enum_funcs(prop, nullptr, nullptr, r.itemf);
        RNA_def_property_add_flag(prop, PF_NEVER_NONE);
      }
      break;
    case 'p':
      prop = RNA_def_property(srna, r.identifier, PROP_POINTER, PROP_NONE);
      // The field is fixed to id, whatever the row says, because that is the node's one data-block
      // slot. A node type can therefore have one 'p' row at most.
      RNA_def_property_pointer_sdna(prop, nullptr, "id");
      RNA_def_property_struct_type(prop, r.type);
      // Counting users makes an assignment move the reference count from the old data-block to the
      // new one, so the node holds a real reference to its material, texture or image.
      RNA_def_property_add_flag(prop, PF_EDITABLE | PF_COUNTS_USERS);
      break;
    case 'F':
      prop = RNA_def_property(srna, r.identifier, PROP_FLOAT, r.subtype);
      RNA_def_property_float_funcs(prop, node_callback(r.accessor, "get"),
                                   node_callback(r.accessor, "set"), nullptr);
      /* Without limits the setter takes any value (the keying thresholds); the soft range is
       * the interface's. */
      if (r.min != r.max) {
        // The same limits are compiled into the runtime setter by NODE_STORAGE_FLOAT. Changing a
        // limit means changing both, or the interface and the stored value would disagree.
        RNA_def_property_range(prop, r.min, r.max);
      }
      break;
    case 'I':
      prop = RNA_def_property(srna, r.identifier, PROP_INT, r.subtype);
      RNA_def_property_int_funcs(prop, node_callback(r.accessor, "get"),
                                 node_callback(r.accessor, "set"), nullptr);
      // Set without a test, unlike the float cases. A row that left both limits at 0 would tie the
      // property to the single value 0.
      RNA_def_property_range(prop, r.min, r.max);
      break;
    case 'E':
      prop = RNA_def_property(srna, r.identifier, PROP_ENUM, PROP_NONE);
      RNA_def_property_enum_items(prop, r.items);
      // Value access and item list are both by name. A row without an itemf passes null here and
      // the static items apply.
      RNA_def_property_enum_funcs(prop, node_callback(r.accessor, "get"),
                                  node_callback(r.accessor, "set"), r.itemf);
      if (r.itemf) {
        /* The offered items depend on the data alone, not on a context. */
        RNA_def_property_add_flag(prop, PF_NEVER_NONE);
      }
      break;
    case 'B':
      prop = RNA_def_property(srna, r.identifier, PROP_BOOLEAN, PROP_NONE);
      // The boolean may stand for a bit of a shared flag field, a whole number or an inverted bit;
      // the accessor hides the difference, so the row needs no mask.
      RNA_def_property_boolean_funcs(prop, node_callback(r.accessor, "get"),
                                     node_callback(r.accessor, "set"));
      break;
    case 'V':
      prop = RNA_def_property(srna, r.identifier, PROP_FLOAT, r.subtype);
      // The length has to equal the one given to NODE_STORAGE_FLOATS for this accessor, because
      // the getter writes that many floats into the caller's array. Mapping uses 3, the map value
      // node 1.
      RNA_def_property_array(prop, r.bit);
      RNA_def_property_float_funcs(prop, node_callback(r.accessor, "get"),
                                   node_callback(r.accessor, "set"), nullptr);
      // The array setters do not clamp, so a range given here is the one limit on these values.
      // The map value rows give -1000..1000; the mapping and colour balance rows give none.
      if (r.min != r.max) {
        RNA_def_property_range(prop, r.min, r.max);
      }
      if (r.default_ones) {
        // Static, so the array outlives this call in case the property keeps the pointer.
        static const float ones[3] = {1.0f, 1.0f, 1.0f};
        RNA_def_property_float_default_array(prop, ones);
      }
      break;
    // Also catches any letter not listed above, so a mistyped kind would be defined as a string
    // and not reported.
    default: /* 'S' */
      prop = RNA_def_property(srna, r.identifier, PROP_STRING, PROP_NONE);
      // Strings need a third callback: length tells the caller how large a buffer to provide
      // before get fills it.
      RNA_def_property_string_funcs(prop, node_callback(r.accessor, "get"),
                                    node_callback(r.accessor, "length"),
                                    node_callback(r.accessor, "set"));
      // A bit of 0 selects 32, which the UV layer, colour layer and output name rows use; the
      // output file name asks for 256.
      RNA_def_property_string_maxlength(prop, r.bit ? r.bit : 32);
      break;
    }
    // Equal limits mean that no soft range was given. A threshold row with 0 and 1 gets a 0..1
    // slider here while its setter still accepts 5.
    if (r.soft_min != r.soft_max) {
      RNA_def_property_ui_range(prop, r.soft_min, r.soft_max, 10, 3);
    }
    // A default of 0 cannot be requested explicitly, but needs no request where 0 is the first
    // value, as in the filter and flip lists.
    if (r.enum_default) {
      RNA_def_property_enum_default(prop, r.enum_default);
    }
    RNA_def_property_ui_text_set(prop, r.ui_name, "");
    // Gives each row the same notifier. The update runs after the setter, which is what lets
    // rna_Mapping_update work from the newly stored values.
    RNA_def_property_update(prop, NOTE_NODE_EDITED, r.update ? r.update : NODE_UPDATE);
  }
}

/* The read-only pointer to the curve mapping or colour ramp the node keeps as storage. */
static void def_node_storage_pointer(StructRNA *srna, const char *identifier, const char *type,
                                     const char *ui_name, const char *get)
{
  // The field name is null because the record is not reached through a typed member; the getter
  // below derives the pointer from the node's storage.
  PropertyRNA *prop = rna_def_field_pointer(srna, identifier, nullptr, type, ui_name);
  // Names a getter and leaves the other two callbacks null: the curve mapping or ramp can be
  // edited in place but not replaced by another one.
  RNA_def_property_pointer_funcs(prop, get, nullptr, nullptr);
  RNA_def_property_add_flag(prop, PF_NEVER_NONE);
}

// The numbers are what custom1 holds, so an existing operation has to keep its number and a new
// one takes the next free value. The closing entry is told apart by its null identifier; its value
// 0 is also that of ADD.
static const EnumPropertyItem math_operation_items[] = {
    {0, "ADD", 0, "Add", ""},
    {1, "SUBTRACT", 0, "Subtract", ""},
    {2, "MULTIPLY", 0, "Multiply", ""},
    {3, "DIVIDE", 0, "Divide", ""},
    {4, "SINE", 0, "Sine", ""},
    {5, "COSINE", 0, "Cosine", ""},
    {6, "TANGENT", 0, "Tangent", ""},
    {7, "ARCSINE", 0, "Arcsine", ""},
    {8, "ARCCOSINE", 0, "Arccosine", ""},
    {9, "ARCTANGENT", 0, "Arctangent", ""},
    {10, "POWER", 0, "Power", ""},
    {11, "LOGARITHM", 0, "Logarithm", ""},
    {12, "MINIMUM", 0, "Minimum", ""},
    {13, "MAXIMUM", 0, "Maximum", ""},
    {14, "ROUND", 0, "Round", ""},
    {15, "LESS_THAN", 0, "Less Than", ""},
    {16, "GREATER_THAN", 0, "Greater Than", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Listed in menu order, which differs from the stored numbers: Subtract (3) stands before Multiply
// (2), Overlay (9) before Divide (5). The value has to move with its entry when the menu is
// rearranged, or stored nodes would change their blend mode.
static const EnumPropertyItem blend_type_items[] = {
    {0, "MIX", 0, "Mix", ""},
    {1, "ADD", 0, "Add", ""},
    {3, "SUBTRACT", 0, "Subtract", ""},
    {2, "MULTIPLY", 0, "Multiply", ""},
    {4, "SCREEN", 0, "Screen", ""},
    {9, "OVERLAY", 0, "Overlay", ""},
    {5, "DIVIDE", 0, "Divide", ""},
    {6, "DIFFERENCE", 0, "Difference", ""},
    {7, "DARKEN", 0, "Darken", ""},
    {8, "LIGHTEN", 0, "Lighten", ""},
    {10, "DODGE", 0, "Dodge", ""},
    {11, "BURN", 0, "Burn", ""},
    {15, "COLOR", 0, "Color", ""},
    {14, "VALUE", 0, "Value", ""},
    {13, "SATURATION", 0, "Saturation", ""},
    {12, "HUE", 0, "Hue", ""},
    {16, "SOFT_LIGHT", 0, "Soft Light", ""},
    {17, "LINEAR_LIGHT", 0, "Linear Light", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// A separate numbering from the scalar math list, though both are stored in custom1: 2 means
// Average here and Multiply there.
static const EnumPropertyItem vector_math_items[] = {
    {0, "ADD", 0, "Add", ""},
    {1, "SUBTRACT", 0, "Subtract", ""},
    {2, "AVERAGE", 0, "Average", ""},
    {3, "DOT_PRODUCT", 0, "Dot Product", ""},
    {4, "CROSS_PRODUCT", 0, "Cross Product", ""},
    {5, "NORMALIZE", 0, "Normalize", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// Shared by the shader, texture and compositor families, so each offers the same blend modes and
// operations. A change here reaches all three.
static void def_mix_and_math(StructRNA *mix, StructRNA *math)
{
  // The mix node uses two fields: custom1 holds the blend mode as a number and bit 0x1 of custom2
  // the alpha switch, so neither setting disturbs the other.
  def_node_rows(mix, {
                         {'b', "alpha", "Alpha", "custom2", 0, 0, 0x1},
                         {'e', "blend_type", "Blend Type", "custom1", 0, 0, 0, blend_type_items},
                     });
  def_node_rows(math,
                {{'e', "operation", "Operation", "custom1", 0, 0, 0, math_operation_items}});
}

// Serves both the plain and the extended material node, which present the same settings.
static void def_material_node(StructRNA *srna)
{
  // Three switches share custom1 as separate bits: diffuse 0x1, specular 0x2, invert_normal 0x4.
  // Diffuse and inverted normal without specular give 5. A further switch has to take an unused
  // bit.
  def_node_rows(srna, {
                          {'b', "diffuse", "Diffuse", "custom1", 0, 0, 0x1},
                          {'b', "invert_normal", "Invert Normal", "custom1", 0, 0, 0x4},
                          {'p', "material", "Material", "id", 0, 0, 0, nullptr, "Material"},
                          {'b', "specular", "Specular", "custom1", 0, 0, 0x2},
                      });
}

// Used for the texture node of each of the three families.
static void def_texture_node(StructRNA *srna)
{
  // node_output is a plain number with the span of a 16-bit integer; nothing here checks that the
  // chosen texture has an output of that number.
  def_node_rows(srna, {
                          {'i', "node_output", "Node Output", "custom1", -32768, 32767},
                          {'p', "texture", "Texture", "id", 0, 0, 0, nullptr, "Texture"},
                      });
}

// The lookup function is passed in, and each identifier given to it has to be one of
// rna_node_structs, since the result is used without a test.
static void def_shader_node_types(StructRNA *(*find)(const char *))
{
  def_material_node(find("ShaderNodeExtendedMaterial"));
  def_material_node(find("ShaderNodeMaterial"));
  // Both rows leave bit at 0 and so get the 32 character limit; they refer to layers by name, not
  // by index.
  def_node_rows(find("ShaderNodeGeometry"),
                {
                    {'S', "uv_layer", "UV Layer", nullptr, 0, 0, 0, nullptr, nullptr,
                     "Geometry_uv_layer"},
                    {'S', "color_layer", "Vertex Color Layer", nullptr, 0, 0, 0, nullptr, nullptr,
                     "Geometry_color_layer"},
                });
  // The three settings that shape the matrix name rna_Mapping_update. The minimum and maximum
  // leave the update null, and the clamp switches do not reach that column, so they take the
  // default. Columns are counted by position: the lone 3 is the array length and the last two
  // numbers are the soft range, degrees for the rotation.
  def_node_rows(find("ShaderNodeMapping"),
                {
                    {'B', "clamp_maximum", "Clamp Maximum", nullptr, 0, 0, 0, nullptr, nullptr,
                     "Mapping_clamp_maximum"},
                    {'B', "clamp_minimum", "Clamp Minimum", nullptr, 0, 0, 0, nullptr, nullptr,
                     "Mapping_clamp_minimum"},
                    {'V', "location", "Location", nullptr, 0, 0, 3, nullptr, nullptr,
                     "Mapping_location", PROP_TRANSLATION, "rna_Mapping_update", -10, 10},
                    {'V', "maximum", "Maximum", nullptr, 0, 0, 3, nullptr, nullptr,
                     "Mapping_maximum", PROP_XYZ, nullptr, -10, 10},
                    {'V', "minimum", "Minimum", nullptr, 0, 0, 3, nullptr, nullptr,
                     "Mapping_minimum", PROP_XYZ, nullptr, -10, 10},
                    {'V', "rotation", "Rotation", nullptr, 0, 0, 3, nullptr, nullptr,
                     "Mapping_rotation", PROP_EULER, "rna_Mapping_update", -360, 360},
                    {'V', "scale", "Scale", nullptr, 0, 0, 3, nullptr, nullptr, "Mapping_scale",
                     PROP_XYZ, "rna_Mapping_update", -10, 10},
                });
  def_mix_and_math(find("ShaderNodeMixRGB"), find("ShaderNodeMath"));
  // Curve and ramp nodes have no rows: their whole setting is the record itself, reached through
  // one pointer.
  def_node_storage_pointer(find("ShaderNodeRGBCurve"), "mapping", "CurveMapping", "Mapping",
                           "rna_Node_mapping_get");
  def_texture_node(find("ShaderNodeTexture"));
  def_node_storage_pointer(find("ShaderNodeValToRGB"), "color_ramp", "ColorRamp", "Color Ramp",
                           "rna_Node_color_ramp_get");
  def_node_storage_pointer(find("ShaderNodeVectorCurve"), "mapping", "CurveMapping", "Mapping",
                           "rna_Node_mapping_get");
  // Uses its own item list, not the one def_mix_and_math would give.
  def_node_rows(find("ShaderNodeVectorMath"),
                {{'e', "operation", "Operation", "custom1", 0, 0, 0, vector_math_items}});
}

static void def_texture_node_types(StructRNA *(*find)(const char *))
{
  // Uses all four number fields of the node at once: the two factors go into the float fields
  // custom3 and custom4, the two row frequencies into the integers custom1 and custom2. The
  // frequencies begin at 2, so neither 0 nor 1 is offered.
  def_node_rows(find("TextureNodeBricks"),
                {
                    {'f', "offset", "Offset Amount", "custom3", 0, 1},
                    {'i', "offset_frequency", "Offset Frequency", "custom1", 2, 99},
                    {'f', "squash", "Squash Amount", "custom4", 0, 99},
                    {'i', "squash_frequency", "Squash Frequency", "custom2", 2, 99},
                });
  def_node_storage_pointer(find("TextureNodeCurveRGB"), "mapping", "CurveMapping", "Mapping",
                           "rna_Node_mapping_get");
  // Kept in a variable because the node needs two calls: one for the curve held in storage, one
  // for the frame range held in its own fields.
  StructRNA *srna = find("TextureNodeCurveTime");
  def_node_storage_pointer(srna, "curve", "CurveMapping", "Curve", "rna_Node_mapping_get");
  // The range runs from custom1 to custom2. Each end takes any 16-bit value by itself; an end
  // before the start is not refused here.
  def_node_rows(srna, {
                          {'i', "end", "End Frame", "custom2", -32768, 32767},
                          {'i', "start", "Start Frame", "custom1", -32768, 32767},
                      });
  def_node_rows(find("TextureNodeImage"),
                {{'p', "image", "Image", "id", 0, 0, 0, nullptr, "Image"}});
  def_mix_and_math(find("TextureNodeMixRGB"), find("TextureNodeMath"));
  // The accessor writes the name member of TexNodeOutput, whose size bounds the copy on the
  // runtime side; the property's own limit is the default 32.
  def_node_rows(find("TextureNodeOutput"), {{'S', "output_name", "Output Name", nullptr, 0, 0, 0,
                                             nullptr, nullptr, "TexOutput_output_name"}});
  def_texture_node(find("TextureNodeTexture"));
  def_node_storage_pointer(find("TextureNodeValToRGB"), "color_ramp", "ColorRamp", "Color Ramp",
                           "rna_Node_color_ramp_get");
}


/* The compositor nodes whose settings are the node's own fields or a record it always has. */
static void def_compositor_node_types(StructRNA *(*find)(const char *))
{
  // Shares the getter with the ramp nodes of the other two families, which works because it looks
  // at nothing but the storage pointer.
  def_node_storage_pointer(find("CompositorNodeValToRGB"), "color_ramp", "ColorRamp",
                           "Color Ramp", "rna_Node_color_ramp_get");
  // Three node types with one and the same definition. The hue correction belongs here because its
  // storage too is read as a curve mapping.
  for (const char *curves : {"CompositorNodeCurveRGB", "CompositorNodeCurveVec",
                             "CompositorNodeHueCorrect"}) {
    def_node_storage_pointer(find(curves), "mapping", "CurveMapping", "Mapping",
                             "rna_Node_mapping_get");
  }
  StructRNA *srna = find("CompositorNodeTime");
  def_node_storage_pointer(srna, "curve", "CurveMapping", "Curve", "rna_Node_mapping_get");
  // Same layout as the texture family's curve time node: start in custom1, end in custom2.
  def_node_rows(srna, {
                          {'i', "end", "End Frame", "custom2", -32768, 32767},
                          {'i', "start", "Start Frame", "custom1", -32768, 32767},
                      });
  def_mix_and_math(find("CompositorNodeMixRGB"), find("CompositorNodeMath"));
  def_texture_node(find("CompositorNodeTexture"));

  // Numbers stored in custom1. The list is static because the property definition refers to it
  // after this function has returned; the other item lists in these functions are static for the
  // same reason.
  static const EnumPropertyItem filter_items[] = {
      {0, "SOFTEN", 0, "Soften", ""},   {1, "SHARPEN", 0, "Sharpen", ""},
      {2, "LAPLACE", 0, "Laplace", ""}, {3, "SOBEL", 0, "Sobel", ""},
      {4, "PREWITT", 0, "Prewitt", ""}, {5, "KIRSCH", 0, "Kirsch", ""},
      {6, "SHADOW", 0, "Shadow", ""},   {0, nullptr, 0, nullptr, nullptr},
  };
  def_node_rows(find("CompositorNodeFilter"),
                {{'e', "filter_type", "Filter Type", "custom1", 0, 0, 0, filter_items}});
  static const EnumPropertyItem flip_items[] = {
      {0, "X", 0, "Flip X", ""},
      {1, "Y", 0, "Flip Y", ""},
      {2, "XY", 0, "Flip X & Y", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  def_node_rows(find("CompositorNodeFlip"),
                {{'e', "axis", "Axis", "custom1", 0, 0, 0, flip_items}});
  // One signed distance covers both directions of the node: the range reaches from -100 to 100
  // with 0 in the middle. It is kept in custom2, while custom1 has no row here.
  def_node_rows(find("CompositorNodeDilateErode"),
                {{'i', "distance", "Distance", "custom2", -100, 100}});
  def_node_rows(find("CompositorNodeIDMask"), {{'i', "index", "Index", "custom1", 0, 10000}});
  // Two bits of one field: rgb is 0x1 and alpha 0x2, so inverting both stores 3 and inverting
  // neither stores 0.
  def_node_rows(find("CompositorNodeInvert"), {
                                                  {'b', "alpha", "Alpha", "custom1", 0, 0, 0x2},
                                                  {'b', "rgb", "RGB", "custom1", 0, 0, 0x1},
                                              });
  // Counts from 1, so a custom1 of 0 matches none of the items.
  static const EnumPropertyItem levels_items[] = {
      {1, "COMBINED_RGB", 0, "C", ""}, {2, "RED", 0, "R", ""},
      {3, "GREEN", 0, "G", ""},        {4, "BLUE", 0, "B", ""},
      {5, "LUMINANCE", 0, "L", ""},    {0, nullptr, 0, nullptr, nullptr},
  };
  // The long tail of placeholders is there to reach enum_default, the last member, which makes 1
  // (combined RGB) the default.
  def_node_rows(find("CompositorNodeLevels"),
                {{'e', "channel", "Channel", "custom1", 0, 0, 0, levels_items, nullptr, nullptr,
                  PROP_NONE, nullptr, 0, 0, false, nullptr, 1}});
  // A whole number from 0 to 100 shown as a factor; code that needs a fraction has to divide it by
  // 100.
  def_node_rows(find("CompositorNodeMapUV"),
                {{'i', "alpha", "Alpha", "custom1", 0, 100, 0, nullptr, nullptr, nullptr,
                  PROP_FACTOR}});
  // Names the direction of the conversion, so the two values are opposites: 0 goes from key to
  // premultiplied alpha, 1 goes back.
  static const EnumPropertyItem premul_items[] = {
      {0, "KEY_TO_PREMUL", 0, "Key to Premul", ""},
      {1, "PREMUL_TO_KEY", 0, "Premul to Key", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  def_node_rows(find("CompositorNodePremulKey"),
                {{'e', "mapping", "Mapping", "custom1", 0, 0, 0, premul_items}});
  static const EnumPropertyItem rotate_items[] = {
      {0, "NEAREST", 0, "Nearest", ""},
      {1, "BILINEAR", 0, "Bilinear", ""},
      {2, "BICUBIC", 0, "Bicubic", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  def_node_rows(find("CompositorNodeRotate"),
                {{'e', "filter", "Filter", "custom1", 0, 0, 0, rotate_items}});
  static const EnumPropertyItem space_items[] = {
      {0, "RELATIVE", 0, "Relative", ""},
      {1, "ABSOLUTE", 0, "Absolute", ""},
      {2, "SCENE_SIZE", 0, "Scene Size", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  def_node_rows(find("CompositorNodeScale"),
                {{'e', "space", "Space", "custom1", 0, 0, 0, space_items}});
  static const EnumPropertyItem split_items[] = {
      {0, "X", 0, "X", ""},
      {1, "Y", 0, "Y", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // The roles are swapped against most nodes here: the enum sits in custom2 and the number in
  // custom1. Exchanging them would make a stored factor of 50 read as an axis.
  def_node_rows(find("CompositorNodeSplitViewer"),
                {
                    {'e', "axis", "Axis", "custom2", 0, 0, 0, split_items},
                    {'i', "factor", "Factor", "custom1", 0, 100, 0, nullptr, nullptr, nullptr,
                     PROP_FACTOR},
                });
}


/* The compositor nodes whose settings live in their storage record. */
static void def_compositor_storage_types(StructRNA *(*find)(const char *))
{
  // Short name for the largest float, used by the vector blur factor to say that it has no
  // practical hard limit.
  const double U = FLT_MAX;
  // Mixes both kinds of storage: the switch is a bit of the node's custom1, the amount a float of
  // the record, clamped to 0..1 by its setter.
  def_node_rows(find("CompositorNodeAlphaOver"),
                {
                    {'b', "convert_premul", "Convert Premul", "custom1", 0, 0, 0x1},
                    {'F', "premul", "Premul", nullptr, 0, 1, 0, nullptr, nullptr,
                     "AlphaOver_premul"},
                });
  // The lower limits are above zero, 0.01 for both sigmas and 1 for the iterations. A script that
  // writes 0 gets 0.01 or 1 stored.
  def_node_rows(find("CompositorNodeBilateralblur"),
                {
                    {'F', "sigma_color", "Color Sigma", nullptr, 0.01, 3, 0, nullptr, nullptr,
                     "Bilateral_sigma_color"},
                    {'I', "iterations", "Iterations", nullptr, 1, 128, 0, nullptr, nullptr,
                     "Bilateral_iterations"},
                    {'F', "sigma_space", "Space Sigma", nullptr, 0.01, 30, 0, nullptr, nullptr,
                     "Bilateral_sigma_space"},
                });
  // Menu order, not numeric order: Catrom (4) and Mitch (6) come after the two Gaussians (5 and
  // 7). The numbers go into filtertype unchanged.
  static const EnumPropertyItem blur_filter_items[] = {
      {0, "FLAT", 0, "Flat", ""},           {1, "TENT", 0, "Tent", ""},
      {2, "QUAD", 0, "Quadratic", ""},      {3, "CUBIC", 0, "Cubic", ""},
      {5, "GAUSS", 0, "Gaussian", ""},      {7, "FAST_GAUSS", 0, "Fast Gaussian", ""},
      {4, "CATROM", 0, "Catrom", ""},       {6, "MITCH", 0, "Mitch", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // Absolute and relative sizes are separate members of the record: sizex and sizey in whole
  // numbers up to 256, factor_x and factor_y as fractions up to 1. Switching relative on or off
  // does not convert one into the other, so both sets keep their values.
  def_node_rows(find("CompositorNodeBlur"),
                {
                    {'B', "bokeh", "Bokeh", nullptr, 0, 0, 0, nullptr, nullptr, "Blur_bokeh"},
                    {'F', "factor", "Factor", nullptr, 0, 2, 0, nullptr, nullptr, "Blur_factor"},
                    {'E', "filter_type", "Filter Type", nullptr, 0, 0, 0, blur_filter_items,
                     nullptr, "Blur_filter_type"},
                    {'B', "gamma", "Gamma", nullptr, 0, 0, 0, nullptr, nullptr, "Blur_gamma"},
                    {'B', "relative", "Relative", nullptr, 0, 0, 0, nullptr, nullptr,
                     "Blur_relative"},
                    {'F', "factor_x", "Relative Size X", nullptr, 0, 1, 0, nullptr, nullptr,
                     "Blur_factor_x"},
                    {'F', "factor_y", "Relative Size Y", nullptr, 0, 1, 0, nullptr, nullptr,
                     "Blur_factor_y"},
                    {'I', "sizex", "Size X", nullptr, 0, 256, 0, nullptr, nullptr, "Blur_sizex"},
                    {'I', "sizey", "Size Y", nullptr, 0, 256, 0, nullptr, nullptr, "Blur_sizey"},
                });
  static const EnumPropertyItem formula_items[] = {
      {0, "LIFT_GAMMA_GAIN", 0, "Lift/Gamma/Gain", ""},
      {1, "OFFSET_POWER_SLOPE", 0, "Offset/Power/Slope (ASC-CDL)", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // correction_formula is a field of the node, while the colours are in the record. Changing the
  // formula leaves the colours untouched.
  StructRNA *srna = find("CompositorNodeColorBalance");
  // Six properties over three arrays: offset is lift, power is gamma, slope is gain. Setting
  // offset to 0.2 makes lift read 0.2 as well. The pairs differ in presentation alone: offset has
  // a soft range of 0..1 and no default of ones, lift has 0..2 and defaults to 1.
  def_node_rows(srna,
                {
                    {'e', "correction_formula", "Correction Formula", "custom1", 0, 0, 0,
                     formula_items},
                    {'V', "gain", "Gain", nullptr, 0, 0, 3, nullptr, nullptr,
                     "ColorBalance_gain", PROP_COLOR_GAMMA, nullptr, 0, 2, true},
                    {'V', "gamma", "Gamma", nullptr, 0, 0, 3, nullptr, nullptr,
                     "ColorBalance_gamma", PROP_COLOR_GAMMA, nullptr, 0, 2, true},
                    {'V', "lift", "Lift", nullptr, 0, 0, 3, nullptr, nullptr,
                     "ColorBalance_lift", PROP_COLOR_GAMMA, nullptr, 0, 2, true},
                    {'V', "offset", "Offset", nullptr, 0, 0, 3, nullptr, nullptr,
                     "ColorBalance_lift", PROP_COLOR_GAMMA, nullptr, 0, 1},
                    {'V', "power", "Power", nullptr, 0, 0, 3, nullptr, nullptr,
                     "ColorBalance_gamma", PROP_COLOR_GAMMA, nullptr, 0, 2, true},
                    {'V', "slope", "Slope", nullptr, 0, 0, 3, nullptr, nullptr,
                     "ColorBalance_gain", PROP_COLOR_GAMMA, nullptr, 0, 2, true},
                });
  // Angles are kept in degrees, 0..360 for the direction and -360..360 for the spin. The centre
  // and the distance are fractions, and a negative distance is allowed. At least one iteration is
  // enforced by the setter.
  def_node_rows(find("CompositorNodeDBlur"),
                {
                    {'F', "angle", "Angle", nullptr, 0, 360, 0, nullptr, nullptr, "DBlur_angle"},
                    {'F', "center_x", "Center X", nullptr, 0, 1, 0, nullptr, nullptr,
                     "DBlur_center_x"},
                    {'F', "center_y", "Center Y", nullptr, 0, 1, 0, nullptr, nullptr,
                     "DBlur_center_y"},
                    {'F', "distance", "Distance", nullptr, -1, 1, 0, nullptr, nullptr,
                     "DBlur_distance"},
                    {'I', "iterations", "Iterations", nullptr, 1, 32, 0, nullptr, nullptr,
                     "DBlur_iterations"},
                    {'F', "spin", "Spin", nullptr, -360, 360, 0, nullptr, nullptr, "DBlur_spin"},
                    {'B', "wrap", "Wrap", nullptr, 0, 0, 0, nullptr, nullptr, "DBlur_wrap"},
                    {'F', "zoom", "Zoom", nullptr, 0, 100, 0, nullptr, nullptr, "DBlur_zoom"},
                });
  // For the polygons the value equals the number of sides, from 3 for the triangle to 8 for the
  // octagon; 0 stands for the circle. 1 and 2 are left unused.
  static const EnumPropertyItem bokeh_items[] = {
      {8, "OCTAGON", 0, "Octagonal", ""},   {7, "HEPTAGON", 0, "Heptagonal", ""},
      {6, "HEXAGON", 0, "Hexagonal", ""},   {5, "PENTAGON", 0, "Pentagonal", ""},
      {4, "SQUARE", 0, "Square", ""},       {3, "TRIANGLE", 0, "Triangular", ""},
      {0, "CIRCLE", 0, "Circular", ""},     {0, nullptr, 0, nullptr, nullptr},
  };
  // use_zbuffer is the odd one out: its accessor is written by hand and reads the record's flag
  // inverted. The remaining rows use generated accessors, with the limits repeated from there.
  def_node_rows(find("CompositorNodeDefocus"),
                {
                    {'I', "angle", "Angle", nullptr, 0, 90, 0, nullptr, nullptr, "Defocus_angle"},
                    {'E', "bokeh", "Bokeh Type", nullptr, 0, 0, 0, bokeh_items, nullptr,
                     "Defocus_bokeh"},
                    {'B', "gamma_correction", "Gamma Correction", nullptr, 0, 0, 0, nullptr,
                     nullptr, "Defocus_gamma_correction"},
                    {'F', "max_blur", "Max Blur", nullptr, 0, 10000, 0, nullptr, nullptr,
                     "Defocus_max_blur"},
                    {'B', "preview", "Preview", nullptr, 0, 0, 0, nullptr, nullptr,
                     "Defocus_preview"},
                    {'I', "samples", "Samples", nullptr, 16, 256, 0, nullptr, nullptr,
                     "Defocus_samples"},
                    {'F', "threshold", "Threshold", nullptr, 0, 100, 0, nullptr, nullptr,
                     "Defocus_threshold"},
                    {'B', "use_zbuffer", "Use Z-Buffer", nullptr, 0, 0, 0, nullptr, nullptr,
                     "Defocus_use_zbuffer"},
                    {'F', "z_scale", "Z-Scale", nullptr, 0, 1000, 0, nullptr, nullptr,
                     "Defocus_z_scale"},
                    {'F', "f_stop", "fStop", nullptr, 0, 128, 0, nullptr, nullptr,
                     "Defocus_f_stop"},
                });
  // The first real entry with value 0 is the last one before the terminator, so the end of the
  // list must be recognised by the null identifier and not by the number.
  static const EnumPropertyItem glare_type_items[] = {
      {3, "GHOSTS", 0, "Ghosts", ""},
      {2, "STREAKS", 0, "Streaks", ""},
      {1, "FOG_GLOW", 0, "Fog Glow", ""},
      {0, "SIMPLE_STAR", 0, "Simple Star", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // Counts downwards in quality: 0 is the best setting and 2 the coarsest.
  static const EnumPropertyItem quality_items[] = {
      {0, "HIGH", 0, "High", ""},
      {1, "MEDIUM", 0, "Medium", ""},
      {2, "LOW", 0, "Low", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // rotate_45 and streaks are two views of the one member angle: the first is its bit 0x1, the
  // second the whole number. With streaks at 4, switching rotate_45 on stores 5, which streaks
  // then reads. angle_offset is shown as a float but stored in a byte, so 45.7 is kept as 45.
  def_node_rows(find("CompositorNodeGlare"),
                {
                    {'F', "angle_offset", "Angle Offset", nullptr, 0, 180, 0, nullptr, nullptr,
                     "Glare_angle_offset"},
                    {'F', "color_modulation", "Color Modulation", nullptr, 0, 1, 0, nullptr,
                     nullptr, "Glare_color_modulation"},
                    {'F', "fade", "Fade", nullptr, 0.75, 1, 0, nullptr, nullptr, "Glare_fade"},
                    {'E', "glare_type", "Glare Type", nullptr, 0, 0, 0, glare_type_items,
                     nullptr, "Glare_glare_type"},
                    {'I', "iterations", "Iterations", nullptr, 2, 5, 0, nullptr, nullptr,
                     "Glare_iterations"},
                    {'F', "mix", "Mix", nullptr, -1, 1, 0, nullptr, nullptr, "Glare_mix"},
                    {'E', "quality", "Quality", nullptr, 0, 0, 0, quality_items, nullptr,
                     "Glare_quality"},
                    {'B', "rotate_45", "Rotate 45", nullptr, 0, 0, 0, nullptr, nullptr,
                     "Glare_rotate_45"},
                    {'I', "size", "Size", nullptr, 6, 9, 0, nullptr, nullptr, "Glare_size"},
                    {'I', "streaks", "Streaks", nullptr, 2, 16, 0, nullptr, nullptr,
                     "Glare_streaks"},
                    {'F', "threshold", "Threshold", nullptr, 0, 1000, 0, nullptr, nullptr,
                     "Glare_threshold"},
                });
  // The saturation and value setters allow up to 2, twice their neutral-looking 1, while hue stays
  // within 0..1.
  def_node_rows(find("CompositorNodeHueSat"),
                {
                    {'F', "hue", "Hue", nullptr, 0, 1, 0, nullptr, nullptr, "HueSat_hue"},
                    {'F', "sat", "Saturation", nullptr, 0, 2, 0, nullptr, nullptr, "HueSat_sat"},
                    {'F', "val", "Value", nullptr, 0, 2, 0, nullptr, nullptr, "HueSat_val"},
                });
  // Stands in where the real items depend on the node's data. It gives the property a valid static
  // list at definition time; the itemf callbacks supply the layers at run time. Shared by the
  // image and render layer nodes.
  static const EnumPropertyItem placeholder_items[] = {
      {0, "PLACEHOLDER", 0, "Placeholder", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // Layer is the one row with its own update, because a new layer also has to be matched against
  // the image's render result. The layer number is kept in the ImageUser record, while the image
  // itself is the node's id, so the two can be set independently.
  def_node_rows(find("CompositorNodeImage"),
                {
                    {'B', "auto_refresh", "Auto-Refresh", nullptr, 0, 0, 0, nullptr, nullptr,
                     "Image_auto_refresh"},
                    {'B', "cyclic", "Cyclic", nullptr, 0, 0, 0, nullptr, nullptr, "Image_cyclic"},
                    {'I', "frames", "Frames", nullptr, 1, 300000, 0, nullptr, nullptr,
                     "Image_frames"},
                    {'p', "image", "Image", "id", 0, 0, 0, nullptr, "Image"},
                    {'E', "layer", "Layer", nullptr, 0, 0, 0, placeholder_items, nullptr,
                     "Image_layer", PROP_NONE, "rna_Image_layer_update", 0, 0, false,
                     "rna_NodeStorage_Image_layer_itemf"},
                    {'I', "offset", "Offset", nullptr, -300000, 300000, 0, nullptr, nullptr,
                     "Image_offset"},
                    {'I', "start", "Start Frame", nullptr, 1, 300000, 0, nullptr, nullptr,
                     "Image_start"},
                });
  // Three switches, each in a record member of its own and not in a shared flag field, so the
  // setters cannot affect one another.
  def_node_rows(find("CompositorNodeLensdist"),
                {
                    {'B', "fit", "Fit", nullptr, 0, 0, 0, nullptr, nullptr, "Lensdist_fit"},
                    {'B', "jitter", "Jitter", nullptr, 0, 0, 0, nullptr, nullptr,
                     "Lensdist_jitter"},
                    {'B', "projector", "Projector", nullptr, 0, 0, 0, nullptr, nullptr,
                     "Lensdist_projector"},
                });
  // Uses the same TexMapping record as the shader mapping node, but just the first float of each
  // array, hence the length of 1. The two use flags are the same bits as the clamps there: 0x1 for
  // the minimum, 0x2 for the maximum.
  def_node_rows(find("CompositorNodeMapValue"),
                {
                    {'V', "max", "Maximum", nullptr, -1000, 1000, 1, nullptr, nullptr,
                     "MapValue_max"},
                    {'V', "min", "Minimum", nullptr, -1000, 1000, 1, nullptr, nullptr,
                     "MapValue_min"},
                    {'V', "offset", "Offset", nullptr, -1000, 1000, 1, nullptr, nullptr,
                     "MapValue_offset"},
                    {'V', "size", "Size", nullptr, -1000, 1000, 1, nullptr, nullptr,
                     "MapValue_size"},
                    {'B', "use_max", "Use Maximum", nullptr, 0, 0, 0, nullptr, nullptr,
                     "MapValue_use_max"},
                    {'B', "use_min", "Use Minimum", nullptr, 0, 0, 0, nullptr, nullptr,
                     "MapValue_use_min"},
                });
  static const EnumPropertyItem codec_items[] = {
      {0, "NONE", 0, "None", ""},
      {1, "PXR24", 0, "Pxr24 (lossy)", ""},
      {2, "ZIP", 0, "ZIP (lossless)", ""},
      {3, "PIZ", 0, "PIX (lossless)", ""},
      {4, "RLE", 0, "RLE (lossless)", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // The numbers have gaps and are not in order, for example 14 for raw Targa and 23 for OpenEXR.
  // They are stored in imtype as they are, so a new format needs its real number and not simply
  // the next one.
  static const EnumPropertyItem image_type_items[] = {
      {0, "TARGA", 0, "Targa", ""},         {14, "RAW_TARGA", 0, "Targa Raw", ""},
      {17, "PNG", 0, "PNG", ""},            {20, "BMP", 0, "BMP", ""},
      {4, "JPEG", 0, "JPEG", ""},           {1, "IRIS", 0, "IRIS", ""},
      {21, "RADIANCE_HDR", 0, "Radiance HDR", ""}, {26, "CINEON", 0, "Cineon", ""},
      {27, "DPX", 0, "DPX", ""},            {23, "OPENEXR", 0, "OpenEXR", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // exr_half is bit 0x1 of subimtype, apart from the codec number. The frame limits are clamped to
  // 0..300000 separately, and the quality to 1..100.
  def_node_rows(find("CompositorNodeOutputFile"),
                {
                    {'E', "exr_codec", "Codec", nullptr, 0, 0, 0, codec_items, nullptr,
                     "OutputFile_exr_codec"},
                    {'I', "frame_end", "End Frame", nullptr, 0, 300000, 0, nullptr, nullptr,
                     "OutputFile_frame_end"},
                    {'S', "filename", "Filename", nullptr, 0, 0, 256, nullptr, nullptr,
                     "OutputFile_filename", PROP_DIRPATH},
                    {'B', "exr_half", "Half", nullptr, 0, 0, 0, nullptr, nullptr,
                     "OutputFile_exr_half"},
                    {'E', "image_type", "Image Type", nullptr, 0, 0, 0, image_type_items, nullptr,
                     "OutputFile_image_type"},
                    {'I', "quality", "Quality", nullptr, 1, 100, 0, nullptr, nullptr,
                     "OutputFile_quality"},
                    {'I', "frame_start", "Start Frame", nullptr, 0, 300000, 0, nullptr, nullptr,
                     "OutputFile_frame_start"},
                });
  srna = find("CompositorNodeRLayers");
  // The layer is kept as a position in the scene's layer list in custom1, and the item callback
  // reads that list from the scene set below.
  def_node_rows(srna, {{'e', "layer", "Layer", "custom1", 0, 0, 0, placeholder_items, nullptr,
                        nullptr, PROP_NONE, nullptr, 0, 0, false, "rna_Node_render_layer_itemf"}});
  // Defined by hand and not as a 'p' row, because such a row would also set PF_COUNTS_USERS. Here
  // the pointer is editable without that flag.
  PropertyRNA *prop = rna_def_field_pointer(srna, "scene", "id", "Scene", "Scene");
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  // Takes the property out of animation, so the scene a node refers to cannot be keyframed.
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  // Needed explicitly, since this property does not pass through the shared steps at the end of
  // def_node_rows.
  RNA_def_property_update(prop, NOTE_NODE_EDITED, NODE_UPDATE);
  // The menu shows value 1 first and value 0 second; the stored numbers decide the meaning, not
  // the order.
  static const EnumPropertyItem tonemap_items[] = {
      {1, "RD_PHOTORECEPTOR", 0, "R/D Photoreceptor", ""},
      {0, "RH_SIMPLE", 0, "Rh Simple", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // Intensity is the one setting here that may be negative. Gamma and offset start at 0.001, so
  // their setters turn a 0 into 0.001 and keep both above zero.
  def_node_rows(find("CompositorNodeTonemap"),
                {
                    {'F', "adaptation", "Adaptation", nullptr, 0, 1, 0, nullptr, nullptr,
                     "Tonemap_adaptation"},
                    {'F', "correction", "Color Correction", nullptr, 0, 1, 0, nullptr, nullptr,
                     "Tonemap_correction"},
                    {'F', "contrast", "Contrast", nullptr, 0, 1, 0, nullptr, nullptr,
                     "Tonemap_contrast"},
                    {'F', "gamma", "Gamma", nullptr, 0.001, 3, 0, nullptr, nullptr,
                     "Tonemap_gamma"},
                    {'F', "intensity", "Intensity", nullptr, -8, 8, 0, nullptr, nullptr,
                     "Tonemap_intensity"},
                    {'F', "key", "Key", nullptr, 0, 1, 0, nullptr, nullptr, "Tonemap_key"},
                    {'F', "offset", "Offset", nullptr, 0.001, 10, 0, nullptr, nullptr,
                     "Tonemap_offset"},
                    {'E', "tonemap_type", "Tonemap Type", nullptr, 0, 0, 0, tonemap_items,
                     nullptr, "Tonemap_tonemap_type"},
                });
  // Shares the NodeBlurData record type with the blur node but reads its own limits: the same
  // member fac is held to 0..2 there and is practically unlimited here, with ±10000 as the soft
  // range. The speeds and samples take the full 16-bit span.
  def_node_rows(find("CompositorNodeVecBlur"),
                {
                    {'F', "factor", "Blur Factor", nullptr, -U, U, 0, nullptr, nullptr,
                     "VecBlur_factor", PROP_NONE, nullptr, -10000, 10000},
                    {'B', "curved", "Curved", nullptr, 0, 0, 0, nullptr, nullptr,
                     "VecBlur_curved"},
                    {'I', "max_speed", "Max Speed", nullptr, -32768, 32767, 0, nullptr, nullptr,
                     "VecBlur_max_speed"},
                    {'I', "min_speed", "Min Speed", nullptr, -32768, 32767, 0, nullptr, nullptr,
                     "VecBlur_min_speed"},
                    {'I', "samples", "Samples", nullptr, -32768, 32767, 0, nullptr, nullptr,
                     "VecBlur_samples"},
                });
}

/* The keying nodes, the colour spill and the crop. */
static void def_compositor_matte_types(StructRNA *(*find)(const char *))
{
  // Values 1 to 3 match those rna_Node_matte_channel_itemf produces, so the static list and the
  // dynamic one agree on what is stored.
  static const EnumPropertyItem rgb_items[] = {
      {1, "R", 0, "R", ""},
      {2, "G", 0, "G", ""},
      {3, "B", 0, "B", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem algorithm_items[] = {
      {0, "SINGLE", 0, "Single", ""},
      {1, "MAX", 0, "Max", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // Values 1 to 4 pick the row of names in rna_Node_matte_channel_itemf, so the two lists have to
  // change together.
  static const EnumPropertyItem color_space_items[] = {
      {1, "RGB", 0, "RGB", ""},
      {2, "HSV", 0, "HSV", ""},
      {3, "YUV", 0, "YUV", ""},
      {4, "YCC", 0, "YCbCr", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // Used by two rows of the channel key, whose channel and limit channel menus both follow the
  // chosen colour space.
  const char *const items = "rna_Node_matte_channel_itemf";
  // color_space in custom1 decides the names both channel menus show. With custom1 at 4, a custom2
  // of 2 reads as CB; switching to HSV makes the same 2 read as S. High and low leave the hard
  // limits at 0 and 0, so no range is set and the pair is governed by the Matte setters.
  def_node_rows(find("CompositorNodeChannelMatte"),
                {
                    {'E', "algorithm", "Algorithm", nullptr, 0, 0, 0, algorithm_items, nullptr,
                     "Channel_algorithm"},
                    {'e', "channel", "Channel", "custom2", 0, 0, 0, rgb_items, nullptr, nullptr,
                     PROP_NONE, nullptr, 0, 0, false, items, 1},
                    {'e', "color_space", "Color Space", "custom1", 0, 0, 0, color_space_items,
                     nullptr, nullptr, PROP_NONE, nullptr, 0, 0, false, nullptr, 1},
                    {'F', "high", "High", nullptr, 0, 0, 0, nullptr, nullptr, "Matte_high",
                     PROP_NONE, nullptr, 0, 1},
                    {'E', "limit_channel", "Limit Channel", nullptr, 0, 0, 0, rgb_items, nullptr,
                     "Channel_limit_channel", PROP_NONE, nullptr, 0, 0, false, items, 1},
                    {'F', "low", "Low", nullptr, 0, 0, 0, nullptr, nullptr, "Matte_low", PROP_NONE,
                     nullptr, 0, 1},
                });
  // Acceptance and cutoff are the same ordered pair as high and low, on another scale. With
  // acceptance at 30 and cutoff at 10, lowering acceptance to 5 takes the cutoff to 5 as well.
  // Gain, lift and shadow adjust are ordinary clamped numbers.
  def_node_rows(find("CompositorNodeChromaMatte"),
                {
                    {'F', "acceptance", "Acceptance", nullptr, 0, 0, 0, nullptr, nullptr,
                     "Matte_high", PROP_NONE, nullptr, 1, 80},
                    {'F', "cutoff", "Cutoff", nullptr, 0, 0, 0, nullptr, nullptr, "Matte_low",
                     PROP_NONE, nullptr, 0, 30},
                    {'F', "gain", "Gain", nullptr, 0, 1, 0, nullptr, nullptr, "Chroma_gain"},
                    {'F', "lift", "Lift", nullptr, 0, 1, 0, nullptr, nullptr, "Chroma_lift"},
                    {'F', "shadow_adjust", "Shadow Adjust", nullptr, 0, 1, 0, nullptr, nullptr,
                     "Chroma_shadow_adjust"},
                });
  // Has accessors of its own so that h and s, which occupy t1 and t2, stay independent of each
  // other.
  def_node_rows(find("CompositorNodeColorMatte"),
                {
                    {'F', "h", "H", nullptr, 0, 1, 0, nullptr, nullptr, "ColorMatte_h"},
                    {'F', "s", "S", nullptr, 0, 1, 0, nullptr, nullptr, "ColorMatte_s"},
                    {'F', "v", "V", nullptr, 0, 1, 0, nullptr, nullptr, "ColorMatte_v"},
                });
  // Both keys present the pair as tolerance (high) and falloff (low), so a falloff larger than the
  // tolerance is cut down to it.
  for (const char *key : {"CompositorNodeDiffMatte", "CompositorNodeDistanceMatte"}) {
    def_node_rows(find(key), {
                                 {'F', "falloff", "Falloff", nullptr, 0, 0, 0, nullptr, nullptr,
                                  "Matte_low", PROP_NONE, nullptr, 0, 1},
                                 {'F', "tolerance", "Tolerance", nullptr, 0, 0, 0, nullptr, nullptr,
                                  "Matte_high", PROP_NONE, nullptr, 0, 1},
                             });
  }
  // Same accessors and soft range as the channel key's high and low, without the channel settings.
  def_node_rows(find("CompositorNodeLumaMatte"),
                {
                    {'F', "high", "High", nullptr, 0, 0, 0, nullptr, nullptr, "Matte_high",
                     PROP_NONE, nullptr, 0, 1},
                    {'F', "low", "Low", nullptr, 0, 0, 0, nullptr, nullptr, "Matte_low", PROP_NONE,
                     nullptr, 0, 1},
                });
  static const EnumPropertyItem spill_algorithm_items[] = {
      {0, "SIMPLE", 0, "Simple", ""},
      {1, "AVERAGE", 0, "Average", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // Two channel choices live in different places: channel is custom1 of the node, limit_channel a
  // member of the record. Both use the fixed RGB list and default to 1, as no colour space is
  // involved. The ratio is held to 0.5..1.5 by its setter.
  def_node_rows(find("CompositorNodeColorSpill"),
                {
                    {'e', "algorithm", "Algorithm", "custom2", 0, 0, 0, spill_algorithm_items},
                    {'F', "unspill_blue", "B", nullptr, 0, 1.5, 0, nullptr, nullptr,
                     "Spill_unspill_blue"},
                    {'e', "channel", "Channel", "custom1", 0, 0, 0, rgb_items, nullptr, nullptr,
                     PROP_NONE, nullptr, 0, 0, false, nullptr, 1},
                    {'F', "unspill_green", "G", nullptr, 0, 1.5, 0, nullptr, nullptr,
                     "Spill_unspill_green"},
                    {'E', "limit_channel", "Limit Channel", nullptr, 0, 0, 0, rgb_items, nullptr,
                     "Spill_limit_channel", PROP_NONE, nullptr, 0, 0, false, nullptr, 1},
                    {'F', "unspill_red", "R", nullptr, 0, 1.5, 0, nullptr, nullptr,
                     "Spill_unspill_red"},
                    {'F', "ratio", "Ratio", nullptr, 0.5, 1.5, 0, nullptr, nullptr, "Spill_ratio"},
                    {'B', "unspill", "Unspill", nullptr, 0, 0, 0, nullptr, nullptr,
                     "Spill_unspill"},
                });
  // The switch is bit 0x1 of custom1, while the corners are in the record and keep their values
  // when the switch changes.
  def_node_rows(find("CompositorNodeCrop"),
                {
                    {'b', "crop_size", "Crop Image Size", "custom1", 0, 0, 0x1},
                    {'I', "x1", "X1", nullptr, 0, 10000, 0, nullptr, nullptr, "Crop_x1"},
                    {'I', "x2", "X2", nullptr, 0, 10000, 0, nullptr, nullptr, "Crop_x2"},
                    {'I', "y1", "Y1", nullptr, 0, 10000, 0, nullptr, nullptr, "Crop_y1"},
                    {'I', "y2", "Y2", nullptr, 0, 10000, 0, nullptr, nullptr, "Crop_y2"},
                });
}

// Runs parallel to rna_node_structs: slot i holds the struct made from entry i. The table may
// therefore have at most 128 named entries, and the size has to grow with it.
static StructRNA *node_types_defined[128];

// A linear search by name, which costs little because it runs while the definitions are built and
// not when a property is read.
static StructRNA *find_node_struct(const char *identifier)
{
  for (int i = 0; rna_node_structs[i].identifier; i++) {
    if (strcmp(rna_node_structs[i].identifier, identifier) == 0) {
      // Gives null for a known name whose struct has not been created yet, which is why all
      // structs are made before the first lookup.
      return node_types_defined[i];
    }
  }
  // An identifier missing from rna_node_structs ends here with null. The callers pass the result
  // straight on, so a name used in the def_* functions has to be in the table.
  return nullptr;
}

// Works in two passes: first each node type gets its struct, then the settings are added through
// find_node_struct. Node types without a def_* entry keep the struct and whatever their base
// provides.
void RNA_def_nodetree_types(QuorvixRNA *root)
{
  for (int i = 0; rna_node_structs[i].identifier; i++) {
    const RNANodeStructInfo &info = rna_node_structs[i];
    // The base named in the table entry gives the struct what its family has in common, so the
    // rows need to add just the type's own settings.
    StructRNA *srna = RNA_def_struct(root, info.identifier, info.base);
    RNA_def_struct_ui_text_set(srna, info.ui_name, "");
    // Each type is backed by the same bNode record, so field names such as custom1 and id in the
    // rows are looked up there.
    RNA_def_struct_sdna(srna, "bNode");
    // Must be filled before the calls below, which find their structs through this array.
    node_types_defined[i] = srna;
  }
  // The five calls are independent of one another, as each fills structs made above. A given node
  // type should be filled by one of them, so that no property is defined twice.
  def_shader_node_types(find_node_struct);
  def_texture_node_types(find_node_struct);
  def_compositor_node_types(find_node_struct);
  def_compositor_storage_types(find_node_struct);
  def_compositor_matte_types(find_node_struct);
}

#endif
