#include "import_intern.h"

#include "QKE_foreign_import.h"

#include "QKE_customdata.h"
#include "QKE_mesh.h"
#include "QKE_object.h"
#include "QKE_report.h"

#include "MEM_guardedalloc.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"

#include <cstdarg>
#include <cstdio>

static void free_block(void *block)
{
  if (block != nullptr) {
    MEM_free_block(block);
  }
}

void import_report(const char *format, ...)
{
  char message[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  QKE_report_list_add(nullptr, RPT_ERROR, message);
}

/* A mesh object holding the arrays (given, or zero-filled when null). */
Object *import_add_mesh_object(Scene *scene, int totvert, int totface, MVert *verts, MFace *faces)
{
  Object *ob = QKE_object_add_of_type(scene, OB_MESH);
  if (ob == nullptr || ob->data == nullptr) {
    free_block(verts);
    free_block(faces);
    import_report("Can't add a mesh object.");
    return nullptr;
  }
  Mesh *me = static_cast<Mesh *>(ob->data);
  me->totvert = totvert;
  me->totface = totface;
  const int mode = verts ? CD_ASSIGN : CD_ZEROED;
  if (CustomData_add_layer_of_type(&me->vdata, CDMVert, mode, verts, totvert) == nullptr) {
    free_block(verts);
  }
  if (CustomData_add_layer_of_type(&me->fdata, CDMFace, mode, faces, totface) == nullptr) {
    free_block(faces);
  }
  QKE_mesh_refresh_layer_pointers(me);
  return ob;
}

void import_finish_mesh(Mesh *me)
{
  if (me->mvert == nullptr || me->mface == nullptr) {
    me->totvert = 0;
    me->totface = 0;
    return;
  }
  import_calc_vertex_normals(me);
  QKE_mesh_build_edges(me, 0);
}
