// What `ObjectStore::Init` refuses.

#include "Core/src/Vocabulary.h"
#include "platform/messaging/ConfigurationStore.h"
#include "platform/stores/ObjectStore.h"
#include "tests/stores/EmbeddedFixture.h"

namespace {

TEST(StoreChoice, RefusesWhatIsNoAddress) {
    const TempDirectory directory;
    PlatformAbstraction::AddConfigData(std::string(Weftline::Options::MetadataRootPath),
                                       directory.File("root/"));
    // Neither a path nor another case of the scheme is an address; a name does not leave the directory; and
    // machines have no truth each of its own.
    const std::tuple<std::string, std::string, std::string, std::string> refused[] = {
        {"standalone", "sqlite:", "wf", "sqlite:PATH"},
        {"standalone", "mongodb://user:secret@host/", "wf", "kafka-host"},
        {"standalone", directory.File("x.db"), "wf", "mongo-uri"},
        {"standalone", "SQLITE:secret", "wf", "mongo-uri"},
        {"standalone", "", "../wf", "slash"},
        {"distributed", "mongodb+srv://user:secret@host/", "wf", "kafka-host"},
        {"distributed", "sqlite:" + directory.File("x.db"), "wf", "mongodb://"},
        {"distributed", "", "wf", "mongodb://"}};
    for (const auto& [deploy, uri, database, reason] : refused) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(CommonServices::ObjectStore::Init(deploy, database, uri, "_test")) << uri;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_THAT(said, testing::HasSubstr(reason));
        EXPECT_THAT(said, testing::Not(testing::HasSubstr("secret")));  // an address may hold a password
    }
}

}  // namespace
