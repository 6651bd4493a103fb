// Where a print list goes: the screen or a text file open for writing. Each
// target keeps its current column; only the screen has a width.
#pragma once

#include <string_view>

namespace kestrel {

// The text screen: the print rules fit items into its width.
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

class PrintTarget {
 public:
  virtual ~PrintTarget() = default;
  virtual void put(std::string_view text) = 0;
  virtual void lineEnd() = 0;  // screen: next row (or scroll); text file: CR LF
  virtual int column() const = 0;  // counted from 1
  virtual bool isScreen() const { return false; }
};

}  // namespace kestrel
