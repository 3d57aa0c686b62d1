/* Picking in the 3D view: GL pick selection of objects (one name per base), the index
 * back-buffer of an edited or face-masked mesh (element indices drawn as flat colours and read
 * back), lasso geometry, and the base selection helpers every selection tool uses. Main thread;
 * the GL functions need the region's GL context current. */
#pragma once

#include "QKE_base_select.h"

struct ARegion;
struct Base;
struct EditMesh;
struct ImBuf;
struct Mesh;
struct Object;
struct RegionView3D;
struct Scene;
struct View3D;
struct ViewContext3D;
struct bContext;
struct rcti;
struct wmEvent;

/* The scene's active base (null: none), with a scene notifier when given. */
void ED_object_base_set_active(bContext *C, Base *base);

struct StructRNA;

/* The item type of a mouse-drawn "path" collection property: "loc", two floats in region pixels. */
StructRNA *ED_view3d_mouse_path_struct(void);

/* ---- GL pick selection ---- */

/* Draws the pickable objects over rect (a 24 by 24 square around (xmin, ymin) when xmin equals
 * xmax) into buffer: records of four unsigned ints (name count, minimum and maximum depth,
 * name). The hit count, negative when buffer_len ints did not hold them all. */
short ED_view3d_opengl_select(ViewContext3D *vc, unsigned int *buffer, unsigned int buffer_len,
                              const rcti *rect);

/* ---- Index back-buffer ---- */

/* Index ranges of the edit mesh drawn last: faces from 1, edges from backbuf_edge_offset,
 * vertices from backbuf_vert_offset up to backbuf_end_offset - 1. */
extern unsigned int backbuf_edge_offset, backbuf_vert_offset, backbuf_end_offset;

/* Redraws the region's back-buffer when the active object needs one and it is stale. */
void view3d_backbuf_draw(Scene *scene, ARegion *region, View3D *v3d);
void ED_view3d_backbuf_validate(ViewContext3D *vc);
/* The index under region position (x, y); 0 outside the region. */
unsigned int ED_view3d_backbuf_sample(ViewContext3D *vc, int x, int y);
/* Indices of the rectangle (bounds included), one unsigned int a pixel in byte_pixels, 0 for
 * nothing and for the parts outside the region; null when none of it lies inside. */
ImBuf *ED_view3d_backbuf_read(ViewContext3D *vc, int xmin, int ymin, int xmax, int ymax);
/* The index in [min, max) nearest the mouse within a size by size block, walking an outward
 * spiral; with strict only indices test accepts. index - min + 1 and the distance in
 * r_distance, or 0 (r_distance untouched). */
unsigned int ED_view3d_backbuf_sample_rect(ViewContext3D *vc, const short mouse[2], int size,
                                           unsigned int min, unsigned int max, int *r_distance,
                                           int strict, void *user_data,
                                           int (*test)(void *user_data, unsigned int index));
/* Select or deselect the visible elements in the hit set. */
void ED_view3d_backbuf_select_verts(EditMesh *em, int select);
void ED_view3d_backbuf_select_edges(EditMesh *em, int select);
void ED_view3d_backbuf_select_faces(EditMesh *em, int select);
void ED_view3d_backbuf_select_paint_faces(Mesh *me, int select);

/* ---- Lasso geometry (region coordinates; the polygon closes last to first) ---- */

void ED_view3d_lasso_bounds(rcti *r_rect, const short (*points)[2], int count);
int ED_view3d_lasso_contains(const short (*points)[2], int count, int x, int y);
int ED_view3d_lasso_edge_crosses(const short (*points)[2], int count, int x0, int y0, int x1,
                                 int y1);
int ED_view3d_edge_in_rect(const rcti *rect, int x0, int y0, int x1, int y1);

void view3d_lasso_select_objects(ViewContext3D *vc, const short (*points)[2], int count,
                                 int select);
void view3d_lasso_select_pose_bones(Object *ob, ViewContext3D *vc, const short (*points)[2],
                                    int count, int select);

/* ---- Mesh back-buffer drawing ---- */

/* The selectable elements of ob (an edited mesh, or a face-masked painted mesh) as index
 * colours, with the view matrix loaded. */
void view3d_object_backbuf_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d,
                                Object *ob);

/* ---- Click selection ---- */

/* Registers "VIEW3D_OT_select". */
void view3d_select_operatortypes(void);
/* The base of the object under the region position, or null. */
Base *ED_view3d_pick_base(bContext *C, const short mouse[2]);
/* The object under the event's window position when the context region is a 3D view's main
 * region (pick selection), or null. */
Object *ED_view3d_object_under_mouse(bContext *C, const wmEvent *event);

/* What the editors of other data fill when they are built; a null slot picks or draws
 * nothing. */
struct ED_View3DSelectHooks {
  /* Armature sketch names for GL picking: 1 when it drew. */
  int (*sketch_pick_draw)(ViewContext3D *vc);
  /* Edit-mode clicks: 1 when something was selected. */
  int (*curve_select_pick)(bContext *C, const short mouse[2], int extend);
  int (*mball_select_pick)(bContext *C, const short mouse[2], int extend);
  int (*lattice_select_pick)(bContext *C, const short mouse[2], int extend);
  int (*armature_select_pick)(bContext *C, const short mouse[2], int extend);
  /* Pose mode: 1 when a bone of base was selected from the hits. */
  int (*pose_select_from_hits)(Scene *scene, Base *base, const unsigned int *hits, int count,
                               int extend);
};
extern ED_View3DSelectHooks ED_view3d_select_hooks;
