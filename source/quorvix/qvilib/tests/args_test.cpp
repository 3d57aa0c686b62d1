#include "QVI_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

/* Every callback call lands in one log as "tag(argument,count)". */
struct Option {
  const char *tag;
  int result;
  std::vector<std::string> *log;
};

static int record(int argc, const char *const *argv, void *data)
{
  const Option *option = static_cast<const Option *>(data);
  option->log->push_back(std::string(option->tag) + "(" + argv[0] + "," + std::to_string(argc) +
                         ")");
  return option->result;
}

class ArgsTable : public testing::Test
{
protected:
  void make(std::vector<const char *> args)
  {
    argv_ = std::move(args);
    ba_ = QVI_args_create(int(argv_.size()), argv_.data());
    ASSERT_NE(ba_, nullptr);
  }
  void TearDown() override { QVI_args_free(ba_); }

  /* Runs a pass with a default callback that takes single arguments. */
  void parse(int pass) { QVI_args_parse(ba_, pass, record, &fallback_); }

  std::vector<std::string> log_;
  Option fallback_ = {"default", 0, &log_};
  std::vector<const char *> argv_;
  bArgs *ba_ = nullptr;
};

TEST_F(ArgsTable, ParametersAreConsumedWithTheirOption)
{
  make({"prog", "-p", "a", "b", "c"});
  Option p = {"p", 2, &log_};
  QVI_args_add(ba_, "-p", 1, record, &p);
  parse(1);
  EXPECT_EQ(log_, (std::vector<std::string>{"p(-p,4)", "default(c,1)"}));
  log_.clear();
  parse(2);
  EXPECT_TRUE(log_.empty());
}

TEST_F(ArgsTable, ClaimingMoreThanRemainsStopsAtTheEnd)
{
  make({"prog", "-p", "a"});
  Option p = {"p", 5, &log_};
  QVI_args_add(ba_, "-p", 1, record, &p);
  parse(1);
  EXPECT_EQ(log_, std::vector<std::string>{"p(-p,2)"});
  log_.clear();
  parse(2);
  EXPECT_TRUE(log_.empty());
}

TEST_F(ArgsTable, ResultDecidesWhatLaterPassesSee)
{
  struct Row {
    const char *name;
    int result;
    std::vector<std::string> pass1, pass2;
  };
  const Row rows[] = {
      {"0 consumes the argument", 0, {"x(-x,2)", "default(y,1)"}, {}},
      {"-1 consumes it and ends the pass", -1, {"x(-x,2)"}, {"default(y,1)"}},
      {"-2 leaves it for the next pass", -2, {"x(-x,2)", "default(y,1)"}, {"x2(-x,2)"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    QVI_args_free(ba_);
    log_.clear();
    make({"prog", "-x", "y"});
    Option x1 = {"x", row.result, &log_};
    Option x2 = {"x2", 0, &log_};
    QVI_args_add(ba_, "-x", 1, record, &x1);
    QVI_args_add(ba_, "-x", 2, record, &x2);
    parse(1);
    EXPECT_EQ(log_, row.pass1);
    log_.clear();
    parse(2);
    EXPECT_EQ(log_, row.pass2);
  }
}

TEST_F(ArgsTable, LoneDoubleDashEndsEveryPass)
{
  struct Row {
    const char *name;
    std::vector<const char *> argv;
    std::vector<std::string> seen;
  };
  const Row rows[] = {
      {"only argument", {"prog", "--"}, {}},
      {"hides what follows", {"prog", "--", "-a", "file"}, {}},
      {"after an argument", {"prog", "file", "--", "-a"}, {"default(file,3)"}},
      {"a longer dash is no end", {"prog", "---", "-a"}, {"default(---,2)", "a(-a,1)"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    QVI_args_free(ba_);
    log_.clear();
    make(row.argv);
    Option a = {"a", 0, &log_};
    QVI_args_add(ba_, "-a", 1, record, &a);
    for (int pass = 1; pass <= 4; pass++) {
      parse(pass);
    }
    EXPECT_EQ(log_, row.seen);
  }
}

TEST_F(ArgsTable, LetterCaseMattersOnlyForCaseSensitiveOptions)
{
  make({"prog", "-NOCASE", "-Exact", "-exact"});
  Option nocase = {"nocase", 0, &log_};
  Option exact = {"exact", 0, &log_};
  QVI_args_add_nocase(ba_, "-nocase", 1, record, &nocase);
  QVI_args_add(ba_, "-exact", 1, record, &exact);
  parse(1);
  EXPECT_EQ(log_, (std::vector<std::string>{"nocase(-NOCASE,3)", "default(-Exact,2)",
                                            "exact(-exact,1)"}));
}

TEST_F(ArgsTable, OptionsRunOnlyInTheirPass)
{
  make({"prog", "-w"});
  Option w = {"w", 0, &log_};
  QVI_args_add(ba_, "-w", 2, record, &w);
  QVI_args_parse(ba_, 1, nullptr, nullptr);
  EXPECT_TRUE(log_.empty());
  parse(2);
  EXPECT_EQ(log_, std::vector<std::string>{"w(-w,1)"});
}

TEST_F(ArgsTable, DuplicateRegistrationWarnsAndNewerWins)
{
  struct Registration {
    const char *text;
    int pass;
    bool nocase;
  };
  struct Row {
    const char *name;
    Registration first, second;
    const char *warning;
  };
  const Row rows[] = {
      {"same text and pass",
       {"-d", 1, false},
       {"-d", 1, false},
       "WARNING: conflicting argument\n"
       "\ttrying to add '-d' on pass 1, case sensitive\n"
       "\tconflict with '-d' on pass 1, case sensitive\n\n"},
      {"case-insensitive newcomer",
       {"-d", 1, false},
       {"-D", 1, true},
       "WARNING: conflicting argument\n"
       "\ttrying to add '-D' on pass 1, not case sensitive\n"
       "\tconflict with '-d' on pass 1, case sensitive\n\n"},
      {"other pass", {"-d", 1, false}, {"-d", 2, false}, ""},
      {"other case, both exact", {"-d", 1, false}, {"-D", 1, false}, ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    QVI_args_free(ba_);
    log_.clear();
    make({"prog", "-d"});
    Option first = {"first", 0, &log_};
    Option second = {"second", 0, &log_};
    const Registration *regs[] = {&row.first, &row.second};
    Option *options[] = {&first, &second};
    testing::internal::CaptureStdout();
    for (int i = 0; i < 2; i++) {
      if (regs[i]->nocase) {
        QVI_args_add_nocase(ba_, regs[i]->text, regs[i]->pass, record, options[i]);
      } else {
        QVI_args_add(ba_, regs[i]->text, regs[i]->pass, record, options[i]);
      }
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), row.warning);
    if (row.warning[0] != '\0') {
      parse(1);
      EXPECT_EQ(log_, std::vector<std::string>{"second(-d,1)"});
    }
  }
}

TEST_F(ArgsTable, PrintListsEveryArgument)
{
  make({"prog", "-a", "file name"});
  testing::internal::CaptureStdout();
  QVI_args_print(ba_);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "argv[0] = prog\nargv[1] = -a\nargv[2] = file name\n");
}

TEST(ArgsCreate, EmptyCommandLines)
{
  const char *argv[] = {"prog"};
  const int argcs[] = {0, 1, -4};
  for (int argc : argcs) {
    SCOPED_TRACE(testing::Message() << "argc " << argc);
    bArgs *ba = QVI_args_create(argc, argv);
    ASSERT_NE(ba, nullptr);
    int calls = 0;
    QVI_args_parse(
        ba, 1,
        [](int, const char *const *, void *data) {
          ++*static_cast<int *>(data);
          return 0;
        },
        &calls);
    EXPECT_EQ(calls, 0);
    QVI_args_free(ba);
  }
}
