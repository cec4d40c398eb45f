// What the bus of many machines promises beyond what every bus does: who may join it, what its messages look
// like, and what is seen when it breaks.

#include "platform/messaging/nats/NatsBus.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <set>

#include "platform/messaging/nats/NatsConnection.h"
#include "platform/messaging/nats/NatsEnvelope.h"
#include "platform/messaging/nats/NatsSubject.h"
#include "tests/bus/NatsServer.h"

namespace PlatformAbstraction::Messaging {
namespace {

using CoreServices::Parameters;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;
using namespace TestSupport;  // NOLINT(google-build-using-namespace)
using Futures = std::vector<std::shared_ptr<MessageResultsFuture>>;

NatsSettings SettingsFor(const std::string& url) {
    NatsSettings settings;
    settings.servers = {url};
    settings.largestBody = 1000;
    settings.reconnectWait = std::chrono::milliseconds(20);
    return settings;
}

std::string Refusal(const NatsSettings& settings) {
    try {
        NatsBus::Create(settings)->Stop(kDeadline);
        return "joined";
    } catch (const NatsBusError& error) {
        return error.what();
    }
}

std::string FileOf(const std::string& name, const std::string& text) {
    const std::string path = testing::TempDir() + name + std::to_string(getpid());
    std::ofstream(path) << text;
    return path;
}

TEST(NatsSettings, OfABusThatCannotBeJoinedAreRefused) {
    const struct {
        const char* url;
        const char* user;
        const char* passwordFile;
        const char* credentialsFile;
        const char* text;
    } rows[] = {
        {"", "", "", "", "must be host:port"},
        {"127.0.0.1", "", "", "", "must be host:port"},
        {"127.0.0.1:0", "", "", "", "must be host:port"},
        {"127.0.0.1:42220000", "", "", "", "must be host:port"},
        {"::1:4222", "", "", "", "must be host:port"},
        {"http://127.0.0.1:4222", "", "", "", "must be host:port"},
        {"nats://me:secret@127.0.0.1:4222", "", "", "", "settings of their own"},
        {"10.1.2.3:4222", "", "", "", "beyond loopback"},
        {"tls://bus.example:4222", "", "", "", "beyond loopback"},
        {"127.evil.example:4222", "", "", "", "beyond loopback"},
        {"[::2]:4222", "", "", "", "beyond loopback"},
        {"127.0.0.1:4222", "me", "", "", "needs a password file"},
        {"127.0.0.1:4222", "", "file", "", "needs a password file"},
        {"127.0.0.1:4222", "me", "file", "file", "not both"},
        {"127.0.0.1:4222", "me", "/nowhere/file", "", "\"/nowhere/file\", cannot be read"},
        {"[::1]:1", "", "", "", "cannot be joined"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        NatsSettings settings = SettingsFor(row.url);
        settings.userName = row.user;
        settings.passwordFile = row.passwordFile;
        settings.credentialsFile = row.credentialsFile;
        EXPECT_THAT(Refusal(settings), AllOf(HasSubstr(row.text), Not(HasSubstr("secret"))));
    }
    EXPECT_THAT(Refusal({}), HasSubstr("no address"));
}

TEST(NatsEnvelope, BringsBackWhatWasWritten) {
    const std::string deep = std::string(512, '[') + std::string(512, ']');
    auto binary = Parameters::fromJSON(R"({"n":[1e400,9007199254740993,1.0],"é\n\u0000":null})");
    binary.SetParameter("text", "a\xFF\nb");
    const auto read = ReadNatsRequest(
        WriteNatsRequest(NatsRequest::Kind::Notification, {~0ULL, 7}, Parameters::fromJSON(deep), binary));
    EXPECT_EQ(read.kind, NatsRequest::Kind::Notification);
    EXPECT_TRUE(read.parent == (MessageId{~0ULL, 7}));
    EXPECT_EQ(read.context.toJSON(), deep);
    EXPECT_EQ(read.body.toJSON(), binary.toJSON());  // with U+FFFD in the place of what is no UTF-8
    const MessageAnswer answers[] = {
        MessageAnswer(), MessageAnswer::OfResults(read.body), MessageAnswer::OfText(""),
        MessageAnswer::OfText("no {JSON\n\xFF\n"),
        MessageAnswer::OfError("CODE", "me\nssage", Parameters::fromJSON(R"({"a":[]})"))};
    for (const MessageAnswer& answer : answers) {
        EXPECT_EQ(LineOf(ReadNatsAnswer(WriteNatsAnswer(answer))), LineOf(answer));
    }
    for (const std::string bad :
         {"", "{}", "\n\n", "{}\n{}\n{}", "{\"v\":2,\"kind\":\"request\"}\n{}\n{}",
          "{\"v\":1,\"kind\":\"requests\"}\n{}\n{}", "{\"v\":1,\"kind\":\"request\"}\n{}",
          "{\"v\":1,\"kind\":\"request\"}\n{}\n{", "{\"v\":1,\"kind\":\"request\",\"parent\":\"0g\"}\n{}\n{}",
          "{\"v\":1,\"kind\":\"results\"}\n{", "{\"v\":1,\"kind\":\"error\"}"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(static_cast<void>(ReadNatsRequest(bad)), std::runtime_error);
        EXPECT_THAT(LineOf(ReadNatsAnswer(bad)), HasSubstr("cannot be read"));
    }
}

TEST(NatsSubject, HoldsAnyNameInOneToken) {
    EXPECT_EQ(SubjectOfService(NatsAudience::OneInstance, "a.b", "", -1), "req.%.a%2Eb.-1");
    for (const std::string name : {"plain-1_", "", ".", "%", "%41", "a b*>\r\n\xC3\xA9", "%4"}) {
        const std::string token = SubjectOfOperation(name);
        EXPECT_EQ(token.find_first_of(" .*>\r\n", 1), token.npos);
        EXPECT_EQ(OperationOfSubject("req.x" + token), name);
    }
    const std::string longName(5000, '.');
    EXPECT_FALSE(FitsSubject(longName));
    EXPECT_LT(SubjectOfOperation(longName).size(), 1000U);
    EXPECT_EQ(OperationOfSubject(SubjectOfOperation(longName)).back(), '%');
}

/// A bus where services are, and another one, as of a second machine, from where they are asked.
class NatsBusFaults : public ::testing::Test {
protected:
    void SetUp() override { QUILLON_NEEDS_NATS(m_server); }
    void TearDown() override {
        for (const auto& bus : {m_pAsking, m_pAsked}) {
            if (bus) {
                bus->Stop(kDeadline);
            }
        }
    }

    void Join(const InProcessBusSettings& services = {}) {
        NatsSettings settings = SettingsFor(m_server.Url());
        settings.pingInterval = std::chrono::milliseconds(200);
        settings.services = services;
        m_pAsked = NatsBus::Create(settings);
        m_pAsking = NatsBus::Create(settings);
    }
    std::shared_ptr<MessageResultsFuture> Ask(const std::string& operation, const Parameters& request = {}) {
        return m_pAsking->GetMessaging()->SendRequest(To("a", operation, request));
    }
    bool IsAnswered() {
        return Eventually([this] { return EndOf(*Ask("echo")) == "{}"; });
    }

    NatsServer m_server;
    std::shared_ptr<Hold> m_pHold = std::make_shared<Hold>();
    std::shared_ptr<NatsBus> m_pAsked, m_pAsking;
};

TEST_F(NatsBusFaults, ABusThatTakesTooLittleIsRefusedAndWhatIsTooLargeIsTold) {
    NatsSettings settings = SettingsFor(m_server.Url());
    settings.largestBody = std::size_t{4} << 20U;
    EXPECT_THAT(Refusal(settings), AllOf(HasSubstr("1048576"), HasSubstr("4194304")));

    Join();
    const std::string large(2'000'000, 'x');
    const auto grow = [&large](const auto&, const auto&) {
        Parameters answer;
        answer.SetParameter("text", large);
        return answer;
    };
    m_pAsked->Attach(MakeService("a", {{"echo", Echo}, {"grow", grow}}));
    std::string code, text;
    const auto tooLargeBack = Ask("grow");
    EXPECT_EQ(EndOf(*tooLargeBack), "GENERIC_SERVICE_ERROR");
    EXPECT_TRUE(tooLargeBack->GetErrorDetails(code, text));
    EXPECT_THAT(text, AllOf(HasSubstr("The answer has 2000"), HasSubstr("1048576")));
    const auto tooLarge = Ask("echo", grow(Parameters(), ContextPointer()));
    EXPECT_EQ(EndOf(*tooLarge), "GENERIC_SERVICE_ERROR");
    EXPECT_TRUE(tooLarge->GetErrorDetails(code, text));
    EXPECT_THAT(text, HasSubstr("was not sent"));
    EXPECT_TRUE(IsAnswered());
}

TEST_F(NatsBusFaults, OddNamesAndForeignMessagesHarmNobody) {
    Join();
    const std::string odd = "o.d d*>\n\xC3\xA9";
    m_pAsked->Attach(MakeService(odd, {{odd, Echo}}));
    m_pAsked->Attach(MakeService("a", {{"echo", Echo}}));
    const auto messaging = m_pAsking->GetMessaging();
    EXPECT_EQ(EndOf(*messaging->SendRequest(To(odd, odd))), "{}");
    const std::string longName(5000, '.');
    EXPECT_EQ(EndOf(*Ask(longName)), "OPERATION_NOT_FOUND");
    EXPECT_EQ(EndOf(*messaging->SendRequest(To(longName, "echo"))), "SERVICE_NOT_FOUND");
    EXPECT_THROW(m_pAsked->Attach(MakeService("b", {{longName, Echo}})), std::invalid_argument);

    const auto foreign = NatsConnection::Open(SettingsFor(m_server.Url()), 0, [] {});
    Tally refused;
    const std::string inbox = foreign->SubscribeToInbox([&refused](const auto& incoming) {
        EXPECT_THAT(LineOf(ReadNatsAnswer(incoming.data)), HasSubstr("BAD_REQUEST"));
        refused.Add();
    });
    for (const std::string data : {"", "\xFF\xFE", "{\"v\":1,\"kind\":\"request\"}\n{}\n{\"a\":"}) {
        for (const char* const reply : {"", "1"}) {
            foreign->Publish("req.test.a.1.echo", *reply == '\0' ? "" : inbox + reply, data);
        }
    }
    EXPECT_TRUE(refused.WaitFor(3));
    EXPECT_TRUE(IsAnswered());
    foreign->Close();
}

TEST_F(NatsBusFaults, KilledUnderLoadItComesBackByItselfAndNothingIsCarriedOutTwice) {
    std::mutex mutex;
    std::set<int> carriedOut;
    int numTwice = 0;
    const auto note = [&](const Parameters& request, const ContextPointer&) {
        std::int32_t id = 0;
        request.GetParameter("id", id);
        const std::lock_guard lock(mutex);
        numTwice += carriedOut.insert(id).second ? 0 : 1;
        return request;
    };
    const auto hold = [held = m_pHold](const auto& request, const auto&) { return held->Pass(), request; };
    Join();
    m_pAsked->Attach(MakeService("a", {{"note", note}, {"hold", hold}, {"echo", Echo}}));
    const auto door = m_pAsked->Attach(MakeService("door", {{"echo", Echo}}));
    const auto underWay = Ask("hold");
    ASSERT_TRUE(m_pHold->arrived.WaitFor(1));

    std::atomic<bool> isOver = false;
    std::set<int> answered;
    std::map<std::string, int> ends;
    std::thread load([&] {
        for (int id = 1; !isOver; ++id) {
            Parameters request;
            request.SetParameter("id", id);
            const std::string end = EndOf(*Ask("note", request));
            end == request.toJSON() ? answered.insert(id), ++ends["answered"] : ++ends[end];
        }
    });
    for (int round = 0; round < 3; ++round) {
        m_server.Kill();
        EXPECT_EQ(EndOf(*underWay), "BUS_AWAY");
        EXPECT_EQ(EndOf(*m_pAsking->GetMessaging()->SendNotification(To("a", "echo"))), "BUS_AWAY");
        EXPECT_EQ(EndOf(*m_pAsking->GetMessaging()->BroadcastNotification(To("a", "echo"))), "BUS_AWAY");
        EXPECT_TRUE(Eventually([&] { return LineOf(AnswerOf(*door, "echo")).starts_with("BUS_AWAY"); }));
        m_server.Start();
        EXPECT_TRUE(IsAnswered());
    }
    isOver = true;
    load.join();
    m_pHold->opened.Add();
    m_pAsked->Stop(kDeadline);
    EXPECT_EQ(numTwice, 0);
    EXPECT_TRUE(std::includes(carriedOut.begin(), carriedOut.end(), answered.begin(), answered.end()));
    EXPECT_TRUE(ends.erase("answered") == 1 && ends.erase("BUS_AWAY") == 1);
    ends.erase("SERVICE_NOT_FOUND");  // where whoever asks is back before whoever answers
    EXPECT_TRUE(ends.empty()) << ends.begin()->first;
}

TEST_F(NatsBusFaults, AServerThatHangsIsGivenUp) {
    Join();
    m_pAsked->Attach(MakeService("a", {{"echo", Echo}}));
    EXPECT_TRUE(IsAnswered());
    m_server.Signal(SIGSTOP);
    EXPECT_EQ(EndOf(*Ask("echo")), "BUS_AWAY");
    m_server.Signal(SIGCONT);
    EXPECT_TRUE(IsAnswered());
}

TEST_F(NatsBusFaults, AFloodOfOneThatIsSlowIsAnsweredToTheLast) {
    constexpr std::size_t kTaken = 4;  // one at work, and three wait
    constexpr std::size_t kFlood = 5000;
    const auto hold = [held = m_pHold](const auto& request, const auto&) { return held->Pass(), request; };
    Join({.threads = 1, .maxStandIns = 1, .maxQueuedMessages = kTaken - 1});
    m_pAsked->Attach(MakeService("a", {{"hold", hold}, {"echo", Echo}}));
    Futures futures{Ask("hold")};
    ASSERT_TRUE(m_pHold->arrived.WaitFor(1));
    while (futures.size() < kFlood) {
        futures.push_back(Ask("hold"));
    }
    for (std::size_t n = kTaken; n < kFlood; ++n) {
        ASSERT_EQ(EndOf(*futures[n]), "QUEUE_FULL");
    }
    m_pHold->opened.Add();
    for (std::size_t n = 0; n < kTaken; ++n) {
        EXPECT_EQ(EndOf(*futures[n]), "{}");
    }
}

TEST_F(NatsBusFaults, WhatTheClientLibraryDropsIsLogged) {
    NatsSettings settings = SettingsFor(m_server.Url());
    settings.maxUnreadBytes = 60;
    m_pAsking = m_pAsked = NatsBus::Create(settings);
    m_pAsked->Attach(MakeService("a", {{"echo", Echo}}));
    const std::string path = FileOf("log", "");
    const int standardError = dup(STDERR_FILENO);
    ASSERT_NE(std::freopen(path.c_str(), "a", stderr), nullptr);
    Parameters large;
    large.SetParameter("text", std::string(100, 'x'));
    const auto dropped = Ask("echo", large);
    EXPECT_TRUE(IsAnswered());
    EXPECT_TRUE(Eventually([&path] {
        std::ifstream file(path);
        const std::string log(std::istreambuf_iterator<char>(file), {});
        return log.find("req.test.a.1.*, messages lost so far: 1") != log.npos;
    }));
    dup2(standardError, STDERR_FILENO);
    close(standardError);
    EXPECT_FALSE(dropped->WaitForDone(0));
}

TEST_F(NatsBusFaults, AStopLeavesTheRequestsToOtherInstances) {
    NatsSettings settings = SettingsFor(m_server.Url());
    settings.services.maxQueuedMessages = 10'000'000;
    m_pAsked = NatsBus::Create(settings);
    m_pAsking = NatsBus::Create(settings);
    const auto third = NatsBus::Create(settings);
    third->Attach(MakeService("a", {{"echo", Echo}}));
    m_pAsked->Attach(MakeService("a", {{"echo", Echo}}));
    std::atomic<bool> isOver = false;
    Futures futures;
    std::thread load([&] {
        while (!isOver) {
            futures.push_back(Ask("echo"));
        }
    });
    m_pAsked->Stop(kDeadline);
    isOver = true;
    load.join();
    for (const auto& future : futures) {
        ASSERT_EQ(EndOf(*future), "{}");
    }
    third->Stop(kDeadline);
    EXPECT_EQ(EndOf(*Ask("echo")), "SERVICE_NOT_FOUND");
}

TEST(NatsIdentity, IsAskedForAndChecked) {
    const std::string key = FileOf("key", ""), certificate = FileOf("certificate", "");
    const std::string make =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 "
        "-subj /CN=localhost -addext subjectAltName=DNS:localhost -keyout " +
        key + " -out " + certificate + " 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const NatsServer server(
        {"--user", "me", "--pass", "secret", "--tls", "--tlscert", certificate, "--tlskey", key});
    QUILLON_NEEDS_NATS(server);
    NatsSettings settings = SettingsFor("localhost" + server.Url().substr(server.Url().find(':')));
    settings.userName = "me";
    settings.passwordFile = FileOf("password", "secret\n");
    settings.tls = true;
    settings.authorityFile = certificate;
    EXPECT_EQ(Refusal(settings), "joined");
    NatsSettings unknown = settings, wrong = settings, other = settings, nobody = settings;
    unknown.authorityFile.clear();
    wrong.passwordFile = FileOf("wrong", "secret2\n");
    other.servers = {server.Url()};  // a name that is not the certificate's
    nobody.userName = nobody.passwordFile = "";
    for (const NatsSettings& refused : {unknown, wrong, other, nobody}) {
        EXPECT_THAT(Refusal(refused), AllOf(HasSubstr("cannot be joined"), Not(HasSubstr("secret"))));
    }
    // An address that leads to this machine and is no loopback address.
    const auto beyondLoopback = [&settings](const NatsServer& plain) {
        NatsSettings login = SettingsFor("0.0.0.0" + plain.Url().substr(plain.Url().find(':')));
        login.userName = settings.userName;
        login.passwordFile = settings.passwordFile;
        return Refusal(login);
    };
    EXPECT_EQ(beyondLoopback(NatsServer({"--user", "me", "--pass", "secret"})), "joined");
    EXPECT_THAT(beyondLoopback(NatsServer()), HasSubstr("takes anybody"));
}

}  // namespace
}  // namespace PlatformAbstraction::Messaging
