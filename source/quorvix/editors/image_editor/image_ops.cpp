/* The image file operators: reload, saving a sequence's painted frames, packing and unpacking.
 * Loading, writing and packing themselves are the kernel's and the image-buffer library's. */
#include "ED_image.h"
#include "image_intern.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_image.h"
#include "QKE_packedfile.h"
#include "QKE_report.h"
#include "QVI_path.h"
#include "IMB_formats.h"
#include "IMB_imbuf_types.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_layout.h"
#include "UI_popup.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "image_types.h"
#include "space_editors_types.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace
{

// Sets name, identifier and flags for the four operators here. Callbacks and properties are left
// to the caller, and all four take part in undo.
void operator_base(wmOperatorType *ot, const char *name, const char *idname)
{
  ot->ui_name = name;
  ot->idname = idname;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

// True while the buffer holds changes not yet written to its file. save_sequence_exec clears the
// flag after a successful write, and packing from disk is refused while it is set.
bool buffer_dirty(const ImBuf *ibuf)
{
  return ibuf->owner_flags & QKE_IMAGE_BUFFER_CHANGED;
}

// The operator has no poll, so the image is tested here. Outside an image space the signal is sent
// with a null user.
int reload_exec(bContext *C, wmOperator *)
{
  Image *ima = CTX_get_edit_image(C);
  if (!ima) {
    return OPERATOR_CANCELLED;
  }
  QKE_image_handle_signal(ima, image_space_user(C), QKE_IMAGE_SIGNAL_RELOAD);
  WM_notifier_add(C, IMAGE_NOTE_EDITED, ima);
  return OPERATOR_FINISHED;
}

void IMAGE_OT_reload(wmOperatorType *ot)
{
  operator_base(ot, "Reload", "IMAGE_OT_reload");
  ot->on_exec = reload_exec;
}

// Walks the buffers twice: first to count the changed ones, so that the number and folder can be
// reported before anything is written, then to write them. Images that are not sequences, and
// multilayer ones, are refused with an error.
int save_sequence_exec(bContext *C, wmOperator *op)
{
  SpaceImage *sima = CTX_get_image_space(C);
  Image *ima = sima ? sima->image : nullptr;
  if (!ima) {
    return OPERATOR_CANCELLED;
  }
  if (ima->source != IMA_SRC_SEQUENCE) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Can only save sequence on image sequences.");
    return OPERATOR_CANCELLED;
  }
  if (ima->type == IMA_TYPE_MULTILAYER) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Can't save multilayer sequences.");
    return OPERATOR_CANCELLED;
  }
  int dirty = 0;
  ImBuf *first = nullptr;
  for (auto *ibuf = static_cast<ImBuf *>(ima->ibufs.first); ibuf; ibuf = ibuf->next) {
    if (buffer_dirty(ibuf)) {
      // Keeps the first changed buffer, whose folder the report names. The writing itself goes by
      // each buffer's own file name.
      first = first ? first : ibuf;
      dirty++;
    }
  }
  if (!dirty) {
    QKE_report_list_add(op->reports, RPT_WARNING, "No images have been changed.");
    return OPERATOR_CANCELLED;
  }
  char folder[QVI_PATH_MAX], file[QVI_FILE_MAX];
  if (!QVI_path_split_dir_file(first->file_name, folder, file)) {
    folder[0] = '\0';
  }
  QKE_report_list_add_formatted(op->reports, RPT_INFO, "%d Image(s) will be saved in %s", dirty, folder);
  // Stops at the first failure. If the third of five changed frames cannot be written, the first
  // two stay saved and unmarked, while the other three keep their flag and are picked up by the
  // next run.
  for (auto *ibuf = static_cast<ImBuf *>(ima->ibufs.first); ibuf; ibuf = ibuf->next) {
    if (!buffer_dirty(ibuf)) {
      continue;
    }
    /* A path that does not fit is refused rather than cut, which would write somewhere else. */
    char path[QVI_PATH_MAX];
    // Strictly less, because the terminator needs a byte of its own.
    const bool fits = std::strlen(ibuf->file_name) < sizeof(path);
    if (fits) {
      std::memcpy(path, ibuf->file_name, std::strlen(ibuf->file_name) + 1);
    }
    // The order matters: path is filled only when the name fits, so the fit is tested before the
    // other calls read it. They work on a copy, and the buffer keeps its file name as it was,
    // relative or not.
    if (!fits || QVI_path_make_absolute(path, QKE_globals.document_path) < 0 ||
        !IMB_imbuf_save_file(ibuf, path, IMBUF_BYTE_PIXELS | IMBUF_INT_Z | IMBUF_FLOAT_Z)) {
      QKE_report_list_add_formatted(op->reports, RPT_ERROR, "Could not write image %s.",
                                    fits ? path : ibuf->file_name);
      break;
    }
    QKE_report_list_add_formatted(op->reports, RPT_INFO, "Saved: %s\n", ibuf->file_name);
    // Cleared after the write has succeeded, so a failed frame is never taken for saved.
    ibuf->owner_flags &= ~QKE_IMAGE_BUFFER_CHANGED;
  }
  // Also reached after a failure, since frames before it may have been written.
  WM_notifier_add(C, IMAGE_NOTE_EDITED, ima);
  return OPERATOR_FINISHED;
}

void IMAGE_OT_save_sequence(wmOperatorType *ot)
{
  operator_base(ot, "Save Sequence", "IMAGE_OT_save_sequence");
  ot->on_exec = save_sequence_exec;
  ot->on_poll = image_poll_has_buffer;
}

// Decides whether packing may go ahead. An image that is already packed is turned down without a
// message unless "as_png" is set, which lets it be packed again from its pixels. Sequences and
// movies are refused with an error.
bool image_pack_test(bContext *C, wmOperator *op)
{
  Image *ima = CTX_get_edit_image(C);
  if (!ima) {
    return false;
  }
  if (!RNA_boolean_get(op->ptr, "as_png") && ima->packedfile) {
    return false;
  }
  if (ima->source == IMA_SRC_SEQUENCE || ima->source == IMA_SRC_MOVIE) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Can't pack movie or image sequence.");
    return false;
  }
  return true;
}

// Null when no buffer is loaded, which callers must test. Looking at one buffer is enough for
// packing, as image_pack_test has already turned down sequences and movies.
ImBuf *first_buffer(Image *ima)
{
  return static_cast<ImBuf *>(ima->ibufs.first);
}

int pack_exec(bContext *C, wmOperator *op)
{
  // Repeated here because this also runs without pack_invoke, for instance from a script.
  if (!image_pack_test(C, op)) {
    return OPERATOR_CANCELLED;
  }
  Image *ima = CTX_get_edit_image(C);
  if (RNA_boolean_get(op->ptr, "as_png")) {
    QKE_image_pack_as_png(ima);
  }
  else {
    ImBuf *ibuf = first_buffer(ima);
    // Packing from disk takes the file at ima->name, so changes that exist just in the buffer
    // would be missing from the packed copy.
    if (ibuf && buffer_dirty(ibuf)) {
      QKE_report_list_add(op->reports, RPT_ERROR,
                          "Can't pack edited image from disk, only as internal PNG.");
      return OPERATOR_CANCELLED;
    }
    ima->packedfile = QKE_packedfile_new(op->reports, ima->name);
  }
  WM_notifier_add(C, IMAGE_NOTE_EDITED, ima);
  return OPERATOR_FINISHED;
}

int pack_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  // Tested before pack_exec tests again. A refusal returns here, so its error is reported once.
  if (!image_pack_test(C, op)) {
    return OPERATOR_CANCELLED;
  }
  ImBuf *ibuf = first_buffer(CTX_get_edit_image(C));
  // Instead of failing as pack_exec would, the interactive route offers a menu whose one item
  // starts this operator again with "as_png" set, which gets past this check. Nothing has been
  // packed at this point, hence the cancel.
  if (!RNA_boolean_get(op->ptr, "as_png") && ibuf && buffer_dirty(ibuf)) {
    if (uiPupMenuRecord *menu = uiPupMenuBegin(C, "OK", 0)) {
      if (uiLayout *layout = uiPupMenuLayout(menu)) {
        uiItemOpBoolean(layout, op->type->idname,
                        "Can't pack edited image from disk. Pack as internal PNG?", 0, "as_png",
                        1);
      }
      uiPupMenuFinish(C, menu);
    }
    return OPERATOR_CANCELLED;
  }
  return pack_exec(C, op);
}

void IMAGE_OT_pack(wmOperatorType *ot)
{
  operator_base(ot, "Pack", "IMAGE_OT_pack");
  ot->on_exec = pack_exec;
  ot->on_invoke = pack_invoke;
  ot->on_poll = image_poll_has_buffer;
  RNA_def_boolean_prop(ot->props_struct, "as_png", 0, "Pack As PNG",
                       "Pack image as lossless PNG.");
}

// The values are those the menu built by unpack_invoke passes in "method" and QKE_image_unpack
// receives. The row with null names ends the list and must stay last.
const EnumPropertyItem unpack_method_items[] = {
    {PF_USE_LOCAL, "USE_LOCAL", 0, "Use Local File", ""},
    {PF_WRITE_LOCAL, "WRITE_LOCAL", 0, "Write Local File (overwrite existing)", ""},
    {PF_USE_ORIGINAL, "USE_ORIGINAL", 0, "Use Original File", ""},
    {PF_WRITE_ORIGINAL, "WRITE_ORIGINAL", 0, "Write Original File (overwrite existing)", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

/* The packed edit image, with the refusals and the auto-pack warning; null: cancel. */
Image *packed_edit_image(bContext *C, wmOperator *op)
{
  Image *ima = CTX_get_edit_image(C);
  // An image that is not packed cancels without a message; the cases below do report.
  if (!ima || !ima->packedfile) {
    return nullptr;
  }
  if (ima->source == IMA_SRC_SEQUENCE || ima->source == IMA_SRC_MOVIE) {
    QKE_report_list_add(op->reports, RPT_ERROR, "Can't unpack movie or image sequence.");
    return nullptr;
  }
  // A warning only: the image is still returned and unpacked.
  if (QKE_globals.file_flags & QKE_FILE_AUTOPACK) {
    QKE_report_list_add(op->reports, RPT_WARNING,
                        "AutoPack is enabled, so image will be packed again on file save.");
  }
  return ima;
}

// Does the unpacking with the method chosen in the menu or given by the caller. If none was set,
// the property's default, PF_USE_LOCAL, applies.
int unpack_exec(bContext *C, wmOperator *op)
{
  Image *ima = packed_edit_image(C, op);
  if (!ima) {
    return OPERATOR_CANCELLED;
  }
  QKE_image_unpack(op->reports, ima, RNA_enum_get(op->ptr, "method"));
  WM_notifier_add(C, IMAGE_NOTE_EDITED, ima);
  return OPERATOR_FINISHED;
}

// Unpacks nothing itself. It offers the ways that fit this image, and picking one starts the same
// operator with "method" filled in, which leads to unpack_exec.
int unpack_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  Image *ima = packed_edit_image(C, op);
  if (!ima) {
    return OPERATOR_CANCELLED;
  }
  ImageUnpackEntry entries[5];
  const int count = image_unpack_menu_entries(ima->name, IMAGE_UNPACK_FOLDER, ima->packedfile,
                                              entries);
  if (uiPupMenuRecord *menu = uiPupMenuBegin(C, "Unpack file", 0)) {
    if (uiLayout *layout = uiPupMenuLayout(menu)) {
      // The array has room for five entries, but just the first count of them are filled.
      for (int i = 0; i < count; i++) {
        uiItemOpInt(layout, op->type->idname, entries[i].label, 0, "method", entries[i].method);
      }
    }
    uiPupMenuFinish(C, menu);
  }
  return OPERATOR_FINISHED;
}

void IMAGE_OT_unpack(wmOperatorType *ot)
{
  operator_base(ot, "Unpack", "IMAGE_OT_unpack");
  ot->on_exec = unpack_exec;
  ot->on_invoke = unpack_invoke;
  ot->on_poll = image_poll_has_buffer;
  RNA_def_enum(ot->props_struct, "method", unpack_method_items, PF_USE_LOCAL, "Method",
               "How to unpack.");
}

} // namespace

// The poll of the save, pack and unpack operators here, and of composite recording. It is false
// outside an image space, before the buffer is looked for.
bool image_poll_has_buffer(bContext *C)
{
  SpaceImage *sima = CTX_get_image_space(C);
  return sima && ED_space_image_has_buffer(sima);
}

void image_relative_path_default(wmOperator *op)
{
  constexpr int USER_RELATIVE_PATHS = 1 << 20;
  // A value given by the caller wins, even when it is false; the preference only fills a gap. The
  // operator must define "relative_path".
  if (!RNA_property_was_set(op->ptr, "relative_path")) {
    RNA_boolean_set(op->ptr, "relative_path", (QKE_userdef.flag & USER_RELATIVE_PATHS) != 0);
  }
}

// Points into the space itself: the caller must not free it or keep it beyond the space's life.
ImageUser *image_space_user(bContext *C)
{
  SpaceImage *sima = CTX_get_image_space(C);
  return sima ? &sima->iuser : nullptr;
}

// Passes everything on to the kernel's packed-file code. The caller provides all five entries and
// reads as many as the return value says.
int image_unpack_menu_entries(const char *path, const char *folder, PackedFile *pf,
                              ImageUnpackEntry out[5])
{
  return QKE_packedfile_unpack_menu_entries(path, folder, pf, out);
}

// These definitions are private to this file, so this is the function through which they reach the
// window manager.
void image_file_operatortypes(void)
{
  for (auto *define : {IMAGE_OT_save_sequence, IMAGE_OT_reload, IMAGE_OT_pack, IMAGE_OT_unpack}) {
    WM_operatortype_register(define);
  }
}
