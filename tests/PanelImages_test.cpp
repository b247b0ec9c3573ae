// The 29 panel images against the sizes, frame counts and shapes the panel's controls need:
// every committed file in img/ is read with cairo's PNG loader and checked, and the bundle must
// carry the same bytes. Geometry that the controls fix (positions, the keyboard's key offsets)
// is written here as the controls use it, not taken from the generator.
#include <cairo.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "shell/Orvax.h"

namespace
{

// Both folders are set by the build: the first holds the committed images, the second the copies
// inside the built bundle.
const std::string kImgDir = ORVANTA_IMG_DIR;
const std::string kResources = std::string(ORVAX_BUNDLE_DIR) + "/Contents/Resources";

// An inclusive range for one measurement, checked by ExpectWithin. Both ends belong to it, so
// AtMost(19) accepts a width of 19 and rejects 20.
struct Bound
{
  // The default lower end is 1, so even Any rejects a width or height of zero.
  int lo = 1, hi = INT_MAX;
};
constexpr Bound Any{};
constexpr Bound Exactly(int n) { return {n, n}; }
constexpr Bound AtMost(int n) { return {1, n}; }
constexpr Bound AtLeast(int n) { return {n, INT_MAX}; }
constexpr Bound Between(int lo, int hi) { return {lo, hi}; }

// One image's requirements: w and h apply to the whole file, frameH to a single frame. Frames are
// stacked vertically, so an 11-frame strip has frameH equal to its height divided by 11.
struct ImageRule
{
  int resource;
  const char* file;
  int frames;
  Bound w, frameH, h;
};

// The two keyboard names read the wrong way round: the tests below take the six pressed white keys
// from black_keys.png and the pressed black key from white_key.png. Many upper limits are the
// distance to the next control, such as 19 for a drawbar because the bars at 28 and 47 are 19
// pixels apart.
const ImageRule kRules[] = {
    {100, "bg.png", 1, Exactly(900), Any, Exactly(546)},
    {101, "settings.png", 2, AtMost(54), AtMost(16), Any},
    {102, "help.png", 2, Any, AtMost(16), Any},
    {103, "ft16.png", 1, AtMost(19), Any, Between(51, 91)},
    {104, "ft8.png", 1, AtMost(19), Any, Between(51, 91)},
    {105, "ft4.png", 1, AtMost(19), Any, Between(51, 91)},
    {106, "ftIV.png", 1, AtMost(19), Any, Between(51, 91)},
    {107, "flute.png", 1, AtMost(19), Any, Between(51, 91)},
    {108, "reed.png", 1, AtMost(19), Any, Between(51, 91)},
    {109, "shadow.png", 1, Any, Any, Any},
    {110, "switch.png", 2, AtMost(37), Any, Any},
    {111, "lite.png", 2, AtMost(37), Any, Any},
    {112, "black_keys.png", 6, Exactly(23), Any, Any},
    {113, "white_key.png", 1, AtMost(24), Any, Any},
    {114, "st_bg.png", 1, AtLeast(690), Any, Between(310, 362)},
    {115, "slider.png", 1, Between(1, 131), Any, AtMost(20)},
    {116, "learn.png", 2, AtMost(76), Any, Any},
    {117, "info.png", 11, Any, Any, Any},
    {118, "qc.png", 2, Any, AtMost(20), Any},
    {119, "st_ft16.png", 1, AtMost(28), Any, Between(74, 145)},
    {120, "st_ft8.png", 1, AtMost(28), Any, Between(74, 145)},
    {121, "st_ft4.png", 1, AtMost(28), Any, Between(74, 145)},
    {122, "st_ftIV.png", 1, AtMost(28), Any, Between(74, 145)},
    {123, "st_flute.png", 1, AtMost(28), Any, Between(74, 145)},
    {124, "st_reed.png", 1, AtMost(28), Any, Between(74, 145)},
    {125, "st_shadow.png", 1, Any, Any, Any},
    {126, "st_switch.png", 2, AtMost(54), Any, Any},
    {127, "st_lite.png", 2, AtMost(54), Any, Any},
    {128, "about_au.png", 1, Between(452, 614), Any, Between(185, 531)},
};

// Where the controls place the images (panel pixels).
constexpr int kMainBarX[6] = {28, 47, 66, 85, 121, 140};
// With the bars' top at 383 and the switch row at 474, a main drawbar has at most 91 rows, the
// upper limit in the rule table.
constexpr int kMainBarY = 383;
constexpr int kStBarX[6] = {126, 154, 182, 210, 261, 289};
constexpr int kStBarY = 68;
constexpr int kSwitchRowY = 474;
// The keyboard's left and top edge. It holds four octaves of seven white keys plus one closing C,
// 29 white keys in all.
constexpr int kKeysX = 186, kKeysY = 383, kOctaves = 4;
constexpr int kBottomStripY = 530;
constexpr int kBlackSemitones[5] = {1, 3, 6, 8, 10};

// A rectangle whose right and bottom edges lie one past its last pixel. Inside accepts shared
// edges, so a control flush with the page's border still counts as held by it.
struct Rect
{
  int l, t, r, b;
  bool Inside(const Rect& o) const { return l >= o.l && t >= o.t && r <= o.r && b <= o.b; }
};

// A decoded image; pixels are premultiplied ARGB words.
class Png
{
public:
  // Cairo returns an error surface instead of null when a file can't be read, so construction and
  // destruction work either way. Ok() tells the two cases apart.
  explicit Png(const std::string& path) : mSurface(cairo_image_surface_create_from_png(path.c_str())) {}
  ~Png() { cairo_surface_destroy(mSurface); }
  // The object owns its surface, and a copy would destroy it a second time.
  Png(const Png&) = delete;
  Png& operator=(const Png&) = delete;

  bool Ok() const { return cairo_surface_status(mSurface) == CAIRO_STATUS_SUCCESS; }
  int W() const { return cairo_image_surface_get_width(mSurface); }
  int H() const { return cairo_image_surface_get_height(mSurface); }
  // Cairo loads a PNG with transparency as ARGB32 and one without as a format whose top byte
  // carries no meaning. Alpha asks this first and reports 255 for the latter instead of reading
  // that byte.
  bool HasAlphaChannel() const { return cairo_image_surface_get_format(mSurface) == CAIRO_FORMAT_ARGB32; }
  uint32_t Pixel(int x, int y) const
  {
    // The stride is counted in bytes and may exceed the width times four, so the row is found in
    // bytes before it is read as 32-bit words. Coordinates aren't checked; callers stay below W()
    // and H().
    const unsigned char* row = cairo_image_surface_get_data(mSurface) + y * cairo_image_surface_get_stride(mSurface);
    return reinterpret_cast<const uint32_t*>(row)[x];
  }
  int Alpha(int x, int y) const { return HasAlphaChannel() ? static_cast<int>(Pixel(x, y) >> 24) : 255; }
  // Luma of an opaque pixel, 0 to 255.
  int Luma(int x, int y) const
  {
    // The weights add up to 1000, so white gives 255 and pure red gives 299 * 255 / 1000 = 76.
    // Colours are premultiplied, so a translucent pixel would read darker than it is.
    uint32_t p = Pixel(x, y);
    return static_cast<int>((299 * ((p >> 16) & 255) + 587 * ((p >> 8) & 255) + 114 * (p & 255)) / 1000);
  }

private:
  cairo_surface_t* mSurface;
};

// Loads each image on first use and hands out the same object afterwards. The reference stays
// valid as other images are added, because the map holds pointers and is kept until the program
// ends.
const Png& Image(const char* file)
{
  static std::map<std::string, std::unique_ptr<Png>> cache;
  std::unique_ptr<Png>& png = cache[file];
  // A failed load is cached as well, so a later request returns the same error surface without
  // trying the file again.
  if (!png) png = std::make_unique<Png>(kImgDir + "/" + file);
  return *png;
}

// The division drops a remainder. EveryFileHasItsSizeAndFrames checks that the heights divide
// evenly by the frame counts.
int FrameH(const char* file, int frames) { return Image(file).H() / frames; }

// The panel area one frame covers when drawn at (x, y). With one frame that is the whole image.
Rect ImageRect(const char* file, int x, int y, int frames = 1)
{
  return {x, y, x + Image(file).W(), y + FrameH(file, frames)};
}

// A file that can't be opened yields an empty string and no error, so a caller has to rule out
// emptiness before comparing two results.
std::string Bytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Checks both ends without stopping the test, so one run reports every measurement of an image
// that is out of range.
void ExpectWithin(const char* what, int value, Bound bound)
{
  EXPECT_GE(value, bound.lo) << what;
  EXPECT_LE(value, bound.hi) << what;
}

// Counts the pixels with alpha strictly less than the limit: 1 counts the fully transparent ones,
// 255 all that aren't fully opaque. An image without an alpha channel counts as opaque throughout.
int CountAlpha(const Png& png, int below)
{
  int count = 0;
  for (int y = 0; y < png.H(); ++y)
    for (int x = 0; x < png.W(); ++x) count += png.Alpha(x, y) < below;
  return count;
}

TEST(PanelImages, EveryFileHasItsSizeAndFrames)
{
  for (const ImageRule& rule : kRules)
  {
    SCOPED_TRACE(std::to_string(rule.resource) + " " + rule.file);
    const Png& png = Image(rule.file);
    // Ends the whole test at the first unreadable image, since the size checks that follow would
    // only add misleading failures.
    ASSERT_TRUE(png.Ok());
    // Frame heights are whole numbers of rows; a remainder would shift the later frames against
    // the rows the controls draw from.
    EXPECT_EQ(png.H() % rule.frames, 0) << "frames stack into the height";
    ExpectWithin("width", png.W(), rule.w);
    ExpectWithin("frame height", png.H() / rule.frames, rule.frameH);
    ExpectWithin("height", png.H(), rule.h);
  }
}

TEST(PanelImages, TheBundleCarriesTheSameFiles)
{
  for (const ImageRule& rule : kRules)
  {
    SCOPED_TRACE(rule.file);
    std::string committed = Bytes(kImgDir + "/" + rule.file);
    // Without this, a file missing from both folders would compare equal as two empty strings.
    ASSERT_FALSE(committed.empty());
    EXPECT_EQ(Bytes(kResources + "/" + rule.file), committed);
  }
}

TEST(PanelImages, TheBackgroundIsOpaque)
{
  const Png& bg = Image("bg.png");
  EXPECT_EQ(CountAlpha(bg, 255), 0);
}

TEST(PanelImages, DrawbarsAreCutOutAndContinuous)
{
  const char* files[] = {"ft16.png",    "ft8.png",    "ft4.png",    "ftIV.png",    "flute.png",    "reed.png",
                         "st_ft16.png", "st_ft8.png", "st_ft4.png", "st_ftIV.png", "st_flute.png", "st_reed.png"};
  for (const char* file : files)
  {
    SCOPED_TRACE(file);
    const Png& png = Image(file);
    ASSERT_TRUE(png.HasAlphaChannel());
    EXPECT_GT(CountAlpha(png, 1), 0) << "transparent round the drawbar's shape";
    // Each row must hold at least one fully opaque pixel, so a bar can't break into separate
    // pieces along its height.
    for (int y = 0; y < png.H(); ++y)
    {
      int opaque = 0;
      for (int x = 0; x < png.W(); ++x) opaque += png.Alpha(x, y) == 255;
      EXPECT_GT(opaque, 0) << "row " << y << " shows nothing of the drawbar";
    }
  }
}

TEST(PanelImages, DrawbarRowsFitBetweenTheirNeighbours)
{
  const char* main[6] = {"ft16.png", "ft8.png", "ft4.png", "ftIV.png", "flute.png", "reed.png"};
  const char* page[6] = {"st_ft16.png", "st_ft8.png", "st_ft4.png", "st_ftIV.png", "st_flute.png", "st_reed.png"};
  for (int i = 0; i < 6; ++i)
  {
    SCOPED_TRACE(main[i]);
    // The sixth bar has no neighbour to its right. For the others the limit is the next bar's left
    // edge: 28 + 19 = 47 on the main page, 126 + 28 = 154 on the settings page.
    if (i < 5)
    {
      EXPECT_LE(kMainBarX[i] + Image(main[i]).W(), kMainBarX[i + 1]);
      EXPECT_LE(kStBarX[i] + Image(page[i]).W(), kStBarX[i + 1]);
    }
    EXPECT_LE(kMainBarY + Image(main[i]).H(), kSwitchRowY) << "above the switch row";
    // The settings bars start at 68, which leaves them 145 rows, the rule table's upper limit.
    EXPECT_LE(kStBarY + Image(page[i]).H(), 213) << "above the page's switch row";
  }
}

TEST(PanelImages, ShadowsCoverTheirDrawbarsAndLetThemShow)
{
  struct Row
  {
    const char* shadow;
    int x, y;
    const int* barX;
    const char* bar;
  };
  // One shadow image lies over a whole row of six bars and starts at the same height as they do.
  // On the main page it begins 6 pixels left of the first bar, on the settings page exactly at it.
  const Row rows[] = {{"shadow.png", 22, kMainBarY, kMainBarX, "ft16.png"},
                      {"st_shadow.png", 126, kStBarY, kStBarX, "st_ft16.png"}};
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.shadow);
    Rect shade = ImageRect(row.shadow, row.x, row.y);
    // The first bar's image stands in for all six, so only its size is tested at each of the six
    // positions.
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(ImageRect(row.bar, row.barX[i], row.y).Inside(shade)) << "drawbar " << i;
    const Png& png = Image(row.shadow);
    int pixels = png.W() * png.H();
    // More than three quarters of the pixels must have an alpha below 64.
    EXPECT_GT(CountAlpha(png, 64), pixels * 3 / 4) << "mostly transparent";
    // Equality with the pixel count means that no single pixel reaches an alpha of 200.
    EXPECT_EQ(CountAlpha(png, 200), pixels) << "nowhere dense enough to hide a drawbar";
  }
}

TEST(PanelImages, SwitchesAndLampsStandSideBySide)
{
  // Each sum is one image's right edge, tested against the left edge of the control beside it: a
  // switch of the full 37 pixels at 49 ends at 86, where the lamp starts.
  EXPECT_LE(49 + Image("switch.png").W(), 86);
  EXPECT_LE(86 + Image("lite.png").W(), 123);
  EXPECT_LE(158 + Image("st_switch.png").W(), 212);
  EXPECT_LE(212 + Image("st_lite.png").W(), 266);
  EXPECT_LE(kSwitchRowY + FrameH("switch.png", 2), kBottomStripY);
}

// The pressed white key's frames: frame 1 C and F, 2 D, 3 E and B, 4 G, 5 A, 6 the top C.
struct WhiteKey
{
  // Semitone within the octave, and the frame counted from 1, so its first row in the strip is
  // (frame - 1) * frame height.
  int semitone, frame;
};
// Keys with the same black neighbours share a frame, which is why C and F both use 1. Frame 6
// isn't listed because the top C lies outside the repeating octave and is checked separately.
constexpr WhiteKey kWhiteKeys[] = {{0, 1}, {2, 2}, {4, 3}, {5, 1}, {7, 4}, {9, 5}, {11, 3}};

TEST(PanelImages, PressedWhiteKeysLeaveTheBlackKeysShowing)
{
  // Despite the file names, this strip holds the white keys, and white_key.png supplies the black
  // key's width and height.
  const Png& white = Image("black_keys.png");
  const int hk = white.H() / 6, ww = white.W();
  const int bw = Image("white_key.png").W(), bh = Image("white_key.png").H();
  for (const WhiteKey& key : kWhiteKeys)
  {
    SCOPED_TRACE("semitone " + std::to_string(key.semitone));
    int left = Orvax::mKeyCoords[key.semitone];
    int top = hk * (key.frame - 1);
    // Marks the columns of this white key that a black key covers, counted from the key's left
    // edge. The array is large enough because the rule table fixes the width at 23.
    bool notch[64] = {};
    // A black key is drawn one pixel right of its offset and is bw pixels wide. Every black key is
    // tried against every white one, and the range test keeps only the columns that overlap.
    for (int b : kBlackSemitones)
      for (int x = Orvax::mKeyCoords[b] + 1; x < Orvax::mKeyCoords[b] + 1 + bw; ++x)
        if (x - left >= 0 && x - left < ww) notch[x - left] = true;
    for (int x = 0; x < ww; ++x)
      if (notch[x])
      {
        // A covered column must be fully transparent for the black key's whole height, or the
        // pressed white key would paint over the black one.
        for (int y = 0; y < bh; ++y) ASSERT_EQ(white.Alpha(x, top + y), 0) << "column " << x << " row " << y;
        if (x < ww - 1)  // the last column may stay clear: the gap to the next key
        {
          // Row bh is the first below the black key; the sample is taken two rows further down,
          // where the key must be solid again.
          EXPECT_EQ(white.Alpha(x, top + bh + 2), 255) << "the key widens below the black keys, column " << x;
        }
      }
    EXPECT_GT(white.Alpha(ww / 2, top), 0) << "the key's middle reaches its top";
  }
  // Frame 6 starts at row 5 * hk. Only its top row is sampled, leaving out the first column and
  // the last two.
  for (int x = 1; x < ww - 2; ++x) EXPECT_EQ(white.Alpha(x, 5 * hk), 255) << "the top C has no notch";
}

TEST(PanelImages, TheBackgroundKeyboardMatchesTheKeyImages)
{
  const Png& bg = Image("bg.png");
  const Png& white = Image("black_keys.png");
  const int hk = white.H() / 6, ww = white.W();
  const int bw = Image("white_key.png").W(), bh = Image("white_key.png").H();
  for (int octave = 0; octave < kOctaves; ++octave)
  {
    // An octave is seven white keys wide: 7 * 23 = 161 pixels, so the second one starts at 186 +
    // 161 = 347.
    int left = kKeysX + octave * 7 * ww;
    SCOPED_TRACE("octave " + std::to_string(octave));
    for (int b : kBlackSemitones)  // the unpressed black keys stand where the pressed one is drawn
      for (int x = left + Orvax::mKeyCoords[b] + 1; x < left + Orvax::mKeyCoords[b] + 1 + bw; x += bw - 1)
      {
        EXPECT_LT(bg.Luma(x, kKeysY + 1), 100) << "black key at x " << x;
        EXPECT_LT(bg.Luma(x, kKeysY + bh - 2), 100) << "black key at x " << x;
      }
    for (const WhiteKey& key : kWhiteKeys)  // a pressed white key covers only white in the background
    {
      int keyL = left + Orvax::mKeyCoords[key.semitone];
      for (int y = 0; y < bh; ++y)
        for (int x = 0; x < ww; ++x)
        {
          // Only opaque pixels of the pressed key are compared, so its transparent notches may lie
          // over the dark black keys.
          if (white.Alpha(x, hk * (key.frame - 1) + y) == 255)
          {
            ASSERT_GT(bg.Luma(keyL + x, kKeysY + y), 150) << "semitone " << key.semitone << " at " << x << "," << y;
          }
        }
      // The loop above covers the part beside the black keys; this samples the broad part, 12 rows
      // above the key's lower end.
      EXPECT_GT(bg.Luma(keyL + ww / 2, kKeysY + hk - 12), 150) << "white key " << key.semitone;
    }
  }
}

TEST(PanelImages, EveryShownFrameDiffers)
{
  const std::pair<const char*, int> files[] = {{"settings.png", 2},  {"switch.png", 2}, {"lite.png", 2},
                                               {"learn.png", 2},     {"info.png", 11},  {"qc.png", 2},
                                               {"st_switch.png", 2}, {"st_lite.png", 2}};
  for (const auto& [file, frames] : files)
  {
    const Png& png = Image(file);
    const int h = png.H() / frames;
    // Every pair is compared once, not only neighbouring frames: the 11 frames of info.png make 55
    // pairs.
    for (int a = 0; a < frames; ++a)
      for (int b = a + 1; b < frames; ++b)
      {
        int differing = 0;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < png.W(); ++x) differing += png.Pixel(x, a * h + y) != png.Pixel(x, b * h + y);
        // More than 10 pixels must differ, so a few stray ones don't pass as a separate picture.
        EXPECT_GT(differing, 10) << file << " frames " << a + 1 << " and " << b + 1;
      }
  }
}

TEST(PanelImages, BlackKeysFitTheKeyOffsets)
{
  const int ww = Image("black_keys.png").W(), hk = FrameH("black_keys.png", 6);
  const int bw = Image("white_key.png").W(), bh = Image("white_key.png").H();
  EXPECT_LT(bh, hk);
  const int octave = 7 * ww;
  for (int i = 0; i < 5; ++i)
  {
    int b = kBlackSemitones[i];
    // The zone starts at the key's offset, while the drawn key sits one pixel further right and
    // therefore ends at zoneR + 1.
    int zoneL = Orvax::mKeyCoords[b], zoneR = zoneL + bw;
    // The last black key is followed by the first of the next octave, whose offset is one octave
    // width larger.
    int next = i < 4 ? Orvax::mKeyCoords[kBlackSemitones[i + 1]] : octave + Orvax::mKeyCoords[1];
    SCOPED_TRACE("black semitone " + std::to_string(b));
    EXPECT_LE(zoneR + 1, next) << "drawn key stays clear of the next black zone";
    int boundary = Orvax::mKeyCoords[b + 1];  // the white key right of the black key starts here
    // The black key must reach over the border between its two white neighbours, with part of its
    // zone on either side.
    EXPECT_LT(zoneL, boundary);
    EXPECT_GT(zoneR, boundary);
  }
  // The 29 white keys end at 186 + 29 * 23 = 853.
  EXPECT_EQ(kKeysX + (7 * kOctaves + 1) * ww, 853);
  EXPECT_LE(kKeysY + hk, kBottomStripY);
}

TEST(PanelImages, TheSettingsPageHoldsItsControls)
{
  // The first entry's right edge, 780, needs a page 690 wide from x 90, and its bottom, 331, one
  // 310 high from y 21: the lower limits in the rule table.
  Rect page = ImageRect("st_bg.png", 90, 21);
  const int sw = Image("slider.png").W(), sh = Image("slider.png").H();
  struct Placed
  {
    const char* what;
    Rect rect;
  };
  std::vector<Placed> controls = {
      {"page hit area", {120, 21, 780, 331}},
      {"close box", {742, 21, 780, 35}},
      {"lamp", ImageRect("st_lite.png", 212, 213, 2)},
      {"panic", ImageRect("st_switch.png", 158, 213, 2)},
      {"vibrato", ImageRect("st_switch.png", 266, 213, 2)},
      {"learn", ImageRect("learn.png", 119, 317, 2)},
      {"learn display", ImageRect("info.png", 195, 319, 11)},
      {"QC", ImageRect("qc.png", 457, 46, 2)},
  };
  for (int i = 0; i < 6; ++i) controls.push_back({"drawbar", ImageRect("st_ft16.png", kStBarX[i], kStBarY)});
  // Twelve sliders, 20 pixels apart, from 68 to 288. The loop ends on exact equality, so the end
  // value must stay a whole number of steps from the start.
  for (int y = 68; y != 308; y += 20) controls.push_back({"tuning slider", {364, y - 2, 364 + 165, y + sh + 2}});
  for (int y : {68, 88, 141, 161, 214, 234, 288}) controls.push_back({"slider", {609, y - 2, 609 + 165, y + sh + 2}});
  for (const Placed& c : controls) EXPECT_TRUE(c.rect.Inside(page)) << c.what;
  EXPECT_LT(sw, 132);
  EXPECT_GT(Image("qc.png").W(), FrameH("qc.png", 2)) << "QC's square takes the mouse, its label lies right of it";
  EXPECT_LE(119 + Image("learn.png").W(), 195) << "the learn button ends where its display begins";
}

// A slider's readout (size 17: 12-pixel "Arial") has its line top int(12 / 4) + 6 rows below the
// readout box's top, y + 1; its digits end on the baseline, which must not pass the bottom of
// the slider's drawing rectangle, y + H + 2, or the redraw would leave their last row behind.
TEST(PanelImages, TheReadoutTextStaysInsideTheSliderRectangle)
{
  // Only font metrics are needed and nothing is drawn, so a single pixel is enough.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 12);
  cairo_font_options_t* options = cairo_font_options_create();
  // Rounds the metrics to whole pixels. The options can be destroyed right after being set,
  // because cairo keeps its own copy.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);

  const int points = 12, textTop = 1;
  // The sum is 1 + 3 + 6 plus the rounded ascent. An ascent of 11 puts the baseline at 21, which
  // needs a slider image at least 19 rows high.
  const int baseline = textTop + points / 4 + 6 + static_cast<int>(font.ascent + 0.5);
  EXPECT_LE(baseline, Image("slider.png").H() + 2);
}

TEST(PanelImages, TheAboutBoxLeavesTheVersionAreaClear)
{
  const Png& about = Image("about_au.png");
  ASSERT_TRUE(about.HasAlphaChannel());
  EXPECT_EQ(about.Alpha(0, 0), 0) << "the box's corner is see-through";
  // The area spans rows 90 to 111 and columns 125 to 451, which is why the rule table demands a
  // width of at least 452.
  for (int y = 90; y < 112; ++y)
    for (int x = 125; x < 452; ++x)
    {
      // Opacity is asserted before brightness, since the luma of a premultiplied pixel means its
      // real colour only when it is opaque.
      ASSERT_EQ(about.Alpha(x, y), 255) << x << "," << y;
      ASSERT_GT(about.Luma(x, y), 200) << "dark grey text must read on it, at " << x << "," << y;
    }
  int ink = 0;  // the address drawn in the link zone
  // The zone ends at row 184, inside the minimum height of 185. More than 50 dark pixels must be
  // found in it.
  for (int y = 170; y < 185; ++y)
    for (int x = 39; x < 233; ++x) ink += about.Luma(x, y) < 128;
  EXPECT_GT(ink, 50);
}

}  // namespace
