// The raster layer of a build without the media libraries (ORVANTA_WITH_MEDIA off, as on
// PowerPC, for which Debian has no cairo): the graphics object, its controls, their values and
// the page switching are all there, but there is no frame to draw into and no image decoding.
// Every image is listed as missing with that reason, and every draw reports that it drew nothing.
#include "iplug/IGraphics.h"
#include "lice/UrlOpener.h"

namespace
{
constexpr const char* kNoRaster = "this build draws no panel";
}  // namespace

IGraphicsLice::IGraphicsLice(IPlugBase* plug, int width, int height, int fps) : IGraphics(plug, width, height, fps) {}

IGraphicsLice::~IGraphicsLice() = default;

IBitmap IGraphicsLice::LoadIBitmap(int /*id*/, const char* name, int nStates)
{
  mMissingImages += std::string(mMissingImages.empty() ? "" : "; ") + (name ? name : "") + " (" + kNoRaster + ")";
  return IBitmap(nullptr, 0, 0, nStates);
}

bool IGraphicsLice::DrawBitmap(IBitmap* /*bitmap*/, IRECT* /*dest*/, int /*srcX*/, int /*srcY*/,
                               const IChannelBlend* /*blend*/)
{
  return false;
}

void* IGraphicsLice::OpenWindow(void* parentView) { return IGraphics::OpenWindow(parentView); }

void IGraphicsLice::BeginRedraw(const IRECT& /*area*/) {}

void IGraphicsLice::EndRedraw() {}

const unsigned char* IGraphicsLice::FrameData() const { return nullptr; }

int IGraphicsLice::FrameStride() const { return 0; }

AUViewFrame IGraphicsLice::GetFrame() const { return AUViewFrame{nullptr, 0, 0, 0}; }

bool IGraphicsLice::WriteFramePNG(const char* /*path*/) const { return false; }

bool IGraphicsMac::DrawIText(IText* /*text*/, char* /*str*/, IRECT* /*dest*/) { return false; }

// No display to open an address on: it is checked, recorded and told to the observer.
bool IGraphicsMac::OpenURL(const char* url, const char* /*windowTitle*/, const char* /*confirmText*/,
                           const char* /*errorText*/)
{
  if (!IsPlainHttpsUrl(url)) return false;
  mLastURL.Set(url);
  if (AUViewObserver* observer = Observer()) observer->OnOpenURL(url);
  return true;
}

void IGraphicsMac::PromptUserInput(IControl* control, IParam* /*param*/)
{
  if (AUViewObserver* observer = Observer()) observer->OnPromptUserInput(control ? control->ParamIdx() : -1);
}
