/* Edit-mesh records: the edit-mode geometry of a mesh, owned by the mesh editor (editors/mesh).
 *
 * The polygon filler (QVI_scanfill.h) also creates vertices, edges and faces of these types in
 * its own block store; the fields it alone uses sit at the end of each record (after "Polygon
 * filler."), and it leaves every mesh-editing field zero. Not stored in documents. */
#pragma once

#include "customdata_types.h"
#include "listbase_types.h"
#include "scene_types.h"

#include <cstdint>

struct DerivedMesh;
struct EditMeshEdge;
struct EditMeshFace;
struct EditMeshVert;

/* Scratch word of an element: an index, a partner element or a pointer, meaningful only inside
 * one operation. */
union EditMeshTmp {
  struct EditMeshVert *v;
  struct EditMeshEdge *e;
  struct EditMeshFace *f;
  void *p;
  intptr_t l;
  float fl; /* an edge's cut fraction for the knife */
};

/* A bucket of the edge hash, and every edge's own link in a bucket's chain. */
struct EditMeshEdgeHashEntry {
  struct EditMeshEdge *edge;
  struct EditMeshEdgeHashEntry *next;
};

/* EditMeshVert/Edge/Face.select */
#define EM_SELECT 1
#define EM_TEMP_MARK 128
/* EditMeshEdge.hide */
#define EM_EDGE_HIDDEN 1
#define EM_EDGE_FGON 2
/* EditMeshFace.fgon_flag */
#define EM_FACE_FGON_REPR 1
#define EM_FACE_FGON 2

struct EditMeshVert {
  struct EditMeshVert *next, *prev;
  union EditMeshTmp tmp;
  float no[3];          /* unit length after a normal pass */
  float co[3];          /* object space */
  unsigned char select; /* EM_SELECT, EM_TEMP_MARK */
  unsigned char hide;   /* non-zero while hidden */
  unsigned char mark1, mark2;
  float bweight;  /* bevel weight, 0..1 */
  int hash_id;    /* edge-hash number, 0 .. EM_VERT_HASH_RANGE - 1; not unique */
  int key_index;  /* stored vertex it was built from; -1 when made in edit mode */
  /* Program-wide, from 1, in the order vertices are made; an edge's ends go by it. 0 in a record
   * not made by the edit-mesh library. */
  uint64_t creation_number;
  void *data; /* custom-data block of EditMesh.vdata, or null */
  /* Polygon filler. */
  /* Polygon group, from 1. 32-bit: a 16-bit number wraps negative once a fill holds more than
   * 32767 groups (every loose vertex is one) and indexes the group table out of bounds. */
  int poly_nr;
  unsigned char fill_flag;  /* 0 free, 1 reached or connected, 255 collapsed onto its 2-D twin */
  unsigned char edge_count; /* edges at the vertex during a fill; a fill refuses more than 251 */
  /* The mesh editor's, not the filler's (which leaves it 0): in the tail's padding, so that the
   * creation number fits without growing the record. */
  short in_block; /* 1: the record lies in the edit mesh's vertex block */
};

struct EditMeshEdge {
  struct EditMeshEdge *next, *prev;
  struct EditMeshVert *v1, *v2; /* v1 the end made first (creation_number) */
  union EditMeshTmp tmp;
  short mark1, mark2;   /* scratch counters (the derived meshes count face users in mark1) */
  unsigned char select; /* EM_SELECT, EM_TEMP_MARK */
  unsigned char hide;   /* EM_EDGE_HIDDEN, EM_EDGE_FGON (inner edge of a face group) */
  unsigned char dir;    /* 1: created with its ends in the opposite order to v1, v2 */
  unsigned char seam, sharp;
  unsigned char _pad0[3];
  float crease;     /* 0..1 */
  float bweight;    /* bevel weight, 0..1 */
  short in_block;   /* 1: the record lies in the edit mesh's edge block */
  short fgon_index; /* face group of an inner edge, 0 for none */
  struct EditMeshEdgeHashEntry hash_link;
  void *data; /* custom-data block of EditMesh.edata, or null */
  /* Polygon filler. */
  int poly_nr;             /* polygon group, as for vertices */
  unsigned char fill_flag; /* 0 outline edge, 2 made by the filler */
  unsigned char _pad1[3];
};

struct EditMeshFace {
  struct EditMeshFace *next, *prev;
  struct EditMeshVert *v1, *v2, *v3, *v4; /* winding order; v4 null for a triangle */
  /* e1 v1-v2, e2 v2-v3, e3 v3-v4 (v3-v1 for a triangle), e4 v4-v1 (null for a triangle) */
  struct EditMeshEdge *e1, *e2, *e3, *e4;
  union EditMeshTmp tmp;
  float n[3];           /* unit normal */
  float cent[3];        /* mean of the corners */
  unsigned char flag;   /* stored face flags carried through edit mode (bit 1 smooth) */
  unsigned char select; /* EM_SELECT, EM_TEMP_MARK */
  unsigned char mark1;
  unsigned char hide;      /* non-zero while hidden */
  unsigned char in_block;  /* 1: the record lies in the edit mesh's face block */
  unsigned char fgon_flag; /* EM_FACE_FGON member, with EM_FACE_FGON_REPR the one standing for it */
  short mat_nr;
  void *data; /* custom-data block of EditMesh.fdata, or null */
};

/* One entry of the selection history, oldest first; names its element without owning it. */
struct EditMeshSelection {
  struct EditMeshSelection *next, *prev;
  short type; /* EDITVERT, EDITEDGE, EDITFACE */
  short _pad[3];
  void *data; /* the EditMeshVert, EditMeshEdge or EditMeshFace */
};

/* EditMeshSelection.type */
#define EDITVERT 0
#define EDITEDGE 1
#define EDITFACE 2

/* Zeroed custom-data blocks of one kind of element, reserved for a bulk load and handed out
 * front to back: [start, next) given out, [next, end) free. */
struct EditMeshDataRun {
  char *start, *next, *end;
};

/* The head of a block of EditMesh.record_blocks. */
struct EditMeshRecordBlock {
  struct EditMeshRecordBlock *next, *prev;
};

/* The range of the vertices' hash numbers, given out in turn. */
#define EM_VERT_HASH_RANGE (1 << 30)

struct EditMesh {
  ListBase verts, edges, faces; /* EditMeshVert, EditMeshEdge, EditMeshFace */
  ListBase selected;            /* EditMeshSelection, owned, oldest first */
  /* edge_hash_mask + 1 buckets (a power of two), or null until the first edge lookup. */
  struct EditMeshEdgeHashEntry *edge_hash;
  /* Records reserved for a bulk load, and the next free one of each. */
  struct EditMeshVert *vert_block, *vert_block_next;
  struct EditMeshEdge *edge_block, *edge_block_next;
  struct EditMeshFace *face_block, *face_block_next;
  struct EditMeshFace *act_face;
  short selectmode; /* SCE_SELECT_* bits */
  short mat_nr;     /* given to faces created without an example */
  int totvert, totedge, totface;
  int totvertsel, totedgesel, totfacesel;
  int shapenr; /* 1-based shape key active when built; 0 none */
  /* Edit-mode modifier-stack results, owned; both may be one record. */
  struct DerivedMesh *derived_cage, *derived_final;
  uint32_t last_data_mask; /* layers asked of the last evaluation of the two */
  uint32_t edge_hash_mask; /* valid while edge_hash is set */
  int edge_hash_count;     /* edges in edge_hash, which grows to keep its chains short */
  int _pad0;
  CustomData vdata, edata, fdata;
  /* Guarded blocks of records reserved after the load for bulk creation (EditMeshRecordBlock,
   * each followed by its records), owned; freed with the rest. */
  ListBase record_blocks;
  /* The bulk load's custom-data blocks of vertices, edges and faces, owned; a block inside a run
   * is released with the run. */
  struct EditMeshDataRun data_runs[3];
};
