/*
 * Runs the texture plug-in loader against a small table of in-memory libraries, so opens, closes,
 * init calls and error texts can be counted. The fixture puts four fake functions into
 * QKE_plugin_loader and clears the counters; plugin_named then makes a record whose name picks the
 * library. The handle given out is the FakeLibrary pointer itself, and each symbol lookup stores
 * it in fake_current, which the version and info functions read because they get no handle. A
 * lookup must therefore come before a call to either of them. One test puts the saved loader back
 * to go through the system's own libraries.
 */
#include "QKE_texture_plugin.h"

#include "texture_fixture.h"

#include "QKE_global.h"

#include <string>

namespace
{

/* Plug-ins linked into the test: a loader stand-in serves them by name, so the tests see what
 * the kernel asks of a library and what it does with the answers. */
struct FakeLibrary {
  int version;
  int nvars;
  bool has_info;
};

// Forty entries, more than the 32 variables a texture has room for, so a library can report a
// count that has to be cut.
static QKE_PluginVar fake_vars[40];
static float fake_result[8];
static float fake_cfra;
static int fake_init_calls;
static int fake_opens, fake_closes;
// The library of the latest symbol lookup; fake_getversion and fake_getinfo answer for this one,
// whatever handle was opened last.
static const FakeLibrary *fake_current;
// One pending error text. It stays until fake_error_text hands it out, so a text left unread would
// show up in a later check.
static std::string fake_error;

static int fake_doit(void)
{
  return 1;
}
static void fake_init(void)
{
  fake_init_calls++;
}
static int fake_getversion(void)
{
  return fake_current->version;
}
static void fake_getinfo(QKE_PluginInfo *info)
{
  info->name = const_cast<char *>("fake");
  // Two names in one literal, each ended by a zero byte, which agrees with the stypes of 2 below.
  info->snames = const_cast<char *>("One\0Two\0");
  info->stypes = 2;
  info->nvars = fake_current->nvars;
  info->varstr = fake_vars;
  info->result = fake_result;
  info->cfra = &fake_cfra;
  info->init = fake_init;
  info->tex_doit = fake_doit;
}

static const FakeLibrary fake_v6 = {6, 3, true};
static const FakeLibrary fake_many_vars = {6, 40, true};
static const FakeLibrary fake_v7 = {7, 3, true};
static const FakeLibrary fake_no_info = {2, 3, false};

static void *fake_open(const char *path)
{
  const std::string name = path;
  // A name outside the table, the empty one included, ends as nullptr and so as a failed open.
  const FakeLibrary *lib = name == "v6.so"          ? &fake_v6
                           : name == "many_vars.so" ? &fake_many_vars
                           : name == "v7.so"        ? &fake_v7
                           : name == "no_info.so"   ? &fake_no_info
                                                    : nullptr;
  // A failed open leaves a text but is not counted, so fake_opens holds successful opens and can
  // be compared with fake_closes.
  if (!lib) {
    fake_error = name + ": cannot open shared object file";
    return nullptr;
  }
  fake_opens++;
  return const_cast<FakeLibrary *>(lib);
}

static void *fake_symbol(void *handle, const char *name)
{
  fake_current = static_cast<const FakeLibrary *>(handle);
  const std::string symbol = name;
  if (symbol == "plugin_tex_getversion") {
    return reinterpret_cast<void *>(fake_getversion);
  }
  // A library without has_info falls through to the error below, although its version entry was
  // found; this gives the loader a failure at the second lookup.
  if (symbol == "plugin_getinfo" && fake_current->has_info) {
    return reinterpret_cast<void *>(fake_getinfo);
  }
  fake_error = "undefined symbol: " + symbol;
  return nullptr;
}

static const char *fake_error_text(void *)
{
  // Static, because the caller gets a pointer into it; the text stays valid until the next error
  // is taken.
  static std::string taken;
  if (fake_error.empty()) {
    return nullptr;
  }
  taken = fake_error;
  // Taking the text clears it, so a second call returns null, in the way dlerror does.
  fake_error.clear();
  return taken.c_str();
}

static void fake_close(void *)
{
  fake_closes++;
}

struct TexturePluginTest : TextureFixture {
  void SetUp() override
  {
    TextureFixture::SetUp();
    QKE_plugin_loader = {fake_open, fake_symbol, fake_error_text, fake_close};
    fake_init_calls = fake_opens = fake_closes = 0;
    fake_error.clear();
    for (int a = 0; a < 40; a++) {
      fake_vars[a] = {};
      // Each default differs from its neighbours (variable 0 has 0.5, variable 31 has 31.5), so a
      // value written from the wrong index is seen.
      fake_vars[a].def = float(a) + 0.5f;
    }
    // With this flag off a load returns QKE_PLUGIN_DISABLED before anything is opened; tests of
    // that case clear it themselves.
    QKE_globals.flags |= QKE_GFLAG_SCRIPT_AUTOEXEC;
  }

  // Returns a zeroed record that the caller must free or hand to a texture. The name has to fit
  // the field with its terminator.
  static PluginTex *plugin_named(const char *name)
  {
    PluginTex *plugin = MEM_calloc_struct<PluginTex>("test plugin");
    std::strcpy(plugin->name, name);
    return plugin;
  }
};

TEST_F(TexturePluginTest, ReadsTheEntryPoints)
{
  PluginTex *plugin = plugin_named("v6.so");
  // Not the 0.5 that is the default of variable 0, so a load that reset the values would fail the
  // check below.
  plugin->data[0] = 0.25f;
  ASSERT_EQ(QKE_texture_plugin_load(plugin), QKE_PLUGIN_LOADED);
  EXPECT_EQ(plugin->version, 6);
  EXPECT_EQ(plugin->doit, fake_doit);
  EXPECT_EQ(plugin->vars, 3);
  EXPECT_EQ(plugin->stypes, 2);
  EXPECT_STREQ(plugin->pname, "fake");
  EXPECT_EQ(plugin->result, fake_result);
  EXPECT_EQ(plugin->cfra, &fake_cfra);
  EXPECT_EQ(plugin->varstr, fake_vars);
  EXPECT_EQ(fake_init_calls, 1);
  EXPECT_EQ(plugin->data[0], 0.25f) << "the variable values are kept";
  QKE_texture_plugin_free(plugin);
  EXPECT_EQ(fake_closes, 1);
}

TEST_F(TexturePluginTest, VariableCountIsClampedToTheArray)
{
  PluginTex *plugin = plugin_named("many_vars.so");
  ASSERT_EQ(QKE_texture_plugin_load(plugin), QKE_PLUGIN_LOADED);
  EXPECT_EQ(plugin->vars, PLUGIN_TEX_MAX_VARS);

  /* Resetting the texture writes the defaults of the 32 variables it has room for. */
  Tex *tex = QKE_texture_add("Plug");
  tex->type = TEX_PLUGIN;
  // The texture owns the record from here on, so the test does not free it.
  tex->plugin = plugin;
  QKE_texture_reset_defaults(tex);
  EXPECT_EQ(plugin->data[0], 0.5f);
  EXPECT_EQ(plugin->data[31], 31.5f);
}

TEST_F(TexturePluginTest, NothingOpensWhileDocumentsMayNotRunCode)
{
  QKE_globals.flags &= ~QKE_GFLAG_SCRIPT_AUTOEXEC;
  PluginTex *plugin = plugin_named("v6.so");
  plugin->handle = reinterpret_cast<void *>(0x1234); /* stale runtime pointer from a document */
  plugin->doit = fake_doit;
  testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_texture_plugin_load(plugin), QKE_PLUGIN_DISABLED);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("v6.so"), std::string::npos);
  EXPECT_NE(printed.find("disabled"), std::string::npos);
  EXPECT_EQ(fake_opens, 0);
  EXPECT_EQ(fake_init_calls, 0);
  EXPECT_EQ(plugin->doit, nullptr);
  // A handle left in place would reach the loader's close function in the free below; the close
  // count of 0 checks that it does not.
  EXPECT_EQ(plugin->handle, nullptr);
  QKE_texture_plugin_free(plugin);
  EXPECT_EQ(fake_closes, 0);
}

TEST_F(TexturePluginTest, FailuresLeaveNoEntryPoints)
{
  struct Row {
    const char *name;
    const char *library;
    const char *printed;
  };
  const Row rows[] = {
      {"library missing", "missing.so", "var1: missing.so, var2: missing.so, var3: missing.so"},
      {"unknown version", "v7.so", "Plugin returned unrecognized version number\n"},
      {"no info entry", "no_info.so", "var2: plugin_getinfo, var3: undefined symbol"},
      {"empty name", "", ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    PluginTex *plugin = plugin_named(row.library);
    testing::internal::CaptureStdout();
    EXPECT_EQ(QKE_texture_plugin_load(plugin), QKE_PLUGIN_FAILED);
    const std::string printed = testing::internal::GetCapturedStdout();
    // An empty expected text is found in any output, so the last row checks the result and the
    // missing entry points but not the message.
    EXPECT_NE(printed.find(row.printed), std::string::npos) << printed;
    EXPECT_EQ(plugin->doit, nullptr);
    EXPECT_EQ(fake_init_calls, 0);
    QKE_texture_plugin_free(plugin);
  }
  // Two of the rows open a library, the unknown version and the missing info entry, and each gives
  // it back when its record is freed.
  EXPECT_EQ(fake_opens, fake_closes) << "every opened library is closed with its record";
}

TEST_F(TexturePluginTest, UnterminatedNameIsCut)
{
  PluginTex *plugin = plugin_named("");
  // Fills the whole field and leaves no terminator, so reading the name as a string before cutting
  // it would run past the array.
  std::memset(plugin->name, 'a', sizeof(plugin->name));
  testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_texture_plugin_load(plugin), QKE_PLUGIN_FAILED);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(plugin->name[sizeof(plugin->name) - 1], '\0');
  QKE_texture_plugin_free(plugin);
}

TEST_F(TexturePluginTest, CopyOpensTheLibraryAgain)
{
  Tex *tex = QKE_texture_add("Plug");
  tex->type = TEX_PLUGIN;
  tex->plugin = plugin_named("v6.so");
  ASSERT_EQ(QKE_texture_plugin_load(tex->plugin), QKE_PLUGIN_LOADED);
  Tex *copy = QKE_texture_duplicate(tex);
  ASSERT_NE(copy->plugin, nullptr);
  EXPECT_NE(copy->plugin, tex->plugin);
  EXPECT_EQ(copy->plugin->doit, fake_doit);
  // One open for the source and one for the copy: each record has its own handle to close.
  EXPECT_EQ(fake_opens, 2);

  QKE_globals.flags &= ~QKE_GFLAG_SCRIPT_AUTOEXEC;
  testing::internal::CaptureStdout();
  Tex *gated = QKE_texture_duplicate(tex);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(gated->plugin->doit, nullptr) << "a copy made while plug-ins are off has none";
  EXPECT_EQ(gated->plugin->handle, nullptr) << "nor the source's library handle";
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
  // Three textures are destroyed but two closes are counted, since the gated copy opened nothing.
  EXPECT_EQ(fake_closes, 2);
}

/* The system loader: the maths library opens but exports no plug-in entry point. */
TEST_F(TexturePluginTest, SystemLoaderReportsAMissingEntryPoint)
{
  QKE_plugin_loader = saved_plugin_loader;
  PluginTex *plugin = plugin_named("libm.so.6");
  testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_texture_plugin_load(plugin), QKE_PLUGIN_FAILED);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("var1: libm.so.6, var2: plugin_tex_getversion"), std::string::npos)
      << printed;
  // The library stays open after the failed lookup; the handle is kept so that freeing the record
  // can close it.
  EXPECT_NE(plugin->handle, nullptr);
  EXPECT_EQ(plugin->doit, nullptr);
  QKE_texture_plugin_free(plugin);
}

TEST_F(TexturePluginTest, ErrorCheckWithoutPendingError)
{
  PluginTex *plugin = plugin_named("v6.so");
  EXPECT_EQ(QKE_plugin_error_check(plugin, "x"), 0);
  fake_error = "boom";
  testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_plugin_error_check(plugin, "sym"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "var1: v6.so, var2: sym, var3: boom\n");
  QKE_texture_plugin_free(plugin);
}

} // namespace
