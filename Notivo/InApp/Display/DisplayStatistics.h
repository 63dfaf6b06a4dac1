#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace notivo {
class OLPADModel;
}

namespace notivo::internal {

// The statistics parameters of one display: the message, a display count of 1 and every other
// counter 0.
nlohmann::json displayStatisticsParameters(const OLPADModel& model);

// Reports one display of the message; when no answer comes, the display is counted in
// "OLPStatisticsTable" for a later send. Any thread.
void sendDisplayReport(const OLPADModel& model);

// Sends the message's counters now: an answer whose "success" is "ok" deletes its row; any other
// outcome gives the row back for the next upload pass, with an error line. Any thread.
void sendCountersNow(const std::string& msgId);

}  // namespace notivo::internal
