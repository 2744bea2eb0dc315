/*
 * Tries the request, capped at 32768 bytes and raised to minimum, then smaller sizes while nothrow
 * allocation fails; a failed minimum falls back to throwing new.
 */
#include "cmdline/flex_buffer.h"

#include <algorithm>
#include <new>

FlexBuffer::FlexBuffer(std::size_t request, std::size_t minimum) {
  std::size_t size = std::max(std::min<std::size_t>(request, 32768), minimum);
  while (true) {
    data_.reset(new (std::nothrow) char[size]);
    if (data_ || size <= minimum) break;
    size /= 2;
    // Above 8192 the halved size is rounded down to a multiple of 8192: 12288 becomes 8192.
    if (size > 8192) size -= size % 8192;
    size = std::max(size, minimum);
  }
  if (!data_) {
    size = minimum;
    data_.reset(new char[size]);  // the out-of-memory handler ends the program
  }
  size_ = size;
}
