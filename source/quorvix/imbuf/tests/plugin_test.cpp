/* The plug-in interface: a separately built module resolves the program's exported entries by
 * name from the running executable (linked with its symbols exported, as the program is). */
#include "IMB_plugin.h"

#include "imbuf_test_util.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

TEST(PluginExports, ModuleResolvesTheEntriesFromTheExecutable)
{
  IMB_plugin_exports_keep();
  for (const char *name :
       {"allocImBuf",    "scaleImBuf",     "loadiffname", "saveiff",      "freeImBuf",
        "dupImBuf",      "testiffname",    "loadifffile", "ispic",        "onehalf",
        "half_x",        "half_y",         "double_x",    "double_y",     "double_fast_x",
        "double_fast_y", "scalefastImBuf", "interlace",   "de_interlace", "mallocN",
        "mallocT",       "callocN",        "callocT",     "freeN",        "freeT",
        "hnoise",        "hnoisep",        "turbulence",  "turbulence1"}) {
    EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name << " is not exported";
  }

  void *module = dlopen(QV_IMBUF_TEST_PLUGIN, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  using RunFn = int (*)(const char *, int *);
  RunFn run = reinterpret_cast<RunFn>(dlsym(module, "qv_test_plugin_run"));
  ASSERT_NE(run, nullptr) << dlerror();
  imb_test::ScratchDir dir;
  int red = 0;
  EXPECT_EQ(run(dir.file("plugin.tga").c_str(), &red), 201);
  EXPECT_EQ(red, 15);
  dlclose(module);
}
