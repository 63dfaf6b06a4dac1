/*
 * Checks which extensions are discovered in a bundle and what a request to one reports, using real
 * files in a temporary directory. The tests lay out folders under PlugIns, with an Info.json in
 * each, and run the code under test on that tree. The first two pass the bundle's path straight to
 * installedPlugIns and findPlugIn; the last goes through performRequest, which takes no path and
 * so needs the main bundle set first.
 */
#include "platform/extension/PlugIn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/extension/ExtensionHost.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/testing/TemporaryDirectory.h"

namespace extension {
namespace {

class PlugInTest : public ::testing::Test {
 protected:
  // The description is taken as raw text so that a test can write one that is not JSON. A failed
  // assertion ends this helper alone; the calling test runs on with the failure recorded.
  void addAppex(const std::string& folder, const std::string& info) {
    std::filesystem::path appex = bundle_ / "PlugIns" / folder;
    ASSERT_TRUE(foundation::createDirectory(appex));
    ASSERT_TRUE(foundation::writeFile(appex / "Info.json", info));
  }

  static std::string info(const std::string& identifier, const std::string& executable, const std::string& point) {
    return nlohmann::json{{"CFBundleIdentifier", identifier},
                          {"CFBundleExecutable", executable},
                          {"NSExtensionPointIdentifier", point}}
        .dump();
  }

  foundation::testing::TemporaryDirectory bundle_;
};

TEST_F(PlugInTest, ListsValidExtensionsByName) {
  // Zeta is created before Alpha, so the order expected below is not the order of creation.
  addAppex("Zeta.appex", info("com.example.Zeta", "Zeta.so", "content-blocker"));
  addAppex("Alpha.appex", info("com.example.Alpha", "Alpha.so", "web-extension"));

  std::vector<PlugIn> plugIns = installedPlugIns(bundle_.path());
  ASSERT_EQ(plugIns.size(), 2u);
  EXPECT_EQ(plugIns[0].name, "Alpha");
  EXPECT_EQ(plugIns[0].bundleIdentifier, "com.example.Alpha");
  EXPECT_EQ(plugIns[0].extensionPoint, ExtensionPoint::webExtension);
  EXPECT_EQ(plugIns[0].executablePath, bundle_ / "PlugIns/Alpha.appex/Alpha.so");
  EXPECT_EQ(plugIns[1].name, "Zeta");
  EXPECT_EQ(plugIns[1].extensionPoint, ExtensionPoint::contentBlocker);

  ASSERT_TRUE(findPlugIn(bundle_.path(), "com.example.Zeta"));
  EXPECT_EQ(findPlugIn(bundle_.path(), "com.example.Zeta")->name, "Zeta");
  // A prefix shared by both identifiers must not match.
  EXPECT_FALSE(findPlugIn(bundle_.path(), "com.example"));
}

TEST_F(PlugInTest, LeavesOutFoldersWithoutAValidDescription) {
  addAppex("Corrupt.appex", "{not json");
  addAppex("NoIdentifier.appex", info("", "NoIdentifier.so", "content-blocker"));
  // From PlugIns/Climbing.appex this path leads to Climbing.so at the top of the bundle, outside
  // the extension's own folder.
  addAppex("Climbing.appex", info("com.example.Climbing", "../../Climbing.so", "content-blocker"));
  // Holds no slash, so a check for separators alone would let it through.
  addAppex("Parent.appex", info("com.example.Parent", "..", "content-blocker"));
  addAppex("UnknownPoint.appex", info("com.example.UnknownPoint", "UnknownPoint.so", "share"));
  // The description is valid here; the folder name lacks the .appex ending.
  addAppex("NotAnAppex", info("com.example.NotAnAppex", "NotAnAppex.so", "content-blocker"));
  ASSERT_TRUE(foundation::writeFile(bundle_ / "PlugIns/File.appex", "a file, not a folder"));

  EXPECT_TRUE(installedPlugIns(bundle_.path()).empty());
  EXPECT_TRUE(installedPlugIns(bundle_ / "missing").empty());
}

TEST_F(PlugInTest, HostReportsMissingAndUnloadableExtensions) {
  addAppex("Broken.appex", info("com.example.Broken", "Broken.so", "content-blocker"));
  // Broken has a file at its executable path that cannot be loaded, Absent has none; both must
  // give loadFailed rather than notFound.
  ASSERT_TRUE(foundation::writeFile(bundle_ / "PlugIns/Broken.appex/Broken.so", "not a shared object"));
  addAppex("Absent.appex", info("com.example.Absent", "Absent.so", "content-blocker"));
  foundation::Bundle::setMain(bundle_.path());

  RequestResult broken = performRequest("com.example.Broken", ExtensionPoint::contentBlocker, {});
  EXPECT_EQ(broken.status, RequestResult::Status::loadFailed);
  EXPECT_FALSE(broken.detail.empty());
  EXPECT_EQ(performRequest("com.example.Absent", ExtensionPoint::contentBlocker, {}).status,
            RequestResult::Status::loadFailed);
  // Found only as the kind of extension the host serves.
  EXPECT_EQ(performRequest("com.example.Broken", ExtensionPoint::webExtension, {}).status,
            RequestResult::Status::notFound);
  EXPECT_EQ(performRequest("com.example.Other", ExtensionPoint::contentBlocker, {}).status,
            RequestResult::Status::notFound);
}

}  // namespace
}  // namespace extension
