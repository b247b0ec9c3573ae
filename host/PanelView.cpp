// Opening and closing the editor view, and the frame's pixels to and from PNG files (libpng).
// Host GUI thread.
#include "host/PanelView.h"

#include <png.h>

#include <cstdio>

namespace orvhost
{

// Wraps the component's editor view in an owner that closes it on destruction, and converts pixels
// between the frame's premultiplied words and the straight-alpha bytes handed to and taken from
// libpng. Writing goes through FramePixel and Straight, reading through Premultiplied.
std::unique_ptr<PanelView> PanelView::Open(Instance& instance, std::string* error)
{
  std::string description;
  void* view = instance.OpenCocoaView(&description);
  if (!view)
  {
    if (error) *error = "the component offers no editor view";
    return nullptr;
  }
  return std::unique_ptr<PanelView>(new PanelView(static_cast<AUView*>(view), description));
}

// mView is not null here, since Open builds a PanelView only around a view it received.
PanelView::~PanelView() { mView->Close(); }

// The stride counts bytes, not pixels, so rows may be padded. Coordinates are not checked.
uint32_t FramePixel(const AUViewFrame& frame, int x, int y)
{
  const unsigned char* row = frame.pixels + static_cast<size_t>(y) * frame.stride;
  return reinterpret_cast<const uint32_t*>(row)[x];
}

namespace
{
// Premultiplied to straight alpha, one channel.
png_byte Straight(uint32_t channel, uint32_t alpha)
{
  // Adding half of alpha rounds to nearest: channel 64 at alpha 128 gives (16320 + 64) / 128 =
  // 128. A channel must not exceed its alpha, or the result would not fit a byte.
  return static_cast<png_byte>(alpha == 0 ? 0 : (channel * 255 + alpha / 2) / alpha);
}

uint32_t Premultiplied(const png_byte* rgba)
{
  const uint32_t a = rgba[3];
  auto scale = [a](uint32_t c) { return (c * a + 127) / 255; };
  return a << 24 | scale(rgba[0]) << 16 | scale(rgba[1]) << 8 | scale(rgba[2]);
}
}  // namespace

bool WriteFramePng(const AUViewFrame& frame, const std::string& path, std::string* error)
{
  // Refusing negative sizes here keeps them from turning into huge unsigned ones below.
  if (!frame.pixels || frame.width <= 0 || frame.height <= 0)
  {
    *error = "the view has no frame";
    return false;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(frame.width);
  image.height = static_cast<png_uint_32>(frame.height);
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> rgba(static_cast<size_t>(frame.width) * frame.height * 4);
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x)
    {
      const uint32_t p = FramePixel(frame, x, y), a = p >> 24;
      png_byte* out = &rgba[(static_cast<size_t>(y) * frame.width + x) * 4];
      out[0] = Straight(p >> 16 & 0xFF, a);
      out[1] = Straight(p >> 8 & 0xFF, a);
      out[2] = Straight(p & 0xFF, a);
      out[3] = static_cast<png_byte>(a);
    }
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr))
  {
    *error = "cannot write " + path + ": " + image.message;
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, PngImage* out, std::string* error)
{
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
  {
    *error = "cannot read " + path + ": " + image.message;
    return false;
  }
  // Set after the begin call, which fills in the file's own format; PNG_IMAGE_SIZE depends on it.
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
  {
    *error = "cannot decode " + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  // The output is touched only once decoding has succeeded.
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->pixels.resize(static_cast<size_t>(out->width) * out->height);
  for (size_t i = 0; i < out->pixels.size(); ++i) out->pixels[i] = Premultiplied(&rgba[i * 4]);
  return true;
}

}  // namespace orvhost
