/* Labels queued at 3D positions while objects draw and drawn afterwards in region pixels, one
 * batch per nesting level; and walks over the edit object's visible elements in region pixels.
 * Main thread; the cache is program-wide and not re-entrant. */
#pragma once

struct ARegion;
struct BPoint;
struct BezTriple;
struct EditMeshEdge;
struct EditMeshFace;
struct EditMeshVert;
struct ListBase;
struct Nurb;
struct View3D;
struct ViewContext3D;

/* ViewCachedString.flag: the position is in world space, not moved by the level's matrix. */
#define V3D_CACHE_TEXT_WORLDSPACE 0x2
/* Levels that can be open at once. */
#define V3D_CACHE_TEXT_LEVELS 3

/* One queued label ("ViewCachedString"). */
struct ViewCachedString {
  ViewCachedString *next, *prev;
  float vec[3];  /* object or world space */
  float col[4];  /* the GL colour current when it was added */
  char str[128]; /* cut to 127 characters */
  short mval[2]; /* projected position */
  short xoffs;   /* pixels added to the projected x */
  short flag;    /* V3D_CACHE_TEXT_* */
};

/* Opens a level; 0, nothing opened, when V3D_CACHE_TEXT_LEVELS are open already. A refused
 * level still takes its add and draw calls, which then do nothing. */
int view3d_cached_text_begin(void);
/* Appends to the newest level with the current GL colour; dropped while no level is open. */
void view3d_cached_text_add(const float co[3], const char *str, short xoffs, short flag);
/* Draws and closes the newest level; mat (or null) moves the positions not in world space. */
void view3d_cached_text_draw(View3D *v3d, ARegion *region, int depth_write, float mat[4][4]);
/* Levels open now (refused ones not counted), and the newest one's strings or null. */
int view3d_cached_text_levels(void);
ListBase *view3d_cached_text_newest(void);


/* The region view's object-to-screen matrix into region pixels; x = 12000 when the point is
 * clipped (local: the object's clip planes), w <= 0.001 or it falls outside the region. */
void view3d_project_short_clip(ARegion *region, const float co[3], short out[2], int local);
/* The same without the clip planes, accepting anything within +-32700. */
void view3d_project_short_noclip(ARegion *region, const float co[3], short out[2]);

/* The visible elements of the view context's edit mesh (its edit-mode cage) in region pixels;
 * clip: use the object's clip planes. Edge clip modes: 0 none, 1 clip planes (an end may be
 * 12000), 2 edges with an end inside the region. Face centres are clipped and reported also
 * when they are not visible (x 12000). */
void view3d_mesh_foreach_screen_vert(ViewContext3D *vc,
                                     void (*fn)(void *user, EditMeshVert *eve, int x, int y,
                                                int index),
                                     void *user, int clip);
void view3d_mesh_foreach_screen_edge(ViewContext3D *vc,
                                     void (*fn)(void *user, EditMeshEdge *eed, int x0, int y0,
                                                int x1, int y1, int index),
                                     void *user, int clip);
void view3d_mesh_foreach_screen_face(ViewContext3D *vc,
                                     void (*fn)(void *user, EditMeshFace *efa, int x, int y,
                                                int index),
                                     void *user);
/* Curve points of the edit curve: bp or bezt set; index -1 for bp, 0 to 2 for the handles and
 * the knot of bezt. */
void view3d_nurbs_foreach_screen_vert(ViewContext3D *vc,
                                      void (*fn)(void *user, Nurb *nu, BPoint *bp, BezTriple *bezt,
                                                 int index, int x, int y),
                                      void *user);
void view3d_lattice_foreach_screen_point(ViewContext3D *vc,
                                         void (*fn)(void *user, BPoint *bp, int x, int y),
                                         void *user);
