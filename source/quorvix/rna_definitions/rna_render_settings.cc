/* The render settings of a scene ("RenderSettings"): output, anti-aliasing, shading switches,
 * threads, border, stamping, baking, simplification, sequencer preview and the engine choice. */
#include "notifier_codes.h"
#include "rna_define_fields.h"
#include "rna_internal.h"

#include "scene_types.h"

#include <cfloat>
#include <climits>

#ifdef RNA_RUNTIME

#include "RE_engine.h"
#include "RNA_notifier.h"

#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_image.h"
#include "QKE_image_format.h"
#include "QKE_render_engine.h"
#include "QKE_writeavi.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "QVI_threads.h"

#include "group_types.h"
#include "image_types.h"
#include "modifier_types.h"
#include "node_types.h"
#include "object_types.h"

#include <cstring>

// Fallback engine name for when there is no list of engines. The same text is spelled out again in
// engine_items of rna_def_render_derived, so the two have to be changed together.
#define RNA_ENGINE_INTERNAL "QUORVIX_RENDER"
// These two numbers are compared with node->type in rna_RenderSettings_color_management_update, so
// they have to equal the type values that the nodes store.
#define CMP_NODE_VIEWER 201
#define CMP_NODE_IMAGE 220

// The pointer carries two things: data is the RenderData itself, and owner_id is the scene that
// holds it. Callbacks that need only settings go through here, and those that walk the scene use
// rna_render_scene.
static RenderData *rna_render(PointerRNA *ptr)
{
  return static_cast<RenderData *>(ptr->data);
}

// May give null when the pointer has no owner. Both update callbacks that use it test the result
// before touching the scene.
static Scene *rna_render_scene(PointerRNA *ptr)
{
  return reinterpret_cast<Scene *>(ptr->owner_id);
}

// The path is a constant, since it does not depend on which settings the pointer refers to.
static char *rna_RenderSettings_path(PointerRNA * /*ptr*/)
{
  return QVI_str_dup("render");
}

/* The engine kind at index in registration order; without the renderer only the built-in one. */
static int rna_engine_at(int index, const char **r_idname, const char **r_label, int *r_flag)
{
  // A null list is a different case from an empty one: null still yields the built-in engine at
  // index 0, while an empty list yields nothing at all.
  ListBase *types = RE_engine_infos();
  if (!types) {
    if (index != 0) {
      return 0;
    }
    *r_idname = RNA_ENGINE_INTERNAL;
    *r_label = "Quorvix Render";
    *r_flag = RE_INTERNAL;
    return 1;
  }
  // The index is checked for being negative before the list lookup. An index past the end gives
  // null too, and this is what ends the loops that count up from 0.
  const RenderEngineInfo *info =
      index >= 0 ? static_cast<const RenderEngineInfo *>(QVI_list_link_at(types, index)) : nullptr;
  if (!info) {
    return 0;
  }
  *r_idname = info->qv_idname;
  *r_label = info->qv_label;
  *r_flag = info->flag;
  return 1;
}

// Turns a stored engine name into its index by an exact, case-sensitive comparison, or gives -1 if
// no engine has that name. r_flag may be null, and it is written only on a match, so a caller must
// set its variable beforehand or check the result first.
static int rna_engine_find(const char *idname, int *r_flag)
{
  const char *id = nullptr, *label = nullptr;
  int flag = 0;
  // The loop has no count of its own: it stops at the first index for which rna_engine_at returns
  // 0. With two engines it tries 0 and 1, and the call with 2 ends it.
  for (int i = 0; rna_engine_at(i, &id, &label, &flag); i++) {
    if (strcmp(id, idname) == 0) {
      if (r_flag) {
        *r_flag = flag;
      }
      return i;
    }
  }
  return -1;
}

// Builds the engine menu anew on each call, so engines registered later show up without further
// work. Setting *free to 1 tells the caller that the array was allocated for it and has to be
// released.
static EnumPropertyItem *rna_RenderSettings_engine_itemf(bContext * /*C*/, PointerRNA * /*ptr*/,
                                                         int *free)
{
  EnumPropertyItem *items = nullptr;
  int total = 0;
  const char *id = nullptr, *label = nullptr;
  int flag = 0;
  for (int i = 0; rna_engine_at(i, &id, &label, &flag); i++) {
    // The item value is the engine's index, the same number that the engine getter returns and the
    // setter accepts. All three rely on rna_engine_at, which keeps them in step.
    EnumPropertyItem item = {i, id, 0, label, ""};
    RNA_enum_item_append(&items, &total, &item);
  }
  // The terminator is added after the loop, so the array is ended properly even when no engine was
  // appended.
  RNA_enum_item_terminate(&items, &total);
  *free = 1;
  return items;
}

// An engine name that is not registered reads as index 0, so the menu shows the first engine. The
// stored name is left as it is, and it is found again once an engine of that name is registered.
static int rna_RenderSettings_engine_get(PointerRNA *ptr)
{
  const int index = rna_engine_find(rna_render(ptr)->engine, nullptr);
  return index < 0 ? 0 : index;
}

// Stores the engine's name rather than its index, because an index depends on registration order
// and could mean another engine later. A value outside the list changes nothing.
static void rna_RenderSettings_engine_set(PointerRNA *ptr, int value)
{
  const char *id = nullptr, *label = nullptr;
  int flag = 0;
  if (value >= 0 && rna_engine_at(value, &id, &label, &flag)) {
    // The bound is the size of the engine array inside RenderData, so this field has to stay an
    // array: with a pointer, sizeof would give the pointer's size instead.
    QVI_str_copy_bounded(rna_render(ptr)->engine, id, sizeof(rna_render(ptr)->engine));
  }
}

static int rna_RenderSettings_use_game_engine_get(PointerRNA *ptr)
{
  int flag = 0;
  // The order matters: the search on the left of && fills in flag before the right side reads it.
  // An unknown engine gives false here and does not fall back to the first engine as the engine
  // getter does.
  return rna_engine_find(rna_render(ptr)->engine, &flag) >= 0 && (flag & RE_GAME);
}

static int rna_RenderSettings_multiple_engines_get(PointerRNA * /*ptr*/)
{
  const char *id = nullptr, *label = nullptr;
  int flag = 0;
  // Asking for index 1 is enough: it exists only if there are at least two engines. Without an
  // engine list the answer is 0, since only index 0 exists then.
  return rna_engine_at(1, &id, &label, &flag);
}

// In fixed mode this is the stored number, otherwise the machine's CPU count. The stored number
// stays untouched in automatic mode and shows again when R_FIXED_THREADS is set.
static int rna_RenderSettings_threads_get(PointerRNA *ptr)
{
  const RenderData *rd = rna_render(ptr);
  return (rd->mode & R_FIXED_THREADS) ? rd->threads : QVI_threads_cpu_count();
}

static void rna_RenderSettings_threads_set(PointerRNA *ptr, int value)
{
  // The value is clamped to 1..64 before it is narrowed to short. So 0 becomes 1 and 70000 becomes
  // 64, whereas narrowing 70000 first would wrap it to 4464. The limits match the range given to
  // the "threads" property. The write happens in either mode, but is visible through the getter
  // only in fixed mode.
  rna_render(ptr)->threads = short(value < 1 ? 1 : (value > 64 ? 64 : value));
}

// RenderData keeps the edge colour as three separate floats, not as an array, so the property
// cannot be bound to one field and needs this getter and the setter below to gather and spread the
// channels.
static void rna_RenderSettings_edge_color_get(PointerRNA *ptr, float *values)
{
  const RenderData *rd = rna_render(ptr);
  values[0] = rd->edgeR;
  values[1] = rd->edgeG;
  values[2] = rd->edgeB;
}

static void rna_RenderSettings_edge_color_set(PointerRNA *ptr, const float *values)
{
  RenderData *rd = rna_render(ptr);
  rd->edgeR = values[0];
  rd->edgeG = values[1];
  rd->edgeB = values[2];
}

// Reads as off while a border is in use, even if the R_FULL_SAMPLE bit is set. The bit itself is
// not cleared, so the setting comes back when the border is switched off.
static int rna_RenderSettings_full_sample_get(PointerRNA *ptr)
{
  const RenderData *rd = rna_render(ptr);
  return !(rd->mode & R_BORDER) && (rd->scemode & R_FULL_SAMPLE);
}

// Full sampling counts as saving buffers: with no border and only R_FULL_SAMPLE set in scemode,
// this reads as on although R_EXR_TILE_FILE is clear. As with full sampling, a border makes it
// read as off without changing the stored bits.
static int rna_RenderSettings_save_buffers_get(PointerRNA *ptr)
{
  const RenderData *rd = rna_render(ptr);
  return !(rd->mode & R_BORDER) && (rd->scemode & (R_EXR_TILE_FILE | R_FULL_SAMPLE));
}

static int rna_RenderSettings_is_movie_format_get(PointerRNA *ptr)
{
  return QKE_imtype_is_movie(rna_render(ptr)->imtype);
}

static void rna_RenderSettings_file_extension_get(PointerRNA *ptr, char *value)
{
  // The text starts empty so that what remains after the call is the extension alone, with no file
  // name before it.
  value[0] = '\0';
  QKE_image_path_add_extension(value, rna_render(ptr)->imtype);
}

// Builds the extension in a local buffer just to measure it. It has to make the same call with the
// same imtype as rna_RenderSettings_file_extension_get, or the length would not fit the text. The
// terminating zero is not counted.
static int rna_RenderSettings_file_extension_length(PointerRNA *ptr)
{
  char ext[240] = "";
  QKE_image_path_add_extension(ext, rna_render(ptr)->imtype);
  return int(strlen(ext));
}

static void rna_RenderSettings_active_layer_index_range(PointerRNA *ptr, int *min, int *max)
{
  *min = 0;
  // The last valid index is the count minus one. Three layers give 0..2, and an empty list would
  // give -1, which the next line raises to 0 so that the range is never inverted.
  const int last = QVI_list_count(&rna_render(ptr)->layers) - 1;
  *max = last < 0 ? 0 : last;
}

// Clamps to the current layer list by itself, using the same range function that the property
// offers to its users. With three layers, 7 is stored as 2 and -1 as 0.
static void rna_RenderSettings_active_layer_index_set(PointerRNA *ptr, int value)
{
  int min = 0, max = 0;
  rna_RenderSettings_active_layer_index_range(ptr, &min, &max);
  rna_render(ptr)->actlay = short(value < min ? min : (value > max ? max : value));
}

// Returns a static buffer, so the next call overwrites the previous result, and a caller that
// wants to keep a path has to copy it. A movie format yields one path for the whole animation and
// ignores the frame.
static const char *rna_RenderSettings_frame_path(RenderData *rd, int frame)
{
  static char name[240];
  name[0] = '\0';
  if (QKE_imtype_is_movie(rd->imtype)) {
    QKE_movie_make_path(name, rd);
    return name;
  }
  // INT_MIN stands for "no frame given" and selects the scene's current frame. It equals the
  // default of the "frame" parameter in rna_def_render_derived, and any other value, negative ones
  // included, is taken as a real frame number.
  QKE_image_path_make_frame(name, rd->pic, frame == INT_MIN ? rd->cfra : frame, rd->imtype,
                            (rd->scemode & R_EXTENSION) != 0);
  return name;
}

/* Viewer and Image nodes show colours the setting changes: they run again. */
static void rna_RenderSettings_color_management_update(Main * /*main*/, Scene * /*scene*/,
                                                       PointerRNA *ptr)
{
  // The scene is taken from the pointer's owner, since the scene argument is not used. Without
  // node use or a node tree there is nothing to run again.
  Scene *scene = rna_render_scene(ptr);
  if (!scene || !scene->use_nodes || !scene->nodetree) {
    return;
  }
  for (bNode *node = static_cast<bNode *>(scene->nodetree->nodes.first); node;
       node = node->next) {
    if (node->type != CMP_NODE_VIEWER && node->type != CMP_NODE_IMAGE) {
      continue;
    }
    // The node is marked before the notifier goes out, so whoever reacts to the notifier already
    // finds it due for execution.
    node->need_exec = 1;
    rna_notifier_add_global(NOTIFY_NODE | NOTIFY_ACTION_EDITED, node);
    // An Image node may have no image assigned, hence the test of id before the cast. The reload
    // makes the image's pixels be read again under the new setting, while Viewer nodes need only
    // the new run.
    if (node->type == CMP_NODE_IMAGE && node->id) {
      QKE_image_handle_signal(reinterpret_cast<Image *>(node->id), nullptr,
                              QKE_IMAGE_SIGNAL_RELOAD);
    }
  }
}

// True if the object has at least one modifier whose result depends on the simplify settings:
// subdivision, multires or particles. Other objects need no recalculation when these settings
// change.
static bool rna_object_has_simplified_modifier(const Object *ob)
{
  for (const ModifierData *md = static_cast<const ModifierData *>(ob->modifiers.first); md;
       md = md->next) {
    if (md->type == MODIFIER_TYPE_SUBSURF || md->type == MODIFIER_TYPE_PARTICLE_SYSTEM ||
        md->type == MODIFIER_TYPE_MULTIRES) {
      return true;
    }
  }
  return false;
}

/* depth bounds the walk through groups that duplicate each other. */
static void rna_simplify_tag_object(Object *ob, int depth)
{
  if (rna_object_has_simplified_modifier(ob)) {
    // The bit is combined with OR, which keeps other pending recalculation bits and makes repeated
    // visits to an object reached through several groups give the same result.
    ob->recalc |= OB_RECALC_DATA;
  }
  // Scene objects start at depth 0 and each group level adds one. Members reached at depth 32 are
  // still tagged, but their own groups are no longer entered. Without the limit, two groups that
  // contain instances of each other would recurse until the stack ran out.
  if (ob->dup_group && depth < 32) {
    for (GroupObject *go = static_cast<GroupObject *>(ob->dup_group->gobject.first); go;
         go = go->next) {
      if (go->ob) {
        rna_simplify_tag_object(go->ob, depth + 1);
      }
    }
  }
}

// Runs after one of the simplify settings has changed. It tags first, flushes next and notifies
// last: the flush works from the recalc bits set in the loop, and the redraw should follow the
// tagging.
static void rna_RenderSettings_simplify_update(Main * /*main*/, Scene * /*scene*/,
                                               PointerRNA *ptr)
{
  Scene *scene = rna_render_scene(ptr);
  if (!scene) {
    return;
  }
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    rna_simplify_tag_object(base->object, 0);
  }
  DAG_flush_updates_of_current_scene(0);
  rna_notifier_add_global(NOTIFY_GEOMETRY | NDATA_GEOMETRY_DATA, nullptr);
}

#else

// The definitions from here on name the callbacks of the runtime half as strings. The C++ compiler
// does not match such a string with its function, so renaming a callback means changing both
// places.
#define RENDER_NOTE (NOTIFY_SCENE | NDATA_RENDER_OPTIONS)

static void rna_def_render_enums(StructRNA *srna)
{
  static const EnumPropertyItem alpha_items[] = {
      {0, "SKY", 0, "Sky", ""},
      {1, "PREMUL", 0, "Premultiplied", ""},
      {2, "STRAIGHT", 0, "Straight Alpha", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // Shared by the render and the bake sample settings. It has no item for 0, which is why both
  // rows in the table below carry 5.
  static const EnumPropertyItem aa_items[] = {
      {5, "5", 0, "5", ""},   {8, "8", 0, "8", ""},   {11, "11", 0, "11", ""},
      {16, "16", 0, "16", ""}, {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem bake_type_items[] = {
      {1, "FULL", 0, "Full Render", ""},        {2, "AO", 0, "Ambient Occlusion", ""},
      {6, "SHADOW", 0, "Shadow", ""},           {3, "NORMALS", 0, "Normals", ""},
      {4, "TEXTURE", 0, "Textures", ""},        {5, "DISPLACEMENT", 0, "Displacement", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem bake_space_items[] = {
      {0, "CAMERA", 0, "Camera", ""}, {1, "WORLD", 0, "World", ""},
      {2, "OBJECT", 0, "Object", ""}, {3, "TANGENT", 0, "Tangent", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem quad_split_items[] = {
      {0, "AUTO", 0, "Automatic", ""},
      {1, "FIXED", 0, "Fixed", ""},
      {2, "FIXED_ALT", 0, "Fixed Alternate", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem color_mode_items[] = {
      {8, "BW", 0, "BW", ""}, {24, "RGB", 0, "RGB", ""}, {32, "RGBA", 0, "RGBA", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem display_items[] = {
      {0, "SCREEN", 0, "Full Screen", ""},
      {1, "AREA", 0, "Image Editor", ""},
      {2, "WINDOW", 0, "New Window", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem exr_codec_items[] = {
      {0, "NONE", 0, "None", ""},
      {1, "PXR24", 0, "Pxr24 (lossy)", ""},
      {2, "ZIP", 0, "ZIP (lossless)", ""},
      {3, "PIZ", 0, "PIZ (lossless)", ""},
      {4, "RLE", 0, "RLE (lossless)", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // R_ODDFIELD is a bit within the "mode" field, not a plain number. The item values are therefore
  // 0 or that bit, and the other bits of "mode" belong to switches such as R_BORDER and R_EDGE.
  static const EnumPropertyItem field_order_items[] = {
      {0, "EVEN_FIRST", 0, "Upper First", ""},
      {R_ODDFIELD, "ODD_FIRST", 0, "Lower First", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem file_format_items[] = {
      {0, "", 0, "Image", ""},
      {20, "BMP", 0, "BMP", ""},
      {1, "IRIS", 0, "Iris", ""},
      {17, "PNG", 0, "PNG", ""},
      {4, "JPEG", 0, "JPEG", ""},
      {0, "TARGA", 0, "Targa", ""},
      {14, "TARGA_RAW", 0, "Targa Raw", ""},
      {0, "", 0, " ", ""},
      {26, "CINEON", 0, "Cineon", ""},
      {27, "DPX", 0, "DPX", ""},
      {28, "MULTILAYER", 0, "MultiLayer", ""},
      {23, "OPEN_EXR", 0, "OpenEXR", ""},
      {21, "HDR", 0, "Radiance HDR", ""},
      {22, "TIFF", 0, "TIFF", ""},
      {0, "", 0, "Movie", ""},
      {18, "AVICODEC", 0, "AVI Codec", ""},
      {16, "AVI_JPEG", 0, "AVI JPEG", ""},
      {15, "AVI_RAW", 0, "AVI Raw", ""},
      {25, "FRAMESERVER", 0, "Frame Server", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem octree_items[] = {
      {64, "64", 0, "64", ""},   {128, "128", 0, "128", ""}, {256, "256", 0, "256", ""},
      {512, "512", 0, "512", ""}, {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem filter_items[] = {
      {0, "BOX", 0, "Box", ""},
      {1, "TENT", 0, "Tent", ""},
      {2, "QUADRATIC", 0, "Quadratic", ""},
      {3, "CUBIC", 0, "Cubic", ""},
      {4, "CATMULLROM", 0, "Catmull-Rom", ""},
      {5, "GAUSSIAN", 0, "Gaussian", ""},
      {6, "MITCHELL", 0, "Mitchell-Netravali", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem raytrace_items[] = {
      {0, "AUTO", 0, "Auto", ""},
      {1, "OCTREE", 0, "Octree", ""},
      {2, "QVIBVH", 0, "QVI BVH", ""},
      {3, "VBVH", 0, "vBVH", ""},
      {4, "SIMD_SVBVH", 0, "SIMD SVBVH", ""},
      {5, "SIMD_QBVH", 0, "SIMD QBVH", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  static const EnumPropertyItem gl_items[] = {
      {1, "BOUNDBOX", 0, "Bounding Box", ""},
      {2, "WIREFRAME", 0, "Wireframe", ""},
      {3, "SOLID", 0, "Solid", ""},
      {5, "TEXTURED", 0, "Textured", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // The fixed item uses the very bit that rna_RenderSettings_threads_get tests, so this choice
  // decides whether the stored thread count or the CPU count is reported.
  static const EnumPropertyItem threads_mode_items[] = {
      {0, "AUTO", 0, "Auto-detect", ""},
      {R_FIXED_THREADS, "FIXED", 0, "Fixed", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };

  // The number before the name is a value from the row's own item list. Lists without a 0 carry
  // their lowest value instead, such as 64 for the octree, 8 for the colour mode and 1 for the
  // sequencer shading. Rows with 0 in place of RENDER_NOTE send no render notifier.
  static const EnumRow enums[] = {
      {"alpha_mode", "alphamode", alpha_items, 0, RENDER_NOTE, 0, "Alpha"},
      {"antialiasing_samples", "osa", aa_items, 0, RENDER_NOTE, 5, "Anti-Aliasing Samples"},
      {"bake_aa_mode", "bake_osa", aa_items, 1, 0, 5, "Anti-Aliasing Level"},
      {"bake_normal_space", "bake_normal_space", bake_space_items, 1, 0, 0, "Normal Space"},
      {"bake_quad_split", "bake_quad_split", quad_split_items, 0, 0, 0, "Quad Split"},
      {"bake_type", "bake_mode", bake_type_items, 1, 0, 1, "Bake Mode"},
      {"color_mode", "planes", color_mode_items, 1, RENDER_NOTE, 8, "Color Mode"},
      {"display_mode", "displaymode", display_items, 1, RENDER_NOTE, 0, "Display"},
      {"exr_codec", "quality", exr_codec_items, 1, RENDER_NOTE, 0, "Codec"},
      {"field_order", "mode", field_order_items, 1, RENDER_NOTE, 0, "Field Order"},
      {"file_format", "imtype", file_format_items, 0, RENDER_NOTE, 0, "File Format"},
      {"octree_resolution", "ocres", octree_items, 0, RENDER_NOTE, 64, "Octree resolution"},
      {"pixel_filter", "filtertype", filter_items, 0, RENDER_NOTE, 0, "Pixel Filter"},
      {"raytrace_structure", "raytrace_structure", raytrace_items, 0, RENDER_NOTE, 0,
       "Raytrace Acceleration Structure"},
      {"sequencer_gl_preview", "seq_prev_type", gl_items, 0, 0, 1, "Sequencer Preview Shading"},
      {"sequencer_gl_render", "seq_rend_type", gl_items, 0, 0, 1, "Sequencer Preview Shading"},
      {"threads_mode", "mode", threads_mode_items, 1, RENDER_NOTE, 0, "Threads Mode"},
  };
  rna_def_field_enum_rows(srna, ROWS(enums));
}

static void rna_def_render_flags(StructRNA *srna)
{
  // One row per switch that is a single bit of a RenderData field. Several rows share a field, so
  // a new row needs a bit that fits that field's other users, including the enums stored in
  // "mode".
  const struct {
    const char *identifier, *field;
    // A negative row reads as true while its bit is clear. With "mode" at 0, use_overwrite is on,
    // and setting the bit 0x400000 turns it off.
    int bit, negative;
    // The getter defaults to null, so a row without a seventh value reads its bit directly.
    const char *ui_name, *get = nullptr;
  } flags[] = {
      {"backbuf", "bufflag", 0x1, 0, "Back Buffer"},
      {"cineon_log", "subimtype", 0x8, 0, "Log"},
      {"crop_to_border", "mode", 0x800, 0, "Crop to Border"},
      {"edge", "mode", R_EDGE, 0, "Edge"},
      {"exr_half", "subimtype", 0x1, 0, "Half"},
      {"exr_preview", "subimtype", 0x4, 0, "Preview"},
      {"exr_zbuf", "subimtype", 0x2, 0, "Zbuf"},
      {"fields", "mode", R_FIELDS, 0, "Fields"},
      {"fields_still", "mode", 0x80, 0, "Fields Still"},
      {"free_image_textures", "scemode", 0x100, 0, "Free Image Textures"},
      {"free_unused_nodes", "scemode", 0x100, 0, "Free Unused Nodes"},
      {"full_sample", "scemode", R_FULL_SAMPLE, 0, "Full Sample",
       "rna_RenderSettings_full_sample_get"},
      {"motion_blur", "mode", 0x4000, 0, "Motion Blur"},
      {"render_antialiasing", "mode", R_OSA, 0, "Anti-Aliasing"},
      {"render_stamp", "stamp", 0x40, 0, "Render Stamp"},
      {"save_buffers", "scemode", R_EXR_TILE_FILE, 0, "Save Buffers",
       "rna_RenderSettings_save_buffers_get"},
      {"single_layer", "scemode", R_SINGLE_LAYER, 0, "Single Layer"},
      {"stamp_camera", "stamp", 0x8, 0, "Stamp Camera"},
      {"stamp_date", "stamp", 0x4, 0, "Stamp Date"},
      {"stamp_filename", "stamp", 0x100, 0, "Stamp Filename"},
      {"stamp_frame", "stamp", 0x2, 0, "Stamp Frame"},
      {"stamp_marker", "stamp", 0x80, 0, "Stamp Marker"},
      {"stamp_note", "stamp", 0x20, 0, "Stamp Note"},
      {"stamp_render_time", "stamp", 0x400, 0, "Stamp Render Time"},
      {"stamp_scene", "stamp", 0x10, 0, "Stamp Scene"},
      {"stamp_sequencer_strip", "stamp", 0x200, 0, "Stamp Sequence Strip"},
      {"stamp_time", "stamp", 0x1, 0, "Stamp Time"},
      {"tiff_bit", "subimtype", 0x10, 0, "16 Bit"},
      {"use_border", "mode", R_BORDER, 0, "Border"},
      {"use_compositing", "scemode", R_DOCOMP, 0, "Compositing"},
      {"use_envmaps", "mode", R_ENVMAP, 0, "Environment Maps"},
      {"use_file_extension", "scemode", R_EXTENSION, 0, "File Extensions"},
      {"use_instances", "raytrace_options", 0x2, 0, "Use Instances"},
      {"use_local_coords", "raytrace_options", 0x1, 0, "Use Local Coords"},
      {"use_overwrite", "mode", 0x400000, 1, "Overwrite"},
      {"use_placeholder", "mode", 0x800000, 0, "Placeholders"},
      {"use_radiosity", "mode", 0x100, 0, "Radiosity"},
      {"use_raytracing", "mode", R_RAYTRACE, 0, "Raytracing"},
      {"use_sequencer", "scemode", R_DOSEQ, 0, "Sequencer"},
      {"use_shadows", "mode", R_SHADOW, 0, "Shadows"},
      {"use_sss", "mode", R_SSS, 0, "Subsurface Scattering"},
      {"use_textures", "scemode", 0x2000, 1, "Textures"},
  };
  for (const auto &f : flags) {
    PropertyRNA *prop = RNA_def_property(srna, f.identifier, PROP_BOOLEAN, PROP_NONE);
    if (f.negative) {
      RNA_def_property_boolean_negative_sdna(prop, nullptr, f.field, f.bit);
    }
    else {
      RNA_def_property_boolean_sdna(prop, nullptr, f.field, f.bit);
    }
    // Only reading is replaced, for full_sample and save_buffers. Writing still goes to the bit
    // bound above, which is how a stored value survives while a border hides it.
    if (f.get) {
      RNA_def_property_boolean_funcs(prop, f.get, nullptr);
    }
    RNA_def_property_ui_text_set(prop, f.ui_name, "");
    RNA_def_property_update(prop, RENDER_NOTE, nullptr);
  }

  // These settings are passed on with neither an update function nor a notifier, unlike the flags
  // above and the value rows in rna_def_render_values.
  static const SettingRow unnoted[] = {
      {'b', "bake_active", "bake_flag", 0, 0, 0, 0x4, "Selected to Active"},
      {'b', "bake_clear", "bake_flag", 0, 0, 0, 0x1, "Clear"},
      {'b', "bake_enable_aa", "bake_flag", 0, 0, 0, 0x2, "Anti-Aliasing"},
      {'b', "bake_normalized", "bake_flag", 0, 0, 0, 0x8, "Normalized"},
      {'f', "bake_bias", "bake_biasdist", PROP_NONE, 0, 1000, 0, "Bias"},
      {'f', "bake_distance", "bake_maxdist", PROP_NONE, 0, 1000, 0, "Distance"},
      {'i', "bake_margin", "bake_filter", PROP_NONE, 0, 32, 0, "Margin"},
      {'b', "simplify_triangulate", "simplify_flag", 0, 0, 0, 0x1, "Simplify Triangulate"},
      {'b', "use_sequencer_gl_preview", "seq_flag", 0, 0, 0, 0x1, "Sequencer OpenGL"},
      {'b', "use_sequencer_gl_render", "seq_flag", 0, 0, 0, 0x2, "Sequencer OpenGL"},
  };
  rna_def_field_rows(srna, ROWS(unnoted), nullptr);

  // Every row here triggers rna_RenderSettings_simplify_update, since a change alters the geometry
  // of objects already evaluated. Where a row goes on after the name, the extra numbers give a
  // narrower range for the interface: subdivision may be stored up to 32767, but the interface
  // offers 0 to 6.
  static const SettingRow simplify[] = {
      {'b', "use_simplify", "mode", 0, 0, 0, R_SIMPLIFY, "Use Simplify"},
      {'f', "simplify_ao_sss", "simplify_aosss", PROP_FACTOR, 0, 1, 0, "Simplify AO and SSS"},
      {'f', "simplify_child_particles", "simplify_particles", PROP_FACTOR, 0, 1, 0,
       "Simplify Child Particles"},
      {'i', "simplify_shadow_samples", "simplify_shadowsamples", PROP_UNSIGNED, 0, 32767, 0,
       "Simplify Shadow Samples", 1, 16, 1, 0},
      {'i', "simplify_subdivision", "simplify_subsurf", PROP_UNSIGNED, 0, 32767, 0,
       "Simplify Subdivision", 0, 6, 1, 0},
  };
  rna_def_field_rows(srna, ROWS(simplify), "rna_RenderSettings_simplify_update");
}

static void rna_def_render_values(StructRNA *srna)
{
  // Plain numbers that need no getter or setter. The border edges are fractions from 0 to 1 rather
  // than pixels, so they do not change with the resolution.
  static const SettingRow rows[] = {
      {'f', "border_max_x", "border.xmax", PROP_NONE, 0, 1, 0, "Border Maximum X"},
      {'f', "border_max_y", "border.ymax", PROP_NONE, 0, 1, 0, "Border Maximum Y"},
      {'f', "border_min_x", "border.xmin", PROP_NONE, 0, 1, 0, "Border Minimum X"},
      {'f', "border_min_y", "border.ymin", PROP_NONE, 0, 1, 0, "Border Minimum Y"},
      {'i', "cineon_black", "cineonblack", PROP_NONE, 0, 1024, 0, "B"},
      {'f', "cineon_gamma", "cineongamma", PROP_NONE, 0, 10, 0, "G"},
      {'i', "cineon_white", "cineonwhite", PROP_NONE, 0, 1024, 0, "W"},
      {'f', "dither_intensity", "dither_intensity", PROP_NONE, 0, 2, 0, "Dither Intensity"},
      {'i', "edge_threshold", "edgeint", PROP_NONE, 0, 255, 0, "Edge Threshold"},
      {'i', "file_quality", "quality", PROP_PERCENTAGE, 1, 100, 0, "Quality"},
      {'f', "filter_size", "gauss", PROP_NONE, 0.5, 1.5, 0, "Filter Size"},
      {'i', "motion_blur_samples", "mblur_samples", PROP_NONE, 1, 32, 0, "Motion Samples"},
      {'i', "parts_x", "xparts", PROP_NONE, 1, 512, 0, "Parts X"},
      {'i', "parts_y", "yparts", PROP_NONE, 1, 512, 0, "Parts Y"},
      {'f', "pixel_aspect_x", "xasp", PROP_NONE, 1, 200, 0, "Pixel Aspect X"},
      {'f', "pixel_aspect_y", "yasp", PROP_NONE, 1, 200, 0, "Pixel Aspect Y"},
      {'i', "resolution_percentage", "size", PROP_PERCENTAGE, 0, 32767, 0,
       "Resolution %", 1, 100, 10, 0},
      {'i', "resolution_x", "xsch", PROP_NONE, 4, 10000, 0, "Resolution X"},
      {'i', "resolution_y", "ysch", PROP_NONE, 4, 10000, 0, "Resolution Y"},
      {'i', "stamp_font_size", "stamp_font_id", PROP_NONE, 8, 64, 0, "Font Size"},
  };
  rna_def_field_rows(srna, ROWS(rows), nullptr, RENDER_NOTE);

  // The two frame rate values are defined outside the table because they must lose PF_ANIMATABLE,
  // for which a row has no column. This keeps the frame rate from being animated.
  PropertyRNA *prop = rna_def_field_int(srna, "fps", PROP_NONE, "frs_sec", 1, 120, "FPS", nullptr);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_update(prop, RENDER_NOTE, nullptr);
  prop = rna_def_field_float(srna, "fps_base", PROP_NONE, "frs_sec_base", 0.1f, 120, "FPS Base",
                             nullptr);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_update(prop, RENDER_NOTE, nullptr);

  // No field is bound here: the getter and setter supply the three channels from edgeR, edgeG and
  // edgeB.
  prop = RNA_def_property(srna, "edge_color", PROP_FLOAT, PROP_COLOR);
  RNA_def_property_array(prop, 3);
  RNA_def_property_float_funcs(prop, "rna_RenderSettings_edge_color_get",
                               "rna_RenderSettings_edge_color_set", nullptr);
  RNA_def_property_ui_range(prop, 0, 1, 1, 3);
  RNA_def_property_ui_text_set(prop, "Edge Color", "");
  RNA_def_property_update(prop, RENDER_NOTE, nullptr);

  static const char *const stamp_colors[] = {"stamp_background", "stamp_foreground"};
  for (const char *identifier : stamp_colors) {
    prop = RNA_def_property(srna, identifier, PROP_FLOAT, PROP_COLOR);
    // "stamp_" is six characters long, so index 6 is the first letter after it: 'b' in
    // "stamp_background" and 'f' in "stamp_foreground". Anything but 'b' is bound to fg_stamp, so
    // a further name in the list would need a different test.
    RNA_def_property_float_sdna(prop, nullptr,
                                identifier[6] == 'b' ? "bg_stamp" : "fg_stamp");
    RNA_def_property_array(prop, 4);
    RNA_def_property_range(prop, 0, 1);
    RNA_def_property_add_flag(prop, PF_RAW_ARRAY);
    RNA_def_property_ui_text_set(prop, identifier[6] == 'b' ? "Background" : "Text Color", "");
    RNA_def_property_update(prop, RENDER_NOTE, nullptr);
  }

  prop = RNA_def_property(srna, "threads", PROP_INT, PROP_NONE);
  RNA_def_property_int_sdna(prop, nullptr, "threads");
  RNA_def_property_range(prop, 1, 64);
  RNA_def_property_int_funcs(prop, "rna_RenderSettings_threads_get",
                             "rna_RenderSettings_threads_set", nullptr);
  RNA_def_property_ui_text_set(prop, "Threads",
                               "Number of CPU threads to use simultaneously while rendering (for "
                               "multi-core/CPU systems)");
  RNA_def_property_update(prop, RENDER_NOTE, nullptr);

  prop = RNA_def_property(srna, "active_layer_index", PROP_INT, PROP_NONE);
  RNA_def_property_int_sdna(prop, nullptr, "actlay");
  // Reading uses actlay directly, while writing goes through the clamping setter. The range is a
  // function and not a constant because it follows the number of layers.
  RNA_def_property_int_funcs(prop, nullptr, "rna_RenderSettings_active_layer_index_set",
                             "rna_RenderSettings_active_layer_index_range");
  RNA_def_property_ui_text_set(prop, "Active Layer Index", "Active index in render layer array");
  RNA_def_property_update(prop, RENDER_NOTE, nullptr);

  prop = RNA_def_property(srna, "output_path", PROP_STRING, PROP_DIRPATH);
  RNA_def_property_string_sdna(prop, nullptr, "pic");
  RNA_def_property_ui_text_set(prop, "Output Path",
                               "Directory/name to save animations, # characters defines the "
                               "position and length of frame numbers");
  RNA_def_property_update(prop, RENDER_NOTE, nullptr);

  prop = RNA_def_property(srna, "stamp_note_text", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "stamp_udata");
  RNA_def_property_ui_text_set(prop, "Stamp Note Text", "Custom text to appear in the stamp note");
  RNA_def_property_update(prop, RENDER_NOTE, nullptr);

  // Sends a material shading notifier in place of RENDER_NOTE, and its update function makes the
  // affected compositing nodes run again.
  prop = RNA_def_property(srna, "color_management", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, "color_mgt_flag", R_COLOR_MANAGEMENT);
  RNA_def_property_ui_text_set(prop, "Color Management",
                               "Use linear workflow - gamma corrected imaging pipeline");
  RNA_def_property_update(prop, NOTIFY_MATERIAL | NDATA_SHADING, "rna_RenderSettings_color_management_update");
}

static void rna_def_render_derived(StructRNA *srna)
{
  // A list with the built-in engine alone, for use at definition time. At run time
  // rna_RenderSettings_engine_itemf supplies the real items, in which the value 0 is again the
  // first engine.
  static const EnumPropertyItem engine_items[] = {
      {0, "QUORVIX_RENDER", 0, "Quorvix Render", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  PropertyRNA *prop = RNA_def_property(srna, "engine", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_items(prop, engine_items);
  RNA_def_property_enum_funcs(prop, "rna_RenderSettings_engine_get",
                              "rna_RenderSettings_engine_set", "rna_RenderSettings_engine_itemf");
  /* The item function needs no context: the engine list is program-wide. */
  RNA_def_property_add_flag(prop, PF_NEVER_NONE);
  RNA_def_property_ui_text_set(prop, "Engine", "Engine to use for rendering");
  RNA_def_property_update(prop, NOTIFY_WINDOW, nullptr);

  const struct {
    const char *identifier, *get, *ui_name;
  } readonly[] = {
      {"multiple_engines", "rna_RenderSettings_multiple_engines_get", "Multiple Engines"},
      {"use_game_engine", "rna_RenderSettings_use_game_engine_get", "Use Game Engine"},
      {"is_movie_format", "rna_RenderSettings_is_movie_format_get", "Movie Format"},
  };
  // These values are computed from other settings, so they have a getter but no setter or bound
  // field, and PF_EDITABLE is removed to match.
  for (const auto &r : readonly) {
    prop = RNA_def_property(srna, r.identifier, PROP_BOOLEAN, PROP_NONE);
    RNA_def_property_boolean_funcs(prop, r.get, nullptr);
    RNA_def_property_remove_flag(prop, PF_EDITABLE);
    RNA_def_property_ui_text_set(prop, r.ui_name, "");
  }

  // The getter and the length function work as a pair, and the missing setter makes the text
  // read-only: it changes only through file_format.
  prop = RNA_def_property(srna, "file_extension", PROP_STRING, PROP_NONE);
  RNA_def_property_string_funcs(prop, "rna_RenderSettings_file_extension_get",
                                "rna_RenderSettings_file_extension_length", nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Extension", "The file extension used for saving renders");

  prop = RNA_def_property(srna, "layers", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "layers", nullptr);
  RNA_def_property_struct_type(prop, "SceneRenderLayer");
  RNA_def_property_ui_text_set(prop, "Render Layers", "");

  MethodRNA *func = RNA_def_function(srna, "frame_path", "rna_RenderSettings_frame_path", 0);
  func->description = "Return the absolute path to the filename to be written for a given frame.";
  // The default INT_MIN is what rna_RenderSettings_frame_path takes as "use the current frame".
  // The limits at the end keep the interface to ±300000, while the full int range remains valid.
  PropertyRNA *parm = RNA_def_int_prop(func, "frame", INT_MIN, INT_MIN, INT_MAX, "",
                                       "Frame number to use, if unset the current frame will be "
                                       "used.",
                                       -300000, 300000);
  // The length 240 equals the size of the static buffer in rna_RenderSettings_frame_path, so the
  // two should change together.
  parm = RNA_def_string_file_path_prop(func, "name", "", 240, "File Name",
                                       "the resulting filename from the scenes render settings.");
  RNA_def_function_return(func, parm);
}

void RNA_def_render_settings(QuorvixRNA *root)
{
  // The struct is tied to RenderData before the helpers run, because they give field names without
  // a struct name and rely on this binding to resolve them.
  StructRNA *srna = RNA_def_struct(root, "RenderSettings", nullptr);
  RNA_def_struct_sdna(srna, "RenderData");
  RNA_def_struct_nested(root, srna, "Scene");
  RNA_def_struct_path_func(srna, "rna_RenderSettings_path");
  RNA_def_struct_ui_text_set(srna, "Render Data", "Rendering settings for a Scene datablock");

  rna_def_render_enums(srna);
  rna_def_render_flags(srna);
  rna_def_render_values(srna);
  rna_def_render_derived(srna);
}

#endif
