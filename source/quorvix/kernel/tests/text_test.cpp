/* Text data blocks: creation, files, copies, freeing, unlinking, lines, extraction and the
 * character tests. */

#include "QKE_text.h"

#include "text_fixture.h"

#include "QKE_global.h"
#include "QKE_report.h"

#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"

#include "MEM_guardedalloc.h"
#include "qv_test_wait.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace
{

namespace fs = std::filesystem;

// Gives a test its own temporary folder on disk, on top of the fresh main database. Every file or
// pipe a test makes goes below dir, so nothing has to be deleted one by one.
struct TextFileFixture : TextFixture {
  std::string dir;

  void SetUp() override
  {
    TextFixture::SetUp();
    char pattern[] = "/tmp/qke_text_XXXXXX";
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable array
    // and not a pointer to a literal. It returns null when the folder cannot be made.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }

  void TearDown() override
  {
    // Removes the whole tree, including subfolders and pipes, before the base class tears down the
    // database.
    fs::remove_all(dir);
    TextFixture::TearDown();
  }

  // Writes content below dir, making parent folders as needed, and returns the full path. Calling
  // it again with the same name replaces the old content, which the reload tests use to change a
  // file behind a loaded text.
  std::string write_file(const std::string &name, const std::string &content)
  {
    const std::string path = dir + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    // Binary mode writes carriage returns and zero bytes unchanged. The stream is a temporary, so
    // it is flushed and closed at the end of this statement and a load right after it sees the
    // complete file.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
};

TEST_F(TextFixture, AddEmptyHasOneLineAndFreshHistory)
{
  Text *text = QKE_text_add_empty("Notes");
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text->id.name, "TXNotes");
  EXPECT_EQ(text->id.us, 1);
  EXPECT_EQ(text->name, nullptr);
  EXPECT_EQ(text->flags, TXT_ISDIRTY | TXT_ISMEM | TXT_TABSTOSPACES);
  EXPECT_EQ(lines_of(text), std::vector<std::string>{""});
  EXPECT_EQ(text->nlines, 1);
  EXPECT_EQ(ends_of(text), "(0,0)(0,0)");
  // A position of -1 means an empty history: the closing zero sits at undo_pos + 1, here index 0.
  EXPECT_EQ(text->undo_pos, -1);
  EXPECT_EQ(text->undo_len, QKE_TEXT_UNDO_INITIAL_SIZE);
  EXPECT_EQ(text->undo_buf[0], 0);

  // The preference is read when a text is created, so setting it between the two calls shows both
  // outcomes. The second block also asks for a name already in use and gets a numbered suffix.
  QKE_userdef.flag |= 0x2000000; /* tabs typed as tabs */
  Text *tabs = QKE_text_add_empty("Notes");
  ASSERT_NE(tabs, nullptr);
  EXPECT_STREQ(tabs->id.name, "TXNotes.001");
  EXPECT_EQ(tabs->flags, TXT_ISDIRTY | TXT_ISMEM);
}

TEST_F(TextFixture, AddEmptyWithoutMainGivesNull)
{
  QKE_main_destroy(QKE_globals.main);
  // Clearing the global matters as much as destroying the database: otherwise the calls below
  // would work on a dangling pointer instead of finding no database.
  QKE_globals.main = nullptr;
  EXPECT_EQ(QKE_text_add_empty("Text"), nullptr);
  EXPECT_EQ(QKE_text_load("/etc/hostname", nullptr), nullptr);
}

TEST_F(TextFileFixture, LoadSplitsAndCleansLines)
{
  struct Case {
    const char *name;
    std::string content;
    std::vector<std::string> lines;
  };
  // Only line feeds split. Bytes after the last one form a line if there are any, and a file that
  // yields no line gets one empty line. So "a\n\n\nb\n" gives a, two empty lines and b, with
  // nothing for the empty rest. Of the control bytes below 32 tried here, 0x01 and 0x1f are
  // dropped and the tab stays; 0x7f is kept as well.
  const Case cases[] = {
      {"carriage returns stay for saving back", "a\r\nb\rc", {"a\r", "b\rc"}},
      {"final newline makes no empty line", "a\n", {"a"}},
      {"empty file is one empty line", "", {""}},
      {"lone newline is one empty line", "\n", {""}},
      {"blank lines in between stay", "a\n\n\nb\n", {"a", "", "", "b"}},
      {"bytes after the last newline", "a\nb", {"a", "b"}},
      {"control bytes go, tab stays", "x\x01\ty\x1f\x7f", {"x\ty\x7f"}},
      {"bytes above 127 stay", "caf\xc3\xa9", {"caf\xc3\xa9"}},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    const std::string path = write_file("case.txt", row.content);
    Text *text = QKE_text_load(path.c_str(), nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(lines_of(text), row.lines);
    EXPECT_EQ(text->nlines, int(row.lines.size()));
    EXPECT_EQ(ends_of(text), "(0,0)(0,0)");
    EXPECT_EQ(text->undo_pos, -1);
    // Frees the block so that each row starts with an empty text list and the next load does not
    // meet a name already taken.
    QKE_id_free_from_list(list(ID_TX), &text->id);
  }
}

TEST_F(TextFileFixture, LoadRemembersAFinalLineFeedAndRefusesZeroBytes)
{
  // "a\n" and "a" load as the same single line, so the flag is the only record of whether the file
  // ended with a line feed.
  for (auto [content, final_newline] : {std::pair{"a\n", true}, std::pair{"a", false},
                                        std::pair{"a\n\n", true}, std::pair{"", false}}) {
    SCOPED_TRACE(content);
    const std::string path = write_file("case.txt", content);
    Text *text = QKE_text_load(path.c_str(), nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(bool(text->flags & TXT_FINAL_NEWLINE), final_newline);
    QKE_id_free_from_list(list(ID_TX), &text->id);
  }

  // The explicit length of 4 is needed because building the string from a plain literal would stop
  // at the zero byte and write only "a".
  const std::string path = write_file("binary.txt", std::string("a\0b\n", 4));
  ReportList reports;
  QKE_report_list_init(&reports, RPT_STORE);
  EXPECT_EQ(QKE_text_load_reported(path.c_str(), nullptr, &reports), nullptr);
  // This holds only because the loop above freed each block it loaded; what is checked is that a
  // refused load adds none.
  EXPECT_EQ(list(ID_TX)->first, nullptr) << "no block is left behind";
  auto *report = static_cast<Report *>(reports.list.first);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->type, RPT_ERROR);
  EXPECT_NE(std::string(report->message).find("binary.txt"), std::string::npos) << report->message;
  QKE_report_list_clear(&reports);
}

TEST_F(TextFileFixture, LoadNamesTheBlockAndKeepsThePathAsGiven)
{
  const std::string path = write_file("sub/script.py", "print(1)\n");
  const std::string document = dir + "/scene.quorv";
  // The leading "//" stands for the folder of the document passed as base, so the path resolves to
  // dir/sub/script.py. The document itself is not written to disk, as only its path is used.
  Text *text = QKE_text_load("//sub/script.py", document.c_str());
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text->id.name, "TXscript.py");
  ASSERT_NE(text->name, nullptr);
  // The stored path keeps its "//" form rather than the resolved one, so it can be resolved again
  // later against the document's folder.
  EXPECT_STREQ(text->name, "//sub/script.py");
  EXPECT_EQ(text->flags, TXT_TABSTOSPACES | TXT_FINAL_NEWLINE)
      << "a loaded text is neither changed nor in memory";
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The time is compared in whole seconds, since st_mtime carries no fraction.
  EXPECT_EQ(text->mtime, double(st.st_mtime));

  QKE_userdef.flag |= 0x2000000;
  Text *tabs = QKE_text_load(path.c_str(), nullptr);
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->flags, TXT_FINAL_NEWLINE);
}

/* Each failure names the file and says why; a pipe or device is refused without waiting for a
 * writer or reading an endless stream. */
TEST_F(TextFileFixture, LoadFailuresGiveNullAndSayWhy)
{
  struct Case {
    const char *name;
    std::string path;
    const char *relbase;
    const char *reason;
  };
  const std::string document = dir + "/doc.quorv";
  const std::string pipe = dir + "/pipe.txt";
  // Opening a pipe for reading normally blocks until some process opens it for writing, and here
  // none does. The loader must therefore find out the file type without such a blocking open.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // The reasons are the system's own error texts, except "not a regular file" for the pipe and the
  // device. A single name of 300 bytes exceeds the usual limit of 255, while 5000 bytes also
  // exceeds the 4096 that Linux allows for a whole path.
  const Case cases[] = {
      {"missing file", dir + "/missing.txt", nullptr, "No such file or directory"},
      {"folder", dir, nullptr, "Is a directory"},
      {"relative path with a base where it is missing", "//missing.txt", document.c_str(),
       "No such file or directory"},
      {"pipe nobody writes to", pipe, nullptr, "not a regular file"},
      {"endless device", "/dev/zero", nullptr, "not a regular file"},
      {"path longer than a path may be", dir + "/" + std::string(300, 'x'), nullptr,
       "File name too long"},
      {"path longer than the name buffer", dir + "/" + std::string(5000, 'x'), nullptr,
       "File name too long"},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    ReportList reports;
    QKE_report_list_init(&reports, RPT_STORE);
    Text *text = nullptr;
    // The load runs inside the waiting helper because a blocking open would otherwise hang the
    // whole test run. Its result comes back through the captured reference.
    EXPECT_TRUE(QV_returns_without_pipe_writer(pipe, [&] {
      text = QKE_text_load_reported(row.path.c_str(), row.relbase, &reports);
    }));
    EXPECT_EQ(text, nullptr);
    auto *report = static_cast<Report *>(reports.list.first);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->type, RPT_ERROR);
    // The message quotes the path as the caller gave it, so the relative row expects
    // "//missing.txt" and not the resolved location.
    EXPECT_EQ(std::string(report->message), "Cannot open \"" + row.path + "\": " + row.reason);
    QKE_report_list_clear(&reports);
  }
  EXPECT_EQ(list(ID_TX)->first, nullptr) << "no block is left behind";
}

TEST_F(TextFileFixture, ReloadReplacesLinesKeepsMarkersAndStartsAFreshHistory)
{
  const std::string path = write_file("notes.txt", "one\ntwo\n");
  Text *text = QKE_text_load(path.c_str(), nullptr);
  ASSERT_NE(text, nullptr);
  add_marker(text, 1, 0, 2);
  set_cursor(text, 1, 3);
  // Typing puts an entry in the history. Without it the later check for position -1 would pass
  // even if reloading left the history alone.
  QKE_text_add_char(text, 'x');
  ASSERT_GE(text->undo_pos, 0);

  // The new content differs in line count, line endings and final line feed, so lines, nlines and
  // the flag must all be taken afresh.
  write_file("notes.txt", "alpha\r\nbeta\ngamma");
  EXPECT_EQ(QKE_text_reload(text), 1);
  EXPECT_EQ(lines_of(text), (std::vector<std::string>{"alpha\r", "beta", "gamma"}));
  EXPECT_EQ(text->nlines, 3);
  EXPECT_FALSE(text->flags & TXT_FINAL_NEWLINE) << "the new content ends without a line feed";
  EXPECT_EQ(ends_of(text), "(0,0)(0,0)");
  EXPECT_EQ(text->undo_pos, -1);
  EXPECT_EQ(markers_of(text), std::vector<std::string>{"1:0-2"});

  write_file("notes.txt", std::string("zero\0byte\n", 10));
  EXPECT_EQ(QKE_text_reload(text), 0) << "a file holding a zero byte is no text";
  fs::remove(path);
  EXPECT_EQ(QKE_text_reload(text), 0);
  // Checked after both refusals: a failed reload returns 0 and leaves the lines of the last
  // successful one in place.
  EXPECT_EQ(lines_of(text), (std::vector<std::string>{"alpha\r", "beta", "gamma"}));
}

TEST_F(TextFileFixture, ReloadResolvesAgainstTheDocumentAndNeedsAName)
{
  write_file("doc_dir/rel.txt", "from the document folder");
  // Reloading takes no base path, so "//" is resolved against this global. With the document in
  // doc_dir, "//rel.txt" leads to doc_dir/rel.txt.
  std::snprintf(QKE_globals.document_path, sizeof(QKE_globals.document_path), "%s",
                (dir + "/doc_dir/scene.quorv").c_str());
  Text *text = make_text({"old"});
  EXPECT_EQ(QKE_text_reload(text), 0) << "an in-memory text has no file";
  // sizeof of the literal counts the closing zero, which makes 10 bytes for the 9 characters of
  // the path.
  text->name = static_cast<char *>(MEM_alloc_block(sizeof("//rel.txt"), "text_name"));
  std::memcpy(text->name, "//rel.txt", sizeof("//rel.txt"));
  EXPECT_EQ(QKE_text_reload(text), 1);
  EXPECT_EQ(lines_of(text), std::vector<std::string>{"from the document folder"});
}

TEST_F(TextFixture, CopyOwnsEverythingItHolds)
{
  Text *text = make_text({"first", "second"}, TXT_TABSTOSPACES);
  text->name = static_cast<char *>(MEM_alloc_block(sizeof("a.txt"), "text_name"));
  std::memcpy(text->name, "a.txt", sizeof("a.txt"));
  // The count deliberately disagrees with the two lines present, which shows that copying takes
  // the field over and does not recount.
  text->nlines = 7;
  add_marker(text, 0, 1, 2);
  set_ends(text, 1, 2, 1, 4);
  // Typing replaces the selection: columns 2 to 4 of "second" hold "co", so the line becomes
  // "seznd". It also gives the source a history that the copy must not inherit.
  QKE_text_add_char(text, 'z');

  Text *copy = QKE_text_copy(text);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->id.name, "TXText.001");
  EXPECT_EQ(copy->id.us, 1);
  EXPECT_EQ(lines_of(copy), lines_of(text));
  EXPECT_NE(copy->lines.first, text->lines.first);
  EXPECT_NE(static_cast<TextLine *>(copy->lines.first)->line,
            static_cast<TextLine *>(text->lines.first)->line);
  ASSERT_NE(copy->name, nullptr);
  EXPECT_NE(copy->name, text->name);
  EXPECT_STREQ(copy->name, "a.txt");
  EXPECT_EQ(copy->flags, TXT_TABSTOSPACES | TXT_ISDIRTY);
  EXPECT_EQ(copy->nlines, 7);
  EXPECT_EQ(ends_of(copy), "(0,0)(0,0)");
  EXPECT_EQ(copy->markers.first, nullptr);
  EXPECT_NE(copy->undo_buf, text->undo_buf);
  EXPECT_EQ(copy->undo_pos, -1);

  /* Editing the copy leaves the source alone. */
  QKE_text_add_char(copy, 'q');
  EXPECT_EQ(lines_of(text), (std::vector<std::string>{"first", "seznd"}));
  EXPECT_EQ(lines_of(copy), (std::vector<std::string>{"qfirst", "seznd"}));

  // The generic copy picks the text routine by the block's type. It returns 1 on success and hands
  // the new block back through the pointer.
  ID *dispatched = nullptr;
  EXPECT_EQ(QKE_id_copy(&text->id, &dispatched, 0), 1);
  ASSERT_NE(dispatched, nullptr);
  EXPECT_EQ(lines_of(reinterpret_cast<Text *>(dispatched)), lines_of(text));
}

// Kept at file scope because the hook lambda captures nothing and so cannot reach a local vector.
static std::vector<void *> freed_compiled;

TEST_F(TextFixture, CompiledFormIsDroppedOnChangeAndFree)
{
  freed_compiled.clear();
  QKE_text_hooks.compiled_free = [](Text *text) { freed_compiled.push_back(text->compiled); };
  // Two local addresses stand in for compiled forms. They are only compared, so nothing may try to
  // free them.
  int first = 0, second = 0;
  Text *text = make_text({"x"});
  text->compiled = &first;
  text->flags = 0;
  // The edit must call the hook while compiled is still set and clear the field afterwards; in the
  // other order the hook would record null instead of the address of first.
  QKE_text_add_char(text, 'y');
  EXPECT_EQ(text->compiled, nullptr);
  EXPECT_EQ(text->flags & TXT_ISDIRTY, TXT_ISDIRTY);
  text->compiled = &second;
  QKE_id_free_from_list(list(ID_TX), &text->id);
  EXPECT_EQ(freed_compiled, (std::vector<void *>{&first, &second}));
}

static std::vector<std::string> unlink_calls;

TEST_F(TextFixture, UnlinkClearsEveryReference)
{
  unlink_calls.clear();
  Text *text = make_text({"print()"});
  // With a count of 5, the expected 0 afterwards shows that unlinking resets the count instead of
  // taking off one user per reference found.
  text->id.us = 5;
  /* The first scene is the one a tag flushes without windows. */
  Scene *scene = QKE_scene_add("A");
  Scene *other = QKE_scene_add("B");
  scene->gm.dome.warptext = text;
  // A second text held by the other scene shows that only pointers to the unlinked text are
  // cleared.
  Text *kept = make_text({"keep"});
  other->gm.dome.warptext = kept;

  Object *constrained = add_object("Constrained");
  Object *plain = add_object("Plain");
  Object *armature = add_object("Rig", OB_ARMATURE);
  for (Object *ob : {constrained, plain, armature}) {
    append_base(scene, ob);
  }
  // The sort must print nothing, and capturing the output lets the test check that. It prepares
  // the scene's dependency order before unlinking tags objects for an update.
  testing::internal::CaptureStdout();
  DAG_sort_scene_bases(scene);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  armature->pose = reinterpret_cast<bPose *>(&unlink_calls); /* only passed to the hook */

  QKE_text_hooks.controllers_clear_text = [](Object *ob, Text *) {
    unlink_calls.push_back(std::string("controllers ") + (ob->id.name + 2));
  };
  QKE_text_hooks.constraints_clear_text = [](ListBase *constraints, Text *) {
    // The hook gets only the constraint list, so the owning object is recovered by subtracting
    // that member's offset within Object from the list's address.
    Object *ob = reinterpret_cast<Object *>(reinterpret_cast<char *>(constraints) -
                                            offsetof(Object, constraints));
    unlink_calls.push_back(std::string("constraints ") + (ob->id.name + 2));
    // The return value says whether something was cleared and decides if the object is tagged.
    // Here that is so for Constrained alone; Rig gets its tag from the pose hook instead.
    return std::string(ob->id.name + 2) == "Constrained" ? 1 : 0;
  };
  QKE_text_hooks.pose_constraints_clear_text = [](bPose *, Text *) {
    unlink_calls.push_back("pose");
    return 1;
  };
  QKE_text_hooks.space_clear_text = [](SpaceLink *space, Text *) {
    unlink_calls.push_back("space " + std::to_string(space->spacetype));
  };

  bScreen *screen = reinterpret_cast<bScreen *>(add_bare_block(list(ID_SR), ID_SR, "Screen"));
  ScrArea *area = MEM_calloc_struct<ScrArea>("test area");
  QVI_list_push_back(&screen->areabase, area);
  SpaceLink *view = MEM_calloc_struct<SpaceLink>("test space");
  // Of the two spaces in the area only the text editor may reach the hook, so the expected calls
  // hold a single space entry.
  view->spacetype = SPACE_VIEW3D;
  SpaceLink *editor = MEM_calloc_struct<SpaceLink>("test space");
  editor->spacetype = SPACE_TEXT;
  QVI_list_push_back(&area->spacedata, view);
  QVI_list_push_back(&area->spacedata, editor);
  // Setting up may have left update flags behind. Clearing them means that those found later come
  // from the unlinking.
  for (Object *ob : {constrained, plain, armature}) {
    ob->recalc = 0;
  }

  QKE_text_unlink(bmain(), text);
  EXPECT_EQ(scene->gm.dome.warptext, nullptr);
  EXPECT_EQ(other->gm.dome.warptext, kept);
  EXPECT_EQ(text->id.us, 0);
  // For each object the order is controllers, constraints and then the pose, which is skipped when
  // the pointer is null. Spaces follow after all objects.
  EXPECT_EQ(unlink_calls,
            (std::vector<std::string>{"controllers Constrained", "constraints Constrained",
                                      "controllers Plain", "constraints Plain", "controllers Rig",
                                      "constraints Rig", "pose", "space 9"}));
  EXPECT_EQ(constrained->recalc & OB_RECALC_DATA, OB_RECALC_DATA);
  EXPECT_EQ(plain->recalc & OB_RECALC_DATA, 0);
  EXPECT_EQ(armature->recalc & OB_RECALC_DATA, OB_RECALC_DATA);

  // The pose pointer leads to a static vector, so it must be cleared before the fixture frees the
  // object and what it owns.
  armature->pose = nullptr;
  // The spaces go first because their list head lives in the area, and freeing the areas first
  // would lose it.
  QVI_list_free_links(&area->spacedata);
  QVI_list_free_links(&screen->areabase);
}

TEST_F(TextFixture, UnlinkWithoutHooksClearsWhatTheKernelHolds)
{
  Text *text = make_text({""});
  Scene *scene = QKE_scene_add("Scene");
  scene->gm.dome.warptext = text;
  scene->r.dometext = text;
  // An object in the database makes the unlinking visit it with the hooks left as they are, so an
  // unset hook has to be skipped.
  add_object("Ob");
  QKE_text_unlink(bmain(), text);
  EXPECT_EQ(scene->gm.dome.warptext, nullptr);
  EXPECT_EQ(scene->r.dometext, nullptr);
  EXPECT_EQ(text->id.us, 0);
  QKE_text_unlink(nullptr, text);
  QKE_text_unlink(bmain(), nullptr);
}

TEST_F(TextFixture, CleanRepairsTheLineListAndEnds)
{
  Text *text = make_text({"a", "b", "c"});
  TextLine *first = line_at(text, 0), *last = line_at(text, 2);

  // Both list ends are moved to the middle line while the links between lines stay whole. Cleaning
  // follows prev and next outwards to find the true ends again.
  text->lines.first = line_at(text, 1);
  text->lines.last = line_at(text, 1);
  text->curl = nullptr;
  text->curc = 5;
  text->sell = last;
  text->selc = 1;
  QKE_text_clean(text);
  EXPECT_EQ(text->lines.first, first);
  EXPECT_EQ(text->lines.last, last);
  EXPECT_EQ(ends_of(text), "(2,0)(2,1)") << "the cursor joins the selection line at column 0";

  // With neither end set there is no line to join, so both go to the first line at column 0 and
  // the old selection column 1 is dropped.
  text->curl = text->sell = nullptr;
  QKE_text_clean(text);
  EXPECT_EQ(ends_of(text), "(0,0)(0,0)");

  // The mirrored case: the missing selection end joins the cursor's line at column 0, while the
  // cursor keeps its own column.
  text->curl = line_at(text, 1);
  text->curc = 1;
  text->sell = nullptr;
  QKE_text_clean(text);
  EXPECT_EQ(ends_of(text), "(1,1)(1,0)");

  Text *empty = make_text({"x"});
  // Freeing a line does not unhook it from the text, so the list ends and both cursor pointers are
  // cleared by hand.
  QKE_text_line_free(static_cast<TextLine *>(empty->lines.first));
  empty->lines.first = empty->lines.last = nullptr;
  empty->curl = empty->sell = nullptr;
  QKE_text_clean(empty);
  EXPECT_EQ(lines_of(empty), std::vector<std::string>{""});
  EXPECT_EQ(ends_of(empty), "(0,0)(0,0)");
  QKE_text_clean(nullptr);
}

TEST_F(TextFixture, LineSpanCountsSteps)
{
  Text *text = make_text({"0", "1", "2", "3"});
  Text *other = make_text({"x"});
  struct Case {
    const char *name;
    const TextLine *from, *to;
    int span;
  };
  const Case cases[] = {
      {"forward", line_at(text, 0), line_at(text, 3), 3},
      {"backward", line_at(text, 3), line_at(text, 1), -2},
      {"same line", line_at(text, 2), line_at(text, 2), 0},
      {"null from", nullptr, line_at(text, 1), 0},
      {"null to", line_at(text, 1), nullptr, 0},
      {"other text", line_at(text, 1), line_at(other, 0), 0},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QKE_text_line_span(row.from, row.to), row.span);
  }
}

TEST(TextLine, NewCopiesAndSetStringTakesOwnership)
{
  TextLine *line = QKE_text_line_new(nullptr);
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line->line, "");
  EXPECT_EQ(line->len, 0);
  EXPECT_EQ(line->next, nullptr);
  QKE_text_line_free(line);

  struct Case {
    const char *name;
    const char *text;
    int n;
    const char *expected;
  };
  // The length is limited to the range from 0 to the text's own length, so a negative n gives an
  // empty line and a large one reads nothing past the closing zero.
  const Case cases[] = {
      {"cut to n", "abcdef", 3, "abc"},
      {"n beyond the text", "ab", 10, "ab"},
      {"zero", "ab", 0, ""},
      {"negative", "ab", -4, ""},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    TextLine *cut = QKE_text_line_new_n(row.text, row.n);
    ASSERT_NE(cut, nullptr);
    EXPECT_STREQ(cut->line, row.expected);
    EXPECT_EQ(cut->len, int(std::strlen(row.expected)));
    // The block is sized for the text kept, plus a zero, rounded up to a multiple of 4. For "ab"
    // with n = 10 that is (2 + 1 + 3) / 4 * 4 = 4 bytes, where sizing by n would give 12.
    EXPECT_EQ(MEM_block_length(cut->line), (std::strlen(row.expected) + 1 + 3) / 4 * 4);
    QKE_text_line_free(cut);
  }

  TextLine *owner = QKE_text_line_new("old");
  owner->format = static_cast<char *>(MEM_alloc_block(4, "format"));
  char *fresh = static_cast<char *>(MEM_alloc_block(6, "textline_string"));
  std::memcpy(fresh, "fresh", 6);
  // The line keeps this very pointer and does not copy it, so the caller must not free it. The
  // format block belonged to the old string and is dropped with it.
  QKE_text_line_set_string(owner, fresh);
  EXPECT_EQ(owner->line, fresh);
  EXPECT_EQ(owner->len, 5);
  EXPECT_EQ(owner->format, nullptr);
  QKE_text_line_free(owner);
}

TEST_F(TextFixture, WholeTextBuffer)
{
  struct Case {
    const char *name;
    std::vector<std::string> lines;
    const char *expected;
  };
  // With two or more lines each one ends in a newline, the last included, while a single line gets
  // none. Hence {"a", ""} gives "a\n\n" but {""} gives an empty string.
  const Case cases[] = {
      {"one line has no newline", {"abc"}, "abc"},
      {"two lines have two newlines", {"a", "b"}, "a\nb\n"},
      {"empty last line", {"a", ""}, "a\n\n"},
      {"one empty line", {""}, ""},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Text *text = make_text(row.lines);
    char *buf = QKE_text_to_buffer(text);
    ASSERT_NE(buf, nullptr);
    EXPECT_STREQ(buf, row.expected);
    // The caller owns the returned buffer and has to free it.
    MEM_free_block(buf);
  }
  Text *text = make_text({"a"});
  text->sell = nullptr;
  EXPECT_EQ(QKE_text_to_buffer(text), nullptr);
  EXPECT_EQ(QKE_text_to_buffer(nullptr), nullptr);
}

TEST_F(TextFixture, SelectionBuffer)
{
  Text *text = make_text({"alpha", "beta", "gamma"});
  struct Case {
    const char *name;
    int cl, cc, sl, sc;
    const char *expected;
  };
  // The ends are put in order first, so the cursor may lie after the selection end. From (0,3) to
  // (2,2) the result is "ha" from alpha, all of beta and "ga" from gamma, with newlines only
  // between them. An empty selection gives an empty string; null is for a missing end.
  const Case cases[] = {
      {"within a line", 0, 1, 0, 4, "lph"},
      {"within a line, ends reversed", 0, 4, 0, 1, "lph"},
      {"across lines without a trailing newline", 0, 3, 2, 2, "ha\nbeta\nga"},
      {"across lines, ends reversed", 2, 2, 0, 3, "ha\nbeta\nga"},
      {"up to a line end and the next start", 0, 5, 1, 0, "\n"},
      {"nothing selected", 1, 2, 1, 2, ""},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    set_ends(text, row.cl, row.cc, row.sl, row.sc);
    char *buf = QKE_text_selection_to_buffer(text);
    ASSERT_NE(buf, nullptr);
    EXPECT_STREQ(buf, row.expected);
    MEM_free_block(buf);
  }
  text->curl = nullptr;
  EXPECT_EQ(QKE_text_selection_to_buffer(text), nullptr);
}

TEST(TextCharacters, Brackets)
{
  // The size names the kind of bracket and the sign tells opening from closing, so a matching pair
  // adds up to 0, as 2 and -2 do for square brackets.
  const std::pair<char, int> cases[] = {{'(', 1},  {'[', 2}, {'{', 3}, {')', -1}, {']', -2},
                                        {'}', -3}, {'<', 0}, {'a', 0}, {'\0', 0}};
  for (const auto &[c, expected] : cases) {
    SCOPED_TRACE(std::string(1, c));
    EXPECT_EQ(QKE_text_check_bracket(c), expected);
  }
}

TEST(TextCharacters, ClassesOfEveryByte)
{
  const std::string delimiters = "():\"' ~!%^&*-+=[]{};/<>|.#\t,";
  ASSERT_EQ(delimiters.size(), 28u);
  for (int b = 0; b < 256; b++) {
    // Where char is signed, values from 128 up become negative here. The classes must answer 0 for
    // them, so bytes of a multi-byte character count neither as letters nor as delimiters.
    const char c = char(b);
    SCOPED_TRACE(b);
    const bool digit = b >= '0' && b <= '9';
    const bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
    EXPECT_EQ(QKE_text_check_digit(c), digit ? 1 : 0);
    EXPECT_EQ(QKE_text_check_identifier(c), (digit || letter || b == '_') ? 1 : 0);
    // Whitespace and delimiters overlap without being equal: space and tab are both, while line
    // feed and carriage return are whitespace only.
    EXPECT_EQ(QKE_text_check_whitespace(c), (b == ' ' || b == '\t' || b == '\n' || b == '\r'));
    EXPECT_EQ(QKE_text_check_delimiter(c), (b != 0 && delimiters.find(c) != std::string::npos));
  }
}

TEST_F(TextFixture, AutoIndentLevel)
{
  struct Case {
    const char *name;
    const char *line;
    int column; /* -1: end of line */
    int level;
  };
  // The level starts from the leading tabs before the cursor, gains one for a colon that opens a
  // block and loses one for each return, break or pass, stopping at 0. So three tabs with "break;
  // pass" give 3 - 2 = 1, and one tab with "while 1: break" gives 1 + 1 - 1 = 1. A closing bracket
  // after a colon cancels it, as in a slice, and text behind # does not count.
  const Case cases[] = {
      {"plain statement", "x = 1", -1, 0},
      {"block opener", "if x:", -1, 1},
      {"opener one tab in", "\tif x:", -1, 2},
      {"opener with return in a comment", "if x: # return", -1, 1},
      {"tab, call and return in a comment", "\tfoo() # return", -1, 1},
      {"return ends a block", "\t\treturn x", -1, 1},
      {"pass at level 0 stays 0", "pass", -1, 0},
      {"slice colon closed by a bracket", "a = b[1:2]", -1, 0},
      {"colon after a bracket opens", "for x in a[1]:", -1, 1},
      {"colon only in a comment", "x = 1 # note:", -1, 0},
      {"cursor inside the leading tabs", "\t\t\tx", 2, 2},
      {"opener then break", "\twhile 1: break", -1, 1},
      {"break and pass both count", "\t\t\tbreak; pass", -1, 1},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Text *text = make_text({row.line});
    // Only the cursor's column needs setting, because make_text already put the cursor on the
    // first line.
    text->curc = row.column < 0 ? int(std::strlen(row.line)) : row.column;
    EXPECT_EQ(QKE_text_auto_indent_level(text), row.level);
    QKE_id_free_from_list(list(ID_TX), &text->id);
  }
  EXPECT_EQ(QKE_text_auto_indent_level(nullptr), 0);
}

} // namespace
