// Decoding the panel's image files: PNG through cairo (libpng), JPEG through libjpeg. Called
// by the image cache under its lock, on whichever thread loads an image first.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// libjpeg's header needs FILE and size_t declared before it.
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "lice/ImageCache.h"

namespace
{
// Makes the opaque view and fills in the size; takes ownership of an ARGB32 surface.
bool Finish(cairo_surface_t* argb, LiceImage* image, std::string* why)
{
  cairo_surface_flush(argb);
  image->image = argb;
  image->width = cairo_image_surface_get_width(argb);
  image->height = cairo_image_surface_get_height(argb);
  image->opaque =
      cairo_image_surface_create_for_data(cairo_image_surface_get_data(argb), CAIRO_FORMAT_RGB24, image->width,
                                          image->height, cairo_image_surface_get_stride(argb));
  if (cairo_surface_status(image->opaque) != CAIRO_STATUS_SUCCESS)
  {
    *why = "out of memory";
    cairo_surface_destroy(image->opaque);
    cairo_surface_destroy(argb);
    image->opaque = image->image = nullptr;
    return false;
  }
  return true;
}

bool DecodePNG(const std::string& path, LiceImage* image, std::string* why)
{
  cairo_surface_t* decoded = cairo_image_surface_create_from_png(path.c_str());
  const cairo_status_t status = cairo_surface_status(decoded);
  if (status != CAIRO_STATUS_SUCCESS)
  {
    *why = status == CAIRO_STATUS_FILE_NOT_FOUND ? "no file " + path : path + ": " + cairo_status_to_string(status);
    cairo_surface_destroy(decoded);
    return false;
  }
  if (cairo_image_surface_get_format(decoded) == CAIRO_FORMAT_ARGB32) return Finish(decoded, image, why);
  // An opaque or grey PNG: redrawn into ARGB32 so that every image has the same layout.
  const int w = cairo_image_surface_get_width(decoded), h = cairo_image_surface_get_height(decoded);
  cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(argb);
  cairo_set_source_surface(cr, decoded, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(decoded);
  if (cairo_surface_status(argb) != CAIRO_STATUS_SUCCESS)
  {
    cairo_surface_destroy(argb);
    *why = "out of memory";
    return false;
  }
  return Finish(argb, image, why);
}

struct JpegError
{
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info)
{
  JpegError* error = reinterpret_cast<JpegError*>(info->err);
  info->err->format_message(info, error->message);
  std::longjmp(error->jump, 1);
}

// Reads the rows into an ARGB32 surface (opaque). The decoder's state lives in plain C
// structs owned by the caller, so leaving by longjmp skips no C++ destructor.
cairo_surface_t* ReadJpeg(std::FILE* file, JpegError* error, jpeg_decompress_struct& info)
{
  cairo_surface_t* volatile surface = nullptr;
  unsigned char* volatile row = nullptr;
  info.err = jpeg_std_error(&error->manager);
  error->manager.error_exit = OnJpegError;
  if (setjmp(error->jump))
  {
    jpeg_destroy_decompress(&info);
    std::free(row);
    if (surface) cairo_surface_destroy(surface);
    return nullptr;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
  surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  row = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(w) * 3));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || !row) longjmp(error->jump, 1);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  while (info.output_scanline < info.output_height)
  {
    const int y = static_cast<int>(info.output_scanline);
    JSAMPROW rows[1] = {row};
    jpeg_read_scanlines(&info, rows, 1);
    uint32_t* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < w; ++x)
      out[x] = 0xFF000000u | (uint32_t(row[3 * x]) << 16) | (uint32_t(row[3 * x + 1]) << 8) | row[3 * x + 2];
  }
  cairo_surface_mark_dirty(surface);
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::free(row);
  return surface;
}

bool DecodeJPEG(const std::string& path, LiceImage* image, std::string* why)
{
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file)
  {
    *why = "no file " + path;
    return false;
  }
  JpegError error;
  std::memset(error.message, 0, sizeof error.message);
  jpeg_decompress_struct info;
  std::memset(&info, 0, sizeof info);
  cairo_surface_t* surface = ReadJpeg(file, &error, info);
  std::fclose(file);
  if (!surface)
  {
    *why = path + ": " + (error.message[0] ? error.message : "out of memory");
    return false;
  }
  return Finish(surface, image, why);
}
}  // namespace

bool DecodeImageFile(const std::string& path, const std::string& extension, LiceImage* image, std::string* why)
{
  return extension == "jpg" ? DecodeJPEG(path, image, why) : DecodePNG(path, image, why);
}
