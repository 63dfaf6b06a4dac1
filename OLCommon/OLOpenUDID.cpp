/*
 * Keeps one device identifier that apps share through named pasteboards, with a private copy in
 * this app's user defaults. valueWithError() reads the record, surveys the slots, picks or creates
 * the identifier, claims a free slot if the app has none, saves the record and caches the answer.
 * setOptOut() builds on that: it changes the opt-out date in the record and in the app's slot,
 * then clears the cache so that the next reading works it out again. The mutex in UtilsCaches
 * guards the cached value.
 */
#include "OLCommon/OLOpenUDID.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <random>

#include "OLCommon/LibraryContext.h"
#include "OLCommon/OLLogBridge.h"
#include "OLCommon/OLUtils.h"
#include "OLCommon/internal/UtilsCaches.h"
#include "platform/device/Device.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/UUID.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Pasteboard.h"

namespace olcommon {
namespace {

constexpr const char* kRecordKey = "OpenUDID";
constexpr const char* kIdentifierKey = "OpenUDID";
constexpr const char* kAppUIDKey = "OpenUDID_appUID";
constexpr const char* kCreatedKey = "OpenUDID_createdTS";
constexpr const char* kSlotKey = "OpenUDID_slot";
constexpr const char* kOptOutKey = "OpenUDID_optOutTS";
constexpr const char* kPasteboardType = "org.OpenUDID";
constexpr const char* kSlotPrefix = "org.OpenUDID.slot.";
constexpr int kSlotCount = 100;

// A record that is not an object, a missing key, a value of another type and an empty text all
// count as absent.
std::optional<std::string> nonEmptyText(const nlohmann::json& record, const char* key) {
  if (!record.is_object()) return std::nullopt;
  auto found = record.find(key);
  if (found == record.end() || !found->is_string() || found->get_ref<const std::string&>().empty()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<double> date(const nlohmann::json& record, const char* key) {
  if (!record.is_object() || !record.contains(key) || !record.at(key).is_number()) return std::nullopt;
  return record.at(key).get<double>();
}

double now() { return LibraryContext::current().device().clock().secondsSince1970(); }

// Logs a slot that could not be written.
bool slotStored(bool stored, const std::string& slot) {
  if (!stored) logLiteral(kLogComponentCommon, kLogFlagError, "The OpenUDID slot %@ could not be stored.", slot);
  return stored;
}

// "2024-05-01 08:30:00 +0000", as the platform writes a date.
std::string dateText(double secondsSince1970) {
  using namespace std::chrono;
  // The fraction of a second is dropped. For example, 1714552200 is 19844 whole days plus 30600
  // seconds, which gives "2024-05-01 08:30:00 +0000".
  const sys_seconds instant{seconds(static_cast<std::int64_t>(secondsSince1970))};
  const auto day = floor<days>(instant);
  const year_month_day ymd{day};
  const hh_mm_ss time{instant - day};
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:%02ld +0000", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()),
                static_cast<long>(time.seconds().count()));
  return text;
}

// Callers may pass null when they do not want the outcome, as value() does.
void report(foundation::Error* error, long code, std::string description) {
  if (error) *error = foundation::Error{kOpenUDIDErrorDomain, code, std::move(description)};
}

// The app's own id: the defaults key when something wrote it, else the one its record keeps, else
// a new one.
std::string applicationId(const foundation::UserDefaults& defaults, const nlohmann::json& record) {
  std::optional<nlohmann::json> stored = defaults.objectForKey(kAppUIDKey);
  if (stored && stored->is_string() && !stored->get_ref<const std::string&>().empty()) return stored->get<std::string>();
  if (std::optional<std::string> kept = nonEmptyText(record, kAppUIDKey)) return *kept;
  return foundation::makeUUIDString();
}

// What the slots hold.
struct SlotSurvey {
  std::optional<std::string> freeSlot;        // the first slot without an identifier
  std::optional<std::string> appSlot;         // the slot this app wrote
  std::optional<double> appSlotOptOut;        // that slot's opt-out date
  std::optional<std::string> mostReliable;    // the identifier most slots hold
};

// Walks the slots in order and counts how many hold each identifier. A later one must exceed the
// best count to replace it, so with A, B, B, A the answer is B: it reaches two first and A only
// draws level.
SlotSurvey surveySlots(const std::string& appUID) {
  SlotSurvey survey;
  std::map<std::string, int> counts;
  int best = 0;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const std::string name = kSlotPrefix + std::to_string(slot);
    std::shared_ptr<ui::Pasteboard> pasteboard = ui::Pasteboard::withName(name, false);
    // A missing pasteboard is read as an empty dictionary and therefore counts as a free slot.
    const nlohmann::json dict = pasteboard ? OLOpenUDID::_getDictFromPasteboard(*pasteboard) : nlohmann::json::object();
    std::optional<std::string> identifier = nonEmptyText(dict, kIdentifierKey);
    if (!identifier) {
      if (!survey.freeSlot) survey.freeSlot = name;
      // A slot without an identifier takes no part in the count and cannot be the app's slot.
      continue;
    }
    if (++counts[*identifier] > best) {
      best = counts[*identifier];
      survey.mostReliable = *identifier;
    }
    if (nonEmptyText(dict, kAppUIDKey) == appUID) {
      survey.appSlot = name;
      // Taken from the same slot as appSlot, so an empty value means that this slot carries no
      // opt-out.
      survey.appSlotOptOut = date(dict, kOptOutKey);
    }
  }
  return survey;
}

}  // namespace

std::string OLOpenUDID::value() { return valueWithError(nullptr); }

std::string OLOpenUDID::valueWithError(foundation::Error* error) {
  internal::UtilsCaches& caches = LibraryContext::current().utilsCaches();
  {
    std::lock_guard lock(caches.mutex);
    if (caches.openUDIDValue) {
      report(error, kOpenUDIDErrorNone, "OpenUDID in cache from first call");
      return *caches.openUDIDValue;
    }
  }
  std::shared_ptr<foundation::UserDefaults> defaults = foundation::UserDefaults::standard();
  // A missing record becomes null, which the helpers read as having no fields.
  nlohmann::json record = defaults->dictionaryForKey(kRecordKey).value_or(nullptr);
  // Needed before the survey, which recognises the app's slot by this id.
  const std::string appUID = applicationId(*defaults, record);
  std::optional<std::string> identifier = nonEmptyText(record, kIdentifierKey);
  std::optional<double> optOut = date(record, kOptOutKey);

  const SlotSurvey slots = surveySlots(appUID);
  // The slot can correct or withdraw an opt-out found in the record, but it cannot introduce one:
  // a date held only by the slot is ignored here.
  if (slots.appSlot && optOut) optOut = slots.appSlotOptOut;

  bool save = false;
  bool discrepancy = false;
  if (!identifier) {
    // Adopting the identifier most slots hold lets a new app agree with those already installed; a
    // fresh one is made only when no slot has any.
    identifier = slots.mostReliable ? *slots.mostReliable : _generateFreshOpenUDID();
    if (!record.is_object()) record = {{kCreatedKey, now()}};
    record[kIdentifierKey] = *identifier;
    save = true;
  } else {
    // The app's own identifier wins over the slots' majority; the difference is only reported.
    discrepancy = slots.mostReliable && *slots.mostReliable != *identifier;
  }
  // The record keeps the app's own id, so that the next process finds its slot again.
  if (nonEmptyText(record, kAppUIDKey) != appUID) {
    record[kAppUIDKey] = appUID;
    save = true;
  }
  if (slots.freeSlot && (!slots.appSlot || slots.appSlot == slots.freeSlot)) {
    if (std::shared_ptr<ui::Pasteboard> pasteboard = ui::Pasteboard::withName(*slots.freeSlot, true)) {
      // A slot that cannot be stored is not claimed.
      nlohmann::json claimed = record;
      claimed[kSlotKey] = *slots.freeSlot;
      // The slot must be made persistent before it is written, and if either step fails the record
      // keeps no slot key.
      if (slotStored(pasteboard->setPersistent(true) && _setDict(claimed, *pasteboard), *slots.freeSlot)) {
        record = std::move(claimed);
        save = true;
      }
    }
  }
  // Saved once, after the claim, so that the stored record also names the slot that setOptOut()
  // will update.
  if (save) defaults->setObject(record, kRecordKey);

  std::string answer;
  if (optOut) {
    report(error, kOpenUDIDErrorOptedOut,
           foundation::format("Application with unique id %@ is opted-out from OpenUDID as of %@",
                              {appUID, dateText(*optOut)}));
    // Forty zeros have the same length as a generated identifier, so callers get the usual shape.
    // An opt-out takes precedence over a discrepancy.
    answer = std::string(40, '0');
  } else if (discrepancy) {
    report(error, kOpenUDIDErrorCompromised,
           "Found a discrepancy between stored OpenUDID (reliable) and redundant copies; one of the apps on the "
           "device is most likely corrupting the OpenUDID protocol");
    answer = *identifier;
  } else {
    report(error, kOpenUDIDErrorNone, "OpenUDID succesfully retrieved");
    answer = *identifier;
  }
  std::lock_guard lock(caches.mutex);
  caches.openUDIDValue = answer;
  return answer;
}

void OLOpenUDID::setOptOut(bool optOut) {
  // Makes sure that a record with an identifier exists, and a claimed slot where possible, before
  // the date is changed.
  value();
  std::shared_ptr<foundation::UserDefaults> defaults = foundation::UserDefaults::standard();
  nlohmann::json record = defaults->dictionaryForKey(kRecordKey).value_or(nlohmann::json::object());
  if (optOut) {
    record[kOptOutKey] = now();
  } else {
    // Erasing a key that is not there does nothing, so opting in twice is harmless.
    record.erase(kOptOutKey);
  }
  defaults->setObject(record, kRecordKey);
  // The app's slot says the same, or the next reading would take the slot's word over the record's.
  if (std::optional<std::string> slot = nonEmptyText(record, kSlotKey)) {
    if (std::shared_ptr<ui::Pasteboard> pasteboard = ui::Pasteboard::withName(*slot, false)) {
      slotStored(_setDict(record, *pasteboard), *slot);
    }
  }
  internal::UtilsCaches& caches = LibraryContext::current().utilsCaches();
  std::lock_guard lock(caches.mutex);
  // Without this, value() would go on returning the answer cached before the change.
  caches.openUDIDValue.reset();
}

// Joins the 32 hexadecimal digits of an MD5 hash, in lower case, with 8 random ones to make 40
// characters.
std::string OLOpenUDID::_generateFreshOpenUDID() {
  std::string identifier = OLUtils::md5(foundation::makeUUIDString());
  for (char& c : identifier) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Eight digits plus the terminating null; the zero padding keeps the length fixed for small
  // numbers.
  char random[9];
  std::snprintf(random, sizeof random, "%08lx", static_cast<unsigned long>(std::random_device{}()));
  return identifier + random;
}

bool OLOpenUDID::_setDict(const nlohmann::json& dict, ui::Pasteboard& pasteboard) {
  return pasteboard.setData(foundation::archivedData(dict), kPasteboardType);
}

nlohmann::json OLOpenUDID::_getDictFromPasteboard(const ui::Pasteboard& pasteboard) {
  std::optional<std::string> data = pasteboard.dataForPasteboardType(kPasteboardType);
  std::optional<nlohmann::json> dict = data ? foundation::unarchivedObject(*data) : std::nullopt;
  // Missing data, data that cannot be unarchived and anything but a dictionary all give an empty
  // object, so the survey needs no error path.
  return dict && dict->is_object() ? *dict : nlohmann::json::object();
}

}  // namespace olcommon
