// orvanta-validate: a conformance run of a built component bundle, in the manner of the host
// platform's own validator. It opens the bundle as a host would, runs the phases of Phases.h in
// order through the component entry and the fast-dispatch procedures, prints each phase with its
// verdict, and ends with PASS or FAIL. One thread.
// Exit status: 0 every phase passed, 1 a phase failed, 2 bad command line or a bundle that does
// not open.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/validate/Phases.h"

namespace
{

constexpr const char* kUsage =
    "usage: orvanta-validate [--bundle PATH] [--quick]\n"
    "\n"
    "Checks a component bundle the way a host relies on it: registration, open and close,\n"
    "initialisation, properties, parameters, presets, rendering at sample rates from 8000 to\n"
    "192000 Hz and block sizes from 1 to 4096, the frame limit, bypass, MIDI, fast dispatch and\n"
    "state round trips. Prints each phase and ends with PASS or FAIL.\n"
    "\n"
    "options:\n"
    "  --bundle PATH  the bundle to check (default: the one this build made); also --bundle=PATH\n"
    "  --quick        three sample rates and three block sizes instead of nine and six\n"
    "  -h, --help     show this text\n";

bool ParseArgs(int argc, char** argv, orvvalidate::Options* options)
{
  options->bundlePath = orvhost::DefaultBundlePath();
  for (int i = 1; i < argc; ++i)
  {
    const std::string arg = argv[i];
    if (arg == "--bundle" || arg.rfind("--bundle=", 0) == 0)
    {
      const bool joined = arg != "--bundle";
      options->bundlePath = joined ? arg.substr(9) : i + 1 < argc ? argv[++i] : "";
      if (options->bundlePath.empty())
      {
        std::fprintf(stderr, "orvanta-validate: --bundle needs a path\n");
        return false;
      }
    }
    else if (arg == "--quick")
      options->quick = true;
    else if (arg == "-h" || arg == "--help")
    {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    else
    {
      std::fprintf(stderr, "orvanta-validate: unknown argument \"%s\" (see --help)\n", arg.c_str());
      return false;
    }
  }
  return true;
}

void PrintPhase(int number, int count, const orvvalidate::Phase& phase, double seconds)
{
  std::printf("[%2d/%d] %-56s %s  (%d checks, %.2f s)\n", number, count, phase.Name().c_str(),
              phase.Passed() ? "PASS" : "FAIL", phase.Checks(), seconds);
  for (const std::string& note : phase.Notes()) std::printf("         %s\n", note.c_str());
  for (const std::string& failure : phase.Failures()) std::printf("         FAILED: %s\n", failure.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
  orvvalidate::Context context;
  if (!ParseArgs(argc, argv, &context.options)) return 2;
  if (context.options.quick)
  {
    context.rates = {8000, 44100, 192000};
    context.blocks = {1, 137, 4096};
  }
  else
  {
    context.rates = {8000, 11025, 22050, 44100, 48000, 88200, 96000, 176400, 192000};
    context.blocks = {1, 64, 137, 512, 1024, 4096};
  }

  std::printf("orvanta-validate: %s\n", context.options.bundlePath.c_str());
  const int count = static_cast<int>(sizeof orvvalidate::kPhases / sizeof orvvalidate::kPhases[0]);
  int passed = 0;
  for (int i = 0; i < count; ++i)
  {
    const orvvalidate::PhaseEntry& entry = orvvalidate::kPhases[i];
    orvvalidate::Phase phase(entry.name);
    const auto start = std::chrono::steady_clock::now();
    if (entry.needsBundle && !context.bundle)
      phase.Check(false, "not run: the bundle did not open");
    else
      entry.run(context, phase);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    PrintPhase(i + 1, count, phase, seconds);
    if (phase.Passed()) ++passed;
  }
  const bool ok = passed == count;
  std::printf("%s: %d of %d phases passed\n", ok ? "PASS" : "FAIL", passed, count);
  if (!context.bundle) return 2;  // the first phase said why
  return ok ? 0 : 1;
}
