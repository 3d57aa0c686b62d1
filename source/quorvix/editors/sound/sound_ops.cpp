/* The sound operators. Decoding is the audio library's; the sound block, packing and unpacking
 * are the kernel's. */
#include "ED_sound.h"

#include "ED_space_api.h"
#include "HOOK_registry.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_packedfile.h"
#include "QKE_report.h"
#include "QKE_sound.h"
#include "QVI_path.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_layout.h"
#include "UI_popup.h"
#include "WM_file_commands_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "AUD_Interface.h"

#include "scene_types.h"
#include "sequence_types.h"
#include "sound_types.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

/* The sound of the scene's active strip when that is a sound strip. */
bSound *active_strip_sound(bContext *C)
{
  // A missing scene, editing or active strip each end in null, as does a strip of another kind. A
  // sound strip whose sound is unset gives null too, so callers must check.
  Scene *scene = CTX_get_scene(C);
  Editing *ed = scene ? scene->ed : nullptr;
  Sequence *seq = ed ? ed->act_seq : nullptr;
  return seq && seq->type == SEQ_TYPE_SOUND ? seq->sound : nullptr;
}

// Tests the strip's kind only, not whether it has a sound or is packed; the exec functions check
// that themselves.
bool sound_strip_poll(bContext *C)
{
  Scene *scene = CTX_get_scene(C);
  Editing *ed = scene ? scene->ed : nullptr;
  return ed && ed->act_seq && ed->act_seq->type == SEQ_TYPE_SOUND;
}

// Sets what the three operators share. The callbacks and properties are added by each definition
// afterwards.
void operator_base(wmOperatorType *ot, const char *name, const char *idname, const char *tip)
{
  ot->ui_name = name;
  ot->idname = idname;
  ot->tip = tip;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

/* The report names no file: the line on standard error says which and why. */
void say_why_not_opened(const char *path)
{
  char absolute[QVI_PATH_MAX];
  // A null path becomes an empty string, so the calls below get a valid one.
  QVI_str_copy_bounded(absolute, path ? path : "", sizeof(absolute));
  QVI_path_make_absolute(absolute, QKE_globals.document_path);
  struct stat st;
  // Opening, unlike a mere stat, also brings out missing read permission. O_NONBLOCK keeps a pipe
  // without a writer from hanging the program here.
  const int fd = ::open(absolute, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // errno is saved before close can change it. Zero means both open and fstat succeeded, so st is
  // read below only when it has been filled.
  const int error_number = fd < 0 ? errno : (::fstat(fd, &st) != 0 ? errno : 0);
  if (fd >= 0) {
    ::close(fd);
  }
  if (error_number) {
    std::fprintf(stderr, "%s: %s\n", absolute, std::strerror(error_number));
  } else if (S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "%s: not a sound the audio library can read\n", absolute);
  } else if (S_ISDIR(st.st_mode)) {
    // A folder opens for reading without an error, so its message is supplied by hand.
    std::fprintf(stderr, "%s: %s\n", absolute, std::strerror(EISDIR));
  }
  /* A pipe or device the audio library was not handed has been named by it already. */
}

// Makes the sound block first and then tests whether it can be played, deleting it again if not.
// The path string belongs to this function and is freed on both ways out.
int open_exec(bContext *C, wmOperator *op)
{
  char *path = RNA_string_get_alloc(op->ptr, "path", nullptr, 0);
  bSound *sound = QKE_sound_new_from_file(CTX_get_main(C), path);
  if (sound) {
    // A block alone proves little: it must also have a playback handle that reports at least one
    // channel.
    const bool described =
        sound->playback_handle &&
        AUD_sound_get_description(static_cast<AUD_IFactory *>(sound->playback_handle))
                .specs.channels != 0;
    if (described) {
      if (RNA_boolean_get(op->ptr, "cache")) {
        QKE_sound_cache_buffer(sound, 0);
      }
      MEM_free_block(path);
      return OPERATOR_FINISHED;
    }
    /* A block the audio library cannot play is not left behind. */
    QKE_sound_delete(C, sound);
  }
  // Uses the operator's own string, which outlives the sound deleted above.
  say_why_not_opened(path);
  MEM_free_block(path);
  QKE_report_list_add(op->reports, RPT_ERROR, "Unsupported audio format");
  return OPERATOR_CANCELLED;
}

void SOUND_OT_open(wmOperatorType *ot)
{
  operator_base(ot, "Open Sound", "SOUND_OT_open", "Load a sound file");
  ot->on_exec = open_exec;
  ot->on_invoke = WM_operator_invoke_filebrowser;
  // open_exec reads "path", which comes from this helper; only "cache" is defined here.
  WM_op_props_define_filebrowser(ot, WM_FILTER_FOLDER | WM_FILTER_SOUND | WM_FILTER_MOVIE, 9,
                                 false);
  RNA_def_boolean_prop(ot->props_struct, "cache", 0, "Cache", "Cache the sound in memory.");
}

int pack_exec(bContext *C, wmOperator *op)
{
  bSound *sound = active_strip_sound(C);
  // An already packed sound is refused, so its packed data is never overwritten by a new pointer.
  if (!sound || sound->packedfile) {
    return OPERATOR_CANCELLED;
  }
  sound->packedfile = QKE_packedfile_new(op->reports, sound->name);
  // Loaded after packedfile is set, so that the load meets the block in its packed state.
  QKE_sound_load(CTX_get_main(C), sound);
  return OPERATOR_FINISHED;
}

void SOUND_OT_pack(wmOperatorType *ot)
{
  operator_base(ot, "Pack Sound", "SOUND_OT_pack", "Pack the sound into the current quorv file");
  ot->on_exec = pack_exec;
  ot->on_poll = sound_strip_poll;
}

// The values go to QKE_sound_unpack unchanged, so they must stay the kernel's PF_ constants. The
// row with the null identifier ends the table.
const EnumPropertyItem unpack_method_items[] = {
    {PF_USE_LOCAL, "USE_LOCAL", 0, "Use Local File", ""},
    {PF_WRITE_LOCAL, "WRITE_LOCAL", 0, "Write Local File (overwrite existing)", ""},
    {PF_USE_ORIGINAL, "USE_ORIGINAL", 0, "Use Original File", ""},
    {PF_WRITE_ORIGINAL, "WRITE_ORIGINAL", 0, "Write Original File (overwrite existing)", ""},
    /* What the menu's "Remove Pack" asks for: the sound keeps its path, the bytes go. */
    {PF_NOOP, "REMOVE", 0, "Remove Pack", ""},
    {0, nullptr, 0, nullptr, nullptr},
};

/* The packed sound of the active strip, with the auto-pack warning; null: cancel. */
bSound *packed_strip_sound(bContext *C, wmOperator *op)
{
  // Used by both unpack_exec and unpack_invoke, so they refuse the same cases. The warning does
  // not stop the unpacking.
  bSound *sound = active_strip_sound(C);
  if (!sound || !sound->packedfile) {
    return nullptr;
  }
  if (QKE_globals.file_flags & QKE_FILE_AUTOPACK) {
    QKE_report_list_add(op->reports, RPT_WARNING,
                        "AutoPack is enabled, so image will be packed again on file save.");
  }
  return sound;
}

int unpack_exec(bContext *C, wmOperator *op)
{
  bSound *sound = packed_strip_sound(C, op);
  if (!sound) {
    return OPERATOR_CANCELLED;
  }
  QKE_sound_unpack(op->reports, &sound->id, RNA_enum_get(op->ptr, "method"));
  return OPERATOR_FINISHED;
}

// Unpacks nothing itself: it offers a menu whose entries call this same operator, each with its
// own method.
int unpack_invoke(bContext *C, wmOperator *op, const wmEvent *)
{
  bSound *sound = packed_strip_sound(C, op);
  if (!sound) {
    return OPERATOR_CANCELLED;
  }
  SoundUnpackEntry entries[5];
  // The kernel decides which methods apply, and only the first count entries are filled.
  const int count = sound_unpack_menu_entries(sound->name, sound->packedfile, entries);
  uiPupMenuRecord *menu = uiPupMenuBegin(C, "Unpack file", 0);
  if (uiLayout *layout = menu ? uiPupMenuLayout(menu) : nullptr) {
    for (int i = 0; i < count; i++) {
      uiItemOpInt(layout, op->type->idname, entries[i].label, 0, "method", entries[i].method);
    }
  }
  // Tested apart from the layout: a menu that was begun is finished even when it gave no layout.
  if (menu) {
    uiPupMenuFinish(C, menu);
  }
  return OPERATOR_FINISHED;
}

void SOUND_OT_unpack(wmOperatorType *ot)
{
  operator_base(ot, "Unpack Sound", "SOUND_OT_unpack", "Unpack the sound to the samples filename");
  ot->on_exec = unpack_exec;
  ot->on_invoke = unpack_invoke;
  ot->on_poll = sound_strip_poll;
  // PF_USE_LOCAL applies when the operator is executed without a method, bypassing the menu.
  RNA_def_enum(ot->props_struct, "method", unpack_method_items, PF_USE_LOCAL, "Method",
               "How to unpack.");
}

} // namespace

// Adds the sounds folder to the kernel's call; out must have room for five entries.
int sound_unpack_menu_entries(const char *path, PackedFile *pf, SoundUnpackEntry out[5])
{
  return QKE_packedfile_unpack_menu_entries(path, SOUND_UNPACK_FOLDER, pf, out);
}

void ED_operatortypes_sound(void)
{
  // A new sound operator must be added to this list to be registered.
  for (auto *define : {SOUND_OT_open, SOUND_OT_pack, SOUND_OT_unpack}) {
    WM_operatortype_register(define);
  }
}

void ED_sound_hooks_install(void)
{
  // Only stores the function; the operators are registered when the slot is called.
  HOOK_SET(ED_editor_hooks, operatortypes[ED_OPS_SOUND], ED_operatortypes_sound);
}
