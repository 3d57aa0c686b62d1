/* The context's base and object lists as vectors, for the relation and selection commands. */

#include "object_intern.h"

#include "QKE_context.h"
#include "QVI_listbase.h"

#include "object_types.h"
#include "scene_types.h"

std::vector<Base *> object_context_bases(const bContext *C, const char *member)
{
  std::vector<Base *> bases;
  ListBase list = CTX_get_collection(C, member);
  for (auto *item = static_cast<ContextCollectionItem *>(list.first); item; item = item->next) {
    if (auto *base = static_cast<Base *>(item->ptr.data); base && base->object) {
      bases.push_back(base);
    }
  }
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
