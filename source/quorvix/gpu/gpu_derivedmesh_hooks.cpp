/* The derived-mesh buffer hooks filled from the vertex buffers: the drawing of the geometry
 * kernel binds and draws a mesh's buffers through them without linking GL itself. */
#include <GL/glew.h>

#include "GPU_vertex_buffers.h"
#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "gpu_intern.h"

static_assert(sizeof(QKE_GPUAttrib) == sizeof(GPUAttrib), "attribute records correspond");

static GPUMeshDrawData *draw_data(DerivedMesh *dm)
{
  if (!dm->drawData) {
    dm->drawData = GPU_drawobject_new(dm);
  }
  return dm->drawData;
}

static void color3_upload(DerivedMesh *dm, const unsigned char *data, int kind)
{
  GPU_color3_upload(dm, data);
  if (dm->drawData) {
    dm->drawData->color_type = kind;
  }
}

static void draw_edges(DerivedMesh *dm, int start, int count)
{
  if (dm->drawData) {
    GPU_buffer_draw_elements(dm->drawData->edges, GL_LINES, start, count);
  }
}

static int triangle_faces(DerivedMesh *dm, const int **r_faces)
{
  GPUMeshDrawData *object = draw_data(dm);
  *r_faces = object->face_remap;
  return object->element_count / 3;
}

static int material_ranges(DerivedMesh *dm, const QKE_GPUMaterialRange **r_ranges)
{
  GPUMeshDrawData *object = draw_data(dm);
  if (!object->material_ranges) {
    const int n = object->material_count;
    auto *ranges = static_cast<QKE_GPUMaterialRange *>(MEM_alloc_block_zeroed(
        sizeof(QKE_GPUMaterialRange) * size_t(n > 0 ? n : 1), "GPU_drawobject_ranges"));
    for (int i = 0; i < n; i++) {
      ranges[i] = {object->materials[i].start, object->materials[i].end,
                   object->materials[i].mat_nr};
    }
    object->material_ranges = ranges;
  }
  *r_ranges = static_cast<const QKE_GPUMaterialRange *>(object->material_ranges);
  return object->material_count;
}

static void mark_legacy(DerivedMesh *dm)
{
  draw_data(dm)->legacy = 1;
}

static void *attrib_buffer_alloc(int size)
{
  return GPU_buffer_alloc(size, nullptr);
}

static void *attrib_buffer_lock(void *buffer)
{
  return GPU_buffer_lock(static_cast<GPUBuffer *>(buffer));
}

static void attrib_buffer_unlock(void *buffer)
{
  GPU_buffer_unlock(static_cast<GPUBuffer *>(buffer));
}

static void attrib_buffer_setup(void *buffer, const QKE_GPUAttrib *attribs, int count)
{
  GPU_interleaved_attrib_setup(static_cast<GPUBuffer *>(buffer),
                               reinterpret_cast<const GPUAttrib *>(attribs), count);
}

static void attrib_buffer_free(void *buffer)
{
  GPU_buffer_free(static_cast<GPUBuffer *>(buffer), nullptr);
}

void gpu_derivedmesh_hooks_install()
{
  QKE_DerivedMeshHooks &h = QKE_derivedmesh_hooks;
  h.gpu_buffer_legacy = GPU_buffer_legacy;
  h.gpu_vertex_setup = GPU_vertex_setup;
  h.gpu_normal_setup = GPU_normal_setup;
  h.gpu_uv_setup = GPU_uv_setup;
  h.gpu_color_setup = GPU_color_setup;
  h.gpu_edge_setup = GPU_edge_setup;
  h.gpu_uvedge_setup = GPU_uvedge_setup;
  h.gpu_color3_upload = color3_upload;
  h.gpu_color_switch = GPU_color_switch;
  h.gpu_buffer_unbind = GPU_buffer_unbind;
  h.gpu_draw_edges = draw_edges;
  h.gpu_triangle_faces = triangle_faces;
  h.gpu_material_ranges = material_ranges;
  h.gpu_mark_legacy = mark_legacy;
  h.gpu_attrib_buffer_alloc = attrib_buffer_alloc;
  h.gpu_attrib_buffer_lock = attrib_buffer_lock;
  h.gpu_attrib_buffer_unlock = attrib_buffer_unlock;
  h.gpu_attrib_buffer_setup = attrib_buffer_setup;
  h.gpu_attrib_buffer_free = attrib_buffer_free;
}
