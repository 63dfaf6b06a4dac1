/*
 * Gives an error record its archive form, its debug line and its way to the store. An instance
 * adds one text to the archive of its base class. The static functions touch no instance: they
 * pass their arguments to the shared OLUaDB and hand back its Result unchanged, so a store failure
 * reaches the caller.
 */
#include "OLAnalytics/Models/OLANError.h"

#include "OLAnalytics/Models/RecordLog.h"

namespace olanalytics {

// The base constructor has already set "ekv", so the type is replaced in the body; session id,
// process name and time stay as the base took them.
OLANError::OLANError() { type = "error"; }

nlohmann::json OLANError::encodeWithCoder() const {
  nlohmann::json archive = OLComEvent::encodeWithCoder();
  archive["self.context"] = context;
  return archive;
}

void OLANError::initWithCoder(const nlohmann::json& archive) {
  OLComEvent::initWithCoder(archive);
  // A missing or non-text entry leaves the present context, so an archive without it does not
  // throw.
  if (archive.contains("self.context") && archive["self.context"].is_string()) {
    context = archive["self.context"].get<std::string>();
  }
}

void OLANError::outputOLLog() const {
  if (internal::recordLogWanted()) {
    internal::writeRecordLog("analytics_init_debug6", "session_id=" + session_id + ", context=" + context);
  }
}

// The parameter hides the member of the same name: what is stored is the argument, not the text of
// some record.
foundation::Result<void> OLANError::insertTable(const std::string& sid, const std::string& context) {
  return OLUaDB::sharedInstance().insertErrorToErTable(sid, context);
}

foundation::Result<std::int64_t> OLANError::rowCountInTable() {
  return OLUaDB::sharedInstance().rowCountInTable(OLUaDB::kErrorTable);
}

foundation::Result<StoreRows> OLANError::loadTable(const std::string& sid) {
  return OLUaDB::sharedInstance().loadErTable(sid);
}

foundation::Result<StoreRows> OLANError::loadTableWithVersion(const std::string& version) {
  return OLUaDB::sharedInstance().loadErTableWithVersion(version);
}

foundation::Result<StoreRows> OLANError::loadTableWithVersion(const std::string& version, const std::string& sid) {
  return OLUaDB::sharedInstance().loadErTableWithVersion(version, sid);
}

foundation::Result<void> OLANError::clearDataInTable(const std::string& sid) {
  return OLUaDB::sharedInstance().clearDataInTable(OLUaDB::kErrorTable, sid);
}

foundation::Result<void> OLANError::clearDataInTableWithVersion(const std::string& version) {
  return OLUaDB::sharedInstance().clearDataInTableWithVersion(OLUaDB::kErrorTable, version);
}

foundation::Result<void> OLANError::clearDataInTableWithVersion(const std::string& version, const std::string& sid) {
  return OLUaDB::sharedInstance().clearDataInTableWithVersion(OLUaDB::kErrorTable, version, sid);
}

}  // namespace olanalytics
