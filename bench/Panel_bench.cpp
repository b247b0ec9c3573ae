// The panel's redraw as the view's timer runs it: a full redraw of the 900 x 546 frame, a tick
// after one drawbar moved, and a tick after one key went down (the keyboard is redrawn whole).
// The instrument is built directly, with its images from the build's bundle; "redraws/s" is
// the number of such ticks one core manages in a second.
#include <benchmark/benchmark.h>

#include <memory>

#include "host/Host.h"
#include "iplug/IGraphics.h"
#include "shell/Orvax.h"
#include "shell/OrvaxIdentity.h"
#include "swell/bundle.h"

namespace
{

std::unique_ptr<Orvax> MakeOrvax()
{
  RegisterBundlePath(kBundleID, orvhost::DefaultBundlePath().c_str());
  IPlugInstanceInfo info;
  info.mBundleID.Set(kBundleID);
  info.mCocoaViewFactoryClassName.Set(kViewClassName);
  std::unique_ptr<Orvax> plug(new Orvax(info));
  plug->GetGUI()->Tick();
  return plug;
}

void CountRedraws(benchmark::State& state)
{
  state.counters["redraws/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PanelFullRedraw(benchmark::State& state)
{
  std::unique_ptr<Orvax> plug = MakeOrvax();
  IGraphics* graphics = plug->GetGUI();
  if (graphics->GetControl(0)->GetRECT()->NoArea()) state.SkipWithError("the panel images are not in the bundle");
  for (auto _ : state)
  {
    graphics->SetAllControlsDirty();
    benchmark::DoNotOptimize(graphics->Tick());
  }
  CountRedraws(state);
}
BENCHMARK(BM_PanelFullRedraw);

void BM_PanelTickDrawbarMoved(benchmark::State& state)
{
  std::unique_ptr<Orvax> plug = MakeOrvax();
  IGraphics* graphics = plug->GetGUI();
  IControl* drawbar = graphics->GetControl(2);
  int step = 0;
  for (auto _ : state)
  {
    drawbar->SetValueFromPlug((++step % 9) / 8.0);
    benchmark::DoNotOptimize(graphics->Tick());
  }
  CountRedraws(state);
}
BENCHMARK(BM_PanelTickDrawbarMoved);

void BM_PanelTickKeyPressed(benchmark::State& state)
{
  std::unique_ptr<Orvax> plug = MakeOrvax();
  IGraphics* graphics = plug->GetGUI();
  IControl* keyboard = graphics->GetControl(kKeyboardCtrl);
  for (auto _ : state)
  {
    keyboard->SetDirty(false);  // as the render loop marks it when a key's contacts change
    benchmark::DoNotOptimize(graphics->Tick());
  }
  CountRedraws(state);
}
BENCHMARK(BM_PanelTickKeyPressed);

}  // namespace
