// AUStateDict: the class-info state dictionary that the kAUProp_ClassInfo property carries,
// as a plain byte encoding of our own. The wrapper builds one on a get and reads one on a set
// (host thread, plug-in mutex held); a host only stores the bytes and hands them back.
//
// Encoding (every number little-endian, whatever the machine):
//
//   offset  size  content
//   0       4     magic "OVSD"
//   4       4     u32 entry count (at most kMaxEntries)
//   8       ...   the entries, one after another:
//                   u8  key length (1..255), then the key's bytes (no terminator)
//                   u8  kind: 0 number, 1 string, 2 data
//                   u32 value length, then the value's bytes:
//                       number: exactly 4 bytes, a u32
//                       string: the characters, no terminator, no zero byte inside
//                       data:   any bytes (the plug-in's state chunk)
//
// Decoding refuses, leaving the dictionary empty: a wrong magic, a truncated entry, bytes after
// the last entry, an empty or repeated key, an unknown kind, a number that is not 4 bytes, a
// string with a zero byte, more than kMaxEntries entries, or more than kMaxBytes in all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class AUStateDict
{
public:
  enum
  {
    kMaxEntries = 64,
    kMaxBytes = 1 << 24
  };
  enum EKind : uint8_t
  {
    kNumber = 0,
    kString = 1,
    kData = 2
  };

  // Setting a key that exists replaces its value (and kind).
  void SetNumber(const char* key, uint32_t value);
  void SetString(const char* key, const char* value);
  void SetData(const char* key, const uint8_t* bytes, int size);

  // False when the key is missing or holds another kind.
  bool GetNumber(const char* key, uint32_t* value) const;
  bool GetString(const char* key, std::string* value) const;
  bool GetData(const char* key, std::vector<uint8_t>* bytes) const;
  bool Has(const char* key) const;
  int Count() const { return static_cast<int>(mEntries.size()); }

  // Appends the encoding to out.
  void Encode(std::vector<uint8_t>* out) const;
  // Replaces the contents with the decoded bytes; false (and empty) when they are malformed.
  bool Decode(const uint8_t* bytes, size_t size);

private:
  struct Entry
  {
    std::string key;
    EKind kind;
    std::vector<uint8_t> value;
  };
  Entry* Find(const char* key);
  const Entry* Find(const char* key) const;
  void Set(const char* key, EKind kind, const uint8_t* bytes, size_t size);

  std::vector<Entry> mEntries;
};
