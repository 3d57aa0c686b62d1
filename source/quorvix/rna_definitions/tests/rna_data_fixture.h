/* Shared by the tests of the data-block types: the kernels started once, a fresh current main
 * database and the data-access layer per test, and a report list for method calls. */
#pragma once

#include "RNA_access.h"
#include "rna_internal.h"
#include "rna_test_kernels.h"

#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_report.h"

#include "report_types.h"

#include <gtest/gtest.h>

#include <string>

class RNADataTest : public ::testing::Test {
 protected:
  ReportList reports = {};

  static void SetUpTestSuite()
  {
    static bool started = false;
    if (!started) {
      QKE_kernel_init();
      QKE_geometry_init();
      rna_test_kernels_extra_install();
      started = true;
    }
  }

  void SetUp() override
  {
    QKE_globals_init();
    RNA_init();
    QKE_report_list_init(&reports, RPT_STORE);
  }

  void TearDown() override
  {
    QKE_report_list_clear(&reports);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    RNA_shutdown();
  }

  static PointerRNA id_pointer(ID *id)
  {
    PointerRNA ptr;
    RNA_pointer_make_for_id(id, &ptr);
    return ptr;
  }

  /* The message of the last report, or "" without one. */
  std::string last_report() const
  {
    const Report *report = static_cast<const Report *>(reports.list.last);
    return report ? report->message : "";
  }
  int report_count() const
  {
    int count = 0;
    for (const Link *link = static_cast<const Link *>(reports.list.first); link; link = link->next) {
      count++;
    }
    return count;
  }

  /* Calls method identifier of ptr with the arguments stored by fill; the list is returned
   * for reading results and must be released. */
  template <typename Fill>
  void call(PointerRNA *ptr, const char *identifier, MethodParameterList *list, Fill fill)
  {
    MethodRNA *method = RNA_struct_find_method(ptr, identifier);
    ASSERT_NE(method, nullptr) << identifier;
    RNA_parameter_list_create(list, ptr, method);
    fill(list);
    RNA_method_call(nullptr, &reports, ptr, method, list);
  }
};
