/* The external-data operators on a small main database, run through invoke and exec as the
 * window manager would. */
#include "info_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_image.h"
#include "QKE_main.h"
#include "QKE_packedfile.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "IMB_imbuf_types.h"
#include "image_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Runs the external-data operators on a main database holding one image, calling on_invoke and
// on_exec directly. The database, image and pixel buffer are members of the fixture and not heap
// blocks, so lists only link to them and TearDown frees just what a test attached. The operators
// change QKE_globals, which is why it is copied before each test and put back after. Results are
// read from return values, the AutoPack bit and the last warning.
class InfoOpsTest : public ::testing::Test
{
protected:
  bContext *C = nullptr;
  wmWindowManager wm{};
  Main main{};
  Image image{};
  ImBuf buffer{};
  ReportList reports{};
  Globals saved_globals{};
  std::vector<wmOperator *> ops;

  void SetUp() override
  {
    saved_globals = QKE_globals;
    // RNA has to be running before registration, because the define functions create properties
    // with it.
    RNA_init();
    info_space_operatortypes();
    QKE_report_list_init(&reports, RPT_STORE);
    C = CTX_create();
    CTX_set_main(C, &main);
    std::strcpy(image.id.name, "IMpainted");
    QVI_list_push_back(&main.images, &image);
  }
  void TearDown() override
  {
    // Operators point to their types, so they are released before the types are freed, and RNA is
    // shut down after both.
    for (wmOperator *op : ops) {
      WM_operator_release(op);
    }
    // The one heap block the image can own, present only when a test called pack_image and the
    // operator left it packed.
    if (image.packedfile) {
      freePackedFile(image.packedfile);
    }
    QKE_report_list_clear(&reports);
    WM_operatortypes_free_all();
    RNA_shutdown();
    CTX_free(C);
    QKE_globals = saved_globals;
  }
  void pack_image()
  {
    image.packedfile = QKE_packedfile_new_from_memory(MEM_alloc_block_zeroed(4, "packed"), 4);
  }
  // The operator reports into the fixture's list and belongs to ops, which TearDown releases. An
  // unknown name fails the test and returns null.
  wmOperator *op(const char *idname)
  {
    wmOperatorType *ot = WM_operatortype_lookup_silent(idname);
    EXPECT_NE(ot, nullptr) << idname;
    wmOperator *made = ot ? wm_operator_instance_create(&wm, ot, nullptr, &reports) : nullptr;
    if (made) {
      ops.push_back(made);
    }
    return made;
  }
  // Only the newest report counts; an empty string stands for no report or one of another type.
  std::string last_warning() const
  {
    auto *r = static_cast<Report *>(reports.list.last);
    return r && r->type == RPT_WARNING ? r->message : "";
  }
};

TEST_F(InfoOpsTest, RegistersTheSixOperatorsInOrder)
{
  const char *names[] = {"FILE_OT_pack_all",          "FILE_OT_unpack_all",
                         "FILE_OT_make_paths_relative", "FILE_OT_make_paths_absolute",
                         "FILE_OT_report_missing_files", "FILE_OT_find_missing_files"};
  for (const char *name : names) {
    wmOperatorType *ot = WM_operatortype_lookup_silent(name);
    ASSERT_NE(ot, nullptr) << name;
    EXPECT_EQ(ot->flag, OPTYPE_REGISTER | OPTYPE_UNDO) << name;
    // Without a poll the operators can be run whatever is active.
    EXPECT_EQ(ot->on_poll, nullptr) << name;
  }
}

TEST_F(InfoOpsTest, UnpackAllWithoutPackedFilesWarnsAndTurnsAutoPackOff)
{
  // Set first, so that finding it cleared afterwards proves the operator did it.
  QKE_globals.file_flags |= QKE_FILE_AUTOPACK;
  wmOperator *o = op("FILE_OT_unpack_all");
  EXPECT_EQ(o->type->on_invoke(C, o, nullptr), OPERATOR_CANCELLED);
  EXPECT_EQ(last_warning(), "No packed files. Autopack disabled.");
  EXPECT_FALSE(QKE_globals.file_flags & QKE_FILE_AUTOPACK);
}

TEST_F(InfoOpsTest, UnpackAllKeepLeavesThePackedFilesAndTurnsAutoPackOff)
{
  pack_image();
  QKE_globals.file_flags |= QKE_FILE_AUTOPACK;
  wmOperator *o = op("FILE_OT_unpack_all");
  // Exec is called directly with the method set, as a menu entry would do, so no menu is needed.
  RNA_enum_set(o->ptr, "method", PF_KEEP);
  EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_FINISHED);
  EXPECT_NE(image.packedfile, nullptr);
  // The count is taken over the whole database and must still find the image's packed bytes.
  EXPECT_EQ(QKE_packedfile_count(&main), 1);
  EXPECT_FALSE(QKE_globals.file_flags & QKE_FILE_AUTOPACK);
}

TEST_F(InfoOpsTest, PathsOfAnUnsavedDocumentAreLeftWithAWarning)
{
  // Marks the document as unsaved, the state in which both path operators must refuse.
  QKE_globals.relbase_valid = 0;
  const struct {
    const char *idname, *warning;
  } cases[] = {
      {"FILE_OT_make_paths_relative", "Can't set relative paths with an unsaved quorv file."},
      {"FILE_OT_make_paths_absolute", "Can't set absolute paths with an unsaved quorv file."},
  };
  std::strcpy(image.name, "/abs/picture.png");
  for (const auto &c : cases) {
    wmOperator *o = op(c.idname);
    EXPECT_EQ(o->type->on_exec(C, o), OPERATOR_CANCELLED);
    EXPECT_EQ(last_warning(), c.warning);
    // The absolute path is checked after each operator, so a refusal that had already changed it
    // would be caught.
    EXPECT_STREQ(image.name, "/abs/picture.png");
  }
}

TEST_F(InfoOpsTest, PackAllAsksFirstWhenAnImageIsPaintedOn)
{
  QVI_list_push_back(&image.ibufs, &buffer);
  buffer.owner_flags = QKE_IMAGE_BUFFER_CHANGED;
  EXPECT_TRUE(info_images_painted(&main));
  // Cleared beforehand, so the check after the first invoke shows that asking alone does not turn
  // AutoPack on.
  QKE_globals.file_flags &= ~QKE_FILE_AUTOPACK;
  wmOperator *o = op("FILE_OT_pack_all");
  EXPECT_EQ(o->type->on_invoke(C, o, nullptr), OPERATOR_CANCELLED) << "only the question";
  EXPECT_FALSE(QKE_globals.file_flags & QKE_FILE_AUTOPACK);

  // The same operator is invoked again with the mark gone and now packs without asking, so the
  // mark alone makes the difference.
  buffer.owner_flags = 0;
  EXPECT_FALSE(info_images_painted(&main));
  EXPECT_EQ(o->type->on_invoke(C, o, nullptr), OPERATOR_FINISHED);
  EXPECT_TRUE(QKE_globals.file_flags & QKE_FILE_AUTOPACK);
  // The buffer belongs to the fixture, so it is taken off the image's list before teardown.
  QVI_list_unlink(&image.ibufs, &buffer);
}

TEST_F(InfoOpsTest, UnpackMenuTitleCountsTheFiles)
{
  // One is the singular; 2 and 17 cover the plural with one and two digits.
  const struct {
    int count;
    const char *title;
  } cases[] = {{1, "Unpack 1 file"}, {2, "Unpack 2 files"}, {17, "Unpack 17 files"}};
  for (const auto &c : cases) {
    char title[64];
    info_unpack_menu_title(title, sizeof(title), c.count);
    EXPECT_STREQ(title, c.title);
  }
}

} // namespace
