// Conformance phase of the host state: the class info saved from one instance restores every
// parameter and the sound in another, saves back to the same bytes, and damaged or foreign
// state is refused without changing anything.
#include <cmath>

#include "host/validate/Phases.h"

namespace orvvalidate
{

namespace
{

using orvhost::RenderResult;

std::vector<float> ParameterValues(orvhost::Instance& instance, const std::vector<UInt32>& ids)
{
  std::vector<float> values;
  for (UInt32 id : ids)
  {
    float value = NAN;
    instance.GetParameter(id, &value);
    values.push_back(value);
  }
  return values;
}

// Moves every parameter off its default: 30 % into its range, whole-numbered ones to the nearest
// whole position (as a host sets them; the state chunk keeps "QC" as a switch). The receive
// channel stays at its default, so that the test notes are heard.
void MoveParameters(orvhost::Instance& instance, Phase& phase, const std::vector<UInt32>& ids)
{
  for (UInt32 id : ids)
  {
    AudioUnitParameterInfo info{};
    if (!phase.Succeeds(instance.GetParameterInfo(id, &info), "parameter info")) continue;
    if (std::string(info.name) == "Channel") continue;
    float value = info.minValue + 0.3f * (info.maxValue - info.minValue);
    if (info.flags & (kAUParamFlag_IsInteger | kAUParamFlag_IsBoolean)) value = std::floor(value + 0.5f);
    phase.Succeeds(instance.SetParameter(id, value), "setting parameter " + std::to_string(id));
  }
}

std::vector<float> Play(orvhost::Instance& instance, Phase& phase, const char* label)
{
  RenderResult result;
  std::vector<orvhost::TimedMidi> events = Join(ChordOn(0), {{400, 0x90, 48, 127}, {400, 0x90, 96, 1}});
  events = Join(events, ChordOff(5000));
  if (!MakeRepeatable(instance, 22050.0, phase) || !phase.Succeeds(instance.Reset(), "reset")) return {};
  phase.Succeeds(orvhost::RenderEvents(instance, events, 8192, 256, &result), std::string(label) + ": render");
  return result.left;
}

}  // namespace

void StateRoundTripPhase(Context& context, Phase& phase)
{
  std::unique_ptr<orvhost::Instance> source = OpenReady(context, phase, 22050.0, 1024);
  std::unique_ptr<orvhost::Instance> target = OpenReady(context, phase, 22050.0, 1024);
  if (!source || !target) return;
  std::vector<UInt32> ids;
  if (!phase.Succeeds(source->GetParameterList(&ids), "reading the parameter list")) return;

  phase.Succeeds(source->SelectPreset(3), "selecting preset 3");
  MoveParameters(*source, phase, ids);
  std::vector<uint8_t> saved;
  if (!phase.Succeeds(source->GetClassInfo(&saved), "saving the class info")) return;
  const std::vector<float> before = ParameterValues(*target, ids);

  // Damaged state changes nothing.
  std::vector<uint8_t> damaged(saved.begin(), saved.begin() + static_cast<long>(saved.size() / 2));
  phase.Refused(target->SetClassInfo(damaged), "restoring half of the saved class info");
  phase.Refused(target->SetClassInfo({}), "restoring an empty class info");
  std::vector<uint8_t> garbage(saved.size());
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 131u + 7u);
  phase.Refused(target->SetClassInfo(garbage), "restoring garbage as class info");
  phase.Check(ParameterValues(*target, ids) == before, "refused class info changed parameters");

  if (!phase.Succeeds(target->SetClassInfo(saved), "restoring the saved class info")) return;
  const std::vector<float> expected = ParameterValues(*source, ids), got = ParameterValues(*target, ids);
  for (size_t i = 0; i < ids.size(); ++i)
    phase.Check(got[i] == expected[i],
                "parameter " + std::to_string(ids[i]) + " restores as " + Num(got[i]) + ", saved " + Num(expected[i]));
  int32_t sourcePreset = -1, targetPreset = -2;
  std::string sourceName, targetName;
  if (phase.Succeeds(source->GetPresentPreset(&sourcePreset, &sourceName), "the saving instance's preset") &&
      phase.Succeeds(target->GetPresentPreset(&targetPreset, &targetName), "the restoring instance's preset"))
    phase.Check(sourceName == targetName,
                "the restored preset is \"" + targetName + "\", saved \"" + sourceName + "\"");

  std::vector<uint8_t> again;
  if (phase.Succeeds(target->GetClassInfo(&again), "saving the restored class info"))
    phase.Check(again == saved, "the restored instance saves other bytes than it was given");

  const std::vector<float> sourceSound = Play(*source, phase, "the saving instance");
  const std::vector<float> targetSound = Play(*target, phase, "the restoring instance");
  phase.Check(!sourceSound.empty() && SameBits(sourceSound, targetSound),
              "the restored instance sounds different from the saving one");
  phase.Note("class info of " + std::to_string(saved.size()) + " bytes");
}

}  // namespace orvvalidate
