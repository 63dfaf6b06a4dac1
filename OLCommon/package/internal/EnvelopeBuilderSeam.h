/*
 * Adapts a shared OLEnvelopeBuild to the EnvelopeBuilding interface, so that the dispatcher
 * depends on the interface alone. Calls pass straight through with the same arguments and results;
 * nothing is cached, checked or locked on the way. The adapter's only state is its share of the
 * builder, which keeps the builder alive as long as the adapter exists.
 */
#pragma once

#include <memory>

#include "OLCommon/EnvelopeBuilding.h"
#include "OLCommon/package/OLEnvelopeBuild.h"

namespace olcommon::internal {

// The envelope builder as the core's dispatcher calls it.
class EnvelopeBuilderSeam final : public EnvelopeBuilding {
 public:
  // The builder must not be null: the forwarding methods dereference it without a check.
  explicit EnvelopeBuilderSeam(std::shared_ptr<OLEnvelopeBuild> builder) : builder_(std::move(builder)) {}

  bool isReadyBuild() override { return builder_->isReadyBuild(); }
  std::int64_t maxDataSpace() override { return builder_->maxDataSpace(); }
  int defcon() override { return builder_->defcon(); }
  nlohmann::json buildEnvelopeWithExtHeader(const nlohmann::json& header, const nlohmann::json& content) override {
    return builder_->buildEnvelopeWithExtHeader(header, content);
  }
  // The overloads differ only in their trailing strings: none, a sub-folder, or path, type and
  // version. Each forwards to the builder's overload of the same shape, so a new parameter has to
  // be added on both sides.
  nlohmann::json buildEnvelopeWithExtHeader(const nlohmann::json& header, const nlohmann::json& content,
                                            const std::string& subFolder) override {
    return builder_->buildEnvelopeWithExtHeader(header, content, subFolder);
  }
  nlohmann::json buildEnvelopeWithExtHeader(const nlohmann::json& header, const nlohmann::json& content,
                                            const std::string& pathURL, const std::string& type,
                                            const std::string& version) override {
    return builder_->buildEnvelopeWithExtHeader(header, content, pathURL, type, version);
  }
  nlohmann::json buildEnvelopeWithHeader(const nlohmann::json& header, const nlohmann::json& content,
                                         const std::optional<std::string>& path, const std::string& type,
                                         const std::string& version) override {
    return builder_->buildEnvelopeWithHeader(header, content, path, type, version);
  }
  nlohmann::json buildZeroEnvelopeWithExtHeader(const nlohmann::json& header, const nlohmann::json& content) override {
    return builder_->buildZeroEnvelopeWithExtHeader(header, content);
  }
  nlohmann::json buildInternalData() override { return builder_->buildInternalData(); }
  // The type comes before the path here, while buildEnvelopeWithHeader takes the path first. Keep
  // the two orders apart when changing either call.
  nlohmann::json insertToCacheTable(const nlohmann::json& header, const nlohmann::json& content, const std::string& type,
                                    const std::optional<std::string>& path, const std::string& version) override {
    return builder_->insertToCacheTable(header, content, type, path, version);
  }
  void loadCacheData() override { builder_->loadCacheData(); }
  std::int64_t cacheRowCount() override { return builder_->cacheRowCount(); }
  // This is a static call on the class, so the answer does not depend on which builder this
  // adapter holds.
  std::optional<std::string> imprintProperty(const std::string& key) override { return OLEnvelopeBuild::imprintProperty(key); }

 private:
  // The pointer is const, so the adapter stays with one builder for life; the builder itself can
  // still change.
  const std::shared_ptr<OLEnvelopeBuild> builder_;
};

}  // namespace olcommon::internal
