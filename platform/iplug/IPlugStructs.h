// Plain framework types: the MIDI message, the byte chunk, the instance info, rectangles.
#pragma once

#include <cstdint>
#include <cstring>

#include "wdl/heapbuf.h"
#include "wdl/wdlstring.h"

// One MIDI message with the sample offset at which it takes effect, counted from the start of
// the next render block.
struct IMidiMsg
{
  int32_t mOffset = 0;
  uint8_t mStatus = 0;
  uint8_t mData1 = 0;
  uint8_t mData2 = 0;

  IMidiMsg() = default;
  IMidiMsg(int32_t offset, uint8_t status, uint8_t data1, uint8_t data2)
      : mOffset(offset), mStatus(status), mData1(data1), mData2(data2)
  {
  }
};

// A growable byte buffer with typed append and read in the machine's native byte order.
// Put returns the new size; Get returns the position after the value, or -1 when the value
// would pass the end or the position is negative.
class ByteChunk
{
public:
  int PutBytes(const void* data, int size)
  {
    if (size < 0) return 0;
    const int start = Size();
    mBytes.Resize(start + size);
    if (Size() != start + size) return 0;
    if (size > 0) std::memcpy(mBytes.Get() + start, data, static_cast<size_t>(size));
    return Size();
  }
  int GetBytes(void* data, int size, int startPos) const
  {
    if (startPos < 0 || size < 0 || startPos > Size() - size) return -1;
    if (size > 0) std::memcpy(data, mBytes.Get() + startPos, static_cast<size_t>(size));
    return startPos + size;
  }
  template <class T>
  int Put(const T* value)
  {
    return PutBytes(value, static_cast<int>(sizeof(T)));
  }
  template <class T>
  int Get(T* value, int startPos) const
  {
    return GetBytes(value, static_cast<int>(sizeof(T)), startPos);
  }
  // Sets the size; growth is filled with zero bytes. Returns the new size.
  int Resize(int newSize)
  {
    mBytes.Resize(newSize);
    return Size();
  }
  int Size() const { return mBytes.GetSize(); }
  uint8_t* GetBytes() { return mBytes.Get(); }
  const uint8_t* GetBytes() const { return mBytes.Get(); }
  void Clear() { mBytes.Resize(0); }

private:
  WDL_TypedBuf<uint8_t> mBytes;
};

// What the plug-in factory tells the framework about the bundle: its identifier and the
// class name of its Cocoa view factory.
struct IPlugInstanceInfo
{
  WDL_String mBundleID;
  WDL_String mCocoaViewFactoryClassName;
};

// A rectangle in panel pixels; (x, y) is inside when L <= x < R and T <= y < B. The all-zero
// rectangle is the empty one: it contains nothing, and a union leaves it out.
struct IRECT
{
  int L = 0, T = 0, R = 0, B = 0;

  IRECT() = default;
  IRECT(int l, int t, int r, int b) : L(l), T(t), R(r), B(b) {}
  bool Empty() const { return L == 0 && T == 0 && R == 0 && B == 0; }
  // No pixel inside: the empty rectangle or one without width or height.
  bool NoArea() const { return R <= L || B <= T; }
  bool Contains(int x, int y) const { return !Empty() && x >= L && x < R && y >= T && y < B; }
  int W() const { return R - L; }
  int H() const { return B - T; }
  bool operator==(const IRECT& o) const { return L == o.L && T == o.T && R == o.R && B == o.B; }
  bool operator!=(const IRECT& o) const { return !(*this == o); }

  // The smallest rectangle holding both; a side without area gives the other.
  IRECT Union(const IRECT& o) const
  {
    if (NoArea()) return o.NoArea() ? IRECT() : o;
    if (o.NoArea()) return *this;
    return IRECT(L < o.L ? L : o.L, T < o.T ? T : o.T, R > o.R ? R : o.R, B > o.B ? B : o.B);
  }
  // The common part; the empty rectangle when they share no pixel.
  IRECT Intersect(const IRECT& o) const
  {
    IRECT r(L > o.L ? L : o.L, T > o.T ? T : o.T, R < o.R ? R : o.R, B < o.B ? B : o.B);
    return r.NoArea() ? IRECT() : r;
  }
  bool Intersects(const IRECT& o) const { return !Intersect(o).Empty(); }
};
