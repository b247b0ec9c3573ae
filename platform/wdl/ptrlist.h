// WDL_PtrList: an ordered list of pointers; Get returns null outside the list.
#pragma once

#include <vector>

template <class T>
class WDL_PtrList
{
public:
  T* Add(T* item)
  {
    mList.push_back(item);
    return item;
  }
  // Inserts at index (clamped into 0..size); the items from there move up by one.
  T* Insert(int index, T* item)
  {
    if (index < 0) index = 0;
    if (index > GetSize()) index = GetSize();
    mList.insert(mList.begin() + index, item);
    return item;
  }
  T* Get(long index) const
  {
    return index >= 0 && index < static_cast<long>(mList.size()) ? mList[static_cast<size_t>(index)] : nullptr;
  }
  int GetSize() const { return static_cast<int>(mList.size()); }
  int Find(const T* item) const
  {
    for (size_t i = 0; i < mList.size(); ++i)
      if (mList[i] == item) return static_cast<int>(i);
    return -1;
  }
  // Deletes every item when wantDelete is set, then empties the list.
  void Empty(bool wantDelete = false)
  {
    if (wantDelete)
      for (T* item : mList) delete item;
    mList.clear();
  }

private:
  std::vector<T*> mList;
};
