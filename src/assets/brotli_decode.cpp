/*
 * Decompresses a whole Brotli stream held in memory with the streaming decoder. Input is fed at
 * most 4096 bytes at a time, and each output buffer is drained into a growing string. A decoder
 * error, truncated input or bytes left after the stream's end yield no result rather than partial
 * output.
 */
#include "assets/brotli_decode.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

namespace tavelin {
namespace {

constexpr std::size_t kBufferSize = 4096;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

}  // namespace

std::optional<std::string> brotli_decompress(std::string_view compressed) {
  Decoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  std::string out;
  // Reserved at the compressed size as a first guess; the string grows as the output needs.
  out.reserve(compressed.size());
  std::array<std::uint8_t, kBufferSize> buffer;
  const auto* next = reinterpret_cast<const std::uint8_t*>(compressed.data());
  std::size_t left = compressed.size();

  // Starting as NEEDS_MORE_INPUT makes the first pass check the input, so an empty input fails at
  // once.
  auto result = BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT;
  while (result != BROTLI_DECODER_RESULT_SUCCESS) {
    if (result == BROTLI_DECODER_RESULT_ERROR) return std::nullopt;
    // Needing input with none left means the stream is cut short. NEEDS_MORE_OUTPUT passes through
    // and calls again with a fresh buffer even when `left` is 0.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && left == 0) return std::nullopt;
    // The input is fed at most one buffer's worth at a time.
    std::size_t in_size = std::min(left, kBufferSize);
    const std::uint8_t* in = next;
    std::size_t out_size = buffer.size();
    std::uint8_t* out_next = buffer.data();
    result = BrotliDecoderDecompressStream(decoder.get(), &in_size, &in, &out_size, &out_next,
                                           nullptr);
    // The decoder advances `in`, and the difference is what it used. For example, 4096 fed and
    // 1000 consumed leaves 3096 for the next call, starting from the new position.
    const std::size_t consumed = static_cast<std::size_t>(in - next);
    next = in;
    left -= consumed;
    // buffer.size() − out_size is the number of bytes written on this pass.
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - out_size);
  }
  // Bytes remaining after SUCCESS mean data followed the end of the stream, which is rejected.
  if (left != 0) return std::nullopt;
  return out;
}

}  // namespace tavelin
