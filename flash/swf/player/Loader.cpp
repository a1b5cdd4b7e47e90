/*
 * Turns the URLs that movies load into local file reads, and parses the URL-encoded text they
 * return. FolderLoader wraps ReadFile in a ResourceLoader after IsNetworkUrl has refused network
 * addresses. ReadFile strips any query and fragment and accepts only relative names and file: URLs
 * on no host or localhost. It then percent-decodes the name and reads a regular file up to a size
 * cap, giving each refusal its reason in Error. ResolveUrl places a URL relative to a base
 * address, and DecodeVariables splits name=value text with PercentDecode, optionally reading its
 * bytes through a code page.
 */
#include "Loader.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#include "Utf8.h"

namespace swf::player {

namespace {

// ASCII only, so the bytes of UTF-8 sequences pass through untouched.
char Lower(char C)
{
    return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C;
}

// The scheme of a URL in lower case ("http"), or nothing; one letter is a drive ("C:\x").
std::optional<std::string> SchemeOf(std::string_view Url)
{
    size_t I = 0;
    while (I < Url.size() && (std::isalnum(uint8_t(Url[I])) || Url[I] == '+' || Url[I] == '-' || Url[I] == '.'))
        ++I;
    if (I < 2 || I >= Url.size() || Url[I] != ':' || !std::isalpha(uint8_t(Url[0])))
        return std::nullopt;
    std::string S(Url.substr(0, I));
    std::transform(S.begin(), S.end(), S.begin(), Lower);
    return S;
}

int HexDigit(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    C = Lower(C);
    return C >= 'a' && C <= 'f' ? C - 'a' + 10 : -1;
}

// %XX as bytes; with Plus, + as a space.
std::string PercentDecode(std::string_view S, bool Plus)
{
    std::string Out;
    Out.reserve(S.size());
    for (size_t I = 0; I < S.size(); ++I) {
        // A % without two hex digits after it is kept as a literal character, so "100%" and "%zz"
        // pass through unchanged.
        if (S[I] == '%' && I + 2 < S.size() && HexDigit(S[I + 1]) >= 0 && HexDigit(S[I + 2]) >= 0) {
            Out += char(HexDigit(S[I + 1]) * 16 + HexDigit(S[I + 2]));
            I += 2;
        } else {
            Out += Plus && S[I] == '+' ? ' ' : S[I];
        }
    }
    return Out;
}

std::filesystem::path PathOf(const std::string& Utf8)
{
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(Utf8.data()), Utf8.size()));
}

std::string SizeText(uint64_t Bytes)
{
    // Whole mebibytes print as MB and anything else as bytes: 64 << 20 gives "64 MB", 1000 gives
    // "1000 bytes".
    return Bytes % (1u << 20) ? std::to_string(Bytes) + " bytes" : std::to_string(Bytes >> 20) + " MB";
}

std::optional<std::vector<uint8_t>> ReadFile(const std::filesystem::path& Folder, std::string_view Url, uint64_t MaxBytes,
                                             std::string& Error)
{
    // When either character is missing its npos leaves the other's position, so "a.txt?x#y" keeps
    // "a.txt".
    const size_t End = std::min(Url.find('?'), Url.find('#'));
    std::string_view Rest = Url.substr(0, End);
    bool Absolute = false;
    if (auto Scheme = SchemeOf(Rest)) {
        if (*Scheme != "file") {
            Error = "only files are loaded, not " + *Scheme + ": addresses";
            return std::nullopt;
        }
        // Drops "file:"; without a following "//" the rest stays relative to Folder, as in
        // "file:sub/a.txt".
        Rest.remove_prefix(5);
        if (Rest.starts_with("//")) {
            Rest.remove_prefix(2);
            // The host runs to the next slash, or to the end when there is none; only an empty
            // host or localhost is read.
            std::string Host(Rest.substr(0, Rest.find('/')));
            std::transform(Host.begin(), Host.end(), Host.begin(), Lower);
            if (!Host.empty() && Host != "localhost") {
                Error = "network addresses are not loaded";
                return std::nullopt;
            }
            Rest.remove_prefix(Host.size());
            Absolute = true;
            // file:///C:/folder/file: the drive follows the slash.
            if (Rest.size() >= 3 && Rest[0] == '/' && std::isalpha(uint8_t(Rest[1])) && Rest[2] == ':')
                Rest.remove_prefix(1);
        }
    }
    const std::string Name = PercentDecode(Rest, false);
    if (Name.empty()) {
        Error = "no file named";
        return std::nullopt;
    }
    // Only a file: URL with "//" counts as absolute; every other name is joined to Folder.
    const std::filesystem::path P = Absolute ? PathOf(Name) : Folder / PathOf(Name);
    std::error_code Ec;
    const std::filesystem::file_status St = std::filesystem::status(P, Ec);
    if (Ec || !std::filesystem::exists(St)) {
        Error = "no such file";
        return std::nullopt;
    }
    if (!std::filesystem::is_regular_file(St)) {
        Error = "not a regular file";
        return std::nullopt;
    }
    const uint64_t Size = std::filesystem::file_size(P, Ec);
    if (Ec) {
        Error = "cannot be read";
        return std::nullopt;
    }
    if (Size > MaxBytes) {
        Error = "larger than " + SizeText(MaxBytes);
        return std::nullopt;
    }
    std::ifstream In(P, std::ios::binary);
    std::vector<uint8_t> Bytes(Size);
    // A read that yields fewer than Size bytes fails the stream and returns nothing.
    if (!In || !In.read(reinterpret_cast<char*>(Bytes.data()), std::streamsize(Size))) {
        Error = "cannot be read";
        return std::nullopt;
    }
    return Bytes;
}

}  // namespace

bool IsNetworkUrl(std::string_view Url)
{
    // A leading "//" or a backslash pair is a host address even without a scheme;
    // starts_with("rtmp") also takes the schemes that extend it, such as "rtmpt".
    if (Url.starts_with("//") || Url.starts_with("\\\\"))
        return true;
    const std::optional<std::string> S = SchemeOf(Url);
    return S && (*S == "http" || *S == "https" || *S == "ftp" || S->starts_with("rtmp"));
}

std::string ResolveUrl(std::string_view Base, std::string_view Url)
{
    if (Base.empty() || SchemeOf(Url) || Url.starts_with("//"))
        return std::string(Url);
    Base = Base.substr(0, std::min(Base.find('?'), Base.find('#')));
    if (Url.starts_with("/")) {
        // The scheme and the host of Base.
        const size_t Host = Base.find("//");
        const size_t Path = Host == std::string_view::npos ? Base.find(':') + 1 : Base.find('/', Host + 2);
        return std::string(Base.substr(0, std::min(Path, Base.size()))) + std::string(Url);
    }
    const size_t Slash = Base.rfind('/');
    return std::string(Slash == std::string_view::npos ? std::string_view{} : Base.substr(0, Slash + 1)) + std::string(Url);
}

ResourceLoader FolderLoader(std::filesystem::path Folder, uint64_t MaxBytes)
{
    return [Folder = std::move(Folder), MaxBytes](std::string_view Url, std::string& Error) -> std::optional<std::vector<uint8_t>> {
        if (IsNetworkUrl(Url)) {
            Error = "network addresses are not loaded";
            return std::nullopt;
        }
        return ReadFile(Folder, Url, MaxBytes, Error);
    };
}

std::vector<std::pair<std::string, std::string>> DecodeVariables(std::string_view Text, bool Ansi)
{
    // The BOM check runs only for UTF-8 text and before splitting, so it can only affect the first
    // name.
    if (!Ansi && Text.starts_with("\xEF\xBB\xBF"))
        Text.remove_prefix(3);
    // Conversion runs after percent decoding, so %XX bytes are read through the code page too.
    auto AsText = [Ansi](std::string Bytes) { return Ansi ? avm1::utf8::FromCodePage(Bytes) : Bytes; };
    std::vector<std::pair<std::string, std::string>> Out;
    while (!Text.empty()) {
        const size_t Amp = Text.find('&');
        const std::string_view Pair = Text.substr(0, Amp);
        Text = Amp == std::string_view::npos ? std::string_view{} : Text.substr(Amp + 1);
        const size_t Eq = Pair.find('=');
        std::string Name = AsText(PercentDecode(Pair.substr(0, Eq), true));
        // Empty names, as from "&&" or "=x", are dropped, and duplicates are kept in order.
        // "a=1&b=x+y%21" yields ("a","1") and ("b","x y!").
        if (Name.empty())
            continue;
        std::string Value = Eq == std::string_view::npos ? std::string() : AsText(PercentDecode(Pair.substr(Eq + 1), true));
        Out.emplace_back(std::move(Name), std::move(Value));
    }
    return Out;
}

}  // namespace swf::player
