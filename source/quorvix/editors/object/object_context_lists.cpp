/* What the relation, selection and transform commands share: the context's base and object
 * lists as vectors, the operator set-up, the polls and the tag flush. */

#include "object_intern.h"
#include "object_data_intern.h"

#include "ED_screen.h"
#include "WM_types.h"

#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QVI_listbase.h"

#include "object_types.h"
#include "scene_types.h"

// Turns context collections into plain vectors and wraps the operator set-up, polls and tag flush
// for the object commands. Items with a null pointer and bases without an object are left out, so
// callers may use base->object unchecked, and the object list is built from the base list. The
// vectors hold copies of the pointers, so a caller can add or remove scene bases while it walks
// one.
std::vector<Base *> object_context_bases(const bContext *C, const char *member)
{
  std::vector<Base *> bases;
  ListBase list = CTX_get_collection(C, member);
  for (auto *item = static_cast<ContextCollectionItem *>(list.first); item; item = item->next) {
    if (auto *base = static_cast<Base *>(item->ptr.data); base && base->object) {
      bases.push_back(base);
    }
  }
  // Frees the collection's own links; the bases they pointed to are untouched.
  QVI_list_free_links(&list);
  return bases;
}

std::vector<Object *> object_selected_editable_objects(const bContext *C)
{
  std::vector<Object *> objects;
  for (Base *base : object_context_bases(C, "selected_editable_bases")) {
    objects.push_back(base->object);
  }
  return objects;
}

void object_operator_define(wmOperatorType *ot, const char *name, const char *idname,
                            const char *tip, int (*exec)(bContext *, wmOperator *),
                            bool (*poll)(bContext *))
{
  // Poll and exec swap places here, since object_data_operator_define takes the poll first.
  object_data_operator_define(ot, name, idname, tip, poll, exec);
}

bool object_poll_active_editable(bContext *C)
{
  return ED_poll_object_active_editable(C) != 0;
}

bool object_poll_view3d(bContext *C)
{
  return ED_poll_view3d_active(C) != 0;
}

bool object_poll_scene_editable(bContext *C)
{
  return ED_poll_scene_editable(C) != 0;
}

void object_scene_flush(Scene *scene)
{
  if (scene) {
    DAG_scene_flush_tags(scene, int(scene->lay), 0);
  }
}
