// Damaged encodings, made by seeded random changes to valid ones: every struct reads them without
// throwing or crashing, and whatever a read accepts writes and reads back unchanged.
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OLCommon/package/OLEnvelope.h"
#include "OLCommon/package/OLTIdTracking.h"
#include "OLCommon/package/OLTImprint.h"
#include "OLCommon/package/OLTResponse.h"
#include "OLCommon/package/WireError.h"

namespace olcommon {
namespace {

// Reads `bytes` as `Struct`; an accepted read must survive a second encoding.
template <typename Struct>
::testing::AssertionResult readsSafely(const std::string& bytes) {
  // A fresh struct for each read, so no field from an earlier input can be mistaken for a decoded
  // one.
  Struct decoded;
  foundation::Result<void> status = decoded.read(bytes);
  if (!status) {
    const std::string& domain = status.error().domain;
    // Refusing damaged bytes is a correct outcome, but only with a protocol or transport error.
    // Any other domain means that the read failed in a way it does not account for.
    if (domain == kTProtocolExceptionDomain || domain == kTTransportExceptionDomain) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "unexpected error " << domain;
  }
  foundation::Result<std::string> again = decoded.write();
  if (!again) return ::testing::AssertionFailure() << "cannot write " << decoded.description();
  Struct reread;
  // Compares structs rather than bytes, because the damaged input may hold skipped or repeated
  // fields that a second encoding does not reproduce.
  if (!reread.read(again.value()).ok() || !(reread == decoded)) {
    return ::testing::AssertionFailure() << "changed on a second pass: " << decoded.description();
  }
  return ::testing::AssertionSuccess();
}

// Each input goes to all seven structs, so most readers get bytes written for another struct,
// where the same field id can carry a different type.
const std::function<::testing::AssertionResult(const std::string&)> kReaders[] = {
    readsSafely<OLEnvelope>,    readsSafely<OLTImprintValue>, readsSafely<OLTImprint>,
    readsSafely<OLTResponse>,   readsSafely<OLTIdSnapshot>,   readsSafely<OLTIdJournal>,
    readsSafely<OLTIdTracking>,
};

// The samples cover plain fields, a nested struct, a map and a list. The default-constructed
// entries have no field set, so they add elements that consist of a stop marker alone.
std::vector<std::string> validEncodings() {
  OLTImprint imprint({{"defcon", OLTImprintValue("1", 2, "g")}, {"ucc", OLTImprintValue()}}, 3,
                     "c");
  OLTIdTracking tracking({{"idfa", OLTIdSnapshot("x", 5, 1)}},
                         {OLTIdJournal("idfa", "w", "x", 5), OLTIdJournal()}, "checksum");
  return {
      OLEnvelope("V1.0", "k", "s", 1, 2, 3, "entity", "g", "c", 1).write().value(),
      OLTResponse(1, "ok", imprint).write().value(),
      imprint.write().value(),
      tracking.write().value(),
  };
}

class Damage {
 public:
  explicit Damage(unsigned seed) : random_(seed) {}

  std::string apply(std::string bytes) {
    // upTo() includes its bound, so this makes one to four changes, each working on the result of
    // the one before.
    for (size_t changes = 1 + upTo(3); changes > 0; --changes) {
      // May equal the size, meaning the end: an insertion there appends and a cut there removes
      // nothing, but replacing a byte needs the check below. Once a cut has emptied the string,
      // this is 0.
      const size_t at = upTo(bytes.size());
      switch (upTo(4)) {
        case 0:  // flip a byte
          if (at < bytes.size()) bytes[at] = static_cast<char>(upTo(255));
          break;
        case 1:  // cut the rest off
          bytes.resize(at);
          break;
        case 2:  // insert random bytes
          for (size_t n = 1 + upTo(8); n > 0; --n) {
            bytes.insert(at, 1, static_cast<char>(upTo(255)));
          }
          break;
        case 3:  // a large or negative size where one may be
          // Read as a big-endian 32-bit size, these are 2147483647 and -1.
          bytes.insert(at, upTo(1) == 0 ? std::string("\x7f\xff\xff\xff", 4) : "\xff\xff\xff\xff");
          break;
        default:  // 4: repeat a slice
          // The start may be the end of the string, which yields an empty slice, and a slice of up
          // to 16 bytes is clipped at the end. It is a copy, so inserting it into its own source
          // is fine.
          bytes.insert(at, bytes.substr(upTo(bytes.size()), upTo(16)));
          break;
      }
    }
    return bytes;
  }

 private:
  // Both ends are included: upTo(4) gives 0 to 4, which is five cases.
  size_t upTo(size_t n) { return std::uniform_int_distribution<size_t>(0, n)(random_); }

  std::mt19937 random_;
};

TEST(WireFuzz, DamagedEncodingsReadSafely) {
  const std::vector<std::string> encodings = validEncodings();
  // The fixed seed makes a run repeatable, so the round number in a failure message is enough to
  // find the input again.
  Damage damage(20240517);
  for (int round = 0; round < 3000; ++round) {
    // Takes the four samples in turn, 750 rounds each. apply() works on a copy, so damage does not
    // build up from round to round.
    const std::string bytes = damage.apply(encodings[round % encodings.size()]);
    for (const auto& reader : kReaders) ASSERT_TRUE(reader(bytes)) << "round " << round;
  }
}

}  // namespace
}  // namespace olcommon
