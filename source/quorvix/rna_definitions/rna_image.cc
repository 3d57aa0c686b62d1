/* Image data blocks ("Image") with their buffers, saving and GL upload, and the image user record
 * ("ImageUser") through which other data blocks show an image. */
#include "notifier_codes.h"
#include "rna_internal.h"

#include "image_types.h"

#ifdef RNA_RUNTIME

#include "RNA_define.h"

#include "IMB_convert.h"
#include "IMB_formats.h"
#include "IMB_imbuf_types.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_global.h"
#include "QKE_image.h"
#include "QKE_image_hooks.h"
#include "QKE_image_format.h"
#include "QKE_packedfile.h"
#include "QKE_report.h"
#include "QVI_path.h"
#include "QVI_string.h"

#include "scene_types.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstring>

// Exposes the Image and ImageUser structs through RNA, in two halves chosen by RNA_RUNTIME. The
// runtime half holds the callbacks: getters and setters that read the image or its buffer, update
// functions that react to an edit, and functions that scripts call on an image. The other half
// defines the properties and functions and ties them to those callbacks by name, as strings, so a
// renamed or re-typed callback must be changed in both halves. Callbacks that need pixels acquire
// a buffer, use it and release it under the same lock pointer, while saving, updating and GL
// upload take theirs without a lock.
static Image *rna_image(PointerRNA *ptr)
{
  return static_cast<Image *>(ptr->data);
}

// Runs after an edit that makes the loaded pixels out of date, such as a new filename or the
// premultiply flag. The owning ID is tagged after the signal, so dependents are evaluated against
// the image as the signal left it.
static void rna_Image_reload_update(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  QKE_image_handle_signal(rna_image(ptr), nullptr, QKE_IMAGE_SIGNAL_RELOAD);
  DAG_tag_id_and_flush(ptr->owner_id, 0);
}

// Serves the generated size and type properties: buffers made with the old settings must not stay
// in use. Unlike the reload and source updates, it does not tag the owner in the dependency graph.
static void rna_Image_free_update(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  QKE_image_handle_signal(rna_image(ptr), nullptr, QKE_IMAGE_SIGNAL_FREE);
}

static void rna_Image_source_update(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  QKE_image_handle_signal(rna_image(ptr), nullptr, QKE_IMAGE_SIGNAL_SOURCE_CHANGE);
  DAG_tag_id_and_flush(ptr->owner_id, 0);
}

/* Keeps the tile animation inside the xrep * yrep tiles of an animated image. */
static void rna_Image_animation_update(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  Image *ima = rna_image(ptr);
  // Bit 0x2 of tpageflag is the one the "animated" property edits. With it off, start and end are
  // left as typed, and they are clamped once the flag is switched on, because that property runs
  // this update too.
  if (!(ima->tpageflag & 0x2)) {
    return;
  }
  // Tiles are counted from 0, so the last usable index is tiles - 1. With 4 by 2 tiles the count
  // is 8: a start of 9 becomes 1 and an end of 12 becomes 7. The properties limit both factors to
  // 1..16, so the count set through them is 1 to 256 and the cast to short loses nothing.
  const int tiles = ima->xrep * ima->yrep;
  if (ima->twsta >= tiles) {
    ima->twsta = 1;
  }
  if (ima->twend >= tiles) {
    ima->twend = short(tiles - 1);
  }
  // Comes last because the clamping of the end above can move it below a start that was in range.
  // With 8 tiles, a start of 6 and an end of 3 give a start of 1 and an end of 3.
  if (ima->twsta > ima->twend) {
    ima->twsta = 1;
  }
}

// Compares how the current buffer was built with what the image's flag now asks for, and frees the
// buffers only when the two disagree. Without a buffer there is nothing out of date and nothing is
// freed.
static void rna_Image_fields_update(Main * /*main*/, Scene * /*scene*/, PointerRNA *ptr)
{
  Image *ima = rna_image(ptr);
  void *lock = nullptr;
  ImBuf *ibuf = QKE_image_acquire_buffer(ima, nullptr, &lock);
  // Both sides are reduced to a bool before the comparison, since the two flags belong to
  // different fields and need not use the same bit. The result is worked out while the buffer is
  // still held.
  const bool stale =
      ibuf && ((ibuf->kind_flags & IMBUF_FIELDS) != 0) != ((ima->flag & IMA_FIELDS) != 0);
  /* A viewer's buffer comes under the render-result lock, which freeing the buffers takes too. */
  QKE_image_release_buffer(ima, lock);
  if (stale) {
    QKE_image_free_buffers(ima);
  }
}

// Reports the bit depth of the acquired buffer, or 0 when there is none. Float pixels take
// precedence: a buffer that has them reports 128 whatever its planes value is.
static int rna_Image_depth_get(PointerRNA *ptr)
{
  Image *ima = rna_image(ptr);
  void *lock = nullptr;
  ImBuf *ibuf = QKE_image_acquire_buffer(ima, nullptr, &lock);
  int depth = 0;
  if (ibuf) {
    depth = ibuf->float_pixels ? 128 : ibuf->planes;
  }
  // The release is made whether or not a buffer came back, and only after the last read from it.
  // The other locked getters keep the same order.
  QKE_image_release_buffer(ima, lock);
  return depth;
}

// Fills both elements in every case, so a caller sees 0 by 0 rather than leftover values when no
// buffer can be acquired.
static void rna_Image_size_get(PointerRNA *ptr, int *values)
{
  Image *ima = rna_image(ptr);
  void *lock = nullptr;
  ImBuf *ibuf = QKE_image_acquire_buffer(ima, nullptr, &lock);
  values[0] = ibuf ? ibuf->width : 0;
  values[1] = ibuf ? ibuf->height : 0;
  QKE_image_release_buffer(ima, lock);
}

// Walks the buffers already in the list instead of acquiring one, so asking whether an image is
// dirty does not request a buffer. One changed buffer is enough: an image with three buffers of
// which only the last was painted on still returns 1.
static int rna_Image_dirty_get(PointerRNA *ptr)
{
  for (ImBuf *ibuf = static_cast<ImBuf *>(rna_image(ptr)->ibufs.first); ibuf;
       ibuf = ibuf->next) {
    if (ibuf->owner_flags & QKE_IMAGE_BUFFER_CHANGED) {
      return 1;
    }
  }
  return 0;
}

// Looks only at whether the buffer list has an entry. It acquires nothing, so an image whose
// buffers have been freed reports no data until one is requested again.
static int rna_Image_has_data_get(PointerRNA *ptr)
{
  return rna_image(ptr)->ibufs.first != nullptr;
}

// The format belongs to the buffer, not to the Image. Without a buffer, file type 0 is converted
// instead, so the getter still returns a format rather than an error.
static int rna_Image_file_format_get(PointerRNA *ptr)
{
  Image *ima = rna_image(ptr);
  void *lock = nullptr;
  ImBuf *ibuf = QKE_image_acquire_buffer(ima, nullptr, &lock);
  const int imtype = QKE_ftype_to_imtype(ibuf ? ibuf->file_type : 0);
  QKE_image_release_buffer(ima, lock);
  return imtype;
}

// Changes the file type of the buffer in memory and leaves any file on disk alone until a save.
// Movie formats are ignored silently, and so is any value when no buffer can be acquired. The
// choice is stored on the buffer, so it lasts no longer than that buffer.
static void rna_Image_file_format_set(PointerRNA *ptr, int value)
{
  if (QKE_imtype_is_movie(value)) {
    return;
  }
  Image *ima = rna_image(ptr);
  void *lock = nullptr;
  ImBuf *ibuf = QKE_image_acquire_buffer(ima, nullptr, &lock);
  if (ibuf) {
    ibuf->file_type = QKE_imtype_to_ftype(value);
  }
  QKE_image_release_buffer(ima, lock);
}

static void rna_Image_display_aspect_get(PointerRNA *ptr, float *values)
{
  values[0] = rna_image(ptr)->aspx;
  values[1] = rna_image(ptr)->aspy;
}

// Holds an aspect component within 0.1 to 5000, the same limits as the range of the
// "display_aspect" property, so the two must be changed together. An input of 0 gives 0.1 and 6000
// gives 5000.
static float rna_image_aspect_clamp(float value)
{
  return value < 0.1f ? 0.1f : (value > 5000.0f ? 5000.0f : value);
}

// Each component is clamped on its own, so the ratio between them can change: 10000 by 5000 is
// stored as 5000 by 5000.
static void rna_Image_display_aspect_set(PointerRNA *ptr, const float *values)
{
  rna_image(ptr)->aspx = rna_image_aspect_clamp(values[0]);
  rna_image(ptr)->aspy = rna_image_aspect_clamp(values[1]);
}

// The table is defined further down, outside the conditional block, because the property
// definitions use it as well. This declaration lets the item callback below refer to it before
// that point.
extern const EnumPropertyItem rna_image_source_items[];

// Narrows the source menu to the choices that fit the image. A viewer is offered only the viewer
// entry, so it cannot be turned into a file image here, and other images are not offered the
// viewer entry.
static EnumPropertyItem *rna_Image_source_itemf(bContext * /*C*/, PointerRNA *ptr, int *free)
{
  EnumPropertyItem *items = nullptr;
  int total = 0;
  if (rna_image(ptr)->source == IMA_SRC_VIEWER) {
    RNA_enum_item_append_by_value(&items, &total, rna_image_source_items, IMA_SRC_VIEWER);
  }
  else {
    // Relies on the source values from file to generated being consecutive and on each having a
    // row in the table. A new source placed outside that span would not show up in the menu.
    for (int value = IMA_SRC_FILE; value <= IMA_SRC_GENERATED; value++) {
      RNA_enum_item_append_by_value(&items, &total, rna_image_source_items, value);
    }
  }
  RNA_enum_item_terminate(&items, &total);
  *free = 1;
  return items;
}

// Writes the image to the given path with the format, subformat and quality of a scene's render
// settings. The image's own path, type, source and changed marks are left alone, in contrast to
// the plain save. The path is used as given, without being made absolute here.
static void rna_Image_save_render(Image *ima, bContext *C, ReportList *reports, const char *path,
                                  Scene *scene)
{
  // A scene passed by the caller wins and the context is only a fallback. The context pointer is
  // tested as well, so a call without either ends in the report below.
  if (!scene && C) {
    scene = CTX_get_scene(C);
  }
  if (!scene) {
    QKE_report_list_add(reports, RPT_ERROR, "Scene not in context, couldn't get save parameters");
    return;
  }
  // A temporary user carries the chosen scene into the acquire call, so the buffer is requested
  // for that scene and no stored user is altered.
  ImageUser iuser = {};
  iuser.scene = scene;
  iuser.ok = 1; /* a user that is not ok is never given a buffer */
  void *lock = nullptr;
  ImBuf *ibuf = QKE_image_acquire_buffer(ima, &iuser, &lock);
  // Both failures only add a report and then fall through to the release at the end. An early
  // return here would leave the lock held.
  if (!ibuf) {
    QKE_report_list_add(reports, RPT_ERROR, "Couldn't acquire buffer from image");
  }
  else if (!QKE_image_buffer_write(nullptr, ibuf, path, scene->r.imtype, scene->r.subimtype,
                                   scene->r.quality)) {
    QKE_report_list_add_formatted(reports, RPT_ERROR, "Couldn't write image: %s", path);
  }
  QKE_image_release_buffer(ima, lock);
}

/* The image's buffer taken without a lock, or null after the "no image data" report; with
 * need_bytes a buffer without 8-bit pixels counts as none. */
static ImBuf *rna_image_buffer_or_report(Image *ima, ReportList *reports, bool need_bytes)
{
  ImBuf *ibuf = QKE_image_acquire_buffer(ima, nullptr, nullptr);
  if (!ibuf || (need_bytes && !ibuf->byte_pixels)) {
    QKE_report_list_add_formatted(reports, RPT_ERROR, "Image \"%s\" does not have any image data",
                                  ima->id.name + 2);
    return nullptr;
  }
  return ibuf;
}

// Writes the image back to its own path: a packed image by writing out its packed data, any other
// by encoding the buffer. A buffer is needed in both cases, so a packed image without one gets the
// "no image data" report and is not written.
static void rna_Image_save(Image *ima, ReportList *reports)
{
  ImBuf *ibuf = rna_image_buffer_or_report(ima, reports, false);
  if (!ibuf) {
    return;
  }
  char path[240];
  // The copy is made absolute, while the name in the image keeps its relative form. The 240 bytes
  // match the maximum length given to the filename properties, so raising that limit means
  // enlarging this array too.
  QVI_str_copy_bounded(path, ima->name, sizeof(path));
  QVI_path_make_absolute(path, QKE_globals.document_path);
  if (ima->packedfile) {
    // Here 0 means success, whereas the buffer save below returns non-zero in its low 16 bits on
    // success.
    if (QKE_packedfile_write(nullptr, path, ima->packedfile, 0) != 0) {
      QKE_report_list_add_formatted(reports, RPT_ERROR,
                                    "Image \"%s\" could saved packed file to \"%s\"",
                                    ima->id.name + 2, ima->name);
      return;
    }
  }
  else if (!(IMB_imbuf_save_file(ibuf, path, int(ibuf->kind_flags)) & 0xFFFF)) {
    QKE_report_list_add_formatted(reports, RPT_ERROR, "Image \"%s\" could not be saved to \"%s\"",
                                  ima->id.name + 2, ima->name);
    return;
  }
  // Reached only when the write succeeded, since both failures return above. A generated image now
  // has a file behind it and becomes a file image, while movies and sequences keep their source.
  ima->type = IMA_TYPE_IMAGE;
  if (ima->source == IMA_SRC_GENERATED) {
    ima->source = IMA_SRC_FILE;
  }
  // Only the buffer acquired here loses its mark. If another buffer of the same image is still
  // marked as changed, the image goes on reporting itself as dirty.
  ibuf->owner_flags &= ~QKE_IMAGE_BUFFER_CHANGED;
}

// Sends the same signal as the property update, but as a direct call it has no property pointer
// and does not tag an owner.
static void rna_Image_reload(Image *ima)
{
  QKE_image_handle_signal(ima, nullptr, QKE_IMAGE_SIGNAL_RELOAD);
}

// Refreshes the 8-bit pixels from the float ones. Bytes are not demanded from the buffer, because
// producing them is the purpose of the call and a buffer with only float pixels has to be
// accepted.
static void rna_Image_update(Image *ima, ReportList *reports)
{
  ImBuf *ibuf = rna_image_buffer_or_report(ima, reports, false);
  if (ibuf) {
    IMB_float_to_byte_rect(ibuf);
  }
}

// Uploads the image as a mipmapped texture and keeps its name in bindcode. A non-zero bindcode
// means it is already loaded, so a second call returns at once without uploading changed pixels.
// On success the texture stays bound and the texture environment is left on modulate.
static void rna_Image_gl_load(Image *ima, ReportList *reports)
{
  if (ima->bindcode) {
    return;
  }
  // Bytes are demanded because the upload reads byte_pixels directly. An image with only float
  // pixels gets the report until its display pixels have been made with the update function.
  ImBuf *ibuf = rna_image_buffer_or_report(ima, reports, true);
  if (!ibuf) {
    return;
  }
  /* A script run in the background has no current context: the mipmap builder reads the
   * version string it then lacks through a null pointer. */
  if (!glGetString(GL_VERSION)) {
    QKE_report_list_add_formatted(reports, RPT_ERROR,
                                  "Image \"%s\" cannot be loaded: there is no OpenGL context",
                                  ima->id.name + 2);
    return;
  }
  GLuint name = 0;
  // GL state is touched only after every check has passed, so a failed load leaves bindcode at 0
  // and can simply be tried again.
  glGenTextures(1, &name);
  ima->bindcode = int(name);
  glBindTexture(GL_TEXTURE_2D, name);
  // The format arguments promise four bytes per pixel with no gaps: a 64 by 32 buffer is read as
  // 8192 bytes.
  gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, ibuf->width, ibuf->height, GL_RGBA, GL_UNSIGNED_BYTE,
                    ibuf->byte_pixels);
  // This filter samples the reduced levels, so it depends on the mipmaps built just above.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, ibuf->width, ibuf->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               ibuf->byte_pixels);
}

static void rna_Image_gl_free(Image *ima)
{
  // The freeing is done through a hook that may not be set, so it is tested before the call.
  if (QKE_image_gpu_hooks.gpu_image_textures_free) {
    QKE_image_gpu_hooks.gpu_image_textures_free(ima);
  }
  // This is bit 0x20 of flag, not of tpageflag, where the same bit is the "clamp_y" property.
  ima->flag &= ~0x20;
}

// Recomputes the frame the user shows for the scene's current frame, as start, offset, length or
// cycling may just have changed. Without a scene there is no current frame and the user is left as
// it is.
static void rna_ImageUser_update(Main * /*main*/, Scene *scene, PointerRNA *ptr)
{
  if (scene) {
    QKE_image_user_compute_frame(static_cast<ImageUser *>(ptr->data), scene->r.cfra, 0);
  }
}

#else

#include "rna_define_fields.h"

#include <climits>

#endif

// Shared by both halves, which is why it stands outside the conditional blocks. The definitions
// offer it as the items of "source", and the runtime callback picks rows from it by value, so the
// numbers have to agree with the IMA_SRC constants. The row with a null identifier ends the table.
const EnumPropertyItem rna_image_source_items[] = {
    {1, "FILE", 0, "File", "Single image file"},
    {2, "SEQUENCE", 0, "Sequence", "Multiple image files, as a sequence"},
    {3, "MOVIE", 0, "Movie", "Movie file"},
    {4, "GENERATED", 0, "Generated", "Generated image"},
    {5, "VIEWER", 0, "Viewer", "Compositing node viewer"},
    {0, nullptr, 0, nullptr, nullptr},
};

#ifndef RNA_RUNTIME

// Callback names used by several properties are spelled once here. They have to match the runtime
// functions exactly, since a string is not checked against them in this file.
static const char *const reload = "rna_Image_reload_update";
static const char *const free_buffers = "rna_Image_free_update";
static const char *const animation = "rna_Image_animation_update";

// Defines a boolean on one bit of an integer field. The field helper is given no update, because
// the notifier and the callback are set together here; a null update still leaves the notifier in
// place.
static PropertyRNA *def_image_flag(StructRNA *srna, const char *identifier, const char *field,
                                   int bit, const char *ui_name, const char *description,
                                   const char *update)
{
  PropertyRNA *prop = rna_def_field_flag(srna, identifier, field, bit, ui_name, nullptr);
  RNA_def_property_ui_text_set(prop, ui_name, description);
  RNA_def_property_update(prop, NOTIFY_IMAGE | NDATA_IMAGE_SETTINGS, update);
  return prop;
}

static PropertyRNA *def_image_int(StructRNA *srna, const char *identifier, const char *field,
                                  int min, int max, const char *ui_name, const char *description,
                                  const char *update)
{
  PropertyRNA *prop = rna_def_field_int(srna, identifier, PROP_NONE, field, min, max, ui_name,
                                        nullptr);
  RNA_def_property_add_flag(prop, PF_RAW_ITEM);
  RNA_def_property_ui_text_set(prop, ui_name, description);
  RNA_def_property_update(prop, NOTIFY_IMAGE | NDATA_IMAGE_SETTINGS, update);
  return prop;
}

// With bits set, the enum covers only its own bits of a shared field; otherwise it is the whole
// field. "mapping" and "field_order" need the first form, as both live in flag beside "fields"
// (0x1) and "premultiply" (0x4), and storing a bare 16 there would wipe the others.
static PropertyRNA *def_image_enum(StructRNA *srna, const char *identifier, const char *field,
                                   const EnumPropertyItem *items, bool bits, const char *ui_name,
                                   const char *description, const char *update)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, PROP_ENUM, PROP_NONE);
  if (bits) {
    RNA_def_property_enum_bitflag_sdna(prop, nullptr, field);
  }
  else {
    RNA_def_property_enum_sdna(prop, nullptr, field);
  }
  RNA_def_property_enum_items(prop, items);
  RNA_def_property_ui_text_set(prop, ui_name, description);
  RNA_def_property_update(prop, NOTIFY_IMAGE | NDATA_IMAGE_SETTINGS, update);
  return prop;
}

// Defines a value computed by a getter, with no setter and with editing turned off. Only booleans
// are told apart: every other type is given integer callbacks, so a float or string property
// cannot be made with it.
static PropertyRNA *def_read_only(StructRNA *srna, const char *identifier, int type,
                                  int subtype, const char *get, const char *ui_name,
                                  const char *description)
{
  PropertyRNA *prop = RNA_def_property(srna, identifier, type, subtype);
  if (type == PROP_BOOLEAN) {
    RNA_def_property_boolean_funcs(prop, get, nullptr);
  }
  else {
    RNA_def_property_int_funcs(prop, get, nullptr, nullptr);
  }
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, ui_name, description);
  return prop;
}

// The flags decide which extra arguments a callback receives after the image: context and reports
// for "save_render", reports alone for "save", "update" and "gl_load", none for "reload" and
// "gl_free". A changed flag needs the matching change in the C++ signature.
static void rna_def_image_methods(StructRNA *srna)
{
  MethodRNA *func = RNA_def_function(srna, "save_render", "rna_Image_save_render",
                                     MF_USE_CONTEXT | MF_USE_REPORTS);
  func->description = "Save image to a specific path using a scenes render settings";
  PropertyRNA *parm = RNA_def_string_file_path_prop(func, "path", "", 0, "",
                                                    "Save path.");
  RNA_def_property_add_flag(parm, PF_REQUIRED);
  // Not marked as required, unlike the path: when it is omitted, the callback takes the scene from
  // the context.
  parm = RNA_def_property(func, "scene", PROP_POINTER, PROP_NONE);
  RNA_def_property_struct_type(parm, "Scene");
  RNA_def_property_ui_text_set(parm, "", "Scene to take image parameters from.");

  func = RNA_def_function(srna, "save", "rna_Image_save", MF_USE_REPORTS);
  func->description = "Save image to its source path";
  func = RNA_def_function(srna, "reload", "rna_Image_reload", 0);
  func->description = "Reload the image from its source path";
  func = RNA_def_function(srna, "update", "rna_Image_update", MF_USE_REPORTS);
  func->description = "Update the display image from the floating point buffer";
  func = RNA_def_function(srna, "gl_load", "rna_Image_gl_load", MF_USE_REPORTS);
  func->description = "Load the image into OpenGL graphics memory";
  func = RNA_def_function(srna, "gl_free", "rna_Image_gl_free", 0);
  func->description = "Free the image from OpenGL graphics memory";
}

static void rna_def_image(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "Image", "ID");
  RNA_def_struct_sdna(srna, "Image");
  RNA_def_struct_ui_text_set(srna, "Image",
                             "Image datablock referencing an external or packed image");
  RNA_def_struct_flag(srna, SF_ID | SF_COUNTS_USERS);
  RNA_def_struct_ui_icon(srna, 183);

  def_image_flag(srna, "animated", "tpageflag", 0x2, "Animated",
                 "Use as animated texture in the game engine", animation);
  def_image_int(srna, "animation_start", "twsta", 0, 128, "Animation Start",
                "Start frame of an animated texture", animation);
  def_image_int(srna, "animation_end", "twend", 0, 128, "Animation End",
                "End frame of an animated texture", animation);
  def_image_int(srna, "animation_speed", "animspeed", 1, 100, "Animation Speed",
                "Speed of the animation in frames per second", nullptr);
  def_image_flag(srna, "clamp_x", "tpageflag", 0x10, "Clamp X",
                 "Disable texture repeating horizontally", nullptr);
  def_image_flag(srna, "clamp_y", "tpageflag", 0x20, "Clamp Y",
                 "Disable texture repeating vertically", nullptr);
  def_image_flag(srna, "tiles", "tpageflag", 0x1, "Tiles",
                 "Use of tilemode for faces (default shift-LMB to pick the tile for selected "
                 "faces)",
                 nullptr);
  def_image_int(srna, "tiles_x", "xrep", 1, 16, "Tiles X",
                "Degree of repetition in the X direction", nullptr);
  def_image_int(srna, "tiles_y", "yrep", 1, 16, "Tiles Y",
                "Degree of repetition in the Y direction", nullptr);
  def_image_int(srna, "generated_width", "gen_x", 1, 16384, "Generated Width",
                "Generated image width", free_buffers);
  def_image_int(srna, "generated_height", "gen_y", 1, 16384, "Generated Height",
                "Generated image height", free_buffers);

  def_read_only(srna, "depth", PROP_INT, PROP_UNSIGNED, "rna_Image_depth_get", "Depth",
                "Image bit depth");
  def_read_only(srna, "dirty", PROP_BOOLEAN, PROP_NONE, "rna_Image_dirty_get", "Dirty",
                "Image has changed and is not saved");
  def_read_only(srna, "has_data", PROP_BOOLEAN, PROP_NONE, "rna_Image_has_data_get",
                "Has data", "True if this image has data");
  // Defined without a getter at first, because the value is an array. The length of 2 is set next,
  // and then the getter that fills exactly two elements.
  PropertyRNA *prop = def_read_only(srna, "size", PROP_INT, PROP_XYZ, nullptr, "Size",
                                    "Width and height in pixels, zero when image data cant be "
                                    "loaded");
  RNA_def_property_array(prop, 2);
  RNA_def_property_int_funcs(prop, "rna_Image_size_get", nullptr, nullptr);

  prop = RNA_def_property(srna, "display_aspect", PROP_FLOAT, PROP_XYZ);
  RNA_def_property_array(prop, 2);
  RNA_def_property_float_funcs(prop, "rna_Image_display_aspect_get",
                               "rna_Image_display_aspect_set", nullptr);
  RNA_def_property_range(prop, 0.1, 5000);
  RNA_def_property_add_flag(prop, PF_RAW_ITEM);
  RNA_def_property_ui_text_set(prop, "Display Aspect",
                               "Display Aspect for this image, does not affect rendering");
  RNA_def_property_update(prop, NOTIFY_IMAGE | NDATA_IMAGE_SETTINGS, nullptr);

  static const EnumPropertyItem field_order_items[] = {
      {0, "EVEN", 0, "Even", ""},
      {2, "ODD", 0, "Odd", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  def_image_enum(srna, "field_order", "flag", field_order_items, true, "Field Order",
                 "Order of video fields. Select which lines are displayed first", nullptr);
  def_image_flag(srna, "fields", "flag", 0x1, "Fields", "Use fields of the image",
                 "rna_Image_fields_update");
  static const EnumPropertyItem mapping_items[] = {
      {0, "UV", 0, "UV Coordinates", ""},
      {16, "REFLECTION", 0, "Reflection", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  def_image_enum(srna, "mapping", "flag", mapping_items, true, "Mapping",
                 "Mapping type to use for this image in the game engine", nullptr);
  def_image_flag(srna, "premultiply", "flag", 0x4, "Premultiply",
                 "Convert RGB from key alpha to premultiplied alpha", reload);

  static const EnumPropertyItem file_format_items[] = {
      {0, "", 0, "Image", ""},
      {20, "BMP", 0, "BMP", ""},
      {1, "IRIS", 0, "Iris", ""},
      {17, "PNG", 0, "PNG", ""},
      {4, "JPEG", 0, "JPEG", ""},
      {0, "TARGA", 0, "Targa", ""},
      {14, "TARGA_RAW", 0, "Targa Raw", ""},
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
  prop = RNA_def_property(srna, "file_format", PROP_ENUM, PROP_NONE);
  RNA_def_property_enum_items(prop, file_format_items);
  RNA_def_property_enum_funcs(prop, "rna_Image_file_format_get", "rna_Image_file_format_set",
                              nullptr);
  RNA_def_property_ui_text_set(prop, "File Format", "Format used for re-saving this file");

  // Both properties edit the same name field. The first reloads the image after an edit, while the
  // raw one has no callback, so a script can change the path and keep the current pixels.
  const char *names[][4] = {
      {"filename", "Image/Movie file name", "rna_Image_reload_update", "n"},
      {"filename_raw", "Image/Movie file name (without data refreshing)", nullptr, ""},
  };
  for (const auto &n : names) {
    prop = RNA_def_property(srna, n[0], PROP_STRING, PROP_FILEPATH);
    RNA_def_property_string_sdna(prop, nullptr, "name");
    RNA_def_property_string_maxlength(prop, 240);
    RNA_def_property_ui_text_set(prop, "Filename", n[1]);
    RNA_def_property_update(prop, n[3][0] ? (NOTIFY_IMAGE | NDATA_IMAGE_SETTINGS) : 0, n[2]);
  }

  static const EnumPropertyItem generated_items[] = {
      {0, "BLANK", 0, "Blank", "Generate a blank image"},
      {1, "UV_GRID", 0, "UV Grid", "Generated grid to test UV mappings"},
      {2, "COLOR_GRID", 0, "Color Grid", "Generated improved UV grid to test UV mappings"},
      {0, nullptr, 0, nullptr, nullptr},
  };
  def_image_enum(srna, "generated_type", "gen_type", generated_items, false, "Generated Type",
                 "Generated image type", free_buffers);

  prop = rna_def_field_pointer(srna, "packed_file", "packedfile", "PackedFile", "Packed File");

  prop = def_image_enum(srna, "source", "source", rna_image_source_items, false, "Source",
                        "Where the image comes from", "rna_Image_source_update");
  // The full table is registered above, and this callback replaces it at run time with the entries
  // valid for the particular image.
  RNA_def_property_enum_funcs(prop, nullptr, nullptr, "rna_Image_source_itemf");
  RNA_def_property_enum_default(prop, IMA_SRC_FILE);

  static const EnumPropertyItem type_items[] = {
      {0, "IMAGE", 0, "Image", ""},
      {1, "MULTILAYER", 0, "Multilayer", ""},
      {2, "UV_TEST", 0, "UV Test", ""},
      {4, "RENDER_RESULT", 0, "Render Result", ""},
      {5, "COMPOSITING", 0, "Compositing", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  prop = rna_def_field_enum(srna, "type", "type", type_items, "Type", nullptr);
  // Users cannot set the type; within this file it changes only when a successful save turns the
  // image into a plain one.
  RNA_def_property_remove_flag(prop, PF_EDITABLE);
  RNA_def_property_ui_text_set(prop, "Type", "How to generate the image");

  rna_def_image_methods(srna);
}

static void rna_def_image_user(QuorvixRNA *root)
{
  StructRNA *srna = RNA_def_struct(root, "ImageUser", nullptr);
  RNA_def_struct_sdna(srna, "ImageUser");
  RNA_def_struct_ui_text_set(srna, "ImageUser",
                             "Parameters defining how an Image datablock is used by another "
                             "datablock");
  RNA_def_struct_ui_icon(srna, 17);
  const char *update = "rna_ImageUser_update";

  // These properties differ only in their data, so one loop defines them with the same update. A
  // changed value therefore recomputes the user's frame at once.
  const struct {
    const char *identifier, *field;
    int subtype, min, max;
    const char *ui_name, *description;
  } ints[] = {
      {"fields_per_frame", "fie_ima", PROP_NONE, SHRT_MIN, SHRT_MAX, "Fields per Frame",
       "The number of fields per rendered frame (2 fields is 1 image)"},
      {"frames", "frames", PROP_NONE, 0, 300000, "Frames",
       "Sets the number of images of a movie to use"},
      {"offset", "offset", PROP_NONE, -300000, 300000, "Offset",
       "Offsets the number of the frame to use in the animation"},
      {"frame_start", "sfra", PROP_TIME, 1, 300000, "Start Frame",
       "Sets the global starting frame of the movie"},
  };
  for (const auto &i : ints) {
    PropertyRNA *prop =
        rna_def_field_int(srna, i.identifier, i.subtype, i.field, i.min, i.max, i.ui_name, update);
    RNA_def_property_add_flag(prop, PF_RAW_ITEM);
    RNA_def_property_ui_text_set(prop, i.ui_name, i.description);
  }
  PropertyRNA *prop = rna_def_field_flag(srna, "auto_refresh", "flag", IMA_ANIM_ALWAYS,
                                         "Auto Refresh", update);
  RNA_def_property_ui_text_set(prop, "Auto Refresh", "Always refresh image on frame changes");
  prop = rna_def_field_flag(srna, "cyclic", "cycl", 0, "Cyclic", update);
  RNA_def_property_add_flag(prop, PF_RAW_ITEM);
  RNA_def_property_ui_text_set(prop, "Cyclic", "Cycle the images in the movie");

  const char *layers[][3] = {{"multilayer_layer", "layer", "Layer in multilayer image"},
                             {"multilayer_pass", "pass", "Pass in multilayer image"}};
  for (const auto &l : layers) {
    prop = RNA_def_property(srna, l[0], PROP_INT, PROP_UNSIGNED);
    RNA_def_property_int_sdna(prop, nullptr, l[1]);
    RNA_def_property_range(prop, 0, 32767);
    // Layer and pass can be read but not edited through RNA, which is why they are given no update
    // callback.
    RNA_def_property_remove_flag(prop, PF_EDITABLE);
    RNA_def_property_ui_text_set(prop, l[2], "");
  }
}

// The only function here that is not static: both structs are registered through it.
void RNA_def_image(QuorvixRNA *root)
{
  rna_def_image(root);
  rna_def_image_user(root);
}

#endif
