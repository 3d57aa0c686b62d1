/* The subsurf derived mesh record and what its drawing and multires share. */
#pragma once

#include "QKE_subsurf.h"

#include "CCGSubSurf.h"

struct IndexNode;
struct ListBase;
struct MultiresModifierData;
struct PBVH;

struct CCGDMVertMapEntry {
  int firstVert;
  CCGSubsurfVertex *vert;
};
struct CCGDMEdgeMapEntry {
  int firstVert, firstEdge;
  CCGSubsurfEdge *edge;
};
struct CCGDMFaceMapEntry {
  int firstVert, firstEdge, firstFace;
  CCGSubsurfFace *face;
};

/* The multires link, filled by multires and read by the release. */
struct CCGDMMultires {
  MultiresModifierData *mmd;
  int local_mmd; /* the settings are a temporary copy of this mesh's own */
  int lvl, totlvl;
  Object *ob;
  int modified;
  void (*update)(DerivedMesh *dm);
};

struct CCGDerivedMesh {
  DerivedMesh dm;
  CCGSubsurf *ss;
  int ownsKernel;
  int drawInnerEdges, subdivideUVs;
  CCGDMVertMapEntry *vertMap;
  CCGDMEdgeMapEntry *edgeMap;
  CCGDMFaceMapEntry *faceMap;
  short *edgeFlags;
  char *faceFlags; /* flag, then the low byte of the material index, per source face */
  PBVH *pbvh;      /* the sculpt session's; never freed here */
  ListBase *vertFaceLists;
  IndexNode *vertFaceListsMem;
  DMGridPoint **gridData;
  DMGridNeighbours *gridAdjacency;
  int *gridOffset;
  CCGSubsurfFace **gridFaces;
  CCGDMMultires multires;
};

/* Kernel user data: word 0 the base index in the subdivided numbering, word 1 the original
 * index, word 2 the age when ageing. */
inline int *ccgdm_vert_user(CCGSubsurf *ss, CCGSubsurfVertex *v)
{
  return (int *)CCG_get_vertex_user_data(ss, v);
}
inline int *ccgdm_edge_user(CCGSubsurf *ss, CCGSubsurfEdge *e)
{
  return (int *)CCG_get_edge_user_data(ss, e);
}
inline int *ccgdm_face_user(CCGSubsurf *ss, CCGSubsurfFace *f)
{
  return (int *)CCG_get_face_user_data(ss, f);
}

/* Subdivided vertex index of grid point (x, y) of corner S of f. */
int ccgdm_face_point_index(CCGSubsurf *ss, CCGSubsurfFace *f, int S, int x, int y, int edgeSize,
                           int gridSize);
/* Builds the multires grids once. */
void ccgdm_build_grids(CCGDerivedMesh *ccgdm);
/* Pulls the grid edits of the sculpt hierarchy into the kernel's shared points. */
void ccgdm_sculpt_update(DerivedMesh *dm);
/* Installs the drawing slots. */
void ccgdm_set_draw_ops(DerivedMesh *dm);
/* A fresh kernel (arena, no ageing) or an updated cached one. */
CCGSubsurf *subsurf_get_kernel(int useAging, CCGSubsurf *prevSS, int subdivLevels, int useArena);

/* Where the memory check reads the system's figures (proc/meminfo, proc/self/statm,
 * proc/self/cgroup and sys/fs/cgroup below it): "" for the system's own, a folder of figures in
 * tests. */
extern const char *QKE_subsurf_system_root;
