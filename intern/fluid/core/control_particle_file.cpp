/* Control and motion particle files. Their contents are not taken over: a file is only checked
 * to exist and hold data, so that a wrong name is reported instead of steering nothing
 * silently. */
#include "control_particles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool ControlParticles::loadParticleFile(const std::string &path) const
{
  FILE *file = std::fopen(path.c_str(), "rb");
  if (!file) {
    std::fprintf(stderr, "Unable to read control particle file %s: %s\n", path.c_str(),
                 std::strerror(errno));
    return false;
  }
  unsigned char first;
  const bool hasData = std::fread(&first, 1, 1, file) == 1;
  std::fclose(file);
  if (!hasData) {
    std::fprintf(stderr, "Unable to read control particle file %s: the file is empty\n",
                 path.c_str());
    return false;
  }
  return true;
}
