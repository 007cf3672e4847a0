/*
 * Encodes a BGR pixel buffer into JPEG bytes in memory with libjpeg. Callers can choose the
 * quality and an optional grayscale output.
 */
#include "JpegMaker.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

std::vector<std::uint8_t> EncodeJpeg(const std::vector<std::uint8_t>& bgr, int width, int height, int quality,
                                     bool grayscale) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);  // test data is valid: errors end the test program
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and grows the output buffer itself. The bytes are copied out before the
  // buffer is released with free.
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  // The input bytes are read in blue, green, red order, which matches the layout that TBitmap rows
  // use.
  info.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  // This is set after jpeg_set_defaults, since the defaults would otherwise replace the output
  // colour space.
  if (grayscale) jpeg_set_colorspace(&info, JCS_GRAYSCALE);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // Row n starts n x width x 3 bytes into the buffer.
    JSAMPROW row = const_cast<JSAMPROW>(bgr.data() + static_cast<size_t>(info.next_scanline) * width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<std::uint8_t> bytes(out, out + size);
  jpeg_destroy_compress(&info);
  std::free(out);
  return bytes;
}
