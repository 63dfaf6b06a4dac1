/*
 * Runs generated Thrift records through the binary protocol over a memory buffer and turns
 * exceptions into Result errors. Reading uses a stricter protocol whose limits come from the
 * input's own size, so the length claimed by a string or container is checked before it is
 * believed. Writing uses the standard protocol. Both go through catching, which maps each
 * exception family to an error domain.
 */
#include "OLCommon/package/internal/ThriftCodec.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <utility>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/protocol/TVirtualProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TTransportException.h>

#include "OLCommon/package/WireError.h"

namespace olcommon::internal {
namespace {

using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::protocol::TList;
using apache::thrift::protocol::TMap;
using apache::thrift::protocol::TProtocolException;
using apache::thrift::protocol::TSet;
using apache::thrift::protocol::TType;
using apache::thrift::protocol::TVirtualProtocol;
using apache::thrift::transport::TMemoryBuffer;
using apache::thrift::transport::TTransport;
using apache::thrift::transport::TTransportException;

// The error codes are passed on as plain numbers taken from the library's exceptions, so these
// checks stop the build if our enums and the library's ever disagree.
constexpr bool sameCode(auto ours, long theirs) { return static_cast<long>(ours) == theirs; }
static_assert(sameCode(WireProtocolError::invalidData, TProtocolException::INVALID_DATA));
static_assert(sameCode(WireProtocolError::negativeSize, TProtocolException::NEGATIVE_SIZE));
static_assert(sameCode(WireProtocolError::sizeLimit, TProtocolException::SIZE_LIMIT));
static_assert(sameCode(WireProtocolError::depthLimit, TProtocolException::DEPTH_LIMIT));
static_assert(sameCode(WireTransportError::endOfFile, TTransportException::END_OF_FILE));

// The binary protocol, except that a type byte naming no type the protocol carries is refused
// as invalid data before it would be stored in a TType (undefined behaviour for other values).
// Skipping goes through these reads too.
class CheckedBinaryProtocol final
    : public TVirtualProtocol<CheckedBinaryProtocol, TBinaryProtocol> {
 public:
  // One limit serves strings and containers alike, since both are bounded by the length of the
  // input.
  CheckedBinaryProtocol(std::shared_ptr<TTransport> transport, std::int32_t sizeLimit)
      : TVirtualProtocol(std::move(transport)) {
    setStringSizeLimit(sizeLimit);
    setContainerSizeLimit(sizeLimit);
  }

  // The stop byte that ends a struct has no id after it, so reading one there would eat into the
  // data that follows. The name parameter is ignored because the binary encoding carries no field
  // names.
  std::uint32_t readFieldBegin(std::string&, TType& fieldType, std::int16_t& fieldId) {
    std::uint32_t result = readType(fieldType);
    fieldId = 0;
    if (fieldType != apache::thrift::protocol::T_STOP) result += readI16(fieldId);
    return result;
  }

  std::uint32_t readMapBegin(TType& keyType, TType& valueType, std::uint32_t& size) {
    std::uint32_t result = readType(keyType) + readType(valueType) + readSize(size);
    // The map header is built only for this check, which compares the declared number of entries
    // with the bytes still left. It catches a count that is below the overall limit but too large
    // for the rest of the input.
    TMap map(keyType, valueType, size);
    checkReadBytesAvailable(map);
    return result;
  }

  std::uint32_t readListBegin(TType& elementType, std::uint32_t& size) {
    std::uint32_t result = readType(elementType) + readSize(size);
    TList list(elementType, size);
    checkReadBytesAvailable(list);
    return result;
  }

  // No wire struct has a set field, but an unknown field may contain one, and skipping it reads
  // its header here.
  std::uint32_t readSetBegin(TType& elementType, std::uint32_t& size) {
    std::uint32_t result = readType(elementType) + readSize(size);
    TSet set(elementType, size);
    checkReadBytesAvailable(set);
    return result;
  }

 private:
  // The byte is read as a plain integer and becomes a TType only once it matches a listed value.
  // T_STOP is accepted because it ends every struct.
  std::uint32_t readType(TType& type) {
    using namespace apache::thrift::protocol;
    std::int8_t byte = 0;
    std::uint32_t result = readByte(byte);
    switch (byte) {
      case T_STOP: case T_BOOL: case T_BYTE: case T_DOUBLE: case T_I16: case T_I32: case T_I64:
      case T_STRING: case T_STRUCT: case T_MAP: case T_SET: case T_LIST:
        type = static_cast<TType>(byte);
        return result;
      default:
        throw TProtocolException(TProtocolException::INVALID_DATA, "invalid type byte");
    }
  }

  std::uint32_t readSize(std::uint32_t& size) {
    std::int32_t declared = 0;
    std::uint32_t result = readI32(declared);
    // The sign is tested before the conversion to unsigned; a declared -1 would otherwise become
    // 4294967295.
    if (declared < 0) throw TProtocolException(TProtocolException::NEGATIVE_SIZE);
    if (declared > container_limit_) throw TProtocolException(TProtocolException::SIZE_LIMIT);
    size = static_cast<std::uint32_t>(declared);
    return result;
  }
};

// Runs `work`, turning whatever the serialiser throws into an error.
template <typename Work>
foundation::Result<void> catching(Work&& work) {
  // The two library exceptions are caught before std::exception, their base, which would otherwise
  // take them and lose their type codes.
  try {
    work();
    return {};
  } catch (const TProtocolException& e) {
    return foundation::Error{kTProtocolExceptionDomain, static_cast<long>(e.getType()), e.what()};
  } catch (const TTransportException& e) {
    return foundation::Error{kTTransportExceptionDomain, static_cast<long>(e.getType()), e.what()};
  } catch (const std::exception& e) {
    // Anything else, a failed allocation for instance, has no code of its own and is reported as
    // 0.
    return foundation::Error{kTExceptionDomain, 0, e.what()};
  }
}

}  // namespace

foundation::Result<void> readThrift(std::string_view bytes, apache::thrift::TBase& record) {
  // The size is narrowed to 32 bits below, so a longer input is refused before the casts could cut
  // it short.
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<std::int32_t>::max())) {
    return foundation::Error{kTProtocolExceptionDomain,
                             static_cast<long>(WireProtocolError::sizeLimit),
                             "Input larger than the protocol can address"};
  }
  // A limit of 0 would mean no limit at all.
  const auto sizeLimit = std::max<std::int32_t>(1, static_cast<std::int32_t>(bytes.size()));
  return catching([&] {
    // The buffer only observes the bytes; nothing writes through it.
    auto buffer = std::make_shared<TMemoryBuffer>(
        reinterpret_cast<std::uint8_t*>(const_cast<char*>(bytes.data())),
        static_cast<std::uint32_t>(bytes.size()), TMemoryBuffer::OBSERVE);
    // With 20 bytes of input, a string that declares 21 fails on its length alone, before space is
    // reserved for it.
    CheckedBinaryProtocol protocol(buffer, sizeLimit);
    // The record is filled field by field, so after an exception it keeps what was read up to
    // then.
    record.read(&protocol);
  });
}

// The type and size checks concern incoming bytes only, so the library's own protocol class is
// enough here.
foundation::Result<std::string> writeThrift(const apache::thrift::TBase& record) {
  auto buffer = std::make_shared<TMemoryBuffer>();
  foundation::Result<void> written = catching([&] {
    TBinaryProtocol protocol(buffer);
    record.write(&protocol);
  });
  // After a failure the buffer may hold the start of a record; it is dropped and only the error is
  // returned.
  if (!written) return written.error();
  return buffer->getBufferAsString();
}

}  // namespace olcommon::internal
