// What a store in MongoDB promises beside what every store does: events that come after their records,
// whatever fails, and failures in bounded time.

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <map>
#include <set>
#include <thread>

#include "tests/stores/EmbeddedFixture.h"
#include "tests/stores/MongoServer.h"
#include "tests/stores/StoresUnderTest.h"
#include "tests/support/FakeStores.h"

std::vector<StoresUnderTest> AllStoresUnderTest() {
    return {{"Mongo", [](const TempDirectory&) -> StoresUnderTest::Opened {
                 const auto log = std::make_shared<TestSupport::FakeEventLog>();
                 return {CommonServices::OpenMongoStore(MongoServer::Shared().Settings(), log), log};
             }}};
}

namespace {

using namespace std::chrono_literals;
using CommonServices::MongoSettings;
using CommonServices::ObjectStoreException;
using testing::HasSubstr;
using testing::Not;
using testing::SizeIs;
using Weftline::Record;
using Names = std::vector<std::string>;

constexpr auto kFails = TestSupport::StoreFault::Refuse;
constexpr auto kWorks = TestSupport::StoreFault::None;

class MongoStore : public testing::Test {
protected:
    std::shared_ptr<CommonServices::RecordStore> Open() const {
        return CommonServices::OpenMongoStore(settings, log);
    }
    bool Announce(CommonServices::RecordStore& store, const std::string& id) const {
        Record event = RecordOf("event of " + id, "V2_WFJobEvents", "JobCreated");
        event.recordData = id;
        return store.UpsertOneAndProduce(RecordOf(id), *log, event);
    }
    /// How often each record was announced.
    std::map<std::string, int> Announced() const {
        std::map<std::string, int> times;
        for (const Record& event : log->Events()) {
            EXPECT_EQ(event.recordID, "event of " + event.recordData);
            ++times[event.recordData];
        }
        return times;
    }
    bool IsAnnouncedInTime(const Names& ids) const {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        for (;;) {
            const auto announced = Announced();
            if (std::ranges::all_of(ids, [&](const std::string& id) { return announced.contains(id); })) {
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(10ms);
        }
    }
    Names Jobs(CommonServices::RecordStore& store) const {
        return IdsOf(store.FindRecordsOfType("V2_WFJobs", "Job", 0, kAll));
    }
    std::string WhyNot() const {
        try {
            Open();
        } catch (const ObjectStoreException& fault) {
            return fault.what();
        }
        return "it opens";
    }

    MongoSettings settings = MongoServer::Shared().Settings();
    const std::shared_ptr<TestSupport::FakeEventLog> log = std::make_shared<TestSupport::FakeEventLog>();
};

TEST_F(MongoStore, SaysWhyItCannotBeUsedAndShowsNoPassword) {
    const MongoServer single({"--standalone"});
    settings.uri = single.Settings().uri.substr(0, single.Settings().uri.find('?'));
    EXPECT_THAT(WhyNot(), HasSubstr("rs.initiate()"));
    settings.timeout = 400ms;
    for (const std::string uri :
         {"mongodb://user:s3cret@127.0.0.1:1/", "mongodb://user:s3cret@127.0.0.1:1/?authMechanism=none",
          "mongodb://user:s3cret@/", "mongodb://us:er:s3cret@@host", "mongodb://user:s3cret", "s3cret"}) {
        settings.uri = uri;
        EXPECT_THAT(WhyNot(), testing::AllOf(HasSubstr("mongo-uri"), Not(HasSubstr("s3cret")))) << uri;
    }
}

TEST_F(MongoStore, WhatIsTooLargeIsRefusedAndHarmsNothing) {
    const auto store = Open();
    ASSERT_TRUE(Announce(*store, "a"));
    Record large = RecordOf("a");
    large.recordData = std::string(std::size_t{16} * 1024 * 1024, 'x');
    EXPECT_FALSE(store->UpsertOne(large));
    EXPECT_EQ(store->FindByID("a", "V2_WFJobs")->recordData, "");
    large.recordData.resize(std::size_t{15} * 1024 * 1024);
    EXPECT_TRUE(store->UpsertOne(large));
    EXPECT_EQ(store->FindByID("a", "V2_WFJobs")->recordData, large.recordData);
}

TEST_F(MongoStore, OddTextsAreIdsAndValuesAsOthersAre) {
    const auto store = Open();
    const Names odd = {std::string("a\0b", 3), std::string("a\0c", 3), "\xff\xfe", "$set", "a.b", ""};
    for (const std::string& id : odd) {
        Record record = RecordOf(id, "V2_WFJobs" + id, id);
        record.recordPublicData = R"({"$a.\u0000b":"\u0000"})";
        ASSERT_TRUE(store->UpsertOne(record) && store->UpsertOne(record));
        EXPECT_FALSE(store->UpsertOne(RecordOf(id, "elsewhere")));
        EXPECT_EQ(IdsOf(store->FindRecordsWithReferencedID("V2_WFJobs" + id, id, std::string("$a.\0b", 5),
                                                           std::string(1, '\0'), 0, kAll)),
                  Names{id});
    }
    EXPECT_TRUE(store->DeleteMany(odd));
    EXPECT_FALSE(store->FindByID(odd[0], "V2_WFJobs" + odd[0]).has_value());
}

TEST_F(MongoStore, SeveralProcessesShareItsIdsItsOrderAndItsResults) {
    const std::shared_ptr<CommonServices::RecordStore> stores[] = {Open(), Open(), Open()};
    constexpr int kRounds = 20;
    std::atomic<int> inOne{0};
    Names taken[3];
    const auto work = [&](std::size_t who) {
        for (int n = 0; n < kRounds; ++n) {
            const std::string id = std::to_string(n);
            EXPECT_TRUE(stores[who]->UpsertOne(RecordOf("same" + id)));
            inOne += stores[who]->UpsertOne(RecordOf("one" + id, "topic" + std::to_string(who))) ? 1 : 0;
            Record result = ResultOf(id + " of " + std::to_string(who), R"({"queryID":"q"})");
            result.recordData = result.recordID;
            EXPECT_TRUE(stores[who]->UpsertOne(result));
            for (std::string& data :
                 stores[who]->TakeDataWithReferencedID("V2_WFMobIDs", "MobID", "queryID", "q")) {
                taken[who].push_back(std::move(data));
            }
        }
    };
    std::vector<std::jthread> threads;
    for (std::size_t who = 0; who < 3; ++who) {
        threads.emplace_back(work, who);
    }
    threads.clear();
    EXPECT_THAT(Jobs(*stores[0]), SizeIs(kRounds));
    EXPECT_EQ(inOne, kRounds);
    std::multiset<std::string> all;
    for (const Names& some : taken) {
        all.insert(some.begin(), some.end());
    }
    EXPECT_THAT(all, SizeIs(3 * kRounds));
    EXPECT_EQ(all.size(), std::set<std::string>(all.begin(), all.end()).size());
    EXPECT_TRUE(Open()->UpsertOne(RecordOf("last")));  // by a process that came later
    EXPECT_EQ(Jobs(*stores[0]).back(), "last");
}

TEST_F(MongoStore, EventsOutlastALogThatIsAwayAndTheirWriterAndTheirRecord) {
    log->appendFault = kFails;
    Names ids;
    for (int n = 0; n < 300; ++n) {
        ids.push_back(std::to_string(n));
    }
    {
        const auto store = Open();
        for (const std::string& id : ids) {
            ASSERT_TRUE(Announce(*store, id));
        }
        ASSERT_TRUE(store->UpsertOne(RecordOf("0")) && store->DeleteMany({"1", "2"}));
        ASSERT_TRUE(Announce(*store, "3"));  // two are pending for one record
    }
    // Its writer is gone without a word to the next, which takes its place; two of them do not double what
    // one announces.
    log->appendFault = TestSupport::StoreFault::Throw;
    settings.leaseLife = 2s;
    const auto store = Open();
    const auto other = Open();
    log->appendFault = kWorks;
    ASSERT_TRUE(IsAnnouncedInTime(ids));
    while (log->Events().size() < ids.size() + 1) {
        std::this_thread::sleep_for(10ms);  // the second of "3"
    }
    EXPECT_THAT(Jobs(*store), SizeIs(298));
    // What is announced is pending no more: another that looks finds nothing.
    const auto times = Announced();
    log->appendFault = kWorks;
    ASSERT_TRUE(Announce(*store, "new") && IsAnnouncedInTime({"new"}));
    for (const auto& [id, count] : times) {
        EXPECT_EQ(count, id == "3" ? 2 : 1) << id;
    }
}

TEST_F(MongoStore, NothingIsLostWhenTheServerIsKilledAgainAndAgain) {
    MongoServer server;
    settings = server.Settings();
    settings.timeout = 2s;
    const auto store = Open();
    std::atomic<bool> isOver{false};
    std::atomic<int> stored{0};
    std::vector<std::future<Names>> writers;
    for (int writer = 0; writer < 4; ++writer) {
        writers.push_back(std::async(std::launch::async, [&, writer] {
            Names accepted;
            for (int n = 0; !isOver; ++n) {
                const std::string id = std::to_string(writer) + "." + std::to_string(n);
                if (Announce(*store, id)) {
                    accepted.push_back(id);
                    ++stored;
                }
            }
            return accepted;
        }));
    }
    for (int kills = 0; kills < 3; ++kills) {
        const int before = stored;
        while (stored < before + 50) {
            std::this_thread::sleep_for(1ms);
        }
        server.Kill();
        server.Start();
    }
    const int before = stored;
    while (stored < before + 50) {
        std::this_thread::sleep_for(1ms);
    }
    isOver = true;
    std::set<std::string> accepted;
    for (auto& writer : writers) {
        const Names some = writer.get();
        accepted.insert(some.begin(), some.end());
    }
    const Names jobs = Jobs(*store);
    const std::set<std::string> there(jobs.begin(), jobs.end());
    EXPECT_EQ(there.size(), jobs.size());
    EXPECT_TRUE(std::ranges::includes(there, accepted));
    EXPECT_TRUE(IsAnnouncedInTime(jobs));
    for (const auto& [id, count] : Announced()) {
        EXPECT_TRUE(there.contains(id)) << id;
    }
}

TEST_F(MongoStore, OfAGroupEachEndsAsItDid) {
    settings.timeout = 60s;
    const auto store = Open();
    std::vector<std::future<bool>> stored;
    const auto announce = [&](const std::string& id, const std::string& topic) {
        stored.push_back(AnnounceHeld(*store, *log, id, topic));
    };
    Names ids;
    for (int n = 0; n < 600; ++n) {  // more than one group; of each id the second is refused
        ids.push_back(std::to_string(n));
        announce(ids.back(), "V2_WFJobs");
    }
    for (const auto& first : stored) {
        first.wait();
    }
    for (const std::string& id : ids) {
        announce(id, "V2_WFProfiles");
        announce("new " + id, "V2_WFJobs");
        announce(id, "V2_WFJobs");
    }
    for (std::size_t n = 0; n < stored.size(); ++n) {
        EXPECT_EQ(stored[n].get(), n < 600 || n % 3 != 0) << n;
    }
    EXPECT_THAT(Jobs(*store), SizeIs(1200));
    EXPECT_TRUE(IsAnnouncedInTime(Jobs(*store)));
}

TEST_F(MongoStore, AServerThatIsStoppedEndsWhatIsAskedOfIt) {
    MongoServer server;
    settings = server.Settings();
    settings.timeout = 800ms;
    settings.connections = 2;
    auto store = Open();
    ASSERT_TRUE(Announce(*store, "a"));
    server.Signal(SIGSTOP);
    {
        std::vector<std::jthread> callers;  // more than there are connections
        for (int n = 0; n < 6; ++n) {
            callers.emplace_back([&] {
                EXPECT_FALSE(Announce(*store, "b"));
                EXPECT_FALSE(store->DeleteMany({"a"}));
                EXPECT_THROW(store->FindByID("a", "V2_WFJobs"), ObjectStoreException);
            });
        }
    }
    // Writes that nobody waits for are taken at once, and end all the same.
    std::vector<std::future<bool>> held;
    for (int n = 0; n < 1500; ++n) {  // more than the groups that are under way
        held.push_back(AnnounceHeld(*store, *log, "held " + std::to_string(n), "V2_WFJobs"));
    }
    EXPECT_EQ(held.back().wait_for(0s), std::future_status::timeout);
    for (auto& isStored : held) {
        EXPECT_FALSE(isStored.get());
    }
    held.clear();
    auto last = AnnounceHeld(*store, *log, "last", "V2_WFJobs");
    store = {};  // the end of the store is the end of all
    EXPECT_FALSE(last.get());
    server.Signal(SIGCONT);
    settings.timeout = 20s;  // it has much to do first
    store = Open();
    while (!Announce(*store, "c")) {
    }
    EXPECT_TRUE(store->FindByID("a", "V2_WFJobs").has_value());
    EXPECT_TRUE(IsAnnouncedInTime(Jobs(*store)));
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    try {
        MongoServer::Shared();
    } catch (const std::exception& fault) {
        const bool isWanted = std::getenv("CI") != nullptr;
        std::cerr
            << (isWanted ? "FAILED" : "SKIPPED")
            << ": no test of the MongoDB store ran, since its server is not here (scripts/mongo.sh fetch): "
            << fault.what() << '\n';
        return isWanted ? 1 : 77;
    }
    return RUN_ALL_TESTS();
}
