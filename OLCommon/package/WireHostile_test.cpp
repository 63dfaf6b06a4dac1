// Bytes that are not a valid encoding give an error value: no exception, no crash, and no
// allocation larger than the input (a declared size beyond the input fails before anything is
// allocated).
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "OLCommon/package/OLTIdTracking.h"
#include "OLCommon/package/OLTImprint.h"
#include "OLCommon/package/OLTResponse.h"
#include "OLCommon/package/WireError.h"
#include "OLCommon/package/testing/HexBytes.h"

namespace olcommon {
namespace {

using testing::bytesFromHex;

// Gives the reads of different structs one signature, so that the table below can hold them. The
// decoded struct is dropped; only the status counts.
template <typename Struct>
foundation::Result<void> readAs(std::string_view bytes) {
  Struct decoded;
  return decoded.read(bytes);
}

// Used for deep nesting: a hundred "0c 0009 " open a hundred structs inside the response, and 101
// stop markers close these and the response itself. The input is therefore complete, and its depth
// is the only reason to refuse it.
std::string repeated(std::string_view hex, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += hex;
  return text;
}

// The message stays empty because the test compares only domain and code.
foundation::Error protocolError(WireProtocolError code) {
  return {kTProtocolExceptionDomain, static_cast<long>(code), ""};
}

const foundation::Error kEndOfFile{kTTransportExceptionDomain,
                                   static_cast<long>(WireTransportError::endOfFile), ""};

TEST(WireHostileInput, GivesTheSerialisersErrorAsAValue) {
  // Sizes fail in two ways. A text length of 8 in a nine-byte input passes the size limit and
  // fails only when the bytes run out, while 7fffffff exceeds the whole input and is refused at
  // once. Likewise the list that counts 8 elements fits its eleven bytes, reads three empty
  // structs and then meets the end. A size of ffffffff is -1 and has an error of its own. The last
  // case counts two map entries but holds only "a" with an empty struct.
  const struct {
    std::string name;
    std::function<foundation::Result<void>(std::string_view)> read;
    std::string hex;
    foundation::Error expected;  // domain and code
  } cases[] = {
      {"empty input", readAs<OLTResponse>, "", kEndOfFile},
      {"cut inside an i32", readAs<OLTResponse>, "08 0001 0000", kEndOfFile},
      {"cut before the stop marker", readAs<OLTResponse>, "08 0001 00000001", kEndOfFile},
      {"string running past the end", readAs<OLTResponse>, "0b 0002 00000008 6f6b", kEndOfFile},
      {"string longer than the whole input", readAs<OLTResponse>, "0b 0002 7fffffff 6f6b",
       protocolError(WireProtocolError::sizeLimit)},
      {"negative string length", readAs<OLTResponse>, "0b 0002 ffffffff",
       protocolError(WireProtocolError::negativeSize)},
      {"map larger than the whole input", readAs<OLTImprint>, "0d 0001 0b 0c 7fffffff",
       protocolError(WireProtocolError::sizeLimit)},
      {"negative map size", readAs<OLTImprint>, "0d 0001 0b 0c ffffffff",
       protocolError(WireProtocolError::negativeSize)},
      {"list larger than the whole input", readAs<OLTIdTracking>, "0f 0002 0c 7fffffff",
       protocolError(WireProtocolError::sizeLimit)},
      {"list with fewer elements than counted", readAs<OLTIdTracking>,
       "0f 0002 0c 00000008 00 00 00", kEndOfFile},
      {"map with an unknown key type", readAs<OLTImprint>, "0d 0001 63 0c 00000001",
       protocolError(WireProtocolError::invalidData)},
      {"list whose element type is out of range", readAs<OLTIdTracking>, "0f 0002 e2 00000000",
       protocolError(WireProtocolError::invalidData)},
      {"field of an unknown type", readAs<OLTResponse>, "63 0009 00",
       protocolError(WireProtocolError::invalidData)},
      {"skipped list of stop markers", readAs<OLTResponse>, "0f 0009 00 00000003 00",
       protocolError(WireProtocolError::invalidData)},
      {"structs nested a hundred deep", readAs<OLTResponse>,
       repeated("0c 0009 ", 100) + repeated("00 ", 101),
       protocolError(WireProtocolError::depthLimit)},
      {"lists nested a hundred deep", readAs<OLTResponse>,
       "0f 0009 " + repeated("0f 00000001 ", 100) + "08 00000000 00",
       protocolError(WireProtocolError::depthLimit)},
      {"imprint nested inside a truncated answer", readAs<OLTResponse>,
       "08 0001 00000001  0c 0003  0d 0001 0b 0c 00000002  00000001 61  00", kEndOfFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    foundation::Result<void> status = c.read(bytesFromHex(c.hex));
    // There is no error to look at after a successful read, so an accepted input ends the test;
    // the trace names the case.
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().domain, c.expected.domain);
    EXPECT_EQ(status.error().code, c.expected.code) << status.error().localizedDescription;
  }
}

// A failed read does not roll back: fields are set as they are decoded. A caller therefore has to
// check the result, as a set field alone does not show that the whole answer was read.
TEST(WireHostileInput, KeepsTheFieldsReadBeforeTheFailure) {
  OLTResponse response;
  // resp_code is complete, but msg declares 8 bytes and only 2 follow.
  ASSERT_FALSE(response.read(bytesFromHex("08 0001 00000001  0b 0002 00000008 6f6b")).ok());
  EXPECT_TRUE(response.resp_codeIsSet());
  EXPECT_EQ(response.resp_code(), 1);
  // A text cut short leaves its field unset instead of holding the part that did arrive.
  EXPECT_FALSE(response.msgIsSet());
}

}  // namespace
}  // namespace olcommon
