/* The frame-wide projection of the solid and transparent passes: every vertex of every instance
 * projected once into homogeneous window coordinates with its clip code, and each part's list of
 * the faces whose projected bounds come near it, in database order; likewise every strand vertex
 * and each part's list of the strands near it. Built by the thread that drives the render
 * before the part threads start and only read while they run; the arrays are kept for the next
 * frame and grow only when it needs more. */
#pragma once

#include <cstddef>

struct RenderSession;

struct Material;

/* A face as a part draws it, copied so the parts read their bins in order without touching the
 * database's faces and vertices. */
struct ZBinFace {
  const Material *mat;
  int instance;  /* index into RenderSession.instances */
  int face;      /* index into the instance's object faces */
  int vert[4];   /* vertex indices into the instance's projection; vert[3] -1 for a triangle */
  unsigned char flag, edcode;
  bool projected; /* false: a corner's index lies outside the projection (read the face) */
};

struct ZBinInstance {
  float (*ho)[4];    /* per vertex index; null when the instance is not projected */
  int *clip;         /* clip_code() of each ho */
  int totvert;
  float obmat[4][4]; /* the matrix the vertices were projected with */
};

/* A strand of a bound of an instance's strand buffer, in the order the strand pass walks them. */
struct ZBinStrand {
  int instance; /* index into RenderSession.instances */
  int bound;    /* index into the strand buffer's bounds */
  int strand;   /* index into the object's strands */
  int ho;       /* its first vertex in ZBufBins.strand_ho, the rest following */
};

struct ZBufBins {
  bool valid; /* set by zbuf_bins_build, cleared when the parts go */
  float winmat[4][4]; /* the window matrix the bins were made with */
  int instance_count;
  ZBinInstance *instances;
  int part_count;
  int *part_first; /* part_count + 1 offsets into faces: part p holds [first[p], first[p + 1]) */
  ZBinFace *faces;
  /* Capacities of the kept arrays. */
  size_t instances_cap, verts_cap, clip_cap, pixel_cap, part_first_cap, faces_cap, staged_cap,
      staged_cells_cap;
  float (*ho_store)[4];
  int *clip_store;
  float (*pixel_store)[2]; /* window pixel of each vertex, NaN when it may be anywhere */
  ZBinFace *staged;        /* each face once, in database order */
  int *staged_cells;       /* its first and last column and row */

  /* The strands, when the frame has any: part p holds [strand_part_first[p],
   * strand_part_first[p + 1]) of strands. Their vertices are projected through the instance's
   * strand matrix of winmat. */
  bool strands_valid;
  int *strand_part_first;
  ZBinStrand *strands;
  float (*strand_ho)[4];
  ZBinStrand *strand_staged;
  int *strand_staged_cells;
  size_t strand_part_first_cap, strands_cap, strand_ho_cap, strand_staged_cap,
      strand_staged_cells_cap;
};

/* Projects and bins the database for the parts of re (numbering them in RenderPart.bin). Leaves
 * no valid bins (the solid pass then walks every face) in panorama mode, for parts that are not
 * on the grid of render_parts_init, or on no memory. */
void zbuf_bins_build(RenderSession *re);
/* The bins stay allocated for the next frame but are not used until built again. */
void zbuf_bins_invalidate(RenderSession *re);
void zbuf_bins_free(RenderSession *re);
