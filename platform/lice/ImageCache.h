// The process-wide image cache under IGraphicsLice::LoadIBitmap: each panel image is decoded
// once per process, by resource number, and shared by every instance. Any thread; one lock.
#pragma once

#include <cairo.h>

#include <string>

// A decoded image. `image` is premultiplied ARGB32; `opaque` views the same pixels as RGB24,
// which the opaque blend copies without the alpha channel.
struct LiceImage
{
  cairo_surface_t* image = nullptr;
  cairo_surface_t* opaque = nullptr;
  int width = 0, height = 0;

  LiceImage() = default;
  ~LiceImage()
  {
    if (opaque) cairo_surface_destroy(opaque);
    if (image) cairo_surface_destroy(image);
  }
  LiceImage(const LiceImage&) = delete;
  LiceImage& operator=(const LiceImage&) = delete;
};

// The cached image for the resource, decoded from the bundle's resources on first use; null
// with the reason when it is missing or cannot be decoded. A failure is not cached: a bundle
// registered later can still supply the image.
const LiceImage* CachedImage(int id, const char* bundleID, const char* name, std::string* why);

// Decodes a PNG or JPEG file (by the extension given, any case) into an image; false with a
// reason when the file is missing or not an image of that kind.
bool DecodeImageFile(const std::string& path, const std::string& extension, LiceImage* image, std::string* why);
