// The paperdoll in a real window: its click areas and fourteen layers, the parts bound to the
// creature's slots, the body and built-in cape pictures, the layer order of robes, and drops
// re-raised by the view.

#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "game/model/catalog/CatalogPaths.h"
#include "game/model/creatures/Creature.h"
#include "game/model/creatures/EquipmentSlotSpace.h"
#include "game/view/controls/ColorizationBlitters.h"
#include "game/view/controls/InventoryItem.h"
#include "game/view/controls/ItemAreaKinds.h"
#include "game/view/controls/ItemControlsTestSupport.h"
#include "game/view/controls/PortraitView.h"
#include "gui/DragEventArgs.h"
#include "gui/controls/ExtendedClickArea.h"
#include "gui/controls/ItemDragObject.h"
#include "gui/controls/PortraitContainer.h"
#include "gui/controls/PortraitViewContainer.h"
#include "game/view/controls/ObjectQuickAccessItem.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::Rgb;

// Checks the paperdoll in two ways, by its element tree and by the pixels it paints. The fixture
// builds a PortraitView into a container on the desktop; the tests put objects into a creature's
// slots, hand the creature to Update, and then read the parts, their overlays or the frame. Parts
// are looked up by name and back flag together, because two of them are called "Cape". The
// recorder stands at the far end of the drop path and keeps what the view raises. The last test
// uses no paperdoll and checks the store of tint operations alone.
class PortraitDropRecorder final : public GCObject
{
public:
    // Both lists grow together, so one index in senders and items describes the same drop.
    void OnDropped(PortraitView* sender, ItemDropEventArgs& args)
    {
        senders.push_back(sender);
        items.push_back(args.GetItem());
    }
    std::string_view GetTypeName() const override { return "portrait drop recorder"; }
    std::size_t GetSize() const override { return sizeof(PortraitDropRecorder); }

    std::vector<PortraitView*> senders;
    std::vector<Object*> items;
};

class PortraitViewDisplayTest : public Testing::ItemControlsTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the desktop and the manager are used straight
        // after it.
        ItemControlsTest::SetUp();
        container = GC::New<PortraitViewContainer>(desktop);
        // Every pixel check and drop point below adds this corner: point (84, 85) of the view is
        // frame pixel (284, 125).
        container->SetPosition(PointF{200.0f, 40.0f});
        view = GC::New<PortraitView>(manager);
        view->BuildLayout(container);
    }

    Model::Creature* NewCreature(std::int32_t body)
    {
        StorageObject* creatureTemplate = manager->GetObjectStorage()->Get(Model::CreatureTemplatePath());
        Model::Creature* creature = Model::Creature::CreateCreature(creatureTemplate);
        creature->Initialize(sprites);
        // Written to the creature's own storage object, so callers have to do this before Update,
        // which picks the body picture.
        creature->GetStorageObject()->SetInteger("Body", body);
        return creature;
    }
    Object* Equip(Model::Creature* creature, const std::string& slot, std::int32_t number)
    {
        Object* object = NewObject(number);
        // Puts the object straight into the slot's space, with no drag involved. The slot name
        // must exist, as the result of the lookup is used unchecked.
        creature->FindEquipmentSlot(slot)->SetSingleObject(object);
        return object;
    }
    // The part names of the container's layers, back to front.
    std::vector<std::string> LayerOrder() const
    {
        std::vector<std::string> names;
        // The click areas are children of the same container; the cast skips them, so only the
        // layers are listed, in child order.
        for (std::size_t index = 0; index < container->GetChildCount(); ++index)
            if (auto* layer = dynamic_cast<PortraitContainer*>(container->GetChild(index)))
                names.push_back(layer->GetName());
        return names;
    }
    // Scans all parts, since a name alone does not settle which cape is meant. The default gives
    // the front one; null means that no part has this name and side.
    EquipmentPortraitArea* Part(const std::string& name, bool back = false) const
    {
        for (const auto& [partName, area] : view->GetParts())
            if (auto* portrait = dynamic_cast<EquipmentPortraitArea*>(area))
                if (partName == name && portrait->IsBack() == back)
                    return portrait;
        return nullptr;
    }
    Image* OverlayPicture(const std::string& name, bool back = false) const
    {
        // The part itself must exist. A null result means either that it has no overlay or that
        // the overlay has no picture, and the tests do not tell these apart.
        InventoryItem* overlay = Part(name, back)->GetOverlay();
        return overlay ? overlay->GetImage() : nullptr;
    }

    // The robe test points both fields at a new container and view for each case, and the helpers
    // above read whatever is set here.
    PortraitViewContainer* container = nullptr;
    PortraitView* view = nullptr;
};

TEST_F(PortraitViewDisplayTest, TheLayoutHasItsClickAreasAndFourteenLayers)
{
    EXPECT_EQ(container->GetWidth(), 169.0f);
    EXPECT_EQ(container->GetHeight(), 232.0f);
    EXPECT_TRUE(container->HasFlag(Element::PickChildrenOnly));
    // 8 click areas come first, as children 0 to 7, and the 14 layers follow from child 8.
    ASSERT_EQ(container->GetChildCount(), 22u);
    auto* weapon = dynamic_cast<ExtendedClickArea*>(container->GetChild(0));
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->GetX(), 0.0f);
    EXPECT_EQ(weapon->GetWidth(), 59.0f);
    EXPECT_EQ(weapon->GetHeight(), 232.0f);
    // A click area stands for a part elsewhere in the tree, so it must point at the very same part
    // object that the view lists.
    EXPECT_EQ(weapon->GetTarget(), Part("Weapon"));
    auto* secondGloves = dynamic_cast<ExtendedClickArea*>(container->GetChild(7));
    ASSERT_NE(secondGloves, nullptr);
    EXPECT_EQ(secondGloves->GetX(), 52.0f);
    EXPECT_EQ(secondGloves->GetY(), 74.0f);
    EXPECT_EQ(secondGloves->GetTarget(), Part("Gloves"));
    // This is the order before any creature is shown. "Cape" stands at the very back and again
    // over the boots, and the gloves lie right on the body; Update rearranges this for the armour
    // worn.
    EXPECT_EQ(LayerOrder(), (std::vector<std::string>{"Cape", "Body", "Gloves", "Greaves", "Armor", "Boots", "Cape",
                                                      "Sideburns", "Beard", "Moustache", "Hair", "Helmet", "Weapon",
                                                      "Shield"}));
    auto* firstLayer = dynamic_cast<PortraitContainer*>(container->GetChild(8));
    ASSERT_NE(firstLayer, nullptr);
    // The offset maps picture coordinates to the view: picture point (219, 201) appears at 219 -
    // 135 = 84 and 201 - 116 = 85.
    EXPECT_EQ(firstLayer->GetX(), -135.0f);
    EXPECT_EQ(firstLayer->GetY(), -116.0f);
    EXPECT_TRUE(firstLayer->HasFlag(Element::PickChildrenOnly));
    ASSERT_NE(Part("Cape", true), nullptr);
    EXPECT_TRUE(Part("Cape", true)->HasFlag(Element::PickChildrenOnly));
    // Both capes are counted, so the list has one entry for each layer even though a name repeats.
    EXPECT_EQ(view->GetParts().size(), 14u);
    EXPECT_THROW(GC::New<PortraitView>(nullptr), NullPointerException);
}

TEST_F(PortraitViewDisplayTest, TheCreaturesEquipmentAndBodyShowAndNullClearsThem)
{
    Model::Creature* creature = NewCreature(100002);
    // Has to be set before Update, because the sex chooses the body picture expected below.
    creature->GetStorageObject()->SetString("Sex", "Female");
    Object* robe = Equip(creature, "Armor", 104);
    Equip(creature, "Helmet", 105);
    view->Update(creature);
    // The part is bound to the slot's own space and not to a copy, hence the comparison of
    // pointers.
    EXPECT_EQ(Part("Armor")->GetContainer(), creature->FindEquipmentSlot("Armor"));
    ASSERT_NE(Part("Armor")->FindItemControl(robe), nullptr);
    ASSERT_NE(OverlayPicture("Body"), nullptr);
    // Compares image pointers, so it also relies on the manager giving the same image for the same
    // path.
    EXPECT_EQ(OverlayPicture("Body"), manager->GetImage("Art/Items/Body Female.png"));
    PaintFrame();
    SaveFrame("portrait-view");
    // The armour's part of its picture, seen through the layers' offset.
    EXPECT_EQ(At(200 + 84, 40 + 85), Rgb(230, 200, 40));
    // Three more points: the helmet near the top, the body where the armour leaves it bare, and a
    // spot that nothing covers, where the clear colour must remain.
    EXPECT_EQ(At(200 + 84, 40 + 20), Rgb(40, 220, 220));
    EXPECT_EQ(At(200 + 50, 40 + 200), Rgb(200, 150, 120));
    EXPECT_EQ(At(200 + 20, 40 + 200), kClearColor);

    view->Update(nullptr);
    for (const auto& [name, area] : view->GetParts())
    {
        EXPECT_EQ(area->GetContainer(), nullptr) << name;
        // Without a space a part may keep no item controls; the one child allowed to stay is its
        // overlay, if it has one.
        EXPECT_EQ(area->GetChildCount(), dynamic_cast<EquipmentPortraitArea*>(area)->GetOverlay() ? 1u : 0u);
    }
    EXPECT_EQ(OverlayPicture("Body"), nullptr);
    PaintFrame();
    EXPECT_EQ(At(200 + 84, 40 + 85), kClearColor);
    EXPECT_EQ(At(200 + 50, 40 + 200), kClearColor);

    // A body of -10000, or one without art, shows nothing.
    for (std::int32_t body : {-10000, 100007})
    {
        view->Update(NewCreature(body));
        EXPECT_EQ(OverlayPicture("Body"), nullptr) << body;
    }
}

TEST_F(PortraitViewDisplayTest, ACapeBuiltIntoTheArmourShowsOnBothCapeLayersUntilACapeIsWorn)
{
    Model::ItemData* capedRobe = NewItem(104);
    // The cape belongs to the armour's item data and is no object in the "Cape" slot, which stays
    // empty until the end of this test.
    capedRobe->GetStorageObject()->SetInteger("Cape Portrait", 90005);
    Model::Creature* creature = NewCreature(100001);
    Object* robe = NewObject(104);
    robe->SetItemData(capedRobe);
    // Equip would not do here: it makes its own object and places it at once, before this item
    // data could be set on it.
    creature->FindEquipmentSlot("Armor")->SetSingleObject(robe);
    testing::internal::CaptureStderr();
    view->Update(creature);
    // The second call is there for the message count: it asks for the same missing picture again
    // and must not report it again.
    view->Update(creature);
    const std::string errors = testing::internal::GetCapturedStderr();
    // The back layer asks for "1;" and the file, which a plain picture does not have: said once.
    EXPECT_EQ(OverlayPicture("Cape", true), nullptr);
    EXPECT_NE(errors.find("1;Art/Items/Cape Portrait.png"), std::string::npos) << errors;
    // Equal first and last positions mean that the text does not occur twice; the check before
    // this one shows that the missing file was reported.
    EXPECT_EQ(errors.find("Portrait image"), errors.rfind("Portrait image")) << errors;
    EXPECT_EQ(OverlayPicture("Cape"), manager->GetImage("Art/Items/Cape Portrait.png"));

    Equip(creature, "Cape", 101);
    view->Update(creature);
    // A worn cape takes the place of the built-in one: the overlay picture goes, and the part
    // shows the slot's object instead.
    EXPECT_EQ(OverlayPicture("Cape"), nullptr);
    EXPECT_EQ(Part("Cape")->GetContainer(), creature->FindEquipmentSlot("Cape"));
}

TEST_F(PortraitViewDisplayTest, ARobeGoesOverTheBootsAndTheGlovesFollow)
{
    struct Case
    {
        bool robe;
        std::vector<std::string> order;
    };
    // Against the untouched layout, a robe puts the boots below the armour and moves the gloves up
    // to just under it. With other armour the boots stay above it, and the gloves go higher still,
    // between the hair and the helmet.
    for (const Case& c :
         {Case{true, {"Cape", "Body", "Greaves", "Boots", "Gloves", "Armor", "Cape", "Sideburns", "Beard", "Moustache",
                      "Hair", "Helmet", "Weapon", "Shield"}},
          Case{false, {"Cape", "Body", "Greaves", "Armor", "Boots", "Cape", "Sideburns", "Beard", "Moustache", "Hair",
                       "Gloves", "Helmet", "Weapon", "Shield"}}})
    {
        auto* fresh = GC::New<PortraitViewContainer>(desktop);
        // Each case starts from an untouched layout, so the order left by the case before cannot
        // hide a missing move. The field must change too, because LayerOrder reads it.
        container = fresh;
        view = GC::New<PortraitView>(manager);
        view->BuildLayout(fresh);
        Model::Creature* creature = NewCreature(100001);
        Object* armour = Equip(creature, "Armor", 104);
        // The object is already worn when the flag is set; what counts is that this happens before
        // Update.
        dynamic_cast<Model::ItemData*>(armour->GetItemData())->GetStorageObject()->SetBoolean("Treat Art as Robe",
                                                                                               c.robe);
        view->Update(creature);
        EXPECT_EQ(LayerOrder(), c.order) << c.robe;
    }
    // By sex, when the armour says so.
    Model::Creature* woman = NewCreature(100002);
    woman->GetStorageObject()->SetString("Sex", "Female");
    Object* dress = Equip(woman, "Armor", 104);
    StorageObject* data = dynamic_cast<Model::ItemData*>(dress->GetItemData())->GetStorageObject();
    data->SetBoolean("Differentiate Art by Sex", true);
    // With art that differs by sex, the key carries the sex in brackets. The item data stays the
    // same below, and only the change to "Male" turns the answer to false.
    data->SetBoolean("Treat Art as Robe[Female]", true);
    EXPECT_TRUE(PortraitView::TreatArtAsRobe(dynamic_cast<Model::ItemData*>(dress->GetItemData()), woman));
    woman->GetStorageObject()->SetString("Sex", "Male");
    EXPECT_FALSE(PortraitView::TreatArtAsRobe(dynamic_cast<Model::ItemData*>(dress->GetItemData()), woman));
    EXPECT_FALSE(PortraitView::TreatArtAsRobe(nullptr, woman));
}

TEST_F(PortraitViewDisplayTest, ADropOnAPartIsRaisedByTheView)
{
    Model::Creature* creature = NewCreature(100001);
    view->Update(creature);
    auto* recorder = GC::New<PortraitDropRecorder>();
    view->ItemDropped.Subscribe<&PortraitDropRecorder::OnDropped>(recorder);
    Object* helmet = NewObject(105);
    auto* drag = GC::New<ItemDragObject>(GC::New<ObjectQuickAccessItem>(manager, helmet));
    // The container's corner plus (84, 20), the point where the helmet was painted in the
    // equipment test.
    DragEventArgs args(PointF{200.0f + 84.0f, 40.0f + 20.0f}, drag);
    // Calls the part's handler directly, without mouse input. The part takes the drop, and the
    // view raises it again with itself as the sender.
    Part("Helmet")->OnDragDrop(args);
    EXPECT_TRUE(args.IsHandled());
    ASSERT_EQ(recorder->senders.size(), 1u);
    EXPECT_EQ(recorder->senders[0], view);
    EXPECT_EQ(recorder->items[0], helmet);
    // The whole thing made in one call.
    PortraitViewContainer* made = CreatePortraitView(desktop, creature);
    // The one-call helper must build the same 22 children as the layout made by hand in the
    // fixture.
    EXPECT_EQ(made->GetChildCount(), 22u);
}

TEST_F(PortraitViewDisplayTest, TintOperationsAreKeptForTheLastTexts)
{
    auto* blitters = GC::New<ColorizationBlitters>();
    RenderOperation* plain = blitters->Get(manager, "");
    // The empty text is kept like any other, so asking twice gives the same operation.
    EXPECT_EQ(blitters->Get(manager, ""), plain);
    RenderOperation* first = blitters->Get(manager, "Alpha Blend: 0.5");
    EXPECT_EQ(blitters->Get(manager, "Alpha Blend: 0.5"), first);
    // A stream of new tints never keeps more than the capacity.
    for (int index = 0; index < 300; ++index)
        blitters->Get(manager, "Alpha Blend: 0." + std::to_string(100 + index));
    // The loop asks for 300 different texts, from "Alpha Blend: 0.100" to "Alpha Blend: 0.399", so
    // the store is full and older entries have had to go.
    EXPECT_EQ(blitters->GetCount(), ColorizationBlitters::kCapacity);
    // "0.5" was asked for before the whole stream and not during it, so it has been dropped and a
    // new operation is made.
    EXPECT_NE(blitters->Get(manager, "Alpha Blend: 0.5"), first);
}

} // namespace
} // namespace Corvanth
