#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenvik {

// The user's allow or block list of domains, as archived in the settings store.
class BVListData {
 public:
  explicit BVListData(std::vector<std::string> data) : data_(std::move(data)) {}

  const std::vector<std::string>& data() const { return data_; }
  void setData(std::vector<std::string> data) { data_ = std::move(data); }

  // The archive holds the class name and `data` under "data".
  std::string toArchive() const;
  // Nothing when the bytes are not an archived BVListData; a "data" entry that is not an array of
  // strings decodes as an empty list.
  static std::optional<BVListData> fromArchive(std::string_view bytes);

 private:
  std::vector<std::string> data_;
};

}  // namespace brenvik
