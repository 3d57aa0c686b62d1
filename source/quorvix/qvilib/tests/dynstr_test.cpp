#include "QVI_dynstr.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>
#include <string>

/* Joined text of a builder, freeing the guarded copy. */
static std::string joined(const DynStr *ds)
{
  char *text = QVI_dynstr_make_cstring(ds);
  EXPECT_NE(text, nullptr);
  std::string result = text ? text : "";
  MEM_free_block(text);
  return result;
}

class DynStrTest : public testing::Test
{
protected:
  DynStr *ds = nullptr;
  void SetUp() override
  {
    ds = QVI_dynstr_create();
    ASSERT_NE(ds, nullptr);
  }
  void TearDown() override { QVI_dynstr_destroy(ds); }
};

TEST_F(DynStrTest, JoinsPiecesInOrder)
{
  EXPECT_EQ(joined(ds), "");
  EXPECT_TRUE(QVI_dynstr_append(ds, "one"));
  EXPECT_TRUE(QVI_dynstr_append(ds, ""));
  EXPECT_TRUE(QVI_dynstr_append_n(ds, " two three", 4));
  EXPECT_TRUE(QVI_dynstr_append_n(ds, "!\0hidden", 8));
  EXPECT_EQ(joined(ds), "one two!");
  /* Joining leaves the builder as it was. */
  EXPECT_TRUE(QVI_dynstr_appendf(ds, " %d", 3));
  EXPECT_EQ(joined(ds), "one two! 3");
}

TEST_F(DynStrTest, FormattedAppendAroundTheStackBuffer)
{
  struct Row {
    const char *name;
    size_t length;
  };
  /* 255 fits the first try with its terminator; 256 is the first that needs the heap. */
  const Row rows[] = {
      {"fits the stack buffer", 255},
      {"exactly 256 characters", 256},
      {"doubling region", 1500},
      {"at the limit", QVI_DYNSTR_FORMAT_MAX},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DynStr *local = QVI_dynstr_create();
    const std::string text(row.length, 'z');
    EXPECT_TRUE(QVI_dynstr_appendf(local, "%s", text.c_str()));
    const std::string result = joined(local);
    EXPECT_EQ(result.size(), row.length);
    EXPECT_EQ(result, text);
    QVI_dynstr_destroy(local);
  }
}

TEST_F(DynStrTest, TooLongFormattedTextAppendsNothing)
{
  QVI_dynstr_append(ds, "keep");
  const std::string text(70000, 'z');
  testing::internal::CaptureStderr();
  EXPECT_FALSE(QVI_dynstr_appendf(ds, "%s", text.c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "QVI_dynstr_append text too long or format error.\n");
  EXPECT_EQ(joined(ds), "keep");
}

TEST_F(DynStrTest, BoundedPrintfStopsAt2048Characters)
{
  const std::string fits(2047, 'a');
  EXPECT_TRUE(QVI_dynstr_printf(ds, "%s", fits.c_str()));
  const std::string too_long(2048, 'b');
  testing::internal::CaptureStderr();
  EXPECT_FALSE(QVI_dynstr_printf(ds, "%s", too_long.c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "QVI_dynstr_printf: limit exceeded\n");
  EXPECT_EQ(joined(ds), fits);
}

TEST_F(DynStrTest, FormatErrorAppendsNothing)
{
  QVI_dynstr_append(ds, "keep");
  testing::internal::CaptureStderr();
  /* A non-ASCII wide character cannot be converted in the default "C" locale. */
  EXPECT_FALSE(QVI_dynstr_appendf(ds, "%ls", L"caf\u00e9"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "QVI_dynstr_append text too long or format error.\n");
  EXPECT_EQ(joined(ds), "keep");
}

TEST_F(DynStrTest, ManyPiecesJoinOnce)
{
  std::string expected;
  for (int i = 0; i < 5000; i++) {
    QVI_dynstr_appendf(ds, "%d,", i);
    expected += std::to_string(i) + ",";
  }
  EXPECT_EQ(joined(ds), expected);
}

TEST(DynStr, NullArgumentsAreRefused)
{
  EXPECT_FALSE(QVI_dynstr_append(nullptr, "x"));
  DynStr *ds = QVI_dynstr_create();
  EXPECT_FALSE(QVI_dynstr_append(ds, nullptr));
  EXPECT_EQ(QVI_dynstr_make_cstring(nullptr), nullptr);
  QVI_dynstr_destroy(ds);
  QVI_dynstr_destroy(nullptr);
}
