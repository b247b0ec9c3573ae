// The settings page's sliders (controls 28 to 46). Stand-ins until the slider family is built:
// horizontal faders along the 132-pixel track, bound to their parameters.
#pragma once

#include "iplug/IStockControls.h"

constexpr int kSliderTrackLength = 132;

class ISliderControl : public IFaderControl
{
public:
  ISliderControl(IPlugBase* plug, int x, int y, int paramIdx, double /*lo*/, double /*hi*/, IBitmap* bitmap)
      : ISliderControl(plug, x, y, paramIdx, bitmap)
  {
  }
  ISliderControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap)
      : IFaderControl(plug, x, y, kSliderTrackLength, paramIdx, bitmap, kHorizontal)
  {
  }
};

class ITuningControl : public ISliderControl
{
public:
  using ISliderControl::ISliderControl;
};

class IVolumeControl : public ISliderControl
{
public:
  using ISliderControl::ISliderControl;
};

class IMidiChControl : public ISliderControl
{
public:
  using ISliderControl::ISliderControl;
};

class ISwellControl : public IFaderControl
{
public:
  ISwellControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap)
      : IFaderControl(plug, x, y, kSliderTrackLength, paramIdx, bitmap, kHorizontal)
  {
  }
};
