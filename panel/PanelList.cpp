// The panel list: the graphics object with the background and the 50 controls in their fixed
// order (a control's index is its identity). Built once by the constructor, on the thread
// that opens the component, before the graphics object is attached.
#include <memory>

#include "iplug/IGraphics.h"
#include "panel/Drawbars.h"
#include "panel/Keyboard.h"
#include "panel/Learn.h"
#include "panel/Panel.h"
#include "panel/PanelImages.h"
#include "panel/SettingsAbout.h"
#include "panel/Sliders.h"
#include "panel/Switches.h"
#include "shell/Entry.h"
#include "shell/Orvax.h"
#include "shell/OrvaxIdentity.h"
#include "shell/ParamTable.h"

namespace
{
// ---- geometry ------------------------------------------------------------------------------------
struct DrawbarRow
{
  int x;
  EPanelImage image;
};
constexpr int kDrawbarSteps = 9;

// Controls 2 to 7, parameters 0 to 5.
constexpr int kMainDrawbarY = 383, kMainDrawbarTravel = 50;
constexpr DrawbarRow kMainDrawbars[kNumDrawbars] = {
    {28, kFt16Image}, {47, kFt8Image}, {66, kFt4Image}, {85, kFtIVImage}, {121, kFluteImage}, {140, kReedImage},
};
// Controls 19 to 24, parameters 0 to 5.
constexpr int kSettingsDrawbarY = 68, kSettingsDrawbarTravel = 73;
constexpr DrawbarRow kSettingsDrawbars[kNumDrawbars] = {
    {126, kStFt16Image}, {154, kStFt8Image},   {182, kStFt4Image},
    {210, kStFtIVImage}, {261, kStFluteImage}, {289, kStReedImage},
};

// Controls 28 to 39: one tuning slider per semitone, 20 pixels apart.
constexpr int kTuningX = 364, kTuningTop = 68, kTuningPitch = 20, kTuningEnd = 308;
// Controls 40 to 46, the column right of the tunings.
constexpr int kRightColumnX = 609;

constexpr int kKeyboardOctaves = 4;

// ---- building --------------------------------------------------------------------------------------
IBitmap Load(IGraphics* graphics, EPanelImage image)
{
  const PanelImage& row = kPanelImages[image];
  return graphics->LoadIBitmap(row.id, row.name, row.frames);
}

// Appends the control; the graphics object owns it from then on (also when appending fails).
template <class Control>
Control* Attach(IGraphics* graphics, Control* control)
{
  std::unique_ptr<Control> owned(control);
  graphics->AttachControl(owned.get());
  return owned.release();
}

// The drawbar shadow lays over the drawbars attached before it and never takes the mouse.
void AttachShadow(Orvax* plug, IGraphics* graphics, int x, int y, EPanelImage image)
{
  IBitmap shadow = Load(graphics, image);
  IBitmapControl* control = Attach(graphics, new IBitmapControl(plug, x, y, -1, &shadow, IChannelBlend::kBlendNone));
  control->SetTargetArea(IRECT());
}

void AttachDrawbars(Orvax* plug, IGraphics* graphics, const DrawbarRow (&rows)[kNumDrawbars], int y, int travel)
{
  for (int d = 0; d < kNumDrawbars; ++d)
  {
    IBitmap bitmap = Load(graphics, rows[d].image);
    Attach(graphics, new ISynchDrawbarControl(plug, rows[d].x, y, travel, kDrawbarSteps, kDrawbar16Param + d, &bitmap));
  }
}

// Panic and vibrato share one image.
void AttachPanicAndVibrato(Orvax* plug, IGraphics* graphics, EPanelImage image, int panicX, int vibratoX, int y)
{
  IBitmap bitmap = Load(graphics, image);
  Attach(graphics, new IPanicControl(plug, panicX, y, &bitmap));
  Attach(graphics, new IVibratoControl(plug, vibratoX, y, kVibratoParam, &bitmap, IChannelBlend::kBlendNone));
}

// Controls 1 to 16.
void AttachMainPage(Orvax* plug, IGraphics* graphics)
{
  IBitmap lite = Load(graphics, kLiteImage);
  Attach(graphics, new IStatusControl(plug, 86, 474, -1, &lite, IChannelBlend::kBlendNone));
  AttachDrawbars(plug, graphics, kMainDrawbars, kMainDrawbarY, kMainDrawbarTravel);
  AttachShadow(plug, graphics, 22, 383, kShadowImage);
  AttachPanicAndVibrato(plug, graphics, kSwitchImage, 49, 123, 474);

  IBitmap whiteDown = Load(graphics, kBlackKeysImage);
  IBitmap blackDown = Load(graphics, kWhiteKeyImage);
  Attach(graphics, new IKeyboardControl(plug, 186, 383, kLowestNote, kKeyboardOctaves, &whiteDown, &blackDown,
                                        Orvax::mKeyCoords));

  IBitmap settings = Load(graphics, kSettingsImage);
  Attach(graphics, new ISettingsToggleControl(plug, 21, 530, &settings));
  IRECT randomZone(75, 530, 121, 546);
  Attach(graphics, new IRandomControl(plug, &randomZone));
  IBitmap help = Load(graphics, kHelpImage);
  Attach(graphics, new IHelpControl(plug, nullptr, 121, 530, &help, IChannelBlend::kBlendNone));
  IRECT aboutZoneLogo(843, 352, 865, 373), aboutZoneName(814, 530, 879, 546);
  Attach(graphics, new IAboutToggleControl(plug, &aboutZoneLogo));
  Attach(graphics, new IAboutToggleControl(plug, &aboutZoneName));
}

// Controls 28 to 46, then the channel parameter's display text: the channel slider has
// copied its parameter by then, so its copy carries none.
void AttachSliders(Orvax* plug, IGraphics* graphics)
{
  IBitmap slider = Load(graphics, kSliderImage);
  for (int y = kTuningTop, paramIdx = kTuneCParam; y != kTuningEnd; y += kTuningPitch, ++paramIdx)
    Attach(graphics, new ITuningControl(plug, kTuningX, y, paramIdx, &slider));
  Attach(graphics, new ISliderControl(plug, kRightColumnX, 68, kSpeedParam, 5.15, 8.7, &slider));
  Attach(graphics, new ISliderControl(plug, kRightColumnX, 88, kDepthParam, 7.9, 35.0, &slider));
  Attach(graphics, new IVolumeControl(plug, kRightColumnX, 141, kVolumeParam, &slider));
  Attach(graphics, new ISwellControl(plug, kRightColumnX, 161, kSwellParam, &slider));
  Attach(graphics, new ISliderControl(plug, kRightColumnX, 214, kAttackParam, 0.0, 50.0, &slider));
  Attach(graphics, new ISliderControl(plug, kRightColumnX, 234, kReleaseParam, 0.0, 50.0, &slider));
  Attach(graphics, new IMidiChControl(plug, kRightColumnX, 288, kChannelParam, &slider));
  plug->GetParam(kChannelParam)->SetDisplayText(0, kParamTable[kChannelParam].zeroText);
}

// Controls 17 to 46.
void AttachSettingsPage(Orvax* plug, IGraphics* graphics)
{
  IBitmap page = Load(graphics, kStBgImage);
  Attach(graphics, new ISettingsControl(plug, 90, 21, &page));
  IBitmap lite = Load(graphics, kStLiteImage);
  Attach(graphics, new IStatusControl(plug, 212, 213, -1, &lite, IChannelBlend::kBlendNone));
  AttachDrawbars(plug, graphics, kSettingsDrawbars, kSettingsDrawbarY, kSettingsDrawbarTravel);
  AttachShadow(plug, graphics, 126, 68, kStShadowImage);
  AttachPanicAndVibrato(plug, graphics, kStSwitchImage, 158, 266, 213);
  AttachSliders(plug, graphics);
}

// Controls 47 to 50.
void AttachLearnQCAndAbout(Orvax* plug, IGraphics* graphics)
{
  IBitmap learn = Load(graphics, kLearnImage);
  Attach(graphics, new IMidiLearnControl(plug, 119, 317, &learn));
  IBitmap info = Load(graphics, kInfoImage);
  Attach(graphics, new ILearnInfoControl(plug, 195, 319, &info));
  IBitmap qc = Load(graphics, kQCImage);
  Attach(graphics, new IQCControl(plug, 457, 46, kQCParam, &qc));
  IBitmap about = Load(graphics, kAboutImage);
  Attach(graphics, new IAboutControl(plug, 200, 15, &about, IChannelBlend::kBlendNone));
}
}  // namespace

IGraphics* MakePanel(Orvax* plug)
{
  std::unique_ptr<IGraphics> graphics(MakeGraphics(plug, kPanelWidth, kPanelHeight, 0));
  const PanelImage& background = kPanelImages[kBgImage];
  graphics->AttachBackground(background.id, background.name);
  AttachMainPage(plug, graphics.get());
  AttachSettingsPage(plug, graphics.get());
  AttachLearnQCAndAbout(plug, graphics.get());
  return graphics.release();
}
