#include "QVI_dynlib.h"

#include <gtest/gtest.h>
#include <string>

/* The C maths library is on every build machine and exports cos. */
static const char *k_math_library = "libm.so.6";

TEST(DynLib, OpensLooksUpAndCalls)
{
  QVI_dynlib_error_text(nullptr);
  QVIDynLib *lib = QVI_dynlib_open(k_math_library);
  ASSERT_NE(lib, nullptr) << QVI_dynlib_error_text(nullptr);
  using CosFn = double (*)(double);
  CosFn cos_fn = reinterpret_cast<CosFn>(QVI_dynlib_symbol(lib, "cos"));
  ASSERT_NE(cos_fn, nullptr);
  EXPECT_DOUBLE_EQ(cos_fn(0.0), 1.0);
  EXPECT_EQ(QVI_dynlib_error_text(lib), nullptr);
  QVI_dynlib_close(lib);
}

TEST(DynLib, FailuresLeaveAnErrorTextThatReadingClears)
{
  QVI_dynlib_error_text(nullptr);
  EXPECT_EQ(QVI_dynlib_open("/nonexistent/libqvi_missing.so"), nullptr);
  const char *text = QVI_dynlib_error_text(nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_NE(std::string(text).find("libqvi_missing.so"), std::string::npos);
  EXPECT_EQ(QVI_dynlib_error_text(nullptr), nullptr);

  QVIDynLib *lib = QVI_dynlib_open(k_math_library);
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(QVI_dynlib_symbol(lib, "plugin_tex_getversion"), nullptr);
  const char *symbol_error = QVI_dynlib_error_text(lib);
  ASSERT_NE(symbol_error, nullptr);
  EXPECT_NE(std::string(symbol_error).find("plugin_tex_getversion"), std::string::npos);
  QVI_dynlib_close(lib);

  EXPECT_EQ(QVI_dynlib_symbol(nullptr, "cos"), nullptr);
  QVI_dynlib_close(nullptr);
}
