/* The 3D view editor's space data ("SpaceView3D"), the view state of its main regions
 * ("RegionView3D") and its background images ("BackgroundImage"). The space is a child of its
 * screen; callbacks that need a scene take the screen's. */
#include "notifier_codes.h"
#include "rna_internal.h"

#include "scene_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <cfloat>
#include <initializer_list>

#ifdef RNA_RUNTIME

#include "ED_view3d.h"

#include "QKE_context.h"
#include "QKE_id.h"
#include "QVI_listbase.h"

#include "id_types.h"

/* Region alignment of the three side views of a quad split. */
static const short rna_quad_split_alignment = 8;
/* Orientations below this value are the built-in ones. */
static const int rna_custom_orientation_first = 5;

// Gives null unless the owner is a screen, so the callbacks below can work on a pointer with
// another owner or none. The cast relies on the ID being the first member of bScreen.
static bScreen *rna_owner_screen(PointerRNA *ptr)
{
  ID *id = ptr->owner_id;
  return id && QKE_id_code(id) == ID_SR ? reinterpret_cast<bScreen *>(id) : nullptr;
}

// Null when the owner is not a screen or the screen has no scene; callers have to test for both
// with this one result.
static Scene *rna_owner_scene(PointerRNA *ptr)
{
  bScreen *screen = rna_owner_screen(ptr);
  return screen ? screen->scene : nullptr;
}

// Returns the storage of the cursor itself, not a copy, so the getter and setter below share one
// lookup. A view with localvd set goes on even without a scene; without either there is no cursor
// to point at and the result is null.
static float *rna_SpaceView3D_cursor(PointerRNA *ptr)
{
  Scene *scene = rna_owner_scene(ptr);
  View3D *v3d = static_cast<View3D *>(ptr->data);
  if (!scene && !v3d->localvd) {
    return nullptr;
  }
  return ED_view3d_cursor_location(scene, v3d);
}

// Reads as the origin when no cursor can be found, so the three output values are filled in either
// case.
static void rna_SpaceView3D_cursor_location_get(PointerRNA *ptr, float *values)
{
  const float *cursor = rna_SpaceView3D_cursor(ptr);
  for (int i = 0; i < 3; i++) {
    values[i] = cursor ? cursor[i] : 0.0f;
  }
}

// Writes through the pointer into whatever cursor the lookup chose. Without one the new values are
// dropped silently.
static void rna_SpaceView3D_cursor_location_set(PointerRNA *ptr, const float *values)
{
  if (float *cursor = rna_SpaceView3D_cursor(ptr)) {
    for (int i = 0; i < 3; i++) {
      cursor[i] = values[i];
    }
  }
}

/* The last region of the list the space's regions live in: the area's while the space is
 * shown, else the space's own stored list. */
static ARegion *rna_SpaceView3D_last_region(PointerRNA *ptr)
{
  bScreen *screen = rna_owner_screen(ptr);
  if (!screen) {
    return nullptr;
  }
  for (ScrArea *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
    // A negative index means the area does not hold this space. The search covers hidden spaces
    // too, since the area's list keeps them behind the one shown.
    if (QVI_list_index_of(&area->spacedata, ptr->data) < 0) {
      continue;
    }
    // The first space in the list is the one on show, and its regions are held by the area for
    // that time. Reading the space's own list in that case would look in the wrong place.
    const ListBase *regions = area->spacedata.first == ptr->data
                                  ? &area->regionbase
                                  : &static_cast<SpaceLink *>(ptr->data)->regionbase;
    // An empty region list gives null here, which both callers check before using the region.
    return static_cast<ARegion *>(regions->last);
  }
  return nullptr;
}

// Wraps the region data of the last region as a RegionView3D. With no region the data is null, so
// the property reads as none.
static PointerRNA rna_SpaceView3D_region_3d_get(PointerRNA *ptr)
{
  ARegion *region = rna_SpaceView3D_last_region(ptr);
  return rna_pointer_derive_child(ptr, &RNA_RegionView3D, region ? region->regiondata : nullptr);
}

// Yields something only in a quad split: the last region must have the split alignment, and the
// result is the region just before it in the list. Otherwise the data stays null, so a plain view
// has no quad view region.
static PointerRNA rna_SpaceView3D_region_quadview_get(PointerRNA *ptr)
{
  ARegion *region = rna_SpaceView3D_last_region(ptr);
  void *data = nullptr;
  if (region && region->alignment == rna_quad_split_alignment && region->prev) {
    data = region->prev->regiondata;
  }
  return rna_pointer_derive_child(ptr, &RNA_RegionView3D, data);
}

// Turns the stored mode into a pointer to a custom orientation. Built-in modes have no record of
// their own and give a null pointer.
static PointerRNA rna_SpaceView3D_current_orientation_get(PointerRNA *ptr)
{
  const int mode = static_cast<View3D *>(ptr->data)->twmode;
  Scene *scene = rna_owner_scene(ptr);
  void *orientation = nullptr;
  if (scene && mode >= rna_custom_orientation_first) {
    // Custom modes count on from 5, so mode 5 is list index 0 and mode 7 is index 2. This has to
    // match the numbering in the item callback below.
    orientation = QVI_list_link_at(&scene->transform_spaces, mode - rna_custom_orientation_first);
  }
  PointerRNA result = rna_pointer_derive_child(ptr, &RNA_TransformOrientation, orientation);
  // The type is set once more so that the result names RNA_TransformOrientation even when the
  // orientation is null.
  result.type = &RNA_TransformOrientation;
  return result;
}

// Declared ahead because the table is defined after the RNA_RUNTIME block, where both halves can
// reach it.
extern const EnumPropertyItem rna_view3d_orientation_items[];

// Builds the menu at call time: the built-in orientations first, then a separator and the scene's
// own ones if it has any. The generic CUSTOM entry is left out, since the real custom orientations
// take the values from 5 up.
static EnumPropertyItem *rna_SpaceView3D_transform_orientation_itemf(bContext *C,
                                                                    PointerRNA *ptr, int *free)
{
  EnumPropertyItem *items = nullptr;
  int total = 0;
  // The order here is the menu order: Global, Normal, Gimbal, Local, View. Items are picked by
  // value, so the order of the table does not matter.
  for (int value : {0, 2, 4, 1, 3}) {
    RNA_enum_item_append_by_value(&items, &total, rna_view3d_orientation_items, value);
  }
  // A pointer to a 3D view settles the scene through its screen, even if that gives null; the
  // context is consulted only for other pointers or none. With neither, just the built-in items
  // are listed.
  Scene *scene = ptr && ptr->type == &RNA_SpaceView3D ? rna_owner_scene(ptr)
                 : C                                  ? CTX_get_scene(C)
                                                      : nullptr;
  if (scene && scene->transform_spaces.first) {
    RNA_enum_item_append_separator(&items, &total);
    // Numbers follow list position: the first custom orientation is 5, the second 6. A stored mode
    // therefore refers to a place in the list, not to a particular orientation.
    int value = rna_custom_orientation_first;
    for (TransformOrientation *ts = static_cast<TransformOrientation *>(
             scene->transform_spaces.first);
         ts; ts = ts->next) {
      const EnumPropertyItem item = {value++, ts->name, 0, ts->name, ""};
      RNA_enum_item_append(&items, &total, &item);
    }
  }
  // The terminator must come last, as readers of the array stop at it. Setting free to 1 then
  // tells the caller that the array was allocated here and is the caller's to release.
  RNA_enum_item_terminate(&items, &total);
  *free = 1;
  return items;
}

/* Locking follows the scene at once: its layers (with the lowest as the active one) and its
 * camera. */
static void rna_SpaceView3D_lock_camera_and_layers_set(PointerRNA *ptr, int value)
{
  View3D *v3d = static_cast<View3D *>(ptr->data);
  // The lock is stored before the scene is looked up, so it takes effect even when there is no
  // scene to copy from.
  v3d->scenelock = value ? 1 : 0;
  Scene *scene = rna_owner_scene(ptr);
  // Unlocking copies nothing and so leaves the view with the layers and camera it last had.
  if (!value || !scene) {
    return;
  }
  v3d->lay = scene->lay;
  for (int bit = 0; bit < 32; bit++) {
    // Scans from bit 0 upwards and stops at the first hit: layers 0b1100 make layer bit 4 active.
    // The unsigned cast keeps the test well defined for bit 31. If no layer is set, layact keeps
    // its value.
    if (unsigned(v3d->lay) & (1u << bit)) {
      v3d->layact = int(1u << bit);
      break;
    }
  }
  v3d->camera = scene->camera;
}

// The count of 20 has to match the array length given to the "layers" property, because that is
// how many values are passed in.
static void rna_SpaceView3D_layers_set(PointerRNA *ptr, const int *values)
{
  rna_bit_array_write_keep_one(&static_cast<View3D *>(ptr->data)->lay, values, 20);
}

// The view stores the negated location in ofs, so the sign is flipped on reading and again in the
// setter. An ofs of (1, 0, -2) reads as (-1, 0, 2).
static void rna_RegionView3D_view_location_get(PointerRNA *ptr, float *values)
{
  const RegionView3D *rv3d = static_cast<RegionView3D *>(ptr->data);
  for (int i = 0; i < 3; i++) {
    values[i] = -rv3d->ofs[i];
  }
}

static void rna_RegionView3D_view_location_set(PointerRNA *ptr, const float *values)
{
  RegionView3D *rv3d = static_cast<RegionView3D *>(ptr->data);
  for (int i = 0; i < 3; i++) {
    rv3d->ofs[i] = -values[i];
  }
}

/* Changing one lock of a quad view applies it to all its side views. */
static void rna_RegionView3D_quadview_update(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  bScreen *screen = rna_owner_screen(ptr);
  if (!screen) {
    return;
  }
  for (ScrArea *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
    for (ARegion *region = static_cast<ARegion *>(area->regionbase.first); region;
         region = region->next) {
      // The pointer holds the region data, not the region, so the region and its area have to be
      // found by comparing data pointers across the screen.
      if (region->regiondata != ptr->data) {
        continue;
      }
      // A lock changed in a region without the split alignment has nothing to pass on. The search
      // ends at the match either way, since the region has been found.
      if (region->alignment == rna_quad_split_alignment) {
        ED_view3d_quad_lock_apply(area, region);
      }
      return;
    }
  }
}

#endif

// The numbers are what twmode stores, and they do not follow the order of the list: Gimbal is 4
// but stands third. CUSTOM is 5, the first value that the runtime half treats as a scene
// orientation.
const EnumPropertyItem rna_view3d_orientation_items[] = {
    {0, "GLOBAL", 0, "Global", "Align the transformation axes to world space"},
    {1, "LOCAL", 0, "Local", "Align the transformation axes to the selected objects' local space"},
    {4, "GIMBAL", 0, "Gimbal", "Align each axis to the euler rotation axis as used for input"},
    {2, "NORMAL", 0, "Normal",
     "Align the transformation axes to average normal of selected elements (bone Y axis for pose "
     "mode)"},
    {3, "VIEW", 0, "View", "Align the transformation axes to the window"},
    {5, "CUSTOM", 0, "Custom", "Use a custom transform orientation"},
    {0, nullptr, 0, nullptr, nullptr}};

#ifndef RNA_RUNTIME

#include "rna_space_intern.h"

static const int rna_view3d_note = NOTIFY_SPACE | NDATA_SPACE_VIEW3D;

static void rna_def_background_image(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "BackgroundImage", nullptr);
  RNA_def_struct_sdna(srna, "BGpic");
  RNA_def_struct_ui_text_set(srna, "Background Image",
                             "Image and settings for display in the 3d View background");

  PropertyRNA *prop = rna_def_field_pointer(srna, "image", "ima", "Image", "Image");
  // The image is the one pointer here that is flagged to count users; the view's camera and lock
  // object further down are only editable.
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_COUNTS_USERS);
  RNA_def_property_update(prop, rna_view3d_note, nullptr);
  prop = def_space_pointer(srna, "image_user", "iuser", "ImageUser", "Image User", "");
  RNA_def_property_update(prop, rna_view3d_note, nullptr);

  // Each side view and the camera has a value of its own with a single bit set, from FRONT at 2 to
  // CAMERA at 256, while ALL is 0, meaning no particular view.
  static const EnumPropertyItem axis_items[] = {
      {0, "", 0, "X Axis", ""},      {8, "LEFT", 0, "Left", ""},
      {16, "RIGHT", 0, "Right", ""}, {0, "", 0, "Y Axis", ""},
      {4, "BACK", 0, "Back", ""},    {2, "FRONT", 0, "Front", ""},
      {0, "", 0, "Z Axis", ""},      {64, "BOTTOM", 0, "Bottom", ""},
      {32, "TOP", 0, "Top", ""},     {0, "", 0, "Other", ""},
      {0, "ALL", 0, "All Views", ""}, {256, "CAMERA", 0, "Camera", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  def_space_enum(srna, "view_axis", "view", axis_items, "Image Axis", rna_view3d_note);

  static const SpaceRow rows[] = {
      {'b', "show_expanded", "flag", 0x2, 0, "Show Expanded", false},
      {'F', "size", "size", 0, FLT_MAX, "Size"},
      {'F', "transparency", "blend", 0, 1, "Transparency"},
      {'f', "offset_x", "xof", -10000, 10000, "X Offset"},
      {'f', "offset_y", "yof", -10000, 10000, "Y Offset"},
  };
  def_space_rows(srna, ROWS(rows), rna_view3d_note);
}

static void rna_def_region_view3d(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "RegionView3D", "Region");
  RNA_def_struct_sdna(srna, "RegionView3D");
  RNA_def_struct_ui_text_set(srna, "3D View Region", "3D View region data");

  static const char *const locks[][3] = {
      {"lock_rotation", "Lock", "Lock view rotation in side views"},
      {"box_preview", "Box", "Sync view position between side views"},
      {"box_clip", "Clip", "Clip objects based on what's visible in other side views"},
  };
  // The bit comes from the position in the table: lock_rotation is 1, box_preview 2 and box_clip
  // 4. Reordering the rows would change what stored viewlock values mean. All three run the update
  // that carries the lock over to the other side views.
  for (int i = 0; i < 3; i++) {
    PropertyRNA *prop = RNA_def_property(srna, locks[i][0], PROP_BOOLEAN, PROP_NONE);
    RNA_def_property_boolean_sdna(prop, nullptr, "viewlock", 1 << i);
    RNA_def_property_ui_text_set(prop, locks[i][1], locks[i][2]);
    RNA_def_property_update(prop, rna_view3d_note, "rna_RegionView3D_quadview_update");
  }

  PropertyRNA *prop = RNA_def_property(srna, "view_distance", PROP_FLOAT, PROP_UNSIGNED);
  RNA_def_property_float_sdna(prop, nullptr, "dist");
  RNA_def_property_range(prop, 0, FLT_MAX);
  RNA_def_property_ui_range(prop, 0, 10000, 1, 3);
  RNA_def_property_ui_text_set(prop, "Distance", "");
  RNA_def_property_update(prop, rna_view3d_note, nullptr);

  static const EnumPropertyItem persp_items[] = {{1, "PERSP", 0, "Perspective", ""},
                                                 {0, "ORTHO", 0, "Orthographic", ""},
                                                 {2, "CAMERA", 0, "Camera", ""},
                                                 {0, nullptr, 0, nullptr, nullptr}};
  def_space_enum(srna, "view_perspective", "persp", persp_items, "Perspective", rna_view3d_note);

  static const int matrix_size[] = {4, 4};
  static const char *const matrices[][3] = {{"perspective_matrix", "persmat", "Perspective Matrix"},
                                            {"view_matrix", "viewmat", "View Matrix"}};
  // Both matrices are 4 by 4 and read-only: they can be inspected through these properties but not
  // assigned.
  for (const auto &m : matrices) {
    prop = RNA_def_property(srna, m[0], PROP_FLOAT, PROP_MATRIX);
    RNA_def_property_float_sdna(prop, nullptr, m[1]);
    RNA_def_property_multi_array(prop, 2, matrix_size);
    RNA_def_property_remove_flag(prop, PF_EDITABLE);
    RNA_def_property_ui_text_set(prop, m[2], "");
  }

  prop = RNA_def_property(srna, "view_location", PROP_FLOAT, PROP_TRANSLATION);
  // The getter and setter loop over exactly three values, so this length must stay at 3.
  RNA_def_property_array(prop, 3);
  // No field is bound, because the stored ofs has the opposite sign and must not be shown
  // directly.
  RNA_def_property_float_funcs(prop, "rna_RegionView3D_view_location_get",
                               "rna_RegionView3D_view_location_set", nullptr);
  RNA_def_property_ui_range(prop, -10000, 10000, 10, 4);
  RNA_def_property_ui_text_set(prop, "View Location", "");
  RNA_def_property_update(prop, NOTIFY_WINDOW, nullptr);

  prop = RNA_def_property(srna, "view_rotation", PROP_FLOAT, PROP_QUATERNION);
  // Bound straight to the field, with no setter to normalize the quaternion; whoever writes it has
  // to keep it at unit length.
  RNA_def_property_float_sdna(prop, nullptr, "viewquat");
  RNA_def_property_array(prop, 4);
  RNA_def_property_ui_text_set(prop, "View Rotation", "Rotation in quaternions (keep normalized)");
  RNA_def_property_update(prop, rna_view3d_note, nullptr);
}

static void rna_def_view3d_layers(StructRNA *srna)
{
  PropertyRNA *prop = RNA_def_property(srna, "layers", PROP_BOOLEAN, PROP_LAYER);
  // With an array property the mask 1 is the bit of the first element, and each further element
  // takes the next bit: layer index 3 is 0x8. Only writing goes through a callback.
  RNA_def_property_boolean_sdna(prop, nullptr, "lay", 1);
  RNA_def_property_array(prop, 20);
  RNA_def_property_boolean_funcs(prop, nullptr, "rna_SpaceView3D_layers_set");
  RNA_def_property_ui_text_set(prop, "Visible Layers", "");
  RNA_def_property_update(prop, rna_view3d_note, nullptr);

  prop = RNA_def_property(srna, "used_layers", PROP_BOOLEAN, PROP_LAYER);
  RNA_def_property_boolean_sdna(prop, nullptr, "lay_used", 1);
  RNA_def_property_array(prop, 20);
  // Read-only, and therefore without an update: it reports lay_used and is not a setting.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Used Layers", "");

  prop = RNA_def_property(srna, "lock_camera_and_layers", PROP_BOOLEAN, PROP_NONE);
  RNA_def_property_boolean_sdna(prop, nullptr, "scenelock", 0);
  // The setter does more than store the switch: it also copies the scene's layers and camera into
  // the view.
  RNA_def_property_boolean_funcs(prop, nullptr, "rna_SpaceView3D_lock_camera_and_layers_set");
  RNA_def_property_ui_text_set(prop, "Lock Camera and Layers", "");
  RNA_def_property_update(prop, rna_view3d_note, nullptr);
}

static void rna_def_view3d_pointers(StructRNA *srna)
{
  // Three pointers in this function are given no field, since their targets are worked out on each
  // read from the screen or its scene. Each needs its get callback set right after the definition.
  PropertyRNA *prop = def_space_pointer(srna, "region_3d", nullptr, "RegionView3D", "3D Region",
                                        "");
  RNA_def_property_pointer_funcs(prop, "rna_SpaceView3D_region_3d_get", nullptr, nullptr);
  prop = def_space_pointer(srna, "region_quadview", nullptr, "RegionView3D", "Quad View Region",
                           "");
  RNA_def_property_pointer_funcs(prop, "rna_SpaceView3D_region_quadview_get", nullptr, nullptr);
  // Typed as SpaceView3D itself: the local view is another record of the same kind, not a separate
  // struct.
  def_space_pointer(srna, "local_view", "localvd", "SpaceView3D", "Local View",
                    "");
  prop = def_space_pointer(srna, "current_orientation", nullptr, "TransformOrientation",
                           "Current Transform Orientation", "");
  RNA_def_property_pointer_funcs(prop, "rna_SpaceView3D_current_orientation_get", nullptr,
                                 nullptr);

  prop = RNA_def_property(srna, "background_images", PROP_COLLECTION, PROP_NONE);
  RNA_def_property_collection_sdna(prop, nullptr, "bgpicbase", nullptr);
  RNA_def_property_struct_type(prop, "BackgroundImage");
  RNA_def_property_ui_text_set(prop, "Background Images", "");
  RNA_def_property_update(prop, rna_view3d_note, nullptr);

  prop = rna_def_field_pointer(srna, "camera", "camera", "Object", "Camera");
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(
      prop, "Camera",
      "Active camera used in this view (when unlocked from the scene's active camera)");
  RNA_def_property_update(prop, rna_view3d_note, nullptr);
  // "lock_object" and "lock_bone" are stored apart, the object as a pointer and the bone as a
  // name.
  prop = rna_def_field_pointer(srna, "lock_object", "ob_centre", "Object", "Lock Object");
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Lock Object", "");
  RNA_def_property_update(prop, rna_view3d_note, nullptr);
  prop = RNA_def_property(srna, "lock_bone", PROP_STRING, PROP_NONE);
  RNA_def_property_string_sdna(prop, nullptr, "ob_centre_bone");
  RNA_def_property_ui_text_set(prop, "Lock Bone", "");
  RNA_def_property_update(prop, rna_view3d_note, nullptr);
}

static void rna_def_view3d_enums(StructRNA *srna)
{
  static const EnumPropertyItem shading_items[] = {
      {1, "BOUNDBOX", 0, "Bounding Box", "Display the object's local bounding boxes only"},
      {2, "WIREFRAME", 0, "Wireframe", "Display the object as wire edges"},
      {3, "SOLID", 0, "Solid", "Display the object solid, lit with default OpenGL lights"},
      {5, "TEXTURED", 0, "Textured", "Display the object solid, with face-assigned textures"},
      {0, nullptr, 0, nullptr, nullptr}};
  PropertyRNA *prop = def_space_enum(srna, "viewport_shading", "drawtype", shading_items,
                                     "Viewport Shading", rna_view3d_note);
  // 0 is not among the shading values, so a default has to be chosen. The values also skip 4:
  // Textured is 5.
  RNA_def_property_enum_default(prop, 1);

  static const EnumPropertyItem pivot_items[] = {
      {0, "BOUNDING_BOX_CENTER", 0, "Bounding Box Center", ""},
      {1, "CURSOR", 0, "3D Cursor", ""},
      {2, "INDIVIDUAL_ORIGINS", 0, "Individual Origins", ""},
      {3, "MEDIAN_POINT", 0, "Median Point", ""},
      {4, "ACTIVE_ELEMENT", 0, "Active Element", ""},
      {0, nullptr, 0, nullptr, nullptr}};
  def_space_enum(srna, "pivot_point", "around", pivot_items, "Pivot Point", rna_view3d_note);

  // The fixed table gives the property its known values, while the item callback supplies the list
  // for a particular scene, including values above 5 that the table does not have.
  prop = def_space_enum(srna, "transform_orientation", "twmode", rna_view3d_orientation_items,
                        "Transform Orientation", rna_view3d_note);
  RNA_def_property_enum_funcs(prop, nullptr, nullptr,
                              "rna_SpaceView3D_transform_orientation_itemf");
}

static void rna_def_space_view3d(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "SpaceView3D", "Space");
  RNA_def_struct_sdna(srna, "View3D");
  RNA_def_struct_ui_text_set(srna, "3D View Space", "3D View space data");

  PropertyRNA *prop =
      RNA_def_property(srna, "cursor_location", PROP_FLOAT, int(PROP_XYZ) | int(PROP_UNIT_LENGTH));
  RNA_def_property_array(prop, 3);
  RNA_def_property_float_funcs(prop, "rna_SpaceView3D_cursor_location_get",
                               "rna_SpaceView3D_cursor_location_set", nullptr);
  RNA_def_property_ui_range(prop, -10000, 10000, 10, 4);
  RNA_def_property_ui_text_set(prop, "3D Cursor Location",
                               "3D cursor location for this view (dependent on local view "
                               "setting)");
  RNA_def_property_update(prop, rna_view3d_note, nullptr);

  // The three helpers add their properties to this same struct; they are split by kind of
  // property, not by separate types.
  rna_def_view3d_pointers(srna);
  rna_def_view3d_layers(srna);
  rna_def_view3d_enums(srna);

  // The three manipulator kinds are bits of twtype and can be combined: translate and scale
  // together are 0x1 | 0x4 = 0x5. Whether the manipulator is used at all is a bit in another
  // field, twflag.
  static const SpaceRow rows[] = {
      {'b', "pivot_point_align", "flag", 0x400, 0, "Align", true,
       "Manipulate object centers only"},
      {'b', "manipulator", "twflag", 0x1, 0, "Manipulator"},
      {'b', "manipulator_translate", "twtype", 0x1, 0, "Manipulator Translate"},
      {'b', "manipulator_rotate", "twtype", 0x2, 0, "Manipulator Rotate"},
      {'b', "manipulator_scale", "twtype", 0x4, 0, "Manipulator Scale"},
      {'b', "display_background_images", "flag", 0x2, 0, "Display Background Images"},
      {'n', "relationship_lines", "flag", 0x4, 0, "Relationship Lines"},
      {'b', "outline_selected", "flag", 0x800, 0, "Outline Selected"},
      {'b', "occlude_geometry", "flag", 0x1000, 0, "Occlude Geometry", true,
       "Limit selection to visible (clipped with depth buffer)"},
      {'b', "all_object_origins", "flag", 0x8000, 0, "All Object Origins"},
      {'b', "display_render_override", "flag2", 0x4, 0, "Only Render", true,
       "Display only objects which will be rendered"},
      {'b', "textured_solid", "flag2", 0x8, 0, "Textured Solid"},
      {'b', "display_floor", "gridflag", 0x1, 0, "Display Grid Floor"},
      {'b', "display_x_axis", "gridflag", 0x2, 0, "Display X Axis"},
      {'b', "display_y_axis", "gridflag", 0x4, 0, "Display Y Axis"},
      {'b', "display_z_axis", "gridflag", 0x8, 0, "Display Z Axis"},
      {'i', "grid_lines", "gridlines", 0, 1024, "Grid Lines"},
      {'i', "grid_subdivisions", "gridsubdiv", 1, 1024, "Grid Subdivisions"},
      {'F', "grid_spacing", "grid", 0, FLT_MAX, "Grid Spacing", true, "", PROP_DISTANCE},
      {'F', "lens", "lens", 1, 250, "Lens", true, "Lens angle (mm) in perspective view"},
      {'F', "clip_start", "near", 0, FLT_MAX, "Clip Start", true, "", PROP_DISTANCE},
      {'F', "clip_end", "far", 1, FLT_MAX, "Clip End", true, "", PROP_DISTANCE},
  };
  def_space_rows(srna, ROWS(rows), rna_view3d_note);
}

// The space is defined before the two structs it points to. That works because it refers to them
// by name, so they need to exist only once all definitions are in place.
void RNA_def_space_view3d(QuorvixRNA *root)
{
  rna_def_space_view3d(root);
  rna_def_region_view3d(root);
  rna_def_background_image(root);
}

#endif
