/* Struct types made at run time for script classes (panels, menus, operators, engines, keying
 * set kinds): the type keeps its own texts and points back at the record it describes. */
#include "RNA_script_types.h"
#include "rna_internal.h"

#include "MEM_guardedalloc.h"
#include "QKE_render_engine.h"

#include <cstring>

StructRNA *rna_script_type_make(QKE_TypeExtension *ext, void *record, const char *idname,
                                const char *base, void *data, StructCallbackFunc call,
                                StructFreeFunc free_fn)
{
  /* The type keeps texts of its own: its record (idname's owner) goes with the space types,
   * before the data-access root is released at exit. */
  auto text_copy = [](const char *text) {
    const size_t size = std::strlen(text) + 1;
    char *copy = static_cast<char *>(MEM_alloc_block(size, "script type text"));
    std::memcpy(copy, text, size);
    return copy;
  };
  StructRNA *type = RNA_def_struct(&QUORVIX_RNA, text_copy(idname), base);
  type->name = text_copy(idname);
  type->description = text_copy("");
  type->flag |= SF_OWNS_TEXTS;
  ext->data = data;
  ext->srna = type;
  ext->call = call;
  ext->free = free_fn;
  type->extension = record;
  return type;
}

void rna_script_type_free(QKE_TypeExtension *ext)
{
  StructRNA *type = ext->srna;
  if (ext->free) {
    ext->free(ext->data);
  }
  *ext = {};
  type->extension = nullptr;
  type->py_type = nullptr;
  RNA_struct_release_from_root(type);
}

void RNA_render_engine_kind_free(RenderEngineInfo *info)
{
  if (info->ext.srna) {
    rna_script_type_free(&info->ext);
  }
  else if (info->ext.free) {
    info->ext.free(info->ext.data);
  }
  MEM_free_block(info);
}
