/* How many bytes a wrapped OpenGL call reads or writes through a pointer, where that follows
 * from its arguments, a table or the current pixel-store state. */
#pragma once

#include <cstddef>

/* Values glGet*v writes for pname (1 for any name not listed). */
int qgl_get_count(unsigned pname);
/* Bytes of a w x h (x depth 1) image of format and type under the pack (pack true) or unpack
 * pixel-store state. */
size_t qgl_image_bytes(int w, int h, unsigned format, unsigned type, bool pack);
/* Values of glGetLight/Material/TexEnv/TexGen/TexParameter/TexLevelParameter for pname. */
int qgl_light_count(unsigned pname);
int qgl_material_count(unsigned pname);
int qgl_texenv_count(unsigned pname);
int qgl_texgen_count(unsigned pname);
int qgl_texparameter_count(unsigned pname);
/* Values of glGetMap*v for target and query, asked of the current state. */
int qgl_map_count(unsigned target, unsigned query);
/* Entries of glGetPixelMap*v for map, asked of the current state. */
int qgl_pixel_map_count(unsigned map);
/* Bytes per list name of glCallLists' type, 0 for an unknown type. */
int qgl_list_type_size(unsigned type);
/* Values glFog*v and glLightModel*v read for pname. */
int qgl_fog_count(unsigned pname);
int qgl_light_model_count(unsigned pname);
/* Values glMap1 (two false) or glMap2 reads for target with its strides and orders; 0 when it
 * refuses them (an order below 1 or a stride below the target's components) and reads none. */
size_t qgl_map_values(unsigned target, bool two, int ustride, int uorder, int vstride, int vorder);
/* For a call named gl<Name><n><type>v (glVertex3fv, glColor4ubv): n and the bytes of one value
 * of type; false for a name of another form. */
bool qgl_vector_call_shape(const char *name, int *r_count, int *r_size);
