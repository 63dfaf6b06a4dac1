/*
 * Measures the time between two device clock readings; stopping consumes the start, so a second
 * stop changes nothing.
 */
#include "Notivo/InApp/OLPSession.h"

#include "Notivo/OLPTools.h"

namespace notivo {

bool OLPSession::startSession() {
  startTime_ = OLPTools::getTimeIntervalS();
  return true;
}

bool OLPSession::stopSession() {
  if (!startTime_) return false;
  durationTime_ = OLPTools::getTimeIntervalS() - *startTime_;
  startTime_.reset();
  return true;
}

}  // namespace notivo
