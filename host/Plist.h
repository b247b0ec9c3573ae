// A small strict reader of XML property lists, enough for a bundle's Info.plist: dict, array,
// string, integer, real, true and false, with comments, the XML declaration and the doctype.
// A pure function from bytes to a value tree, safe on any thread; anything it does not know is
// refused with a message that names the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvhost
{

struct PlistValue
{
  enum Kind
  {
    kString,
    kInteger,
    kReal,
    kBool,
    kArray,
    kDict
  };
  Kind kind = kString;
  std::string text;               // kString
  int64_t integer = 0;            // kInteger
  double real = 0.0;              // kReal
  bool boolean = false;           // kBool
  std::vector<PlistValue> items;  // kArray items, or kDict values in file order
  std::vector<std::string> keys;  // kDict keys, parallel to items, unique

  // The value under the key of a dict, or null (also for a value that is not a dict).
  const PlistValue* Find(const std::string& key) const;
};

// Parses a whole property list. Returns false with a message for anything malformed.
bool ParsePlist(const uint8_t* data, size_t size, PlistValue* root, std::string* error);

}  // namespace orvhost
