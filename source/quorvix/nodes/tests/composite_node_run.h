/* Runs one compositor node's execution on hand-made stacks: input buffers and constants in,
 * output buffers and constants out; every buffer on the stacks is released afterwards. */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "QKE_node_type.h"
#include "node_compbuf.h"
#include "node_types.h"

/* A buffer of w x h pixels of type, channel c of pixel (x, y) = fn(x, y, c). */
template <typename F> CompBuf *test_buf(int w, int h, int type, F fn)
{
  CompBuf *buf = compbuf_new(w, h, type, true);
  const int chan = compbuf_channels(type);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      for (int c = 0; c < chan; c++) {
        buf->rect[(size_t(y) * w + x) * chan + c] = fn(x, y, c);
      }
    }
  }
  return buf;
}

inline CompBuf *test_pixel(const float px[4])
{
  return test_buf(1, 1, CBUF_RGBA, [px](int, int, int c) { return px[c]; });
}

inline float *test_px(CompBuf *buf, int x, int y)
{
  return buf->rect + (size_t(y) * buf->width + x) * compbuf_channels(buf->type);
}

struct StackIn {
  CompBuf *buf = nullptr;
  float vec[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct NodeRun {
  bNodeStack ins[8] = {}, outs[8] = {};
  bNodeStack *in[9] = {}, *out[9] = {};

  /* All outputs are in use unless unused says otherwise (bit n: output n unused). */
  NodeRun(std::initializer_list<StackIn> inputs, int n_outputs, unsigned unused = 0)
  {
    int a = 0;
    for (const StackIn &i : inputs) {
      ins[a].data = i.buf;
      std::copy(i.vec, i.vec + 4, ins[a].vec);
      ins[a].hasinput = 1;
      in[a] = &ins[a];
      a++;
    }
    for (int b = 0; b < n_outputs; b++) {
      outs[b].hasoutput = (unused >> b) & 1 ? 0 : 1;
      out[b] = &outs[b];
    }
  }
  ~NodeRun()
  {
    for (bNodeStack &s : outs) {
      compbuf_release(static_cast<CompBuf *>(s.data));
    }
    for (bNodeStack &s : ins) {
      compbuf_release(static_cast<CompBuf *>(s.data));
    }
  }
  NodeRun &exec(bNode *node, void *data = nullptr)
  {
    node->typeinfo->execfunc(data, node, in, out);
    return *this;
  }
  CompBuf *result(int index = 0) const { return static_cast<CompBuf *>(outs[index].data); }
  CompBuf *input(int index) const { return static_cast<CompBuf *>(ins[index].data); }
};
