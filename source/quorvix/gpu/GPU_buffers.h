/* Draw buffers of the sculpting hierarchy's leaves: one vertex and one index buffer per leaf,
 * over a set of mesh faces or a set of multires grids; immediate mode when the buffers could
 * not be made. Main thread only. */
#pragma once

struct DMGridPoint;
struct GHash;
struct MFace;
struct MVert;

struct GPU_Buffers {
  unsigned int vert_buf, index_buf; /* GL names, 0 when not made */
  unsigned int index_type;          /* GL_UNSIGNED_SHORT or GL_UNSIGNED_INT */

  /* mesh leaves */
  MFace *mface;
  MVert *mvert;
  int *face_indices;
  int totface;

  /* grid leaves */
  DMGridPoint **grids;
  int *grid_indices;
  int totgrid;
  int gridsize;

  unsigned int tot_tri, tot_quad;
};

/* vert_map: mesh vertex (int key) to the local index (int value); negative v is uniq_verts-v-1. */
GPU_Buffers *GPU_build_mesh_buffers(GHash *vert_map, MVert *mvert, MFace *mface, int *face_indices,
                                    int totface, int *vert_indices, int uniq_verts, int totvert);
void GPU_update_mesh_buffers(GPU_Buffers *buffers, MVert *mvert, int *vert_indices, int totvert);
GPU_Buffers *GPU_build_grid_buffers(DMGridPoint **grids, int *grid_indices, int totgrid,
                                    int gridsize);
void GPU_update_grid_buffers(GPU_Buffers *buffers, DMGridPoint **grids, int *grid_indices,
                             int totgrid, int gridsize, int smooth);
void GPU_draw_buffers(GPU_Buffers *buffers);
/* Null: nothing. */
void GPU_free_buffers(GPU_Buffers *buffers);
