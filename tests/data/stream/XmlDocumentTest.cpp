// The XML reader under layouts and settings: what it refuses, and what it keeps of a document.
#include "data/stream/XmlElement.h"

#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

TEST(XmlDocument, MalformedTextsAreRefusedAndLeaveAnEmptyRoot)
{
    struct Case
    {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"no root element", "<?xml version=\"1.0\"?>"},
        {"unclosed root", "<Gui><Label/>"},
        {"deeper than the reader recurses", std::string(100000, '<')},
        // A character cut after its lead byte at the very end once made the parser skip the
        // terminator and read on past the text.
        {"cut character in a name", "<Gui>\n<Label Key=\"A\" />\n\xCA"},
        {"cut character in a value", "<Gui><Label Text=\"\xF0"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        XmlElement root("Left");
        EXPECT_FALSE(XmlDocument::Parse(test.text, root));
        EXPECT_TRUE(root.GetName().empty());
    }
}

TEST(XmlDocument, TheTextEndsAtAnEmbeddedZeroByte)
{
    XmlElement root;
    ASSERT_TRUE(XmlDocument::Parse(std::string("<Gui A=\"1\"/>\0<Other/>", 21), root));
    EXPECT_EQ(root.GetName(), "Gui");
}

} // namespace
} // namespace Corvanth
