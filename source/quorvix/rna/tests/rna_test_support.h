/* Shared by the data-access tests: the layer started per test, and run-time types whose
 * instances keep their ID properties in a group of their own. */
#pragma once

#include "RNA_access.h"
#include "RNA_define.h"
#include "rna_internal.h"

#include "MEM_guardedalloc.h"
#include "QKE_idprop.h"

#include <gtest/gtest.h>

/* An instance of a run-time type: only its ID-property group. */
struct RNATestData {
  IDProperty *group = nullptr;
  ~RNATestData()
  {
    IDP_free_property(group);
  }
};

inline IDProperty *rna_test_idproperties(PointerRNA *ptr, int create)
{
  RNATestData *data = static_cast<RNATestData *>(ptr->data);
  if (!data->group && create) {
    IDPropertyTemplate tmpl = {};
    data->group = IDP_create(IDP_GROUP, tmpl, "");
  }
  return data->group;
}

/* Items of ID-property collections are IDP_GROUP elements: their own group. */
inline IDProperty *rna_test_group_idproperties(PointerRNA *ptr, int /*create*/)
{
  return static_cast<IDProperty *>(ptr->data);
}

class RNATest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    RNA_init();
  }
  void TearDown() override
  {
    RNA_shutdown();
  }

  /* A run-time type whose instances are RNATestData. */
  static StructRNA *def_type(const char *identifier, const char *base = nullptr)
  {
    StructRNA *srna = RNA_def_struct(&QUORVIX_RNA, identifier, base);
    srna->idproperties = rna_test_idproperties;
    return srna;
  }

  static PointerRNA pointer(StructRNA *srna, void *data)
  {
    PointerRNA ptr;
    RNA_pointer_make(nullptr, srna, data, &ptr);
    return ptr;
  }
};
