/* The compositing executor's shared record and the compositor node numbers it knows. */
#pragma once

struct bNodeStack;
struct RenderData;

/* One per run, shared by every worker; each running node's threaddata points to it. */
struct CompositeNodeThreadData {
  bNodeStack *stack;
  RenderData *rd;
};

#define CMP_NODE_VIEWER 201
#define CMP_NODE_RGB 202
#define CMP_NODE_VALUE 203
#define CMP_NODE_MIX_RGB 204
#define CMP_NODE_VALTORGB 205
#define CMP_NODE_RGBTOBW 206
#define CMP_NODE_NORMAL 207
#define CMP_NODE_CURVE_VEC 208
#define CMP_NODE_CURVE_RGB 209
#define CMP_NODE_ALPHAOVER 210
#define CMP_NODE_MAP_VALUE 213
#define CMP_NODE_TIME 214
#define CMP_NODE_BLUR 211
#define CMP_NODE_FILTER 212
#define CMP_NODE_VECBLUR 215
#define CMP_NODE_SEPRGBA 216
#define CMP_NODE_SEPHSVA 217
#define CMP_NODE_SETALPHA 218
#define CMP_NODE_IMAGE 220
#define CMP_NODE_TRANSLATE 225
#define CMP_NODE_ROTATE 229
#define CMP_NODE_SCALE 230
#define CMP_NODE_DIFF_MATTE 235
#define CMP_NODE_COLOR_SPILL 236
#define CMP_NODE_CHROMA_MATTE 237
#define CMP_NODE_CHANNEL_MATTE 238
#define CMP_NODE_FLIP 239
#define CMP_NODE_MAP_UV 242
#define CMP_NODE_ID_MASK 243
#define CMP_NODE_DEFOCUS 244
#define CMP_NODE_DISPLACE 245
#define CMP_NODE_COMBHSVA 246
#define CMP_NODE_MATH 247
#define CMP_NODE_LUMA_MATTE 248
#define CMP_NODE_CROP 253
#define CMP_NODE_DIST_MATTE 257
#define CMP_NODE_COLOR_MATTE 259
#define CMP_NODE_R_LAYERS 221
#define CMP_NODE_TEXTURE 224
#define CMP_NODE_COMPOSITE 222
#define CMP_NODE_ZCOMBINE 226
#define CMP_NODE_OUTPUT_FILE 223
#define CMP_NODE_COMBRGBA 227
#define CMP_NODE_DILATEERODE 228
#define CMP_NODE_SEPYCCA 231
#define CMP_NODE_COMBYCCA 232
#define CMP_NODE_SEPYUVA 233
#define CMP_NODE_COMBYUVA 234
#define CMP_NODE_SPLITVIEWER 240
#define CMP_NODE_DBLUR 254
#define CMP_NODE_BILATERALBLUR 255
#define CMP_NODE_PREMULKEY 256
#define CMP_NODE_HUE_SAT 219
#define CMP_NODE_BRIGHTCONTRAST 249
#define CMP_NODE_GAMMA 250
#define CMP_NODE_INVERT 251
#define CMP_NODE_NORMALIZE 252
#define CMP_NODE_COLORBALANCE 260
#define CMP_NODE_LEVELS 258
#define CMP_NODE_HUECORRECT 261
#define CMP_NODE_GLARE 301
#define CMP_NODE_TONEMAP 302
#define CMP_NODE_LENSDIST 303

/* scemode bits the executor reads */
#ifndef R_COMP_CROP
#  define R_COMP_CROP 0x0080
#endif
#ifndef R_COMP_FREE
#  define R_COMP_FREE 0x0800
#endif
