/* Calls of the script layout methods ("UILayout") through the data-access layer onto the test
 * block: the method by name, its parameters stored by a callback, its result copied out. */
#pragma once

#include "interface_template_fixture.h"


#include <cstring>
#include <vector>

/* Gives layout tests the route a script takes to a layout method. A layout is wrapped in a
   PointerRNA, the method is looked up by name, a callback stores its arguments, and the result is
   copied out before the parameter list is released. The typed helpers all go through call(), so
   they differ just in what they store and in the result slot they pass. */
extern StructRNA RNA_UILayout;

class LayoutRnaFixture : public TemplateFixture {
 protected:
  PointerRNA layout_ptr(uiLayout *layout)
  {
    PointerRNA lp;
    RNA_pointer_make(nullptr, &RNA_UILayout, layout, &lp);
    return lp;
  }

  uiLayout *root(int type = LAYOUT_PANEL)
  {
    return uiLayoutRootBegin(block, 1, type, 0, 0, 300, 10, &style);
  }

  /* Calls method on layout; store fills the parameters; the result slot is copied out. */
  template <typename Store>
  void call(uiLayout *layout, const char *method_name, Store store, void *r_result = nullptr,
            size_t result_size = 0)
  {
    PointerRNA lp = layout_ptr(layout);
    MethodRNA *method = RNA_struct_find_method(&lp, method_name);
    /* A failed ASSERT leaves call() alone and the caller runs on, so row() then returns null and
       op() an empty pointer. */
    ASSERT_NE(method, nullptr) << method_name;
    MethodParameterList parms;
    RNA_parameter_list_create(&parms, &lp, method);
    store(parms);
    EXPECT_EQ(RNA_method_call(C, nullptr, &lp, method, &parms), 0);
    if (r_result) {
      PropertyRNA *ret = RNA_method_return_get(method);
      void *value = nullptr;
      RNA_parameter_locate(&parms, ret, &value);
      /* The value is located through parms, so the copy must come before the release. result_size
         has to match the return slot: a bare pointer for row(), a whole PointerRNA for op(). */
      memcpy(r_result, value, result_size);
    }
    RNA_parameter_list_release(&parms);
  }

  void prop(uiLayout *layout, const char *name, const std::vector<const char *> &options = {})
  {
    /* Each store takes the address of the value, so a string is passed as the address of its char
       pointer. */
    call(layout, "prop", [&](MethodParameterList &parms) {
      RNA_parameter_store_by_name(&parms, "data", &ptr);
      RNA_parameter_store_by_name(&parms, "property", &name);
      const int on = 1;
      for (const char *option : options) {
        RNA_parameter_store_by_name(&parms, option, &on);
      }
    });
  }

  void label(uiLayout *layout, const char *text)
  {
    call(layout, "label",
         [&](MethodParameterList &parms) { RNA_parameter_store_by_name(&parms, "text", &text); });
  }

  uiLayout *row(uiLayout *layout)
  {
    void *sub = nullptr;
    call(layout, "row", [](MethodParameterList &) {}, &sub, sizeof(sub));
    return static_cast<uiLayout *>(sub);
  }

  PointerRNA op(uiLayout *layout, const char *opname)
  {
    PointerRNA result = {};
    call(layout, "operator",
         [&](MethodParameterList &parms) {
           RNA_parameter_store_by_name(&parms, "operator", &opname);
         },
         &result, sizeof(result));
    return result;
  }
};
