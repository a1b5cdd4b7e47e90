// libFuzzer target: arbitrary bytes as a text field's HTML. The plain text is never longer than
// the HTML it came from, and plain text written back as HTML (escaped, or as a field gives it)
// parses to the same text (a field's HTML with a line break at the end).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "HtmlText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    using namespace swf::text;
    const std::string_view Html(reinterpret_cast<const char*>(Data), Size);
    const HtmlText H = ParseHtml(Html);
    if (H.Text.size() > Html.size())
        __builtin_trap();
    if (ParseHtml(EscapeHtml(H.Text)).Text != H.Text)
        __builtin_trap();
    // As a field writes it: one paragraph a line, each ending in a line break.
    if (H.Text.find('\n') == std::string::npos && ParseHtml(FormatHtml(H.Text, H.First)).Text != H.Text + "\r")
        __builtin_trap();
    return 0;
}
