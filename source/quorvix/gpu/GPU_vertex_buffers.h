/* Vertex buffers of derived meshes: per-material triangle lists (GPUMeshDrawData) held in the
 * derived mesh's drawData slot, position, normal, UV, colour, edge and UV-edge buffers made on
 * demand and bound as client arrays, a pool of freed buffers for reuse, and generic attributes
 * from interleaved buffers. When no buffer can be had the draw data is "legacy" and the caller
 * draws in immediate mode. Main thread only, with a current GL context. */
#pragma once

struct DerivedMesh;

struct GPUBuffer {
  int size;          /* bytes */
  void *pointer;     /* client memory; never used, every buffer is a GL buffer object */
  unsigned int id;   /* GL buffer name */
};

#define GPU_BUFFER_POOL_SLOTS 8

/* Freed buffers, most recently freed first. */
struct GPUBufferPool {
  int count;
  GPUBuffer *buffers[GPU_BUFFER_POOL_SLOTS];
};

/* The elements of one vertex: the first in GPUMeshDrawData.indices, further ones chained. */
struct GPUIndexLink {
  int element;
  GPUIndexLink *next;
};

/* Elements [start, end) of the triangle list drawn with material mat_nr. */
struct GPUBufferMaterial {
  int start, end;
  char mat_nr;
};

struct GPUMeshDrawData {
  GPUBuffer *vertices, *normals, *uv, *colors, *edges, *uvedges;
  int *face_remap; /* per triangle of the list: its mesh face */
  GPUIndexLink *indices;
  GPUIndexLink *index_mem;
  int index_mem_used;
  int color_type; /* custom-data kind the colour buffer was made from */
  GPUBufferMaterial *materials;
  int material_count;
  int element_count;
  int loose_vertex_count;
  int edge_count, vertex_count;
  int legacy;
  void *material_ranges; /* materials in the derived-mesh hooks' form, made on demand */
};

/* One generic attribute of an interleaved buffer: GL attribute index, components, GL type. */
struct GPUAttrib {
  int index, size, type;
};

/* A new empty pool the caller frees with GPU_buffer_pool_free. */
GPUBufferPool *GPU_buffer_pool_new();
/* pool null: the program-wide pool, made on first use. */
GPUBuffer *GPU_buffer_alloc(int size, GPUBufferPool *pool);
void GPU_buffer_free(GPUBuffer *buffer, GPUBufferPool *pool);
/* Deletes every pooled buffer and the pool (null: the program-wide one). */
void GPU_buffer_pool_free(GPUBufferPool *pool);
void GPU_buffer_pool_delete_last(GPUBufferPool *pool);

GPUMeshDrawData *GPU_drawobject_new(DerivedMesh *dm);
void GPU_drawobject_free(DerivedMesh *dm);

/* Make the buffer when missing (and the draw data) and bind it as its client array; nothing
 * when the draw data is legacy. */
void GPU_vertex_setup(DerivedMesh *dm);
void GPU_normal_setup(DerivedMesh *dm);
void GPU_uv_setup(DerivedMesh *dm);
void GPU_color_setup(DerivedMesh *dm);
/* Positions plus the edge buffer as the element array. */
void GPU_edge_setup(DerivedMesh *dm);
void GPU_uvedge_setup(DerivedMesh *dm);
/* Replace the colour buffer: 3 bytes a corner, 4 corners a face / 4 bytes a corner (RGB used). */
void GPU_color3_upload(DerivedMesh *dm, const unsigned char *data);
void GPU_color4_upload(DerivedMesh *dm, const unsigned char *data);
void GPU_color_switch(int on);

int GPU_attrib_data_size(const GPUAttrib *data, int count);
void GPU_interleaved_attrib_setup(GPUBuffer *buffer, const GPUAttrib *data, int count);
void GPU_buffer_unbind();

/* 1 when the caller must draw without buffers. */
int GPU_buffer_legacy(DerivedMesh *dm);

void *GPU_buffer_lock(GPUBuffer *buffer);
void GPU_buffer_unlock(GPUBuffer *buffer);
/* count 32-bit indices of the bound element array from index start. */
void GPU_buffer_draw_elements(GPUBuffer *buffer, int mode, int start, int count);
