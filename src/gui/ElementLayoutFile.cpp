// Loading layout files into element trees: the common attributes every element understands,
// custom effects, keys, event scripts, post-load handlers, and the named actions of scripts.

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/ProfileScope.h"
#include "data/stream/Stream.h"
#include "data/vfs/VirtualFileSystem.h"
#include "data/stream/XmlElement.h"
#include "gui/AnimatableProperty.h"
#include "gui/Blittable.h"
#include "gui/CommandXmlContext.h"
#include "gui/Control.h"
#include "gui/Element.h"
#include "gui/ElementRegistry.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "gui/HandlerBox.h"
#include "gui/HandlerHolder.h"
#include "gui/LayoutCommand.h"
#include "gui/LayoutNumbers.h"
#include "gui/ParseAlignment.h"
#include "gui/ParseMargin.h"
#include "gui/XmlEventHandler.h"
#include "platform/gl/BlitManager.h"
#include "platform/gl/BlitStyle.h"
#include "platform/color/ColorEffect.h"
#include "platform/color/ColorMatrix.h"
#include "platform/gl/GLContext.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>
#include <unordered_set>

namespace Corvanth
{

namespace
{

// Null until SetToolTipAttacher is called; while it is null, ToolTip attributes are skipped
// without an error.
Element::ToolTipAttachFunction g_attachToolTip = nullptr;

// The lengths are compared first, so std::equal cannot run past kTrue. Only the characters of text
// are lowered, since kTrue is lower case already. "TRUE" and "True" match; "1", "yes" and "true"
// with a trailing space do not.
bool EqualsTrueIgnoringCase(const std::string& text)
{
    static constexpr std::string_view kTrue = "true";
    return text.size() == kTrue.size() &&
           std::equal(text.begin(), text.end(), kTrue.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// The common boolean attributes: present sets the value, absent changes nothing.
bool ReadCommonBool(const XmlElement& xml, std::string_view name, bool& value)
{
    const std::string* text = xml.FindAttribute(name);
    if (!text)
        return false;
    // Present text other than "true" sets false, so HStretch="1" turns stretching off and the
    // function still answers true.
    value = EqualsTrueIgnoringCase(*text);
    return true;
}

// One row ties a boolean attribute to the element flag it sets or clears; a further flag attribute
// needs just a row in kFlagAttributes.
struct FlagAttribute
{
    const char* name;
    std::uint32_t flag;
};

constexpr FlagAttribute kFlagAttributes[] = {
    {"AcceptsFocus", Element::AcceptsFocus},
    {"AcceptsZChange", Element::AcceptsZChange},
    {"ClipChildren", Element::ClipChildren},
    {"Unclipped", Element::Unclipped},
    {"PickChildrenOnly", Element::PickChildrenOnly},
    {"PixelPerfect", Element::PixelPerfect},
    {"TabStop", Element::TabStop},
    {"Unpickable", Element::Unpickable},
    {"Transparent", Element::Transparent},
};

// Runs after CreateFromXml has read the class's own attributes, so what is set here lands on top
// of them. Within the function later steps override earlier ones, which makes the order of the
// blocks part of the layout format.
void ApplyCommonAttributes(Element* element, const ElementXmlContext& context)
{
    const XmlElement& xml = *context.GetXmlElement();
    const AlignAttributes align = ReadAlignAttributes(xml.FindAttribute("Align"), xml.FindAttribute("HAlign"),
                                                      xml.FindAttribute("VAlign"));
    // Align can only switch stretching on. The explicit attributes below are applied after it, so
    // HStretch="False" takes back a horizontal stretch that came from hStretch.
    if (align.stretch)
        element->SetStretch(true);
    if (align.hStretch)
        element->SetHStretch(true);
    if (align.vStretch)
        element->SetVStretch(true);

    bool value = false;
    if (ReadCommonBool(xml, "HStretch", value))
        element->SetHStretch(value);
    if (ReadCommonBool(xml, "VStretch", value))
        element->SetVStretch(value);
    if (ReadCommonBool(xml, "Stretch", value))
        element->SetStretch(value);
    // TabStop is set or cleared here, before the TabIndex block asks for that flag. TabStop="True"
    // TabIndex="2" on one tag therefore works even when the class is no tab stop by itself.
    for (const FlagAttribute& attribute : kFlagAttributes)
        if (ReadCommonBool(xml, attribute.name, value))
            element->SetFlag(attribute.flag, value);

    // A tool tip needs both a Control and an installed attacher; on other elements the attribute
    // is ignored.
    if (const std::string* toolTip = xml.FindAttribute("ToolTip"))
        if (auto* control = dynamic_cast<Control*>(element); control && g_attachToolTip)
            g_attachToolTip(control, element->GetManager()->Localize(*toolTip));

    // Starts from the current margin, so whatever ParseMargin leaves untouched keeps its value.
    // Padding works the same way.
    if (const std::string* margin = xml.FindAttribute("Margin"))
    {
        Thickness thickness = element->GetMargin();
        ParseMargin(*margin, thickness);
        element->SetMargin(thickness);
    }
    if (const std::string* padding = xml.FindAttribute("Padding"))
    {
        Thickness thickness = element->GetPadding();
        ParseMargin(*padding, thickness);
        element->SetPadding(thickness);
    }

    if (align.hasHAlign)
        element->SetHAlign(static_cast<HAlign>(align.hAlign));
    if (align.hasVAlign)
        element->SetVAlign(static_cast<VAlign>(align.vAlign));
    // Only the presence of these attributes counts, so HCenter="False" centres as well. They are
    // applied after the Align results and win over them.
    const bool center = xml.FindAttribute("Center") != nullptr;
    if (center || xml.FindAttribute("HCenter"))
        element->SetHAlign(HAlign::HCenter);
    if (center || xml.FindAttribute("VCenter"))
        element->SetVAlign(VAlign::VCenter);

    // SetPosition takes both coordinates, so a missing one is filled from the element: X="10"
    // alone moves it to 10 and keeps its Y.
    if (context.HasX() || context.HasY())
        element->SetPosition({context.HasX() ? static_cast<float>(context.GetX()) : element->GetX(),
                              context.HasY() ? static_cast<float>(context.GetY()) : element->GetY()});
    // A missing size asks for automatic sizing, even if the class gave the element a width while
    // creating it; a class with its own default should put it in the context with SetWidth
    // instead. Fractions are cut off: Width="120.75" sets 120.
    if (context.HasWidth())
        element->SetWidth(static_cast<float>(context.GetWidthInt()));
    else
        element->SetWidthAuto();
    if (context.HasHeight())
        element->SetHeight(static_cast<float>(context.GetHeightInt()));
    else
        element->SetHeightAuto();
    // Unlike the sizes, the limits keep their fractions, and a missing one leaves the element's
    // limit as it is.
    if (context.HasMinWidth())
        element->SetMinWidth(context.GetMinWidth());
    if (context.HasMaxWidth())
        element->SetMaxWidth(context.GetMaxWidth());
    if (context.HasMinHeight())
        element->SetMinHeight(context.GetMinHeight());
    if (context.HasMaxHeight())
        element->SetMaxHeight(context.GetMaxHeight());

    if (context.HasAttribute("TabIndex"))
    {
        if (!element->HasFlag(Element::TabStop))
            ThrowCorruptXml("Type '" + xml.GetName() + "' is not a tab stop.");
        std::uint32_t index = 0;
        // The attribute is known to be present and a malformed number throws inside ReadUnsigned,
        // so the answer needs no check.
        context.ReadUnsigned("TabIndex", index);
        element->SetTabIndex(index);
    }
    if (ReadCommonBool(xml, "Modal", value))
        element->SetFlag(Element::Modal, value);
    if (ReadCommonBool(xml, "WaitCursorOk", value))
        element->SetFlag(Element::WaitCursorOk, value);
}

// Builds a single blit operation out of up to four attributes. With none of them the element keeps
// its blitter; with at least one, even just Solid="False", an element that is not Blittable fails
// the load.
void ApplyCustomEffects(Element* element, const XmlElement& xml)
{
    const std::string* color = xml.FindAttribute("Color");
    const std::string* matrix = xml.FindAttribute("ColorMatrix");
    const std::string* solid = xml.FindAttribute("Solid");
    const std::string* blitter = xml.FindAttribute("Blitter");
    if (!color && !matrix && !solid && !blitter)
        return;
    auto* blittable = dynamic_cast<Blittable*>(element);
    if (!blittable)
        ThrowCorruptXml("Does not support custom effects.");
    GuiManager* manager = element->GetManager();
    BlitStyle style;
    if (color)
    {
        // Channels go from 0..255 to 0..1, so an alpha of 128 becomes 128/255, about 0.502. Alpha
        // goes in as a uniform scale, multiplied with the separate red, green and blue scales.
        const Color value = manager->GetColor(*color);
        Matrix4 product;
        Matrix4Multiply(product, ColorMatrix::UniformScale(value.a / 255.0f),
                        ColorMatrix::ScaleForContext(value.r / 255.0f, value.g / 255.0f, value.b / 255.0f));
        style.SetColorMatrix(product);
    }
    if (blitter)
    {
        // Mask terms need a FileSystem, which the manager's virtual file system is not.
        style = BlitStyle::Parse(nullptr, *blitter);
    }
    // Handled after Color, so with both attributes present the ColorMatrix effect is the one set
    // last.
    if (matrix)
    {
        Matrix4 effect;
        ColorEffect::ParseForContext(effect, *matrix);
        style.SetColorMatrix(effect);
    }
    style.SetSolid(solid && EqualsTrueIgnoringCase(*solid));
    blittable->SetBlitter(BlitManager::Instance().CreateOperation(style));
}

// Takes out of container every child that was not there before, last first, so that a failed
// load leaves the container as it found it.
void RemoveAddedChildren(Element* container, const std::unordered_set<Element*>& before)
{
    // Counting down keeps the index valid: removing child 2 shifts only the children after it,
    // which have been visited already. Three children give 2, 1, 0; an empty container skips the
    // body.
    for (std::size_t index = container->GetChildCount(); index-- > 0;)
    {
        Element* child = container->GetChild(index);
        if (!before.contains(child))
            Element::RemoveChildAt(container, index);
    }
}

std::string ReadStreamText(Stream& stream)
{
    std::string text;
    char chunk[16384];
    for (;;)
    {
        // Only a read of zero bytes ends the loop; a read shorter than the chunk is appended and
        // reading goes on.
        const std::uint32_t count = stream.Read(chunk, sizeof(chunk));
        if (count == 0)
            break;
        text.append(chunk, count);
    }
    return text;
}

// Null means that there is no Value at all; an empty Value gives a pointer to an empty string. The
// pointer leads into the map and lives no longer than its entry.
const std::string* FindValue(const Element::AttributeMap& attributes)
{
    const auto found = attributes.find("Value");
    return found == attributes.end() ? nullptr : &found->second;
}

float ReadValueFloat(const std::string& text)
{
    float value = 0.0f;
    // Throwing here, before the caller has touched the element, leaves its size as it was when the
    // text is malformed.
    if (!TryParseLayoutFloat(text, value))
        throw std::invalid_argument("Value: '" + text + "' is not valid.");
    return value;
}

// A missing Value counts as true, so a bare SetStretch action switches stretching on. It takes a
// Value other than "true" to switch it off.
bool ReadStretchValue(const Element::AttributeMap& attributes)
{
    const std::string* value = FindValue(attributes);
    return !value || EqualsTrueIgnoringCase(*value);
}

const std::string& RequireValue(const Element::AttributeMap& attributes, const char* message)
{
    const std::string* value = FindValue(attributes);
    if (!value)
        throw std::invalid_argument(message);
    return *value;
}

} // namespace

// Affects only layouts loaded afterwards, because the attacher is looked up while each ToolTip
// attribute is applied. Null switches tool tips off again.
void Element::SetToolTipAttacher(ToolTipAttachFunction attach)
{
    g_attachToolTip = attach;
}

// Reads and parses the whole file, then hands the document to FromXml. The document is a local
// that outlives that call, which matters because pending events point into it.
ElementKeyMap Element::FromFile(const std::string& path, Element* container)
{
    if (!container)
        ThrowNullPointerException("##container");
    RefPtr<VirtualFileSystem> fileSystem = container->GetManager()->GetFileSystem();
    RefPtr<Stream> stream = OpenFile(fileSystem.Get(), path, FileAccess::Read | FileAccess::Sequential);
    XmlElement document;
    {
        ProfileScope profile("Element::FromFile TiXmlDocument", 0.04);
        // A text that does not parse leaves an unnamed document, which has no "Gui".
        XmlDocument::Parse(ReadStreamText(*stream), document);
    }
    // The text has been read completely, so this reference to the stream is dropped before the
    // elements are built.
    stream = nullptr;
    return FromXml(container, document);
}

// Loads in a fixed order: build the tree, bind the event scripts, run the post-load handlers,
// select the form. An exception in any of these steps takes the newly added children out of the
// container again and is passed on to the caller.
ElementKeyMap Element::FromXml(Element* container, const XmlElement& document)
{
    ProfileScope profile("Element::FromXml", 0.04);
    if (!container)
        ThrowNullPointerException("##container");
    if (document.GetName() != "Gui")
        ThrowCorruptXml("No outside Gui element.");

    // Remembers the children by pointer, not by count, so that the clean-up can tell old from new
    // wherever the new ones were inserted.
    std::unordered_set<Element*> before;
    for (std::size_t index = 0; index < container->GetChildCount(); ++index)
        before.insert(container->GetChild(index));
    try
    {
        PendingEventList events;
        PostLoadList postLoad;
        ContainerProvider* provider = MakeParentContext(container);
        ElementKeyMap keys = ReadXmlTree(provider, &document, events, postLoad);
        // Scripts are bound only when the whole tree has been read, so a script may use the key of
        // an element that comes later in the document.
        for (const PendingEvent& event : events)
            BindPendingEvent(keys, event, container->GetManager());
        if (!postLoad.empty())
        {
            GuiManager* manager = container->GetManager();
            PostLoadEventArgs args(keys);
            for (HandlerBox* box : postLoad)
            {
                // A handler whose element was collected during the load has nothing left to do.
                if (box->IsAlive())
                    box->Invoke(manager, args);
            }
        }
        // Selection comes after the handlers have run. The key "Form" is optional, and an element
        // without a parent is left alone.
        if (const auto form = keys.find("Form"); form != keys.end())
            if (Element* parent = form->second->GetParentElement())
                parent->SelectChild(form->second);
        return keys;
    }
    catch (...)
    {
        // Only direct children of the container are undone; other effects of handlers that already
        // ran stay.
        RemoveAddedChildren(container, before);
        throw;
    }
}

// Builds one level of the document and calls itself for the next. Each level has its own keys and
// siblings, and nested keys are merged upwards, while events and postLoad are shared by all levels
// and fill up in document order of processing.
ElementKeyMap Element::ReadXmlTree(ContainerProvider* provider, const XmlElement* parent,
                                   PendingEventList& events, PostLoadList& postLoad)
{
    if (!provider)
        ThrowNullPointerException("##provider");
    if (!parent)
        ThrowNullPointerException("##parent");
    ElementKeyMap keys;
    std::vector<Element*> siblings;
    for (const XmlElement& xml : parent->GetChildren())
    {
        // Event tags are collected below, by the element that owns them. One placed directly under
        // Gui has no owner and is skipped.
        if (xml.GetName() == "Event")
            continue;
        if (!ElementRegistry::Contains(xml.GetName()))
            ThrowCorruptXml("Unsupported type in XML: " + xml.GetName());

        ElementXmlContext context;
        Element* container = nullptr;
        CreateFromXml(container, provider, context, &xml, &keys, &siblings, &postLoad);
        Element* element = context.GetElement();
        // Added only after creation, so a class that asks for its siblings while being created
        // sees just the elements before it.
        siblings.push_back(element);
        if (!element)
            continue;

        ApplyCommonAttributes(element, context);
        ApplyCustomEffects(element, xml);

        // Without a child provider the nested tags are not built as elements; they are left for
        // the class to read, as ReadFont does with Font.
        if (ContainerProvider* childProvider = context.GetChildContainerProvider())
        {
            ElementKeyMap nested = ReadXmlTree(childProvider, &xml, events, postLoad);
            // An outer key read before the nested level keeps its element.
            keys.merge(nested);
            // GetContainer throws once its element has been collected, so IsAlive has to be asked
            // first.
            if (childProvider->IsAlive())
                if (Element* childContainer = childProvider->GetContainer())
                    childContainer->FocusFirstTabStop();
            element->FocusFirstTabStop();
        }

        for (const XmlElement& event : xml.GetChildren())
        {
            if (event.GetName() != "Event")
                continue;
            const std::string* name = event.FindAttribute("Name");
            if (!name)
                ThrowCorruptXml("Events have Names.");
            // Keeps a pointer to the script's XML, so the document must stay unchanged until
            // FromXml has bound the events.
            events.push_back({element, *name, &event});
        }

        // The element's own key is entered after those of its descendants, so a parent and a child
        // that share a key end in the duplicate error.
        RegisterKey(&xml, keys, element);
        container->ReadChildAttributes(element, context);
    }
    return keys;
}

void Element::RegisterKey(const XmlElement* xml, ElementKeyMap& keys, Element* element)
{
    if (!xml)
        ThrowNullPointerException("##xml");
    const std::string* key = xml->FindAttribute("Key");
    if (!key)
        return;
    // try_emplace leaves an existing entry as it is and reports false, which is what reveals a
    // duplicate.
    if (!keys.try_emplace(*key, element).second)
        ThrowCorruptXml("Duplicate keys in XML.");
}

void Element::BindPendingEvent(ElementKeyMap& keys, const PendingEvent& event, GuiManager* manager)
{
    if (!manager)
        ThrowNullPointerException("##manager");
    // Set anew for each event, so that "This" in a script means the element that owns it. An
    // element keyed "This" in the layout loses its entry, and the last value stays in the map that
    // post-load handlers and the caller receive.
    keys["This"] = event.element;
    BlockCommand* script = CommandXmlContext::ReadEventScript(keys, event.xml);
    XmlEventHandler* handler = GC::New<XmlEventHandler>(script);
    BindXmlEvent(event.element, handler, event.name);
}

void Element::BindXmlEvent(Element* element, XmlEventHandler* handler, std::string_view name)
{
    if (!element)
        ThrowNullPointerException("##element");
    if (!handler)
        ThrowNullPointerException("##handler");
    // The handler gets its element before it is registered, so it is complete by the time an event
    // can reach it.
    handler->SetElement(element);
    EventHandlerHolder* holder = GC::New<EventHandlerHolder>(XmlEventDelegate(handler));
    // An event name that the element does not accept fails the whole load, since FromXml passes
    // the exception on.
    if (!element->AddEventHandler(name, holder))
        ThrowCorruptXml("Event " + std::string(name) + " not supported on the control.");
}

// Runs one named script action. Focus and Select answer whether they succeeded, the other actions
// answer true, and bad or missing values throw std::invalid_argument. The fixed names are tried
// before the general "Set" rule, so SetWidth does not reach the property lookup.
bool Element::RunAction(std::string_view name, const AttributeMap& attributes)
{
    if (name == "Focus")
        return Focus();
    if (name == "Select")
    {
        // An element without a parent cannot be selected and answers false instead of throwing.
        Element* parent = GetParentElement();
        return parent != nullptr && parent->SelectChild(this);
    }
    if (name == "PageOut")
    {
        PageOut();
        return true;
    }
    if (name == "SetWidth")
    {
        SetWidth(ReadValueFloat(RequireValue(attributes, "Width not set.")));
        return true;
    }
    if (name == "SetWidthAuto")
    {
        SetWidthAuto();
        return true;
    }
    if (name == "SetHeight")
    {
        SetHeight(ReadValueFloat(RequireValue(attributes, "Height not set.")));
        return true;
    }
    if (name == "SetHeightAuto")
    {
        SetHeightAuto();
        return true;
    }
    if (name == "SetVStretch")
    {
        SetVStretch(ReadStretchValue(attributes));
        return true;
    }
    if (name == "SetHStretch")
    {
        SetHStretch(ReadStretchValue(attributes));
        return true;
    }
    if (name == "SetStretch")
    {
        const bool stretch = ReadStretchValue(attributes);
        SetVStretch(stretch);
        SetHStretch(stretch);
        return true;
    }
    if (name == "SetMargin")
    {
        // RequireValue and ParseMargin work on a copy, so if either throws, the element's margin
        // is unchanged.
        Thickness margin = GetMargin();
        ParseMargin(RequireValue(attributes, "Margin not set."), margin);
        SetMargin(margin);
        return true;
    }
    if (name == "SetPadding")
    {
        Thickness padding = GetPadding();
        ParseMargin(RequireValue(attributes, "Padding not set."), padding);
        SetPadding(padding);
        return true;
    }
    if (name == "SetVisibility")
    {
        // The three names are matched exactly, so "visible" in lower case is refused.
        const std::string& value = RequireValue(attributes, "Visibility not set.");
        if (value == "Visible")
            SetVisibility(Visibility::Visible);
        else if (value == "Hidden")
            SetVisibility(Visibility::Hidden);
        else if (value == "Collapsed")
            SetVisibility(Visibility::Collapsed);
        else
            throw std::invalid_argument("Unknown visibility.");
        return true;
    }
    if (name == "Quit")
    {
        GetManager()->RequestQuit();
        return true;
    }
    // Falls back to animatable properties: "SetOpacity" looks for a property called "Opacity". The
    // length test keeps a bare "Set" from asking for an empty name.
    if (name.size() > 3 && name.starts_with("Set"))
    {
        if (AnimatableProperty* property = GetAnimatableProperty(name.substr(3)))
        {
            const std::string* value = FindValue(attributes);
            if (!value)
                throw std::invalid_argument(std::string(name) + " requires a Value attribute.");
            // The property's own value type parses the text, so the accepted format depends on the
            // property.
            property->SetValue(property->GetValueType()->Parse(*value));
            return true;
        }
    }
    // Also reached by a "Set" name whose property the element does not have.
    throw CommandNotSupportedException(std::string(name));
}

} // namespace Corvanth
