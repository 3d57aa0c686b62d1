/* The derived-mesh hooks filled from the vertex buffers and plain GL: the drawing of the geometry
 * kernel binds and draws a mesh's buffers, or draws in immediate mode, through them without
 * linking GL itself. */
#include <GL/glew.h>
#include "GPU_draw_state.h"
#include "HOOK_registry.h"

#include "GPU_vertex_buffers.h"
#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "gpu_intern.h"

// attrib_buffer_setup reinterprets one record type as the other. Only the sizes are compared here,
// so a reordered or retyped field must be changed in both structs by hand.
static_assert(sizeof(QKE_GPUAttrib) == sizeof(GPUAttrib), "attribute records correspond");

// Builds the draw object on first request and keeps it in dm->drawData, so later calls get the
// same one. triangle_faces, material_ranges and mark_legacy go through here and may therefore
// create it; color3_upload and draw_edges only use one that exists.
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
  // Tested after the upload, so a draw object that came into being during it is tagged with its
  // kind as well.
  if (dm->drawData) {
    dm->drawData->color_type = kind;
  }
}

// Never builds the draw data: a mesh without a draw object draws no edges.
static void draw_edges(DerivedMesh *dm, int start, int count)
{
  if (dm->drawData) {
    GPU_buffer_draw_elements(dm->drawData->edges, GL_LINES, start, count);
  }
}

// Three elements make one triangle, so an element_count of 36 gives 12. The array handed out
// belongs to the draw object and must not be used after that is freed.
static int triangle_faces(DerivedMesh *dm, const int **r_faces)
{
  GPUMeshDrawData *object = draw_data(dm);
  *r_faces = object->face_remap;
  return object->element_count / 3;
}

static int material_ranges(DerivedMesh *dm, const QKE_GPUMaterialRange **r_ranges)
{
  GPUMeshDrawData *object = draw_data(dm);
  // The copy is made once and cached on the draw object; later changes to materials are not
  // carried into it.
  if (!object->material_ranges) {
    const int n = object->material_count;
    // Room for at least one record is requested, so the block has a non-zero size even without
    // materials. The returned count is then still 0.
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

// The flag lives on the draw object, so marking a mesh builds that object if need be.
static void mark_legacy(DerivedMesh *dm)
{
  draw_data(dm)->legacy = 1;
}

// Buffers cross the hooks as void pointers, which keeps GPUBuffer out of the kernel's view. The
// lock, unlock, setup and free hooks cast back unchecked, so they must be given only pointers
// obtained here.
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

// The hook signatures use plain ints where GL has its own types; the small lambdas do the casts,
// so callers need no GL header.
static void immediate_mode_hooks_install()
{
  HOOK_SET(QKE_derivedmesh_hooks, gl_begin, [](int mode) { glBegin(GLenum(mode)); });
  HOOK_SET(QKE_derivedmesh_hooks, gl_end, [] { glEnd(); });
  HOOK_SET(QKE_derivedmesh_hooks, gl_vertex2fv, [](const float v[2]) { glVertex2fv(v); });
  HOOK_SET(QKE_derivedmesh_hooks, gl_vertex3fv, [](const float v[3]) { glVertex3fv(v); });
  HOOK_SET(QKE_derivedmesh_hooks, gl_normal3fv, [](const float n[3]) { glNormal3fv(n); });
  HOOK_SET(QKE_derivedmesh_hooks, gl_texcoord2fv, [](const float uv[2]) { glTexCoord2fv(uv); });
  HOOK_SET(QKE_derivedmesh_hooks, gl_color3ub, [](unsigned char r, unsigned char g, unsigned char b) { glColor3ub(r, g, b); });
  HOOK_SET(QKE_derivedmesh_hooks, gl_shade_model, [](int mode) { glShadeModel(GLenum(mode)); });
  HOOK_SET(QKE_derivedmesh_hooks, gl_enable, [](int cap) { glEnable(GLenum(cap)); });
  HOOK_SET(QKE_derivedmesh_hooks, gl_disable, [](int cap) { glDisable(GLenum(cap)); });
  HOOK_SET(QKE_derivedmesh_hooks, gl_polygon_stipple, [](const unsigned char mask[128]) { glPolygonStipple(mask); });
  /* Generic attributes need GL 2.0; without it the material's attributes are simply not fed. */
  HOOK_SET(QKE_derivedmesh_hooks, gl_vertex_attrib2fv, [](int index, const float v[2]) {
    // Checked on each call rather than at install time, because GLEW knows the version only once
    // it has been initialised with a context.
    if (GLEW_VERSION_2_0) {
      glVertexAttrib2fv(GLuint(index), v);
    }
  });
  HOOK_SET(QKE_derivedmesh_hooks, gl_vertex_attrib3fv, [](int index, const float v[3]) {
    if (GLEW_VERSION_2_0) {
      glVertexAttrib3fv(GLuint(index), v);
    }
  });
  HOOK_SET(QKE_derivedmesh_hooks, gl_vertex_attrib4ubv, [](int index, const unsigned char v[4]) {
    if (GLEW_VERSION_2_0) {
      // This form does not normalise: a byte of 255 reaches the shader as 255.0, not as 1.0.
      glVertexAttrib4ubv(GLuint(index), v);
    }
  });
  HOOK_SET(QKE_derivedmesh_hooks, gl_draw_arrays, [](int mode, int first, int count) {
    glDrawArrays(GLenum(mode), first, count);
  });
  HOOK_SET(QKE_derivedmesh_hooks, gl_cull_face, [](int mode) { glCullFace(GLenum(mode)); });
}

// Functions whose signature already fits are hooked directly; the static wrappers above serve
// where a draw object must be found or a pointer cast.
void gpu_derivedmesh_hooks_install()
{
  QKE_DerivedMeshHooks &h = QKE_derivedmesh_hooks;
  immediate_mode_hooks_install();
  HOOK_SET(h, gpu_buffer_legacy, GPU_buffer_legacy);
  HOOK_SET(h, gpu_material_transparency_get, GPU_get_alpha_mode);
  HOOK_SET(h, gpu_material_transparency_set, GPU_set_alpha_mode_cached);
  HOOK_SET(h, gpu_vertex_setup, GPU_vertex_setup);
  HOOK_SET(h, gpu_normal_setup, GPU_normal_setup);
  HOOK_SET(h, gpu_uv_setup, GPU_uv_setup);
  HOOK_SET(h, gpu_color_setup, GPU_color_setup);
  HOOK_SET(h, gpu_edge_setup, GPU_edge_setup);
  HOOK_SET(h, gpu_uvedge_setup, GPU_uvedge_setup);
  HOOK_SET(h, gpu_color3_upload, color3_upload);
  HOOK_SET(h, gpu_color_switch, GPU_color_switch);
  HOOK_SET(h, gpu_buffer_unbind, GPU_buffer_unbind);
  HOOK_SET(h, gpu_draw_edges, draw_edges);
  HOOK_SET(h, gpu_triangle_faces, triangle_faces);
  HOOK_SET(h, gpu_material_ranges, material_ranges);
  HOOK_SET(h, gpu_mark_legacy, mark_legacy);
  HOOK_SET(h, gpu_attrib_buffer_alloc, attrib_buffer_alloc);
  HOOK_SET(h, gpu_attrib_buffer_lock, attrib_buffer_lock);
  HOOK_SET(h, gpu_attrib_buffer_unlock, attrib_buffer_unlock);
  HOOK_SET(h, gpu_attrib_buffer_setup, attrib_buffer_setup);
  HOOK_SET(h, gpu_attrib_buffer_free, attrib_buffer_free);
}
