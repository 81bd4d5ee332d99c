// Standard input, read to its end by the line rules: one driver over a per-system read.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/process_start.h"

namespace platform {

/// Receives the line text piece by piece, in order.
using LineTextOut = std::function<void(std::string_view text)>;
/// One read of up to n bytes into into: the bytes read, 0 at the end, negative on failure.
using BlockRead = std::function<std::ptrdiff_t(char* into, size_t n)>;

/// Reads a source to its end by the line rules, handing the text to out, and each block as
/// read to received when it is set. False on a read failure, after the pieces already handed
/// (the caller drops them).
bool ReadLines(const BlockRead& read_block, const LineTextOut& out, const LineTextOut& received = {});

/// ReadLines over standard input. With no usable standard input at start (closed, or a
/// terminal) nothing is handed and false returned.
bool ReadStdInLines(const ProcessStart& start, const LineTextOut& out, const LineTextOut& received = {});

/// Bytes standard input is expected to hold from here on (0 when unknown or unusable).
size_t ExpectedStdInSize(const ProcessStart& start);

/// One read from standard input, as BlockRead (per system, as ReadStdInLines).
std::ptrdiff_t ReadStdInBlock(char* into, size_t n);

}  // namespace platform
