/* The tool settings of the painting and editing modes: the brush slots every painting mode
 * shares ("Paint"), sculpt ("Sculpt"), vertex and weight paint ("VertexPaint"), texture paint
 * ("ImagePaint"), and particle edit mode ("ParticleEdit") with its per-tool brushes
 * ("ParticleBrush"). */
#include "notifier_codes.h"
#include "rna_define_fields.h"
#include "rna_internal.h"

#include <cfloat>
#include <climits>
#include <initializer_list>

/* The full tool list; the item function also hands it out. */
static const EnumPropertyItem rna_particle_edit_tool_items[] = {
    {-1, "NONE", 0, "None", "Don't use any brush"},
    {0, "COMB", 0, "Comb", "Comb hairs"},
    {5, "SMOOTH", 0, "Smooth", "Smooth hairs"},
    {4, "ADD", 0, "Add", "Add hairs"},
    {2, "LENGTH", 0, "Length", "Make hairs longer or shorter"},
    {3, "PUFF", 0, "Puff", "Make hairs stand up"},
    {1, "CUT", 0, "Cut", "Cut hairs"},
    {6, "WEIGHT", 0, "Weight", "Weight hair particles"},
    {0, nullptr, 0, nullptr, nullptr},
};

#ifdef RNA_RUNTIME

#include "ED_particle.h"
#include "QKE_particle_edit.h"
#include "QKE_particle_system.h"
#include "RNA_notifier.h"
#include "rna_kernel_names.h"

#include "QKE_depsgraph.h"
#include "QKE_paint.h"
#include "QVI_string.h"

#include "brush_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"

#include <cstring>

/* ---- Brush slots ---- */

static Paint *rna_paint(PointerRNA *ptr)
{
  // The cast is unchecked. Sculpt, VertexPaint and ImagePaint name Paint as their base, so these
  // accessors are reached with their records too, and the Paint part has to stay at the start of
  // each.
  return static_cast<Paint *>(ptr->data);
}

static PointerRNA rna_Paint_brush_get(PointerRNA *ptr)
{
  return rna_pointer_derive_child(ptr, &RNA_Brush, QKE_paint_active_brush(rna_paint(ptr)));
}

static void rna_Paint_brush_set(PointerRNA *ptr, PointerRNA value)
{
  // A null value is handed on unchanged, so what an empty choice means is decided by
  // QKE_paint_select_brush.
  QKE_paint_select_brush(rna_paint(ptr), static_cast<Brush *>(value.data));
}

/* The name shown is the brush's name without its two-letter type code. */
static const char *rna_paint_active_brush_name(PointerRNA *ptr)
{
  const Brush *brush = QKE_paint_active_brush(rna_paint(ptr));
  return brush ? brush->id.name + 2 : "";
}

static void rna_Paint_active_brush_name_get(PointerRNA *ptr, char *value)
{
  // The 22 bytes are 21 characters and the terminator, in step with the limit of 21 in the length
  // callback and the maximum of 22 in rna_def_paint. Change the three together, or a buffer sized
  // from the length could be too small for this copy.
  QVI_str_copy_bounded(value, rna_paint_active_brush_name(ptr), 22);
}

static int rna_Paint_active_brush_name_length(PointerRNA *ptr)
{
  // Counting stops at 21: a name of 25 characters is reported as 21, just what the getter can copy
  // beside the terminator.
  return int(strnlen(rna_paint_active_brush_name(ptr), 21));
}

/* Only the brushes in the slots are candidates, not every brush of that name. */
static void rna_Paint_active_brush_name_set(PointerRNA *ptr, const char *value)
{
  Paint *paint = rna_paint(ptr);
  // The slot array is tested before it is indexed, so a Paint without one goes straight to the
  // refusal below.
  for (int i = 0; paint->brushes && i < paint->brush_count; i++) {
    Brush *brush = paint->brushes[i];
    // Slots may be empty and are skipped. The comparison starts after the type code, so a script
    // passes the name as the getter shows it, and the first match wins.
    if (brush && strcmp(brush->id.name + 2, value) == 0) {
      QKE_paint_select_brush(paint, brush);
      return;
    }
  }
  // Reached when no slot matches; the active brush is then unchanged.
  RNA_property_refuse("no brush slot holds a brush named \"%s\"", value);
}

static void rna_Paint_active_brush_index_set(PointerRNA *ptr, int value)
{
  Paint *paint = rna_paint(ptr);
  if (value < 0) {
    paint->active_brush_index = 0;
    return;
  }
  paint->active_brush_index = value < paint->brush_count - 1 ? value : paint->brush_count - 1;
}

// Gives the limits at run time: five brushes allow 0 to 4, while one brush or none gives 0 to 0,
// so the maximum never falls below the minimum.
static void rna_Paint_active_brush_index_range(PointerRNA *ptr, int *min, int *max)
{
  const Paint *paint = rna_paint(ptr);
  *min = 0;
  *max = paint->brush_count > 1 ? paint->brush_count - 1 : 0;
}

/* ---- Particle edit mode ---- */

static ParticleEditSettings *rna_particle_edit(PointerRNA *ptr)
{
  return static_cast<ParticleEditSettings *>(ptr->data);
}

static Object *rna_scene_active_object(Scene *scene)
{
  // basact is null when nothing is active in the scene. Callers take the null result to mean that
  // there is nothing to update.
  return scene && scene->basact ? scene->basact->object : nullptr;
}

/* The current particle-edit data of ob (none is made); null for a null scene or object. Its
 * system is null for the edit of a soft-body or cloth cache. */
static PTCacheEdit *rna_particle_edit_of(Scene *scene, Object *ob)
{
  return scene && ob ? PE_find_edit(scene, ob) : nullptr;
}

/* New display settings need new drawing paths. */
static void rna_particle_edit_update_paths(Main * /*main*/, Scene *scene, PointerRNA * /*ptr*/)
{
  // Goes by the scene's active object, not by the object field of the settings. Without edit data
  // there are no paths to drop.
  if (PTCacheEdit *edit = rna_particle_edit_of(scene, rna_scene_active_object(scene))) {
    QKE_particle_free_path_cache(edit->system, edit);
  }
}

static void rna_particle_edit_update_redraw(Main * /*main*/, Scene *scene, PointerRNA * /*ptr*/)
{
  // Tags the active object whether or not it has edit data, and leaves the cached paths alone,
  // unlike rna_particle_edit_update_paths.
  if (Object *ob = rna_scene_active_object(scene)) {
    DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
  }
}

/* The weight tool changes how the hair is drawn. */
static void rna_ParticleEdit_tool_set(PointerRNA *ptr, int value)
{
  ParticleEditSettings *pset = rna_particle_edit(ptr);
  // The old and the new tool are both tested, because leaving the weight tool changes the drawing
  // as much as picking it does. Going from COMB to WEIGHT tags the object and so does going back;
  // COMB to SMOOTH does not.
  if (pset->brushtype == PE_BRUSH_WEIGHT || value == PE_BRUSH_WEIGHT) {
    // A setter is given no scene, so the active object is found through the one kept in the
    // settings; the helper accepts a null scene.
    if (Object *ob = rna_scene_active_object(pset->scene)) {
      DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
      rna_notifier_add_global(NOTIFY_OBJECT | NDATA_PARTICLE, ob);
    }
  }
  // Stored last, since the test above still needs the previous tool.
  pset->brushtype = short(value);
}

// The full list without ADD and PUFF. The numbers have to equal those of
// rna_particle_edit_tool_items, because all the tool lists describe the same brushtype field.
static const EnumPropertyItem rna_particle_edit_hair_tool_items[] = {
    {-1, "NONE", 0, "None", "Don't use any brush"},
    {0, "COMB", 0, "Comb", "Comb hairs"},
    {5, "SMOOTH", 0, "Smooth", "Smooth hairs"},
    {2, "LENGTH", 0, "Length", "Make hairs longer or shorter"},
    {1, "CUT", 0, "Cut", "Cut hairs"},
    {6, "WEIGHT", 0, "Weight", "Weight hair particles"},
    {0, nullptr, 0, nullptr, nullptr},
};

// The shortest list, for edits without a particle system. SMOOTH is 5 here too, so a stored tool
// keeps its meaning when the list on offer changes.
static const EnumPropertyItem rna_particle_edit_cache_tool_items[] = {
    {-1, "NONE", 0, "None", ""},
    {0, "COMB", 0, "Comb", "Comb paths"},
    {5, "SMOOTH", 0, "Smooth", "Smooth paths"},
    {2, "LENGTH", 0, "Length", "Make paths longer or shorter"},
    {0, nullptr, 0, nullptr, nullptr},
};

/* Hair in global coordinates can neither grow new hairs nor be puffed. */
static EnumPropertyItem *rna_ParticleEdit_tool_itemf(bContext *C, PointerRNA * /*ptr*/, int *free)
{
  *free = 0;
  // Without a context the scene is null, the helpers pass that on as a null edit, and the cache
  // list is returned.
  Scene *scene = C ? CTX_get_scene(C) : nullptr;
  const PTCacheEdit *edit = rna_particle_edit_of(scene, rna_scene_active_object(scene));
  const EnumPropertyItem *items = rna_particle_edit_cache_tool_items;
  // There are three outcomes: no edit, or the edit of a physics cache, keeps the cache list; hair
  // in global coordinates gets the hair list; other hair gets the full one.
  if (edit && edit->system) {
    items = (edit->system->flag & PSYS_GLOBAL_HAIR) ? rna_particle_edit_hair_tool_items
                                                 : rna_particle_edit_tool_items;
  }
  // The lists are static and the free flag is 0, so the caller must neither free nor change what
  // it receives. The cast merely fits the callback's return type.
  return const_cast<EnumPropertyItem *>(items);
}

static int rna_ParticleEdit_editable_get(PointerRNA *ptr)
{
  const ParticleEditSettings *pset = rna_particle_edit(ptr);
  // Looks up the edit of the object named in the settings, where the update callbacks use the
  // scene's active object.
  return pset->object && rna_particle_edit_of(pset->scene, pset->object) != nullptr;
}

static int rna_ParticleEdit_hair_get(PointerRNA *ptr)
{
  const ParticleEditSettings *pset = rna_particle_edit(ptr);
  const PTCacheEdit *edit = rna_particle_edit_of(pset->scene, pset->object);
  // An edit of a soft-body or cloth cache has no system, so it reads as editable but not as hair.
  // A missing scene or object gives a null edit and reads as false.
  return edit && edit->system;
}

static PointerRNA rna_ParticleEdit_brush_get(PointerRNA *ptr)
{
  ParticleEditSettings *pset = rna_particle_edit(ptr);
  // NONE is stored as -1 and has no brush. The test keeps it, and any number past the last tool,
  // from being used as an index.
  if (pset->brushtype < 0 || pset->brushtype >= PE_TOT_BRUSH) {
    return PointerRNA_NULL;
  }
  // Points at the tool's own element in the settings, not at a copy. Changes made through it stay
  // with that tool and are there again when the tool is next chosen.
  return rna_pointer_derive_child(ptr, &RNA_ParticleBrush, &pset->brush[pset->brushtype]);
}

static PointerRNA rna_ParticleBrush_curve_get(PointerRNA * /*ptr*/)
{
  return PointerRNA_NULL;
}

#else

// Shared by the index, the name and the brush pointer, which are three ways to change the same
// selection.
static const int NOTE_BRUSH = int(NOTIFY_BRUSH | NOTIFY_ACTION_EDITED);

static void rna_def_paint(QuorvixRNA *root)
{
  StructRNA *srna = rna_def_schema_struct(root, "Paint", nullptr, "Paint", "Paint", "");

  // INT_MAX is just the fixed limit; the range callback named below replaces it with one that
  // follows the number of slots.
  PropertyRNA *prop = rna_def_field_int(srna, "active_brush_index", PROP_NONE, "active_brush_index",
                                        0, INT_MAX, "active_brush_index", nullptr);
  RNA_def_property_int_funcs(prop, nullptr, "rna_Paint_active_brush_index_set",
                             "rna_Paint_active_brush_index_range");
  RNA_def_property_update(prop, NOTE_BRUSH, nullptr);

  prop = RNA_def_property(srna, "active_brush_name", PROP_STRING, PROP_NONE);
  RNA_def_property_string_funcs(prop, "rna_Paint_active_brush_name_get",
                                "rna_Paint_active_brush_name_length",
                                "rna_Paint_active_brush_name_set");
  RNA_def_property_string_maxlength(prop, 22);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_ui_text_set(prop, "Active Brush Name", "");
  RNA_def_property_update(prop, NOTE_BRUSH, nullptr);

  // No field is bound here, so the two callbacks do all the reading and writing.
  prop = rna_def_field_pointer(srna, "brush", nullptr, "Brush", "Brush");
  RNA_def_property_pointer_funcs(prop, "rna_Paint_brush_get", "rna_Paint_brush_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_remove_flag(prop, PF_ANIMATABLE);
  RNA_def_property_update(prop, NOTE_BRUSH, nullptr);

  prop = RNA_def_property(srna, "brushes", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_struct_type(prop, "Brush");
  // An array whose length is in brush_count, not a linked list. Both fields have to be kept in
  // step, as the name setter also walks the array by that count.
  RNA_def_property_collection_sdna(prop, nullptr, "brushes", "brush_count");
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Brushes", "");

  rna_def_field_flag(srna, "fast_navigate", "flags", 0x2, "Fast Navigate", nullptr);
  rna_def_field_flag(srna, "show_brush", "flags", 0x1, "Show Brush", nullptr);
}

/* Sculpt and vertex paint: brush slots and switches only. */
static void rna_def_paint_switches(QuorvixRNA *root)
{
  // Each lock bit is the same axis's symmetry bit moved up six places: 0x1 becomes 0x40 for X, 0x2
  // becomes 0x80 for Y and 0x4 becomes 0x100 for Z.
  static const SettingRow sculpt[] = {
      {'b', "lock_x", "flags", PROP_NONE, 0, 0, 0x40, "Lock X"},
      {'b', "lock_y", "flags", PROP_NONE, 0, 0, 0x80, "Lock Y"},
      {'b', "lock_z", "flags", PROP_NONE, 0, 0, 0x100, "Lock Z"},
      {'b', "symmetry_x", "flags", PROP_NONE, 0, 0, 0x1, "Symmetry X"},
      {'b', "symmetry_y", "flags", PROP_NONE, 0, 0, 0x2, "Symmetry Y"},
      {'b', "symmetry_z", "flags", PROP_NONE, 0, 0, 0x4, "Symmetry Z"},
  };
  static const SettingRow vertex_paint[] = {
      {'b', "all_faces", "flag", PROP_NONE, 0, 0, 0x2, "All Faces"},
      {'b', "normals", "flag", PROP_NONE, 0, 0, 0x8, "Normals"},
      {'b', "spray", "flag", PROP_NONE, 0, 0, 0x10, "Spray"},
  };
  // ROWS fills two members at once, the pointer to the rows and their count, so it has to stay
  // last in an entry. The script name and the record name can differ: VertexPaint is stored as
  // VPaint.
  const struct {
    const char *identifier, *sdna, *ui_name, *description;
    const SettingRow *rows;
    int count;
  } modes[] = {
      {"Sculpt", "Sculpt", "Sculpt", "", ROWS(sculpt)},
      {"VertexPaint", "VPaint", "Vertex Paint", "Properties of vertex and weight paint mode",
       ROWS(vertex_paint)},
  };
  for (const auto &m : modes) {
    // With Paint as the base, both structs get the brush properties defined there, and the rows
    // add just what is particular to the mode.
    StructRNA *srna =
        rna_def_schema_struct(root, m.identifier, "Paint", m.sdna, m.ui_name, m.description);
    rna_def_field_rows(srna, m.rows, m.count, nullptr);
  }
}

static void rna_def_image_paint(QuorvixRNA *root)
{
  StructRNA *srna =
      rna_def_schema_struct(root, "ImagePaint", "Paint", "ImagePaintSettings", "Image Paint",
                            "Properties of image and texture painting mode");

  // show_brush also exists on the base, over bit 0x1 of flags; for ImagePaint it is bit 0x4 of
  // flag.
  static const SettingRow rows[] = {
      {'b', "invert_stencil", "flag", PROP_NONE, 0, 0, 0x200, "Invert"},
      {'b', "show_brush", "flag", PROP_NONE, 0, 0, 0x4, "Show Brush"},
      {'b', "show_brush_draw", "flag", PROP_NONE, 0, 0, 0x2, "Show Brush Draw"},
      {'b', "use_clone_layer", "flag", PROP_NONE, 0, 0, 0x80, "Clone Layer"},
      {'b', "use_stencil_layer", "flag", PROP_NONE, 0, 0, 0x100, "Stencil Layer"},
  };
  rna_def_field_rows(srna, ROWS(rows), nullptr);

  /* These bits switch features off. */
  const struct {
    const char *identifier, *ui_name;
    int bit;
  } negated[] = {
      {"use_backface_cull", "Cull", 0x20},
      {"use_normal_falloff", "Normal", 0x40},
      {"use_occlude", "Occlude", 0x10},
      {"use_projection", "Project Paint", 0x8},
  };
  // With flag at 0x30, use_backface_cull and use_occlude read false while use_normal_falloff and
  // use_projection read true; setting one to true clears its bit. The bits share flag with the
  // rows above, so a new one must be unused in both tables.
  for (const auto &n : negated) {
    PropertyRNA *prop = RNA_def_property(srna, n.identifier, PROP_BOOLEAN, PROP_NONE);
    RNA_def_property_boolean_negative_sdna(prop, nullptr, "flag", n.bit);
    RNA_def_property_ui_text_set(prop, n.ui_name, "");
  }

  PropertyRNA *prop = rna_def_field_int(srna, "normal_angle", PROP_UNSIGNED, "normal_angle", 0, 90,
                                        "Angle", nullptr);
  RNA_def_property_ui_text_set(prop, "Angle",
                               "Paint most on faces pointing towards the view according to this "
                               "angle");
  prop = rna_def_field_int(srna, "seam_bleed", PROP_UNSIGNED, "seam_bleed", 0, 32767, "Bleed",
                           nullptr);
  // The 8 bounds the slider alone; a typed value may go up to 32767.
  RNA_def_property_ui_range(prop, 0, 8, 1, 0);
  RNA_def_property_ui_text_set(prop, "Bleed",
                               "Extend paint beyond the faces UVs to reduce seams (in pixels, "
                               "slower)");
  prop = rna_def_field_int(srna, "screen_grab_size", PROP_NONE, "screen_grab_size", 512, 16384,
                           "screen_grab_size", nullptr);
  // Turns the property into a pair, with the limits of 512 and 16384 holding for each number.
  RNA_def_property_array(prop, 2);
}

// Callback names are strings because the functions exist in the runtime half alone. EDIT_PATHS
// drops cached drawing paths, while EDIT_REDRAW tags the active object for recalculation.
static const char *const EDIT_PATHS = "rna_particle_edit_update_paths";
static const char *const EDIT_REDRAW = "rna_particle_edit_update_redraw";
static const int NOTE_EDIT = int(NOTIFY_OBJECT | NDATA_DRAW);

static const EnumPropertyItem particle_edit_select_items[] = {
    {1, "PATH", 0, "Path", ""},
    {2, "POINT", 0, "Point", ""},
    {4, "TIP", 0, "Tip", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static const EnumPropertyItem particle_edit_type_items[] = {
    {0, "PARTICLES", 0, "Particles", ""},
    {1, "SOFT_BODY", 0, "Soft body", ""},
    {2, "CLOTH", 0, "Cloth", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static void rna_def_particle_edit(QuorvixRNA *root)
{
  StructRNA *srna = rna_def_schema_struct(root, "ParticleEdit", nullptr, "ParticleEditSettings",
                                          "Particle Edit", "Properties of particle editing mode");

  // Switches leave both limits at 0 and carry a bit; numbers carry limits and a bit of 0. The
  // values after the label are the range and step offered in the interface: add_keys accepts 2 to
  // 32767 but its slider runs from 2 to 20.
  static const SettingRow plain[] = {
      {'b', "add_interpolate", "flag", PROP_NONE, 0, 0, 0x8, "Interpolate"},
      {'i', "add_keys", "totaddkey", PROP_NONE, 2, 32767, 0, "Keys", 2, 20, 1, 0},
      {'b', "auto_velocity", "flag", PROP_NONE, 0, 0, 0x100, "Auto Velocity"},
      {'b', "emitter_deflect", "flag", PROP_NONE, 0, 0, 0x4, "Deflect Emitter"},
      {'f', "emitter_distance", "emitterdist", PROP_UNSIGNED, 0, FLT_MAX, 0, "Emitter Distance", 0,
       10, 10},
      {'b', "keep_lengths", "flag", PROP_NONE, 0, 0, 0x1, "Keep Lengths"},
      {'b', "keep_root", "flag", PROP_NONE, 0, 0, 0x2, "Keep Root"},
  };
  rna_def_field_rows(srna, ROWS(plain), nullptr);
  // These settings go into the cached paths themselves, so a plain redraw would still show the old
  // ones.
  static const SettingRow paths[] = {
      {'b', "draw_particles", "flag", PROP_NONE, 0, 0, 0x10, "Draw Particles"},
      {'i', "draw_step", "draw_step", PROP_NONE, 2, 10, 0, "Steps"},
  };
  rna_def_field_rows(srna, ROWS(paths), EDIT_PATHS, NOTE_EDIT);
  static const SettingRow redraw[] = {
      {'i', "fade_frames", "fade_frames", PROP_NONE, 2, 100, 0, "Frames"},
      {'b', "fade_time", "flag", PROP_NONE, 0, 0, 0x80, "Fade Time"},
  };
  rna_def_field_rows(srna, ROWS(redraw), EDIT_REDRAW, NOTE_EDIT);

  PropertyRNA *prop = rna_def_field_enum(srna, "selection_mode", "selectmode",
                                         particle_edit_select_items, "Selection Mode", nullptr);
  // The items are 1, 2 and 4, so 0 names none of them; the default is set to PATH explicitly.
  RNA_def_property_enum_default(prop, 1);
  RNA_def_property_update(prop, NOTE_EDIT, EDIT_REDRAW);
  prop = rna_def_field_enum(srna, "type", "edittype", particle_edit_type_items, "Type", nullptr);
  RNA_def_property_update(prop, NOTE_EDIT, EDIT_PATHS);

  // The complete list is bound here, so each tool that can be stored has a name, and the item
  // callback narrows what is offered. No update is set: the setter itself tags the object and
  // notifies when the weight tool is involved.
  prop =
      rna_def_field_enum(srna, "tool", "brushtype", rna_particle_edit_tool_items, "Tool", nullptr);
  RNA_def_property_enum_funcs(prop, nullptr, "rna_ParticleEdit_tool_set",
                              "rna_ParticleEdit_tool_itemf");

  prop = rna_def_field_pointer(srna, "brush", nullptr, "ParticleBrush", "Brush");
  RNA_def_property_pointer_funcs(prop, "rna_ParticleEdit_brush_get", nullptr, nullptr);
  // The pointer cannot be assigned, but the brush it leads to can be edited; choosing another tool
  // is what changes it.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  prop = rna_def_field_pointer(srna, "object", "object", "Object", "Object");
  RNA_def_property_remove_flag(prop, PF_EDITABLE);

  // These are worked out on each read with no field behind them, hence a getter, no setter and
  // PF_EDITABLE removed.
  const struct {
    const char *identifier, *ui_name, *get;
  } computed[] = {
      {"editable", "Editable", "rna_ParticleEdit_editable_get"},
      {"hair", "Hair", "rna_ParticleEdit_hair_get"},
  };
  for (const auto &c : computed) {
    prop = RNA_def_property(srna, c.identifier, PROP_BOOLEAN, PROP_NONE);
    RNA_def_property_boolean_funcs(prop, c.get, nullptr);
    RNA_def_property_remove_flag(prop, PF_EDITABLE);
    RNA_def_property_ui_text_set(prop, c.ui_name, "");
  }
}

static const EnumPropertyItem particle_brush_length_items[] = {
    {0, "GROW", 0, "Grow", ""},
    {1, "SHRINK", 0, "Shrink", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static const EnumPropertyItem particle_brush_puff_items[] = {
    {0, "ADD", 0, "Add", ""},
    {1, "SUB", 0, "Sub", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

static void rna_def_particle_brush(QuorvixRNA *root)
{
  StructRNA *srna = rna_def_schema_struct(root, "ParticleBrush", nullptr, "ParticleBrushData",
                                          "Particle Brush", "Particle editing brush");

  // The limits before the label bind, the ones after it shape the slider: size accepts up to 32767
  // but the slider ends at 100. strength starts at 0.001, so 0 is outside its range.
  static const SettingRow rows[] = {
      {'i', "count", "count", PROP_NONE, 1, 1000, 0, "Count", 1, 100, 1, 0},
      {'i', "size", "size", PROP_NONE, 1, 32767, 0, "Size", 1, 100, 1, 0},
      {'i', "steps", "step", PROP_NONE, 1, 32767, 0, "Steps", 1, 50, 1, 0},
      {'f', "strength", "strength", PROP_NONE, 0.001, 1, 0, "Strength"},
      {'b', "use_puff_volume", "flag", PROP_NONE, 0, 0, 0x1, "Puff Volume"},
  };
  rna_def_field_rows(srna, ROWS(rows), nullptr);

  /* Two views of the one invert field, by tool. */
  rna_def_field_enum(srna, "length_mode", "invert", particle_brush_length_items, "Length Mode",
                     nullptr);
  // The numbers line up across the two lists: setting length_mode to SHRINK stores 1, and
  // puff_mode of the same brush then reads SUB.
  rna_def_field_enum(srna, "puff_mode", "invert", particle_brush_puff_items, "Puff Mode", nullptr);

  PropertyRNA *prop = rna_def_field_pointer(srna, "curve", nullptr, "CurveMapping", "Curve");
  RNA_def_property_pointer_funcs(prop, "rna_ParticleBrush_curve_get", nullptr, nullptr);
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
}

// rna_def_paint runs first because Sculpt, VertexPaint and ImagePaint name Paint as their base.
// ParticleEdit refers to ParticleBrush just by name, so it can be defined before it.
void RNA_def_sculpt_paint(QuorvixRNA *root)
{
  rna_def_paint(root);
  rna_def_paint_switches(root);
  rna_def_image_paint(root);
  rna_def_particle_edit(root);
  rna_def_particle_brush(root);
}

#endif
