#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace brenvik {

// Receives the elements of a scanned array as compact JSON text, in chunks.
class JsonChunkSink {
 public:
  virtual ~JsonChunkSink() = default;
  virtual void write(std::string_view chunk) = 0;
};

// Checks that `text` is one JSON value whose top level is an array (whitespace around it and a
// leading UTF-8 byte-order mark allowed) without building a document, and returns its element
// count; nothing when the text is not valid JSON (bad syntax, bad UTF-8, lone surrogate escapes) or
// the top level is not an array.
//
// With a sink, the array's elements, separated by commas, are passed to it with the whitespace
// between tokens removed; each element's own text is otherwise unchanged. On invalid text some
// chunks may already have been written.
std::optional<size_t> scanJsonArray(std::string_view text, JsonChunkSink* sink = nullptr);

}  // namespace brenvik
