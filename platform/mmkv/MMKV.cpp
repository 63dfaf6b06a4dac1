/*
 * Keeps the values in an in-memory map and mirrors each change to a file of records. Loading
 * replays the file through apply; a setter or a removal then changes the map with apply first and
 * the file with persist second, under one hold of the store's mutex. While log_ is open, persist
 * appends one record; otherwise it writes the whole map to a new file. A step that finds or causes
 * a difference between map and file therefore leaves log_ closed, and the next change repairs the
 * file.
 */
#include "platform/mmkv/MMKV.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/foundation/AtomicFileWriter.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Utf8.h"

namespace mmkv {
namespace fs = std::filesystem;
using internal::Value;
using internal::ValueKind;
namespace {

// A smaller file is never compacted: rewriting it would save little.
constexpr size_t kMinimumCompactionBytes = 16 * 1024;

// Held while a new store reads its file, so two threads asking for the same file cannot each build
// a store for it.
std::mutex storesMutex;
// Weak pointers, so the registry does not keep a store alive after its last holder lets go.
std::map<fs::path, std::weak_ptr<MMKV>> stores;

bool isPlainFileName(const std::string& name) {
  // Refusing a leading dot also rules out "." and "..", and a slash could lead out of the
  // directory.
  return !name.empty() && name.front() != '.' && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::string floatBytes(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  std::string bytes;
  // Lowest byte first, whatever the machine's own order: 1.0f has the bits 0x3f800000 and gives 00
  // 00 80 3f.
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(bits >> shift & 0xff));
  return bytes;
}

// Requires at least four bytes, which setFloat writes and decodePayload demands of a floating
// record.
float floatFromBytes(std::string_view bytes) {
  std::uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = bits << 8 | static_cast<unsigned char>(bytes[i]);
  return std::bit_cast<float>(bits);
}

int openForAppending(const fs::path& file) {
  foundation::Result<int> fd = foundation::FileSystem::current().openForWriting(file, O_APPEND, 0);
  // A failure becomes -1, which persist takes as the order to rewrite the file.
  return fd ? fd.value() : -1;
}

}  // namespace

std::shared_ptr<MMKV> MMKV::mmkvWithID(const std::string& mmapID, const fs::path& rootDir) {
  if (!isPlainFileName(mmapID)) return nullptr;
  if (!foundation::createDirectory(rootDir) || ::access(rootDir.c_str(), W_OK | X_OK) != 0) return nullptr;
  // The directory is resolved so that one store has one key; the file itself never is.
  std::error_code error;
  fs::path file = fs::weakly_canonical(fs::absolute(rootDir, error), error) / mmapID;
  if (error) return nullptr;
  std::lock_guard lock(storesMutex);
  // The lookup inserts an empty entry for a new file; locking that gives null, just as an expired
  // one does.
  std::shared_ptr<MMKV> store = stores[file].lock();
  if (!store) {
    // This also erases the entry for the file itself, so it has to be added again below.
    std::erase_if(stores, [](const auto& entry) { return entry.second.expired(); });
    store.reset(new MMKV(file));
    stores[file] = store;
  }
  return store;
}

MMKV::MMKV(fs::path file) : file_(std::move(file)) { load(); }

MMKV::~MMKV() { closeLog(); }

void MMKV::load() {
  // Each early return below leaves log_ closed, so the first change writes a complete file. A
  // missing file is simply an empty store and is not logged.
  foundation::Result<std::string> bytes = foundation::readStoredFile(file_);
  if (!bytes && bytes.error().code == ENOENT) return;
  // A link, a pipe or unreadable bytes in the store's place count as a corrupt file; the first
  // change replaces it.
  std::optional<internal::ParsedLog> log = bytes ? internal::parseLog(bytes.value()) : std::nullopt;
  if (!log) {
    foundation::logLine("corrupt MMKV file " + file_.string() + ", starting empty");
    return;
  }
  // The records are views into the bytes read above, so the map gets copies. A later record of a
  // key replaces the earlier one.
  for (const internal::Record& record : log->records) apply(record.key, Value{record.kind, std::string(record.value)});
  // Checked after the full replay, so a bad text that a later record replaced is not reported.
  const bool damagedText = leaveOutDamagedText();
  if (log->intactBytes < bytes.value().size()) {
    foundation::logLine("damaged end of MMKV file " + file_.string() + " ignored from byte " +
                        std::to_string(log->intactBytes));
    return;
  }
  // The next change rewrites the file without the damaged values.
  if (damagedText) return;
  fileBytes_ = bytes.value().size();
  log_ = openForAppending(file_);
}

bool MMKV::leaveOutDamagedText() {
  // The keys are collected first because apply erases from the map that the loop walks.
  std::vector<std::string> damaged;
  for (const auto& [key, value] : values_) {
    if (value.kind == ValueKind::string && !foundation::isValidUtf8(value.bytes)) damaged.push_back(key);
  }
  for (const std::string& key : damaged) {
    foundation::logLine("damaged value of \"" + foundation::repairUtf8(key) + "\" in MMKV file " + file_.string() +
                        " (text that is not valid UTF-8), reading it as absent");
    apply(key, Value{ValueKind::removed, ""});
  }
  return !damaged.empty();
}

std::optional<std::string> MMKV::bytesOfKind(const std::string& key, ValueKind kind) const {
  std::lock_guard lock(mutex_);
  auto found = values_.find(key);
  if (found == values_.end() || found->second.kind != kind) return std::nullopt;
  // A copy, so the caller holds nothing inside the map once the lock is released.
  return found->second.bytes;
}

bool MMKV::getBoolForKey(const std::string& key, bool defaultValue) const {
  std::optional<std::string> bytes = bytesOfKind(key, ValueKind::boolean);
  // A boolean value has exactly one byte, from setBool as well as from decodePayload, so front()
  // has something to read.
  return bytes ? bytes->front() != 0 : defaultValue;
}

float MMKV::getFloatForKey(const std::string& key, float defaultValue) const {
  std::optional<std::string> bytes = bytesOfKind(key, ValueKind::floating);
  return bytes ? floatFromBytes(*bytes) : defaultValue;
}

std::optional<std::string> MMKV::getStringForKey(const std::string& key) const {
  return bytesOfKind(key, ValueKind::string);
}

std::optional<std::string> MMKV::getDataForKey(const std::string& key) const {
  return bytesOfKind(key, ValueKind::data);
}

bool MMKV::setBool(bool value, const std::string& key) {
  return store(ValueKind::boolean, std::string(1, value ? '\1' : '\0'), key);
}

bool MMKV::setFloat(float value, const std::string& key) { return store(ValueKind::floating, floatBytes(value), key); }

bool MMKV::setString(std::string_view value, const std::string& key) {
  if (!foundation::isValidUtf8(value)) {
    foundation::logLine("MMKV refuses text that is not valid UTF-8 for \"" + foundation::repairUtf8(key) +
                        "\"; the key reads as absent");
    // This call takes the mutex itself, so it must not be held here.
    removeValueForKey(key);
    return false;
  }
  return store(ValueKind::string, std::string(value), key);
}

bool MMKV::setData(std::string_view bytes, const std::string& key) {
  return store(ValueKind::data, std::string(bytes), key);
}

bool MMKV::containsKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return values_.contains(key);
}

void MMKV::removeValueForKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  if (!values_.contains(key)) return;
  apply(key, Value{ValueKind::removed, ""});
  persist(internal::encodeRecord(key, ValueKind::removed, ""));
}

bool MMKV::store(ValueKind kind, std::string bytes, const std::string& key) {
  std::lock_guard lock(mutex_);
  // Encoded before the bytes are moved into the map.
  std::string record = internal::encodeRecord(key, kind, bytes);
  apply(key, Value{kind, std::move(bytes)});
  return persist(record);
}

void MMKV::apply(std::string_view key, Value value) {
  if (auto found = values_.find(key); found != values_.end()) {
    // Must come before the erase, while the old value's size is known. With an 8-byte header, key
    // "a" and a 1-byte value make 8 + 15 = 23; replacing it by a 4-byte value gives 23 - 15 + 18 =
    // 26.
    liveBytes_ -= internal::encodedRecordSize(key, found->second.bytes);
    values_.erase(found);
  }
  if (value.kind == ValueKind::removed) return;
  liveBytes_ += internal::encodedRecordSize(key, value.bytes);
  values_.emplace(key, std::move(value));
}

bool MMKV::persist(std::string_view record) {
  if (log_ < 0) return rewrite();
  if (!append(record)) return false;
  // A failed compaction leaves the log as it was, with the change in it.
  if (fileBytes_ > kMinimumCompactionBytes && fileBytes_ > 2 * liveBytes_) rewrite();
  return true;
}

bool MMKV::append(std::string_view record) {
  if (foundation::FileSystem::current().write(log_, record)) {
    fileBytes_ += record.size();
    return true;
  }
  // Part of the record may have reached the file; reading ignores it, and the next change
  // rewrites the file.
  foundation::logLine("cannot write MMKV file " + file_.string());
  closeLog();
  return false;
}

bool MMKV::rewrite() {
  auto writer = foundation::AtomicFileWriter::create(file_);
  if (writer) {
    writer.value()->write(internal::kLogHeader);
    for (const auto& [key, value] : values_) {
      writer.value()->write(internal::encodeRecord(key, value.kind, value.bytes));
    }
  }
  if (!writer || !writer.value()->commit()) {
    foundation::logLine("cannot write MMKV file " + file_.string());
    return false;
  }
  // The old descriptor belongs to the file just replaced, and records appended through it would be
  // missing from the new one.
  closeLog();
  // The new file is the header and one record per value, which is exactly what liveBytes_ counts.
  fileBytes_ = liveBytes_;
  // If this fails the change is still on disk, and the next one rewrites the file again.
  log_ = openForAppending(file_);
  return true;
}

void MMKV::closeLog() {
  if (log_ >= 0) ::close(log_);
  log_ = -1;
}

}  // namespace mmkv
