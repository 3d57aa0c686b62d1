/* What the point cache fuzz target and its seed writer share: a saved document in a folder of
 * this process's own, so that frame files lie in its cache folder, and a disk-cached particle
 * system whose frames are read and written there. */
#pragma once

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_pointcache.h"
#include "QKE_ptcache.h"
#include "QVI_listbase.h"

#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "ptcache_file.h"

#include "qv_fuzz_input_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

/* Makes a fresh folder of this process holding the document path; returns the folder. */
inline std::string disk_cache_fuzz_document(const char *prefix)
{
  const std::string folder = qv_fuzz::scratch_folder(prefix);
  std::snprintf(QKE_globals.document_path, sizeof(QKE_globals.document_path), "%s/doc.quorv",
                folder.c_str());
  QKE_globals.relbase_valid = 1;
  return folder;
}

/* An emitter with a disk-cached particle system of count particles. */
struct DiskCacheParticles {
  Object ob = {};
  ParticleSystem psys = {};
  ParticleSettings part = {};
  PTCacheID pid = {};

  DiskCacheParticles(int count, short rotmode, short avemode)
  {
    std::strcpy(ob.id.name, "OBEmitter");
    part.rotmode = rotmode;
    part.avemode = avemode;
    psys.part = &part;
    psys.pointcache = QKE_ptcache_create(&psys.ptcaches);
    psys.pointcache->flag |= PTCACHE_DISK_CACHE;
    QVI_list_push_back(&ob.particlesystem, &psys);
    psys.totpart = count;
    psys.particles = MEM_calloc_array<ParticleData>(size_t(count), "fuzz particles");
    for (int p = 0; psys.particles && p < count; p++) {
      psys.particles[p].dietime = 1000.0f;
      psys.particles[p].state.co[0] = float(p) + 0.5f;
      psys.particles[p].state.rot[0] = 1.0f;
    }
    QKE_ptcache_id_for_particles(&pid, &ob, &psys);
  }

  ~DiskCacheParticles()
  {
    QKE_ptcache_destroy_list(&psys.ptcaches);
    if (psys.particles) {
      MEM_free_block(psys.particles);
    }
    QVI_list_free_links(&ob.pc_ids);
  }

  std::string frame_path(int frame)
  {
    char out[PTCACHE_PATH_MAX];
    QKE_ptcache_file_name(&pid, out, frame, true, true);
    return out;
  }
};
