// Files that movies load by URL (loadVariables, loadMovie): the host hands them over through a
// ResourceLoader. FolderLoader is the usual one: the files of the movie's own folder, nothing
// from the network.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace swf::player {

// The bytes a URL names, or nothing with the reason in Error ("no such file").
using ResourceLoader = std::function<std::optional<std::vector<uint8_t>>(std::string_view Url, std::string& Error)>;

// Reads relative URLs and file: URLs from Folder (absolute file: paths as they are); refuses network
// addresses and other schemes. Only regular files are read, MaxBytes at most.
ResourceLoader FolderLoader(std::filesystem::path Folder, uint64_t MaxBytes = uint64_t(64) << 20);

// http:, https:, rtmp: (and its kinds), ftp: or a "//host" address.
bool IsNetworkUrl(std::string_view Url);

// Url as seen from the movie at Base ("file:///dir/a.swf"): an address with a scheme as it is,
// one starting with "/" on Base's host, another beside Base. Base empty: Url as it is.
std::string ResolveUrl(std::string_view Base, std::string_view Url);

// The name=value pairs of URL-encoded text ("a=1&b=x+y%21"): + is a space, %XX a byte. Ansi
// reads the bytes as Windows-1252 (movies before SWF 6); else they are UTF-8, a leading BOM dropped.
std::vector<std::pair<std::string, std::string>> DecodeVariables(std::string_view Text, bool Ansi);

}  // namespace swf::player
