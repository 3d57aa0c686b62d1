/*
 * Checks how ED_file_params_get fills the settings of a browser, with and without an operator that
 * asks for a file. Without one, the folder and file name come from the document path; with one,
 * its title, filter, mode and path take part. The preferences and the document path are global, so
 * the fixture resets them after each test.
 */
#include "file_layout.h"
#include "file_params.h"
#include "filelist.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_file_commands_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "space_editors_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

/* Operator types asking for a file, as the file commands define them. */
template<int Filter, int Mode> void define_type(wmOperatorType *ot)
{
  // The type keeps pointing at this buffer, so it is static. Each template instantiation has its
  // own, so two types do not overwrite each other's name.
  static char idname[64];
  std::snprintf(idname, sizeof(idname), "TEST_OT_browse_%d_%d", Filter, Mode);
  ot->idname = idname;
  ot->ui_name = "Open Test File";
  WM_op_props_define_filebrowser(ot, Filter, Mode, false);
}

class FileParamsTest : public testing::Test
{
protected:
  wmWindowManager wm = {};
  SpaceFile space = {};
  int saved_uiflag = 0;
  void SetUp() override
  {
    RNA_init();
    saved_uiflag = QKE_userdef.uiflag;
    std::strcpy(QKE_globals.document_path, "/work/scenes/shot.quorv");
  }
  void TearDown() override
  {
    // The operator is released while its type still exists. A test without an operator leaves this
    // null.
    if (space.op) {
      WM_operator_release(space.op);
    }
    MEM_free_block(space.params);
    WM_operatortypes_free_all();
    RNA_shutdown();
    QKE_userdef.uiflag = saved_uiflag;
    QKE_globals.document_path[0] = '\0';
  }
  // Registers the type and puts an instance in space.op before asking for the params, which are
  // filled from it. The name must be built exactly as in define_type or the lookup does not find
  // the type.
  template<int Filter, int Mode> FileSelectParams *params_of()
  {
    WM_operatortype_register(define_type<Filter, Mode>);
    char idname[64];
    std::snprintf(idname, sizeof(idname), "TEST_OT_browse_%d_%d", Filter, Mode);
    space.op = wm_operator_instance_create(&wm, WM_operatortype_lookup_silent(idname), nullptr,
                                           nullptr);
    return ED_file_params_get(&space);
  }
};

}  // namespace

TEST_F(FileParamsTest, DefaultsWithoutAnOperator)
{
  FileSelectParams *params = ED_file_params_get(&space);
  EXPECT_STREQ(params->dir, "/work/scenes/");
  EXPECT_STREQ(params->file, "shot.quorv");
  EXPECT_EQ(params->type, FILE_BROWSE_FOLDER_DEFAULT);
  EXPECT_EQ(params->display, FILE_SHORTDISPLAY);
  EXPECT_EQ(params->sort, FILE_SORT_ALPHA);
  EXPECT_TRUE(params->flag & FILE_PARAMS_HIDE_DOT);
}

TEST_F(FileParamsTest, ImageFilterOpensThumbnails)
{
  // Bit 0x8 decides whether the filter is applied. Set, it turns FILE_PARAMS_FILTER on; the text
  // filter test clears it and still gets the type bits in filter.
  QKE_userdef.uiflag |= 0x8;
  FileSelectParams *params = params_of<WM_FILTER_IMAGE, 9>();
  EXPECT_EQ(params->display, FILE_IMGDISPLAY);
  EXPECT_EQ(params->filter, FILE_TYPE_IMAGE);
  EXPECT_TRUE(params->flag & FILE_PARAMS_FILTER);
  EXPECT_STREQ(params->title, "Open Test File");
  EXPECT_EQ(params->type, 9);
}

TEST_F(FileParamsTest, TextFilterOpensTheShortListAndThePreferenceTurnsFilteringOff)
{
  QKE_userdef.uiflag &= ~0x8;
  FileSelectParams *params = params_of<WM_FILTER_TEXT | WM_FILTER_FOLDER, 9>();
  EXPECT_EQ(params->display, FILE_SHORTDISPLAY);
  EXPECT_EQ(params->filter, FILE_TYPE_TEXT | FILE_TYPE_FOLDER);
  EXPECT_FALSE(params->flag & FILE_PARAMS_FILTER) << "the bits stay but are not applied";
}

TEST_F(FileParamsTest, PathSetOnTheOperator)
{
  WM_operatortype_register(define_type<0, 9>);
  space.op = wm_operator_instance_create(&wm, WM_operatortype_lookup_silent("TEST_OT_browse_0_9"),
                                         nullptr, nullptr);
  // params_of would fill the params before a path could be set, so its steps are written out here.
  // The leading "//" stands for the document's folder, which gives /work/scenes/renders/ and
  // frame_01.png.
  RNA_string_set(space.op->ptr, "path", "//renders/frame_01.png");
  FileSelectParams *params = ED_file_params_get(&space);
  EXPECT_STREQ(params->dir, "/work/scenes/renders/");
  EXPECT_STREQ(params->file, "frame_01.png");

  /* Set but empty: the document's folder stays. */
  MEM_free_block(space.params);
  // The old block is already freed; a null pointer makes the next call build new params from the
  // operator.
  space.params = nullptr;
  RNA_string_set(space.op->ptr, "path", "");
  params = ED_file_params_get(&space);
  EXPECT_STREQ(params->dir, "/work/scenes/");
}
