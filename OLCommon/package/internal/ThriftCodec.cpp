#include "OLCommon/package/internal/ThriftCodec.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TTransportException.h>

#include "OLCommon/package/WireError.h"

namespace olcommon::internal {
namespace {

using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::protocol::TProtocolException;
using apache::thrift::transport::TMemoryBuffer;
using apache::thrift::transport::TTransportException;

static_assert(static_cast<long>(WireProtocolError::invalidData) == TProtocolException::INVALID_DATA);
static_assert(static_cast<long>(WireProtocolError::negativeSize) == TProtocolException::NEGATIVE_SIZE);
static_assert(static_cast<long>(WireProtocolError::sizeLimit) == TProtocolException::SIZE_LIMIT);
static_assert(static_cast<long>(WireProtocolError::depthLimit) == TProtocolException::DEPTH_LIMIT);
static_assert(static_cast<long>(WireTransportError::endOfFile) == TTransportException::END_OF_FILE);

// Runs `work`, turning whatever the serialiser throws into an error.
template <typename Work>
foundation::Result<void> catching(Work&& work) {
  try {
    work();
    return {};
  } catch (const TProtocolException& e) {
    return foundation::Error{kTProtocolExceptionDomain, static_cast<long>(e.getType()), e.what()};
  } catch (const TTransportException& e) {
    return foundation::Error{kTTransportExceptionDomain, static_cast<long>(e.getType()), e.what()};
  } catch (const std::exception& e) {
    return foundation::Error{kTExceptionDomain, 0, e.what()};
  }
}

}  // namespace

foundation::Result<void> readThrift(std::string_view bytes, apache::thrift::TBase& record) {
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
    TBinaryProtocol protocol(buffer, sizeLimit, sizeLimit, false, true);
    record.read(&protocol);
  });
}

foundation::Result<std::string> writeThrift(const apache::thrift::TBase& record) {
  auto buffer = std::make_shared<TMemoryBuffer>();
  foundation::Result<void> written = catching([&] {
    TBinaryProtocol protocol(buffer);
    record.write(&protocol);
  });
  if (!written) return written.error();
  return buffer->getBufferAsString();
}

}  // namespace olcommon::internal
