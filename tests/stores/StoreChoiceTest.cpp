// What `ObjectStore::Init` and the first `EventStore` choose.

#include "Core/src/Vocabulary.h"
#include "platform/messaging/ConfigurationStore.h"
#include "platform/stores/EventStore.h"
#include "platform/stores/ObjectStore.h"
#include "platform/stores/StoreChoice.h"
#include "tests/stores/EmbeddedFixture.h"

namespace {

using CommonServices::EventStore;
using CommonServices::ObjectStore;
using CommonServices::ObjectStoreException;
using testing::HasSubstr;
using testing::Not;
using testing::ThrowsMessage;

class StoreChoice : public testing::Test {
public:
    StoreChoice() { Configure("", directory.File("root/")); }
    ~StoreChoice() override {
        CommonServices::StoreChoice::SetRecords(nullptr);
        CommonServices::StoreChoice::SetEvents(nullptr);
        Configure("", "");
    }

protected:
    static void Configure(const std::string& kafkaHost, const std::string& root) {
        PlatformAbstraction::AddConfigData(std::string(Weftline::Options::KafkaHost), kafkaHost);
        PlatformAbstraction::AddConfigData(std::string(Weftline::Options::MetadataRootPath), root);
    }
    static bool Init(const std::string& uri, const std::string& database = "wf") {
        return ObjectStore::Init("standalone", database, uri, "_test");
    }

    const TempDirectory directory;
};

TEST_F(StoreChoice, FollowsTheAddress) {
    const std::pair<std::string, std::string> taken[] = {
        {"", "Store/wf_test.db"}, {"sqlite:" + directory.File("deep/er/named"), "deep/er/named"}};
    for (const auto& [uri, file] : taken) {
        testing::internal::CaptureStderr();
        EXPECT_TRUE(Init(uri)) << uri;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(std::filesystem::exists(directory.Path() / file));
        EXPECT_TRUE(ObjectStore().UpsertOne(RecordOf("a")));
        EXPECT_TRUE(EventStore({}).Produce(RecordOf("e", "V2_WFJobEvents"), true));
    }
    const std::pair<std::string, std::string> refused[] = {
        {"sqlite:", "wf"},
        {"mongodb://user:secret@host/", "wf"},
        {"mongodb+srv://host/", "wf"},
        // Neither a path nor another case of the scheme, nor a name that leaves the directory
        {directory.File("x.db"), "wf"},
        {"SQLITE:secret", "wf"},
        {"", "../wf"}};
    for (const auto& [uri, database] : refused) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Init(uri, database)) << uri;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_THAT(said, Not(HasSubstr("secret")));  // an address may hold a password
    }
}

TEST_F(StoreChoice, AKafkaHostIsNotPassedOver) {
    ASSERT_TRUE(Init(""));
    Configure("stream.example", directory.File("root"));
    EXPECT_THAT([] { EventStore({}); }, ThrowsMessage<ObjectStoreException>(HasSubstr("kafka-host")));
}

}  // namespace
