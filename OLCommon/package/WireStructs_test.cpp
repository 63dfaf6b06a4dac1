// What the wire structs offer besides their encoding: required fields, descriptions for logs,
// and the value-and-flag model of their fields.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "OLCommon/package/OLEnvelope.h"
#include "OLCommon/package/OLTIdTracking.h"
#include "OLCommon/package/OLTImprint.h"
#include "OLCommon/package/OLTResponse.h"
#include "OLCommon/package/WireError.h"

namespace olcommon {
namespace {

// An envelope with all ten fields set, from which the tests unset what they need. The entity is
// built with an explicit length of 2 because its first byte is zero and would otherwise end the
// text.
OLEnvelope fullEnvelope() {
  return OLEnvelope("V1.0", "k", "s", 1, 2, 3, std::string("\x00\xff", 2), "g", "c", 0);
}

// Required fields are shown by the cases that fail without them, optional ones by the cases that
// stay valid. validate reports one field at a time, so a struct with several gaps names just the
// one with the lowest id.
TEST(WireStructValidate, NamesTheFirstMissingRequiredFieldInIdOrder) {
  OLEnvelope withoutCodex = fullEnvelope();
  withoutCodex.unsetCodex();
  // Two required fields are missing, and the later one is unset first: the answer must follow the
  // field ids, not the order of the calls.
  OLEnvelope withoutSerialAndChecksum = fullEnvelope();
  withoutSerialAndChecksum.unsetChecksum();
  withoutSerialAndChecksum.unsetSerial_num();
  OLTImprintValue withoutText("x", 1, "g");
  withoutText.unsetValue();
  OLTImprint withoutVersion({}, 1, "c");
  withoutVersion.unsetVersion();
  OLTIdSnapshot withoutVersionSnapshot("x", 1, 1);
  withoutVersionSnapshot.unsetVersion();
  OLTIdJournal withoutOldId("d", "o", "n", 1);
  withoutOldId.unsetOld_id();
  OLTIdJournal withoutNewId("d", "o", "n", 1);
  withoutNewId.unsetNew_id();
  OLTResponse codeOnly;
  codeOnly.setResp_code(1);
  // An empty map that was set satisfies the requirement; validate looks at the mark and not at the
  // content.
  OLTIdTracking snapshotsOnly;
  snapshotsOnly.setSnapshots({});

  // Each result is computed while the table is built, so the structs above must be complete before
  // this point.
  const struct {
    std::string name;
    foundation::Result<void> result;
    std::string missing;  // empty when valid
  } cases[] = {
      {"empty envelope", OLEnvelope().validate(), "version"},
      {"envelope without codex", withoutCodex.validate(), ""},
      {"envelope without serial_num and checksum", withoutSerialAndChecksum.validate(),
       "serial_num"},
      {"imprint value without text", withoutText.validate(), ""},
      {"empty imprint value", OLTImprintValue().validate(), "ts"},
      {"imprint without version", withoutVersion.validate(), "version"},
      {"empty response", OLTResponse().validate(), "resp_code"},
      {"response with a code only", codeOnly.validate(), ""},
      {"empty id tracking", OLTIdTracking().validate(), "snapshots"},
      {"id tracking with snapshots only", snapshotsOnly.validate(), ""},
      {"snapshot without version", withoutVersionSnapshot.validate(), "version"},
      {"journal without old_id", withoutOldId.validate(), ""},
      {"journal without new_id", withoutNewId.validate(), "new_id"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A valid case has no error to inspect, so it leaves the loop body here.
    if (c.missing.empty()) {
      EXPECT_TRUE(c.result.ok());
      continue;
    }
    // Stops the test before error() is read from a result that holds none.
    ASSERT_FALSE(c.result.ok());
    EXPECT_EQ(c.result.error().domain, kTProtocolExceptionDomain);
    EXPECT_EQ(c.result.error().localizedDescription,
              "Required field '" + c.missing + "' is not set.");
  }
}

// The expected texts fix the log format: unset fields appear with their default values, texts are
// quoted, binary data is hexadecimal in angle brackets, and nested structs are written out in
// full. An OLTResponse calls itself Response, while OLEnvelope keeps its whole name.
TEST(WireStructDescription, ListsEveryFieldInIdOrder) {
  // The entry "b" has no field set, yet it must be listed with an empty text and zeros.
  OLTImprint imprint({{"a", OLTImprintValue("1", 2, "g")}, {"b", OLTImprintValue()}}, 3, "c");
  const struct {
    std::string description;
    std::string expected;
  } cases[] = {
      {OLTResponse().description(),
       R"(Response(resp_code:0,msg:"",imprint:Imprint(property:{},version:0,checksum:"")))"},
      {OLTResponse(1, "ok", imprint).description(),
       R"(Response(resp_code:1,msg:"ok",imprint:Imprint(property:{)"
       R"("a":ImprintValue(value:"1",ts:2,guid:"g"),"b":ImprintValue(value:"",ts:0,guid:"")},)"
       R"(version:3,checksum:"c")))"},
      {fullEnvelope().description(),
       R"(OLEnvelope(version:"V1.0",address:"k",signature:"s",serial_num:1,ts_secs:2,length:3,)"
       R"(entity:<00ff>,guid:"g",checksum:"c",codex:0))"},
      {OLTIdTracking({{"idfa", OLTIdSnapshot("x", -1, 1)}},
                     {OLTIdJournal("idfa", "", "x", 5), OLTIdJournal()}, "checksum")
           .description(),
       R"(IdTracking(snapshots:{"idfa":IdSnapshot(identity:"x",ts:-1,version:1)},)"
       R"(journals:[IdJournal(domain:"idfa",old_id:"",new_id:"x",ts:5),)"
       R"(IdJournal(domain:"",old_id:"",new_id:"",ts:0)],checksum:"checksum"))"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.description, c.expected);
}

// A field is a value plus a mark. Setting 0, which equals the default, must still mark the field,
// and unsetting must reset both parts: after 5 is unset the getter gives 0 again.
TEST(WireStructFields, SettingMarksAndUnsettingClearsValueAndMark) {
  OLTResponse response;
  response.setResp_code(0);
  EXPECT_TRUE(response.resp_codeIsSet());
  response.setResp_code(5);
  response.setImprint(OLTImprint({}, 4, "c"));
  response.unsetResp_code();
  response.unsetImprint();
  EXPECT_FALSE(response.resp_codeIsSet());
  EXPECT_EQ(response.resp_code(), 0);
  EXPECT_FALSE(response.imprintIsSet());
  EXPECT_EQ(response.imprint(), OLTImprint());
  // Equality compares values and marks, so this fails if an unset leaves either behind.
  EXPECT_EQ(response, OLTResponse());
}

}  // namespace
}  // namespace olcommon
