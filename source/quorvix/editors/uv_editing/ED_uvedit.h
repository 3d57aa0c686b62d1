/* UV editing of the active UV face layer of the edit mesh: which faces take part, how a UV
 * corner, edge or face reads and changes its selection in each select mode, and the nearest
 * queries used for picking and snapping. Drawing, the UV operators and transform share these,
 * so they are the one definition of what the user sees as selected. */
#pragma once

struct EditMesh;
struct EditMeshFace;
struct Image;
struct MTFace;
struct Object;
struct Scene;
struct SpaceImage;
struct bContext;

/* ToolSettings.uv_flag */
#define UV_SYNC_SELECTION 1
#define UV_SHOW_SAME_IMAGE 2
/* MTFace.flag corner bits, MTFace.mode, MTFace.unwrap pin bits */
#define UV_CORNER_SEL(i) (0x4 << (i))
#define UV_FACE_SEL_ALL 0x3c
#define UV_FACE_TEX 0x4
#define UV_CORNER_PIN(i) (0x10 << (i))
/* ToolSettings.uv_selectmode */
#define UV_SELECT_VERTEX 1
#define UV_SELECT_EDGE 2
#define UV_SELECT_FACE 4
#define UV_SELECT_ISLAND 8
/* SpaceImage.sticky */
#define SI_STICKY_LOC 0
#define SI_STICKY_DISABLE 1
#define SI_STICKY_VERTEX 2

/* The UV face of a face in the active UV layer, or null. */
MTFace *ED_uvedit_face_uv(EditMesh *em, EditMeshFace *efa);
int ED_uvedit_has_uvs(Object *obedit);

int uvedit_face_shown(Scene *scene, Image *image, EditMeshFace *efa, MTFace *tf);
int uvedit_face_test(Scene *scene, EditMeshFace *efa, MTFace *tf);
void uvedit_face_mark(Scene *scene, EditMeshFace *efa, MTFace *tf);
void uvedit_face_unmark(Scene *scene, EditMeshFace *efa, MTFace *tf);
/* The UV edge from corner i to the next one. */
int uvedit_edge_test(Scene *scene, EditMeshFace *efa, MTFace *tf, int i);
void uvedit_edge_mark(Scene *scene, EditMeshFace *efa, MTFace *tf, int i);
void uvedit_edge_unmark(Scene *scene, EditMeshFace *efa, MTFace *tf, int i);
int uvedit_corner_test(Scene *scene, EditMeshFace *efa, MTFace *tf, int i);
void uvedit_corner_mark(Scene *scene, EditMeshFace *efa, MTFace *tf, int i);
void uvedit_corner_unmark(Scene *scene, EditMeshFace *efa, MTFace *tf, int i);

/* length over the image editor's size in pixels (256 each without a space). */
void uvedit_pixel_size(SpaceImage *sima, float r_out[2], float length);
void uvedit_face_uv_centre(const MTFace *tf, float r_out[2], int is_quad);
float uvedit_face_uv_area(const float uv[4][2], int is_quad);
void uvedit_face_uv_scaled_copy(const MTFace *tf, float r_uv[4][2], float x, float y);

/* Bounds of the selected corner UVs of shown faces; 1 when any. */
int ED_uvedit_selection_bounds(Scene *scene, Image *image, Object *obedit, float r_min[2],
                               float r_max[2]);
/* Modes 0 and 1: the centre of those bounds (1 when any); otherwise 0, r_out untouched. */
int ED_uvedit_selection_centre(Scene *scene, Image *image, Object *obedit, float r_out[2],
                               int mode);

struct UvNearestHit {
  EditMeshFace *efa;
  MTFace *tf;
  int vert, corner, edge, vert2;
};
void uvedit_find_nearest_edge(EditMesh *em, Scene *scene, Image *image, const float co[2],
                              UvNearestHit *hit);
void uvedit_find_nearest_face(EditMesh *em, Scene *scene, Image *image, const float co[2],
                              UvNearestHit *hit);
/* penalty (or null) is added to the distance of selected corners. */
void uvedit_find_nearest_corner(EditMesh *em, Scene *scene, Image *image, const float co[2],
                                const float penalty[2], UvNearestHit *hit);
int uvedit_point_in_corner(const float uv[4][2], int i, const float co[2], int corners);
/* r_uv = the nearest corner UV of a shown face (co when none); 1 when any face is shown. */
int ED_uvedit_nearest_uv_coord(Scene *scene, Object *obedit, Image *image, const float co[2],
                               float r_uv[2]);

/* Assigns image (or none) to the faces shown with respect to previous. */
void ED_uvedit_set_face_image(Scene *scene, Object *obedit, Image *image, Image *previous);
/* tile of every visible selected face; 1 when it was set. With C, the UV-data notifier. */
int ED_uvedit_set_tile(bContext *C, Scene *scene, Object *obedit, Image *image, int tile);

/* Align ('x' 120, 'y' 121, auto 97) or weld ('w' 119) the selected UVs of shown faces to the
 * centre of their bounds; 1 when anything was selected. */
int uvedit_weld_align(Scene *scene, Image *image, Object *obedit, int tool);
/* Stitches the selected UVs: with use_limit each run of a vertex's UVs within limit of the
 * run's first takes its selected corners' mean, else every vertex's selected UVs do; 0 when
 * the UV vertex map cannot be built. */
int uvedit_stitch(Scene *scene, Image *image, Object *obedit, int use_limit, float limit);
/* Sets (or with clear clears) the pin bit of every selected corner UV of a shown face. */
void uvedit_pin_selection(Scene *scene, Image *image, Object *obedit, int clear);

/* Registers every UV operator type of the image editor. */
void ED_uvedit_register_operators(void);

/* Fills the hook slots of the lower modules that UV editing serves. */
void ED_uvedit_hooks_install(void);

struct bContext;
/* 1 when the edit object's mesh has UVs, making a layer (with the context's or an image
 * editor's image, every face's UVs selected) when it has faces but none; 0 otherwise. */
int ED_uvedit_ensure_layer(bContext *C, Scene *scene, Object *obedit);
/* Live unwrapping while pinned UVs move: start when the mesh has UVs, update re-solves and
 * writes the pinned charts, finish ends it (restoring the UVs on cancel). One at a time: a
 * start ends the running one, keeping its UVs. */
void ED_uvedit_live_unwrap_start(Scene *scene, Object *obedit);
void ED_uvedit_live_unwrap_update(void);
void ED_uvedit_live_unwrap_finish(int cancel);

struct wmKeyConfig;
/* The "UV Editor" keymap. */
void ED_uvedit_keymap_define(wmKeyConfig *keyconf);
