/* Grease-pencil data ("GreasePencil") with its layers, frames, strokes and stroke points. At
 * most one layer of a block is active. */
#include "notifier_codes.h"
#include "rna_define_fields.h"
#include "rna_internal.h"

#include <cfloat>

#ifdef RNA_RUNTIME

#include "gpencil_types.h"

// Clears the active bit on each layer of the owning block first and then sets it on this one if
// value is nonzero, which keeps at most one layer active. With layers A, B and C and B active,
// setting C clears B's bit and then sets C's. Setting a layer to 0 leaves the block with no active
// layer, because the loop has already cleared them all and nothing is set afterwards.
static void rna_GPencilLayer_active_set(PointerRNA *ptr, int value)
{
  bGPDlayer *layer = static_cast<bGPDlayer *>(ptr->data);
  ID *id = ptr->owner_id;
  // A layer reaches its siblings only through the owner, so the two-letter code at the start of
  // the ID name is tested before the ID is treated as a bGPdata. A null owner or another kind of
  // block skips the loop.
  if (id && id->name[0] == 'G' && id->name[1] == 'D') {
    bGPdata *gpd = reinterpret_cast<bGPdata *>(id);
    for (bGPDlayer *other = static_cast<bGPDlayer *>(gpd->layers.first); other;
         other = other->next) {
      // Only the active bit is masked out; hide, lock and the other settings share the same flag
      // word and must survive.
      other->flag &= ~GP_LAYER_ACTIVE;
    }
  }
  if (value) {
    layer->flag |= GP_LAYER_ACTIVE;
  }
}

// Returns 1 for an unlocked layer and 0 for a locked one, reading the lock straight from the
// layer's flag word.
static int rna_GPencilLayer_active_frame_editable(PointerRNA *ptr)
{
  return !(static_cast<bGPDlayer *>(ptr->data)->flag & GP_LAYER_LOCKED);
}

#else

// Shared by the property updates below, so an edit to a point, a layer or the block itself raises
// the same grease-pencil notification. The definitions are built only when RNA_RUNTIME is not
// defined, while the callbacks above exist only when it is; the two halves meet through callback
// names given as strings, which the compiler does not check, so a rename has to be made in both.
static constexpr int RNA_NOTE_GPENCIL = NOTIFY_SCREEN | NDATA_GREASE_PENCIL;

static void rna_def_gpencil_point(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "GPencilStrokePoint", nullptr);
  RNA_def_struct_sdna(srna, "bGPDspoint");
  RNA_def_struct_ui_text_set(srna, "Grease Pencil Stroke Point",
                             "Data point for freehand stroke curve");

  PropertyRNA *prop = RNA_def_property(srna, "co", PROP_FLOAT, PROP_XYZ);
  // The array of three is bound to the first component, so x must be followed directly by the
  // other two floats in bGPDspoint. Reordering or splitting those members would change what this
  // property reads and writes.
  RNA_def_property_float_sdna(prop, nullptr, "x");
  RNA_def_property_array(prop, 3);
  RNA_def_property_ui_text_set(prop, "Coordinates", "");
  RNA_def_property_update(prop, RNA_NOTE_GPENCIL, nullptr);

  prop = rna_def_field_float(srna, "pressure", PROP_NONE, "pressure", 0.0f, 1.0f, "Pressure",
                             nullptr);
  RNA_def_property_ui_text_set(prop, "Pressure", "Pressure of tablet at point when drawing it");
  RNA_def_property_update(prop, RNA_NOTE_GPENCIL, nullptr);
}

static void rna_def_gpencil_stroke(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "GPencilStroke", nullptr);
  RNA_def_struct_sdna(srna, "bGPDstroke");
  RNA_def_struct_ui_text_set(srna, "Grease Pencil Stroke",
                             "Freehand curve defining part of a sketch");

  PropertyRNA *prop = RNA_def_property(srna, "points", PROP_COLLECTION, PROP_NONE);
  // Points are a counted array: totpoints supplies the length and has to match the allocated
  // points. The strokes, frames and layers collections pass null for the count because they are
  // linked lists.
  RNA_def_property_collection_sdna(prop, nullptr, "points", "totpoints");
  RNA_def_property_struct_type(prop, "GPencilStrokePoint");
  RNA_def_property_ui_text_set(prop, "Stroke Points", "Stroke data points");
}

static void rna_def_gpencil_frame(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "GPencilFrame", nullptr);
  RNA_def_struct_sdna(srna, "bGPDframe");
  RNA_def_struct_ui_text_set(srna, "Grease Pencil Frame",
                             "Collection of related sketches on a particular frame");

  PropertyRNA *prop = RNA_def_property(srna, "strokes", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "strokes", nullptr);
  // The item type is given by name and must match the identifier passed to RNA_def_struct for
  // strokes, not the bGPDstroke storage name.
  RNA_def_property_struct_type(prop, "GPencilStroke");
  RNA_def_property_ui_text_set(prop, "Strokes", "Freehand curves defining the sketch on this frame");

  rna_def_field_int(srna, "frame_number", PROP_NONE, "framenum", 0, 300000, "Frame Number",
                    nullptr);
  // These masks belong to the frame's own flag word. Bit 0x1 means paint lock here but hide on a
  // layer, so the two sets must not be mixed.
  prop = rna_def_field_flag(srna, "paint_lock", "flag", 0x1, "Paint Lock", nullptr);
  RNA_def_property_ui_text_set(prop, "Paint Lock", "Frame is being edited (painted on)");
  rna_def_field_flag(srna, "selected", "flag", 0x2, "Selected", nullptr);
}

static void rna_def_gpencil_layer(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "GPencilLayer", nullptr);
  RNA_def_struct_sdna(srna, "bGPDlayer");
  RNA_def_struct_ui_text_set(srna, "Grease Pencil Layer", "Collection of related sketches");

  PropertyRNA *prop = RNA_def_property(srna, "info", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "info");
  RNA_def_property_ui_text_set(prop, "Info", "Layer name");
  // Makes the info string the name of the layer, so items of the layers collection can be
  // identified by it.
  RNA_def_struct_name_property(srna, prop);

  prop = RNA_def_property(srna, "frames", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "frames", nullptr);
  RNA_def_property_struct_type(prop, "GPencilFrame");
  RNA_def_property_ui_text_set(prop, "Frames", "Sketches for this layer on different frames");

  prop = rna_def_field_pointer(srna, "active_frame", "actframe", "GPencilFrame", "Active Frame");
  RNA_def_property_editable_func(prop, "rna_GPencilLayer_active_frame_editable");
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Active Frame", "Frame currently being displayed for this layer");

  prop = rna_def_field_flag(srna, "active", "flag", 0x4, "Active", nullptr);
  // The setter replaces a plain write of bit 0x4, which would leave the previously active layer
  // marked as well. No getter is needed, since reading the bit is enough.
  RNA_def_property_boolean_funcs(prop, nullptr, "rna_GPencilLayer_active_set");
  RNA_def_property_ui_text_set(prop, "Active", "Set active layer for editing");
  RNA_def_property_update(prop, RNA_NOTE_GPENCIL, nullptr);

  // Rows marked 'b' use the mask column and leave both limits at 0, while the 'f' row uses the
  // limits and leaves the mask at 0. The masks must stay distinct from each other and from 0x4,
  // which the active property above takes in the same word. Opacity is the fourth element of the
  // layer color and cannot go below 0.3; the color property further down exposes the first three
  // elements.
  const SettingRow flags[] = {
      {'b', "hide", "flag", PROP_NONE, 0, 0, 0x1, "Hide"},
      {'b', "locked", "flag", PROP_NONE, 0, 0, 0x2, "Locked"},
      {'b', "show_points", "flag", PROP_NONE, 0, 0, 0x8, "Show Points"},
      {'b', "use_onion_skinning", "flag", PROP_NONE, 0, 0, 0x10, "Use Onion Skinning"},
      {'b', "selected", "flag", PROP_NONE, 0, 0, 0x20, "Selected"},
      {'b', "frame_lock", "flag", PROP_NONE, 0, 0, 0x40, "Frame Locked"},
      {'f', "opacity", "color[3]", PROP_FACTOR, 0.3, 1, 0, "Opacity"},
  };
  rna_def_field_rows(srna, ROWS(flags), nullptr, RNA_NOTE_GPENCIL);

  const struct {
    const char *identifier, *field, *ui_name, *description;
    int max;
  } counts[] = {
      {"line_thickness", "thickness", "Thickness", "Thickness of strokes (in pixels)", 10},
      {"max_ghost_range", "gstep", "Max Ghost Range",
       "Maximum number of frames on either side of the active frame to show (0 = show the "
       "'first' available sketch on either side)",
       120},
  };
  for (const auto &c : counts) {
    // The minimum is derived from the maximum: thickness has max 10 and so gets the range 1 to 10,
    // while max_ghost_range has max 120 and gets 0 to 120, where 0 is a meaningful setting.
    // Changing the thickness limit in the table would therefore also drop its minimum to 0 unless
    // this test changes with it.
    prop = rna_def_field_int(srna, c.identifier, PROP_NONE, c.field, c.max == 10 ? 1 : 0, c.max,
                             c.ui_name, nullptr);
    RNA_def_property_ui_text_set(prop, c.ui_name, c.description);
    RNA_def_property_update(prop, RNA_NOTE_GPENCIL, nullptr);
  }

  prop = RNA_def_property(srna, "color", PROP_FLOAT, PROP_COLOR);
  RNA_def_property_float_sdna(prop, nullptr, "color");
  RNA_def_property_array(prop, 3);
  RNA_def_property_ui_range(prop, 0, 1, 1, 3);
  RNA_def_property_ui_text_set(prop, "Color", "Color for all strokes in this layer");
  RNA_def_property_update(prop, RNA_NOTE_GPENCIL, nullptr);
}

static void rna_def_gpencil_data(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "GreasePencil", "ID");
  RNA_def_struct_sdna(srna, "bGPdata");
  RNA_def_struct_flag(srna, SF_ID);
  RNA_def_struct_ui_text_set(srna, "Grease Pencil", "Freehand annotation sketchbook");

  PropertyRNA *prop = RNA_def_property(srna, "layers", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "layers", nullptr);
  RNA_def_property_struct_type(prop, "GPencilLayer");
  RNA_def_property_ui_text_set(prop, "Layers", "");

  // Values are bit combinations in the block's flag word: 16 is 0x10, 48 is 0x10 plus 0x20, and 80
  // is 0x10 plus 0x40, so surface and stroke both include the cursor bit and view is the absence
  // of all three. The last row ends the list by its null identifier, not by its value, since 0 is
  // also the value of VIEW.
  static const EnumPropertyItem draw_mode_items[] = {
      {16, "CURSOR", 0, "Cursor", "Draw stroke at the 3D cursor"},
      {0, "VIEW", 0, "View", "Stick stroke to the view "},
      {48, "SURFACE", 0, "Surface", "Stick stroke to surfaces"},
      {80, "STROKE", 0, "Stroke", "Stick stroke to other strokes"},
      {0, nullptr, 0, nullptr, nullptr},
  };
  prop = RNA_def_property(srna, "draw_mode", PROP_ENUM, PROP_NONE);
  // Bound as a bit flag because the mode shares its word with use_stroke_endpoints. The modes
  // occupy bits within 0x70 and the endpoint option is 0x80, so stroke mode with endpoints on is
  // stored as 80 + 128 = 208.
  RNA_def_property_enum_bitflag_sdna(prop, nullptr, "flag");
  RNA_def_property_enum_items(prop, draw_mode_items);
  RNA_def_property_ui_text_set(prop, "Draw Mode", "");
  RNA_def_property_update(prop, RNA_NOTE_GPENCIL, nullptr);

  prop = rna_def_field_flag(srna, "use_stroke_endpoints", "flag", 0x80, "Only Endpoints", nullptr);
  RNA_def_property_ui_text_set(prop, "Only Endpoints",
                               "Only use the first and last parts of the stroke for snapping");
  RNA_def_property_update(prop, RNA_NOTE_GPENCIL, nullptr);
}

// Registers the types from the innermost outwards, points first and the data block last, so each
// collection names an item type that is already defined.
void RNA_def_gpencil(QuorvixRNA *root)
{
  rna_def_gpencil_point(root);
  rna_def_gpencil_stroke(root);
  rna_def_gpencil_frame(root);
  rna_def_gpencil_layer(root);
  rna_def_gpencil_data(root);
}

#endif
