// The page buttons and pages: the settings button (12), the settings page background with its
// close box (17), the two about zones (15, 16), the about box with the version and the link to
// the product page (50), and the help button (14), built without a help document. They keep no
// page state of their own: they read control 12's value and control 50's hidden flag and call
// the main class's page switching. GUI thread.
#pragma once

#include "iplug/IStockControls.h"
#include "wdl/wdlstring.h"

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
  static constexpr const char* mVersionStr = "1.0.2";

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
