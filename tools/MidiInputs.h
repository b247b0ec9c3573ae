// The player's live MIDI inputs through RtMidi: its own input port "Orvanta MIDI In", which
// other programs connect to, and one connection to each existing port named with --midi-in.
// Each input's messages arrive on RtMidi's thread for that input, are timestamped there and
// handed to the live player's ring for that input. Opened and closed on the main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/LivePlayer.h"

class RtMidiIn;

namespace orvtools
{

constexpr const char* kOwnMidiPort = "Orvanta MIDI In";

class MidiInputs
{
public:
  MidiInputs();
  ~MidiInputs();  // closes every port
  MidiInputs(const MidiInputs&) = delete;
  MidiInputs& operator=(const MidiInputs&) = delete;

  // api is "jack" (JACK MIDI) or "alsa" (the ALSA sequencer). Input 0 of the player is the own
  // port, input i + 1 the connection to connectTo[i] (the first port whose name contains it).
  // False with a message when a port cannot be opened or a named port does not exist.
  bool Open(const std::string& api, const std::vector<std::string>& connectTo, orvhost::LivePlayer* player,
            std::string* error);
  void Close();

private:
  struct Input;
  std::vector<std::unique_ptr<Input>> mInputs;
};

}  // namespace orvtools
