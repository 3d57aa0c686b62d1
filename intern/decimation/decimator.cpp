/* The four calls: the library's state lives in a guarded block behind the caller's handle, and
 * no exception of the mesh or of memory leaves a call. */
#include "LOD_decimation.h"

#include "LOD_Decimator.h"

#include "MEM_guardedalloc.h"

#include <new>

void LOD_Decimator::load(const LOD_DecimationInfo &info)
{
  std::vector<LOD_MeshVertex> verts(size_t(info.vertex_total));
  for (size_t v = 0; v < verts.size(); v++) {
    verts[v].pos = MT_Vector3(info.positions + 3 * v);
  }
  // Must come before the triangles, because set_vertices empties the face and edge arrays. An edge
  // that would get a third face makes add_triangle throw, which LOD_mesh_load turns into a 0.
  m_mesh.set_vertices(std::move(verts));
  for (size_t t = 0; t < size_t(info.triangle_total); t++) {
    const int *tri = info.triangles + 3 * t;
    m_mesh.add_triangle(LOD_Index(tri[0]), LOD_Index(tri[1]), LOD_Index(tri[2]));
  }
  state = e_loaded;
}

bool LOD_Decimator::prepare()
{
  try {
    m_normals.compute_all(m_mesh);
  } catch (const std::bad_alloc &) {
    return false;
  }
  if (!m_engine.arm()) {
    return false;
  }
  // Reached only when normals, quadrics and heap are all built; after a failure the state stays
  // e_loaded and LOD_collapse_next keeps returning 0.
  state = e_prepared;
  return true;
}

bool LOD_Decimator::collapse_next()
{
  // Drops the previous step's journal, so a rollback undoes this step alone.
  m_writer.begin();
  return m_engine.step();
}

/* Counts and indices the mesh can hold, every index naming a vertex. */
static bool lod_input_valid(const LOD_DecimationInfo &info)
{
  // Index 0xFFFFFF means "no element", so with the largest count allowed, 16,777,215, the last
  // index is 16,777,214 and stays distinct from it.
  if (info.vertex_total < 0 || info.triangle_total < 0 ||
      uint32_t(info.vertex_total) > LOD_ELEMENTS_MAX ||
      uint32_t(info.triangle_total) > LOD_ELEMENTS_MAX) {
    return false;
  }
  const size_t corners = 3 * size_t(info.triangle_total);
  for (size_t i = 0; i < corners; i++) {
    if (info.triangles[i] < 0 || info.triangles[i] >= info.vertex_total) {
      return false;
    }
  }
  return true;
}

// The object was built by placement new in a guarded block, so its destructor is called by hand
// and the block goes back to its own allocator; delete would not match.
static void lod_destroy(LOD_Decimator *decimator)
{
  decimator->~LOD_Decimator();
  MEM_free_block(decimator);
}

int LOD_mesh_load(LOD_DecimationInfo *info)
{
  // A handle that is already set is refused, since overwriting it would lose a live state; the
  // caller must null the field before the first load.
  if (!info || !info->positions || !info->normals || !info->triangles || info->handle ||
      !lod_input_valid(*info)) {
    return 0;
  }
  void *block = MEM_alloc_block(sizeof(LOD_Decimator), "LOD_Decimator");
  if (!block) {
    return 0;
  }
  // Stays null until the constructor has finished. The handler below uses that to tell a bare
  // block, which is only freed, from a built object, which is destroyed first.
  LOD_Decimator *decimator = nullptr;
  try {
    decimator = new (block) LOD_Decimator(*info);
    decimator->load(*info);
  } catch (...) {
    if (decimator) {
      lod_destroy(decimator);
    } else {
      MEM_free_block(block);
    }
    return 0;
  }
  info->handle = decimator;
  return 1;
}

int LOD_mesh_prepare(LOD_DecimationInfo *info)
{
  if (!info || !info->handle) {
    return 0;
  }
  LOD_Decimator *decimator = static_cast<LOD_Decimator *>(info->handle);
  if (decimator->state != LOD_Decimator::e_loaded) {
    return 0;
  }
  return decimator->prepare() ? 1 : 0;
}

int LOD_collapse_next(LOD_DecimationInfo *info)
{
  if (!info || !info->handle) {
    return 0;
  }
  LOD_Decimator *decimator = static_cast<LOD_Decimator *>(info->handle);
  if (decimator->state != LOD_Decimator::e_prepared) {
    return 0;
  }
  try {
    return decimator->collapse_next() ? 1 : 0;
  } catch (...) {
    /* The mesh is half-changed: give the caller back the last complete step and stop. */
    decimator->writer().rollback();
    // Later calls now stop at the state test above, while LOD_data_free looks only at the handle
    // and still works.
    decimator->state = LOD_Decimator::e_failed;
    return 0;
  }
}

int LOD_data_free(LOD_DecimationInfo *info)
{
  if (!info || !info->handle) {
    return 0;
  }
  lod_destroy(static_cast<LOD_Decimator *>(info->handle));
  info->handle = nullptr;
  return 1;
}
