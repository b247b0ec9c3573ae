// WDL_TypedBuf: a resizable array of plain values (growth is filled with zeros).
#pragma once

#include <vector>

template <class T>
class WDL_TypedBuf
{
public:
  T* Resize(int size)
  {
    mBuf.resize(size > 0 ? static_cast<size_t>(size) : 0, T());
    return Get();
  }
  T* Get() { return mBuf.empty() ? nullptr : mBuf.data(); }
  const T* Get() const { return mBuf.empty() ? nullptr : mBuf.data(); }
  int GetSize() const { return static_cast<int>(mBuf.size()); }

private:
  std::vector<T> mBuf;
};
