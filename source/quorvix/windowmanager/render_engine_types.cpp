/* The render engine list. */

#include "RE_engine_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "listbase_types.h"

#include <cstddef>

// Keeps one process-wide list that owns its entries: registration appends the two built-in
// engines, and release frees either the rest or everything. Other code reaches the list itself,
// not a copy, through the accessor, so whatever it links in must be a block MEM_free_block can
// free.
static ListBase re_engine_types = {nullptr, nullptr};

ListBase *RE_engine_types_list(void)
{
  return &re_engine_types;
}

static void re_engine_type_add(const char *idname, const char *name)
{
  // An identifier already listed keeps its entry, so registering the built-in engines again adds
  // no duplicates.
  if (QVI_list_find_name_at(&re_engine_types, idname, offsetof(RenderEngineType, idname))) {
    return;
  }
  RenderEngineType *type = MEM_calloc_struct<RenderEngineType>("render engine type");
  QVI_str_copy_bounded(type->idname, idname, sizeof(type->idname));
  QVI_str_copy_bounded(type->name, name, sizeof(type->name));
  type->flag = RE_ENGINE_BUILTIN;
  QVI_list_push_back(&re_engine_types, type);
}

void RE_engine_types_register_builtin(void)
{
  re_engine_type_add("QUORVIX_RENDER", "Quorvix Render");
  re_engine_type_add("QUORVIX_GAME", "Quorvix Game");
}

static void re_engine_types_release(bool builtin_too)
{
  RenderEngineType *type = static_cast<RenderEngineType *>(re_engine_types.first);
  while (type) {
    // Read before the free below, which would take the link with it.
    RenderEngineType *next = type->next;
    if (builtin_too || !(type->flag & RE_ENGINE_BUILTIN)) {
      QVI_list_unlink(&re_engine_types, type);
      MEM_free_block(type);
    }
    type = next;
  }
}

void RE_engine_types_release_nonbuiltin(void)
{
  re_engine_types_release(false);
}

void RE_engine_types_release_all(void)
{
  re_engine_types_release(true);
}
