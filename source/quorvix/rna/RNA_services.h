/* What the data-access layer needs of modules built after it, as named hook slots those modules
 * fill at start-up. Main thread only. */
#pragma once

struct EditMesh;
struct MTFace;
struct Mesh;
struct Object;
struct Scene;

struct RNA_ServiceHooks {
  /* The window manager's WM_notifier_add_global (type, reference): queues a notifier for the
   * next notifier pass. Until it is installed, notifiers are recorded (RNA_notifier_record_*). */
  void (*notifier_add_global)(unsigned int type, void *reference);
  /* Mesh editing: the selected vertex, edge and face counts of an edit mesh. Unset: 0 each. */
  void (*editmesh_selection_counts)(EditMesh *em, int *r_verts, int *r_edges, int *r_faces);
  /* Mesh editing: the UV face record of the edit mesh's active face, falling back to another
   * face when none is marked; null when there is none. Unset: null. */
  MTFace *(*editmesh_active_uv_face)(EditMesh *em);
  /* Mesh editing: adds a face layer of the type (5 UV faces, 6 colours) to the edit mesh's face
   * data and to every face's block. Unset: the layer is not added. */
  void (*editmesh_face_layer_add)(EditMesh *em, int type);
  /* Mesh editing: makes material the edit mesh's current material number. */
  void (*editmesh_material_set)(Mesh *me, int material);
  /* Mesh editing: writes the scene's edit mesh back into ob's mesh and makes it again from the
   * mesh (EM_mesh_from_editmesh, then EM_editmesh_from_mesh). */
  void (*editmesh_reload)(Scene *scene, Object *ob);
};

extern RNA_ServiceHooks RNA_service_hooks;

/* Notifiers sent while no window manager listens, oldest first; at most 64 are kept. */
struct RNANotifierRecord {
  unsigned int type;
  void *reference;
};
int RNA_notifier_record_count(void);
const RNANotifierRecord *RNA_notifier_record_at(int index);
void RNA_notifier_record_clear(void);
