/* Edit-mesh element records, as far as the foundation library uses them.
 *
 * The polygon filler (QVI_scanfill.h) creates vertices, edges and faces of these types in its
 * own block store. The mesh-editing module owns the records: it completes them with its own
 * fields (normals, selection, hide state, custom data, scratch words ...) when it is built, and
 * the filler leaves every field it does not name here zero. Until then the records hold the
 * list links, the fields the filler reads and writes, and those the geometry kernel's edit-mesh
 * derived mesh reads (after "Mesh editing."). Not stored in documents. */
#pragma once

#include "customdata_types.h"
#include "listbase_types.h"

#include <cstdint>

struct DerivedMesh;

struct EditMeshVert {
  struct EditMeshVert *next, *prev;
  float co[3];
  /* Filler's polygon group, from 1. 32-bit: a 16-bit number wraps negative once a fill holds
   * more than 32767 groups (every loose vertex is one) and indexes the group table out of
   * bounds. */
  int poly_nr;
  unsigned char fill_flag;  /* 0 free, 1 reached or connected, 255 collapsed onto its 2-D twin */
  unsigned char edge_count; /* edges at the vertex during a fill; a fill refuses more than 251 */
  unsigned char _pad[6];
  /* Mesh editing. */
  intptr_t tmp;  /* scratch word; numbering writes list positions into it */
  float no[3];   /* unit normal */
  float bweight; /* bevel weight, 0..1 */
  void *data;    /* custom-data block of EditMesh.vdata */
  unsigned char f; /* selection, bit 0x1 */
  unsigned char h; /* non-zero while hidden */
  unsigned char _pad1[6];
};

struct EditMeshEdge {
  struct EditMeshEdge *next, *prev;
  struct EditMeshVert *v1, *v2;
  int poly_nr;             /* filler's polygon group, as for vertices */
  unsigned char fill_flag; /* 0 outline edge, 2 made by the filler */
  unsigned char _pad[3];
  /* Mesh editing. */
  short scratch; /* scratch word; the derived meshes mark edges used by a face with it */
  unsigned char seam, sharp;
  float crease;  /* 0..1 */
  float bweight; /* bevel weight, 0..1 */
  unsigned char f; /* selection, bit 0x1 */
  unsigned char h; /* 1 hidden, 2 inside a face group (drawn and picked only with it) */
  short fgoni;     /* the face group of an edge inside one, 0 none */
};

struct EditMeshFace {
  struct EditMeshFace *next, *prev;
  struct EditMeshVert *v1, *v2, *v3, *v4; /* v4 null for a triangle */
  unsigned char flag;
  unsigned char _pad0;
  short mat_nr;
  unsigned char _pad1[4];
  /* Mesh editing. */
  struct EditMeshEdge *e1, *e2, *e3, *e4; /* e4 null for a triangle */
  float n[3];                             /* unit face normal */
  unsigned char hidden;                   /* non-zero while hidden */
  unsigned char f;                        /* selection, bit 0x1 */
  unsigned char fgonf;                    /* 2: an inner face of a face group */
  unsigned char _pad2;
  void *data; /* custom-data block of EditMesh.fdata */
};

/* One entry of the selection history, oldest first; the last names the active vertex or edge. */
struct EditSelection {
  struct EditSelection *next, *prev;
  short type; /* 0 vertex, 1 edge, 2 face */
  short _pad[3];
  void *data; /* the EditMeshVert, EditMeshEdge or EditMeshFace */
};

/* Edit-mode geometry of a mesh. Element custom data lives in blocks (vdata and fdata). */
struct EditMesh {
  ListBase verts, edges, faces; /* EditMeshVert, EditMeshEdge, EditMeshFace */
  ListBase selected;            /* EditSelection, owned */
  struct EditMeshFace *act_face;
  int totvert;
  int _pad;
  CustomData vdata, fdata;
  /* Cache of the edit-mode evaluation: the cage and final meshes and the layers they carry. */
  struct DerivedMesh *derivedCage, *derivedFinal;
  uint32_t lastDataMask;
  int _pad1;
};
