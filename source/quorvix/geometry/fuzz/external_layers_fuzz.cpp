/* libFuzzer target of the external layer files that hold a mesh's multires displacements
 * beside its document: each input is such a file, opened as a mesh layer file, each of its
 * layers looked up by kind and name, sought and read in the element sizes the displacement
 * reader uses, then closed. A crash, a sanitizer report or a guarded block left allocated is a
 * finding. */
#include "QKE_customdata_file.h"

#include "MEM_fuzz_abort.h"
#include "MEM_guardedalloc.h"

#include "qv_fuzz_input_file.h"

#include <cstdint>
#include <cstdio>
#include <string>

static std::string input_path;

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/)
{
  MEM_fuzz_abort_on_error();
  input_path = qv_fuzz::input_file_path("qgeometry_external_layers_fuzz", "");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (!qv_fuzz::write_input_file(input_path, data, size)) {
    return 0;
  }
  const size_t blocks_before = MEM_blocks_in_use();
  CDataFile *cdf = CDataFile_create(CDF_TYPE_MESH);
  if (cdf && CDataFile_open_read(cdf, input_path.c_str())) {
    for (int i = 0; i < cdf->totlayer; i++) {
      CDataFileLayer *found = CDataFile_find_layer(cdf, cdf->layer[i].type, cdf->layer[i].name);
      if (!found || !CDataFile_seek_layer(cdf, found)) {
        continue;
      }
      /* Four corners of a sixteen-point grid, then single points, as displacements read. */
      float buffer[4 * 16 * 3];
      while (CDataFile_read_data(cdf, sizeof(buffer), buffer)) {
      }
      while (CDataFile_read_data(cdf, sizeof(float[3]), buffer)) {
      }
    }
    CDataFile_close_read(cdf);
  }
  CDataFile_release(cdf);
  MEM_fuzz_check_blocks(blocks_before, "reading the external layers");
  std::remove(input_path.c_str());
  return 0;
}
