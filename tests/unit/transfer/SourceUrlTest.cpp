#include <gmock/gmock.h>

#include "transfer/SourceUrl.h"

namespace vireo::test {
namespace {

constexpr TransportType kFtp = TransportType::eFtp;
constexpr TransportType kHttps = TransportType::eHttps;

TEST(SourceUrl, IsComposedFromWhatAnAdministratorTypes) {
    const struct {
        TransportType transport;
        const char* server;
        const char* port;
        const char* path;
        const char* file;
        const char* url;
    } rows[] = {
        {kFtp, "host", "", "", "a.wav", "ftp://host:21/a.wav"},
        {kFtp, "host", "2121", "pub/sounds/", "a.wav", "ftp://host:2121/pub/sounds/a.wav"},
        {kFtp, "host", "", "/pub", "a.wav", "ftp://host:21/%2Fpub/a.wav"},
        {kFtp, "host", "", "", "/pub/a.wav", "ftp://host:21/%2Fpub/a.wav"},
        {kFtp, "host", "", "pub", "/x/a.wav", "ftp://host:21/pub/x/a.wav"},
        {kFtp, "host", "", "../x", "a;type=a", "ftp://host:21/../x/a%3Btype%3Da"},
        {kFtp, "2001:db8::1", "", "", "a", "ftp://[2001:db8::1]:21/a"},
        {kHttps, "host", "", "my files", "%41?#.png",
         "https://host:443/my%20files/%2541%3F%23.png"},
        {kHttps, "host", "8443", "/x", "a", "https://host:8443/x/a"},
        {kHttps, "https://host", "99", "", "a", "https://host:443/a"},
        {kHttps, "HTTPS://host:8443/b%20c/", "99", "/x y", "a", "https://host:8443/b%20c/x%20y/a"},
        {kHttps, "https://host/b c", "", "", "d/a", "https://host:443/b%20c/d/a"},
    };
    for (const auto& row : rows) {
        std::string error;
        const auto source = SourceUrl::compose(
            {row.transport, row.server, row.port, "u@x", "secret", row.path, row.file, ""}, error);
        ASSERT_TRUE(source) << row.url << ": " << error;
        EXPECT_EQ(row.url, source->url);
    }
}

TEST(SourceUrl, SaysWhatIsWrongAndShowsNoCredentials) {
    const struct {
        TransportType transport;
        const char* server;
        const char* port;
        const char* file;
        const char* error;
    } rows[] = {
        {kFtp, "", "", "a", "no name of a server"},
        {kFtp, "host/x", "", "a", "'host/x' is no name of a server"},
        {kFtp, "host:2121", "", "a", "'host:2121' is no name of a server"},
        {kFtp, "u:secret@host", "", "a", "'***@host' is no name of a server"},
        {kFtp, "host", "0", "a", "the port '0'"},
        {kFtp, "host", "65536", "a", "the port '65536'"},
        {kFtp, "host", "21x", "a", "the port '21x'"},
        {kFtp, "host", "", "", "names no file"},
        {kFtp, "host", "", "dir/", "'dir/' names no file"},
        {kFtp, "host", "", "dir/..", "names no file"},
        {kFtp, "host", "", "a\r\nDELE b", "the file name has a control character"},
        {kFtp, "https://host", "", "a", "does not begin with ftp://"},
        {kHttps, "http://host/x", "", "a", "does not begin with https://"},
        {kHttps, "https://u:secret@host/", "", "a", "holds a user name"},
        {kHttps, "https://host/?x=", "", "a", "more than a path"},
    };
    for (const auto& row : rows) {
        std::string error;
        EXPECT_FALSE(SourceUrl::compose(
            {row.transport, row.server, row.port, "", "", "", row.file, ""}, error))
            << row.error;
        EXPECT_THAT(error, testing::HasSubstr(row.error));
        EXPECT_THAT(error, testing::Not(testing::HasSubstr("secret")));
    }
}

}  // namespace
}  // namespace vireo::test
