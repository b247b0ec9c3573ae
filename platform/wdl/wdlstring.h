// WDL_String: an owned, always terminated character string.
#pragma once

#include <string>

class WDL_String
{
public:
  WDL_String(const char* text = "") { Set(text); }
  void Set(const char* text) { mText = text ? text : ""; }
  const char* Get() const { return mText.c_str(); }
  int GetLength() const { return static_cast<int>(mText.size()); }

private:
  std::string mText;
};
