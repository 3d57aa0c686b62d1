/* The node editor's start-up and its render previews. */
#include "creator_intern.h"

#include "ED_node.h"
#include "ED_render.h"
#include "HOOK_registry.h"

void creator_scene_hooks_install(void)
{
  ED_node_hooks_install();
  HOOK_SET(ED_node_render_hooks, preview_render_job_start, ED_preview_render_job_start);
}
