/* Start-up of the core data kernel. */
#pragma once

/* Installs every kernel data-block type's free/copy/make-local operations and
 * the hooks the kernel modules fill in each other. Call once at start-up,
 * before any data block is created; calling it again changes nothing. */
void QKE_kernel_init(void);
