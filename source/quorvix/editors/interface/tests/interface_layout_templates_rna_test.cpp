/* The template methods of "UILayout" called through the data-access layer onto the test block:
 * what they hand the toolkit's templates (the messages of wrong data, the buttons of the main
 * paths) and the parameters scripts see. */
#include "interface_layout_rna_fixture.h"

#include "UI_templates.h"

#include "QKE_id.h"
#include "id_types.h"

#include <string>
#include <variant>
#include <vector>

namespace {

/* One named argument of a method call. */
struct Arg {
  const char *name;
  // The alternative chosen fixes the size of what is stored, so it must match the parameter: int
  // for numbers and booleans, a char pointer for strings, a PointerRNA for data. A literal such as
  // 0 picks int and "slot" picks the char pointer.
  std::variant<int, const char *, PointerRNA> value;
};

}  // namespace

// Adds to the layout fixture a main database, a "slot" pointer property backed by g_slot, and
// calls with a list of named arguments. run() is the usual entry: it starts a new block, makes the
// call and returns the printed text, after which buttons() and texts() describe that one call.
class LayoutTemplatesRnaTest : public LayoutRnaFixture {
 protected:
  Main *main = nullptr;

  void SetUp() override
  {
    // The base comes first because the lines after it use the context C that the fixture sets up.
    LayoutRnaFixture::SetUp();
    main = QKE_globals.main;
    CTX_set_main(C, main);
    define_slot_property();
  }
  void TearDown() override
  {
    // A test may have pointed g_slot at a material in main; clearing it keeps that pointer from
    // reaching the next test.
    g_slot = nullptr;
    LayoutRnaFixture::TearDown();
  }

  /* Calls method with args on layout (a fresh panel column when null). */
  void call_with(const char *method, const std::vector<Arg> &args, uiLayout *layout = nullptr)
  {
    call(layout ? layout : panel_layout(), method, [&](MethodParameterList &parms) {
      for (const Arg &a : args) {
        // visit hands over the stored value with its real type, so &v is the address of an int, of
        // a char pointer or of a PointerRNA, which is the form the store call takes.
        std::visit([&](const auto &v) { RNA_parameter_store_by_name(&parms, a.name, &v); },
                   a.value);
      }
    });
  }

  /* Calls method on a fresh block; what it printed. */
  std::string run(const char *method, const std::vector<Arg> &args)
  {
    // Starting a new block drops the buttons of the previous run, so a test can call run()
    // repeatedly and count just the latest result.
    fresh_block();
    testing::internal::CaptureStdout();
    call_with(method, args);
    return testing::internal::GetCapturedStdout();
  }

  /* The parameter of method named name. */
  PropertyRNA *parameter(const char *method_name, const char *name)
  {
    // The layout serves just to look up the method; nothing is called on it.
    PointerRNA lp = layout_ptr(panel_layout());
    MethodRNA *method = RNA_struct_find_method(&lp, method_name);
    if (!method) {
      return nullptr;
    }
    // Walks the method's own property list, so no parameter list has to be created and released.
    // An unknown method or parameter gives null, which callers must check.
    for (PropertyRNA *p = static_cast<PropertyRNA *>(method->cont.properties.first); p;
         p = p->next) {
      if (std::strcmp(p->identifier, name) == 0) {
        return p;
      }
    }
    return nullptr;
  }

  int enum_value(const char *method, const char *name, const char *identifier)
  {
    PointerRNA lp = layout_ptr(panel_layout());
    int value = -1;
    RNA_property_enum_value_by_identifier(C, &lp, parameter(method, name), identifier, &value);
    return value;
  }

  std::vector<std::string> texts() const
  {
    std::vector<std::string> list;
    for (uiBut *but : buttons()) {
      // Copies the text, so the list stays valid after a later run() replaces the block.
      list.push_back(but->drawtext);
    }
    return list;
  }

  PointerRNA id_pointer(ID *id)
  {
    PointerRNA r;
    RNA_pointer_make_for_id(id, &r);
    return r;
  }
};

/* Wrong data reaches the template, which prints its line and adds nothing. */
TEST_F(LayoutTemplatesRnaTest, WrongDataPrintsTheTemplatesLine)
{
  // A group is a real data block of a type that template_preview does not take, so that case tests
  // the type check and not a null pointer.
  ID *group = QKE_id_create_in_list(QKE_main_list_of_idcode(main, ID_GR), ID_GR, "Group");
  struct Case {
    const char *method;
    std::vector<Arg> args;
    std::string printed;
  };
  // The name "nothing" is missing from the test data, while "count" exists but is of the wrong
  // kind, so both ways to fail are covered. template_list names a missing property too, yet
  // reports the panel first: that check comes before the lookup. Both ID templates print the same
  // uiTemplateID prefix.
  const Case cases[] = {
      {"template_ID", {{"data", ptr}, {"property", "nothing"}},
       "uiTemplateID: pointer property not found: nothing\n"},
      {"template_ID_preview", {{"data", ptr}, {"property", "count"}},
       "uiTemplateID: pointer property not found: count\n"},
      {"template_any_ID", {{"data", ptr}, {"property", "nothing"}, {"type_property", "mode"}},
       "uiTemplateAnyID: pointer property not found: nothing\n"},
      {"template_any_ID", {{"data", ptr}, {"property", "slot"}, {"type_property", "count"}},
       "uiTemplateAnyID: pointer-type property not found: count\n"},
      {"template_path_builder",
       {{"data", ptr}, {"property", "count"}, {"root", PointerRNA_NULL}},
       "uiTemplatePathBuilder: path property not found: count\n"},
      {"template_modifier", {{"data", ptr}}, "uiTemplateModifier: expected modifier on object.\n"},
      {"template_constraint", {{"data", ptr}},
       "uiTemplateConstraint: expected constraint on object.\n"},
      {"template_preview", {{"id", id_pointer(group)}},
       "uiTemplatePreview: expected ID of type material, texture, lamp or world.\n"},
      {"template_color_wheel", {{"data", ptr}, {"property", "nothing"}},
       "uiTemplateColorWheel: property not found: nothing\n"},
      {"template_triColorSet", {{"data", ptr}, {"property", "nothing"}},
       "uiTemplateTriColorSet: property not found: nothing\n"},
      {"template_layers",
       {{"data", ptr}, {"property", "nothing"}, {"used_layers_data", PointerRNA_NULL},
        {"used_layers_property", "x"}},
       "uiTemplateLayer: layers property not found: nothing\n"},
      {"template_list",
       {{"data", ptr}, {"property", "nothing"}, {"active_data", ptr}, {"active_property", "count"}},
       "uiTemplateList: only works inside a panel.\n"},
      {"template_reports_banner", {{"operator", PointerRNA_NULL}},
       "uiTemplateReportsBanner: no operator with reports!\n"},
      /* Quiet ones: a property that is missing adds nothing. */
      {"template_color_ramp", {{"data", ptr}, {"property", "nothing"}}, ""},
      {"template_histogram", {{"data", ptr}, {"property", "nothing"}}, ""},
      {"template_waveform", {{"data", ptr}, {"property", "nothing"}}, ""},
      {"template_vectorscope", {{"data", ptr}, {"property", "nothing"}}, ""},
      {"template_curve_mapping", {{"data", ptr}, {"property", "nothing"}}, ""},
      {"template_image", {{"data", ptr}, {"property", "nothing"}, {"image_user", PointerRNA_NULL}},
       "uiTemplateImage: property not found: nothing\n"},
      {"template_image_layers", {{"image", PointerRNA_NULL}, {"image_user", PointerRNA_NULL}}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.method);
    // An empty expected text is a check as well: the quiet templates must print nothing.
    EXPECT_EQ(run(c.method, c.args), c.printed);
    EXPECT_TRUE(buttons().empty());
  }
}

TEST_F(LayoutTemplatesRnaTest, IDTemplatesShowTheGivenOperators)
{
  EXPECT_EQ(run("template_ID", {{"data", ptr}, {"property", "slot"}}), "");
  // g_slot is still null here, so the one button is the browse button, which has no text.
  EXPECT_EQ(texts(), (std::vector<std::string>{""})) << "browse only";
  EXPECT_EQ(buttons()[0]->type, BTYPE_BLOCK);
  run("template_ID", {{"data", ptr}, {"property", "slot"}, {"new", "MATERIAL_OT_new"}});
  // Naming an operator for "new" adds a second button; without one, as above, no such button
  // appears.
  EXPECT_EQ(texts(), (std::vector<std::string>{"", "New"}));
  // From here on the slot holds a material, so the template has a name to show.
  g_slot = QKE_id_create_in_list(QKE_main_list_of_idcode(main, ID_MA), ID_MA, "Material");
  run("template_ID_preview", {{"data", ptr}, {"property", "slot"}, {"rows", 2}, {"cols", 3}});
  ASSERT_FALSE(buttons().empty());
  EXPECT_EQ(buttons()[0]->type, BTYPE_BLOCK);
  EXPECT_NE(texts(), (std::vector<std::string>{""})) << "a block shows its name";

  /* An unset text leaves the toolkit's own label. */
  run("template_any_ID", {{"data", ptr}, {"property", "slot"}, {"type_property", "mode"}});
  ASSERT_FALSE(buttons().empty());
  EXPECT_STREQ(buttons()[0]->drawtext, "ID-Block:");
  run("template_any_ID",
      {{"data", ptr}, {"property", "slot"}, {"type_property", "mode"}, {"text", "Owner:"}});
  ASSERT_FALSE(buttons().empty());
  EXPECT_STREQ(buttons()[0]->drawtext, "Owner:");
}

TEST_F(LayoutTemplatesRnaTest, HeaderTemplateShowsTheMenuToggleByDefault)
{
  // Static because the hooks are plain function pointers: a lambda with captures would not convert
  // to one, but a static can be used without capturing it.
  static std::vector<std::string> asked;
  // The hooks are global, so they are put back at the end; otherwise later tests would call these
  // lambdas.
  const UI_HeaderHooks saved = UI_header_hooks;
  UI_header_hooks.editor_type_button = [](bContext *, uiBlock *, int) {
    asked.push_back("editor type");
    return 20;
  };
  UI_header_hooks.pulldown_toggle_button = [](bContext *, uiBlock *, int) {
    asked.push_back("pulldown toggle");
    return 40;
  };
  run("template_header", {});
  // Comparing the whole list also shows that the other hook was not called: with "menus" unset
  // just the toggle is asked for, with 0 just the editor type.
  EXPECT_EQ(asked, (std::vector<std::string>{"pulldown toggle"}));
  asked.clear();
  run("template_header", {{"menus", 0}});
  EXPECT_EQ(asked, (std::vector<std::string>{"editor type"}));
  UI_header_hooks = saved;
  // The static list outlives the test, so it is emptied for a repeated run in the same process.
  asked = {};
}

TEST_F(LayoutTemplatesRnaTest, PreviewAndOperatorSearchAddTheirButtons)
{
  /* The test's lamp is a lamp data block: its preview shows. */
  run("template_preview", {{"id", id_pointer(&lamp->id)}});
  EXPECT_FALSE(buttons().empty());
  run("template_operator_search", {});
  // The count is exactly one although the preview added buttons before, because run() began a new
  // block.
  ASSERT_EQ(buttons().size(), 1u);
  EXPECT_EQ(buttons()[0]->type, BTYPE_SEARCH_MENU);
}

/* Pointers that must not be None, as scripts see them before the toolkit is reached. */
TEST_F(LayoutTemplatesRnaTest, SettingsPointersMustNotBeNone)
{
  // Reads just the flags of the parameter definitions, so no template runs. The false rows matter
  // as much as the true ones: scripts may pass None there, as WrongDataPrintsTheTemplatesLine does
  // for "root", "used_layers_data" and "image_user".
  struct Case {
    const char *method, *parameter;
    bool never_none;
  };
  const Case cases[] = {
      {"template_dopesheet_filter", "dopesheet", true},
      {"template_modifier", "data", true},
      {"template_constraint", "data", true},
      {"template_list", "active_data", true},
      {"template_list", "data", false},
      {"template_layers", "used_layers_data", false},
      {"template_image", "image_user", false},
      {"template_path_builder", "root", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.method) + "." + c.parameter);
    PropertyRNA *parm = parameter(c.method, c.parameter);
    // Stops at a method or parameter that no longer exists under this name, before its flags are
    // read.
    ASSERT_NE(parm, nullptr);
    EXPECT_EQ((RNA_property_flags_get(parm) & PF_NEVER_NONE) != 0, c.never_none);
  }
}
