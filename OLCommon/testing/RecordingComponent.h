#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "OLCommon/OLWorkDispatch.h"
#include "OLCommon/testing/CallJournal.h"

namespace olcommon::testing {

// A work component that answers as set up and writes each call to a journal it may share with
// other components: "NAME setupReportData: BUDGET", "NAME removeCacheData: RESULT", "NAME
// workEvent: TYPE", "NAME shoudleSetupReportDataWithContext: CONTEXT".
class RecordingComponent final : public OLWorkComponent {
 public:
  RecordingComponent(std::string name, std::shared_ptr<CallJournal> journal)
      : name_(std::move(name)), journal_(std::move(journal)) {}

  nlohmann::json reportData = nullptr;
  // Nothing: the component does not answer whether it joins.
  std::optional<bool> joins;

  void workEvent(const OLDispatchEvent& event) override {
    journal_->add(name_ + " workEvent: " + std::to_string(event.eEventType));
  }
  nlohmann::json setupReportData(std::int64_t budget) override {
    journal_->add(name_ + " setupReportData: " + std::to_string(budget));
    return reportData;
  }
  std::optional<bool> shoudleSetupReportDataWithContext(const std::any& context) override {
    if (!joins) return std::nullopt;
    const auto* dictionary = std::any_cast<nlohmann::json>(&context);
    journal_->add(name_ + " shoudleSetupReportDataWithContext: " + (dictionary ? dictionary->dump() : "nil"));
    return joins;
  }
  void removeCacheData(const nlohmann::json& result) override {
    journal_->add(name_ + " removeCacheData: " + result.dump());
  }

 private:
  const std::string name_;
  const std::shared_ptr<CallJournal> journal_;
};

}  // namespace olcommon::testing
