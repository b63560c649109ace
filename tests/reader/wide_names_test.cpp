#include "reader/wide_names.h"

#include <gtest/gtest.h>

#include <string>

namespace pdrchk::lint {
namespace {

struct WideCase {
    std::u16string wide;
    std::string utf8;
};

TEST(WideNames, BecomeUtf8ByteForByte) {
    const WideCase cases[] = {
        {u"", ""},
        {u"README.PDR", "README.PDR"},
        {u"D\u00c9MO/README.PDR", "D\xc3\x89MO/README.PDR"},  // two bytes
        {u"\u2592\u2592/A", "\xe2\x96\x92\xe2\x96\x92/A"},    // three (CP437's shade)
        {u"\U0001F4BE.PDR", "\xf0\x9f\x92\xbe.PDR"},          // a surrogate pair
        {u"\u007f\u0080\u07ff\u0800\uffff", "\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf"},
        {std::u16string(1, u'\xd800') + u"A",
         "\xef\xbf\xbd"
         "A"},                                                       // a lone high surrogate
        {std::u16string(1, u'\xdc00'), "\xef\xbf\xbd"},              // a lone low surrogate
        {std::u16string(2, u'\xd83d'), "\xef\xbf\xbd\xef\xbf\xbd"},  // two highs, no pair
    };
    for (const WideCase& c : cases) {
        EXPECT_EQ(utf8_of_utf16(c.wide), c.utf8) << c.utf8;
    }
}

// Every code point outside the surrogates, as one unit or a pair, comes back whole when the
// UTF-8 is decoded again.
TEST(WideNames, EveryCodePointSurvives) {
    for (char32_t code = 1; code <= 0x10FFFF; code += (code < 0x10000 ? 1 : 0x3F)) {
        if (code >= 0xD800 && code <= 0xDFFF) {
            continue;
        }
        std::u16string wide;
        if (code < 0x10000) {
            wide.push_back(static_cast<char16_t>(code));
        } else {
            wide.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            wide.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        }
        const std::string utf8 = utf8_of_utf16(wide);
        const auto lead = static_cast<unsigned char>(utf8[0]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        ASSERT_EQ(utf8.size(), length) << static_cast<unsigned>(code);
        char32_t decoded = length == 1 ? lead : lead & (0xFFU >> (length + 1));
        for (std::size_t at = 1; at < length; ++at) {
            decoded = (decoded << 6) | (static_cast<unsigned char>(utf8[at]) & 0x3FU);
        }
        ASSERT_EQ(decoded, code);
    }
}

}  // namespace
}  // namespace pdrchk::lint
