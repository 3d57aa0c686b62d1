/* The seed documents of the reader's fuzz targets, each read and every scene of it converted into
 * a game scene. The seeds hold records of every kind the reader knows (a whole session with
 * modifiers, logic bricks, pose and particles, damaged-looking small documents of every header
 * form, a document that is its own library), so the converter meets them all; the sanitizer build
 * shows what it does wrong with them. */
#include "converter_scene_fixture.h"
#include "tempdir.h"

#include "MEM_guardedalloc.h"
#include "QKE_anim.h"
#include "QKE_geometry.h"
#include "QKE_ptcache.h"
#include "MOD_modifiertypes.h"
#include "QKE_report.h"
#include "QVO_datablocks.h"
#include "QVO_readfile.h"
#include "report_types.h"
#include "scene_types.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

/* What the guarded allocator reports while the seeds are read and converted. */
std::vector<std::string> allocator_reports;

void note_report(const char *message)
{
  allocator_reports.emplace_back(message);
  std::fputs(message, stderr);
}

class SeedDocuments : public ConverterSceneTest
{
protected:
  void SetUp() override
  {
    ConverterSceneTest::SetUp();
    /* What the program installs before it reads a document: particle systems and poses of the
     * session are freed through these. */
    QKE_geometry_init();
    MOD_modifiers_init();
    QKE_physics_hooks_install();
    QKE_anim_hooks_install();
    QVO_register_datablock_types();
    allocator_reports.clear();
    MEM_set_error_callback(note_report);
  }
  void TearDown() override
  {
    MEM_set_error_callback([](const char *message) { std::fputs(message, stderr); });
    ConverterSceneTest::TearDown();
  }

  /* Every file the seed writers put into folders of their own under dir. */
  std::vector<std::string> seed_files()
  {
    std::vector<std::string> files;
    std::istringstream writers(QV_READER_SEED_WRITERS);
    int n = 0;
    for (std::string writer; std::getline(writers, writer, ',');) {
      const std::string folder = dir.file("seeds" + std::to_string(n++));
      std::filesystem::create_directory(folder);
      const std::string command = "'" + writer + "' '" + folder + "' >/dev/null";
      EXPECT_EQ(std::system(command.c_str()), 0) << command;
      for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path().string());
      }
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  TempDir dir;
};

TEST_F(SeedDocuments, EverySceneOfEverySeedConverts)
{
  const std::vector<std::string> files = seed_files();
  ASSERT_FALSE(files.empty());
  /* As the targets read them: a seed's library named "//doc.quorv" is the seed itself. */
  const std::string document = dir.file("doc.quorv");
  int scenes = 0;
  for (const std::string &file : files) {
    SCOPED_TRACE(file);
    std::filesystem::copy_file(file, document, std::filesystem::copy_options::overwrite_existing);
    ReportList reports;
    QKE_report_list_init(&reports, RPT_STORE);
    QuorvFileData *qfd = QVO_read_document_file(document.c_str(), &reports);
    QKE_report_list_clear(&reports);
    if (qfd == nullptr) {
      continue;
    }
    for (Scene *sce = static_cast<Scene *>(qfd->main->scenes.first); sce;
         sce = static_cast<Scene *>(sce->id.next)) {
      delete converter;
      converter = new DV_QuorvixSceneConverter(qfd->main, &engine);
      DV_Scene *scene = new DV_Scene(nullptr, nullptr, nullptr, sce->id.name + 2, sce, nullptr);
      converter->ConvertScene(scene, &tools, nullptr);
      converter->RemoveScene(scene);
      scenes++;
    }
    delete converter;
    converter = nullptr;
    QVO_free_document_data(qfd);
    for (const std::string &report : allocator_reports) {
      ADD_FAILURE() << report;
    }
    allocator_reports.clear();
  }
  EXPECT_GT(scenes, 0);
}

}  // namespace
