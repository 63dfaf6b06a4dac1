#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "OLAnalytics/OLComFilter/OLComBlackAndWhiteFilter.h"

namespace olanalytics {

// A list in force for one filter type: its text and the matcher built from it. Each subclass
// builds its own kind of matcher. Not synchronised: the filter manager never changes one it holds
// (a new list gets a new object), so a const object may be read on any thread.
class OLComFilter {
 public:
  virtual ~OLComFilter() = default;

  // No text drops the matcher (false); the text already in force changes nothing (false);
  // another text is kept and its matcher built (true).
  bool setFilterSource(const std::optional<std::string>& source);
  // Whether the matcher has the name; false without one.
  bool isFilterValue(std::string_view name) const;

  const std::optional<std::string>& filterSource() const { return filterSource_; }
  const OLComBlackAndWhiteFilter* realWhiteListEventFilter() const { return realWhiteListEventFilter_.get(); }

 protected:
  OLComFilter() = default;
  // The subclasses' constructors: initWithFilterSource.
  void initWithFilterSource(const std::optional<std::string>& source) { setFilterSource(source); }

 private:
  virtual std::unique_ptr<OLComBlackAndWhiteFilter> matcherFor(const std::string& source) const = 0;

  std::optional<std::string> filterSource_;
  std::unique_ptr<OLComBlackAndWhiteFilter> realWhiteListEventFilter_;  // black lists too, whatever its name
};

// A filter whose matcher reads its list with `kAlgorithm`.
template <OLComBlackAndWhiteFilter::Algorithm kAlgorithm>
class OLComListFilter : public OLComFilter {
 public:
  explicit OLComListFilter(const std::optional<std::string>& source) { initWithFilterSource(source); }

 private:
  std::unique_ptr<OLComBlackAndWhiteFilter> matcherFor(const std::string& source) const override {
    return std::make_unique<OLComBlackAndWhiteFilter>(source, kAlgorithm);
  }
};

// Event ids by the MD5 numbers of a white list.
class OLComWhiteListEventFilter final : public OLComListFilter<OLComBlackAndWhiteFilter::kWhiteList> {
  using OLComListFilter::OLComListFilter;
};

// Event ids by the names of a black list.
class OLComBlackListEventFilter final : public OLComListFilter<OLComBlackAndWhiteFilter::kBlackList> {
  using OLComListFilter::OLComListFilter;
};

// Page names by plain names. No list ever feeds either page filter, so which format a page white
// list would carry is open; both read names.
class OLComWhiteListPageFilter final : public OLComListFilter<OLComBlackAndWhiteFilter::kBlackList> {
  using OLComListFilter::OLComListFilter;
};

class OLComBlackListPageFilter final : public OLComListFilter<OLComBlackAndWhiteFilter::kBlackList> {
  using OLComListFilter::OLComListFilter;
};

}  // namespace olanalytics
