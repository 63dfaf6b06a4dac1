/*
 * Sends display and click counts to the statistics service in two ways: a single display goes out
 * directly and is stored only if no answer comes, while clicks are stored first and then sent from
 * the store.
 */
#include "Notivo/InApp/Display/DisplayStatistics.h"

#include "Notivo/InApp/OLPADModel.h"
#include "Notivo/InApp/OLPADTool.h"
#include "Notivo/InApp/OLPMessageStore.h"
#include "Notivo/OLPNetworkLogic.h"

namespace notivo::internal {

nlohmann::json displayStatisticsParameters(const OLPADModel& model) {
  return {
      {kOLPStatisticsMsgIDKey, model.msg_id()},
      {kOLPStatisticsMsgTypeKey, model.msg_type()},
      {kOLPStatisticsDisplayTimesKey, 1},
      {kOLPStatisticsFullClickTimesKey, 0},
      {kOLPStatisticsSkipClickTimesKey, 0},
      {kOLPStatisticsTopClickTimesKey, 0},
      {kOLPStatisticsBottomClickTimesKey, 0},
      {kOLPStatisticsDisPlayDurationKey, 0},
      {kOLPStatisticsCustomClickTimesKey, 0},
  };
}

void sendDisplayReport(const OLPADModel& model) {
  std::string msgId = OLPBaseModel::stringValue(model.msg_id());
  std::int64_t msgType = OLPBaseModel::integerValue(model.msg_type());
  // The callback holds copies of the id and kind, not the model, which may be gone when the answer
  // arrives.
  OLPNetworkLogic::postStatisticsWithParams(
      displayStatisticsParameters(model),
      [msgId, msgType](std::optional<nlohmann::json> result, std::optional<foundation::Error>) {
        // Any answer at all counts as delivered; the error is not looked at.
        if (!result) OLPMessageStore::countStatistics(msgId, msgType, OLPStatisticsColumn::num_display);
      });
}

void sendCountersNow(const std::string& msgId) {
  std::optional<nlohmann::json> params = OLPADTool::dealWithCacheStatisticsWithMsgid(msgId);
  OLPNetworkLogic::postStatisticsWithParams(
      params, [msgId, params](std::optional<nlohmann::json> result, std::optional<foundation::Error> error) {
        OLPADTool::settleStatisticsUpload(msgId, params, result, error);
      });
}

}  // namespace notivo::internal
