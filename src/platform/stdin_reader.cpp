/*
 * Pulls blocks from the caller's read function, turns each into line text and hands it on, until
 * the source ends or fails or the line rules end the input.
 */
#include "platform/stdin_reader.h"

#include <memory>
#include <new>

#include "text/stdin_lines.h"

namespace platform {
namespace {

constexpr size_t kReadBlock = size_t{256} << 10;

}  // namespace

bool ReadLines(const BlockRead& read_block, const LineTextOut& out, const LineTextOut& received) {
  // One allocation for the run: the raw block and room for its line text after it.
  const size_t room = text::StdInLines::OutputRoom(kReadBlock);
  // Reused for each block, so out and received must use or copy what they are given before
  // returning.
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kReadBlock + room]);
  if (!buffer) return false;
  char* const block = buffer.get();
  char* const lines_out = block + kReadBlock;
  text::StdInLines lines;
  for (;;) {
    const std::ptrdiff_t n = read_block(block, kReadBlock);
    if (n < 0) return false;
    if (n == 0) break;
    // Handed over whole, before the line rules drop anything from it.
    if (received) received({block, static_cast<size_t>(n)});
    const size_t written = lines.Feed({block, static_cast<size_t>(n)}, lines_out);
    if (written > 0) out({lines_out, written});
    // The source is not read again after this, even if it holds more.
    if (lines.ended()) return true;
  }
  const std::string_view last = lines.Finish();
  if (!last.empty()) out(last);
  return true;
}

}  // namespace platform
