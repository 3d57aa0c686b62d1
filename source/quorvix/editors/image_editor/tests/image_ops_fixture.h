/* The image operators run through exec and invoke on images in an image space, as the window
 * manager would: a context with a main database, an image area and its space. */
#pragma once

#include "ED_image.h"
#include "image_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_image.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_packedfile.h"
#include "QKE_report.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "image_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

/* Gives each test initialised globals, registered image operators, a context and a temporary
   folder, and takes them down again afterwards. Tests make operators through op, which records
   them for release, and read the outcome from the shared report list through messages and last.
   shown_image and add_buffer put an image and its buffers where the operators look for them. The
   window manager, area, space and reports are members by value, so the context and the operators
   point into the fixture and have to go before it does. */
class ImageOpsTest : public ::testing::Test
{
protected:
  bContext *C = nullptr;
  wmWindowManager wm{};
  ReportList reports{};
  std::vector<wmOperator *> ops;
  ScrArea area{};
  SpaceImage sima{};
  ListBase stores{};
  std::filesystem::path dir;
  CTX_ServiceHooks saved_hooks{};

  static void SetUpTestSuite()
  {
    /* Derived fixtures inherit this function and gtest calls it once per suite, so the flag keeps
       the kernel from being initialised again in the same process. */
    static bool started = false;
    if (!started) {
      QKE_kernel_init();
      started = true;
    }
  }
  void SetUp() override
  {
    QKE_globals_init();
    RNA_init();
    image_file_operatortypes();
    image_save_operatortypes();
    image_new_open_operatortypes();
    image_render_operatortypes();
    image_sample_operatortypes();
    image_buttons_operatortypes();
    QKE_report_list_init(&reports, RPT_STORE);
    C = CTX_create();
    CTX_set_main(C, QKE_globals.main);
    area.spacetype = SPACE_IMAGE;
    sima.spacetype = SPACE_IMAGE;
    sima.iuser.ok = 1;
    QVI_list_push_back(&area.spacedata, &sima);
    CTX_set_area(C, &area);
    saved_hooks = CTX_hooks;
    /* The process id keeps test processes running side by side out of each other's folder. Tests
       within one process reuse the name, which works because TearDown removes the folder. */
    dir = std::filesystem::temp_directory_path() / ("qv_image_ops_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override
  {
    /* The operators were made from registered types and given this report list, so they are
       released before either is freed. */
    for (wmOperator *op : ops) {
      WM_operator_release(op);
    }
    /* The context lets go of the store before the entries behind it are freed. */
    CTX_set_store(C, nullptr);
    CTX_store_free_list(&stores);
    QKE_report_list_clear(&reports);
    WM_operatortypes_free_all();
    CTX_free(C);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    RNA_shutdown();
    CTX_hooks = saved_hooks;
    std::filesystem::remove_all(dir);
  }
  /* An unknown name fails the test without stopping it and gives null; nothing is recorded for
     release then. */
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
  std::vector<std::string> messages(ReportType type) const
  {
    std::vector<std::string> out;
    for (auto *r = static_cast<Report *>(reports.list.first); r; r = r->next) {
      if (r->type == type) {
        out.push_back(r->message);
      }
    }
    return out;
  }
  /* With no report of the type the result is an empty string, so a comparison with an expected
     text fails instead of reading the back of an empty vector. */
  std::string last(ReportType type) const
  {
    const std::vector<std::string> all = messages(type);
    return all.empty() ? std::string() : all.back();
  }
  /* An image shown in the space and offered as "edit_image". */
  Image *shown_image(short source)
  {
    Image *ima = QKE_image_alloc("Shown", source, IMA_TYPE_IMAGE);
    sima.image = ima;
    PointerRNA ptr;
    RNA_pointer_make_for_id(&ima->id, &ptr);
    CTX_set_store(C, CTX_store_add(&stores, "edit_image", &ptr));
    return ima;
  }
  /* Each buffer carries its own path and changed flag, which lets one frame of a sequence fail to
     save while its neighbours stay valid. */
  static ImBuf *add_buffer(Image *ima, int frame, const std::string &path, bool dirty)
  {
    ImBuf *ibuf = IMB_imbuf_create(4, 4, 24, IMBUF_BYTE_PIXELS);
    ibuf->file_type = IMBUF_FTYPE_PNG;
    std::snprintf(ibuf->file_name, sizeof(ibuf->file_name), "%s", path.c_str());
    ibuf->owner_flags = dirty ? QKE_IMAGE_BUFFER_CHANGED : 0;
    QKE_image_buffer_assign(ima, ibuf, frame, 0);
    return ibuf;
  }
};
