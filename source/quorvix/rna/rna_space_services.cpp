#include "RNA_space_services.h"

#include "HOOK_registry.h"

RNA_SpaceHooks RNA_space_hooks = {};
HOOK_TABLE_BEGIN(RNA_SpaceHooks, RNA_space_hooks)
  HOOK_SLOT(area_refresh_tag)
  HOOK_SLOT(playback_redraws_set)
  HOOK_SLOT(sequencer_view_regions_set)
HOOK_TABLE_END(RNA_space_hooks)

RNA_View3DHooks RNA_view3d_hooks = {};
HOOK_TABLE_BEGIN(RNA_View3DHooks, RNA_view3d_hooks)
  HOOK_SLOT(cursor_location)
  HOOK_SLOT(quadview_sync)
HOOK_TABLE_END(RNA_view3d_hooks)

