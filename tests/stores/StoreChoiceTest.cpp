// What `ObjectStore::Init` and the first `EventStore` choose.

#include "Core/src/Vocabulary.h"
#include "platform/messaging/ConfigurationStore.h"
#include "platform/stores/EventStore.h"
#include "platform/stores/ObjectStore.h"
#include "platform/stores/StoreChoice.h"
#include "tests/stores/EmbeddedFixture.h"

namespace {

using CommonServices::ObjectStore;
using PlatformAbstraction::AddConfigData;

TEST(StoreChoice, FollowsTheAddress) {
    const TempDirectory directory;
    AddConfigData(std::string(Weftline::Options::MetadataRootPath), directory.File("root/"));
    const std::pair<std::string, std::string> taken[] = {
        {"", "Store/wf_test.db"}, {"sqlite:" + directory.File("deep/er/named"), "deep/er/named"}};
    for (const auto& [uri, file] : taken) {
        testing::internal::CaptureStderr();
        EXPECT_TRUE(ObjectStore::Init("standalone", "wf", uri, "_test")) << uri;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(std::filesystem::exists(directory.Path() / file));
        EXPECT_TRUE(ObjectStore().UpsertOne(RecordOf("a")));
        EXPECT_TRUE(CommonServices::EventStore({}).Produce(RecordOf("e", "V2_WFJobEvents"), true));
    }
    // Neither a path nor another case of the scheme is an address; a name does not leave the directory.
    const std::pair<std::string, std::string> refused[] = {{"sqlite:", "wf"},
                                                           {"mongodb://user:secret@host/", "wf"},
                                                           {"mongodb+srv://host/", "wf"},
                                                           {directory.File("x.db"), "wf"},
                                                           {"SQLITE:secret", "wf"},
                                                           {"", "../wf"}};
    for (const auto& [uri, database] : refused) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(ObjectStore::Init("standalone", database, uri, "_test")) << uri;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_THAT(said, testing::Not(testing::HasSubstr("secret")));  // an address may hold a password
    }
    CommonServices::StoreChoice::SetRecords(nullptr);
    CommonServices::StoreChoice::SetEvents(nullptr);
    AddConfigData(std::string(Weftline::Options::MetadataRootPath), "");
}

}  // namespace
