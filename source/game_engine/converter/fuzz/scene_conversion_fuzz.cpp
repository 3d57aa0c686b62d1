/* libFuzzer target of the game conversion: each input is a document read from memory, its first
 * scene converted into a game scene (objects, meshes, logic bricks, game properties, world) by a
 * converter with render tools of its own and no canvas, one logic frame run on it, and
 * everything freed. Scripts of the document stay blocked, as the program keeps them without
 * automatic execution, so no input runs Python: the interpreter is there only for the scene and
 * its objects, which keep script-visible attributes. A crash, a sanitizer report or a guarded
 * block left allocated is a finding. */
#include "DV_ActiveScene.h"
#include "DV_DravelEngine.h"
#include "DV_ISystem.h"
#include "DV_QuorvixRenderTools.h"
#include "DV_QuorvixSceneConverter.h"
#include "DV_Scene.h"
#include "SystemParameters.h"

#include "MOD_modifiertypes.h"
#include "QKE_anim.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_mesh.h"
#include "QKE_ptcache.h"
#include "QKE_report.h"
#include "QVO_datablocks.h"
#include "QVO_readfile.h"

#include "MEM_fuzz_abort.h"
#include "MEM_guardedalloc.h"

#include "report_types.h"
#include "scene_types.h"

#include <Python.h>

#include <cstdint>

namespace
{

/* A clock that stands still, so time-seeded random bricks and timers see the same time on
 * every run. */
struct StillClock : DV_ISystem {
  double GetTimeInSeconds() override { return 1.0; }
};

} // namespace

/* The interpreter keeps blocks of its own past the run (interned strings, static types). */
extern "C" const char *__lsan_default_suppressions()
{
  return "leak:libpython3.11.so\n";
}

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/)
{
  MEM_fuzz_abort_on_error();
  Py_InitializeEx(0);
  QKE_globals_init();
  QKE_kernel_init();
  QKE_geometry_register_types();
  QKE_mesh_register_types();
  QKE_geometry_init();
  MOD_modifiers_init();
  QKE_physics_hooks_install();
  QKE_anim_hooks_install();
  QVO_register_datablock_types();
  SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
  QKE_globals.flags &= ~QKE_GFLAG_SCRIPT_AUTOEXEC;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const size_t blocks_before = MEM_blocks_in_use();
  ReportList reports;
  QKE_report_list_init(&reports, RPT_STORE);
  static const uint8_t empty = 0;
  QuorvFileData *qfd = QVO_read_document_memory(data ? data : &empty, int64_t(size), &reports);
  QKE_report_list_clear(&reports);
  if (qfd == nullptr) {
    MEM_fuzz_check_blocks(blocks_before, "the failed read");
    return 0;
  }
  if (Scene *sce = static_cast<Scene *>(qfd->main->scenes.first)) {
    StillClock clock;
    DV_DravelEngine engine(&clock);
    DV_QuorvixRenderTools tools;
    DV_QuorvixSceneConverter converter(qfd->main, &engine);
    DV_Scene *scene = new DV_Scene(nullptr, nullptr, nullptr, sce->id.name + 2, sce, nullptr);
    converter.ConvertScene(scene, &tools, nullptr);
    DV_SetActiveScene(scene);
    DV_SetActivePhysicsEnvironment(scene->GetPhysicsEnvironment());
    scene->BeginLogicFrame(1.0);
    scene->UpdateSceneGraph(1.0);
    scene->RunLogicFrame(1.0, true);
    scene->EndLogicFrame();
    scene->UpdateSceneGraph(1.0);
    DV_SetActiveScene(nullptr);
    DV_SetActivePhysicsEnvironment(nullptr);
    converter.RemoveScene(scene);
  }
  QVO_free_document_data(qfd);
  MEM_fuzz_check_blocks(blocks_before, "the conversion");
  return 0;
}
