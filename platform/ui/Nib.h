#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class View;
class ViewController;

// A layout file, written as code: a loader builds the file's views, sets their properties and
// connects their outlets (to the owner, when the file has one, or to its top-level view).
//
//   static ui::NibRegistration cardCell("CardCell", [](ui::ViewController*) {
//     auto cell = std::make_shared<CardCell>();
//     ... build subviews, set cell->titleLabel ...
//     return std::vector<std::shared_ptr<ui::View>>{cell};
//   });
class Nib {
 public:
  using Loader = std::function<std::vector<std::shared_ptr<View>>(ViewController* owner)>;

  // A later registration under the same name replaces the earlier one.
  static void registerLayout(std::string name, Loader loader);
  // The registered layout file, or nullptr.
  static std::shared_ptr<Nib> named(const std::string& name);

  const std::string& name() const { return name_; }
  // Builds the top-level views, then calls awakeFromNib on every view built (deepest first).
  std::vector<std::shared_ptr<View>> instantiate(ViewController* owner = nullptr) const;

  Nib(std::string name, Loader loader) : name_(std::move(name)), loader_(std::move(loader)) {}

 private:
  std::string name_;
  Loader loader_;
};

// Registers a layout file when the program starts.
struct NibRegistration {
  NibRegistration(std::string name, Nib::Loader loader) { Nib::registerLayout(std::move(name), std::move(loader)); }
};

}  // namespace ui
