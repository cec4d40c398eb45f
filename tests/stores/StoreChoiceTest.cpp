// What `ObjectStore::Init` and the first `EventStore` choose.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ConfigurationStore.h"
#include "EventStore.h"
#include "FakeEventLog.h"
#include "FakeRecordStore.h"
#include "ObjectStore.h"
#include "StoreSubjects.h"
#include "Vocabulary.h"

namespace {

using CommonServices::EventStore;
using CommonServices::ObjectStore;
using CommonServices::ObjectStoreException;
using testing::HasSubstr;
using testing::Not;
using testing::SizeIs;

class StoreChoice : public testing::Test {
public:
    StoreChoice() { Configure("", directory.File("root/")); }
    ~StoreChoice() override {
        ObjectStore::Use(nullptr);
        EventStore::Use(nullptr);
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
    struct Row {
        const char* name;
        std::string database;
        std::string uri;
        const char* file;  // made by it, or null where the address is refused
    };
    const Row rows[] = {
        {"no address", "wf", "", "Store/wf_test.db"},
        {"a file", "wf", "sqlite:" + directory.File("deep/er/named"), "deep/er/named"},
        {"no file", "wf", "sqlite:", nullptr},
        {"MongoDB", "wf", "mongodb://user:secret@host/", nullptr},
        {"MongoDB by name", "wf", "mongodb+srv://host/", nullptr},
        {"a path", "wf", directory.File("x.db"), nullptr},
        {"another scheme", "wf", "SQLITE:secret", nullptr},
        {"a name with a slash", "../wf", "", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Init(row.uri, row.database), row.file != nullptr);
        const std::string said = testing::internal::GetCapturedStderr();
        if (row.file != nullptr) {
            EXPECT_EQ(said, "");
            EXPECT_TRUE(std::filesystem::exists(directory.Path() / row.file));
            EXPECT_TRUE(ObjectStore().UpsertOne(RecordOf("a")));
            EXPECT_TRUE(EventStore({}).Produce(RecordOf("e", "V2_WFJobEvents"), true));
        } else {
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            EXPECT_THAT(said, Not(HasSubstr("secret")));  // an address may hold a password
        }
    }
}

TEST_F(StoreChoice, AnotherStoreTakesThePlaceOfTheFirst) {
    const std::string first = "sqlite:" + directory.File("first.db");
    ASSERT_TRUE(Init(first));
    const EventStore held({});
    ASSERT_TRUE(ObjectStore().UpsertOne(RecordOf("a")));
    ASSERT_TRUE(Init(first));  // the same, which is still open
    EXPECT_TRUE(ObjectStore().FindByID("a", "V2_WFJobs").has_value());
    ASSERT_TRUE(Init("sqlite:" + directory.File("second.db")));
    EXPECT_FALSE(ObjectStore().FindByID("a", "V2_WFJobs").has_value());
    EXPECT_TRUE(held.Produce(RecordOf("e", "topic"), true));  // whoever holds the first may still use it
}

TEST_F(StoreChoice, WithoutAStoreAllOperationsThrow) {
    const ObjectStore store;
    EXPECT_THROW(store.UpsertOne(RecordOf("a")), ObjectStoreException);
    EXPECT_THROW(store.FindByID("a", "b"), ObjectStoreException);
    EXPECT_THROW(store.DeleteMany({"a"}), ObjectStoreException);
    EXPECT_THROW(EventStore({}), ObjectStoreException);
}

TEST_F(StoreChoice, AStoreOfTheCallersIsUsed) {
    const auto records = std::make_shared<TestSupport::FakeRecordStore>();
    const auto events = std::make_shared<TestSupport::FakeEventLog>();
    ObjectStore::Use(records);
    EventStore::Use(events);
    EXPECT_TRUE(ObjectStore().UpsertOne(RecordOf("a")));
    EXPECT_THAT(ObjectStore().FindRecordsOfType("V2_WFJobs", "Job", 0, 1), SizeIs(1));
    EXPECT_TRUE(EventStore({}).Produce(RecordOf("e", "topic"), true));
    EXPECT_THAT(records->Records(), SizeIs(1));
    EXPECT_THAT(events->Events(), SizeIs(1));
}

TEST_F(StoreChoice, AKafkaHostIsNotPassedOver) {
    ASSERT_TRUE(Init(""));
    Configure("stream.example", directory.File("root"));
    try {
        const EventStore events({});
        FAIL() << "the embedded log took the place of the one that was asked for";
    } catch (const ObjectStoreException& refusal) {
        EXPECT_THAT(refusal.what(), HasSubstr("kafka-host"));
    }
}

}  // namespace
