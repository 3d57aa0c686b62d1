/* What the OpenEXR image loader and saver share with the multilayer handles: the memory input
 * stream, the codec mapping, the header metadata and building a handle from an open file. */
#pragma once

#include "IMB_imbuf_types.h"

#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfInputFile.h>

#include <cstddef>
#include <cstdint>

/* An input stream over bytes the caller keeps alive, named for the library's messages. A read
 * past the end throws (OpenEXR would otherwise go on with the unfilled bytes). */
class Mem_IStream : public Imf::IStream {
 public:
  Mem_IStream(const unsigned char *data, uint64_t size, const char *name)
      : IStream(name), pos_(0), size_(size), data_(data)
  {
  }
  bool read(char c[], int n) override;
  uint64_t tellg() override { return pos_; }
  void seekg(uint64_t pos) override { pos_ = pos; }
  void clear() override {}

 private:
  uint64_t pos_;
  uint64_t size_;
  const unsigned char *data_;
};

/* Walks the attribute lists of the file's header (of every part of a multi-part file): each name,
 * type name and 32-bit size must lie within the bytes, each value within what is left. The
 * library sizes an attribute from its header before reading it, so a 300-byte file would
 * otherwise cost the gigabytes it claims. Null when the header holds; else the reason, written
 * into why. */
const char *openexr_header_fault(const unsigned char *data, size_t size, char *why,
                                 size_t why_len);

/* Codes 0 none, 1 Pxr24, 2 ZIP, 3 PIZ, 4 RLE; any other is ZIP. */
Imf::Compression openexr_header_compression(int codec);
/* One string attribute per metadata entry of ibuf. */
void openexr_header_metadata(Imf::Header *header, const ImBuf *ibuf);
/* The data window's lower left corner and size. */
void openexr_data_window(const Imf::Header &header, int *xmin, int *ymin, int *width,
                         int *height);

/* A handle over the open file (taken over, with its stream: both are deleted with the handle)
 * with one layer list built from its channel names, or null (the file and stream are deleted
 * then too). */
void *imb_exr_multilayer_handle_from_file(Imf::InputFile *file, Mem_IStream *stream, int width,
                                          int height);
/* Deletes the input file and stream of a handle built from a file; its layers stay. */
void imb_exr_multilayer_file_close(void *handle);
