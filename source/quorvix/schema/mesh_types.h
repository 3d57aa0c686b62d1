/* Mesh data blocks (code "ME"): the vertex, edge and face custom-data sets with their element
 * counts, direct pointers to the most used layers, materials, shape key, texture space and the
 * record of a partly hidden mesh. The element records are in meshdata_types.h. */
#pragma once

#include "customdata_types.h"
#include "id_types.h"
#include "listbase_types.h"
#include "meshdata_types.h"

struct AnimData;
struct BoundBox;
struct EditMesh;
struct Ipo;
struct Key;
struct MSelect;
struct Material;
struct MultiresColFace;
struct TFace;

/* The legacy multiresolution record of old documents (a mesh's mr), converted into a
 * multiresolution modifier on reading. Levels count from the base mesh up. */
struct MultiresFace {
  int v[4]; /* vertex indices; v[3] 0 for a triangle */
  int mid;  /* the face's centre vertex in the next level */
  char flag, mat_nr;
  char pad[2];
};

struct MultiresEdge {
  int v[2];
  int mid; /* the edge's midpoint vertex in the next level */
};

struct MultiresLevel {
  struct MultiresLevel *next, *prev;
  struct MultiresFace *faces;       /* totface */
  struct MultiresColFace *colfaces; /* totface */
  struct MultiresEdge *edges;       /* totedge */
  int totvert, totface, totedge, pad;
  struct MVert *verts; /* the level's vertices; only the top level keeps them */
};

struct Multires {
  ListBase levels;     /* MultiresLevel, base level first */
  struct MVert *verts; /* the top level's vertices */
  unsigned char level_count, current, newlvl, edgelvl, pinlvl, renderlvl;
  unsigned char use_col, flag;
  CustomData vdata; /* the base level's vertex data */
  CustomData fdata; /* the base level's face data */
  short *edge_flags;
  char *edge_creases;
};

/* What a partly hidden mesh keeps of its full geometry. While it exists the mesh's counts are
 * those of the visible part, and its vertex array holds all totvert vertices, visible ones
 * first. */
struct PartialVisibility {
  int *vert_map;           /* totvert entries: the vertex array index of each full vertex */
  int *edge_map;           /* totedge entries */
  struct MFace *old_faces; /* totface faces of the full mesh */
  struct MEdge *old_edges; /* totedge edges of the full mesh */
  int totface, totedge, totvert;
  int pad;
};

static_assert(sizeof(PartialVisibility) == 48,
              "PartialVisibility is laid out without implicit padding");

struct Mesh {
  ID id;
  struct AnimData *adt;
  struct BoundBox *bb; /* cache of the vertex bounds, rebuilt on demand */

  struct Ipo *ipo;       /* legacy animation, read from old documents only */
  struct Key *key;       /* shape key, one user */
  struct Material **mat; /* totcol slots, one user each */

  /* Direct pointers to the active layers of vdata, edata and fdata (null when absent). */
  struct MFace *mface;
  struct MTFace *mtface;
  struct TFace *tface; /* legacy per-face record of old documents */
  struct MVert *mvert;
  struct MEdge *medge;
  struct MDeformVert *dvert;
  struct MCol *mcol; /* 4 per face */
  struct MSticky *msticky;
  struct Mesh *texcomesh; /* takes the texture space from this mesh; one user */
  struct MSelect *mselect;

  struct EditMesh *edit_mesh; /* runtime: the edit-mode data while in edit mode */

  struct CustomData vdata, edata, fdata;

  int totvert, totedge, totface, totselect;
  int act_face; /* index of the active face */

  short texflag; /* ME_TEXSPACE_* */
  short editflag;

  /* Texture space: centre, half size, rotation. */
  float loc[3], size[3], rot[3];

  short subdiv, subdivr; /* legacy subdivision levels, read from old documents only */
  short totcol;
  short drawflag;   /* ME_DRAW_* */
  short smoothresh; /* auto-smooth angle in degrees */
  short flag;       /* ME_* */
  char subsurftype; /* legacy, read from old documents only */
  char pad[3];
  float cubemapsize;

  struct Multires *mr; /* legacy multiresolution record of old documents */
  struct PartialVisibility *pv;
};

static_assert(sizeof(Mesh) == 416, "Mesh is laid out without implicit padding");
static_assert(sizeof(MultiresFace) == 24, "MultiresFace is laid out without implicit padding");
static_assert(sizeof(MultiresEdge) == 12, "MultiresEdge is laid out without implicit padding");
static_assert(sizeof(MultiresLevel) % 8 == 0, "MultiresLevel holds pointers");
static_assert(sizeof(Multires) % 8 == 0, "Multires holds pointers");

/* Mesh.texflag */
#define ME_TEXSPACE_AUTO 0x1 /* "auto_texspace": the texture space follows the bounds */

/* Mesh.editflag */
#define ME_EDIT_MIRROR_X 0x1 /* edits are mirrored across local X */
#define ME_EDIT_MIRROR_TOPO 0x10 /* "use_mirror_topology": X mirror pairs vertices by topology */

/* Mesh.flag */
#define ME_TWOSIDED 0x4 /* "double_sided" */
#define ME_AUTOSMOOTH 0x20
/* Runtime, never stored: the data API may have pointed a corner of an edge or face at a vertex
 * the mesh lacks since its corners were last bounded (QKE_mesh_corners_bound). */
#define ME_CORNERS_UNCHECKED 0x4000

/* Mesh.drawflag: new meshes draw edges, faces and creases (0x43). */
#define ME_DRAW_EDGES 0x1
#define ME_DRAW_FACES 0x2
#define ME_DRAW_NORMALS 0x4   /* "draw_normals" */
#define ME_DRAW_VNORMALS 0x8  /* "draw_vertex_normals" */
#define ME_DRAW_CREASES 0x40
#define ME_DRAW_SEAMS 0x80    /* "draw_seams" */
#define ME_DRAW_SHARP 0x100   /* "draw_sharp" */
#define ME_DRAW_BWEIGHTS 0x200 /* "draw_bevel_weights" */
#define ME_DRAW_EDGELEN 0x400 /* "draw_edge_lenght" */
#define ME_DRAW_FACEAREA 0x800 /* "draw_face_area" */
#define ME_DRAW_EDGEANG 0x1000 /* "draw_edge_angle" */
