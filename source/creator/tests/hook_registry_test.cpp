/* The registry of hook slots after the program's real start-up: in background and with a window
 * on a private X server, `quorvix -d` lists what start-up left empty. Every slot must be filled
 * unless it is marked as waiting for a subsystem not built yet (and a filled one must not be so
 * marked), and no install may have been refused over another module's function. */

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
  std::map<std::string, std::vector<std::string>> waiting; /* by subsystem */
  bool complete = false;
};

SlotReport parse_report(const std::string &output)
{
  SlotReport report;
  std::istringstream lines(output);
  std::string line, subsystem;
  const std::string empty_mark = " is empty (", stale_mark = " but still marked waiting",
                    refused_mark = "install refused",
                    group_mark = "hook slots waiting for subsystem ";
  while (std::getline(lines, line)) {
    if (line.find(empty_mark) != std::string::npos ||
        line.find(stale_mark) != std::string::npos ||
        line.find(refused_mark) != std::string::npos) {
      report.problems.push_back(line);
    }
    else if (line.starts_with(group_mark)) {
      subsystem = line.substr(group_mark.size(), line.size() - group_mark.size() - 1);
    }
    else if (line.starts_with("  ") && !subsystem.empty()) {
      report.waiting[subsystem].push_back(line.substr(2));
    }
    else if (line.starts_with("hook slots: ") && line.ends_with(" waiting for later subsystems")) {
      report.complete = true;
      subsystem.clear();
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

/* Each waiting slot names the subsystem by number and the module folder that will fill it. */
void expect_waiting_well_formed(const SlotReport &report)
{
  EXPECT_FALSE(report.waiting.empty());
  for (const auto &[subsystem, slots] : report.waiting) {
    EXPECT_TRUE(!subsystem.empty() && std::isdigit(static_cast<unsigned char>(subsystem[0])))
        << subsystem;
    for (const std::string &slot : slots) {
      EXPECT_TRUE(slot.find(" (source/") != std::string::npos ||
                  slot.find(" (release/") != std::string::npos ||
                  slot.find(" (intern/") != std::string::npos)
          << slot;
    }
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
  expect_waiting_well_formed(report);
  EXPECT_EQ(run.err.find("install refused"), std::string::npos) << run.err;
  /* The game logic is built: nothing waits for it any more. */
  EXPECT_EQ(report.waiting.count("36 game logic"), 0u);

  /* Without -d nothing of it is printed. */
  const Outcome quiet = run_quorvix({"-b"}, folder);
  EXPECT_EQ(quiet.out.find("hook slot"), std::string::npos) << quiet.out;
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
  expect_waiting_well_formed(report);
}
