/*
 * Defines the initially empty hook table for cursor location and quad-view sync.
 */
#include "RNA_space_services.h"

#include "HOOK_registry.h"

RNA_View3DHooks RNA_view3d_hooks = {};
HOOK_TABLE_BEGIN(RNA_View3DHooks, RNA_view3d_hooks)
  HOOK_SLOT(cursor_location)
  HOOK_SLOT(quadview_sync)
HOOK_TABLE_END(RNA_view3d_hooks)

