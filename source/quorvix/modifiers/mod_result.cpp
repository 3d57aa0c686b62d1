#include "mod_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_cdderivedmesh.h"

DerivedMesh *mod_result_new(ModifierData *md, DerivedMesh *source, int64_t verts, int64_t edges,
                            int64_t faces)
{
  if (verts < 0 || edges < 0 || faces < 0 || verts > MOD_ELEMENTS_MAX ||
      edges > MOD_ELEMENTS_MAX || faces > MOD_ELEMENTS_MAX) {
    QKE_modifier_set_error(md,
                           "Result too large (%lld vertices, %lld edges, %lld faces), input kept",
                           static_cast<long long>(verts), static_cast<long long>(edges),
                           static_cast<long long>(faces));
    return nullptr;
  }
  DerivedMesh *result = CDDM_from_template(source, int(verts), int(edges), int(faces));
  if (!result) {
    QKE_modifier_set_error(md, "Out of memory for the result, input kept");
  }
  return result;
}

void mod_free(void *block)
{
  if (block) {
    MEM_free_block(block);
  }
}
