/* The core data kernel under the names the data-access definitions use for it. */
#pragma once

#include "QKE_context.h"
#include "QKE_idprop.h"

inline bContext *CTX_context_new(void)
{
  return CTX_create();
}

inline IDProperty *IDP_idparray_create(const char *name)
{
  return IDP_property_array_create(name);
}

inline int IDP_idparray_append(IDProperty *array, const IDProperty *item)
{
  return IDP_property_array_append(array, item);
}

inline IDProperty *IDP_idparray_item(IDProperty *array, int index)
{
  return IDP_property_array_item(array, index);
}

inline int IDP_idparray_resize(IDProperty *array, int length)
{
  return IDP_property_array_resize(array, length);
}
