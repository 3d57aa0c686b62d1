/* The data-block types at work on real blocks: each test gets the layer and the mesh tests' fresh
 * main database, with all geometry types (and the kernels above them that the test executable
 * links) installed as well. */
#pragma once

#include "rna_test_support.h"
#include "rna_test_kernels.h"

#include "QKE_curve.h"
#include "QKE_customdata.h"
#include "QKE_global.h"
#include "mesh_fixture.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "RNA_notifier.h"

#include "mesh_types.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

class RNAGeometryTest : public MeshTest {
 protected:
  void SetUp() override
  {
    MeshTest::SetUp();
    QKE_geometry_init();
    rna_test_kernels_extra_install();
    RNA_init();
    RNA_notifier_record_clear();
  }

  void TearDown() override
  {
    RNA_shutdown();
    MeshTest::TearDown();
  }

  static PointerRNA pointer(ID *owner, StructRNA *type, void *data)
  {
    PointerRNA ptr;
    RNA_pointer_make(owner, type, data, &ptr);
    return ptr;
  }

  static void pointer_set(PointerRNA *ptr, const char *name, PointerRNA value)
  {
    PropertyRNA *prop = RNA_struct_lookup_property(ptr, name);
    ASSERT_NE(prop, nullptr) << name;
    RNA_property_pointer_write(ptr, prop, value);
  }

  static PointerRNA id_pointer(StructRNA *type, ID *id)
  {
    return pointer(id, type, id);
  }

  /* A unit quad (0, 1, 2, 3) beside a triangle (1, 4, 2). */
  static Mesh *make_quad_and_triangle()
  {
    return make_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}},
                     {{0, 1, 2, 3}, {1, 4, 2, 0}});
  }

  /* The collection API pointer of ptr's collection name. */
  static PointerRNA api(PointerRNA *ptr, const char *name)
  {
    PointerRNA result = PointerRNA_NULL;
    EXPECT_TRUE(RNA_property_collection_api_pointer(ptr, RNA_struct_lookup_property(ptr, name),
                                                    &result))
        << name;
    return result;
  }

  /* Calls a method of ptr with the named int arguments and at most one data-pointer argument;
   * returns its report list's length and the first report's text in *r_message. */
  static int call(PointerRNA *ptr, const char *method,
                  const std::vector<std::pair<const char *, int>> &ints = {},
                  std::string *r_message = nullptr, const char *pointer_name = nullptr,
                  void *pointer_value = nullptr)
  {
    MethodRNA *func = RNA_struct_find_method(ptr, method);
    EXPECT_NE(func, nullptr) << method;
    if (!func) {
      return -1;
    }
    MethodParameterList list;
    RNA_parameter_list_create(&list, ptr, func);
    for (const auto &arg : ints) {
      RNA_parameter_store_by_name(&list, arg.first, &arg.second);
    }
    if (pointer_name) {
      RNA_parameter_store_by_name(&list, pointer_name, &pointer_value);
    }
    ReportList reports;
    QKE_report_list_init(&reports, RPT_STORE);
    RNA_method_call(nullptr, &reports, ptr, func, &list);
    RNA_parameter_list_release(&list);
    int count = QVI_list_count(&reports.list);
    if (r_message && reports.list.first) {
      *r_message = static_cast<Report *>(reports.list.first)->message;
    }
    QKE_report_list_clear(&reports);
    return count;
  }
};
