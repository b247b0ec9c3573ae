// Output path checks by device and inode: the output against the input file, and every directory
// from the output up to the root against the bundle directory. The clipping remedy: the organ's
// output is linear in its Volume and in the gain after it, so a cut of the excess in dB brings
// the peak down by exactly that much.
#include "tools/OutputCheck.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>

namespace orvtools
{

namespace
{

constexpr int kMaxDepth = 4096;

// Room left below full scale, in dB: far more than the rounding of a float sample or of the
// printed setting can take back, far less than the tenth of a dB the advice is rounded to.
constexpr double kHeadroomDb = 0.001;

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string DirectoryOf(const std::string& path)
{
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the directory, or one it lies in, is the given directory.
bool LiesInside(std::string path, const struct stat& directory)
{
  struct stat root, here;
  if (stat("/", &root) != 0) return false;
  for (int depth = 0; depth < kMaxDepth && stat(path.c_str(), &here) == 0; ++depth)
  {
    if (SameFile(here, directory)) return true;
    if (SameFile(here, root)) return false;
    path += "/..";
  }
  return false;
}

// The cut that brings the peak to full scale with the headroom, rounded up to a tenth of a dB.
double CutDb(double peak) { return std::ceil(10.0 * (20.0 * std::log10(peak) + kHeadroomDb)) / 10.0; }

// A setting lowered by the cut, rounded down to a tenth of a dB (the tiny term keeps a setting
// that is already a whole tenth from dropping one more for the binary error of the subtraction).
double Lowered(double settingDb, double cutDb) { return std::floor(10.0 * (settingDb - cutDb) + 1e-6) / 10.0; }

std::string Tenths(const char* format, double value)
{
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::string ClippingRemedy(const LevelSettings& settings)
{
  const double cut = CutDb(settings.peak);
  const std::string by = Tenths("%.1f dB", cut);
  const std::string byGain = "lower the output after the organ by at least " + by + " (--gain " +
                             Tenths("%.1f", Lowered(settings.gainDb, cut)) + ")";
  if (!settings.volumeSetBy.empty()) return settings.volumeSetBy + ", so no --set Volume lasts: " + byGain;
  if (!settings.volumeKnown) return byGain;
  const double volume = Lowered(settings.volumeDb, cut);
  if (volume < settings.minVolumeDb)
    return "Volume goes no lower than " + Tenths("%g", settings.minVolumeDb) + " dB: " + byGain;
  return "lower Volume by at least " + by + " (--set Volume=" + Tenths("%.1f", volume) + ")";
}

bool CheckOutputPath(const std::string& output, const std::string& input, const std::string& bundle, std::string* error)
{
  struct stat out, in, bundleDir;
  const bool exists = stat(output.c_str(), &out) == 0;
  if (exists && !input.empty() && stat(input.c_str(), &in) == 0 && SameFile(out, in))
  {
    *error = "the output " + output + " is the input file " + input + "; name another output with -o";
    return false;
  }
  if (stat(bundle.c_str(), &bundleDir) == 0 && S_ISDIR(bundleDir.st_mode) && LiesInside(DirectoryOf(output), bundleDir))
  {
    *error = "the output " + output + " lies inside the bundle " + bundle + "; name another output with -o";
    return false;
  }
  return true;
}

}  // namespace orvtools
