// Reading orvanta-panel's events. Every number is checked whole (decimal, or 0x hex where a
// MIDI byte is meant) and against its range, so that a bad line is refused before anything
// is applied. Tool main thread.
#include "tools/PanelScript.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "au/AUView.h"

namespace orvtools
{
namespace
{
// Turns event text into checked PanelEvent records. ReadPanelEvents takes the -e texts first and
// the script's lines after them, and hands them one at a time to ParsePanelEvent, which looks up
// the first word in kGrammar and lets that row decide which words must follow. ParseWhole and
// InRange check the whole numbers, and ParseModifier turns trailing words into bits. A refusal
// travels up as false with a message, and reading stops at the first bad event.
struct Grammar
{
  const char* name;
  PanelEvent::Kind kind;
  int numbers;          // whole numbers after the name
  bool takesModifiers;  // MOD... may follow
};

// clang-format off
constexpr Grammar kGrammar[] = {
  // name       kind                    numbers modifiers
  {"press",    PanelEvent::kPress,     2,      true},
  {"release",  PanelEvent::kRelease,   2,      true},
  {"drag",     PanelEvent::kDrag,      4,      true},
  {"dblclick", PanelEvent::kDblClick,  2,      true},
  {"wheel",    PanelEvent::kWheel,     3,      true},
  {"param",    PanelEvent::kParam,     1,      false},  // INDEX, then the real VALUE
  {"midi",     PanelEvent::kMidi,      3,      false},
  {"render",   PanelEvent::kRender,    1,      false},
  {"tick",     PanelEvent::kTick,      0,      false},
  {"snap",     PanelEvent::kSnap,      0,      false},  // then FILE.png
};
// clang-format on

struct Modifier
{
  const char* name;
  unsigned bit;
};
constexpr Modifier kModifiers[] = {
    {"right", kAUViewMod_Command},  // the panel's right click is a Command-click
    {"shift", kAUViewMod_Shift},
    {"control", kAUViewMod_Control},
    {"alt", kAUViewMod_Alt},
};

bool Refuse(std::string* error, const std::string& message)
{
  *error = message;
  return false;
}

// A whole number, decimal or (allowHex) 0x hex, nothing before or after.
bool ParseWhole(const std::string& text, bool allowHex, long* value)
{
  if (text.empty()) return false;
  // Base 16 needs the prefix and at least one character after it, so "0x" alone is refused.
  // Otherwise the base is fixed at 10, not guessed, so "010" is ten and not octal eight.
  const bool hex = allowHex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  char* end = nullptr;
  // strtol reports overflow through errno but does not clear it on success, so a value left by an
  // earlier call would refuse a good number.
  errno = 0;
  const long parsed = std::strtol(text.c_str(), &end, hex ? 16 : 10);
  if (errno != 0 || !end || *end != '\0' || (!hex && text.find_first_of("xX") != std::string::npos)) return false;
  *value = parsed;
  return true;
}

bool InRange(const PanelEvent& event, int i, long value)
{
  switch (event.kind)
  {
    case PanelEvent::kMidi:
      // i counts the numbers after the name: 0 is the status byte, with its top bit set, 1 and 2
      // are seven-bit data bytes. "midi 0x90 60 100" passes, "midi 60 0x90 100" fails at its first
      // number.
      return i == 0 ? value >= 0x80 && value <= 0xFF : value >= 0 && value <= 0x7F;
    case PanelEvent::kRender:
      return value >= 0 && value <= kMaxRenderFrames;
    case PanelEvent::kParam:
      return value >= 0 && value < 1000;
    default:
      return value >= -kMaxCoordinate && value <= kMaxCoordinate;
  }
}

bool ParseModifier(const std::string& word, unsigned* modifiers)
{
  for (const Modifier& m : kModifiers)
    if (word == m.name)
    {
      *modifiers |= m.bit;
      return true;
    }
  return false;
}
}  // namespace

bool ParsePanelEvent(const std::string& text, PanelEvent* event, std::string* error)
{
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  if (words.empty()) return Refuse(error, "no event");
  const Grammar* grammar = nullptr;
  for (const Grammar& g : kGrammar)
    if (words[0] == g.name) grammar = &g;
  if (!grammar) return Refuse(error, "unknown event \"" + words[0] + "\"");
  event->kind = grammar->kind;
  // The words needed, with the name itself and the one word that is not a whole number: param
  // gives 1 + 1 + 1 = 3, snap 1 + 0 + 1 = 2, drag 1 + 4 + 0 = 5. Words from this index on can only
  // be modifiers.
  const size_t fixed =
      1 + grammar->numbers + (grammar->kind == PanelEvent::kParam || grammar->kind == PanelEvent::kSnap);
  if (words.size() < fixed || (!grammar->takesModifiers && words.size() > fixed))
    return Refuse(error, std::string("\"") + grammar->name + "\" takes " + std::to_string(fixed - 1) + " value(s)");
  for (int i = 0; i < grammar->numbers; ++i)
  {
    const std::string& word = words[1 + i];
    long value = 0;
    if (!ParseWhole(word, grammar->kind == PanelEvent::kMidi, &value) || !InRange(*event, i, value))
      return Refuse(error, "\"" + word + "\" is not a usable number here");
    event->args[i] = value;
  }
  if (grammar->kind == PanelEvent::kParam)
  {
    const std::string& word = words[2];
    char* end = nullptr;
    event->value = std::strtod(word.c_str(), &end);
    // strtod also reads "inf" and "nan" and turns overflow into infinity, so isfinite is needed
    // besides the check for leftover text.
    if (!end || *end != '\0' || !std::isfinite(event->value)) return Refuse(error, "\"" + word + "\" is not a number");
  }
  if (grammar->kind == PanelEvent::kSnap) event->file = words[1];
  for (size_t i = fixed; i < words.size(); ++i)
    if (!ParseModifier(words[i], &event->modifiers))
      return Refuse(error, "\"" + words[i] + "\" is not a modifier (right, shift, control, alt)");
  return true;
}

bool ReadPanelEvents(const std::vector<std::string>& commandLineEvents, const std::string& scriptPath,
                     std::vector<PanelEvent>* events, std::string* error)
{
  auto add = [events, error](const std::string& text, const std::string& where) {
    // Each text gets a fresh event, because ParsePanelEvent leaves unused fields alone and ORs
    // modifiers into what is there. A refused, half-filled event is dropped, but those pushed
    // before it stay in the list.
    PanelEvent event{};
    std::string why;
    if (!ParsePanelEvent(text, &event, &why)) return Refuse(error, where + ": " + why);
    event.where = where;
    events->push_back(event);
    return true;
  };
  for (size_t i = 0; i < commandLineEvents.size(); ++i)
    if (!add(commandLineEvents[i], "-e " + std::to_string(i + 1))) return false;
  if (scriptPath.empty()) return true;
  std::ifstream script(scriptPath);
  if (!script) return Refuse(error, "cannot read the script " + scriptPath);
  std::string line;
  for (int number = 1; std::getline(script, line); ++number)
  {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    if (!add(line, scriptPath + ":" + std::to_string(number))) return false;
  }
  // getline ends the loop alike at the end of the file and on a read error; bad() tells the two
  // apart.
  if (script.bad()) return Refuse(error, "error reading the script " + scriptPath);
  return true;
}

}  // namespace orvtools
