// RtMidi inputs feeding the live player. The callback only stamps the arrival time and pushes
// three bytes into a lock-free ring: it never blocks RtMidi's thread. System messages, sysex
// and timing are ignored at the port.
#include "tools/MidiInputs.h"

#include <rtmidi/RtMidi.h>
#include <unistd.h>

namespace orvtools
{

namespace
{

constexpr const char* kClientName = "Orvanta MIDI";
constexpr const char* kAlsaSequencer = "/dev/snd/seq";

std::string PortList(RtMidiIn& midi)
{
  std::string list;
  const unsigned int count = midi.getPortCount();
  for (unsigned int i = 0; i < count; ++i) list += (i ? ", \"" : "\"") + midi.getPortName(i) + "\"";
  return list.empty() ? "none" : list;
}

}  // namespace

struct MidiInputs::Input
{
  std::unique_ptr<RtMidiIn> midi;
  orvhost::LivePlayer* player = nullptr;
  int index = 0;
  std::string failure;  // the first error or warning RtMidi reported

  // RtMidi reports some failures (a JACK server that is not running) only as warnings; with a
  // callback set nothing is printed or thrown, and every report counts as a failure.
  static void OnError(RtMidiError::Type, const std::string& text, void* userData)
  {
    Input* input = static_cast<Input*>(userData);
    if (input->failure.empty()) input->failure = text;
  }

  static void OnMessage(double, std::vector<unsigned char>* message, void* userData)
  {
    const Input* input = static_cast<const Input*>(userData);
    if (!message || message->empty()) return;
    orvhost::LiveMidi live{orvhost::MonotonicNanoseconds(), (*message)[0], 0, 0};
    if (message->size() > 1) live.data1 = (*message)[1];
    if (message->size() > 2) live.data2 = (*message)[2];
    input->player->OnLiveMidi(input->index, live);
  }
};

MidiInputs::MidiInputs() = default;

MidiInputs::~MidiInputs() { Close(); }

bool MidiInputs::Open(const std::string& api, const std::vector<std::string>& connectTo, orvhost::LivePlayer* player,
                      std::string* error)
{
  const RtMidi::Api midiApi = api == "jack" ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA;
  // Without the sequencer device RtMidi and ALSA would print their own errors: say it once.
  if (midiApi == RtMidi::LINUX_ALSA && access(kAlsaSequencer, R_OK | W_OK) != 0)
  {
    *error = std::string("the ALSA sequencer (") + kAlsaSequencer + ") is not available";
    return false;
  }
  try
  {
    for (size_t i = 0; i <= connectTo.size(); ++i)
    {
      // The fields the callback reads are set before RtMidi starts the thread that calls it.
      std::unique_ptr<Input> input(new Input);
      input->player = player;
      input->index = static_cast<int>(i);
      input->midi.reset(new RtMidiIn(midiApi, kClientName));
      input->midi->setErrorCallback(&Input::OnError, input.get());
      input->midi->ignoreTypes(true, true, true);
      input->midi->setCallback(&Input::OnMessage, input.get());
      if (i == 0)
        input->midi->openVirtualPort(kOwnMidiPort);
      else
      {
        const std::string& name = connectTo[i - 1];
        const unsigned int count = input->midi->getPortCount();
        unsigned int port = 0;
        while (port < count && input->midi->getPortName(port).find(name) == std::string::npos) ++port;
        if (port == count)
        {
          *error = "--midi-in: no MIDI port named \"" + name + "\" (ports: " + PortList(*input->midi) + ")";
          Close();
          return false;
        }
        // Each connection is a port of its own, numbered in the order of the --midi-in options.
        input->midi->openPort(port, std::string(kOwnMidiPort) + " " + std::to_string(i));
      }
      if (!input->failure.empty())
      {
        *error = "MIDI (" + api + "): " + input->failure;
        Close();
        return false;
      }
      mInputs.push_back(std::move(input));
    }
    return true;
  }
  catch (const RtMidiError& e)
  {
    *error = "MIDI (" + api + "): " + e.getMessage();
    Close();
    return false;
  }
}

void MidiInputs::Close()
{
  for (std::unique_ptr<Input>& input : mInputs)
    if (input->midi) input->midi->closePort();
  mInputs.clear();
}

}  // namespace orvtools
