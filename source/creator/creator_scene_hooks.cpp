/* The scene, render, tool settings and node definitions' calls into the screens, the animation
 * kernel, mesh editing and the node editor. */
#include "creator_intern.h"

#include "ED_mesh.h"
#include "ED_node.h"
#include "ED_render.h"
#include "ED_scene_stats.h"
#include "EM_editmesh.h"
#include "HOOK_registry.h"
#include "MEM_guardedalloc.h"
#include "QKE_animsys.h"
#include "QKE_node.h"
#include "QVI_editmesh_types.h"
#include "QKE_depsgraph.h"
#include "QKE_main.h"
#include "RNA_scene_services.h"
#include "WM_notifier_api.h"

#include "material_types.h"
#include "node_types.h"
#include "texture_types.h"
#include "scene_types.h"


static void creator_editmesh_selectmode_apply(EditMesh *em, int mode)
{
  if (em->selectmode != mode) {
    em->selectmode = short(mode);
    EM_selectmode_apply(em);
  }
}

void creator_scene_hooks_install(void)
{
  ED_node_hooks_install();
  HOOK_SET(ED_node_render_hooks, preview_render_job_start, ED_preview_render_job_start);
  HOOK_SET(RNA_scene_hooks, stats_text, ED_scene_stats_text);
  HOOK_SET(RNA_scene_hooks, keyingset_create, QKE_keyingset_create);
  HOOK_SET(RNA_scene_hooks, editmesh_selectmode_apply, creator_editmesh_selectmode_apply);
  HOOK_SET(RNA_scene_hooks, composite_outputs_sync, QKE_node_tree_force_hidden_passes);
}
