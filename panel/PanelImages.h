// The panel's 29 images: resource number (the image cache's key), the name passed to the
// loader, and the frame count. Constant data; the panel list loads them in its order.
#pragma once

struct PanelImage
{
  int id;
  const char* name;
  int frames;
};

enum EPanelImage
{
  kBgImage,
  kSettingsImage,
  kHelpImage,
  kFt16Image,
  kFt8Image,
  kFt4Image,
  kFtIVImage,
  kFluteImage,
  kReedImage,
  kShadowImage,
  kSwitchImage,
  kLiteImage,
  kBlackKeysImage,
  kWhiteKeyImage,
  kStBgImage,
  kSliderImage,
  kLearnImage,
  kInfoImage,
  kQCImage,
  kStFt16Image,
  kStFt8Image,
  kStFt4Image,
  kStFtIVImage,
  kStFluteImage,
  kStReedImage,
  kStShadowImage,
  kStSwitchImage,
  kStLiteImage,
  kAboutImage,
  kNumPanelImages
};

// clang-format off
inline constexpr PanelImage kPanelImages[kNumPanelImages] = {
  // id   name                   frames
  {100, "img/bg.png",            1},
  {101, "img/settings.png",      2},
  {102, "img/help.png",          2},
  {103, "img/ft16.png",          1},
  {104, "img/ft8.png",           1},
  {105, "img/ft4.png",           1},
  {106, "img/ftIV.png",          1},
  {107, "img/flute.png",         1},
  {108, "img/reed.png",          1},
  {109, "img/shadow.png",        1},
  {110, "img/switch.png",        2},
  {111, "img/lite.png",          2},
  {112, "img/black_keys.png",    6},  // the pressed white key, six shapes
  {113, "img/white_key.png",     1},  // the pressed black key
  {114, "img/st_bg.png",         1},
  {115, "img/slider.png",        1},
  {116, "img/learn.png",         2},
  {117, "img/info.png",          11},
  {118, "img/qc.png",            2},
  {119, "img/st_ft16.png",       1},
  {120, "img/st_ft8.png",        1},
  {121, "img/st_ft4.png",        1},
  {122, "img/st_ftIV.png",       1},
  {123, "img/st_flute.png",      1},
  {124, "img/st_reed.png",       1},
  {125, "img/st_shadow.png",     1},
  {126, "img/st_switch.png",     2},
  {127, "img/st_lite.png",       2},
  {128, "img/about_au.png",      1},
};
// clang-format on
