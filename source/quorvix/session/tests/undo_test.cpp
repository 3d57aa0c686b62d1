/* The global undo stack: what a push keeps and drops (redo steps, the step count, the memory
 * budget), that every kept step reads back as the whole document it stored while the running
 * interface stays, stepping by name, and the recovery document with its safe form. */

#include "session_fixture.h"

#include "qv_test_fsync.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace qke_sessiontest;

namespace
{

// A test sets the undo preferences with enable_undo before it pushes, since QKE_undo_push returns
// at once without USER_GLOBALUNDO or with zero undosteps.
struct Undo : SessionFixture {
  /* Pushes step i of a sequence: the document holds r = i / 10 and the text "state i". */
  void push_state(int i, const std::string &name)
  {
    // The change comes before the push, because a step stores the state after the named action.
    // Step 3 thus holds r = 0.3 and "state 3". make_document must have run first, as the change
    // goes through the material and text it added.
    change_document(0.1f * float(i), "state " + std::to_string(i));
    QKE_undo_push(C, name.c_str());
  }

  void expect_state(int i) { expect_document(0.1f * float(i), "state " + std::to_string(i)); }
};

// Opened as binary so no byte is translated; a file that cannot be opened gives an empty string.
std::string file_bytes(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Joins the chunks in list order into the byte stream they make up. Lengths come from each chunk's
// size and not from a terminator, since a document's bytes can contain zeros.
std::string memfile_bytes(const MemFile &mf)
{
  std::string out;
  for (const MemFileChunk *c = static_cast<const MemFileChunk *>(mf.chunks.first); c; c = c->next) {
    out.append(c->buffer, size_t(c->size));
  }
  return out;
}

} // namespace

// The limit is applied when the new step is already on the stack but not yet written. Push 4
// counts back 4, 3, 2 and merges Step 1 into Step 2; push 5 likewise merges Step 2 into Step 3.
// Reading Step 3 whole at the end shows that the merge kept the buffers it shared with the removed
// steps.
TEST_F(Undo, ThreeStepsAfterFivePushesKeepTheLastThreeEachWhole)
{
  enable_undo(3);
  make_document(0.0f, "");
  for (int i = 1; i <= 5; i++) {
    push_state(i, "Step " + std::to_string(i));
  }
  EXPECT_EQ(stack_names(), (std::vector<std::string>{"Step 3", "Step 4", "Step 5"}));
  ASSERT_NE(QKE_undo_current(), nullptr);
  EXPECT_STREQ(QKE_undo_current()->name, "Step 5");

  /* Down to the oldest kept step, each one the whole document it stored. */
  EXPECT_EQ(QKE_undo_step(C, 1), 1);
  expect_state(4);
  EXPECT_EQ(QKE_undo_step(C, 1), 1);
  expect_state(3);
  /* The oldest: undo does nothing. */
  EXPECT_EQ(QKE_undo_step(C, 1), 0);
  // Step 3 has no previous step, so the call returns before it reads anything and the document
  // stays as it was.
  expect_state(3);
  EXPECT_STREQ(QKE_undo_current()->name, "Step 3");

  /* And up again; the newest: redo does nothing. */
  EXPECT_EQ(QKE_undo_step(C, -1), 1);
  expect_state(4);
  // Any step value other than 0 and 1 moves one step forward, whatever its size: 2 goes from Step
  // 4 to Step 5, just as -1 would.
  EXPECT_EQ(QKE_undo_step(C, 2), 1);
  expect_state(5);
  EXPECT_EQ(QKE_undo_step(C, -1), 0);
  expect_state(5);

  /* Step 0 reads the current step again, undoing a change not pushed. */
  change_document(9.0f, "unsaved");
  EXPECT_EQ(QKE_undo_step(C, 0), 1);
  expect_state(5);
  /* Stepping never changes the stack. */
  EXPECT_EQ(stack_names(), (std::vector<std::string>{"Step 3", "Step 4", "Step 5"}));
}

// Two undos leave Step 2 current. The next push removes steps from the tail until the last one is
// the current one, so Step 4 and then Step 3 go before "New" is added.
TEST_F(Undo, PushAfterTwoUndosDropsBothRedoSteps)
{
  enable_undo(32);
  make_document(0.0f, "");
  for (int i = 1; i <= 4; i++) {
    push_state(i, "Step " + std::to_string(i));
  }
  ASSERT_EQ(QKE_undo_step(C, 1), 1);
  ASSERT_EQ(QKE_undo_step(C, 1), 1);
  expect_state(2);

  push_state(7, "New");
  EXPECT_EQ(stack_names(), (std::vector<std::string>{"Step 1", "Step 2", "New"}));
  EXPECT_EQ(QKE_undo_step(C, -1), 0);
  EXPECT_EQ(QKE_undo_step(C, 1), 1);
  expect_state(2);
  EXPECT_EQ(QKE_undo_step(C, -1), 1);
  expect_state(7);
}

TEST_F(Undo, StepsReadBackKeepTheRunningInterfaceAndThePath)
{
  enable_undo(8);
  make_document(0.0f, "");
  // Needs the document first, as the screen and the context are pointed at its scene.
  const Interface ui = add_interface();
  std::strcpy(QKE_globals.document_path, "/work/film.quorv");
  QKE_globals.file_flags = QKE_FILE_COMPRESS;
  push_state(1, "One");
  push_state(2, "Two");

  ASSERT_EQ(QKE_undo_step(C, 1), 1);
  expect_state(1);
  EXPECT_EQ(bmain()->window_managers.first, ui.wm);
  EXPECT_EQ(bmain()->screens.first, ui.screen);
  EXPECT_EQ(ui.win->screen, ui.screen);
  EXPECT_EQ(CTX_get_screen(C), ui.screen);
  EXPECT_EQ(CTX_get_window_manager(C), ui.wm);
  // The scene belongs to the document and is read anew, while the screen stays. The screen's
  // pointer and the context must therefore both lead to the scene in the current main.
  EXPECT_EQ(ui.screen->scene, scene());
  EXPECT_EQ(CTX_get_scene(C), scene());
  EXPECT_STREQ(QKE_globals.document_path, "/work/film.quorv");
  // QKE_undo_read_step adds QKE_FILE_NO_UI to the flags while it reads. Equality with the single
  // flag set above shows that the addition was taken back and that the document's own flags did
  // not replace it.
  EXPECT_EQ(QKE_globals.file_flags, QKE_FILE_COMPRESS);
}

// Each row fails one half of the condition at the top of QKE_undo_push. The stack stays empty
// throughout, so the rows need no clearing in between, and with no current step every direction
// returns 0.
TEST_F(Undo, NothingIsStoredWithUndoOffOrNoSteps)
{
  const struct {
    const char *name;
    int uiflag;
    int steps;
  } rows[] = {
      {"global undo off", 0, 32},
      {"no steps", USER_GLOBALUNDO, 0},
  };
  make_document(0.0f, "");
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    QKE_userdef.uiflag = row.uiflag;
    QKE_userdef.undosteps = short(row.steps);
    QKE_undo_push(C, "Ignored");
    QKE_undo_push(C, "Ignored too");
    EXPECT_TRUE(stack_names().empty());
    EXPECT_EQ(QKE_undo_current(), nullptr);
    EXPECT_EQ(QKE_undo_step(C, 1), 0);
    EXPECT_EQ(QKE_undo_step(C, 0), 0);
    EXPECT_EQ(QKE_undo_step(C, -1), 0);
  }
}

TEST_F(Undo, MemoryBudgetKeepsTheNewestSteps)
{
  /* The last push (or every push) stores a text of its own of 1.5 MB: its undo size alone is
   * over a budget of 1 MB. A stack of three or more then keeps its two newest steps, a stack of
   * two only the newest; the earlier pushes change a few bytes and fit. */
  const struct {
    const char *name;
    int pushes;
    bool all_large;
    int budget;
    std::vector<std::string> kept;
  } rows[] = {
      {"two steps, the newest over the budget", 2, false, 1, {"Step 2"}},
      {"three steps, the newest over the budget", 3, false, 1, {"Step 2", "Step 3"}},
      {"five steps, the newest over the budget", 5, false, 1, {"Step 4", "Step 5"}},
      {"every step over the budget", 4, true, 1, {"Step 4"}},
      {"budget large enough", 3, true, 64, {"Step 1", "Step 2", "Step 3"}},
      {"no budget", 3, true, 0, {"Step 1", "Step 2", "Step 3"}},
  };
  // 1536 * 1024 is 1572864 bytes, above the 1048576 of a 1 MB budget and far below 64 MB.
  const size_t large = 1536 * 1024;
  make_document(0.0f, "");
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // Steps left from the row before would count towards the budget and show up among the names.
    QKE_undo_clear();
    enable_undo(32, row.budget);
    for (int i = 1; i <= row.pushes; i++) {
      // With every push large, the limit acts after each one. Push 2 finds two steps and keeps
      // only Step 2, push 3 finds Step 2 and Step 3 and keeps only Step 3, and push 4 leaves Step
      // 4 alone. The stack never reaches the three steps from which two are kept.
      const bool is_large = row.all_large || i == row.pushes;
      // The letter changes with i, so a large text never equals the one stored before it and its
      // bytes count in full in the step's undo size.
      change_document(float(i), is_large ? std::string(large, char('a' + i)) : "small");
      QKE_undo_push(C, ("Step " + std::to_string(i)).c_str());
    }
    EXPECT_EQ(stack_names(), row.kept);
    EXPECT_STREQ(QKE_undo_current()->name, row.kept.back().c_str());
    const UndoElem *newest = static_cast<const UndoElem *>(QKE_undo_stack()->last);
    EXPECT_GT(newest->undo_size, large);
  }
  /* The oldest kept step still reads back whole after the merges. */
  while (QKE_undo_step(C, 1)) {
  }
  // The stack is that of the last row, which keeps all three steps, so the loop ends at Step 1: r
  // = 1 and a text of 'a' + 1, which is 'b'.
  expect_document(1.0f, std::string(large, 'b'));
}

// The search runs from the newest step backwards, so "Move" finds step 4 and not step 2. The step
// before the match becomes current, which is the state before that action: "Scale", state 3.
TEST_F(Undo, StepToNameGoesBeforeTheNewerOccurrence)
{
  enable_undo(32);
  make_document(0.0f, "");
  push_state(1, "Add");
  push_state(2, "Move");
  push_state(3, "Scale");
  push_state(4, "Move");
  push_state(5, "Delete");

  EXPECT_EQ(QKE_undo_step_to_name(C, "Move"), 1);
  EXPECT_STREQ(QKE_undo_current()->name, "Scale");
  expect_state(3);
  /* The oldest step has no step before it; an unknown name is no step. */
  EXPECT_EQ(QKE_undo_step_to_name(C, "Add"), 0);
  EXPECT_EQ(QKE_undo_step_to_name(C, "Rotate"), 0);
  EXPECT_EQ(QKE_undo_step_to_name(C, nullptr), 0);
  EXPECT_STREQ(QKE_undo_current()->name, "Scale");
}

// Undo prints the step it leaves, before reading; redo prints the step it reaches, after reading.
// Both lines therefore name "Second", and what the reader prints falls between them.
TEST_F(Undo, DebugModeNamesEachStep)
{
  enable_undo(32);
  make_document(0.0f, "");
  push_state(1, "First");
  push_state(2, "Second");
  QKE_globals.flags |= QKE_GFLAG_DEBUG;
  testing::internal::CaptureStdout();
  QKE_undo_step(C, 1);
  QKE_undo_step(C, -1);
  /* The reader prints more in debug mode: the step names open and close the output. */
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed.rfind("undo Second\n", 0), 0u) << printed;
  const std::string redo = "redo Second\n";
  // Without this check a shorter output would make the unsigned subtraction below wrap around, and
  // substr would throw.
  ASSERT_GE(printed.size(), redo.size());
  EXPECT_EQ(printed.substr(printed.size() - redo.size()), redo) << printed;
}

// The bounded copy keeps room for the terminating zero, and a null name is stored as an empty one.
// The document does not change between the pushes, yet each makes a step.
TEST_F(Undo, NamesAreCutTo63Characters)
{
  enable_undo(32);
  make_document(0.0f, "");
  const std::string long_name(100, 'n');
  QKE_undo_push(C, long_name.c_str());
  QKE_undo_push(C, nullptr);
  EXPECT_EQ(stack_names(), (std::vector<std::string>{std::string(63, 'n'), ""}));
}

TEST_F(Undo, ClearLeavesNoStep)
{
  enable_undo(32);
  make_document(0.0f, "");
  push_state(1, "One");
  push_state(2, "Two");
  QKE_undo_clear();
  EXPECT_TRUE(stack_names().empty());
  EXPECT_EQ(QKE_undo_current(), nullptr);
  EXPECT_EQ(QKE_undo_step(C, 1), 0);
}

/* ---------------------------------------------------------------------- */
/* Recovery document                                                       */

struct Recovery : Undo {
  // Ends in a slash, so tests that put a link or a file in its place cut the last character off
  // first.
  std::string folder;

  void SetUp() override
  {
    Undo::SetUp();
    // Moves the recovery folder into the test's own temporary folder, so a user's real recovery
    // document is not touched. TearDown of the fixture takes the preference back.
    ASSERT_TRUE(QVI_sysdirs_set_temp_preference(tmp.path.c_str()));
    folder = (tmp / ("quorvix-" + std::to_string(geteuid()))) + "/";
    enable_undo(32);
    make_document(0.0f, "");
  }

  std::string quit_path() const { return folder + QKE_UNDO_QUIT_FILE; }
};

TEST_F(Recovery, CurrentStepIsWrittenPrivatelyAndReadsBack)
{
  push_state(1, "One");
  push_state(2, "Two");
  // Makes the current step differ from the newest, so the checks below can tell which one was
  // written.
  ASSERT_EQ(QKE_undo_step(C, 1), 1);

  testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_undo_save_quit(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Saved session recovery to " + quit_path() + "\n");

  struct stat st;
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // lstat does not follow a link at the end of the path, so a link to a regular file would fail
  // the check below.
  ASSERT_EQ(lstat(quit_path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  /* The current step, not the newest, and nothing else is left in the folder. */
  EXPECT_EQ(file_bytes(quit_path()), memfile_bytes(QKE_undo_current()->memfile));
  // A count of one also shows that no temporary file stayed behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            1);

  ReportList reports;
  QKE_report_list_init(&reports, RPT_STORE);
  QuorvFileData *bfd = QVO_read_document_file(quit_path().c_str(), &reports);
  ASSERT_NE(bfd, nullptr);
  const Material *ma = static_cast<const Material *>(bfd->main->materials.first);
  ASSERT_NE(ma, nullptr);
  // 0.1 is the red of step "One"; step "Two" would give 0.2.
  EXPECT_FLOAT_EQ(ma->r, 0.1f);
  QVO_free_document_data(bfd);
  QKE_report_list_clear(&reports);
}

TEST_F(Recovery, FolderIsSyncedAfterTheRename)
{
  push_state(1, "One");
  push_state(2, "Two");
  qv_test::syncs().clear();
  // The probe notes at sync time whether the document already has its final name. A rename is only
  // sure to last once its folder is synced, so a sync before it would not cover the new name.
  qv_test::sync_probe() = [this] {
    return std::string(std::filesystem::exists(quit_path()) ? "renamed" : "not renamed");
  };
  testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_undo_save_quit(), 1);
  testing::internal::GetCapturedStdout();
  // The probe captures this test object and must not outlive it.
  qv_test::sync_probe() = nullptr;
  ASSERT_EQ(qv_test::folder_syncs().size(), 1u);
  EXPECT_EQ(qv_test::folder_syncs()[0].path + "/",
            std::filesystem::canonical(folder).string() + "/");
  EXPECT_EQ(qv_test::folder_syncs()[0].probe, "renamed");
}

TEST_F(Recovery, NotWrittenWithoutUndoOrWithASingleStep)
{
  testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_undo_save_quit(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "No undo buffer to save recovery file\n");

  push_state(1, "Only");
  testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_undo_save_quit(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(std::filesystem::exists(quit_path()));

  push_state(2, "Second");
  // Turning the preference off leaves both steps on the stack, so the refusal here comes from the
  // preference and not from the step count.
  QKE_userdef.uiflag &= ~USER_GLOBALUNDO;
  EXPECT_EQ(QKE_undo_save_quit(), 0);
  EXPECT_FALSE(std::filesystem::exists(quit_path()));
}

TEST_F(Recovery, ALinkedFolderIsRefused)
{
  push_state(1, "One");
  push_state(2, "Two");
  TempDir elsewhere;
  ASSERT_EQ(symlink(elsewhere.path.c_str(), folder.substr(0, folder.size() - 1).c_str()), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_undo_save_quit(), 0);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("cannot be used"), std::string::npos) << printed;
  // Shows that nothing was written through the link.
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path));
}

TEST_F(Recovery, ALinkInPlaceOfTheDocumentIsReplacedNotFollowed)
{
  push_state(1, "One");
  push_state(2, "Two");
  char made[240];
  // Creates the folder ahead of the save, as the link below needs a folder to stand in.
  ASSERT_TRUE(QKE_undo_recovery_folder(made));
  EXPECT_EQ(std::string(made), folder);
  const std::string victim = tmp / "victim.txt";
  std::ofstream(victim) << "keep me";
  ASSERT_EQ(symlink(victim.c_str(), quit_path().c_str()), 0);

  testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_undo_save_quit(), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(file_bytes(victim), "keep me");
  struct stat st;
  // stat would follow a link left in place and report the victim, itself a regular file.
  ASSERT_EQ(lstat(quit_path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(Recovery, AnOpenFolderIsClosedAndAForeignOneRefused)
{
  push_state(1, "One");
  push_state(2, "Two");
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  // mkdir's mode is reduced by the umask, so chmod is needed to really open the folder to
  // everyone.
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_undo_save_quit(), 1);
  testing::internal::GetCapturedStdout();
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  /* A folder of another user: only the superuser can make one to test with. */
  if (chown(folder.c_str(), geteuid() + 1, getegid()) != 0) {
    GTEST_SKIP() << "cannot give the folder to another user";
  }
  // Removes the document of the first save, so its absence at the end proves that the second save
  // wrote none.
  std::filesystem::remove(quit_path());
  testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_undo_save_quit(), 0);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("is not a folder of user"), std::string::npos) << printed;
  EXPECT_FALSE(std::filesystem::exists(quit_path()));
}

// The file takes the folder's name without the slash, so the folder can be neither used nor
// created.
TEST_F(Recovery, AFileInPlaceOfTheFolderIsRefused)
{
  push_state(1, "One");
  push_state(2, "Two");
  std::ofstream(folder.substr(0, folder.size() - 1)) << "not a folder";
  testing::internal::CaptureStdout();
  EXPECT_EQ(QKE_undo_save_quit(), 0);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("cannot be used"), std::string::npos) << printed;
}
