/* The physics buttons' context pointers. */
#include "physics_context.h"

#include "QKE_context.h"
#include "QKE_id.h"
#include "RNA_access.h"
#include "WM_types.h"

#include "id_types.h"
#include "windowmanager_types.h"

namespace {

// Reads typed pointers from the buttons' context for the physics operators and fills in their
// shared definition. A lookup asks for the member by type when that type is registered, and by
// member name alone otherwise.
PointerRNA context_pointer(bContext *C, const char *member, const char *type)
{
  StructRNA *srna = RNA_struct_find(type);
  return srna ? CTX_get_pointer_of_type(C, member, srna) : CTX_get_pointer(C, member);
}

}  // namespace

Object *physics_context_object(bContext *C)
{
  return static_cast<Object *>(context_pointer(C, "object", "Object").data);
}

ParticleSystem *physics_context_system(bContext *C, Object **r_ob)
{
  PointerRNA ptr = context_pointer(C, "particle_system", "ParticleSystem");
  // The owner is cast to Object only when its ID code says it is one; a system found under another
  // owner is still returned, with r_ob set to null.
  if (r_ob) {
    *r_ob = ptr.data && ptr.owner_id && QKE_id_code(ptr.owner_id) == ID_OB ?
                reinterpret_cast<Object *>(ptr.owner_id) :
                nullptr;
  }
  return static_cast<ParticleSystem *>(ptr.data);
}

PointCache *physics_context_point_cache(bContext *C, ID **r_owner)
{
  PointerRNA ptr = context_pointer(C, "point_cache", "PointCache");
  if (r_owner) {
    *r_owner = ptr.data ? ptr.owner_id : nullptr;
  }
  return static_cast<PointCache *>(ptr.data);
}

// The strings are stored as pointers, so they must outlive the operator type; literals do. The
// flags are assigned outright, so extra ones must be added after this call.
void physics_operator_define(wmOperatorType *ot, const char *ui_name, const char *idname,
                             const char *description, int (*exec)(bContext *, wmOperator *),
                             bool (*poll)(bContext *))
{
  ot->ui_name = ui_name;
  ot->idname = idname;
  ot->tip = description;
  ot->on_exec = exec;
  ot->on_poll = poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}
