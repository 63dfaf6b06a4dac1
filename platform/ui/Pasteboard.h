#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace device {
class Device;
}

namespace ui {

// A named pasteboard: items keyed by type, each holding data. Named pasteboards belong to the
// device and are shared by every app and process on it. A persistent one is kept in the device's
// data root outside the app's sandbox (written atomically, never through a symbolic link), so it
// outlives the app's removal; any other lives while this process keeps it. A stored pasteboard
// that cannot be read holds no items, and a stored item whose type is not valid UTF-8 is absent,
// each after one line on standard error.
//
// Handles to one name share one pasteboard. Any thread.
class Pasteboard {
 public:
  // The pasteboard of that name on the current device (or on `device`); with `create` it is made
  // when missing, not persistent. nullptr when it is missing and not to be made, or for an empty
  // name.
  static std::shared_ptr<Pasteboard> withName(const std::string& name, bool create);
  static std::shared_ptr<Pasteboard> withName(const device::Device& device, const std::string& name, bool create);
  static void remove(const device::Device& device, const std::string& name);
  // The names of the device's named pasteboards: the persistent ones and this process's others.
  static std::vector<std::string> names(const device::Device& device);

  const std::string& name() const { return name_; }
  bool isPersistent() const;
  // Making it persistent stores it; false when it cannot be stored (it then stays as it was).
  bool setPersistent(bool persistent);

  // Replaces the items with one of that type. False, the items staying, when a persistent
  // pasteboard cannot be stored or the type is not valid UTF-8 (with a log line).
  bool setData(std::string_view bytes, const std::string& type);
  std::optional<std::string> dataForPasteboardType(const std::string& type) const;
  // Type to data.
  std::map<std::string, std::string> items() const;

 private:
  Pasteboard(std::string rootKey, std::filesystem::path file, std::string name);

  const std::string rootKey_;  // the device's data root, shared by every device object on it
  const std::filesystem::path file_;  // where it is stored while persistent
  const std::string name_;
};

}  // namespace ui
