/* The render engine definitions of the data-access layer over the real renderer: registering an
 * engine kind the way the scripting layer does (with a stand-in class whose render callback is
 * recorded), the engine's methods on a 640 x 480 session, and the pixel arrays of results. */
#include "RE_engine.h"
#include "RE_pipeline.h"
#include "RE_render_types.h"
#include "render_intern.h"

#include "RNA_access.h"
#include "RNA_define.h"
#include "rna_internal.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QVI_listbase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

/* What the stand-in class was asked. */
struct ClassLog {
  int render_calls = 0;
  int frees = 0;
  // Borrowed text: stand_in_validate reads it during registration, so it has to be set before and
  // stay valid until that call returns.
  const char *idname = "";
};
// The callbacks are plain functions without access to the fixture, so their record is a global,
// which SetUp resets for each test.
ClassLog class_log;

// Plays the part of the scripting layer: it writes the class's names into the dummy engine that
// registration reads, marks the render callback as present and returns 0 for success. It sets no
// other property, so the rest keep their defaults.
int stand_in_validate(PointerRNA *dummy, void *, int *have_function)
{
  RNA_string_set(dummy, "qv_idname", class_log.idname);
  RNA_string_set(dummy, "qv_label", "Stand-in");
  have_function[0] = 1;
  return 0;
}
int stand_in_call(PointerRNA *, MethodRNA *, MethodParameterList *)
{
  // Only the fact of the call is recorded; the parameters are left unread.
  class_log.render_calls++;
  return 0;
}
void stand_in_free(void *)
{
  class_log.frees++;
}

struct EngineDefinitions : testing::Test {
  void SetUp() override
  {
    QKE_globals_init();
    QKE_kernel_init();
    IMB_library_init();
    RNA_init();
    class_log = ClassLog();
    QKE_report_list_init(&reports, RPT_STORE);
    // The process id keeps test runs that go on side by side out of each other's directory.
    dir = fs::temp_directory_path() / ("qrender_engine_defs_" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override
  {
    // A session exists only in tests that called engine_on. What hangs off it goes first, since
    // the session block holds the only pointers to it.
    if (session) {
      render_result_free(session->result);
      QVI_rw_mutex_end(&session->result_lock);
      QVI_list_free_links(&session->settings.layers);
      MEM_free_block(session);
    }
    QKE_report_list_clear(&reports);
    // Engine kinds go before the data-access layer shuts down, because releasing a registered kind
    // also removes its struct type.
    RE_engine_infos_free();
    RNA_shutdown();
    IMB_library_exit();
    QKE_main_destroy(QKE_globals.main);
    // The pointer is cleared so that the next test does not start with a destroyed main database.
    QKE_globals.main = nullptr;
    fs::remove_all(dir);
  }

  StructRNA *register_class(const char *idname)
  {
    // The name is passed on two ways: through class_log to the validate callback and directly as
    // the identifier. When registration refuses the class the result is null and the reason is in
    // reports.
    class_log.idname = idname;
    StructRNA *base = RNA_struct_find("RenderEngine");
    return RNA_struct_register_callback(base)(nullptr, &reports, nullptr, idname,
                                              stand_in_validate, stand_in_call, stand_in_free);
  }

  /* An engine on a session whose current result is width x height with one layer. */
  RenderEngine engine_on(int width, int height)
  {
    // Meant to be called once per test, as TearDown releases just the session stored last.
    session = MEM_calloc_struct<RenderSession>("test session");
    QVI_rw_mutex_init(&session->result_lock);
    session->win_width = session->width = width;
    session->win_height = session->height = height;
    session->disp_rect = rcti{0, width, 0, height};
    // The render is never cancelled.
    session->test_break = [](void *) { return 0; };
    SceneRenderLayer *srl = MEM_calloc_struct<SceneRenderLayer>("test layer");
    std::strcpy(srl->name, "Layer");
    srl->passflag = RE_PASS_COMBINED;
    QVI_list_push_back(&session->settings.layers, srl);
    // The result is built from the layers in the settings, so the layer has to be in the list by
    // now.
    session->result = render_result_new(session, &session->disp_rect, 0, 0);
    RenderEngine engine = {};
    // The engine is returned by value and only points at the session, which stays with the
    // fixture.
    engine.session = session;
    return engine;
  }

  /* Calls method of ptr with the int arguments in order; the result pointer when it has one. */
  PointerRNA call(PointerRNA *ptr, const char *method_name, std::initializer_list<int> args = {},
                  const PointerRNA *pointer_arg = nullptr, const char *text_arg = nullptr)
  {
    MethodRNA *method = RNA_struct_find_method(ptr, method_name);
    EXPECT_NE(method, nullptr) << method_name;
    MethodParameterList parms;
    RNA_parameter_list_create(&parms, ptr, method);
    MethodParameterIterator iter;
    RNA_parameter_list_begin(&parms, &iter);
    auto next = args.begin();
    for (; iter.valid; RNA_parameter_list_next(&iter)) {
      PropertyRNA *parm = iter.parm;
      // Output parameters are filled by the method, so no argument may be used up on them.
      if (RNA_property_flags_get(parm) & PF_OUTPUT) {
        continue;
      }
      // Integers are handed out in the order of the parameters, and any left over keep the value
      // the list was created with. A pointer or text argument goes to every input parameter of its
      // kind.
      if (RNA_property_value_type(parm) == PROP_INT && next != args.end()) {
        *static_cast<int *>(iter.data) = *next++;
      } else if (RNA_property_value_type(parm) == PROP_POINTER && pointer_arg) {
        *static_cast<void **>(iter.data) = pointer_arg->data;
      } else if (RNA_property_value_type(parm) == PROP_STRING && text_arg) {
        *static_cast<const char **>(iter.data) = text_arg;
      }
    }
    RNA_method_call(nullptr, &reports, ptr, method, &parms);
    PointerRNA result = PointerRNA_NULL;
    void *value = nullptr;
    RNA_parameter_locate_by_name(&parms, "result", &value);
    // Two things can be absent: the method may have no such parameter, or it may have returned
    // null. Both give the null pointer.
    if (value && *static_cast<void **>(value)) {
      RNA_pointer_make(nullptr, RNA_struct_find("RenderResult"), *static_cast<void **>(value),
                       &result);
    }
    // The list is released last, because value points into its storage.
    RNA_parameter_list_release(&parms);
    return result;
  }

  RenderSession *session = nullptr;
  ReportList reports;
  fs::path dir;
};

TEST_F(EngineDefinitions, BeginResultClampsToTheImage)
{
  RenderEngine engine = engine_on(640, 480);
  PointerRNA ptr;
  RNA_pointer_make(nullptr, RNA_struct_find("RenderEngine"), &engine, &ptr);
  struct Case {
    int x, y, w, h;
    int width, height;
  };
  const Case cases[] = {
      {-10, -10, 100000, 100000, 640, 480}, /* covers the whole image */
      {600, 0, 100, 10, 40, 10},            /* cut at the right edge */
      {10, 20, 30, 40, 30, 40},             /* inside: as asked */
      {700, 500, 10, 10, 0, 0},             /* outside: an empty result */
  };
  for (const Case &c : cases) {
    // For the second case 600 + 100 = 700 passes the right edge at 640, which leaves 640 - 600 =
    // 40 columns. The last case starts beyond both edges, so nothing is left and the method
    // returns null.
    PointerRNA result = call(&ptr, "begin_result", {c.x, c.y, c.w, c.h});
    // A width of 0 in the table stands for a null result, which has no size to read and must not
    // be ended.
    if (c.width == 0) {
      EXPECT_EQ(result.data, nullptr) << c.x;
      continue;
    }
    ASSERT_NE(result.data, nullptr) << c.x;
    EXPECT_EQ(RNA_int_get(&result, "resolution_x"), c.width) << c.x;
    EXPECT_EQ(RNA_int_get(&result, "resolution_y"), c.height) << c.x;
    call(&ptr, "end_result", {}, &result);
  }
  // Every result that was begun has been ended, so the engine may hold none.
  EXPECT_EQ(QVI_list_count(&engine.results), 0);
}

TEST_F(EngineDefinitions, PixelArraysHaveARowPerPixel)
{
  RenderEngine engine = engine_on(4, 2);
  RenderResult *rr = RE_engine_begin_result(&engine, 0, 0, 4, 2);
  ASSERT_NE(rr, nullptr);
  RenderLayer *rl = static_cast<RenderLayer *>(rr->layers.first);
  ASSERT_NE(rl, nullptr);
  /* A three-channel pass of the layer's size. */
  RenderPass *pass = MEM_calloc_struct<RenderPass>("test pass");
  // The session asks for the combined pass only, so a normal pass is added by hand to get a
  // channel count other than 4.
  pass->type = RE_PASS_NORMAL;
  pass->channels = 3;
  pass->width = 4;
  pass->height = 2;
  pass->rect = MEM_calloc_array<float>(4 * 2 * 3, "test pass pixels");
  QVI_list_push_back(&rl->passes, pass);

  PointerRNA layer;
  RNA_pointer_make(nullptr, RNA_struct_find("RenderLayer"), rl, &layer);
  PointerRNA pass_ptr;
  RNA_pointer_make(nullptr, RNA_struct_find("RenderPass"), pass, &pass_ptr);
  struct Case {
    PointerRNA *ptr;
    int rows, channels;
  };
  // 4 x 2 pixels make 8 rows, with 4 channels for the layer and 3 for the pass.
  const Case cases[] = {{&layer, 8, 4}, {&pass_ptr, 8, 3}};
  for (const Case &c : cases) {
    PropertyRNA *rect = RNA_struct_lookup_property(c.ptr, "rect");
    ASSERT_NE(rect, nullptr);
    int dims[3] = {};
    EXPECT_EQ(RNA_property_array_dims(c.ptr, rect, dims), 2);
    EXPECT_EQ(dims[0], c.rows);
    EXPECT_EQ(dims[1], c.channels);
    EXPECT_EQ(RNA_property_array_count(c.ptr, rect), c.rows * c.channels);
    /* Writing replaces the whole buffer. */
    float values[32];
    for (int i = 0; i < c.rows * c.channels; i++) {
      values[i] = float(i);
    }
    // The call takes no length: the property's own size decides how much is read, so values must
    // hold at least 8 * 4 = 32 floats for the larger case.
    RNA_property_float_write_array(c.ptr, rect, values);
    float back[32] = {};
    RNA_property_float_read_array(c.ptr, rect, back);
    EXPECT_EQ(back[c.rows * c.channels - 1], float(c.rows * c.channels - 1));
  }
  // The raw buffers are checked as well, to show that the property wrote to them and not to a
  // copy. The last elements are 8 * 4 - 1 = 31 and 8 * 3 - 1 = 23.
  EXPECT_EQ(rl->rect[31], 31.0f);
  EXPECT_EQ(pass->rect[23], 23.0f);
  EXPECT_EQ(RNA_enum_get(&pass_ptr, "type"), RE_PASS_NORMAL);
  /* The disabled bit reads negated. */
  EXPECT_TRUE(RNA_boolean_get(&layer, "enabled"));
  rl->layer_flags |= RE_LAYER_DISABLE;
  EXPECT_FALSE(RNA_boolean_get(&layer, "enabled"));
  RE_engine_end_result(&engine, rr);
}

TEST_F(EngineDefinitions, LoadingASmallerImageKeepsThePixels)
{
  RenderEngine engine = engine_on(4, 4);
  RenderResult *rr = RE_engine_begin_result(&engine, 0, 0, 4, 4);
  ASSERT_NE(rr, nullptr);
  RenderLayer *rl = static_cast<RenderLayer *>(rr->layers.first);
  // 4 x 4 pixels of 4 channels are 64 floats. The checks at the end look at the first and the last
  // one.
  for (int i = 0; i < 4 * 4 * 4; i++) {
    rl->rect[i] = 0.25f;
  }
  // 2 x 2 is too small for the 4 x 4 layer, so the load has to be refused as a whole and not fill
  // a corner.
  ImBuf *small = IMB_imbuf_create(2, 2, 32, IMBUF_BYTE_PIXELS);
  const std::string path = (dir / "small.png").string();
  small->file_type = IMBUF_FTYPE_PNG;
  ASSERT_TRUE(IMB_imbuf_save_file(small, path.c_str(), IMBUF_BYTE_PIXELS));
  IMB_imbuf_release(small);

  PointerRNA layer;
  RNA_pointer_make(nullptr, RNA_struct_find("RenderLayer"), rl, &layer);
  // Only the path is given; other inputs of the method keep their defaults.
  call(&layer, "load_from_file", {}, nullptr, path.c_str());
  ASSERT_EQ(QVI_list_count(&reports.list), 1);
  EXPECT_EQ(std::string(static_cast<Report *>(reports.list.first)->message),
            "RE_result_rect_from_file: incorrect dimensions for partial copy '" + path + "'\n");
  EXPECT_EQ(rl->rect[0], 0.25f);
  EXPECT_EQ(rl->rect[63], 0.25f);
  RE_engine_end_result(&engine, rr);
}

TEST_F(EngineDefinitions, AScriptEngineGoesBehindTheBuiltInOfItsName)
{
  StructRNA *type = register_class("QUORVIX_RENDER");
  ASSERT_NE(type, nullptr);
  ListBase *kinds = RE_engine_infos();
  const RenderEngineInfo *first = static_cast<RenderEngineInfo *>(kinds->first);
  // Two kinds are built in, so the script's makes three.
  ASSERT_EQ(QVI_list_count(kinds), 3);
  EXPECT_STREQ(first->qv_idname, "QUORVIX_RENDER");
  EXPECT_EQ(first->flag & RE_INTERNAL, RE_INTERNAL);
  const RenderEngineInfo *script = static_cast<RenderEngineInfo *>(kinds->last);
  EXPECT_STREQ(script->qv_idname, "QUORVIX_RENDER");
  // The kind remembers the struct type made for its class, which is how a pointer to an engine
  // finds that class.
  EXPECT_EQ(script->ext.srna, type);
  /* A class that leaves qv_postprocess out renders the 3D stage only. */
  EXPECT_EQ(script->flag & RE_DO_POSTPROCESS, 0);

  /* Only the first kind of a name is looked at: that is the built-in one, so a second class
   * replaces nothing and goes behind as well. */
  StructRNA *again = register_class("QUORVIX_RENDER");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(QVI_list_count(kinds), 4);
  EXPECT_EQ(class_log.frees, 0);
  // Each class is unregistered through its own type and frees its own data once, which brings the
  // list back to the two built-in kinds.
  RNA_struct_unregister_callback(again)(nullptr, again);
  RNA_struct_unregister_callback(type)(nullptr, type);
  EXPECT_EQ(QVI_list_count(kinds), 2);
  EXPECT_EQ(class_log.frees, 2);
}

TEST_F(EngineDefinitions, RegistrationReplacesAndRefusesLongNames)
{
  StructRNA *first = register_class("MY_ENGINE");
  ASSERT_NE(first, nullptr);
  StructRNA *second = register_class("MY_ENGINE");
  ASSERT_NE(second, nullptr);
  // Here the first kind of that name is the script's own, so it is released and replaced, and the
  // count stays at three. The type in first must not be used from here on.
  EXPECT_EQ(class_log.frees, 1);
  EXPECT_EQ(QVI_list_count(RE_engine_infos()), 3);

  /* The render callback calls the class through its call function. */
  RenderEngineInfo *kind = static_cast<RenderEngineInfo *>(RE_engine_infos()->last);
  ASSERT_NE(kind->render, nullptr);
  RenderEngine engine = {};
  // The pointer made below takes its type from the engine's kind, so it comes out as the
  // registered class and not as the base type.
  engine.type = kind;
  PointerRNA ptr;
  RNA_pointer_make(nullptr, RNA_struct_find("RenderEngine"), &engine, &ptr);
  EXPECT_EQ(ptr.type, second);
  kind->render(&engine, nullptr);
  EXPECT_EQ(class_log.render_calls, 1);

  // A name of exactly 64 characters is already refused, so the limit in the message includes the
  // closing zero. The refusal leaves the list as it was.
  const std::string long_name(64, 'E');
  EXPECT_EQ(register_class(long_name.c_str()), nullptr);
  ASSERT_EQ(QVI_list_count(&reports.list), 1);
  EXPECT_EQ(std::string(static_cast<Report *>(reports.list.first)->message),
            "registering render engine class: '" + long_name +
                "' is too long, maximum length is 64.");
  EXPECT_EQ(QVI_list_count(RE_engine_infos()), 3);

  /* At exit the kinds left are released with their classes and struct types, which name
   * themselves with the records' texts. */
  ASSERT_EQ(RNA_struct_find("MY_ENGINE"), second);
  // TearDown makes this call again, so it has to bear being repeated. The two built-in kinds are
  // listed again afterwards, while the class is freed and its type can no longer be found.
  RE_engine_infos_free();
  EXPECT_EQ(class_log.frees, 2);
  EXPECT_EQ(QVI_list_count(RE_engine_infos()), 2);
  EXPECT_EQ(RNA_struct_find("MY_ENGINE"), nullptr);
}

}  // namespace
