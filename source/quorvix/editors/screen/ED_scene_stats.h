/* Scene statistics of the info header: counts of the scene's geometry, objects and lamps in
 * object mode, of selected and total elements in edit mode, of bones in pose mode, and the memory
 * in use, kept with the scene until a notifier of its objects or geometry drops them. */
#pragma once

struct EditMesh;
struct Scene;

/* The scene's stats record (allocation "SceneStats"); runtime only. */
struct SceneStats {
  int vert_total, vert_selected;
  int edge_total, edge_selected;
  int face_total, face_selected;
  int bone_total, bone_selected;
  int object_total, object_selected;
  int mesh_total, lamp_total, curve_total;
  char info_text[512];
};

/* Calls into subsystems built separately; an unset slot counts nothing. */
struct ED_SceneStatsHooks {
  /* Mesh editing: the selected vertices, edges and faces of an edit mesh (the selection bits
   * are that module's fields of the edit records). */
  void (*edit_mesh_selected)(const EditMesh *em, int *verts, int *edges, int *faces);
};
extern ED_SceneStatsHooks ED_scene_stats_hooks;

/* The header's line: the counts computed when the scene has none, the text formatted anew (so
 * the memory figure is current). Null for no scene. */
const char *ED_scene_stats_text(Scene *scene);
/* Drops the scene's counts. */
void ED_scene_stats_invalidate(Scene *scene);
/* Recounts into the scene's record, creating it when missing. */
void scene_stats_update(Scene *scene);
