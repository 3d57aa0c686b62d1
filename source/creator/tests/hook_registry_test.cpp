/* The registry of hook slots after the program's real start-up: in background and with a window
 * on a private X server, `quorvix -d` lists what start-up left behind. Every slot must be filled
 * unless it is marked as waiting for a module not built yet (and a filled one must not be so
 * marked), through the install rule, from a module above the table's own, and no install may
 * have been refused over another module's function. */

#include "run_program.h"

#include "qv_test_xvfb.h"

#include <chrono>
#include <map>
#include <sstream>
#include <thread>

namespace
{

namespace fs = std::filesystem;

struct SlotReport {
  std::vector<std::string> problems;                          /* empty slots and refusals */
  std::vector<std::string> downward;                          /* fills that do not reach up */
  std::map<std::string, std::vector<std::string>> waiting; /* by the module to fill them */
  bool complete = false;
};

SlotReport parse_report(const std::string &output)
{
  SlotReport report;
  std::istringstream lines(output);
  std::string line, folder;
  const std::string group_mark = "hook slots waiting for ";
  while (std::getline(lines, line)) {
    if (line.ends_with(", at or below it")) {
      report.downward.push_back(line);
    }
    else if (line.starts_with("hook slot ") || line.find("install refused") != std::string::npos) {
      report.problems.push_back(line);
    }
    else if (line.starts_with(group_mark)) {
      folder = line.substr(group_mark.size(), line.size() - group_mark.size() - 1);
    }
    else if (line.starts_with("  ") && !folder.empty()) {
      report.waiting[folder].push_back(line.substr(2));
    }
    else if (line.starts_with("hook slots: ") &&
             line.ends_with(" waiting for modules not built yet")) {
      report.complete = true;
      folder.clear();
    }
  }
  return report;
}

std::string joined(const std::vector<std::string> &lines)
{
  std::string text;
  for (const std::string &line : lines) {
    text += line + "\n";
  }
  return text;
}

/* Every module is built: no slot waits for one any more. */
void expect_nothing_waiting(const SlotReport &report)
{
  for (const auto &[folder, slots] : report.waiting) {
    ADD_FAILURE() << "slots still waiting for " << folder << ":\n" << joined(slots);
  }
}

class HookRegistry : public testing::Test
{
protected:
  fs::path folder;

  void SetUp() override
  {
    std::string pattern = (fs::temp_directory_path() / "qv_hooks_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
    folder = fs::canonical(pattern);
  }
  void TearDown() override
  {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

} // namespace

TEST_F(HookRegistry, BackgroundStartUpFillsEverySlotThatDoesNotWait)
{
  const Outcome run = run_quorvix({"-b", "-d"}, folder);
  EXPECT_EQ(run.status, 0) << run.err;
  const SlotReport report = parse_report(run.out);
  ASSERT_TRUE(report.complete) << run.out;
  EXPECT_TRUE(report.problems.empty()) << joined(report.problems);
  expect_nothing_waiting(report);
  EXPECT_EQ(run.err.find("install refused"), std::string::npos) << run.err;

  /* Without -d nothing of it is printed. */
  const Outcome quiet = run_quorvix({"-b"}, folder);
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out.find("hook slot"), std::string::npos) << quiet.out;
  EXPECT_EQ(quiet.err.find("hook slot"), std::string::npos) << quiet.err;
}

/* A slot filled from the table's own module or one below it, or with a function that one of
 * them defines, is a call that could be direct. Each offender: the slot, the table's module,
 * the installer's and the function's. */
TEST_F(HookRegistry, EverySlotIsFilledFromAModuleAboveTheTable)
{
  const Outcome run = run_quorvix({"-b", "-d"}, folder);
  const SlotReport report = parse_report(run.out);
  ASSERT_TRUE(report.complete) << run.out;
  /* Without the link map only installers would be judged. */
  ASSERT_EQ(run.err.find("cannot read the link map"), std::string::npos) << run.err;
  EXPECT_TRUE(report.downward.empty()) << report.downward.size()
                                       << " fills at or below the table's module:\n"
                                       << joined(report.downward);
}

TEST_F(HookRegistry, StartUpWithAnEmptySlotEndsWithStatusThree)
{
  for (const bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "with -d" : "without -d");
    const Outcome run = run_program(
        QV_HOOK_SPOILED_EXE, debug ? std::vector<std::string>{"-b", "-d"} : std::vector<std::string>{"-b"},
        folder);
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("hook slot spoiled_hooks.never_filled is empty\n"), std::string::npos)
        << run.err;
    /* Only that slot. */
    EXPECT_EQ(run.err.find(" is empty"), run.err.rfind(" is empty")) << run.err;
  }
}

TEST_F(HookRegistry, ADownwardFillIsNamed)
{
  const Outcome run = run_program(QV_HOOK_SPOILED_EXE, {"-b", "-d"}, folder);
  const SlotReport report = parse_report(run.out);
  ASSERT_TRUE(report.complete) << run.out;
  const struct {
    const char *name;
    const char *line;
  } rows[] = {
      {"from the table's own module",
       "hook slot spoiled_hooks.filled_from_its_own_module of source/creator is filled from "
       "source/creator with a function of source/creator, at or below it\n"},
      /* The installer lies above the table: only the function's module gives it away. */
      {"from above with a function of the table's module",
       "hook slot spoiled_low_hooks.compare of source/quorvix/qvilib is filled from "
       "source/creator with a function of source/quorvix/qvilib, at or below it\n"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_NE(joined(report.downward).find(row.line), std::string::npos) << run.out;
  }
}

/* A program copied away from its link map still reports, judging installers only, and says
 * why. */
TEST_F(HookRegistry, AMissingLinkMapIsNamed)
{
  const fs::path program = folder / "quorvix_hook_spoiled";
  fs::copy_file(QV_HOOK_SPOILED_EXE, program);
  const Outcome run = run_program(program.string(), {"-b", "-d"}, folder);
  EXPECT_NE(run.err.find(program.string() +
                         ".map: cannot read the link map: No such file or directory\n"),
            std::string::npos)
      << run.err;
  const SlotReport report = parse_report(run.out);
  ASSERT_TRUE(report.complete) << run.out;
  EXPECT_NE(joined(report.downward)
                .find("hook slot spoiled_hooks.filled_from_its_own_module of source/creator is "
                      "filled from source/creator, at or below it\n"),
            std::string::npos)
      << run.out;
}

TEST_F(HookRegistry, WindowedStartUpFillsEverySlotThatDoesNotWait)
{
  QV_XVFB_REQUIRE();
  /* The window-system layer and the interface toolkit start only here, so their slots count
   * too. QV_test_program_start takes a document as its one argument: "-d" stands in for it. */
  int pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(), "-d");
  ASSERT_GT(pid, 0);
  SlotReport report;
  std::string output;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       !report.complete && std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
    std::ifstream file(folder / "out.txt");
    output.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    report = parse_report(output);
  }
  QV_test_program_stop(&pid);
  ASSERT_TRUE(report.complete) << output;
  EXPECT_TRUE(report.problems.empty()) << joined(report.problems);
  expect_nothing_waiting(report);
  /* The slots only the window fills are judged here alone. */
  EXPECT_TRUE(report.downward.empty()) << report.downward.size()
                                       << " fills at or below the table's module:\n"
                                       << joined(report.downward);
}
