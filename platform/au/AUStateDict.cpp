// Building, encoding and decoding the class-info state dictionary (layout in AUStateDict.h).
#include "au/AUStateDict.h"

#include <cstring>
#include <utility>

namespace
{

constexpr uint8_t kMagic[4] = {'O', 'V', 'S', 'D'};

// Shifting the value instead of copying its memory puts the low byte first on any machine:
// 0x01020304 is appended as 04 03 02 01.
void PutU32(std::vector<uint8_t>* out, uint32_t value)
{
  for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t ReadU32(const uint8_t* bytes)
{
  // Each byte is widened before its shift; a plain uint8_t would promote to int, and a top byte of
  // 128 or more shifted by 24 would not fit one.
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Reads forward through a byte range; every read checks what is left.
struct Reader
{
  const uint8_t* pos;
  size_t left;

  bool Take(size_t n, const uint8_t** out)
  {
    // Comparing n with what is left, not pos + n with an end, keeps a huge length read from the
    // input from overflowing the pointer. A refused read moves nothing.
    if (n > left) return false;
    *out = pos;
    pos += n;
    left -= n;
    return true;
  }
  bool U8(uint8_t* value)
  {
    const uint8_t* p = nullptr;
    if (!Take(1, &p)) return false;
    *value = *p;
    return true;
  }
  bool U32(uint32_t* value)
  {
    const uint8_t* p = nullptr;
    if (!Take(4, &p)) return false;
    *value = ReadU32(p);
    return true;
  }
};

bool ValidKey(const char* key)
{
  if (!key) return false;
  const size_t length = std::strlen(key);
  // The upper limit is what the one-byte key length written by Encode can hold; Decode refuses a
  // length of 0.
  return length >= 1 && length <= 255;
}

}  // namespace

AUStateDict::Entry* AUStateDict::Find(const char* key)
{
  for (Entry& entry : mEntries)
    if (entry.key == key) return &entry;
  return nullptr;
}

const AUStateDict::Entry* AUStateDict::Find(const char* key) const
{
  for (const Entry& entry : mEntries)
    if (entry.key == key) return &entry;
  return nullptr;
}

// A bad key, or a new key in a full dictionary, is dropped without a report.
void AUStateDict::Set(const char* key, EKind kind, const uint8_t* bytes, size_t size)
{
  if (!ValidKey(key)) return;
  Entry* entry = Find(key);
  if (!entry)
  {
    // Checked only for a new key, so an existing one can still be replaced when all 64 places are
    // taken.
    if (Count() >= kMaxEntries) return;
    mEntries.push_back(Entry{key, kind, {}});
    entry = &mEntries.back();
  }
  entry->kind = kind;
  entry->value.assign(bytes, bytes + size);
}

void AUStateDict::SetNumber(const char* key, uint32_t value)
{
  std::vector<uint8_t> bytes;
  PutU32(&bytes, value);
  Set(key, kNumber, bytes.data(), bytes.size());
}

void AUStateDict::SetString(const char* key, const char* value)
{
  // A null string is stored as an empty one.
  const char* text = value ? value : "";
  Set(key, kString, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

void AUStateDict::SetData(const char* key, const uint8_t* bytes, int size)
{
  if (size < 0 || (size > 0 && !bytes)) return;
  // Gives Set a non-null pointer for empty data; with size 0 the byte is never read.
  static const uint8_t kNone = 0;
  Set(key, kData, size > 0 ? bytes : &kNone, static_cast<size_t>(size));
}

bool AUStateDict::GetNumber(const char* key, uint32_t* value) const
{
  const Entry* entry = key ? Find(key) : nullptr;
  // The size check guards ReadU32, which reads four bytes unconditionally.
  if (!entry || entry->kind != kNumber || entry->value.size() != 4) return false;
  // A null output pointer turns the call into a test of presence and kind.
  if (value) *value = ReadU32(entry->value.data());
  return true;
}

bool AUStateDict::GetString(const char* key, std::string* value) const
{
  const Entry* entry = key ? Find(key) : nullptr;
  if (!entry || entry->kind != kString) return false;
  if (value) value->assign(entry->value.begin(), entry->value.end());
  return true;
}

bool AUStateDict::GetData(const char* key, std::vector<uint8_t>* bytes) const
{
  const Entry* entry = key ? Find(key) : nullptr;
  if (!entry || entry->kind != kData) return false;
  if (bytes) *bytes = entry->value;
  return true;
}

bool AUStateDict::Has(const char* key) const { return key && Find(key); }

// A single number under the key "ab" takes 20 bytes: 8 of header, 1 + 2 for the key, 1 for the
// kind, 4 for the length and 4 for the value.
void AUStateDict::Encode(std::vector<uint8_t>* out) const
{
  if (!out) return;
  out->insert(out->end(), kMagic, kMagic + 4);
  PutU32(out, static_cast<uint32_t>(mEntries.size()));
  for (const Entry& entry : mEntries)
  {
    out->push_back(static_cast<uint8_t>(entry.key.size()));
    out->insert(out->end(), entry.key.begin(), entry.key.end());
    out->push_back(entry.kind);
    PutU32(out, static_cast<uint32_t>(entry.value.size()));
    out->insert(out->end(), entry.value.begin(), entry.value.end());
  }
}

bool AUStateDict::Decode(const uint8_t* bytes, size_t size)
{
  // Cleared first, and filled again only after the whole input has passed, so every early return
  // leaves the dictionary empty.
  mEntries.clear();
  if (!bytes || size > static_cast<size_t>(kMaxBytes)) return false;
  Reader reader{bytes, size};
  const uint8_t* magic = nullptr;
  uint32_t count = 0;
  if (!reader.Take(4, &magic) || std::memcmp(magic, kMagic, 4) != 0 || !reader.U32(&count) || count > kMaxEntries)
    return false;

  std::vector<Entry> entries;
  for (uint32_t i = 0; i < count; ++i)
  {
    uint8_t keyLength = 0, kind = 0;
    uint32_t valueLength = 0;
    const uint8_t* key = nullptr;
    const uint8_t* value = nullptr;
    // The reads run in field order and stop at the first failure. Take checks valueLength against
    // the remaining bytes before the vector below is sized from it.
    if (!reader.U8(&keyLength) || keyLength == 0 || !reader.Take(keyLength, &key) || !reader.U8(&kind) ||
        !reader.U32(&valueLength) || !reader.Take(valueLength, &value))
      return false;
    Entry entry{std::string(reinterpret_cast<const char*>(key), keyLength), static_cast<EKind>(kind),
                std::vector<uint8_t>(value, value + valueLength)};
    // Find compares with a C string, which ends at its first zero, so such a key could never be
    // looked up.
    if (entry.key.find('\0') != std::string::npos) return false;
    if (kind == kNumber && valueLength != 4) return false;
    if (kind == kString && std::memchr(value, 0, valueLength)) return false;
    if (kind > kData) return false;
    for (const Entry& seen : entries)
      if (seen.key == entry.key) return false;
    entries.push_back(std::move(entry));
  }
  if (reader.left != 0) return false;
  mEntries = std::move(entries);
  return true;
}
