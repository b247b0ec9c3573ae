// The property-list reader: a recursive descent over the bytes, one element at a time, with a
// depth limit so that no input can exhaust the stack. Every refusal names the line it met.
#include "host/Plist.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace orvhost
{

// Parses an XML property list into a tree of PlistValue and looks up dictionary entries in it.
// PlistReader keeps one cursor and a line count: each reading method starts at the cursor,
// consumes its part and returns false at the first problem, which its callers pass up unchanged.
// ReadValue, ReadDict and ReadArray call each other to build the nested values. In a dictionary,
// keys and items are parallel lists, and lookup depends on their staying the same length.
const PlistValue* PlistValue::Find(const std::string& key) const
{
  if (kind != kDict) return nullptr;
  for (size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == key) return &items[i];
  return nullptr;
}

namespace
{

// The outermost value has depth 1, so 64 nested levels are read and the 65th is refused.
constexpr int kMaxDepth = 64;

class PlistReader
{
public:
  PlistReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

  // Reading stops where a check fails, so mLine is then the line the cursor had reached. For an
  // unterminated comment that is the last line, not the one where it began.
  bool ReadDocument(PlistValue* root, std::string* error)
  {
    const bool ok = ReadProlog() && ReadPlistElement(root) && ReadEpilog();
    if (!ok && error) *error = "line " + std::to_string(mLine) + ": " + mError;
    return ok;
  }

private:
  bool Fail(const std::string& message)
  {
    if (mError.empty()) mError = message;
    return false;
  }
  bool AtEnd() const { return mPos >= mSize; }
  // The cursor never passes mSize, so the subtraction cannot wrap, and text running past the end
  // simply does not match.
  bool LookingAt(const char* text) const
  {
    const size_t n = std::strlen(text);
    return mSize - mPos >= n && std::memcmp(mData + mPos, text, n) == 0;
  }
  // Input that may hold a newline has to be consumed here, or the line numbers in messages would
  // drift. Stops quietly at the end of the data.
  void Advance(size_t n)
  {
    for (size_t i = 0; i < n && mPos < mSize; ++i)
      if (mData[mPos++] == '\n') ++mLine;
  }
  static bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  void SkipSpace()
  {
    while (!AtEnd() && IsSpace(mData[mPos])) Advance(1);
  }
  // Skips everything up to and including the terminator; false when it never comes.
  bool SkipPast(const char* terminator)
  {
    while (!AtEnd())
    {
      if (LookingAt(terminator))
      {
        Advance(std::strlen(terminator));
        return true;
      }
      Advance(1);
    }
    return false;
  }
  // Whitespace and comments between elements.
  bool SkipSpaceAndComments()
  {
    for (;;)
    {
      SkipSpace();
      if (!LookingAt("<!--")) return true;
      Advance(4);
      if (!SkipPast("-->")) return Fail("unterminated comment");
    }
  }

  bool ReadProlog()
  {
    // A UTF-8 byte order mark is accepted only at the very start.
    if (LookingAt("\xEF\xBB\xBF")) Advance(3);
    for (;;)
    {
      if (!SkipSpaceAndComments()) return false;
      if (LookingAt("<?"))
      {
        Advance(2);
        if (!SkipPast("?>")) return Fail("unterminated XML declaration");
      }
      else if (LookingAt("<!DOCTYPE"))
      {
        Advance(9);
        if (!SkipPast(">")) return Fail("unterminated doctype");
      }
      else
        return true;
    }
  }

  // Space and comments may follow the closing tag; anything else is refused.
  bool ReadEpilog()
  {
    if (!SkipSpaceAndComments()) return false;
    return AtEnd() || Fail("data after the end of the property list");
  }

  // "<name" with optional attributes, then ">" or "/>". Attributes are only allowed on plist.
  bool ReadStartTag(std::string* name, bool* empty)
  {
    // Moves the cursor past the tag and reports through empty whether it closed itself, in which
    // case the caller must not look for an end tag.
    if (!LookingAt("<")) return Fail(AtEnd() ? "unexpected end of file" : "expected an element");
    Advance(1);
    name->clear();
    while (!AtEnd() && std::isalpha(mData[mPos])) name->push_back(static_cast<char>(mData[mPos++]));
    if (name->empty()) return Fail("expected an element name");
    for (;;)
    {
      SkipSpace();
      if (AtEnd()) return Fail("unterminated tag <" + *name + ">");
      if (LookingAt("/>"))
      {
        Advance(2);
        *empty = true;
        return true;
      }
      if (LookingAt(">"))
      {
        Advance(1);
        *empty = false;
        return true;
      }
      if (*name != "plist") return Fail("unexpected attribute in <" + *name + ">");
      if (!SkipAttribute()) return false;
    }
  }
  bool SkipAttribute()
  {
    while (!AtEnd() && (std::isalnum(mData[mPos]) || mData[mPos] == '-' || mData[mPos] == ':')) Advance(1);
    SkipSpace();
    if (!LookingAt("=")) return Fail("malformed attribute");
    Advance(1);
    SkipSpace();
    if (AtEnd() || (mData[mPos] != '"' && mData[mPos] != '\'')) return Fail("malformed attribute value");
    // Made into a string so that SkipPast can look for whichever quote opened the value; the other
    // kind may then appear inside it.
    const char quote[2] = {static_cast<char>(mData[mPos]), '\0'};
    Advance(1);
    return SkipPast(quote) || Fail("unterminated attribute value");
  }
  bool ReadEndTag(const std::string& name)
  {
    const std::string tag = "</" + name;
    if (!LookingAt(tag.c_str())) return Fail("expected </" + name + ">");
    Advance(tag.size());
    SkipSpace();
    // This also refuses a longer name: "</dictionary>" matches "</dict" but has no ">" next.
    if (!LookingAt(">")) return Fail("expected </" + name + ">");
    Advance(1);
    return true;
  }

  // Character data up to the next "<", with the five named entities and numeric references.
  bool ReadText(std::string* text)
  {
    text->clear();
    while (!AtEnd() && mData[mPos] != '<')
    {
      const uint8_t c = mData[mPos];
      // Tab, newline and carriage return are kept as they are. Bytes from 0x80 up are copied
      // without checking that they form valid UTF-8.
      if (c < 0x20 && !IsSpace(c)) return Fail("control character in text");
      if (c == '&')
      {
        if (!ReadEntity(text)) return false;
        continue;
      }
      text->push_back(static_cast<char>(c));
      Advance(1);
    }
    return true;
  }
  bool ReadEntity(std::string* text)
  {
    // The names include the closing semicolon, so "&lt" without one is refused as unknown.
    static constexpr struct
    {
      const char* name;
      char value;
    } kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& entity : kNamed)
      if (LookingAt(entity.name))
      {
        Advance(std::strlen(entity.name));
        text->push_back(entity.value);
        return true;
      }
    if (!LookingAt("&#")) return Fail("unknown entity");
    Advance(2);
    // The hexadecimal marker must be a lower-case x, though the digits may be in either case.
    const bool hex = LookingAt("x");
    if (hex) Advance(1);
    uint32_t code = 0;
    int digits = 0;
    while (!AtEnd() && mData[mPos] != ';')
    {
      const int c = mData[mPos];
      int digit = -1;
      if (c >= '0' && c <= '9')
        digit = c - '0';
      else if (hex && c >= 'a' && c <= 'f')
        digit = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F')
        digit = c - 'A' + 10;
      // Seven digits, leading zeros included, reach at most 0xFFFFFFF, so code cannot overflow 32
      // bits before the range check.
      if (digit < 0 || ++digits > 7) return Fail("malformed character reference");
      code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
      Advance(1);
    }
    if (AtEnd() || digits == 0) return Fail("malformed character reference");
    Advance(1);
    // Refuses zero, surrogates and anything beyond the last Unicode code point, so AppendUtf8 gets
    // only values it can encode.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return Fail("character reference out of range");
    AppendUtf8(code, text);
    return true;
  }
  // The lead byte tells the length and each later byte carries six bits: 0x20AC takes the
  // three-byte branch and becomes E2 82 AC.
  static void AppendUtf8(uint32_t code, std::string* text)
  {
    if (code < 0x80)
      text->push_back(static_cast<char>(code));
    else if (code < 0x800)
    {
      text->push_back(static_cast<char>(0xC0 | (code >> 6)));
      text->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    else if (code < 0x10000)
    {
      text->push_back(static_cast<char>(0xE0 | (code >> 12)));
      text->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      text->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    else
    {
      text->push_back(static_cast<char>(0xF0 | (code >> 18)));
      text->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      text->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      text->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  // The text of a leaf element whose start tag has been read.
  bool ReadLeafText(const std::string& name, bool empty, std::string* text)
  {
    text->clear();
    // A self-closed element reads as empty text: valid for a string, but then refused by
    // ParseInteger and ParseReal.
    if (empty) return true;
    return ReadText(text) && ReadEndTag(name);
  }

  bool ReadPlistElement(PlistValue* root)
  {
    std::string name;
    bool empty = false;
    if (!ReadStartTag(&name, &empty)) return false;
    if (name != "plist") return Fail("the document is not a property list");
    if (empty) return Fail("empty property list");
    // Exactly one value is read; a second one fails at the end tag expected next.
    if (!SkipSpaceAndComments() || !ReadValue(root, 1) || !SkipSpaceAndComments()) return false;
    return ReadEndTag("plist");
  }

  bool ReadValue(PlistValue* value, int depth)
  {
    // Checked before anything is read, so the recursion through ReadDict and ReadArray stops here.
    if (depth > kMaxDepth) return Fail("nesting too deep");
    std::string name;
    bool empty = false;
    if (!ReadStartTag(&name, &empty)) return false;
    if (name == "dict") return ReadDict(value, empty, depth);
    if (name == "array") return ReadArray(value, empty, depth);
    if (name == "true" || name == "false")
    {
      value->kind = PlistValue::kBool;
      value->boolean = name == "true";
      // Both <true/> and <true></true> are accepted, but nothing may stand between the two tags,
      // not even a space.
      return empty || ReadEndTag(name);
    }
    std::string text;
    if (name == "string")
    {
      value->kind = PlistValue::kString;
      return ReadLeafText(name, empty, &value->text);
    }
    if (name == "integer")
    {
      value->kind = PlistValue::kInteger;
      return ReadLeafText(name, empty, &text) && ParseInteger(text, &value->integer);
    }
    if (name == "real")
    {
      value->kind = PlistValue::kReal;
      return ReadLeafText(name, empty, &text) && ParseReal(text, &value->real);
    }
    return Fail("unsupported element <" + name + ">");
  }

  bool ReadDict(PlistValue* value, bool empty, int depth)
  {
    value->kind = PlistValue::kDict;
    if (empty) return true;
    for (;;)
    {
      if (!SkipSpaceAndComments()) return false;
      if (LookingAt("</")) return ReadEndTag("dict");
      std::string name, key;
      bool emptyKey = false;
      if (!ReadStartTag(&name, &emptyKey)) return false;
      if (name != "key") return Fail("expected <key> in <dict>, found <" + name + ">");
      if (!ReadLeafText(name, emptyKey, &key)) return false;
      // Compares with each earlier key, so the cost grows with the square of the dictionary's
      // size.
      for (const std::string& existing : value->keys)
        if (existing == key) return Fail("duplicate key \"" + key + "\"");
      if (!SkipSpaceAndComments()) return false;
      // Caught here to name the key; ReadValue would only report a missing or unsupported element.
      if (LookingAt("</") || LookingAt("<key>")) return Fail("key \"" + key + "\" has no value");
      PlistValue item;
      if (!ReadValue(&item, depth + 1)) return false;
      // Both lists grow only after the item has been read, so each key keeps its item at the same
      // index.
      value->keys.push_back(key);
      value->items.push_back(std::move(item));
    }
  }

  bool ReadArray(PlistValue* value, bool empty, int depth)
  {
    value->kind = PlistValue::kArray;
    if (empty) return true;
    for (;;)
    {
      if (!SkipSpaceAndComments()) return false;
      if (LookingAt("</")) return ReadEndTag("array");
      PlistValue item;
      if (!ReadValue(&item, depth + 1)) return false;
      value->items.push_back(std::move(item));
    }
  }

  bool ParseInteger(const std::string& text, int64_t* out)
  {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
    // Covers empty text and a sign alone.
    if (i == text.size()) return Fail("malformed integer \"" + text + "\"");
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i)
    {
      if (text[i] < '0' || text[i] > '9') return Fail("malformed integer \"" + text + "\"");
      const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
      // Tests before multiplying that the result stays within 2^63, the magnitude of the lowest
      // int64_t. After 922337203685477580 a final 8 passes and a 9 is refused.
      if (magnitude > (static_cast<uint64_t>(INT64_MAX) + 1 - digit) / 10) return Fail("integer out of range");
      magnitude = magnitude * 10 + digit;
    }
    // A magnitude of exactly 2^63 is valid only with a minus sign. Negating in unsigned arithmetic
    // below avoids the overflow that a signed negation would meet there.
    if (!negative && magnitude > static_cast<uint64_t>(INT64_MAX)) return Fail("integer out of range");
    *out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
  }

  bool ParseReal(const std::string& text, double* out)
  {
    // strtod skips leading space by itself, so it has to be refused beforehand.
    if (text.empty() || IsSpace(static_cast<uint8_t>(text[0]))) return Fail("malformed real \"" + text + "\"");
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an old value could be mistaken
    // for a failure.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // The end pointer catches trailing characters, as in "1.5x"; ERANGE catches numbers such as
    // 1e999; isfinite refuses the words for infinity and NaN, which strtod accepts.
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value))
      return Fail("malformed real \"" + text + "\"");
    *out = value;
    return true;
  }

  const uint8_t* mData;
  size_t mSize;
  size_t mPos = 0;
  int mLine = 1;
  std::string mError;
};

}  // namespace

bool ParsePlist(const uint8_t* data, size_t size, PlistValue* root, std::string* error)
{
  *root = PlistValue();
  if (!data && size > 0)
  {
    if (error) *error = "no data";
    return false;
  }
  PlistReader reader(data, size);
  return reader.ReadDocument(root, error);
}

}  // namespace orvhost
