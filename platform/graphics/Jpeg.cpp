#include "graphics/Jpeg.h"

#include <cstdio>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

namespace {

// libjpeg reports errors through error_exit, which must not return. We
// leave the library with GCC's builtin longjmp back to the setjmp in the
// decoding step (no C++ exception crosses libjpeg's C frames, and the
// frames in between hold no object with a destructor).
struct TJpegErrors {
  jpeg_error_mgr pub;
  void* jump[5];
  char message[JMSG_LENGTH_MAX];
};

extern "C" void JpegErrorExit(j_common_ptr info) {
  auto* errors = reinterpret_cast<TJpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  __builtin_longjmp(errors->jump, 1);
}

// Warnings (a truncated scan, a bad Huffman code, stray bytes between
// markers) leave libjpeg able to finish the picture: they are only counted
// (num_warnings). Trace messages are not wanted.
extern "C" void JpegEmitMessage(j_common_ptr info, int level) {
  if (level < 0) ++info->err->num_warnings;
}

// One decompression, created and destroyed with the object; every libjpeg
// call happens inside Header() or Decode(), each guarded by its setjmp.
class TDecompression {
 public:
  TDecompression() {
    info_.err = jpeg_std_error(&errors_.pub);
    errors_.pub.error_exit = JpegErrorExit;
    errors_.pub.emit_message = JpegEmitMessage;
    errors_.message[0] = '\0';
  }
  ~TDecompression() {
    if (created_) jpeg_destroy_decompress(&info_);
  }
  TDecompression(const TDecompression&) = delete;
  TDecompression& operator=(const TDecompression&) = delete;

  // Reads the headers; false on error (see Message()).
  __attribute__((noinline)) bool Header(const std::uint8_t* data, std::size_t size) {
    if (__builtin_setjmp(errors_.jump)) return false;
    jpeg_create_decompress(&info_);
    created_ = true;
    jpeg_mem_src(&info_, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info_, TRUE);
    info_.out_color_space = JCS_EXT_BGR;
    jpeg_calc_output_dimensions(&info_);
    return true;
  }

  // Decodes into rows (top row first, each Width() x 3 bytes).
  __attribute__((noinline)) bool Decode(std::uint8_t* const* rows) {
    if (__builtin_setjmp(errors_.jump)) return false;
    jpeg_start_decompress(&info_);
    while (info_.output_scanline < info_.output_height) {
      JSAMPROW row = rows[info_.output_scanline];
      jpeg_read_scanlines(&info_, &row, 1);
    }
    jpeg_finish_decompress(&info_);
    return true;
  }

  unsigned Width() const { return info_.output_width; }
  int Warnings() const { return static_cast<int>(errors_.pub.num_warnings); }
  unsigned Height() const { return info_.output_height; }
  UnicodeString Message() const { return Utf8ToUnicode(errors_.message); }

 private:
  jpeg_decompress_struct info_{};
  TJpegErrors errors_{};
  bool created_ = false;
};

}  // namespace

void TJPEGImage::LoadFromMemory(const void* data, std::size_t size) { Load(data, size, nullptr); }

void TJPEGImage::DecodeInto(const void* data, std::size_t size, TBitmap& target) {
  bitmap_.SetSize(0, 0);
  Load(data, size, &target);
}

void TJPEGImage::Load(const void* data, std::size_t size, TBitmap* target) {
  warnings_ = 0;
  try {
    if (size == 0 || !data) throw EJPEG(L"JPEG error: empty picture data");
    if (size > 0xFFFFFFFFu) throw EJPEG(L"JPEG error: picture data too large");
    TDecompression decompression;
    if (!decompression.Header(static_cast<const std::uint8_t*>(data), size))
      throw EJPEG(L"JPEG error: " + decompression.Message());
    const unsigned width = decompression.Width();
    const unsigned height = decompression.Height();
    if (width == 0 || height == 0 || width > TBitmap::MaxSide || height > TBitmap::MaxSide)
      throw EJPEG(L"JPEG error: unsupported picture size " + IntToStr(width) + L" x " + IntToStr(height));
    if (target && (width != static_cast<unsigned>(target->Width()) || height != static_cast<unsigned>(target->Height())))
      throw EJPEG(L"JPEG error: the picture is " + IntToStr(width) + L" x " + IntToStr(height) + L", not " +
                  IntToStr(target->Width()) + L" x " + IntToStr(target->Height()));
    // Decoded straight into the rows; a picture of the same size as the
    // last one reuses its bitmap.
    TBitmap& picture = target ? *target : bitmap_;
    if (!target) bitmap_.SetSize(static_cast<int>(width), static_cast<int>(height));
    std::vector<std::uint8_t*> rows(height);
    for (unsigned y = 0; y < height; ++y) rows[y] = picture.ScanLine(static_cast<int>(y));
    if (!decompression.Decode(rows.data())) throw EJPEG(L"JPEG error: " + decompression.Message());
    warnings_ = decompression.Warnings();
  } catch (...) {
    bitmap_.SetSize(0, 0);
    throw;
  }
}

void TJPEGImage::LoadFromStream(TStream& stream) {
  const std::int64_t left = stream.Size() - stream.Position();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(left > 0 ? left : 0));
  if (!bytes.empty() && stream.Read(bytes.data(), bytes.size()) != bytes.size())
    throw EJPEG(L"JPEG error: cannot read the picture data");
  LoadFromMemory(bytes.data(), bytes.size());
}

void TJPEGImage::LoadFromFile(const UnicodeString& path) {
  TFileStream file(path, fmOpenRead);
  LoadFromStream(file);
}
