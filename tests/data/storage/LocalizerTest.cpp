/*
 * Tests text lookup by language on a small set of files written afresh for every test. An index
 * file maps language keys to string documents, and the American document inherits from the English
 * one, so a text can be the language's own or inherited. Inherited texts are respelled by the
 * rules of the chosen language, and references beginning with an at sign are replaced by other
 * texts or by file contents. Switching language either succeeds and notifies listeners, or fails
 * and leaves the old language in place.
 */
#include "data/storage/Localizer.h"

#include "data/support/StorageTestSupport.h"
#include "core/Exceptions.h"
#include "core/GC.h"

namespace Corvanth::Testing
{
namespace
{

// Builds the string table as XML, putting keys and values in unescaped, so entries must not
// contain quotes, ampersands or angle brackets.
std::string Strings(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    std::string body = "<Strings>";
    for (const auto& entry : entries)
        body += std::string("<String Key=\"") + entry.first + "\" Value=\"" + entry.second + "\"/>";
    return body + "</Strings>";
}

class LanguageListener : public virtual GCObject
{
public:
    void OnChanged() { ++count; }
    int count = 0;
};

class LocalizerTest : public StorageTest
{
protected:
    LocalizerTest()
    {
        // The index must name every language the tests use. The file for "xx" is deliberately not
        // written here, so that selecting it can fail.
        Write("Gui/Languages.xml", Document(Strings({{"de", "Lang/de.xml"},
                                                     {"en", "Lang/en.xml"},
                                                     {"us", "Lang/us.xml"},
                                                     {"xx", "Lang/missing.xml"}})));
        Write("Lang/en.xml", Document(Strings({{"Translation.LocalizedName", "English"},
                                               {"Title", "Title"},
                                               {"Greeting", "Colour {colour} of colour"},
                                               {"file-alias:Help.txt", "Alias @lang:Title"},
                                               {"file-alias:Loop.txt", "again @file:Loop.txt"}})));
        std::string us = Document(Strings({{"Translation.LocalizedName", "English (US)"},
                                           {"Title", "US colour title"},
                                           {"Spelling[colour]", "color"}}));
        // Replaces the 7 characters of "<Object" with the same tag plus a Parent attribute, which
        // makes the American document inherit the English texts and file aliases.
        us.replace(us.find("<Object"), 7, "<Object Parent=\"Lang/en.xml\"");
        Write("Lang/us.xml", us);
        Write("Lang/de.xml",
              Document(Strings({{"Translation.LocalizedName", "Deutsch"}, {"Title", "Titel"}})));
        Write("Tutorial.txt", "The colour @lang:Title");
        // Built last, once the index and the documents it names have been written.
        m_localizer = GC::New<Localizer>(m_fileSystem, m_storage, "Gui/Languages.xml", "us");
    }

    Localizer* m_localizer;
};

TEST_F(LocalizerTest, ExpandFollowsTheReferenceRules)
{
    // A doubled at sign gives one, and a lone one at the end vanishes. A reference without braces
    // runs to the end of the text, so "Title more" is looked up, not found, and becomes empty.
    // With an open brace and no closing one, the rest of the text is the name.
    struct Case
    {
        const char* text;
        const char16_t* expected;
    } cases[] = {
        {"plain colour text", u"plain colour text"},
        {"ends with @", u"ends with "},
        {"mail@@host", u"mail@host"},
        {"@{lang:Title}x", u"US colour titlex"},
        {"say @lang:Title more", u"say "},
        {"[@{other:Title}]", u"[]"},
        {"open @{lang:Title", u"open US colour title"},
        {"@lang:Greeting", u"Colour {colour} of color"},
        {"\xC3\xA9@@", u"\u00E9@"},
    };
    for (const Case& item : cases)
        EXPECT_EQ(m_localizer->Expand(item.text), item.expected) << item.text;
}

TEST_F(LocalizerTest, OwnTextsStayAndInheritedTextsAreRespelledOutsideBraces)
{
    EXPECT_EQ(m_localizer->LookupParts("Title"), u"US colour title");
    // This text comes from the English parent, so its last "colour" becomes "color"; the word in
    // braces is a placeholder name and must stay.
    EXPECT_EQ(m_localizer->Lookup({"Greeting"}), u"Colour {colour} of color");
    EXPECT_EQ(m_localizer->LookupParts("Missing"), u"");
    EXPECT_EQ(m_localizer->Respell(u"colour {colour}"), u"color {colour}");
}

TEST_F(LocalizerTest, FileAliasOfParentAppliesAndFilesAreRespelledButNotExpanded)
{
    EXPECT_EQ(m_localizer->GetFileText("Help.txt"), u"Alias US colour title");
    // Unlike an alias, a real file is not expanded further: its spelling changes, but the
    // reference inside stays as written.
    EXPECT_EQ(m_localizer->Expand("@file:Tutorial.txt"), u"The color @lang:Title");
    EXPECT_THROW(m_localizer->GetFileText("Nothing.txt"), FileNotFoundException);
}

TEST_F(LocalizerTest, SwitchingLanguageLoadsDocumentOrKeepsTheOldOne)
{
    LanguageListener* listener = GC::New<LanguageListener>();
    m_localizer->Changed.Subscribe<&LanguageListener::OnChanged>(listener);
    m_localizer->SetLanguage("de");
    EXPECT_EQ(listener->count, 1);
    EXPECT_EQ(m_localizer->LookupParts("Title"), u"Titel");
    try
    {
        // The key is not in the index at all, so the requirement fails. "xx" below is in the index
        // but its file is missing, which gives a different exception.
        m_localizer->SetLanguage("none");
        FAIL();
    }
    catch (const RuntimeException& failure)
    {
        EXPECT_STREQ(failure.what(), "Requirement not met.");
    }
    EXPECT_THROW(m_localizer->SetLanguage("xx"), FileNotFoundException);
    EXPECT_EQ(m_localizer->LookupParts("Title"), u"Titel");
    // Neither failed switch raised the event; the count is still the 1 from the change to "de".
    EXPECT_EQ(listener->count, 1);
    EXPECT_THROW(GC::New<Localizer>(nullptr, m_storage, "Gui/Languages.xml", "us"), NullPointerException);
}

TEST_F(LocalizerTest, LanguageNamesMapLocalizedNamesToKeys)
{
    // Written after the localizer was built, so the names have to be read when they are asked for.
    // "de" and "xx" now share the name Deutsch, and the later key "xx" keeps it.
    Write("Lang/missing.xml", Document(Strings({{"Translation.LocalizedName", "Deutsch"}})));
    // The entry already in the map must be gone afterwards, since loading replaces the contents
    // and does not add to them.
    std::map<std::u16string, std::string> names = {{u"stale", "stale"}};
    m_localizer->LoadLanguageNames(names);
    EXPECT_EQ(names, (std::map<std::u16string, std::string>{
                         {u"Deutsch", "xx"}, {u"English", "en"}, {u"English (US)", "us"}}));
}

TEST_F(LocalizerTest, FileAliasThatNamesItselfFailsInsteadOfRecursing)
{
    EXPECT_THROW(m_localizer->Expand("@file:Loop.txt"), RuntimeException);
    // Expanding another alias still works after the failure, so whatever detects the repetition
    // must be undone when the exception leaves.
    EXPECT_EQ(m_localizer->Expand("@file:Help.txt"), u"Alias US colour title");
}

} // namespace
} // namespace Corvanth::Testing
