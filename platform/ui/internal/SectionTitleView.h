#pragma once

#include <string>

#include "platform/ui/View.h"
#include "platform/ui/internal/Quote.h"

namespace ui::internal {

// The title of a section header or footer: section "title" / footer "title".
class SectionTitleView : public View {
 public:
  SectionTitleView(std::string kind, std::string title) : kind_(std::move(kind)), title_(std::move(title)) {}
  std::string renderedLine() const override { return kind_ + " " + internal::quoted(title_); }

 private:
  std::string kind_;
  std::string title_;
};

}  // namespace ui::internal
