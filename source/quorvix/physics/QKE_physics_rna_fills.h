/* Fills the data-access layer's physics slots (RNA_physics_services.h). */
#pragma once

void QKE_physics_rna_hooks_install(void);
