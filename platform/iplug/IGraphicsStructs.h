// The plain types of the panel's drawing and mouse: modifier flags, colour, blend, text style
// and image. Values only; the graphics object (IGraphics.h) does the work with them.
#pragma once

#include <cstring>

// The mouse flags of one event. On this platform every press is a left-button press and the
// right flag stands for Command held, which every handler treats as a right click.
struct IMouseMod
{
  bool L = false, R = false, S = false, C = false, A = false;  // left, right, shift, control, alt

  IMouseMod() = default;
  IMouseMod(bool left, bool right = false, bool shift = false, bool control = false, bool alt = false)
      : L(left), R(right), S(shift), C(control), A(alt)
  {
  }
};

struct IColor
{
  int A = 255, R = 0, G = 0, B = 0;

  IColor() = default;
  IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}
};

// How an image is laid over what lies beneath: method 0 through the image's alpha, method 1 an
// opaque copy; the weight multiplies the image's alpha.
struct IChannelBlend
{
  enum EBlendMethod
  {
    kBlendNone = 0,
    kBlendOpaque = 1
  };

  EBlendMethod mMethod = kBlendNone;
  float mWeight = 1.0f;

  IChannelBlend() = default;
  explicit IChannelBlend(EBlendMethod method, float weight = 1.0f) : mMethod(method), mWeight(weight) {}
};

// A text style. mSize is the framework's size; the drawn font is 0.75 x mSize points (see
// IGraphicsMac::DrawIText). An empty font name means "Arial".
struct IText
{
  enum EStyle
  {
    kStyleNormal = 0,
    kStyleBold,
    kStyleItalic
  };
  enum EAlign
  {
    kAlignNear = 0,
    kAlignCenter,
    kAlignFar
  };
  static constexpr int kFontNameLen = 32;

  int mSize = 14;
  IColor mColor;
  char mFont[kFontNameLen] = "";
  EStyle mStyle = kStyleNormal;
  EAlign mAlign = kAlignCenter;
  int mOrientation = 0;

  IText(int size = 14, const IColor* color = nullptr, const char* font = nullptr, EStyle style = kStyleNormal,
        EAlign align = kAlignCenter, int orientation = 0)
      : mSize(size), mStyle(style), mAlign(align), mOrientation(orientation)
  {
    if (color) mColor = *color;
    if (font)
    {
      std::strncpy(mFont, font, kFontNameLen - 1);
      mFont[kFontNameLen - 1] = '\0';
    }
  }
};

// An image of N frames stacked vertically, each H / N rows tall, frame 1 at the top. mData is
// the image cache's decoded surface (owned by the cache, shared by every copy); null for an
// image that could not be loaded, which then has no size and never draws.
struct IBitmap
{
  void* mData = nullptr;
  int W = 0, H = 0, N = 1;

  IBitmap() = default;
  IBitmap(void* data, int w, int h, int n = 1) : mData(data), W(w), H(h), N(n < 1 ? 1 : n) {}
  // The height of one frame (integer division, as every control computes its rectangle).
  int FrameHeight() const { return H / N; }
};
