#pragma once

#include <map>
#include <string>

#include "OLCommon/package/OLTImprint.h"
#include "OLCommon/package/OLTResponse.h"

namespace olcommon::testing {

// How the collector answers one request.
struct Answer {
  enum class Kind {
    reply,  // status, content type (none when empty) and body
    reset,  // the connection is dropped unanswered, with a TCP reset
    hang,   // nothing is sent until the client gives up or the collector stops
  };
  Kind kind = Kind::reply;
  int status = 200;
  std::string contentType = "application/thrift";
  std::string body;

  // The response in the Thrift binary encoding, with "application/thrift".
  static Answer thrift(const OLTResponse& response, int status = 200);
  // Response{resp_code = 1} whose imprint holds `values` (by default "iscfg", which activates a
  // device), each stamped now with a guid, and its checksum (imprintChecksum).
  static Answer accepted(const std::map<std::string, std::string>& values = {{"iscfg", "1"}});
  static Answer reset() { return of(Kind::reset); }
  static Answer hang() { return of(Kind::hang); }

 private:
  static Answer of(Kind kind) {
    Answer answer;
    answer.kind = kind;
    return answer;
  }
};

// An imprint of version 1 holding `values`, each stamped now (milliseconds) with a guid, and its
// checksum.
OLTImprint signedImprint(const std::map<std::string, std::string>& values);

// The checksum an imprint carries: the lower-case hexadecimal MD5 of, for each key in the order of
// their ASCII-case-folded text (ties by bytes), the key, the value when set, `ts` in decimal and the
// guid when set; then `version` in decimal.
std::string imprintChecksum(const OLTImprint& imprint);

}  // namespace olcommon::testing
