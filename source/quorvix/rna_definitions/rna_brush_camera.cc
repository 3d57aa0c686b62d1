/* Brush data blocks ("Brush") and camera data blocks ("Camera"), whose field of view is
 * computed from the lens. */
#include "notifier_codes.h"
#include "rna_internal.h"

#include "brush_types.h"
#include "camera_types.h"

#include <cfloat>

#ifdef RNA_RUNTIME

#include "RNA_notifier.h"

#include "QVI_math_transform.h"

// Describes brush and camera data blocks as RNA structs and supplies the callbacks their
// properties name by string. Brush edits end in the callback here, which broadcasts an "edited"
// notification for the owning data block, so it works even when the pointer's data is a nested
// part of the brush. Some brush properties add a notifier code of their own, for image editors or
// textures. Camera properties that report changes use a notifier code alone, without a callback.
// The camera's angle has no storage: its two accessors convert to and from the lens field.
static void rna_brush_notify(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  rna_notifier_add_global(NOTIFY_BRUSH | NOTIFY_ACTION_EDITED, ptr->owner_id);
}

// Derives the angle from the lens on every read, so it follows any change of the lens without
// being updated itself.
static float rna_camera_angle_read(PointerRNA *ptr)
{
  return QVI_lens_to_angle(static_cast<Camera *>(ptr->data)->lens);
}

// Overwrites the lens, the only value stored. Angle and lens are two views of one field, so
// whichever is written last determines both.
static void rna_camera_angle_write(PointerRNA *ptr, float value)
{
  static_cast<Camera *>(ptr->data)->lens = QVI_angle_to_lens(value);
}

#else

#include "rna_define_fields.h"

// Must match the name of the runtime function exactly, since the link is made through this string
// and not through a C++ reference.
static const char *const brush_update = "rna_brush_notify";

static void rna_def_brush(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Brush", "ID");
  RNA_def_struct_sdna(srna, "Brush");
  RNA_def_struct_ui_text_set(srna, "Brush",
                             "Brush datablock for storing brush settings for painting and "
                             "sculpting");
  RNA_def_struct_flag(srna, SF_ID | SF_COUNTS_USERS);

  static const EnumPropertyItem blend_items[] = {
      {0, "MIX", 0, "Mix", ""},
      {1, "ADD", 0, "Add", ""},
      {2, "SUB", 0, "Subtract", ""},
      {3, "MUL", 0, "Multiply", ""},
      {4, "LIGHTEN", 0, "Lighten", ""},
      {5, "DARKEN", 0, "Darken", ""},
      {6, "ERASE_ALPHA", 0, "Erase Alpha", ""},
      {7, "ADD_ALPHA", 0, "Add Alpha", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // The blend numbers are stored in the brush as they stand. The last argument of this helper is
  // the update callback.
  rna_def_field_enum(srna, "blend", "blend", blend_items, "Blending mode", brush_update);

  // The dotted path reaches into the clone struct embedded in the brush. The helper gets no
  // callback because the update call below sets the notifier code and the callback together; other
  // properties that need both follow the same pattern.
  PropertyRNA *prop = rna_def_field_float(srna, "clone_alpha", PROP_NONE, "clone.alpha", 0, 1,
                                          "Clone Alpha", nullptr);
  RNA_def_property_update(prop, NOTIFY_SPACE | NDATA_SPACE_IMAGE, brush_update);
  prop = rna_def_field_pointer(srna, "clone_image", "clone.image", "Image", "Clone Image");
  // PF_COUNTS_USERS makes the assignment count as a use of the image, so the brush's reference
  // takes part in its user count.
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_COUNTS_USERS);
  RNA_def_property_update(prop, NOTIFY_SPACE | NDATA_SPACE_IMAGE, brush_update);
  prop = rna_def_field_float(srna, "clone_offset", PROP_XYZ, "clone.offset", -FLT_MAX, FLT_MAX,
                             "Clone Offset", nullptr);
  // Two components only, although the subtype is XYZ: the offset lies in the image plane.
  RNA_def_property_array(prop, 2);
  // The value itself is practically unbounded; only the range offered in the interface is narrowed
  // to -1 to 1.
  RNA_def_property_ui_range(prop, -1, 1, 10, 3);
  RNA_def_property_update(prop, NOTIFY_SPACE | NDATA_SPACE_IMAGE, brush_update);

  prop = rna_def_field_pointer(srna, "curve", "curve", "CurveMapping", "Curve");
  // Declares that a brush's curve pointer is never empty. PF_EDITABLE is not added, unlike for the
  // image and texture pointers.
  RNA_def_property_add_flag(prop, PF_NEVER_NONE);
  RNA_def_property_update(prop, 0, brush_update);

  // These values are bits of the flag field and not consecutive numbers. 512 is 0x200, which no
  // row in the table below uses, and ADD is simply that bit being clear.
  static const EnumPropertyItem direction_items[] = {
      {0, "ADD", 0, "Add", ""},
      {512, "SUBTRACT", 0, "Subtract", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  prop = RNA_def_property(srna, "direction", PROP_ENUM, PROP_NONE);
  // The enum shares flag with the boolean rows and must touch only its own bit. With flag 0x201
  // the direction reads SUBTRACT and use_airbrush reads true; choosing ADD leaves 0x1.
  RNA_def_property_enum_bitflag_sdna(prop, nullptr, "flag");
  RNA_def_property_enum_items(prop, direction_items);
  RNA_def_property_ui_text_set(prop, "Direction", "");
  RNA_def_property_update(prop, 0, brush_update);

  static const EnumPropertyItem imagepaint_items[] = {
      {0, "DRAW", 0, "Draw", ""},
      {1, "SOFTEN", 0, "Soften", ""},
      {2, "SMEAR", 0, "Smear", ""},
      {3, "CLONE", 0, "Clone", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // No callback is passed here because the next call installs it along with the image space
  // notifier.
  prop = rna_def_field_enum(srna, "imagepaint_tool", "imagepaint_tool", imagepaint_items,
                            "Image Paint Tool", nullptr);
  RNA_def_property_update(prop, NOTIFY_SPACE | NDATA_SPACE_IMAGE, brush_update);
  static const EnumPropertyItem sculpt_items[] = {
      {1, "DRAW", 0, "Draw", ""},       {2, "SMOOTH", 0, "Smooth", ""},
      {3, "PINCH", 0, "Pinch", ""},     {4, "INFLATE", 0, "Inflate", ""},
      {5, "GRAB", 0, "Grab", ""},       {6, "LAYER", 0, "Layer", ""},
      {7, "FLATTEN", 0, "Flatten", ""}, {8, "CLAY", 0, "Clay", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  prop =
      rna_def_field_enum(srna, "sculpt_tool", "sculpt_tool", sculpt_items, "Sculpt Tool",
                         brush_update);
  // Sculpt tools are numbered from 1, so the default is set to DRAW explicitly; 0 would match no
  // item. The image and vertex paint tools start at 0 and need no such call.
  RNA_def_property_enum_default(prop, 1);
  static const EnumPropertyItem vertexpaint_items[] = {
      {0, "MIX", 0, "Mix", ""},         {1, "ADD", 0, "Add", ""},
      {2, "SUB", 0, "Subtract", ""},    {3, "MUL", 0, "Multiply", ""},
      {4, "BLUR", 0, "Blur", ""},       {5, "LIGHTEN", 0, "Lighten", ""},
      {6, "DARKEN", 0, "Darken", ""},   {0, nullptr, 0, nullptr, nullptr},
  };
  rna_def_field_enum(srna, "vertexpaint_tool", "vertexpaint_tool", vertexpaint_items,
                     "Vertex/Weight Paint Tool", brush_update);

  // Each row gives a kind letter, the RNA name, the record field, the subtype, the minimum, the
  // maximum, the bit mask and the label; trailing numbers, as on rate, give a separate interface
  // range. RNA and field names may differ: color is stored in rgb and strength in alpha. The
  // boolean rows all share flag, so a new one needs a bit that is free there, apart from 0x200
  // (direction) and 0x4000 (use_alpha) as well.
  static const SettingRow rows[] = {
      {'c', "color", "rgb", PROP_COLOR_GAMMA, 0, 1, 0, "Color"},
      {'f', "detail", "detail", PROP_NONE, 0.05, 1, 0, "Detail"},
      {'f', "jitter", "jitter", PROP_NONE, 0, 1, 0, "Jitter"},
      {'f', "rate", "rate", PROP_NONE, 0.0001, 10000, 0, "Rate", 0.01, 1, 1},
      {'i', "size", "size", PROP_NONE, 1, 200, 0, "Size"},
      {'f', "smooth_stroke_factor", "smooth_stroke_factor", PROP_NONE, 0.5, 0.99, 0,
       "Smooth Stroke Factor"},
      {'i', "smooth_stroke_radius", "smooth_stroke_radius", PROP_NONE, 10, 200, 0,
       "Smooth Stroke Radius"},
      {'f', "spacing", "spacing", PROP_NONE, 1, 100, 0, "Spacing"},
      {'f', "strength", "alpha", PROP_NONE, 0, 1, 0, "Strength"},
      {'b', "use_airbrush", "flag", 0, 0, 0, 0x1, "Airbrush"},
      {'b', "use_wrap", "flag", 0, 0, 0, 0x2, "Wrap"},
      {'b', "use_strength_pressure", "flag", 0, 0, 0, 0x4, "Strength Pressure"},
      {'b', "use_size_pressure", "flag", 0, 0, 0, 0x8, "Size Pressure"},
      {'b', "use_jitter_pressure", "flag", 0, 0, 0, 0x10, "Jitter Pressure"},
      {'b', "use_spacing_pressure", "flag", 0, 0, 0, 0x20, "Spacing Pressure"},
      {'b', "use_rake", "flag", 0, 0, 0, 0x80, "Rake"},
      {'b', "use_anchor", "flag", 0, 0, 0, 0x100, "Anchored"},
      {'b', "use_space", "flag", 0, 0, 0, 0x400, "Space"},
      {'b', "use_smooth_stroke", "flag", 0, 0, 0, 0x800, "Smooth Stroke"},
      {'b', "use_persistent", "flag", 0, 0, 0, 0x1000, "Persistent"},
      {'b', "use_accumulate", "flag", 0, 0, 0, 0x2000, "Accumulate"},
      {'b', "use_dynamic_subdiv", "flag", 0, 0, 0, 0x8000, "Unlimited clay"},
  };
  rna_def_field_rows(srna, ROWS(rows), brush_update);

  prop = RNA_def_property(srna, "use_alpha", PROP_BOOLEAN, PROP_NONE);
  // The stored bit has the opposite sense: use_alpha is true while 0x4000 is clear. A zeroed flag
  // therefore reads as alpha enabled, and setting the property to false sets the bit.
  RNA_def_property_boolean_negative_sdna(prop, nullptr, "flag", 0x4000);
  RNA_def_property_ui_text_set(prop, "Alpha", "When this is disabled, lock alpha while painting");
  RNA_def_property_update(prop, 0, brush_update);

  // Reaches through the embedded mtex to its texture, while texture_slot below exposes that same
  // mtex as a whole. Assigning a texture counts as a use of it.
  prop = rna_def_field_pointer(srna, "texture", "mtex.tex", "Texture", "Texture");
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_COUNTS_USERS);
  RNA_def_property_update(prop, NOTIFY_TEXTURE, brush_update);
  rna_def_field_pointer(srna, "texture_slot", "mtex", "BrushTextureSlot", "Texture Slot");
}

static void rna_def_camera(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Camera", "ID");
  RNA_def_struct_sdna(srna, "Camera");
  RNA_def_struct_ui_text_set(srna, "Camera", "Camera datablock for storing camera settings");
  RNA_def_struct_flag(srna, SF_ID | SF_COUNTS_USERS);

  PropertyRNA *prop = RNA_def_property(srna, "angle", PROP_FLOAT, PROP_ANGLE);
  // Both accessors are named because no field backs the angle. The last argument is null, so the
  // fixed range on the next line applies.
  RNA_def_property_float_funcs(prop, "rna_camera_angle_read", "rna_camera_angle_write", nullptr);
  // Writing the angle stores straight into lens, so this range, and not the lens row's 1 to 5000,
  // is what limits such a write.
  RNA_def_property_range(prop, 0.006405358, 3.0167491);
  RNA_def_property_ui_text_set(prop, "Angle", "Perspective Camera lens field of view in degrees");
  // No callback is needed; the notifier code alone announces the change.
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, nullptr);

  rna_def_field_pointer(srna, "animation_data", "adt", "AnimData", "Animation Data");
  prop = rna_def_field_pointer(srna, "dof_object", "dof_ob", "Object", "DOF Object");
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, nullptr);

  // Several RNA names differ from their fields, such as clip_end for clipend and dof_distance for
  // YF_dofdist, so a field rename belongs in the third column. The shift rows accept -10 to 10,
  // but the interface offers -2 to 2.
  static const SettingRow rows[] = {
      {'f', "clip_end", "clipend", PROP_NONE, 1, FLT_MAX, 0, "Clip End"},
      {'f', "clip_start", "clipsta", PROP_NONE, 0, FLT_MAX, 0, "Clip Start"},
      {'f', "dof_distance", "YF_dofdist", PROP_NONE, 0, 5000, 0, "DOF Distance"},
      {'f', "draw_size", "drawsize", PROP_NONE, 0.1, 1000, 0, "Draw Size", 0.01, 100, 1, 1},
      {'f', "lens", "lens", PROP_NONE, 1, 5000, 0, "Lens"},
      {'f', "ortho_scale", "ortho_scale", PROP_NONE, 0.01, 1000, 0, "Orthographic Scale"},
      {'b', "panorama", "flag", 0, 0, 0, 0x80, "Panorama"},
      {'f', "passepartout_alpha", "passepartalpha", PROP_FACTOR, 0, 1, 0,
       "Passepartout Alpha"},
      {'f', "shift_x", "shiftx", PROP_NONE, -10, 10, 0, "Shift X", -2, 2, 1},
      {'f', "shift_y", "shifty", PROP_NONE, -10, 10, 0, "Shift Y", -2, 2, 1},
      {'b', "show_limits", "flag", 0, 0, 0, 0x1, "Show Limits"},
      {'b', "show_mist", "flag", 0, 0, 0, 0x2, "Show Mist"},
      {'b', "show_name", "flag", 0, 0, 0, 0x10, "Show Name"},
      {'b', "show_passepartout", "flag", 0, 0, 0, 0x4, "Show Passepartout"},
      {'b', "show_title_safe", "flag", 0, 0, 0, 0x8, "Show Title Safe"},
  };
  // The null callback and the extra argument give every row the same notification as the angle.
  rna_def_field_rows(srna, ROWS(rows), nullptr, NOTIFY_OBJECT | NDATA_DRAW);

  // Again bits of a shared field: 32 is 0x20, which none of the boolean rows above uses.
  // MILLIMETERS means the bit is clear, so a zeroed flag reads as millimeters.
  static const EnumPropertyItem lens_unit_items[] = {
      {0, "MILLIMETERS", 0, "Millimeters", ""},
      {32, "DEGREES", 0, "Degrees", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  prop = RNA_def_property(srna, "lens_unit", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_bitflag_sdna(prop, nullptr, "flag");
  RNA_def_property_enum_items(prop, lens_unit_items);
  RNA_def_property_ui_text_set(prop, "Lens Unit", "Unit to edit lens in for the user interface");

  static const EnumPropertyItem type_items[] = {
      {0, "PERSP", 0, "Perspective", ""},
      {1, "ORTHO", 0, "Orthographic", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // Unlike lens_unit, the type has a field of its own and stores plain values 0 and 1.
  prop = rna_def_field_enum(srna, "type", "type", type_items, "Type", nullptr);
  RNA_def_property_update(prop, NOTIFY_OBJECT | NDATA_DRAW, nullptr);
}

// Neither definition refers to the other struct.
void RNA_def_brush_camera(QuorvixRNA *root)
{
  rna_def_brush(root);
  rna_def_camera(root);
}

#endif
