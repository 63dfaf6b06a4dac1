/*
 * Decides whether an optional module is usable: the fingerprint class needs only its token
 * selector, while others must answer "loadModule" with true.
 */
#include "OLCommon/OLModuleManager.h"

#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/ModuleNames.h"
#include "platform/objc/Registry.h"

namespace olcommon {

bool OLModuleManager::loadModuleClass(const std::string& name) {
  if (name.empty()) return false;
  std::shared_ptr<const objc::Class> module = objc::lookUpClass(name);
  if (name == internal::kFingerprintClass) return module && module->respondsToSelector(internal::kFingerprintTokenSelector);
  if (!module) return false;
  const objc::Value answer = OLUtils::performClass(name, "loadModule");
  const nlohmann::json& number = answer.plist();
  // Texts and nulls are refused here, before boolean() gets to interpret them.
  if (!number.is_boolean() && !number.is_number()) return false;
  return answer.boolean().value_or(false);
}

}  // namespace olcommon
