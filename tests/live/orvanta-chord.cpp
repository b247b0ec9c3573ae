// orvanta-chord: a test program that plays like a MIDI keyboard over JACK MIDI. It opens a JACK
// MIDI output with RtMidi, connects it to the first input port whose name contains the given
// text (waiting for the port to appear), plays the notes at once, holds them and lets go. With
// "offer:NAME" as the port it instead offers an output port NAME for the player to connect to,
// and plays when told to with SIGUSR1 (the test sends it once it sees the connection).
//
//   orvanta-chord PORT HOLD_MS NOTE...
// Exit status: 0 played, 1 no such port within five seconds or a MIDI error, 2 bad arguments.
#include <pthread.h>
#include <rtmidi/RtMidi.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr int kPortWaitMs = 5000, kPollMs = 50, kDrainMs = 300, kGoWaitSeconds = 30;
constexpr const char* kOffer = "offer:";

bool FindPort(RtMidiOut& out, const std::string& name, unsigned int* port)
{
  for (int waited = 0; waited < kPortWaitMs; waited += kPollMs)
  {
    const unsigned int count = out.getPortCount();
    for (unsigned int i = 0; i < count; ++i)
      if (out.getPortName(i).find(name) != std::string::npos)
      {
        *port = i;
        return true;
      }
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  return false;
}

// Blocks SIGUSR1 (from the start, so that an early one is kept) and waits for it.
sigset_t GoSignal()
{
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGUSR1);
  return set;
}

bool WaitForGo()
{
  const sigset_t set = GoSignal();
  const timespec limit{kGoWaitSeconds, 0};
  return sigtimedwait(&set, nullptr, &limit) == SIGUSR1;
}

void Send(RtMidiOut& out, unsigned char status, unsigned char data1, unsigned char data2)
{
  std::vector<unsigned char> message = {status, data1, data2};
  out.sendMessage(&message);
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 4)
  {
    std::fprintf(stderr, "usage: orvanta-chord PORT HOLD_MS NOTE...\n");
    return 2;
  }
  const sigset_t go = GoSignal();
  pthread_sigmask(SIG_BLOCK, &go, nullptr);  // before RtMidi starts threads, so they inherit it
  const std::string portName = argv[1];
  const int holdMs = std::atoi(argv[2]);
  std::vector<unsigned char> notes;
  for (int i = 3; i < argc; ++i) notes.push_back(static_cast<unsigned char>(std::atoi(argv[i])));
  try
  {
    RtMidiOut out(RtMidi::UNIX_JACK, "orvanta-chord");
    if (portName.rfind(kOffer, 0) == 0)
    {
      out.openVirtualPort(portName.substr(std::string(kOffer).size()));
      if (!WaitForGo())
      {
        std::fprintf(stderr, "orvanta-chord: nobody said go\n");
        return 1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(kDrainMs));
    }
    else
    {
      unsigned int port = 0;
      if (!FindPort(out, portName, &port))
      {
        std::fprintf(stderr, "orvanta-chord: no MIDI input port named \"%s\"\n", portName.c_str());
        return 1;
      }
      out.openPort(port, "out");
      // Let the connection settle before the first note, so that none is lost on the way.
      std::this_thread::sleep_for(std::chrono::milliseconds(kDrainMs));
    }
    for (unsigned char note : notes) Send(out, 0x90, note, 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    for (unsigned char note : notes) Send(out, 0x80, note, 64);
    std::this_thread::sleep_for(std::chrono::milliseconds(kDrainMs));
    out.closePort();
  }
  catch (const RtMidiError& e)
  {
    std::fprintf(stderr, "orvanta-chord: %s\n", e.getMessage().c_str());
    return 1;
  }
  return 0;
}
