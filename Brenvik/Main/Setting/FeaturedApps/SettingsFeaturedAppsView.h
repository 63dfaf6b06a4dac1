#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Brenvik/Main/Setting/FeaturedApps/FeaturedAppsPreset.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

namespace brenvik {

// The featured apps as a list that does not scroll: one row per app with its icon and name; a tap
// opens the app's store page. Its creator gives it the apps, names and style
// (SettingsFeaturedApps::applyPresetStyle) and sizes it to fittingHeight(). Main thread.
class SettingsFeaturedAppsView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  // Clear; its table is built on the main queue's next turn, with the style it has by then.
  explicit SettingsFeaturedAppsView(ui::Rect frame = {});

  const std::string& cellIdentifier() const { return cellIdentifier_; }
  // Entries of the store's lookup results: "trackId", "trackName" and "artworkUrl100" are read.
  const std::vector<nlohmann::json>& apps() const { return apps_; }
  void setApps(std::vector<nlohmann::json> apps) { apps_ = std::move(apps); }
  // Display names by store identifier; a row without one shows the store's name.
  const std::map<std::string, std::string>& appsNames() const { return appsNames_; }
  void setAppsNames(std::map<std::string, std::string> names) { appsNames_ = std::move(names); }
  const featured_apps::Style& style() const { return style_; }
  void setStyle(const featured_apps::Style& style) { style_ = style; }

  // What shows every row: rowHeight for each app, and the top and bottom insets.
  double fittingHeight() const;
  // None until built.
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

  int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  // Dims the row for a moment and opens the app's page in the store; nothing opens for an entry
  // without a "trackId".
  void didSelectRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  void setupTable();
  const nlohmann::json& app(const ui::IndexPath& indexPath) const;

  std::string cellIdentifier_ = "C";
  std::vector<nlohmann::json> apps_;
  std::map<std::string, std::string> appsNames_;
  featured_apps::Style style_;
  std::shared_ptr<ui::TableView> tableView_;
};

}  // namespace brenvik
