// FlexBuffer: a byte buffer as large as memory allows between two sizes.
// Smaller sizes are tried while an allocation fails (with the out-of-memory
// handler out of the way, so a failure returns nothing); one last attempt of
// exactly the minimum runs with the handler active.
#pragma once

#include <cstddef>
#include <memory>

class FlexBuffer {
 public:
  FlexBuffer(std::size_t request, std::size_t minimum);
  char* data() { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
};
