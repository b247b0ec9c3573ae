// The raster layer of the graphics object: the frame (one cairo image surface the size of the
// panel), image loading through the cache, and the bitmap draw with its clipping and blends.
// Drawing runs on the GUI thread; loading on the constructing thread.
#include <cairo.h>

#include <cstdio>
#include <string>

#include "iplug/IGraphics.h"
#include "lice/ImageCache.h"

namespace
{
cairo_surface_t* Surface(void* surface) { return static_cast<cairo_surface_t*>(surface); }
cairo_t* Cairo(void* context) { return static_cast<cairo_t*>(context); }
}  // namespace

IGraphicsLice::IGraphicsLice(IPlugBase* plug, int width, int height, int fps) : IGraphics(plug, width, height, fps)
{
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width > 0 ? width : 0, height > 0 ? height : 0);
  cairo_t* cr = cairo_create(surface);
  // The frame starts black and opaque; the background covers it at the first redraw.
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo_paint(cr);
  mSurface = surface;
  mContext = cr;
}

IGraphicsLice::~IGraphicsLice()
{
  cairo_destroy(Cairo(mContext));
  cairo_surface_destroy(Surface(mSurface));
}

IBitmap IGraphicsLice::LoadIBitmap(int id, const char* name, int nStates)
{
  std::string why;
  const LiceImage* image = CachedImage(id, GetBundleID(), name, &why);
  if (!image)
  {
    mMissingImages += std::string(mMissingImages.empty() ? "" : "; ") + (name ? name : "") + " (" + why + ")";
    return IBitmap(nullptr, 0, 0, nStates);
  }
  return IBitmap(const_cast<LiceImage*>(image), image->width, image->height, nStates);
}

bool IGraphicsLice::DrawBitmap(IBitmap* bitmap, IRECT* dest, int srcX, int srcY, const IChannelBlend* blend)
{
  if (!bitmap || !bitmap->mData || !dest) return false;
  const LiceImage* image = static_cast<const LiceImage*>(bitmap->mData);
  // Where the whole image would lie, and the part of the rectangle it covers.
  const int originX = dest->L - srcX, originY = dest->T - srcY;
  const IRECT covered = dest->Intersect(IRECT(originX, originY, originX + image->width, originY + image->height));
  if (covered.Empty()) return true;
  const bool opaque = blend && blend->mMethod == IChannelBlend::kBlendOpaque;
  const double weight = blend ? blend->mWeight : 1.0;
  cairo_t* cr = Cairo(mContext);
  cairo_save(cr);
  cairo_rectangle(cr, covered.L, covered.T, covered.W(), covered.H());
  cairo_clip(cr);
  cairo_set_source_surface(cr, opaque ? image->opaque : image->image, originX, originY);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_set_operator(cr, opaque ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
  if (weight >= 1.0)
    cairo_paint(cr);
  else
    cairo_paint_with_alpha(cr, weight);
  cairo_restore(cr);
  return true;
}

void* IGraphicsLice::OpenWindow(void* parentView)
{
  // Told once per view opened, when someone is about to look at the panel.
  if (!mMissingImages.empty())
    std::fprintf(stderr, "Orvanta panel: images missing or unreadable, not drawn: %s\n", mMissingImages.c_str());
  return IGraphics::OpenWindow(parentView);
}

void IGraphicsLice::BeginRedraw(const IRECT& area)
{
  cairo_t* cr = Cairo(mContext);
  cairo_save(cr);
  cairo_rectangle(cr, area.L, area.T, area.W(), area.H());
  cairo_clip(cr);
}

void IGraphicsLice::EndRedraw()
{
  cairo_restore(Cairo(mContext));
  cairo_surface_flush(Surface(mSurface));
}

const unsigned char* IGraphicsLice::FrameData() const
{
  cairo_surface_flush(Surface(mSurface));
  return cairo_image_surface_get_data(Surface(mSurface));
}

AUViewFrame IGraphicsLice::GetFrame() const { return AUViewFrame{FrameData(), Width(), Height(), FrameStride()}; }

int IGraphicsLice::FrameStride() const { return cairo_image_surface_get_stride(Surface(mSurface)); }

bool IGraphicsLice::WriteFramePNG(const char* path) const
{
  if (!path) return false;
  cairo_surface_flush(Surface(mSurface));
  return cairo_surface_write_to_png(Surface(mSurface), path) == CAIRO_STATUS_SUCCESS;
}
