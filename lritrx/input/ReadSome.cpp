/*
 * Reads straight from the stream's descriptor, past stdio's buffer, and retries only when a signal
 * interrupts the call.
 */
#include "lritrx/input/ReadSome.h"

#include <unistd.h>

#include <cerrno>

namespace lritrx {

size_t ReadSome(std::FILE* in, uint8_t* buffer, size_t capacity, bool& failed) {
  for (;;) {
    ssize_t n = read(fileno(in), buffer, capacity);
    if (n >= 0) return size_t(n);
    if (errno == EINTR) continue;
    failed = true;
    return 0;
  }
}

}  // namespace lritrx
