/* libFuzzer target of the baked fluid surfaces: each input is the final surface file of a
 * fluid domain's frame and, byte for byte, its velocity file, as a downloaded project's bake
 * folder holds them; plain inputs reach the counts directly and gzip ones through inflation.
 * The surface is loaded with its velocities as a final render loads it and freed. A crash, a
 * sanitizer report or a guarded block left allocated is a finding. */
#include "MOD_fluidsim.h"

#include "QKE_DerivedMesh.h"
#include "MEM_fuzz_abort.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"

#include "modifier_types.h"
#include "physics_types.h"

#include "qv_fuzz_input_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

static std::string folder;

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/)
{
  MEM_fuzz_abort_on_error();
  folder = qv_fuzz::scratch_folder("qmodifiers_fluid_surface_fuzz") + "/";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const std::string surface = folder + "fluidsurface_final_0000.bobj.gz";
  const std::string velocities = folder + "fluidsurface_final_0000.bvel.gz";
  if (!qv_fuzz::write_input_file(surface, data, size) ||
      !qv_fuzz::write_input_file(velocities, data, size)) {
    return 0;
  }
  const size_t blocks_before = MEM_blocks_in_use();
  FluidsimModifierData *fmd = MEM_calloc_struct<FluidsimModifierData>("fuzz fluidsim");
  QKE_fluidsim_settings_init(fmd);
  if (fmd->fss) {
    fmd->fss->type = MOD_FLUIDSIM_TYPE_DOMAIN;
    fmd->fss->renderDisplayMode = 3;
    std::snprintf(fmd->fss->surfdataPath, sizeof(fmd->fss->surfdataPath), "%s", folder.c_str());
    if (DerivedMesh *dm = QKE_fluidsim_load_surface(fmd, nullptr, 1, 1)) {
      dm->release(dm);
    }
  }
  QKE_fluidsim_settings_free(fmd);
  MEM_free_block(fmd);
  MEM_fuzz_check_blocks(blocks_before, "loading the fluid surface");
  std::remove(surface.c_str());
  std::remove(velocities.c_str());
  return 0;
}
