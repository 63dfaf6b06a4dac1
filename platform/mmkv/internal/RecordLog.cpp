/*
 * Turns changes into checksummed records and a file's bytes back into records. encodeRecord builds
 * the payload first and then puts its length and checksum in front; parseLog walks the same layout
 * and stops at the first record that is cut short, fails its checksum or does not decode. Both
 * directions rest on the same prefix sizes and little-endian helpers, so a change of layout must
 * be made in both and in encodedRecordSize.
 */
#include "platform/mmkv/internal/RecordLog.h"

#include <array>

namespace mmkv::internal {
namespace {

constexpr size_t kRecordPrefixSize = 8;   // length and checksum
constexpr size_t kPayloadPrefixSize = 5;  // kind and key length

constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    table[i] = crc;
  }
  return table;
}();

// CRC-32 (the reflected IEEE polynomial) of `bytes`, continuing from `crc`.
std::uint32_t updateCrc(std::uint32_t crc, std::string_view bytes) {
  // Undoes the final inversion of the previous call, so a checksum taken in two pieces equals that
  // of the joined bytes.
  crc = ~crc;
  for (char c : bytes) crc = kCrcTable[(crc ^ static_cast<unsigned char>(c)) & 0xff] ^ (crc >> 8);
  return ~crc;
}

void appendU32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift & 0xff));
}

std::uint32_t readU32(std::string_view bytes) {
  std::uint32_t value = 0;
  // Starts from the highest byte: 17 00 00 00 in hexadecimal gives 23. Requires at least four
  // bytes.
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}

std::uint32_t checksum(std::string_view length, std::string_view payload) {
  // The length is covered too, so a damaged length cannot pass with a payload that happens to fit.
  return updateCrc(updateCrc(0, length), payload);
}

// The value's size each kind requires; nothing for the kinds of any size.
std::optional<size_t> fixedValueSize(ValueKind kind) {
  switch (kind) {
    case ValueKind::removed:
      return 0;
    case ValueKind::boolean:
      return 1;
    case ValueKind::floating:
      return 4;
    case ValueKind::string:
    case ValueKind::data:
      return std::nullopt;
  }
  return std::nullopt;
}

// Works because the kinds are numbered from 0 without gaps and data is the last.
bool isKnownKind(std::uint8_t kind) { return kind <= static_cast<std::uint8_t>(ValueKind::data); }

// The record held by `payload`, or nothing when its fields do not add up.
std::optional<Record> decodePayload(std::string_view payload) {
  if (payload.size() < kPayloadPrefixSize || !isKnownKind(static_cast<std::uint8_t>(payload[0]))) {
    return std::nullopt;
  }
  const auto kind = static_cast<ValueKind>(payload[0]);
  const std::uint32_t keySize = readU32(payload.substr(1));
  payload.remove_prefix(kPayloadPrefixSize);
  // Must precede the substr calls, which throw when they start past the end.
  if (keySize > payload.size()) return std::nullopt;
  Record record{payload.substr(0, keySize), kind, payload.substr(keySize)};
  std::optional<size_t> valueSize = fixedValueSize(kind);
  if (valueSize && record.value.size() != *valueSize) return std::nullopt;
  return record;
}

}  // namespace

size_t encodedRecordSize(std::string_view key, std::string_view value) {
  return kRecordPrefixSize + kPayloadPrefixSize + key.size() + value.size();
}

std::string encodeRecord(std::string_view key, ValueKind kind, std::string_view value) {
  std::string payload;
  payload.reserve(kPayloadPrefixSize + key.size() + value.size());
  payload.push_back(static_cast<char>(kind));
  appendU32(payload, static_cast<std::uint32_t>(key.size()));
  payload.append(key).append(value);
  std::string record;
  record.reserve(kRecordPrefixSize + payload.size());
  appendU32(record, static_cast<std::uint32_t>(payload.size()));
  // At this point the record holds just the four length bytes, which are what the checksum has to
  // cover.
  appendU32(record, checksum(record, payload));
  return record.append(payload);
}

std::optional<ParsedLog> parseLog(std::string_view bytes) {
  if (!bytes.starts_with(kLogHeader)) return std::nullopt;
  ParsedLog log;
  size_t pos = kLogHeader.size();
  // pos never passes the end, so the subtraction cannot wrap around.
  while (bytes.size() - pos >= kRecordPrefixSize) {
    const std::string_view prefix = bytes.substr(pos, kRecordPrefixSize);
    const std::uint32_t length = readU32(prefix);
    // Compared with what is left, not added to pos, so a huge length cannot overflow.
    if (length > bytes.size() - pos - kRecordPrefixSize) break;
    const std::string_view payload = bytes.substr(pos + kRecordPrefixSize, length);
    if (checksum(prefix.substr(0, 4), payload) != readU32(prefix.substr(4))) break;
    std::optional<Record> record = decodePayload(payload);
    if (!record) break;
    log.records.push_back(*record);
    pos += kRecordPrefixSize + length;
  }
  // After a break, pos is still at the start of the bad record.
  log.intactBytes = pos;
  return log;
}

}  // namespace mmkv::internal
