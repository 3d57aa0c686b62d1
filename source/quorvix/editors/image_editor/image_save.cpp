/* Saving the shown image: "Save" and "Save As", through a temporary file beside the target that
 * is renamed over it only once it is complete, so a failed save never spoils the old file. */
#include "ED_image.h"
#include "image_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_image.h"
#include "QKE_image_format.h"
#include "QKE_report.h"
#include "QVI_fileops.h"
#include "QVI_path.h"
#include "IMB_imbuf_types.h"
#include "RE_pipeline.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_cursors.h"
#include "WM_file_commands_api.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "image_types.h"
#include "scene_types.h"
#include "space_editors_types.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unistd.h>

namespace
{

// Has to equal the MULTILAYER entry of image_file_type_items, because the number chosen there is
// stored in the space's imtypenr and compared with this constant when saving.
constexpr int IMTYPE_MULTILAYER = 28;
constexpr int IMTYPE_PNG = 17;

/* What an image keeps of a path (239 characters) and what a buffer keeps (1022). */
constexpr size_t IMAGE_PATH_KEPT = 239;
// Stands for the room in a buffer's file_name; a static_assert in image_save_doit stops the build
// if that array becomes too small for this many characters and the terminator.
constexpr size_t BUFFER_PATH_KEPT = 1022;

// The first number of an entry is what ends up in SpaceImage.imtypenr, so it must not be
// renumbered to tidy the list. Targa legitimately uses 0, so the closing entry is told apart by
// its null identifier, not by its value.
const EnumPropertyItem image_file_type_items[] = {
    {0, "TARGA", 0, "Targa", ""},
    {14, "TARGA RAW", 0, "Targa Raw", ""},
    {17, "PNG", 0, "PNG", ""},
    {20, "BMP", 0, "BMP", ""},
    {4, "JPEG", 0, "Jpeg", ""},
    {1, "IRIS", 0, "Iris", ""},
    {22, "TIFF", 0, "Tiff", ""},
    {21, "RADIANCE_HDR", 0, "Radiance HDR", ""},
    {26, "CINEON", 0, "Cineon", ""},
    {27, "DPX", 0, "DPX", ""},
    {23, "OPENEXR", 0, "OpenEXR", ""},
    {28, "MULTILAYER", 0, "MultiLayer", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

// An existing file is judged by access() alone and must be answered first: opening it with "wb",
// as done below for a missing one, would empty it.
bool path_writable(const char *path)
{
  if (access(path, F_OK) == 0) {
    return access(path, W_OK) == 0;
  }
  /* A missing file is created to learn whether it could be, and removed again. */
  FILE *f = std::fopen(path, "wb");
  if (!f) {
    return false;
  }
  std::fclose(f);
  std::remove(path);
  return true;
}

bool image_poll_can_save(bContext *C)
{
  if (!image_poll_has_buffer(C)) {
    return false;
  }
  SpaceImage *sima = CTX_get_image_space(C);
  void *lock = nullptr;
  ImBuf *ibuf = ED_space_image_acquire_buffer(sima, &lock);
  // Worked out while the buffer is still held, since file_name lives inside it; only the bool
  // outlives the release.
  const bool ok = ibuf && ibuf->file_name[0] && path_writable(ibuf->file_name);
  ED_space_image_release_buffer(sima, lock);
  return ok;
}

/* Writes through a temporary file beside path; the old file stays until the new one is done. A
 * link is seen through (it stays a link); a device, pipe or folder at path is never replaced. */
template <typename WriteFn> bool write_replacing(const char *path, WriteFn write)
{
  char target[QVI_PATH_MAX];
  // 0 means target now holds the real file to replace, a positive value that something other than
  // a regular file is there, a negative one that errno tells why. With a link /a/x.png to
  // /b/x.png, target is /b/x.png, so the temporary file is made in /b and the rename leaves the
  // link in /a alone.
  const int kind = QVI_file_replace_target(path, target, sizeof(target));
  if (kind != 0) {
    std::fprintf(stderr, "%s: %s\n", path, kind > 0 ? "not a regular file" : std::strerror(errno));
    return false;
  }
  // Staying in the target's own folder matters: rename() cannot move a file across file systems,
  // and within one it swaps the new file in as a single step.
  const std::string temporary = std::string(target) + ".saving~";
  if (!write(temporary.c_str())) {
    unlink(temporary.c_str()); /* never a folder of that name */
    return false;
  }
  if (std::rename(temporary.c_str(), target) != 0) {
    // Printed before the unlink, which could overwrite errno with an error of its own.
    std::perror(path);
    unlink(temporary.c_str()); /* never a folder of that name */
    return false;
  }
  return true;
}

// Image and buffer must name the same file after a save that is not a copy, so both are set
// together. snprintf would cut an overlong path silently, which is why image_save_doit checks the
// length beforehand.
void store_paths(Image *ima, ImBuf *ibuf, const char *path)
{
  std::snprintf(ima->name, sizeof(ima->name), "%s", path);
  if (ibuf) {
    std::snprintf(ibuf->file_name, sizeof(ibuf->file_name), "%s", path);
  }
}

/* The common part of both saves; false when nothing was written (with a report). */
bool image_save_doit(bContext *C, SpaceImage *sima, Scene *scene, wmOperator *op, char *path)
{
  // The buffer stays acquired from here to the end, so each return on the way has to release it
  // with the same lock.
  bool saved = false;
  void *lock = nullptr;
  ImBuf *ibuf = ED_space_image_acquire_buffer(sima, &lock);
  Image *ima = sima->image;
  if (!ibuf || !ima) {
    ED_space_image_release_buffer(sima, lock);
    return false;
  }
  // Only "Save As" defines these two properties, hence the lookup before each read. Under "Save"
  // both come out false: the image takes over the path, in its absolute form.
  const bool relative = RNA_struct_lookup_property(op->ptr, "relative_path") &&
                        RNA_boolean_get(op->ptr, "relative_path");
  const bool copy =
      RNA_struct_lookup_property(op->ptr, "copy") && RNA_boolean_get(op->ptr, "copy");

  // Changes the caller's array in place, as does the extension step below, so path must point to a
  // QVI_PATH_MAX array and not to a string of just the right length.
  if (QVI_path_make_absolute(path, QKE_globals.document_path) < 0) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "Couldn't write image: %s", path);
    ED_space_image_release_buffer(sima, lock);
    return false;
  }
  if (scene && (scene->r.scemode & R_EXTENSION)) {
    // Comes before the length check so that the added characters count too: a path of 236
    // characters that gains four reaches 240 and is refused, one over the 239 an image keeps.
    QKE_image_path_add_extension(path, sima->imtypenr);
  }
  // Other values of planes leave the buffer's own depth as it was.
  if (scene && (scene->r.planes == 32 || scene->r.planes == 24)) {
    ibuf->planes = (unsigned char)scene->r.planes;
  }
  /* Keeping a path the image cannot hold whole would point it at another file. */
  if (!copy && std::strlen(path) > IMAGE_PATH_KEPT) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR,
                                  "Couldn't write image: %s (path too long)", path);
    ED_space_image_release_buffer(sima, lock);
    return false;
  }
  static_assert(sizeof(((ImBuf *)nullptr)->file_name) > BUFFER_PATH_KEPT);

  // Placed after the last early return. A return added between here and the matching call with
  // false would leave the busy cursor on.
  WM_windows_busy_cursor(C, true);
  // Two forms of the path are needed from here on: path stays absolute and is where the file is
  // written, while stored is what the image remembers and may become relative to the document.
  char stored[QVI_PATH_MAX];
  std::snprintf(stored, sizeof(stored), "%s", path);
  /* Relative to a document never saved, the path would name another file once it is. */
  if (relative && QKE_globals.relbase_valid) {
    QVI_path_make_relative(stored, QKE_globals.document_path);
  }
  // Multilayer files are written from the image's render result, not from ibuf; the other formats
  // write the single buffer acquired above.
  if (sima->imtypenr == IMTYPE_MULTILAYER) {
    RenderResult *rr = QKE_image_render_result_acquire(scene, ima);
    if (rr) {
      const int quality = scene ? scene->r.quality : 90;
      // The writer receives the temporary name, whereas the messages to the user quote path, the
      // name they asked for.
      if (write_replacing(path, [&](const char *to) {
            return RE_result_write_multilayer(rr, to, quality, op->reports) != 0;
          })) {
        saved = true;
        if (!copy) {
          store_paths(ima, ibuf, stored);
          // The file holds the whole result, so the changed mark goes from every buffer of the
          // image. The single-buffer branch below clears it on ibuf alone, since nothing else was
          // written there.
          for (auto *b = static_cast<ImBuf *>(ima->ibufs.first); b; b = b->next) {
            b->owner_flags &= ~QKE_IMAGE_BUFFER_CHANGED;
          }
        }
      }
      else {
        QKE_report_list_add_formatted(op->reports, RPT_ERROR, "Couldn't write image: %s", path);
      }
    }
    else {
      QKE_report_list_add(op->reports, RPT_ERROR, "Did not write, no Multilayer Image");
    }
    // Runs for a null result as well, pairing each acquire with one release.
    QKE_image_render_result_release(scene, ima);
  }
  else if (write_replacing(path, [&](const char *to) {
             return QKE_image_buffer_write(scene, ibuf, to, sima->imtypenr,
                                           scene ? scene->r.subimtype : 0,
                                           scene ? scene->r.quality : 90) != 0;
           })) {
    saved = true;
    if (!copy) {
      store_paths(ima, ibuf, stored);
      ibuf->owner_flags &= ~QKE_IMAGE_BUFFER_CHANGED;
      if (ima->type == IMA_TYPE_R_RESULT) {
        ima->type = IMA_TYPE_IMAGE;
        /* The render result's arrays stay the result's: let go without freeing. */
        const unsigned borrowed = ~ibuf->owned_flags;
        // With only IMBUF_BYTE_PIXELS in owned_flags, borrowed contains the other three bits:
        // byte_pixels is kept, and the float and both depth pointers are cleared.
        if (borrowed & IMBUF_BYTE_PIXELS) {
          ibuf->byte_pixels = nullptr;
        }
        if (borrowed & IMBUF_FLOAT_PIXELS) {
          ibuf->float_pixels = nullptr;
        }
        if (borrowed & IMBUF_INT_Z) {
          ibuf->z_int = nullptr;
        }
        if (borrowed & IMBUF_FLOAT_Z) {
          ibuf->z_float = nullptr;
        }
      }
      // Once saved, the pixels have a file behind them, so a generated or viewer image turns into
      // an ordinary file image.
      if (ima->source == IMA_SRC_GENERATED || ima->source == IMA_SRC_VIEWER) {
        ima->source = IMA_SRC_FILE;
        ima->type = IMA_TYPE_IMAGE;
      }
      // The data-block is named after the file without its folders: /tmp/shots/b.png gives b.png.
      const char *slash = std::strrchr(path, '/');
      QKE_id_rename(&ima->id, slash ? slash + 1 : path);
    }
  }
  else {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "Couldn't write image: %s", path);
  }
  // Sent after a failed write too; only the early returns above skip it.
  WM_notifier_add(C, IMAGE_NOTE_EDITED, sima->image);
  WM_windows_busy_cursor(C, false);
  ED_space_image_release_buffer(sima, lock);
  return saved;
}

int save_as_exec(bContext *C, wmOperator *op)
{
  SpaceImage *sima = CTX_get_image_space(C);
  if (!sima || !sima->image) {
    return OPERATOR_CANCELLED;
  }
  // image_save_doit takes the format from the space, not from the operator, so this has to be set
  // before the call.
  sima->imtypenr = short(RNA_enum_get(op->ptr, "file_type"));
  char path[QVI_PATH_MAX];
  char *given = RNA_string_get_alloc(op->ptr, "path", nullptr, 0);
  // The property's text can have any length, so it is fetched as an allocated string and measured
  // first. The strict comparison leaves one byte for the terminator.
  const bool fits = given && std::strlen(given) < sizeof(path);
  if (fits) {
    std::memcpy(path, given, std::strlen(given) + 1);
  }
  else {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "Couldn't write image: %s (path too long)",
                                  given ? given : "");
  }
  // Freed only now because the report above still quotes it.
  MEM_free_block(given);
  if (!fits) {
    return OPERATOR_CANCELLED;
  }
  return image_save_doit(C, sima, CTX_get_scene(C), op, path) ? OPERATOR_FINISHED
                                                              : OPERATOR_CANCELLED;
}

// Asks merely whether a result exists; it is released again at once, so a caller that wants to use
// it must acquire it itself.
bool has_render_result(Scene *scene, Image *ima)
{
  const bool has = QKE_image_render_result_acquire(scene, ima) != nullptr;
  QKE_image_render_result_release(scene, ima);
  return has;
}

int save_as_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  image_relative_path_default(op);
  // A path supplied by the caller, as from a script, skips the file browser and the guessing of
  // defaults below.
  if (RNA_property_was_set(op->ptr, "path")) {
    return save_as_exec(C, op);
  }
  SpaceImage *sima = CTX_get_image_space(C);
  Image *ima = sima ? sima->image : nullptr;
  Scene *scene = CTX_get_scene(C);
  void *lock = nullptr;
  ImBuf *ibuf = sima ? ED_space_image_acquire_buffer(sima, &lock) : nullptr;
  if (!ima || !ibuf) {
    if (sima) {
      ED_space_image_release_buffer(sima, lock);
    }
    return OPERATOR_CANCELLED;
  }
  // The order of these cases decides the proposed format. An available render result wins over the
  // image's type, except for a multilayer sequence, which falls through to the format of the file
  // it was read from.
  if (has_render_result(scene, ima) &&
      !(ima->source == IMA_SRC_SEQUENCE && ima->type == IMA_TYPE_MULTILAYER)) {
    sima->imtypenr = IMTYPE_MULTILAYER;
  }
  else if (ima->type == IMA_TYPE_R_RESULT) {
    sima->imtypenr = scene ? scene->r.imtype : IMTYPE_PNG;
  }
  else if (ima->source == IMA_SRC_GENERATED) {
    sima->imtypenr = IMTYPE_PNG;
  }
  else {
    sima->imtypenr = short(QKE_ftype_to_imtype(ibuf->file_type));
  }
  RNA_enum_set(op->ptr, "file_type", sima->imtypenr);
  // The default path is put into the buffer itself, not just into the operator, so it stays there
  // even if the browser is cancelled.
  if (!ibuf->file_name[0]) {
    std::snprintf(ibuf->file_name, sizeof(ibuf->file_name), "%s", QKE_globals.image_path);
  }
  // Without a copy, saving would turn the render result into a file image. The default gives way
  // to a value that was set explicitly.
  if ((ima->type == IMA_TYPE_R_RESULT || ima->type == IMA_TYPE_COMPOSITE) &&
      !RNA_property_was_set(op->ptr, "copy")) {
    RNA_boolean_set(op->ptr, "copy", true);
  }
  RNA_string_set(op->ptr, "path", ibuf->file_name);
  ED_space_image_release_buffer(sima, lock);
  // Nothing has been written at this point; the browser only starts with the properties filled in
  // above.
  return WM_event_add_fileselect(C, op) ? OPERATOR_RUNNING_MODAL : OPERATOR_CANCELLED;
}

void IMAGE_OT_save_as(wmOperatorType *ot)
{
  ot->ui_name = "Save As";
  ot->idname = "IMAGE_OT_save_as";
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  ot->on_exec = save_as_exec;
  ot->on_invoke = save_as_invoke;
  ot->on_poll = image_poll_has_buffer;
  RNA_def_enum(ot->props_struct, "file_type", image_file_type_items, IMTYPE_PNG, "File Type",
               "File type to save image as.");
  WM_op_props_define_filebrowser(ot, WM_FILTER_FOLDER | WM_FILTER_IMAGE | WM_FILTER_MOVIE, 9,
                                 true);
  RNA_def_boolean_prop(ot->props_struct, "relative_path", 0, "Relative Path",
                       "Save image with relative path to current .quorv file");
  RNA_def_boolean_prop(ot->props_struct, "copy", 0, "Copy",
                       "Create a new image file without modifying the current image in quorvix");
}

int save_exec(bContext *C, wmOperator *op)
{
  SpaceImage *sima = CTX_get_image_space(C);
  Image *ima = sima ? sima->image : nullptr;
  void *lock = nullptr;
  ImBuf *ibuf = ima ? ED_space_image_acquire_buffer(sima, &lock) : nullptr;
  if (!ibuf) {
    if (ima) {
      ED_space_image_release_buffer(sima, lock);
    }
    return OPERATOR_CANCELLED;
  }
  char path[QVI_PATH_MAX];
  const char *from = ibuf->file_name[0] ? ibuf->file_name : QKE_globals.image_path;
  const bool fits = std::strlen(from) < sizeof(path);
  if (fits) {
    std::memcpy(path, from, std::strlen(from) + 1);
  }
  // A scratch copy for the access checks. path is handed on as it was, and image_save_doit
  // resolves it again. When the name did not fit, path is uninitialised, so an empty string is
  // used instead of reading it.
  char absolute[QVI_PATH_MAX];
  std::snprintf(absolute, sizeof(absolute), "%s", fits ? path : "");
  const bool resolved = fits && QVI_path_make_absolute(absolute, QKE_globals.document_path) >= 0;
  // The file has to exist already and be writable; "Save" overwrites and does not create.
  if (resolved && access(absolute, F_OK) == 0 && access(absolute, W_OK) == 0) {
    Scene *scene = CTX_get_scene(C);
    sima->imtypenr = has_render_result(scene, ima) ? short(IMTYPE_MULTILAYER)
                                                   : short(QKE_ftype_to_imtype(ibuf->file_type));
    // Released first because image_save_doit acquires the buffer itself. The name is already in
    // path, so nothing below depends on the buffer.
    ED_space_image_release_buffer(sima, lock);
    return image_save_doit(C, sima, scene, op, path) ? OPERATOR_FINISHED : OPERATOR_CANCELLED;
  }
  ED_space_image_release_buffer(sima, lock);
  QKE_report_list_add(op->reports, RPT_ERROR, "Can not save image.");
  return OPERATOR_CANCELLED;
}

void IMAGE_OT_save(wmOperatorType *ot)
{
  ot->ui_name = "Save";
  ot->idname = "IMAGE_OT_save";
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
  ot->on_exec = save_exec;
  ot->on_poll = image_poll_can_save;
}

} // namespace

void image_save_operatortypes(void)
{
  // An operator added to this file has to be listed here as well, or it is not registered.
  for (auto *define : {IMAGE_OT_save_as, IMAGE_OT_save}) {
    WM_operatortype_register(define);
  }
}
