#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace olanalytics::internal {

// The pages of the running session: open manual and automatic pages with their start times, and
// the closed ones waiting to join the session's stored page lists, which they join five at a time
// and at the session's end. Times are UTC milliseconds. Work queue only.
class PageViews {
 public:
  static constexpr std::size_t kPagesPerHandOver = 5;

  // One page event of the dispatcher: 268, 269, 270, 513 or 263 with its object.
  void workEvent(std::int32_t type, const std::any& object);

  // Manual pages: begin (269), end (270), a page with its duration (268).
  void pageBegin(const std::string& name);
  void pageEnd(const std::string& name);
  void pageWithDuration(const nlohmann::json& entry);
  // Automatic pages: begin (513) and end (263).
  void autoPageBegin(const std::string& name);
  void autoPageEnd(const std::string& name);
  // Closes the open automatic pages at a session's end, with automatic tracking on: all of them,
  // or only the current one when more than 49 are open or the system is older than 13.0.
  void closeOpenAutoPages();
  // Hands the closed pages of both kinds to the session's lists and empties them.
  void attachToSession();
  void forgetClosedAutoPages() { vcDic_ = nlohmann::json::array(); }

  const nlohmann::json& pageItems() const { return pageItems_; }
  const nlohmann::json& vcDic() const { return vcDic_; }
  const std::map<std::string, std::uint64_t>& pageItemsHash() const { return pageItemsHash_; }
  const std::map<std::string, std::uint64_t>& vcDidDic() const { return vcDidDic_; }

 private:
  void closeAutoPage(const std::string& name, std::uint64_t start, std::uint64_t now);
  // Hands the list to the session (automatic or manual) and empties it.
  static void handOver(nlohmann::json& list, bool autoPage);

  nlohmann::json pageItems_ = nlohmann::json::array();       // [name, duration, start] each
  std::map<std::string, std::uint64_t> pageItemsHash_;      // open manual pages
  std::map<std::string, std::uint64_t> vcDidDic_;           // open automatic pages
  nlohmann::json vcDic_ = nlohmann::json::array();           // {"page_name", "duration", "ts"} each
};

}  // namespace olanalytics::internal
