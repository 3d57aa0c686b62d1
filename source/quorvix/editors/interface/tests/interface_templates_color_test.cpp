/* The colour ramp, curve mapping, scope, colour wheel and colour-set templates on records a test
 * owner points to: the buttons they make, the stop actions, zoom, tools and levels reset. */
#include "interface_layout_fixture.h"

#include "UI_icons.h"
#include "UI_templates.h"

#include "QKE_colorband.h"
#include "QKE_colortools.h"
#include "QKE_undo.h"
#include "colortools_types.h"
#include "texture_types.h"
#include "userdef_types.h"

#include <string>
#include <vector>

namespace {

/* What the owner's pointer properties point to; null points to nothing. */
struct ColorTargets {
  ColorBand *ramp = nullptr;
  // Unlike the other records, which belong to the fixture, this one is destroyed in TearDown, so a
  // test that stores a mapping here must not free it.
  CurveMapping *curves = nullptr;
  Histogram *hist = nullptr;
  Scopes *scopes = nullptr;
  float colorset[3][3] = {};
  // The array has no null state of its own, so this flag decides whether the property points to
  // it.
  bool has_colorset = false;
  // Counts the runs of the pointer properties' update callback.
  int updates = 0;
};
// Global because the property callbacks are plain functions that can carry no state of their own.
ColorTargets g_targets;

// Defines an empty type only if the name is not known yet, so that a definition made elsewhere is
// used as it is.
StructRNA *find_or_define(const char *name)
{
  StructRNA *type = RNA_struct_find(name);
  return type ? type : RNA_def_struct(&QUORVIX_RNA, name, nullptr);
}

}  // namespace

// Fixture with an owner whose pointer properties lead to the records in g_targets. A test fills in
// a record, lets a template make its buttons in the block, and then checks the buttons or fires
// their callbacks.
class TemplateColorTest : public LayoutFixture {
 protected:
  ColorBand band = {};
  Histogram hist = {};
  Scopes scopes = {};

  void SetUp() override
  {
    LayoutFixture::SetUp();
    // Cleared before the types are defined, so that a getter cannot reach a record of an earlier
    // test.
    g_targets = {};
    define_types();
  }

  void TearDown() override
  {
    // The other targets are members of the fixture or of g_targets and need no freeing.
    if (g_targets.curves) {
      QKE_curvemapping_destroy(g_targets.curves);
    }
    g_targets = {};
    LayoutFixture::TearDown();
  }

  // Adds a pointer property to the base fixture's type. The getter is filled in through the
  // pointer form of the property record, and the update callback counts its runs, by which the
  // tests see that an edit was announced.
  PropertyRNA *def_pointer(const char *name, StructRNA *type, PropPointerGetFunc get)
  {
    PropertyRNA *prop = def_prop(lamp_type, name, PROP_POINTER);
    auto *pprop = reinterpret_cast<PointerPropertyRNA *>(prop);
    pprop->type = type;
    pprop->get = get;
    prop->update = [](Main *, Scene *, PointerRNA *) { g_targets.updates++; };
    return prop;
  }

  // Null data gives a null pointer record: the property exists but leads nowhere, which differs
  // from a property that is missing.
  static PointerRNA target(StructRNA *type, void *data)
  {
    PointerRNA r = PointerRNA_NULL;
    if (data) {
      RNA_pointer_make(nullptr, type, data, &r);
    }
    return r;
  }

  void define_types()
  {
    /* The data-access types of these records belong to another module; stand-ins carry the
     * properties the templates bind when that module has not defined them. */
    find_or_define("ColorRamp");
    if (!RNA_struct_find("ColorRampElement")) {
      StructRNA *element = RNA_def_struct(&QUORVIX_RNA, "ColorRampElement", nullptr);
      auto *pos = reinterpret_cast<FloatPropertyRNA *>(def_prop(element, "position", PROP_FLOAT));
      pos->get = [](PointerRNA *p) { return static_cast<CBData *>(p->data)->pos; };
      pos->set = [](PointerRNA *p, float v) { static_cast<CBData *>(p->data)->pos = v; };
      PropertyRNA *color = def_prop(element, "color", PROP_FLOAT, PROP_COLOR);
      RNA_def_property_array(color, 4);
      auto *fcolor = reinterpret_cast<FloatPropertyRNA *>(color);
      fcolor->getarray = [](PointerRNA *p, float *v) {
        // Copies the first four floats of the stop, so it relies on the colour lying at its start.
        // The property's length of 4 above has to agree with the size copied here.
        memcpy(v, static_cast<CBData *>(p->data), sizeof(float[4]));
      };
      fcolor->setarray = [](PointerRNA *p, const float *v) {
        memcpy(static_cast<CBData *>(p->data), v, sizeof(float[4]));
      };
    }
    if (!RNA_struct_find("CurveMapping")) {
      StructRNA *curves = RNA_def_struct(&QUORVIX_RNA, "CurveMapping", nullptr);
      for (const char *name : {"black_level", "white_level"}) {
        PropertyRNA *level = def_prop(curves, name, PROP_FLOAT, PROP_COLOR);
        RNA_def_property_array(level, 3);
        auto *flevel = reinterpret_cast<FloatPropertyRNA *>(level);
        flevel->getarray = [](PointerRNA *p, float *v) {
          memcpy(v, static_cast<CurveMapping *>(p->data)->black, sizeof(float[3]));
        };
      }
    }
    find_or_define("Histogram");
    find_or_define("Scopes");
    StructRNA *set = RNA_def_struct(&QUORVIX_RNA, "UITestColorSet", nullptr);
    for (const char *name : {"normal", "selected", "active"}) {
      PropertyRNA *color = def_prop(set, name, PROP_FLOAT, PROP_COLOR);
      RNA_def_property_array(color, 3);
      // The colours read as black. The tests look at which properties are bound, not at their
      // values.
      reinterpret_cast<FloatPropertyRNA *>(color)->getarray = [](PointerRNA *, float *v) {
        memset(v, 0, sizeof(float[3]));
      };
    }

    // The getter looks the record up on each access, so a test can set or change the target long
    // after the property was defined.
    def_pointer("ramp", RNA_struct_find("ColorRamp"), [](PointerRNA *) {
      return target(RNA_struct_find("ColorRamp"), g_targets.ramp);
    });
    def_pointer("curves", RNA_struct_find("CurveMapping"), [](PointerRNA *) {
      return target(RNA_struct_find("CurveMapping"), g_targets.curves);
    });
    def_pointer("hist", RNA_struct_find("Histogram"), [](PointerRNA *) {
      return target(RNA_struct_find("Histogram"), g_targets.hist);
    });
    def_pointer("scopes", RNA_struct_find("Scopes"), [](PointerRNA *) {
      return target(RNA_struct_find("Scopes"), g_targets.scopes);
    });
    /* A pointer to a record of another type than the templates expect. */
    def_pointer("wrong", RNA_struct_find("Scopes"), [](PointerRNA *) {
      return target(RNA_struct_find("Histogram"), g_targets.hist);
    });
    def_pointer("colorset", set, [](PointerRNA *) {
      // The flag turns the array into a null target for the test of a set that points to nothing.
      return target(RNA_struct_find("UITestColorSet"),
                    g_targets.has_colorset ? g_targets.colorset : nullptr);
    });
    PropertyRNA *tint = def_prop(lamp_type, "tint", PROP_FLOAT, PROP_COLOR);
    RNA_def_property_array(tint, 3);
    // The upper limit of 0.8 comes back as the upper limit of the colour wheel's value strip.
    RNA_def_property_ui_range(tint, 0.0, 0.8, 1, 3);
    reinterpret_cast<FloatPropertyRNA *>(tint)->getarray = [](PointerRNA *, float *v) {
      memset(v, 0, sizeof(float[3]));
    };
  }

  // A column in a new panel layout 300 wide, from which the widths expected of full-width buttons
  // follow.
  uiLayout *panel_layout()
  {
    return uiLayoutColumn(uiLayoutRootBegin(block, 1, LAYOUT_PANEL, 0, 0, 300, 10, &style), 0);
  }

  std::vector<uiBut *> buttons() const
  {
    std::vector<uiBut *> list;
    for (uiBut *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      list.push_back(but);
    }
    return list;
  }

  // The first button of the type, and with the given text if there is one. Returns null if none
  // fits, so callers check the result before they use it.
  uiBut *find(int type, const char *label = nullptr) const
  {
    for (uiBut *but : buttons()) {
      if (but->type == type && (!label || std::string(but->drawtext) == label)) {
        return but;
      }
    }
    return nullptr;
  }

  // Finds buttons that show just an icon, whose tip is the text to tell them apart by.
  uiBut *find_tip(const char *tip) const
  {
    for (uiBut *but : buttons()) {
      if (but->tip && std::string(but->tip) == tip) {
        return but;
      }
    }
    return nullptr;
  }

  // Frees the buttons made so far, so that a loop can lay out its next case in an empty block.
  // Earlier button pointers are invalid afterwards.
  void fresh_block()
  {
    uiBlocksFree(C, &region.uiblocks);
    block = region_block();
  }

  // Cuts off fractions. Tests of fractional sizes cut their expected value in the same way.
  static int width(const uiBut *but) { return static_cast<int>(but->x2 - but->x1); }
  static int height(const uiBut *but) { return static_cast<int>(but->y2 - but->y1); }

  // Runs the button's own callback with its stored arguments, as a click would, but without
  // events. The button must have such a callback.
  void fire(uiBut *but) { but->owned_callback(C, but->owned_arg, but->callback_arg2); }

  // Fills the band with stops whose colour follows from their position: a stop at 0.25 has red
  // 0.25 and green 0.75. A blend of two stops can so be told from either of them. The active index
  // is stored unchecked, which lets a test set one past the stops.
  void set_stops(const std::vector<float> &positions, int cur)
  {
    band = {};
    for (size_t i = 0; i < positions.size(); i++) {
      CBData &d = band.data[i];
      d.pos = positions[i];
      d.r = positions[i];
      d.g = 1.0f - positions[i];
      d.b = 0.5f;
      d.a = 1.0f;
    }
    band.tot = short(positions.size());
    band.cur = short(cur);
  }
};

// The new stop goes halfway between the active stop and the one before it. For stops 0, 0.4 and 1
// with the last active, that is (0.4 + 1) / 2 = 0.7, which becomes index 2. The colour is what the
// band showed at that place, so adding a stop does not change the look there.
TEST_F(TemplateColorTest, AddPutsTheStopHalfwayWithTheBandColourAndMakesItActive)
{
  struct Case {
    std::vector<float> stops;
    int cur;
    float slot_pos; /* what the slot after the last stop held before */
    int tot, active;
    float new_pos;
  };
  const Case cases[] = {
      {{0.0f, 0.2f}, 1, 0.0f, 3, 1, 0.1f},
      {{0.0f, 0.2f}, 0, 0.0f, 3, 1, 0.1f}, /* the first stop pairs with its successor */
      {{0.0f, 0.4f, 1.0f}, 2, 0.0f, 4, 2, 0.7f},
      {{0.5f}, 0, 0.8f, 2, 1, 0.8f}, /* one stop: the slot keeps its position */
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.stops.size() << " stops, active " << c.cur);
    set_stops(c.stops, c.cur);
    // Writes to the slot just behind the last stop, which is unused until a stop is added.
    band.data[band.tot].pos = c.slot_pos;
    // The expected colour has to come from the band as it was, since adding changes it.
    const ColorBand before = band;
    float expected[4];
    ASSERT_TRUE(QKE_colorband_evaluate(&before, c.new_pos, expected));
    g_targets.updates = 0;
    // Names the owner and property whose update is to run. It lives on the stack, as the call is
    // over before it goes away.
    RNAUpdateCb cb = {ptr, RNA_struct_lookup_property(&ptr, "ramp")};
    ui_template_colorband_add(C, &cb, &band);
    EXPECT_EQ(band.tot, c.tot);
    ASSERT_EQ(band.cur, c.active);
    const CBData &added = band.data[band.cur];
    EXPECT_FLOAT_EQ(added.pos, c.new_pos);
    EXPECT_FLOAT_EQ(added.r, expected[0]);
    EXPECT_FLOAT_EQ(added.g, expected[1]);
    EXPECT_FLOAT_EQ(added.b, expected[2]);
    EXPECT_FLOAT_EQ(added.a, expected[3]);
    // The stops have to stay in ascending order, also after one was inserted between others.
    for (int i = 1; i < band.tot; i++) {
      EXPECT_LE(band.data[i - 1].pos, band.data[i].pos) << i;
    }
    EXPECT_EQ(g_targets.updates, 1);
  }
}

// With 31 or 32 stops no stop is added and none is moved. The active index still goes to the last
// one, 30 or 31.
TEST_F(TemplateColorTest, AddOnAFullBandOnlyMakesTheLastStopActive)
{
  struct Case {
    int tot, cur, active;
  };
  /* 31 is the most "Add" makes; a stored band may hold all 32. */
  for (const Case &c : {Case{31, 4, 30}, Case{32, 0, 31}}) {
    SCOPED_TRACE(c.tot);
    std::vector<float> stops;
    for (int i = 0; i < c.tot; i++) {
      // Dividing by 32 keeps the positions ascending and below 1, with 31 / 32 as the highest.
      stops.push_back(float(i) / 32.0f);
    }
    set_stops(stops, c.cur);
    const ColorBand before = band;
    // Null in place of the update record is accepted: the band is edited and no property update is
    // run.
    ui_template_colorband_add(C, nullptr, &band);
    EXPECT_EQ(band.tot, c.tot);
    EXPECT_EQ(band.cur, c.active);
    for (int i = 0; i < c.tot; i++) {
      EXPECT_FLOAT_EQ(band.data[i].pos, before.data[i].pos) << i;
    }
  }
}

TEST_F(TemplateColorTest, AddAndDeletePushNamedUndoSteps)
{
  // A copy of the whole preferences, since the test switches on global undo and sets the number of
  // steps.
  const UserDef saved = QKE_userdef;
  QKE_userdef.uiflag |= USER_GLOBALUNDO;
  QKE_userdef.undosteps = 32;
  // An undo step stores the main data, so the context has to know it.
  CTX_set_main(C, QKE_globals.main);
  set_stops({0.0f, 1.0f}, 1);
  ui_template_colorband_add(C, nullptr, &band);
  // New steps are put at the end, so the last one belongs to the call just made.
  const auto *last = static_cast<const UndoElem *>(QKE_undo_stack()->last);
  ASSERT_NE(last, nullptr);
  EXPECT_STREQ(last->name, "Add colorband");
  ui_template_colorband_delete(C, nullptr, &band);
  last = static_cast<const UndoElem *>(QKE_undo_stack()->last);
  EXPECT_STREQ(last->name, "Delete colorband");
  // Drops the steps before the preferences go back, so that no later test finds them on the stack.
  QKE_undo_clear();
  QKE_userdef = saved;
}

// Deleting closes the gap and makes the stop before the deleted one active. From stops 0, 0.5 and
// 1 with index 1 active, 0 and 1 remain with index 0 active. When the first stop is deleted the
// index stays at 0, as there is none before it.
TEST_F(TemplateColorTest, DeleteRemovesTheActiveStopAndStepsBack)
{
  struct Case {
    std::vector<float> stops;
    int cur;
    std::vector<float> left;
    int active;
  };
  const Case cases[] = {
      {{0.5f}, 0, {0.5f}, 0}, /* the only stop stays */
      {{0.0f, 0.5f, 1.0f}, 1, {0.0f, 1.0f}, 0},
      {{0.0f, 0.5f, 1.0f}, 0, {0.5f, 1.0f}, 0},
      {{0.0f, 0.5f, 1.0f}, 2, {0.0f, 0.5f}, 1},
      {{0.0f, 0.5f}, 7, {0.0f, 0.5f}, 7}, /* a stored index past the stops names none */
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.stops.size() << " stops, active " << c.cur);
    set_stops(c.stops, c.cur);
    ui_template_colorband_delete(C, nullptr, &band);
    ASSERT_EQ(band.tot, int(c.left.size()));
    for (size_t i = 0; i < c.left.size(); i++) {
      EXPECT_FLOAT_EQ(band.data[i].pos, c.left[i]) << i;
    }
    EXPECT_EQ(band.cur, c.active);
  }
}

// Lays out the large form: a row of four controls, the ramp below it, and then the properties of
// the active stop. The first five buttons are checked in the order they were made, so that order
// is part of the test.
TEST_F(TemplateColorTest, ExpandedRampPlacesItsButtonsAndTheActiveStopRow)
{
  set_stops({0.0f, 0.3f, 1.0f}, 1);
  g_targets.ramp = &band;
  uiTemplateColorRamp(panel_layout(), &ptr, "ramp", 1);
  struct Expect {
    int type;
    const char *label;
    int x, y, w, h;
  };
  const Expect expected[] = {
      {BTYPE_PUSH, "Add", 0, 100, 50, 20},
      {BTYPE_PUSH, "Delete", 60, 100, 50, 20},
      {BTYPE_NUMBER, nullptr, 120, 100, 80, 20},
      {BTYPE_MENU, nullptr, 210, 100, 90, 20},
      {BTYPE_COLORBAND, nullptr, 0, 65, 300, 30},
  };
  const std::vector<uiBut *> list = buttons();
  // Must stop the test, as the loop reads five buttons. The stop's own row adds more after them.
  ASSERT_GE(list.size(), 5u);
  for (size_t i = 0; i < 5; i++) {
    const Expect &e = expected[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(list[i]->type, e.type);
    if (e.label) {
      EXPECT_STREQ(list[i]->drawtext, e.label);
    }
    EXPECT_EQ(int(list[i]->x1), e.x);
    EXPECT_EQ(int(list[i]->y1), e.y);
    EXPECT_EQ(width(list[i]), e.w);
    EXPECT_EQ(height(list[i]), e.h);
  }
  EXPECT_STREQ(list[0]->tip, "Add a new color stop to the colorband");
  EXPECT_STREQ(list[1]->tip, "Delete the active position");
  // The index of the last of three stops, so that the field cannot choose a stop that does not
  // exist.
  EXPECT_FLOAT_EQ(list[2]->hard_max, 2.0f);
  // The controls edit the band in place, so the band has to outlive the block.
  EXPECT_EQ(list[2]->data, &band.cur);
  EXPECT_EQ(list[3]->data, &band.ipotype);
  EXPECT_EQ(list[4]->data, &band);
  EXPECT_EQ(list[3]->owned_callback, ui_template_rna_update);
  EXPECT_EQ(list[4]->owned_callback, ui_template_rna_update);
  // The active index says which stop is shown and leaves the ramp's colours alone, and no update
  // is tied to it.
  EXPECT_EQ(list[2]->owned_callback, nullptr);

  /* The stop row binds the active stop. */
  int bound = 0;
  // Index 1 is the active stop, so its position and its colour have to be among the buttons bound
  // to this address.
  for (uiBut *but : buttons()) {
    if (but->prop_ref && but->prop_owner.data == &band.data[1]) {
      bound++;
    }
  }
  EXPECT_GE(bound, 2);

  /* Firing "Add" from its button acts on the band and runs the update. */
  g_targets.updates = 0;
  // The button carries its own copy of what the callback needs, so it can be fired after the
  // template has returned.
  fire(list[0]);
  EXPECT_EQ(band.tot, 4);
  EXPECT_EQ(g_targets.updates, 1);
}

// One unit is 200 / 14, about 14.29. "Add" is then 28 wide after cutting, "Delete" starts at 28,
// and the menu starts at 142 and is 57 wide.
TEST_F(TemplateColorTest, CompactRampSizesByFourteenthsOfItsRectangle)
{
  set_stops({0.0f, 1.0f}, 0);
  g_targets.ramp = &band;
  uiTemplateColorRamp(panel_layout(), &ptr, "ramp", 0);
  uiBut *add = find(BTYPE_PUSH, "Add");
  uiBut *del = find(BTYPE_PUSH, "Delete");
  uiBut *menu = find(BTYPE_MENU);
  uiBut *ramp = find(BTYPE_COLORBAND);
  ASSERT_TRUE(add && del && menu && ramp);
  const float unit = 200.0f / 14.0f;
  EXPECT_EQ(width(add), int(2 * unit));
  EXPECT_EQ(int(del->x1), int(2 * unit));
  EXPECT_EQ(int(menu->x1), int(10 * unit));
  EXPECT_EQ(width(menu), int(4 * unit));
  EXPECT_EQ(int(add->y1), 20);
  EXPECT_EQ(width(ramp), 200);
  EXPECT_EQ(height(ramp), 20);
}

// Seven ways of having no usable record: no such property, a property of another kind, a null
// pointer or a record of another type. None makes a button or prints a line, so a panel can be
// drawn for an owner that lacks the record.
TEST_F(TemplateColorTest, TemplatesWithoutTheirRecordAddNothingAndStayQuiet)
{
  struct Case {
    const char *what;
    // The templates take different arguments, so small functions without captures bring them to
    // this one form.
    void (*add)(uiLayout *, PointerRNA *, const char *);
    const char *prop;
  };
  const Case cases[] = {
      {"ramp missing", [](uiLayout *l, PointerRNA *p, const char *n) { uiTemplateColorRamp(l, p, n, 1); }, "nothing"},
      {"ramp not a pointer", [](uiLayout *l, PointerRNA *p, const char *n) { uiTemplateColorRamp(l, p, n, 1); }, "count"},
      {"ramp to nothing", [](uiLayout *l, PointerRNA *p, const char *n) { uiTemplateColorRamp(l, p, n, 1); }, "ramp"},
      {"histogram of another type", [](uiLayout *l, PointerRNA *p, const char *n) { uiTemplateHistogram(l, p, n, 0); }, "wrong"},
      {"scopes to nothing", [](uiLayout *l, PointerRNA *p, const char *n) { uiTemplateWaveform(l, p, n, 0); }, "scopes"},
      {"curves to nothing", [](uiLayout *l, PointerRNA *p, const char *n) { uiTemplateCurveMap(l, p, n, 'c', 0, 0); }, "curves"},
      {"colour set to nothing", [](uiLayout *l, PointerRNA *p, const char *n) { uiTemplateTriColorSet(l, p, n); }, "colorset"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fresh_block();
    testing::internal::CaptureStdout();
    c.add(panel_layout(), &ptr, c.prop);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(buttons().empty());
  }
}

// A stored height of zero or less is replaced by 100, and the replacement is written to the
// record. Heights above zero, such as 60 and 150, are kept.
TEST_F(TemplateColorTest, ScopesShowTheirStoredHeightOrAHundred)
{
  struct Case {
    const char *prop;
    int stored;
    int type;
    int shown;
    bool updates;
  };
  const Case cases[] = {
      {"hist", 0, BTYPE_HISTOGRAM, 100, true},
      {"hist", -4, BTYPE_HISTOGRAM, 100, true},
      {"hist", 150, BTYPE_HISTOGRAM, 150, true},
      {"waveform", 0, BTYPE_WAVEFORM, 100, false},
      {"vectorscope", 0, BTYPE_VECTORSCOPE, 100, true},
      {"vectorscope", 60, BTYPE_VECTORSCOPE, 60, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.prop << " " << c.stored);
    fresh_block();
    hist = {};
    scopes = {};
    g_targets.hist = &hist;
    g_targets.scopes = &scopes;
    // Points to the height field that the case at hand uses, so that one check after the branches
    // can read it back.
    int *stored = &hist.height;
    const std::string name = c.prop;
    if (name == "hist") {
      hist.height = c.stored;
      uiTemplateHistogram(panel_layout(), &ptr, "hist", 0);
    }
    else if (name == "waveform") {
      stored = &scopes.wavefrm_height;
      *stored = c.stored;
      uiTemplateWaveform(panel_layout(), &ptr, "scopes", 0);
    }
    else {
      stored = &scopes.vecscope_height;
      *stored = c.stored;
      uiTemplateVectorscope(panel_layout(), &ptr, "scopes", 0);
    }
    uiBut *but = find(c.type);
    ASSERT_NE(but, nullptr);
    EXPECT_EQ(height(but), c.shown);
    EXPECT_EQ(width(but), 200);
    // The record itself must have changed, not just the button, so that the next layout starts
    // from a usable height.
    EXPECT_EQ(*stored, c.shown);
    // The waveform is the one of the three scopes whose button has no update callback.
    EXPECT_EQ(but->owned_callback == ui_template_rna_update, c.updates);
    EXPECT_EQ(but->data, name == "hist" ? static_cast<void *>(&hist) : &scopes);
  }
}

// The letter picks the labels and the number of curves limits them. With 'c' the combined curve is
// offered first though it is stored last, as index 3, and with three curves it is left out. A
// letter without labels gives no chooser, but the curve itself is still shown.
TEST_F(TemplateColorTest, CurveChooserShowsTheCurvesThatExist)
{
  struct Case {
    char labeltype;
    int curves;
    std::vector<std::string> labels;
    std::vector<int> values;
  };
  const Case cases[] = {
      {'v', 3, {"X", "Y", "Z"}, {0, 1, 2}},
      {'c', 4, {"C", "R", "G", "B"}, {3, 0, 1, 2}},
      {'c', 3, {"R", "G", "B"}, {0, 1, 2}},
      {'h', 3, {"H", "S", "V"}, {0, 1, 2}},
      {'x', 4, {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.labeltype << " " << c.curves);
    fresh_block();
    if (g_targets.curves) {
      // Destroyed after the block was renewed, since the old buttons point into this mapping.
      QKE_curvemapping_destroy(g_targets.curves);
    }
    g_targets.curves = QKE_curvemapping_new(c.curves, 0, 0, 1, 1);
    uiTemplateCurveMap(panel_layout(), &ptr, "curves", c.labeltype, 0, 0);
    std::vector<std::string> labels;
    std::vector<int> values;
    for (uiBut *but : buttons()) {
      if (but->type == BTYPE_RADIO) {
        labels.push_back(but->drawtext);
        // A radio button keeps the value it stands for in hard_max, here the index of the curve it
        // selects.
        values.push_back(int(but->hard_max));
        EXPECT_EQ(but->data, &g_targets.curves->cur);
        EXPECT_EQ(width(but), 20);
        EXPECT_EQ(height(but), 16);
      }
    }
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(values, c.values);
    uiBut *curve = find(BTYPE_CURVE);
    ASSERT_NE(curve, nullptr);
    // For 'h' the curve is drawn with mode 3, and for the other letters with -1.
    EXPECT_FLOAT_EQ(curve->extra1, c.labeltype == 'h' ? 3.0f : -1.0f);
  }
}

// The last column says whether the button has the general update callback. Zooming changes the
// view and has none, while "Delete points" has a callback of its own that runs the update itself.
TEST_F(TemplateColorTest, CurveMapButtonsAndTheirUpdateCallbacks)
{
  g_targets.curves = QKE_curvemapping_new(4, 0, 0, 1, 1);
  uiTemplateCurveMap(panel_layout(), &ptr, "curves", 'c', 0, 0);
  struct Expect {
    const char *tip;
    int icon, w, h;
    bool updates;
  };
  const Expect expected[] = {
      {"Zoom in", ICON_ZOOMIN, 20, 14, false},
      {"Zoom out", ICON_ZOOMOUT, 20, 14, false},
      {"Tools", ICON_MODIFIER, 20, 18, true},
      {"Clipping Options", ICON_CLIPUV_HLT, 20, 18, true},
      {"Delete points", ICON_X, 20, 18, false},
  };
  for (const Expect &e : expected) {
    SCOPED_TRACE(e.tip);
    uiBut *but = find_tip(e.tip);
    ASSERT_NE(but, nullptr);
    EXPECT_EQ(but->icon, e.icon);
    EXPECT_EQ(width(but), e.w);
    EXPECT_EQ(height(but), e.h);
    EXPECT_EQ(but->emboss, EMBOSS_NONE);
    EXPECT_EQ(but->owned_callback == ui_template_rna_update, e.updates);
  }
  uiBut *curve = find(BTYPE_CURVE);
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(width(curve), 300);
  EXPECT_EQ(height(curve), 200);
  EXPECT_EQ(curve->data, g_targets.curves);
  EXPECT_EQ(curve->owned_callback, ui_template_rna_update) << "made after the tools";
  EXPECT_EQ(curve->emboss, EMBOSS_NORMAL);
  // The callback set on the block is handed to buttons made afterwards. If it stayed set, buttons
  // added after the template would run this curve's update.
  EXPECT_EQ(block->owned_callback, nullptr) << "cleared at the end";

  /* "Delete points" removes the selected points of the current curve and runs the update. */
  CurveMap *cuma = &g_targets.curves->cm[g_targets.curves->cur];
  // A new curve has two points. The inserted one makes three and is left selected, so it is the
  // one that goes when the button is fired.
  QKE_curvemap_insert(cuma, 0.5f, 0.2f);
  ASSERT_EQ(cuma->totpoint, 3);
  g_targets.updates = 0;
  fire(find_tip("Delete points"));
  EXPECT_EQ(cuma->totpoint, 2);
  EXPECT_EQ(g_targets.updates, 1);

  /* Without clipping the clipping button says so. */
  fresh_block();
  // Only the clipping bit is cleared, and the layout is then made anew because the icon is chosen
  // when the button is made.
  g_targets.curves->flag &= ~CUMA_DO_CLIP;
  uiTemplateCurveMap(panel_layout(), &ptr, "curves", 'c', 0, 0);
  ASSERT_NE(find_tip("Clipping Options"), nullptr);
  EXPECT_EQ(find_tip("Clipping Options")->icon, ICON_CLIPUV_DEHLT);
}

// Zooming in takes 0.1154 of the view's width off each side, and zooming out adds 0.15 of it. A
// view from 0.2 to 0.8 is 0.6 wide, so it grows by 0.09 to 0.11..0.89. At a limit in x the whole
// step is dropped, which leaves y unchanged as well.
TEST_F(TemplateColorTest, ZoomStopsAtItsLimitsAndClipping)
{
  CurveMapping *cumap = QKE_curvemapping_new(1, 0, 0, 1, 1);
  // Hands the mapping to the fixture, which destroys it in TearDown.
  g_targets.curves = cumap;
  struct Case {
    int zoom_in;
    bool clip;
    rctf curr;
    rctf expected;
  };
  const Case cases[] = {
      {1, true, {0, 1, 0, 1}, {0.1154f, 0.8846f, 0.1154f, 0.8846f}},
      {1, true, {0.5f, 0.53f, 0, 1}, {0.5f, 0.53f, 0, 1}}, /* narrower than 0.04 of the clip */
      {0, true, {0.2f, 0.8f, 0.2f, 0.8f}, {0.11f, 0.89f, 0.11f, 0.89f}},
      {0, true, {0, 1, 0, 1}, {0, 1, 0, 1}}, /* clipped back to the clipping rectangle */
      {0, false, {0, 1, 0, 1}, {-0.15f, 1.15f, -0.15f, 1.15f}},
      {0, false, {0, 25, 0, 1}, {0, 25, 0, 1}}, /* already 20 clip widths wide */
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "in " << c.zoom_in << " clip " << c.clip << " "
                                    << c.curr.xmin << ".." << c.curr.xmax);
    // Replaces the whole flag word, so a case does not depend on the one before it.
    cumap->flag = c.clip ? CUMA_DO_CLIP : 0;
    cumap->curr = c.curr;
    ui_template_curvemap_zoom(C, cumap, c.zoom_in);
    EXPECT_NEAR(cumap->curr.xmin, c.expected.xmin, 1e-5);
    EXPECT_NEAR(cumap->curr.xmax, c.expected.xmax, 1e-5);
    EXPECT_NEAR(cumap->curr.ymin, c.expected.ymin, 1e-5);
    EXPECT_NEAR(cumap->curr.ymax, c.expected.ymax, 1e-5);
  }
}

// The entries are matched to actions by number, not by place, so the shorter brush menu can leave
// out the two extend entries and keep the numbers of the others.
TEST_F(TemplateColorTest, ToolsMenuEntriesAndChoices)
{
  CurveMapping *cumap = QKE_curvemapping_new(4, 0, 0, 1, 1);
  g_targets.curves = cumap;
  struct Case {
    bool brush;
    std::vector<std::string> names;
    std::vector<int> events;
  };
  const Case cases[] = {
      {false,
       {"Reset View", "Vector Handle", "Auto Handle", "Extend Horizontal", "Extend Extrapolated",
        "Reset Curve"},
       {1, 2, 3, 4, 5, 0}},
      {true, {"Reset View", "Vector Handle", "Auto Handle", "Reset Curve"}, {1, 2, 3, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.brush);
    uiBlock *menu = c.brush ? ui_template_curvemap_brush_tools_block(C, &region, cumap)
                            : ui_template_curvemap_tools_block(C, &region, cumap);
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(menu->name, "curvemap_tools_func");
    std::vector<std::string> names;
    std::vector<int> events;
    // The first entry lies just below the block's origin, and each further one 20 lower.
    int y = -20;
    for (uiBut *but = static_cast<uiBut *>(menu->buttons.first); but; but = but->next) {
      names.push_back(but->drawtext);
      // The number that the menu passes on as the choice, which is the same number
      // ui_template_curvemap_tool takes.
      events.push_back(int(but->extra2));
      EXPECT_EQ(but->type, BTYPE_MENUITEM);
      EXPECT_EQ(but->icon, ICON_BLANK1);
      EXPECT_EQ(int(but->y1), y);
      EXPECT_EQ(width(but), 120);
      y -= 20;
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(events, c.events);
    EXPECT_NE(menu->menu_func, nullptr);
  }

  // A curve other than the first, so that an edit that ignored the index would be noticed.
  cumap->cur = 1;
  // A view smaller than the clipping rectangle, so that resetting it has a visible effect.
  cumap->curr = {0.2f, 0.4f, 0.2f, 0.4f};
  ui_template_curvemap_tool(C, cumap, 1);
  EXPECT_FLOAT_EQ(cumap->curr.xmax, cumap->clipr.xmax);
  ui_template_curvemap_tool(C, cumap, 4);
  EXPECT_EQ(cumap->cm[1].flag & CUMA_EXTEND_EXTRAPOLATE, 0);
  EXPECT_NE(cumap->cm[0].flag & CUMA_EXTEND_EXTRAPOLATE, 0) << "only the current curve";
  ui_template_curvemap_tool(C, cumap, 5);
  EXPECT_NE(cumap->cm[1].flag & CUMA_EXTEND_EXTRAPOLATE, 0);
  // The handle tools change the selected points, so one has to be selected before tools 2 and 3
  // are tried.
  cumap->cm[1].curve[0].flag |= CUMA_SELECT;
  ui_template_curvemap_tool(C, cumap, 2);
  EXPECT_NE(cumap->cm[1].curve[0].flag & CUMA_VECTOR, 0);
  ui_template_curvemap_tool(C, cumap, 3);
  EXPECT_EQ(cumap->cm[1].curve[0].flag & CUMA_VECTOR, 0);
  /* A stored curve index out of range edits the first curve instead of reading past them. */
  cumap->cur = 9;
  // The first curve still extends its ends at this point, so the cleared flag shows that it was
  // the one edited.
  ui_template_curvemap_tool(C, cumap, 4);
  EXPECT_EQ(cumap->cm[0].flag & CUMA_EXTEND_EXTRAPOLATE, 0);
}

// With a clipping area of -1..2 by 0..3, the lower x may go from -100 up to 2, the present upper
// x, and the upper x from -1, the present lower x, up to 100. Neither side can so be moved past
// the other.
TEST_F(TemplateColorTest, ClippingPopupBoundsEachSideByTheOther)
{
  CurveMapping *cumap = QKE_curvemapping_new(1, -1, 0, 2, 3);
  g_targets.curves = cumap;
  uiBlock *popup = ui_template_curvemap_clipping_block(C, &region, cumap);
  ASSERT_NE(popup, nullptr);
  EXPECT_STREQ(popup->name, "curvemap_clipping_func");
  struct Expect {
    const char *label;
    float *data;
    int y;
    float min, max;
  };
  const Expect expected[] = {
      {"Min X ", &cumap->clipr.xmin, 74, -100, 2},
      {"Min Y ", &cumap->clipr.ymin, 56, -100, 3},
      {"Max X ", &cumap->clipr.xmax, 38, -1, 100},
      {"Max Y ", &cumap->clipr.ymax, 20, 0, 100},
  };
  for (const Expect &e : expected) {
    SCOPED_TRACE(e.label);
    uiBut *found = nullptr;
    for (uiBut *but = static_cast<uiBut *>(popup->buttons.first); but; but = but->next) {
      // The fields are told apart by the value they edit, so the test does not depend on the order
      // in which they were made.
      if (but->data == e.data) {
        found = but;
      }
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found->label), e.label);
    EXPECT_EQ(int(found->y1), e.y);
    EXPECT_FLOAT_EQ(found->hard_min, e.min);
    EXPECT_FLOAT_EQ(found->hard_max, e.max);
  }
}

// The reset button has to undo every change made below: the preset, one black and one white
// component, and a point added to a curve other than the first.
TEST_F(TemplateColorTest, LevelsResetRestoresCurvesAndBlackWhite)
{
  CurveMapping *cumap = QKE_curvemapping_new(4, 0, 0, 1, 1);
  g_targets.curves = cumap;
  uiTemplateCurveMap(panel_layout(), &ptr, "curves", 'c', 1, 0);
  uiBut *reset = find(BTYPE_PUSH, "Reset");
  ASSERT_NE(reset, nullptr);
  EXPECT_STREQ(reset->tip, "Reset Black/White point and curves");
  EXPECT_EQ(width(reset), 200);
  bool black = false, white = false;
  for (uiBut *but : buttons()) {
    if (but->prop_ref) {
      const std::string id = RNA_property_identifier_get(but->prop_ref);
      // The two levels may be bound by several buttons, one for each component, so the results are
      // gathered over the whole block.
      black |= id == "black_level";
      white |= id == "white_level";
    }
  }
  EXPECT_TRUE(black && white);

  cumap->preset = 3;
  cumap->black[1] = 0.2f;
  cumap->white[2] = 0.7f;
  // The third curve goes from two points to three. Resetting brings it back to two, which shows
  // that more than the current curve is reset.
  QKE_curvemap_insert(&cumap->cm[2], 0.5f, 0.9f);
  ASSERT_EQ(cumap->cm[2].totpoint, 3);
  g_targets.updates = 0;
  fire(reset);
  EXPECT_EQ(cumap->preset, 0);
  for (int a = 0; a < 3; a++) {
    EXPECT_FLOAT_EQ(cumap->black[a], 0.0f);
    EXPECT_FLOAT_EQ(cumap->white[a], 1.0f);
    EXPECT_FLOAT_EQ(cumap->bwmul[a], 1.0f);
  }
  EXPECT_EQ(cumap->cm[2].totpoint, 2);
  EXPECT_EQ(g_targets.updates, 1);
}

// Unlike the ramp, the wheel prints a line when its property does not exist.
TEST_F(TemplateColorTest, ColourWheelAndValueStrip)
{
  testing::internal::CaptureStdout();
  uiTemplateColorWheel(panel_layout(), &ptr, "nothing", 1, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "uiTemplateColorWheel: property not found: nothing\n");
  EXPECT_TRUE(buttons().empty());

  for (int slider : {0, 1}) {
    SCOPED_TRACE(slider);
    fresh_block();
    uiTemplateColorWheel(panel_layout(), &ptr, "tint", slider, 1);
    uiBut *wheel = find(BTYPE_HSVCIRCLE);
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(width(wheel), 100);
    EXPECT_EQ(height(wheel), 100);
    // An index of -1 binds the button to the whole colour and not to one component.
    EXPECT_EQ(wheel->prop_index, -1);
    EXPECT_FLOAT_EQ(wheel->extra2, 1.0f);
    uiBut *strip = find(BTYPE_HSVCUBE);
    if (!slider) {
      EXPECT_EQ(strip, nullptr);
      // Without the slider there is no strip to check further.
      continue;
    }
    ASSERT_NE(strip, nullptr);
    EXPECT_FLOAT_EQ(strip->extra1, 9.0f);
    EXPECT_EQ(width(strip), 14);
    EXPECT_FLOAT_EQ(strip->hard_min, 0.0f);
    // The strip takes its range from the limits set for "tint" in define_types.
    EXPECT_FLOAT_EQ(strip->hard_max, 0.8f);
  }
}

// A missing property is reported here, while a set that points to nothing is passed over in
// silence, as the test of missing records shows.
TEST_F(TemplateColorTest, TriColorSetShowsItsThreeColoursWithoutLabels)
{
  testing::internal::CaptureStdout();
  uiTemplateTriColorSet(panel_layout(), &ptr, "nothing");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "uiTemplateTriColorSet: property not found: nothing\n");

  fresh_block();
  // Set before the template runs, since it reads the pointer while it lays out the buttons.
  g_targets.has_colorset = true;
  uiTemplateTriColorSet(panel_layout(), &ptr, "colorset");
  std::vector<std::string> bound;
  for (uiBut *but : buttons()) {
    if (but->prop_ref) {
      EXPECT_STREQ(but->drawtext, "");
      bound.push_back(RNA_property_identifier_get(but->prop_ref));
    }
  }
  // The order counts too: the colours appear in the order in which the set's properties were
  // defined.
  EXPECT_EQ(bound, (std::vector<std::string>{"normal", "selected", "active"}));
}
