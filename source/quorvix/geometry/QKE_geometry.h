/* Start-up registration of the geometry kernel with the core kernel's data-block dispatch. */
#pragma once

/* Fills the shape-key (KE) free, copy and make-local slots of the kernel's type dispatch. Call
 * once at start-up, before data blocks are freed, copied or made local. Main thread. */
void QKE_geometry_register_types(void);
