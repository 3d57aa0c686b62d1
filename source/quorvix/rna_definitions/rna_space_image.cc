/* The image editor's space data ("SpaceImageEditor") and its UV-editing view of the same record
 * ("SpaceUVEditor"). The space is a child of its screen; callbacks take the screen's scene. */
#include "notifier_codes.h"
#include "rna_internal.h"

#include "image_types.h"
#include "space_editors_types.h"

#include <cfloat>

#ifdef RNA_RUNTIME

#include "ED_image.h"

#include "IMB_imbuf_types.h"
#include "QKE_colortools.h"
#include "QKE_customdata.h"
#include "QKE_id.h"
#include "QKE_paint.h"
#include "RNA_notifier.h"

#include "customdata_types.h"
#include "id_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"

#include "QVI_editmesh_types.h"

/* SpaceImage.flag: image painting; bits 0-3 are cleared with it for images not painted on. */
static const int rna_sima_image_painting = 0x8;
// Same bit as the normalized_coordinates row in rna_def_space_uv_editor; the two must change
// together, or the cursor would be scaled by the wrong setting.
static const int rna_sima_normalized_coordinates = 0x200;
static const int rna_sima_channel_mask = 0x7000;
static const unsigned int rna_image_note = NOTIFY_IMAGE;

// Works for pointers of both types, since a SpaceUVEditor pointer carries the same SpaceImage
// record as its data.
static SpaceImage *rna_sima(PointerRNA *ptr)
{
  return static_cast<SpaceImage *>(ptr->data);
}

// The cast holds only for a screen, so the ID code is tested first. A missing owner or another ID
// type gives null, and callers must cope with that.
static Scene *rna_sima_scene(PointerRNA *ptr)
{
  ID *id = ptr->owner_id;
  return id && QKE_id_code(id) == ID_SR ? reinterpret_cast<bScreen *>(id)->scene : nullptr;
}

// Shared by the three show_* getters, which keeps them mutually exclusive. A space without an
// image counts as not showing a result.
static bool rna_sima_shows_result(const SpaceImage *sima)
{
  return sima->image &&
         (sima->image->type == IMA_TYPE_R_RESULT || sima->image->type == IMA_TYPE_COMPOSITE);
}

// May return null. The lock has to go back through rna_sima_release in either case, and the buffer
// must not be used after that.
static ImBuf *rna_sima_acquire(SpaceImage *sima, void **r_lock)
{
  *r_lock = nullptr;
  return ED_image_space_acquire_buffer(sima, r_lock);
}

static void rna_sima_release(SpaceImage *sima, void *lock)
{
  ED_image_space_release_buffer(sima, lock);
}

// Assignment goes through the editor function instead of a plain pointer store, so that it also
// gets the scene and its edit object. An empty value arrives as a null image, and without a screen
// scene both scene and edit object are passed as null.
static void rna_SpaceImageEditor_image_set(PointerRNA *ptr, PointerRNA value)
{
  SpaceImage *sima = rna_sima(ptr);
  Image *image = static_cast<Image *>(value.data);
  Scene *scene = rna_sima_scene(ptr);
  ED_image_space_assign_image(nullptr, sima, scene, scene ? scene->obedit : nullptr, image);
}

// The table is defined further down, outside the runtime block, because the define pass needs it
// too. A namespace-scope const has internal linkage by default, so extern is what allows this
// declaration ahead of the definition.
extern const EnumPropertyItem rna_sima_draw_channels_items[];

// Narrows the full channel list to what the current buffer can show. Four channels without depth
// give Color, Color and Alpha, and Alpha; a one-channel buffer gives Color and Z-Buffer; three
// channels without depth, or no buffer at all, give Color only.
static EnumPropertyItem *rna_SpaceImageEditor_draw_channels_itemf(bContext * /*C*/,
                                                                 PointerRNA *ptr, int *free)
{
  SpaceImage *sima = rna_sima(ptr);
  void *lock = nullptr;
  ImBuf *ibuf = rna_sima_acquire(sima, &lock);
  // Both answers are taken while the buffer is still held, as it is released before the list is
  // built. A single channel counts as depth even without a z buffer.
  const bool alpha = ibuf && ibuf->channel_count == 4;
  const bool depth = ibuf && (ibuf->z_int || ibuf->z_float || ibuf->channel_count == 1);
  rna_sima_release(sima, lock);

  // Everything applies, so the static table itself is returned. free stays 0 because that table
  // must not be freed, and the const_cast does not make it writable.
  if (alpha && depth) {
    *free = 0;
    return const_cast<EnumPropertyItem *>(rna_sima_draw_channels_items);
  }
  EnumPropertyItem *items = nullptr;
  int total = 0;
  RNA_enum_item_append_by_value(&items, &total, rna_sima_draw_channels_items, 0);
  if (alpha) {
    RNA_enum_item_append_by_value(&items, &total, rna_sima_draw_channels_items, 0x1000);
    RNA_enum_item_append_by_value(&items, &total, rna_sima_draw_channels_items, 0x2000);
  }
  else if (depth) {
    RNA_enum_item_append_by_value(&items, &total, rna_sima_draw_channels_items, 0x4000);
  }
  // The list built here is allocated and needs its own end entry; free is set to 1 to hand
  // ownership to the caller.
  RNA_enum_item_terminate(&items, &total);
  *free = 1;
  return items;
}

static int rna_SpaceImageEditor_show_render_get(PointerRNA *ptr)
{
  return rna_sima_shows_result(rna_sima(ptr));
}

// A shown result wins over the paint bit: with 0x8 set and a render result in the space,
// show_render is true and show_paint is false.
static int rna_SpaceImageEditor_show_paint_get(PointerRNA *ptr)
{
  const SpaceImage *sima = rna_sima(ptr);
  return !rna_sima_shows_result(sima) && (sima->flag & rna_sima_image_painting) != 0;
}

// True only when neither of the other two modes holds and the scene's edit object is a mesh with
// UV faces. All three getters can be false at once, for example with no object in edit mode.
static int rna_SpaceImageEditor_show_uvedit_get(PointerRNA *ptr)
{
  const SpaceImage *sima = rna_sima(ptr);
  if (rna_sima_shows_result(sima) || (sima->flag & rna_sima_image_painting)) {
    return 0;
  }
  Scene *scene = rna_sima_scene(ptr);
  Object *obedit = scene ? scene->obedit : nullptr;
  if (!obedit || obedit->type != OB_MESH || !obedit->data) {
    return 0;
  }
  // Looks at the edit-mode mesh, not the stored one. It needs at least one face and a CDMTFace
  // layer in the face data, so a mesh of loose edges or one without UVs gives 0.
  const EditMesh *em = static_cast<Mesh *>(obedit->data)->edit_mesh;
  return em && em->faces.first && CustomData_has_layer_type(&em->fdata, CDMTFace);
}

// The child points to the same record under another type, so nothing is allocated and a change
// made through either view shows in both.
static PointerRNA rna_SpaceImageEditor_uv_editor_get(PointerRNA *ptr)
{
  return rna_pointer_derive_child(ptr, &RNA_SpaceUVEditor, ptr->data);
}

static void rna_SpaceImageEditor_paint_update(Main * /*main*/, Scene *scene, PointerRNA *ptr)
{
  Scene *owner = rna_sima_scene(ptr);
  // The scene of the owning screen takes precedence; the scene passed in is only the fallback when
  // the owner gives none.
  scene = owner ? owner : scene;
  if (scene && scene->toolsettings) {
    static const unsigned char white[3] = {255, 255, 255};
    QKE_paint_setup(&scene->toolsettings->imapaint.paint, white);
  }
}

static void rna_SpaceImageEditor_curves_update(Main * /*main*/, Scene * /*scene*/,
                                               PointerRNA *ptr)
{
  SpaceImage *sima = rna_sima(ptr);
  void *lock = nullptr;
  ImBuf *ibuf = rna_sima_acquire(sima, &lock);
  QKE_curvemapping_apply_to_buffer(sima->cumap, ibuf);
  rna_sima_release(sima, lock);
  // The property's own definition sends just the space note; this adds an image note for the image
  // whose buffer went through the curves.
  rna_notifier_add_global(rna_image_note, sima->image);
}

static void rna_SpaceImageEditor_scopes_update(Main * /*main*/, Scene *scene, PointerRNA *ptr)
{
  SpaceImage *sima = rna_sima(ptr);
  Scene *owner = rna_sima_scene(ptr);
  scene = owner ? owner : scene;
  void *lock = nullptr;
  ImBuf *ibuf = rna_sima_acquire(sima, &lock);
  // Without a buffer the scopes keep their last values and no note is sent, but the release below
  // still has to run.
  if (ibuf) {
    // Holds the masked bit, so it is zero or nonzero and not necessarily 1. Without a scene, color
    // management counts as off.
    const int color_managed = scene ? (scene->r.color_mgt_flag & R_COLOR_MANAGEMENT) : 0;
    QKE_scopes_update(&sima->scopes, ibuf, color_managed);
    rna_notifier_add_global(rna_image_note, sima->image);
  }
  rna_sima_release(sima, lock);
}

/* Without normalized coordinates the cursor is shown in pixels of what the space shows. */
static void rna_sima_cursor_scale(SpaceImage *sima, float scale[2])
{
  // A scale of 1 passes the stored cursor through unchanged, which is the normalized case.
  scale[0] = scale[1] = 1.0f;
  if (sima->flag & rna_sima_normalized_coordinates) {
    return;
  }
  // The 256 values apply only if the size call leaves them untouched.
  int width = 256, height = 256;
  ED_image_space_pixel_size(sima, &width, &height);
  scale[0] = float(width);
  scale[1] = float(height);
}

// The record keeps the cursor in normalized form and scales it on reading: a stored 0.5 in a 1024
// pixel wide image reads as 512, or as 0.5 with normalized coordinates on. Toggling that option
// therefore never rewrites the stored cursor.
static void rna_SpaceUVEditor_cursor_location_get(PointerRNA *ptr, float *values)
{
  SpaceImage *sima = rna_sima(ptr);
  float scale[2];
  rna_sima_cursor_scale(sima, scale);
  values[0] = sima->cursor[0] * scale[0];
  values[1] = sima->cursor[1] * scale[1];
}

// Inverse of the getter, using the same scale: 512 at a width of 1024 is stored as 0.5. Each axis
// is handled by itself, so a zero width keeps x while y is still set.
static void rna_SpaceUVEditor_cursor_location_set(PointerRNA *ptr, const float *values)
{
  SpaceImage *sima = rna_sima(ptr);
  float scale[2];
  rna_sima_cursor_scale(sima, scale);
  /* A buffer without size gives no pixel scale; the stored cursor stays then. */
  for (int i = 0; i < 2; i++) {
    if (scale[i] != 0.0f) {
      sima->cursor[i] = values[i] / scale[i];
    }
  }
}

#endif

// The values are bits of SpaceImage.flag, and Color is the state with none of them set. Color
// shares the value 0 with the end entry, so only the null identifier marks the end.
const EnumPropertyItem rna_sima_draw_channels_items[] = {
    {0, "COLOR", 0, "Color", "Draw image with RGB colors"},
    {0x1000, "COLOR_ALPHA", 0, "Color and Alpha",
     "Draw image with RGB colors and alpha transparency"},
    {0x2000, "ALPHA", 0, "Alpha", "Draw alpha transparency channel"},
    {0x4000, "Z_BUFFER", 0, "Z-Buffer",
     "Draw Z-buffer associated with image (mapped from camera clip start to end)"},
    {0, nullptr, 0, nullptr, nullptr}};

#ifndef RNA_RUNTIME

#include "rna_space_intern.h"

static const int rna_sima_note = NOTIFY_SPACE | NDATA_SPACE_IMAGE;

// Callbacks are given by name, because the functions exist only in the RNA_RUNTIME build; renaming
// one means changing its string here as well.
static void rna_def_space_image_pointers(StructRNA *srna)
{
  PropertyRNA *prop = def_space_pointer(srna, "curves", "cumap", "CurveMapping", "Curves",
                                        "");
  RNA_def_property_update(prop, rna_sima_note, "rna_SpaceImageEditor_curves_update");

  prop = rna_def_field_pointer(srna, "grease_pencil", "gpd", "GreasePencil", "Grease Pencil");
  // Unlike image below, this pointer has no setter of its own, so it carries the user counting
  // flag.
  RNA_def_property_add_flag(prop, PF_EDITABLE | PF_COUNTS_USERS);
  RNA_def_property_ui_text_set(prop, "Grease Pencil", "");

  prop = rna_def_field_pointer(srna, "image", "image", "Image", "Image");
  RNA_def_property_pointer_funcs(prop, nullptr, "rna_SpaceImageEditor_image_set", nullptr);
  RNA_def_property_add_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Image", "");
  RNA_def_property_update(prop, rna_sima_note, nullptr);

  prop = def_space_pointer(srna, "image_user", "iuser", "ImageUser", "Image User", "");
  RNA_def_property_update(prop, rna_sima_note, nullptr);
  def_space_pointer(srna, "sample_histogram", "sample_line_hist", "Histogram", "Line sample",
                    "");
  prop = def_space_pointer(srna, "scopes", "scopes", "Scopes", "Scopes",
                           "");
  RNA_def_property_update(prop, rna_sima_note, "rna_SpaceImageEditor_scopes_update");

  // No field is named, since the getter derives the pointer from the space itself. For the same
  // reason it can be marked as never none.
  prop = def_space_pointer(srna, "uv_editor", nullptr, "SpaceUVEditor", "UV Editor",
                           "");
  RNA_def_property_pointer_funcs(prop, "rna_SpaceImageEditor_uv_editor_get", nullptr, nullptr);
  RNA_def_property_add_flag(prop, PF_NEVER_NONE);
}

static void rna_def_space_image_flags(StructRNA *srna)
{
  PropertyRNA *prop = RNA_def_property(srna, "draw_channels", PROP_ENUM, PROP_NONE);
  // The enum shares the flag field with the booleans below, so its item bits 0x1000, 0x2000 and
  // 0x4000 must not be given to any of them.
  RNA_def_property_enum_bitflag_sdna(prop, nullptr, "flag");
  RNA_def_property_enum_items(prop, rna_sima_draw_channels_items);
  // The full item table above stays the static definition; this callback narrows it to the current
  // buffer at run time.
  RNA_def_property_enum_funcs(prop, nullptr, nullptr, "rna_SpaceImageEditor_draw_channels_itemf");
  RNA_def_property_ui_text_set(prop, "Draw Channels", "");
  RNA_def_property_update(prop, rna_sima_note, nullptr);

  // The trailing false entries switch off the change note for their row. image_pin spells out true
  // only to reach the description that follows it.
  static const SpaceRow rows[] = {
      {'b', "draw_repeated", "flag", 0x80000, 0, "Draw Repeated"},
      {'w', "image_pin", "pin", 0, 0, "Image Pin", true,
       "Display current image regardless of object selection"},
      {'w', "update_automatically", "lock", 0, 0, "Update Automatically", false},
      {'b', "use_grease_pencil", "flag", 0x400000, 0, "Use Grease Pencil", false},
  };
  def_space_rows(srna, ROWS(rows), rna_sima_note);

  // Kept out of the table because rows cannot name an update callback. The bit must match
  // rna_sima_image_painting, which is not visible in this build.
  prop = rna_def_field_flag(srna, "image_painting", "flag", 0x8, "Image Painting", nullptr);
  RNA_def_property_ui_text_set(prop, "Image Painting", "");
  RNA_def_property_update(prop, rna_sima_note, "rna_SpaceImageEditor_paint_update");

  static const char *const shows[][4] = {
      {"show_paint", "rna_SpaceImageEditor_show_paint_get", "Show Paint",
       ""},
      {"show_render", "rna_SpaceImageEditor_show_render_get", "Show Render",
       ""},
      {"show_uvedit", "rna_SpaceImageEditor_show_uvedit_get", "Show UV Editor",
       ""},
  };
  // These are computed by their getters: they have no field and no setter, and are therefore made
  // read-only.
  for (const auto &s : shows) {
    prop = RNA_def_property(srna, s[0], PROP_BOOLEAN, PROP_NONE);
    RNA_def_property_boolean_funcs(prop, s[1], nullptr);
    RNA_def_property_remove_flag(prop, PF_EDITABLE);
    RNA_def_property_ui_text_set(prop, s[2], s[3]);
    RNA_def_property_update(prop, rna_sima_note, nullptr);
  }
}

static void rna_def_space_uv_editor(QuorvixRNA *root)
{
  // The null base is passed explicitly, because leaving it out would make this second view a
  // "Space" type of its own.
  StructRNA *srna = def_space_struct(root, "SpaceUVEditor", "SpaceImage", "Space UV Editor",
                                     "UV editor data for the image editor space", nullptr);
  RNA_def_struct_nested(root, srna, "SpaceImageEditor");

  PropertyRNA *prop = RNA_def_property(srna, "cursor_location", PROP_FLOAT, PROP_XYZ);
  RNA_def_property_array(prop, 2);
  // Accessors replace direct access to the field because the values depend on the size of the
  // shown image.
  RNA_def_property_float_funcs(prop, "rna_SpaceUVEditor_cursor_location_get",
                               "rna_SpaceUVEditor_cursor_location_set", nullptr);
  // A soft range for the interface, wide because the values may be pixels; the setter does not
  // clamp.
  RNA_def_property_ui_range(prop, -10000, 10000, 1, 3);
  RNA_def_property_ui_text_set(prop, "2D Cursor Location", "");
  RNA_def_property_update(prop, rna_sima_note, nullptr);

  // These bits live in the same flag field as those in rna_def_space_image_flags, so a new bit has
  // to be free in both functions.
  static const SpaceRow rows[] = {
      {'b', "constrain_to_image_bounds", "flag", 0x4, 0, "Constrain to Image Bounds"},
      {'b', "draw_modified_edges", "flag", 0x20, 0, "Draw Modified Edges"},
      {'b', "draw_other_objects", "flag", 0x800000, 0, "Draw Other Objects"},
      {'b', "draw_smooth_edges", "flag", 0x100000, 0, "Draw Smooth Edges"},
      {'b', "draw_stretch", "flag", 0x200000, 0, "Draw Stretch"},
      {'b', "live_unwrap", "flag", 0x800, 0, "Live Unwrap"},
      {'b', "normalized_coordinates", "flag", 0x200, 0, "Normalized Coordinates"},
      {'b', "snap_to_pixels", "flag", 0x400, 0, "Snap to Pixels"},
  };
  def_space_rows(srna, ROWS(rows), rna_sima_note);

  static const EnumPropertyItem stretch_items[] = {
      {0, "ANGLE", 0, "Angle", "Angular distortion between UV and 3D angles"},
      {1, "AREA", 0, "Area", "Area distortion between UV and 3D faces"},
      {0, nullptr, 0, nullptr, nullptr}};
  def_space_enum(srna, "draw_stretch_type", "dt_uvstretch", stretch_items, "Draw Stretch Type",
                 rna_sima_note);
  static const EnumPropertyItem edge_items[] = {
      {0, "OUTLINE", 0, "Outline", "Draw white edges with black outline"},
      {1, "DASH", 0, "Dash", "Draw dashed black-white edges"},
      {2, "BLACK", 0, "Black", "Draw black edges"},
      {3, "WHITE", 0, "White", "Draw white edges"},
      {0, nullptr, 0, nullptr, nullptr}};
  def_space_enum(srna, "edge_draw_type", "dt_uv", edge_items, "Edge Draw Type", rna_sima_note);
  // The stored values do not follow the menu order, and 2 is not offered here. Renumbering would
  // change the meaning of values already stored in the field.
  static const EnumPropertyItem pivot_items[] = {{0, "CENTER", 0, "Bounding Box Center", ""},
                                                 {3, "MEDIAN", 0, "Median Point", ""},
                                                 {1, "CURSOR", 0, "2D Cursor", ""},
                                                 {0, nullptr, 0, nullptr, nullptr}};
  def_space_enum(srna, "pivot", "around", pivot_items, "Pivot", rna_sima_note);
  // Shared Location is 0, so a zeroed field means that mode and not Disabled, although Disabled is
  // listed first.
  static const EnumPropertyItem sticky_items[] = {
      {1, "DISABLED", 0, "Disabled", "Sticky vertex selection disabled"},
      {0, "SHARED_LOCATION", 0, "Shared Location",
       "Select UVs that are at the same location and share a mesh vertex"},
      {2, "SHARED_VERTEX", 0, "Shared Vertex",
       "Select UVs that share mesh vertex, irrespective if they are in the same location"},
      {0, nullptr, 0, nullptr, nullptr}};
  def_space_enum(srna, "sticky_selection_mode", "sticky", sticky_items, "Sticky Selection Mode",
                 rna_sima_note);
}

// The main type is defined first, since the UV view is nested under it by name.
void RNA_def_space_image(QuorvixRNA *root)
{
  StructRNA *srna = def_space_struct(root, "SpaceImageEditor", "SpaceImage",
                                     "Space Image Editor", "Image and UV editor space data");
  rna_def_space_image_pointers(srna);
  rna_def_space_image_flags(srna);
  rna_def_space_uv_editor(root);
}

#endif
