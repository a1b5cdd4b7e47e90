// The folder loader movies read their files through, and the variables text loadVariables reads.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Loader.h"
#include "ScratchFolder.h"

using namespace swf::player;

namespace {

std::string Text(const std::optional<std::vector<uint8_t>>& B)
{
    return B ? std::string(B->begin(), B->end()) : "<none>";
}

std::string FileUrl(const std::filesystem::path& P)
{
    std::string S = P.generic_string();
    return S.starts_with("/") ? "file://" + S : "file:///" + S;
}

}  // namespace

TEST(FolderLoader, ReadsFilesOfItsFolderAndRefusesTheRest)
{
    testfiles::ScratchFolder Root;
    Root.Write("movie/vars.txt", "a=1");
    Root.Write("movie/sub folder/b.txt", "b=2");
    Root.Write("shared.txt", "up=1");
    Root.Write("movie/big.txt", std::string(65, 'x'));
    // The limit is 64 bytes, one byte less than big.txt holds, so that file is refused by its size
    // alone.
    ResourceLoader Load = FolderLoader(Root.Path() / "movie", 64);

    struct Case {
        std::string Url, Want, Error;
    };
    // A query and a fragment are dropped, %20 is decoded and dot segments are resolved. A path
    // above the folder is still read. Missing, non-regular, oversized and unnamed files fail, and
    // so do network and mailto: addresses.
    const Case Cases[] = {
        {"vars.txt", "a=1", ""},
        {"vars.txt?x=1#top", "a=1", ""},
        {"sub%20folder/b.txt", "b=2", ""},
        {"./sub folder/../vars.txt", "a=1", ""},
        {"../shared.txt", "up=1", ""},
        {"file:vars.txt", "a=1", ""},
        {FileUrl(Root.Path() / "shared.txt"), "up=1", ""},
        {"missing.txt", "<none>", "no such file"},
        {"sub folder", "<none>", "not a regular file"},
        {"big.txt", "<none>", "larger than 64 bytes"},
        {"", "<none>", "no file named"},
        {"http://example.com/vars.txt", "<none>", "network addresses are not loaded"},
        {"HTTPS://example.com/vars.txt", "<none>", "network addresses are not loaded"},
        {"rtmp://example.com/live", "<none>", "network addresses are not loaded"},
        {"ftp://example.com/vars.txt", "<none>", "network addresses are not loaded"},
        {"//example.com/vars.txt", "<none>", "network addresses are not loaded"},
        {"file://example.com/share/vars.txt", "<none>", "network addresses are not loaded"},
        {"mailto:someone@example.com", "<none>", "only files are loaded, not mailto: addresses"},
    };
    // Each case checks both the bytes and the error text, so a success must also leave Error
    // empty.
    for (const Case& C : Cases) {
        std::string Error;
        EXPECT_EQ(Text(Load(C.Url, Error)), C.Want) << C.Url;
        EXPECT_EQ(Error, C.Error) << C.Url;
    }
}

TEST(FolderLoader, NamesNetworkAddresses)
{
    // Any scheme followed by "://", a leading "//" and a UNC path written with backslashes all
    // count as network addresses.
    for (const char* Url : {"http://a/b", "https://a", "rtmpt://a/b", "ftp://a", "//a/b", "\\\\server\\share"})
        EXPECT_TRUE(IsNetworkUrl(Url)) << Url;
    // "http.txt" has no scheme separator and "/a/b.txt" has only one leading slash, so both stay
    // local.
    for (const char* Url : {"a.txt", "C:\\movies\\a.txt", "file:///a.txt", "http.txt", "/a/b.txt"})
        EXPECT_FALSE(IsNetworkUrl(Url)) << Url;
}

TEST(ResolveUrl, AddressesSeenFromAMovie)
{
    struct Case {
        const char *Base, *Url, *Want;
    };
    // A relative address replaces the base's last segment and drops the base's query. A leading
    // "/" keeps only the base's scheme and host. An absolute address, or an empty base, leaves the
    // address as given.
    const Case Cases[] = {
        {"file:///dir/a.swf", "b.swf", "file:///dir/b.swf"},
        {"file:///dir/a.swf?x=1", "sub/b.swf?y=2", "file:///dir/sub/b.swf?y=2"},
        {"file:///test.swf", "child5.swf", "file:///child5.swf"},
        {"http://host/dir/a.swf", "/b.swf", "http://host/b.swf"},
        {"file:///dir/a.swf", "http://other/b.swf", "http://other/b.swf"},
        {"", "b.swf", "b.swf"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ResolveUrl(C.Base, C.Url), C.Want) << C.Base << " " << C.Url;
}

TEST(DecodeVariables, PairsDecodedByVersion)
{
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* What;
        std::string Text;
        bool Latin1;
        Pairs Want;
    };
    // Pairs split on '&'. A '+' becomes a space and %XX is decoded in names as well as values. A
    // broken escape stays as written, and empty or nameless pairs are dropped.
    const Case Cases[] = {
        {"plus and percent", "a=1&b=two+words%21&c=100%25", false, {{"a", "1"}, {"b", "two words!"}, {"c", "100%"}}},
        {"names are decoded too", "my+name=x&%41=y", false, {{"my name", "x"}, {"A", "y"}}},
        {"no value, empty pairs, no name", "flag&&=lost&z=", false, {{"flag", ""}, {"z", ""}}},
        {"a bad escape stays", "a=%zz%4", false, {{"a", "%zz%4"}}},
        {"UTF-8 after a BOM", "\xEF\xBB\xBFu=%C3%A9\xE7\x89\x87", false, {{"u", "\xC3\xA9\xE7\x89\x87"}}},
        {"Windows-1252 before SWF 6", "l=%E9\xFC\x80%99\x81", true,
         {{"l", "\xC3\xA9\xC3\xBC\xE2\x82\xAC\xE2\x84\xA2\xC2\x81"}}},
        {"the line end is part of the value", "a=1\n", false, {{"a", "1\n"}}},
    };
    // With Latin1 set, each byte above 0x7F, escaped or raw, is read as Windows-1252 and written
    // out as two or three bytes of UTF-8. Otherwise the bytes pass through unchanged once a
    // leading BOM is removed.
    for (const Case& C : Cases)
        EXPECT_EQ(DecodeVariables(C.Text, C.Latin1), C.Want) << C.What;
}
