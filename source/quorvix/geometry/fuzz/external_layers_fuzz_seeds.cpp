/* Writes the seeds of the external layer file fuzz target into a folder: files the layer file
 * writer makes with no layer, one layer, and several layers of displacement data. */
#include "QKE_customdata_file.h"

#include "QKE_customdata.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

/* The file of layers (name, floats) written at path; false when the writer fails. */
static bool write_layers(const std::string &path,
                         const std::vector<std::pair<const char *, int>> &layers)
{
  CDataFile *cdf = CDataFile_create(CDF_TYPE_MESH);
  if (!cdf) {
    return false;
  }
  std::vector<CDataFileLayer *> records;
  for (const auto &[name, floats] : layers) {
    records.push_back(CDataFile_add_layer(cdf, CDMDisps, name, uint64_t(floats) * 4));
  }
  bool ok = CDataFile_open_write(cdf, path.c_str()) == 1;
  for (size_t i = 0; ok && i < layers.size(); i++) {
    std::vector<float> values(size_t(layers[i].second));
    for (size_t k = 0; k < values.size(); k++) {
      values[k] = float(k) * 0.25f - 1.0f;
    }
    ok = records[i] && CDataFile_write_layer(cdf, records[i]) == 1 &&
         CDataFile_write_data(cdf, values.size() * 4, values.data()) == 1;
  }
  ok = ok && CDataFile_close_write(cdf) == 1;
  CDataFile_release(cdf);
  return ok;
}

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  bool ok = write_layers(folder + "empty.qvdisp", {});
  ok &= write_layers(folder + "one_layer.qvdisp", {{"Displace", 4 * 16 * 3}});
  ok &= write_layers(folder + "three_layers.qvdisp",
                     {{"Displace", 3 * 4 * 3}, {"", 0}, {"Other", 4 * 16 * 3 + 3}});
  std::printf("3 seeds\n");
  return ok ? 0 : 1;
}
