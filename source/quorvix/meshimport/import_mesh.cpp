/*
 * Gives the foreign-file readers one way to add objects, meshes and materials and to report
 * errors. A read first resets the shared last base, then adds objects, which continue the same row
 * through that base. A mesh object takes over the caller's arrays; the caller fills the vertices
 * and faces afterwards and finishes the mesh last, since normals and edges are worked out from
 * them.
 */
#include "import_intern.h"

#include "QKE_foreign_import.h"

#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_material.h"

#include "QKE_customdata.h"
#include "QKE_mesh.h"
#include "QKE_object.h"
#include "QKE_report.h"

#include "MEM_guardedalloc.h"

#include "material_types.h"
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
  // vsnprintf cuts a longer message at 511 characters and still terminates it.
  char message[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  QKE_report_list_add(nullptr, RPT_ERROR, message);
}

/* The base the current read selected last. */
static Base *import_last_base = nullptr;

void import_selection_begin()
{
  // Without this reset the next read would continue from a base of the previous one, which may be
  // gone by then.
  import_last_base = nullptr;
}

Object *import_add_object(Scene *scene, int type)
{
  return QKE_object_add_of_type_in_row(scene, type, &import_last_base);
}

/* A mesh object holding the arrays (given, or zero-filled when null). */
Object *import_add_mesh_object(Scene *scene, int totvert, int totface, MVert *verts, MFace *faces)
{
  Object *ob = import_add_object(scene, OB_MESH);
  if (ob == nullptr || ob->data == nullptr) {
    // The arrays change owner even on failure, so the caller must not free them after a null
    // return.
    free_block(verts);
    free_block(faces);
    import_report("Can't add a mesh object.");
    return nullptr;
  }
  Mesh *me = static_cast<Mesh *>(ob->data);
  me->totvert = totvert;
  me->totface = totface;
  // verts alone decides the mode of both layers, so a caller gives both arrays or neither.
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

bool import_material_slots(Object *ob, Mesh *me, int count)
{
  Material **obmat = ob ? MEM_calloc_array<Material *>(size_t(count), "matarray") : nullptr;
  char *matbits = ob ? MEM_calloc_array<char>(size_t(count), "matbits") : nullptr;
  Material **memat = me ? MEM_calloc_array<Material *>(size_t(count), "matarray") : nullptr;
  // Everything is allocated before anything is replaced, so a failure leaves the old slots of both
  // untouched.
  if ((ob && (!obmat || !matbits)) || (me && !memat)) {
    free_block(obmat);
    free_block(matbits);
    free_block(memat);
    return false;
  }
  if (ob) {
    free_block(ob->mat);
    free_block(ob->matbits);
    ob->mat = obmat;
    ob->matbits = matbits;
    ob->totcol = count;
    ob->actcol = 1;
  }
  if (me) {
    free_block(me->mat);
    me->mat = memat;
    me->totcol = short(count);
  }
  return true;
}

Material *import_colour_material(const float rgb[3])
{
  for (Material *ma = static_cast<Material *>(QKE_globals.main->materials.first); ma;
       ma = reinterpret_cast<Material *>(ma->id.next))
  {
    // Colours must match exactly; a textured material is passed over, as it would not show the
    // plain colour.
    if (!ma->mtex[0] && ma->r == rgb[0] && ma->g == rgb[1] && ma->b == rgb[2]) {
      ma->id.us++;
      return ma;
    }
  }
  Material *ma = QKE_material_add("ext");
  if (ma) {
    ma->r = rgb[0];
    ma->g = rgb[1];
    ma->b = rgb[2];
    QKE_material_name_by_colour(ma);
  }
  return ma;
}
