// The page buttons and pages: the settings button (12), the settings page background with its
// close box (17), the two about zones (15, 16), the about box with the version and the link to
// the product page (50), and the help button (14), built without a help document. They keep no
// page state of their own: they read control 12's value and control 50's hidden flag and call
// the main class's page switching. GUI thread.
#pragma once

#include "iplug/IStockControls.h"
#include "shell/OrvaxIdentity.h"
#include "wdl/wdlstring.h"

// A version as text, "major.minor.bugfix", from the packed number the plug-in reports to the
// host: the major number in the high 16 bits, the minor one in bits 8 to 15, the bug fix in
// bits 0 to 7.
struct VersionText
{
  char text[16];  // "65535.255.255" and its terminator at the longest
};

constexpr VersionText MakeVersionText(int packed)
{
  const unsigned int bits = static_cast<unsigned int>(packed);
  const unsigned int parts[3] = {bits >> 16, (bits >> 8) & 0xFF, bits & 0xFF};
  VersionText version{};
  int length = 0;
  for (int p = 0; p < 3; ++p)
  {
    if (p > 0) version.text[length++] = '.';
    char reversed[5] = {};
    int digits = 0;
    unsigned int rest = parts[p];
    do
    {
      reversed[digits++] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    } while (rest != 0);
    while (digits > 0) version.text[length++] = reversed[--digits];
  }
  return version;
}

class ISettingsToggleControl : public IBitmapControl
{
public:
  ISettingsToggleControl(IPlugBase* plug, int x, int y, IBitmap* bitmap);
  ~ISettingsToggleControl() override = default;
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseWheel(int, int, IMouseMod*, int) override {}
};

// The page's background takes the mouse over (x + 30, y) to (x + 690, y + 310), so presses on
// the open page never reach the main page beneath; its close box is the top right corner.
class ISettingsControl : public IBitmapControl
{
public:
  ISettingsControl(IPlugBase* plug, int x, int y, IBitmap* bitmap);
  ~ISettingsControl() override = default;
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseWheel(int, int, IMouseMod*, int) override {}
};

// An invisible zone; each press shows or hides the about box.
class IAboutToggleControl : public IInvisibleSwitchControl
{
public:
  IAboutToggleControl(IPlugBase* plug, IRECT* rect);
  ~IAboutToggleControl() override = default;
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseWheel(int, int, IMouseMod*, int) override {}
};

class IAboutControl : public IBitmapControl
{
public:
  // The version the plug-in reports to the host, so the box cannot show another one.
  static constexpr VersionText kVersion = MakeVersionText(kVendorVersion);
  static constexpr const char* mVersionStr = kVersion.text;

  IAboutControl(IPlugBase* plug, int x, int y, IBitmap* bitmap, IChannelBlend::EBlendMethod blend);
  ~IAboutControl() override = default;
  // In the link zone: opens the product page, the box stays; elsewhere: closes the box.
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseWheel(int, int, IMouseMod*, int) override {}
  // The box's image, then the version in dark grey.
  bool Draw(IGraphics* graphics) override;

  IRECT mVersionRECT;
};

// Built without a help document: grayed out (never hit) but drawn at full weight.
class IHelpControl : public IBitmapControl
{
public:
  IHelpControl(IPlugBase* plug, WDL_String* helpPath, int x, int y, IBitmap* bitmap, IChannelBlend::EBlendMethod blend);
  ~IHelpControl() override = default;
  void OnMouseDown(int, int, IMouseMod*) override {}
  void OnMouseWheel(int, int, IMouseMod*, int) override {}
};
