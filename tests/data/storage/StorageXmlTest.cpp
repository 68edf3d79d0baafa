/*
 * Pins the XML form of storage objects: the exact bytes a save writes, the rules for reading
 * values back, and the errors for damaged documents or failed saves. Tests either write a document
 * and load it with Get, or fill an object, save it and compare the file. Loading leaves an object
 * unmodified, and a save skips an unmodified object that has a file, so a test that needs a
 * rewrite marks the object first. Damaged documents run through a parameterized suite, and the
 * tests of failed saves and archives mount further file systems on m_fileSystem.
 */
#include "data/storage/StorageXml.h"

#include "data/support/StorageTestSupport.h"
#include "data/zgf/ZgfTestArchive.h"
#include "core/Exceptions.h"
#include "core/ReentryGuard.h"
#include "data/vfs/FileSystem.h"
#include "data/storage/StorageHandle.h"
#include "data/stream/Stream.h"
#include "data/zgf/ZgfFileSystem.h"
#include "support/FullDiskFileSystem.h"

#include <filesystem>
#include <stdexcept>

namespace Corvanth::Testing
{
namespace
{

// Saved files are expected to start with this text. Its length also serves as the offset at which
// a Parent attribute is spliced into a document from Document.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n";

class StorageXmlTest : public StorageTest
{
};

TEST_F(StorageXmlTest, WritesDeclarationIndentAndItemsInKeyOrder)
{
    StorageObject* object = m_storage->GetWithFlags("out.xml", true);
    // Stored before "a" but expected after it, since items are written in key order and not in the
    // order of storing.
    object->SetInteger("b", -3);
    object->SetInteger("a", 12);
    object->SetBoolean("flag", true);
    // 2.00004 is so near a whole number that it is written as "2", while 2.5 gets six decimals.
    object->SetFloat("near", 2.00004f);
    object->SetFloat("half", 2.5f);
    // The value contains double quotes, so the writer puts the attribute in single quotes and
    // still escapes the inner quotes, along with < and &.
    object->SetString("s", "a<b & \"c\"");
    // A key with the prefix "no-save:" still appears in the file, but with the default of its
    // kind: an empty text here and False for the Boolean below.
    object->SetString("no-save:secret", "hidden");
    object->SetBoolean("no-save:on", true);
    object->Save();
    EXPECT_EQ(Read("out.xml"), kDeclaration + "<Object>\n"
                                              "  <Booleans>\n"
                                              "    <Boolean Key=\"flag\" Value=\"True\" />\n"
                                              "    <Boolean Key=\"no-save:on\" Value=\"False\" />\n"
                                              "  </Booleans>\n"
                                              "  <Floats>\n"
                                              "    <Float Key=\"half\" Value=\"2.500000\" />\n"
                                              "    <Float Key=\"near\" Value=\"2\" />\n"
                                              "  </Floats>\n"
                                              "  <Integers>\n"
                                              "    <Integer Key=\"a\" Value=\"12\" />\n"
                                              "    <Integer Key=\"b\" Value=\"-3\" />\n"
                                              "  </Integers>\n"
                                              "  <Strings>\n"
                                              "    <String Key=\"no-save:secret\" Value=\"\" />\n"
                                              "    <String Key=\"s\" Value='a&lt;b &amp; &quot;c&quot;' />\n"
                                              "  </Strings>\n"
                                              "</Object>\n");
    // A successful save clears the modified mark, and the object now counts as having a file.
    EXPECT_FALSE(object->IsModified());
    EXPECT_TRUE(object->HasFile());
}

TEST_F(StorageXmlTest, EmptyObjectAndSingleIntegerPrintMinimalDocuments)
{
    // With nothing to write the root closes itself and no empty groups appear. The single integer
    // below brings in only its own group.
    StorageObject* empty = m_storage->GetWithFlags("empty.xml", true);
    empty->Save();
    EXPECT_EQ(Read("empty.xml"), kDeclaration + "<Object />\n");

    StorageObject* single = m_storage->GetWithFlags("single.xml", true);
    single->SetInteger("n", 1);
    single->Save();
    EXPECT_EQ(Read("single.xml"), kDeclaration +
                                      "<Object>\n  <Integers>\n    <Integer Key=\"n\" Value=\"1\" />\n"
                                      "  </Integers>\n</Object>\n");
}

TEST_F(StorageXmlTest, ReadsValuesWithTheirConversionRulesWithoutModifying)
{
    Write("in.xml",
          Document("<Booleans><Boolean Key=\"yes\" Value=\"True\"/><Boolean Key=\"lower\" Value=\"true\"/>"
                   "</Booleans><Booleans><Boolean Key=\"second\" Value=\"True\"/></Booleans>"
                   "<Integers><Integer Key=\"n\" Value=\"  42 \"/><Integer Key=\"junk\" Value=\"x1\"/>"
                   "<Integer Key=\"n2\" Value=\"1\"/><Integer Key=\"n2\" Value=\"2\"/></Integers>"
                   "<Floats><Float Key=\"f\" Value=\" -1.25 \"/></Floats>"
                   "<Strings><Unknown/><String Key=\"s\" Value=\" kept \"/></Strings>"));
    StorageObject* object = m_storage->Get("in.xml");
    EXPECT_TRUE(object->GetBoolean("yes"));
    // The key exists but reads false, because only the exact spelling "True" means true.
    EXPECT_TRUE(object->HasOwnBoolean("lower"));
    EXPECT_FALSE(object->GetBoolean("lower"));
    // Only the first group of a kind is read, so a second Booleans element is ignored.
    EXPECT_FALSE(object->HasOwnBoolean("second"));
    // Blanks around numbers are skipped, text that is no number gives 0 instead of an error, and
    // the last of two equal keys wins, so "n2" reads 2.
    EXPECT_EQ(object->GetInteger("n"), 42);
    EXPECT_EQ(object->GetInteger("junk"), 0);
    EXPECT_EQ(object->GetInteger("n2"), 2);
    EXPECT_EQ(object->GetFloat("f"), -1.25f);
    // Strings keep their blanks, unlike numbers, and the unknown element before this one is passed
    // over.
    EXPECT_EQ(object->GetString("s"), " kept ");
    EXPECT_FALSE(object->IsModified());
    EXPECT_TRUE(object->IsLoaded());
}

TEST_F(StorageXmlTest, RoundTripKeepsEmbedsNullsParentsAndChildren)
{
    Write("base.xml",
          Document("<Integers><Integer Key=\"hp\" Value=\"5\"/></Integers>"
                   "<Embeds><Embed Key=\"E\"><Integers><Integer Key=\"x\" Value=\"1\"/></Integers>"
                   "</Embed></Embeds>"));
    // Already in the writer's exact layout, so that the saved file can be compared with it byte
    // for byte.
    const std::string derived = kDeclaration + "<Object Parent=\"base.xml\">\n"
                                               "  <Children>\n"
                                               "    <Child Filename=\"leaf.xml\" />\n"
                                               "  </Children>\n"
                                               "  <Embeds>\n"
                                               "    <Embed Key=\"E\" DynamicParent=\"|NaturalParent|\">\n"
                                               "      <Integers>\n"
                                               "        <Integer Key=\"y\" Value=\"2\" />\n"
                                               "      </Integers>\n"
                                               "    </Embed>\n"
                                               "    <Embed Key=\"gone\" Value=\"Null\" />\n"
                                               "  </Embeds>\n"
                                               "</Object>\n";
    Write("derived.xml", derived);
    StorageObject* object = m_storage->Get("derived.xml");
    StorageObject* embed = object->GetOwnEmbed("E");
    ASSERT_NE(embed, nullptr);
    // "x" comes from E in base.xml through the natural parent, while "y" is stored in the embed
    // itself.
    EXPECT_EQ(embed->GetInteger("x"), 1);
    EXPECT_EQ(embed->GetInteger("y"), 2);
    EXPECT_EQ(object->GetInteger("hp"), 5);
    EXPECT_TRUE(object->HasOwnEmbed("gone"));
    // leaf.xml doesn't exist. A listed child is only counted here and must not be opened during
    // the load.
    EXPECT_EQ(object->GetChildCount(), 1u);
    EXPECT_EQ(embed->GetName(), "derived.xml#E");
    EXPECT_EQ(m_storage->Get("derived.xml#E"), embed);

    // Without this mark Save would skip the object, and the comparison would pass on the untouched
    // file.
    object->MarkModified();
    object->Save();
    EXPECT_EQ(Read("derived.xml"), derived);
}

TEST_F(StorageXmlTest, TemplateListsAnEmbeddedInstanceOnceOverManySaves)
{
    StorageObject* item = m_storage->GetWithFlags("item.xml", true);
    // The instance has no file name of its own, but as an embed it can be named as holder.xml#E,
    // so the template is able to list it.
    m_storage->GetWithFlags("holder.xml", true)->SetEmbed("E", m_storage->CreateObject(item));
    m_storage->SaveAll();
    const std::string listed = kDeclaration + "<Object>\n"
                                              "  <Children>\n"
                                              "    <Child Filename=\"holder.xml#E\" />\n"
                                              "  </Children>\n"
                                              "</Object>\n";
    EXPECT_EQ(Read("item.xml"), listed);

    // The template read first lists the embed by its reference; the embed loaded afterwards
    // lists itself again.
    for (int save = 0; save < 2; ++save)
    {
        // A new storage holds no loaded objects, so both files are read again from disk.
        ObjectStorage* storage = GC::New<ObjectStorage>(m_fileSystem);
        StorageObject* again = storage->Get("item.xml");
        ASSERT_NE(storage->Get("holder.xml")->GetOwnEmbed("E"), nullptr);
        again->MarkModified();
        storage->SaveAll();
        EXPECT_EQ(Read("item.xml"), listed);
    }
}

TEST_F(StorageXmlTest, NullEmbedInCapitalsReadsAsNullAndWritesBackAsNull)
{
    // "Null" is recognized in any case here, the content of such an element is ignored, and the
    // writer goes back to its own spelling.
    Write("n.xml", Document("<Embeds><Embed Key=\"k\" Value=\"NULL\"><Integers/></Embed></Embeds>"));
    StorageObject* object = m_storage->Get("n.xml");
    EXPECT_TRUE(object->HasOwnEmbed("k"));
    EXPECT_EQ(object->GetOwnEmbed("k"), nullptr);
    object->MarkModified();
    object->Save();
    EXPECT_NE(Read("n.xml").find("<Embed Key=\"k\" Value=\"Null\" />"), std::string::npos);
}

TEST_F(StorageXmlTest, PlainOverrideIsNotWrittenAndRecreatedOnDemand)
{
    Write("p.xml", Document("<Embeds><Embed Key=\"K\"><Integers><Integer Key=\"v\" Value=\"3\"/></Integers>"
                            "</Embed></Embeds>"));
    // Document puts the root element right after the declaration, so the 7 characters replaced
    // there are "<Object".
    Write("o.xml", Document("").replace(kDeclaration.size(), 7, "<Object Parent=\"p.xml\""));
    // The lookup creates an override and thereby marks o.xml modified, so SaveAll does write the
    // file. An override without values of its own is left out, since the next lookup can make it
    // again.
    StorageObject* object = m_storage->Get("o.xml#K");
    EXPECT_EQ(object->GetInteger("v"), 3);
    m_storage->SaveAll();
    EXPECT_EQ(Read("o.xml").find("Embed"), std::string::npos);
}

TEST_F(StorageXmlTest, SaveWritesModifiedParentFirstAndSkipsUnchangedFiles)
{
    // The parent already lists the child, so loading the child adds no entry and leaves the parent
    // unmodified.
    Write("parent.xml", Document("<Children><Child Filename=\"child.xml\"/></Children>"));
    Write("child.xml", Document("").replace(kDeclaration.size(), 7, "<Object Parent=\"parent.xml\""));
    StorageObject* child = m_storage->Get("child.xml");
    const std::string before = Read("child.xml");
    m_storage->SaveAll();
    // The writer puts a blank before "/>", which these documents lack, so a rewrite would show
    // even with the same content.
    EXPECT_EQ(Read("child.xml"), before);
    EXPECT_EQ(Read("parent.xml"), Document("<Children><Child Filename=\"child.xml\"/></Children>"));

    // Only the parent is modified now. Saving the child must still write the parent.
    child->GetParent()->SetInteger("p", 1);
    child->Save();
    EXPECT_NE(Read("parent.xml").find("Key=\"p\""), std::string::npos);
}

TEST_F(StorageXmlTest, MissingFileObjectIsCreatedByItsFirstSave)
{
    EXPECT_FALSE(m_storage->Exists("new.xml"));
    StorageObject* object = m_storage->GetWithFlags("new.xml", true);
    // Not modified, yet SaveAll writes it because it has no file so far.
    EXPECT_FALSE(object->IsModified());
    m_storage->SaveAll();
    EXPECT_EQ(Read("new.xml"), kDeclaration + "<Object />\n");
}

// The name becomes part of the test's name, so it may hold only characters GoogleTest accepts
// there. The bytes are a C string and can't contain a zero byte.
struct BadDocument
{
    const char* name;
    const char* bytes;
};

class StorageXmlMalformedTest : public StorageTest, public ::testing::WithParamInterface<BadDocument>
{
};

TEST_P(StorageXmlMalformedTest, MalformedDocumentFailsWithFileAndRowAndIsNeverSavedBack)
{
    Write("bad.xml", GetParam().bytes);
    try
    {
        m_storage->Get("bad.xml");
        FAIL();
    }
    catch (const FileException& failure)
    {
        const std::string text = failure.what();
        EXPECT_NE(text.find("'bad.xml'"), std::string::npos) << text;
        EXPECT_NE(text.find("row"), std::string::npos) << text;
    }
    // A failed load may or may not leave an object in the handle, so both outcomes are accepted.
    StorageObject* object = m_storage->GetHandle("bad.xml")->GetLoadedObject();
    if (object != nullptr)
    {
        EXPECT_FALSE(object->IsLoaded());
        // Tries to make the half-read object worth saving. SaveAll must still skip it, or the
        // partial content would replace the file.
        object->SetInteger("x", 1);
    }
    m_storage->SaveAll();
    EXPECT_EQ(Read("bad.xml"), GetParam().bytes);
}

// Each entry breaks off or goes wrong at a different place. An empty file has to fail as well and
// not pass for an empty object.
const BadDocument kBadDocuments[] = {
    {"Truncated", "<?xml version=\"1.0\"?>\n<Object>\n  <Integers>\n    <Integer Key=\"a\" Val"},
    {"UnclosedRoot", "<Object><Integers><Integer Key=\"a\" Value=\"1\"/></Integers>"},
    {"Empty", ""},
    {"Garbage", "\x01\x02 not xml"},
    // A character cut after its lead byte at the very end once made the parser read past the text.
    {"CutCharacter", "<Object><Strings><String Key=\"\xC7"},
};

// Names each run after its entry, so a failure shows "CutCharacter" and not just an index.
INSTANTIATE_TEST_SUITE_P(Documents, StorageXmlMalformedTest, ::testing::ValuesIn(kBadDocuments),
                         [](const auto& info) { return std::string(info.param.name); });

// A reference that names a folder (a template name "." or "Templates" taken from an old data
// file) fails with an error that names the document, not only the read that failed.
TEST_F(StorageXmlTest, AReadThatFailsPartWayNamesTheDocument)
{
    // Writing this file brings the folders into being, so both references below name something
    // that exists but isn't a file.
    Write("Data/Objects/Templates/Weapon.xml", "<Object/>");
    for (const char* reference : {"Data/Objects/.", "Data/Objects/Templates"})
    {
        try
        {
            m_storage->Get(reference);
            ADD_FAILURE() << reference;
        }
        catch (const FileNotFoundException& failure)
        {
            // The folder exists, so reporting it as not found would be the wrong error.
            ADD_FAILURE() << failure.what();
        }
        catch (const FileException& failure)
        {
            EXPECT_EQ(std::string(failure.what()),
                      "Error reading '" + std::string(reference) + "': Unable to completely read.");
        }
    }
}

TEST_F(StorageXmlTest, DeeplyNestedDocumentIsRefusedBeforeParsing)
{
    std::string bytes;
    // Makes 300000 bytes of opening tags, 100000 levels deep. A parser that recurses for each
    // level could run out of stack, so the depth has to be refused with an ordinary exception.
    for (int level = 0; level < 100000; ++level)
        bytes += "<a>";
    Write("deep.xml", bytes);
    EXPECT_THROW(m_storage->Get("deep.xml"), FileException);
}

TEST_F(StorageXmlTest, StructuralFailuresFollowTheDocumentRules)
{
    struct Case
    {
        const char* body;
        const char* text;
    } cases[] = {
        {"<Integers><Integer Value=\"1\"/></Integers>", "Key: Must not be null."},
        {"<Children><Child/></Children>", "Filename: Must not be null."},
    };
    // Gives each case a file name of its own, s0.xml and s1.xml, so that no case meets a handle
    // left by an earlier one.
    int index = 0;
    for (const Case& item : cases)
    {
        const std::string name = "s" + std::to_string(index++) + ".xml";
        Write(name, Document(item.body));
        try
        {
            m_storage->Get(name);
            ADD_FAILURE() << item.body;
        }
        catch (const NullPointerException& failure)
        {
            EXPECT_STREQ(failure.what(), item.text);
        }
    }
    // A document whose root isn't Object has no element to read from and fails like a missing
    // attribute.
    Write("noroot.xml", "<Other/>");
    EXPECT_THROW(m_storage->Get("noroot.xml"), NullPointerException);
    Write("dyn.xml", "<Object DynamicParent=\"x\"/>");
    EXPECT_THROW(m_storage->Get("dyn.xml"), std::invalid_argument);
    // The parent is loaded along with the child, so a missing parent file makes the child's load
    // fail.
    Write("orphan.xml", "<Object Parent=\"missing.xml\"/>");
    EXPECT_THROW(m_storage->Get("orphan.xml"), FileNotFoundException);
    // Here the parent is the very object still being loaded, and that loop is refused.
    Write("self.xml", "<Object Parent=\"self.xml\"/>");
    EXPECT_THROW(m_storage->Get("self.xml"), std::invalid_argument);
}

TEST_F(StorageXmlTest, FailedSaveKeepsOldFileAndObjectModified)
{
    const std::string original = Document("<Integers><Integer Key=\"a\" Value=\"1\"/></Integers>");
    Write("keep.xml", original);
    StorageObject* object = m_storage->Get("keep.xml");
    object->SetInteger("a", 2);
    // Mounted after the load, so reading keep.xml is not affected and the failure comes with the
    // save.
    m_fileSystem->Mount(MakeRef<Testing::FullDiskFileSystem>("keep.xml"));
    try
    {
        m_storage->SaveAll();
        FAIL();
    }
    catch (const FileException& failure)
    {
        EXPECT_STREQ(failure.what(), "Error writing 'keep.xml'.");
    }
    // The mark survives the failure, so a later save tries again and the new value isn't lost.
    EXPECT_TRUE(object->IsModified());
    EXPECT_EQ(Read("keep.xml"), original);

    // A target that cannot even be opened for writing fails the same way.
    StorageObject* missingParent = m_storage->GetWithFlags("nofolder/x.xml", true);
    // The object was requested while nothing existed at its path. Now a folder takes the target's
    // name, so the file can't be opened for writing.
    std::filesystem::create_directories(Folder() / "nofolder");
    std::filesystem::create_directory(Folder() / "nofolder" / "x.xml");
    EXPECT_THROW(missingParent->Save(), FileException);
    EXPECT_TRUE(std::filesystem::is_directory(Folder() / "nofolder" / "x.xml"));
}

// A save that cannot open its target reports the file system's own reason.
TEST_F(StorageXmlTest, FailedSaveReportsTheFileSystemFailure)
{
    // A document read from an archive under a name that climbs out of the data folder can be read
    // but not written back there.
    m_fileSystem->Mount(
        MakeRef<ZgfFileSystem>("", StreamOver(BuildZgfImage({{"../outside.xml", Document("")}}))));
    const struct
    {
        const char* reference;
        std::string expected;
    } cases[] = {
        {"../outside.xml", "Security failure opening '../outside.xml'."},
        {"nofolder/x.xml", "File 'nofolder/x.xml' was not found."},
    };
    for (const auto& c : cases)
    {
        // The first reference is found in the archive; the second exists nowhere and is created
        // because of the flag.
        StorageObject* object = m_storage->GetWithFlags(c.reference, true);
        object->SetInteger("a", 1);
        try
        {
            object->Save();
            ADD_FAILURE() << c.reference;
        }
        catch (const FileException& failure)
        {
            // The expected side is a std::string, so this compares characters and not pointers.
            EXPECT_EQ(failure.what(), c.expected);
        }
        EXPECT_TRUE(object->IsModified()) << c.reference;
    }
    // A save doesn't create missing folders on its way to the target.
    EXPECT_FALSE(std::filesystem::exists(Folder() / "nofolder"));
}

TEST_F(StorageXmlTest, SecondLoadIsRefused)
{
    StorageObject* object = m_storage->CreateObject(nullptr);
    try
    {
        // An object from CreateObject counts as loaded from the start, so even the first explicit
        // Load is refused.
        object->Load(false);
        FAIL();
    }
    catch (const InvalidOperationException& failure)
    {
        EXPECT_STREQ(failure.what(), "Object has already been loaded.");
    }
}

} // namespace
} // namespace Corvanth::Testing
