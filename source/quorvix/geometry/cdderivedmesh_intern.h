/* The custom-data derived mesh record, shared with its drawing. */
#pragma once

#include "QKE_cdderivedmesh.h"

struct IndexNode;
struct PBVH;

struct CDDerivedMesh {
  DerivedMesh dm;
  /* Always the data of the active element layers; refreshed whenever a layer is replaced. */
  MVert *verts;
  MEdge *edges;
  MFace *faces;
  PBVH *pbvh; /* shared with the object's sculpt session; never freed here */
  ListBase *faceMap;
  IndexNode *faceMapMem;
};

/* Installs the drawing slots. */
void cddm_set_draw_ops(DerivedMesh *dm);
