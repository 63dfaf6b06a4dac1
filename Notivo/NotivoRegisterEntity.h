#pragma once

#include <optional>
#include <set>
#include <string>

namespace notivo {

// The options of a push registration: the kinds as bits (1 badge, 2 sound, 4 alert) and the
// notification categories, if any.
class NotivoRegisterEntity {
 public:
  long types() const { return types_; }
  void setTypes(long types) { types_ = types; }
  const std::optional<std::set<std::string>>& categories() const { return categories_; }
  void setCategories(std::optional<std::set<std::string>> categories) { categories_ = std::move(categories); }

 private:
  long types_ = 0;
  std::optional<std::set<std::string>> categories_;
};

}  // namespace notivo
