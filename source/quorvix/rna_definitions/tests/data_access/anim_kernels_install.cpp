/* Animation data is reached through the animation kernel's slots. */
#include "rna_test_kernels.h"

#include "QKE_anim.h"

void rna_test_kernels_extra_install(void)
{
  QKE_anim_hooks_install();
}
