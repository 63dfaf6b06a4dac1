#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The store's file: a header, then records appended one per change. A record is
//   payload length (u32) | CRC-32 of length and payload (u32) | payload
// and its payload is
//   value kind (u8) | key length (u32) | key | value
// with integers little-endian. Replaying the records in order gives the store's contents.
namespace mmkv::internal {

enum class ValueKind : std::uint8_t { removed = 0, boolean = 1, floating = 2, string = 3, data = 4 };

// A value as stored: one byte for a Boolean, the four bytes of a float, or the text or bytes.
struct Value {
  ValueKind kind;
  std::string bytes;
};

// The first bytes of every file: a name and the format version.
inline constexpr std::string_view kLogHeader{"kvstore\x01", 8};

std::string encodeRecord(std::string_view key, ValueKind kind, std::string_view value);

// The size `encodeRecord` gives.
size_t encodedRecordSize(std::string_view key, std::string_view value);

struct Record {
  std::string_view key;
  ValueKind kind;
  std::string_view value;
};

struct ParsedLog {
  std::vector<Record> records;  // views into the parsed bytes
  // The header and the whole, intact records after it. Less than the input when its end is torn
  // or damaged: nothing from the first bad record on can be trusted.
  size_t intactBytes = 0;
};

// The records of a file's contents; nothing when the header is wrong.
std::optional<ParsedLog> parseLog(std::string_view bytes);

}  // namespace mmkv::internal
