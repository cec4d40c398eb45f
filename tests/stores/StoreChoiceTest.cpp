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
    // Neither a path nor another case of the scheme is an address; a name does not leave the directory.
    const std::pair<std::string, std::string> refused[] = {{"sqlite:", "wf"},
                                                           {"mongodb://user:secret@host/", "wf"},
                                                           {"mongodb+srv://host/", "wf"},
                                                           {directory.File("x.db"), "wf"},
                                                           {"SQLITE:secret", "wf"},
                                                           {"", "../wf"}};
    for (const auto& [uri, database] : refused) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(CommonServices::ObjectStore::Init("standalone", database, uri, "_test")) << uri;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_THAT(said, testing::Not(testing::HasSubstr("secret")));  // an address may hold a password
    }
}

}  // namespace
