#include "Notivo/InApp/Display/DisplayStatistics.h"

#include "Notivo/InApp/OLPADModel.h"
#include "Notivo/InApp/OLPADTool.h"
#include "Notivo/InApp/OLPMessageStore.h"
#include "Notivo/OLPNetworkLogic.h"

namespace notivo::internal {

nlohmann::json displayStatisticsParameters(const OLPADModel& model) {
  return {
      {"kOLPADUserDefaultKeyForStatisticsMsgID", model.msg_id()},
      {"kOLPADUserDefaultKeyForStatisticsMsgType", model.msg_type()},
      {"kOLPADUserDefaultKeyForStatisticsDisplayTimes", 1},
      {"kOLPADUserDefaultKeyForStatisticsFullClickTimes", 0},
      {"kOLPADUserDefaultKeyForStatisticsSkipClickTimes", 0},
      {"kOLPADUserDefaultKeyForStatisticsTopClickTimes", 0},
      {"kOLPADUserDefaultKeyForStatisticsBottomClickTimes", 0},
      {"kOLPADUserDefaultKeyForStatisticsDisPlayDuration", 0},
      {"kOLPADUserDefaultKeyForStatisticsCustomClickTimes", 0},
  };
}

void sendDisplayReport(const OLPADModel& model) {
  std::string msgId = OLPBaseModel::stringValue(model.msg_id());
  std::int64_t msgType = OLPBaseModel::integerValue(model.msg_type());
  OLPNetworkLogic::postStatisticsWithParams(
      displayStatisticsParameters(model),
      [msgId, msgType](std::optional<nlohmann::json> result, std::optional<foundation::Error>) {
        if (!result) OLPMessageStore::countStatistics(msgId, msgType, OLPStatisticsColumn::num_display);
      });
}

void sendCountersNow(const std::string& msgId) {
  OLPNetworkLogic::postStatisticsWithParams(
      OLPADTool::dealWithCacheStatisticsWithMsgid(msgId),
      [msgId](std::optional<nlohmann::json> result, std::optional<foundation::Error> error) {
        OLPADTool::settleStatisticsUpload(msgId, result, error);
      });
}

}  // namespace notivo::internal
