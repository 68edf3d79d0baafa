/*
 * Carries one XML tag on its way to becoming a GUI element. CreateFromXml reads the sizes into the
 * context, looks up the class, asks the provider for the container, reads the font, and then lets
 * the class create the element and read its attributes. The number readers answer false for a
 * missing attribute but throw for a malformed one, so a bad layout stops the load.
 * ContainerProvider refers to its container weakly, and callers must be ready for it to be gone.
 */
#include "gui/ElementXmlContext.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/WeakReference.h"
#include "data/stream/XmlElement.h"
#include "gui/Element.h"
#include "gui/ElementRegistry.h"
#include "gui/GuiManager.h"
#include "gui/LayoutNumbers.h"
#include "platform/text/TextAlignment.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <stdexcept>

namespace Corvanth
{

// The weak reference does not keep the container alive, so a provider can outlast the element it
// was made for.
ContainerProvider::ContainerProvider(Element* element) : m_target(GC::GetWeakReference(element)) {}

bool ContainerProvider::IsAlive() const
{
    return m_target && m_target->Get() != nullptr;
}

Element* ContainerProvider::GetContainer(std::string_view childName) const
{
    // A collected container is an error here, not a null answer; callers that can go on without it
    // ask IsAlive first.
    if (!IsAlive())
        ThrowCannotInvokeEventHandler();
    return SelectContainer(dynamic_cast<Element*>(m_target->Get()), childName);
}

// Ignores the child's name, so all children go into the provider's own element.
Element* ContainerProvider::SelectContainer(Element* element, std::string_view) const
{
    return element;
}

void ContainerProvider::Trace()
{
    // Marks the reference object itself; the element behind it can still be collected.
    if (m_target)
        GC::AddRoot(m_target);
}

void ThrowCorruptXml(const std::string& message)
{
    throw BadImageFormatException(message);
}

namespace
{

// Sizes are positive (the reader refuses others), so only the upper end needs a bound.
std::int32_t TruncateSize(float size)
{
    constexpr float kLimit = 2147483648.0f; // 2^31, the first float past the range
    // Converting a float outside the integer range is undefined, so 3e9 becomes 2147483647
    // instead. Written as a negation so that NaN takes this branch too. Smaller sizes lose their
    // fraction: 12.9 gives 12.
    if (!(size < kLimit))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(size);
}

[[noreturn]] void ThrowNotValid(std::string_view name, const std::string& text)
{
    ThrowCorruptXml(std::string(name) + ": '" + text + "' is not valid.");
}

// The leading digits of a font size, as atoi reads them; 0 when there are none.
std::int64_t LeadingNumber(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    // Steps over either sign but remembers only the minus.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    // Stops taking digits once the value has reached 2^40, so a long run of digits cannot overflow
    // 64 bits. " 12pt" gives 12, "-3" gives -3.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < (std::int64_t(1) << 40); ++i)
        value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

} // namespace

void ElementXmlContext::SetChildContainer(Element* element)
{
    // Giving the context a child container is what makes ReadXmlTree descend into the nested tags.
    m_childContainer = Element::MakeParentContext(element);
}

std::vector<Element*> ElementXmlContext::GetSiblings() const
{
    // Returns a copy, so later additions to the level's list do not show up in it.
    return m_siblings ? *m_siblings : std::vector<Element*>();
}

const std::string& ElementXmlContext::GetElementName() const
{
    // Static, so that the returned reference stays valid when there is no XML.
    static const std::string none;
    return m_xml ? m_xml->GetName() : none;
}

void ElementXmlContext::SetX(std::int32_t x)
{
    // Raising the flag as well makes ApplyCommonAttributes treat the value as if the layout had
    // given it.
    m_x = x;
    m_hasX = true;
}

void ElementXmlContext::SetY(std::int32_t y)
{
    m_y = y;
    m_hasY = true;
}

std::int32_t ElementXmlContext::GetWidthInt() const
{
    return TruncateSize(m_width);
}

std::int32_t ElementXmlContext::GetHeightInt() const
{
    return TruncateSize(m_height);
}

void ElementXmlContext::SetWidth(float width)
{
    m_width = width;
    m_hasWidth = true;
}

void ElementXmlContext::SetHeight(float height)
{
    m_height = height;
    m_hasHeight = true;
}

bool ElementXmlContext::HasAttribute(std::string_view name) const
{
    return m_xml && m_xml->FindAttribute(name);
}

bool ElementXmlContext::ReadBool(std::string_view name, bool& value) const
{
    const std::string* text = m_xml ? m_xml->FindAttribute(name) : nullptr;
    // Matches "True" exactly, unlike the common attributes: "true" sets false, yet the function
    // answers true because the attribute is present.
    value = text && *text == "True";
    return text != nullptr;
}

bool ElementXmlContext::ReadInt(std::string_view name, std::int32_t& value) const
{
    // Overwrites the caller's value even when the attribute is missing, so a default has to be
    // applied after the call. ReadUnsigned and ReadFloat do the same.
    value = 0;
    const std::string* text = m_xml ? m_xml->FindAttribute(name) : nullptr;
    if (!text)
        return false;
    if (!TryParseLayoutInt(*text, value))
        ThrowNotValid(name, *text);
    return true;
}

bool ElementXmlContext::ReadUnsigned(std::string_view name, std::uint32_t& value) const
{
    value = 0;
    const std::string* text = m_xml ? m_xml->FindAttribute(name) : nullptr;
    if (!text)
        return false;
    if (!TryParseLayoutUnsigned(*text, value))
        ThrowNotValid(name, *text);
    return true;
}

bool ElementXmlContext::ReadFloat(std::string_view name, float& value) const
{
    value = 0.0f;
    const std::string* text = m_xml ? m_xml->FindAttribute(name) : nullptr;
    if (!text)
        return false;
    if (!TryParseLayoutFloat(*text, value))
        ThrowNotValid(name, *text);
    return true;
}

bool ElementXmlContext::ReadString(std::string_view name, std::string& value) const
{
    const std::string* text = m_xml ? m_xml->FindAttribute(name) : nullptr;
    value = text ? *text : std::string();
    return text != nullptr;
}

void ElementXmlContext::ReadAllAttributes(std::map<std::string, std::string, std::less<>>& attributes) const
{
    attributes.clear();
    if (m_xml)
        for (const auto& [name, text] : m_xml->GetAttributes())
            attributes[name] = text;
}

void ElementXmlContext::RegisterKeyIfAvailable(const XmlElement* sub, Element* element)
{
    if (!sub)
        ThrowNullPointerException("##sub");
    if (!element)
        ThrowNullPointerException("##element");
    // The tag and element being built get their key from RegisterKey. While the class is still
    // creating the element, m_element is null and only the other two comparisons can match.
    if (sub == m_xml || element == m_element || element == m_container)
        ThrowCorruptXml("RegisterKeyIfAvailable should only be used for subelements.");
    const std::string* key = sub->FindAttribute("Key");
    if (!key || !m_keys)
        return;
    // Checked before the assignment, so the first owner of the key keeps it when this throws.
    if (m_keys->contains(*key))
        ThrowCorruptXml("Key '" + *key + "' duplicated in XML.");
    (*m_keys)[*key] = element;
}

void ElementXmlContext::Require(bool condition, const std::string& message) const
{
    if (!condition)
        ThrowCorruptXml(message);
}

void ElementXmlContext::ThrowDeserializeError() const
{
    ThrowCorruptXml("Failed deserializing type '" + GetElementName() + "'.");
}

void ElementXmlContext::ThrowWrongType()
{
    ThrowCorruptXml("Element is of the wrong type.");
}

void ElementXmlContext::ReadSizeAttributes(const XmlElement* xml)
{
    // Has to come first, since the Read methods below look in m_xml. The pointers are cleared too,
    // so CreateFromXml must set the container after this call.
    m_xml = xml;
    m_element = nullptr;
    m_childContainer = nullptr;
    m_container = nullptr;
    m_markers[0] = m_markers[1] = m_markers[2] = false;

    m_hasX = ReadInt("X", m_x);
    m_hasWidth = ReadFloat("Width", m_width);
    m_hasY = ReadInt("Y", m_y);
    m_hasHeight = ReadFloat("Height", m_height);
    // "!(v > 0)" so that a NaN size is refused with the others.
    if ((m_hasHeight && !(m_height > 0.0f)) || (m_hasWidth && !(m_width > 0.0f)))
        ThrowCorruptXml("Width and Height must be positive.");

    m_hasMinWidth = ReadFloat("MinWidth", m_minWidth);
    m_hasMinHeight = ReadFloat("MinHeight", m_minHeight);
    m_hasMaxWidth = ReadFloat("MaxWidth", m_maxWidth);
    m_hasMaxHeight = ReadFloat("MaxHeight", m_maxHeight);
    // Zero is allowed for the limits, whereas Width and Height must be above it.
    if ((m_hasMinWidth && m_minWidth < 0.0f) || (m_hasMinHeight && m_minHeight < 0.0f))
        ThrowCorruptXml("MinWidth and MinHeight must not be negative.");
    if ((m_hasMaxWidth && m_maxWidth < 0.0f) || (m_hasMaxHeight && m_maxHeight < 0.0f))
        ThrowCorruptXml("MaxWidth and MaxHeight must not be negative.");

    std::string alignment;
    // TextAlign is looked at only when Alignment is missing. An Alignment that is present but
    // empty still wins.
    m_hasAlignment = ReadString("Alignment", alignment) || ReadString("TextAlign", alignment);
    m_alignment = 0;
    if (m_hasAlignment)
    {
        try
        {
            m_alignment = TextAlignment::Parse(alignment);
        }
        catch (const std::invalid_argument&)
        {
            // Turned into the error that the other layout faults raise, so callers meet one kind
            // of exception.
            ThrowCorruptXml("Invalid Alignment property text.");
        }
    }

    m_hasFont = false;
    m_font = nullptr;
}

// A Font child with a Name or Size takes precedence over Style; one with neither falls through to
// it. Needs m_container to be set, because the fonts come from its manager.
void ElementXmlContext::ReadFont()
{
    if (const XmlElement* font = m_xml->FirstChild("Font"))
    {
        const std::string* name = font->FindAttribute("Name");
        const std::string* size = font->FindAttribute("Size");
        if (name || size)
        {
            // A missing Size counts as 0 and is refused below, like text without leading digits.
            // "12pt" passes as 12.
            const std::int64_t points = size ? LeadingNumber(*size) : 0;
            if (!name || points < 1)
                ThrowCorruptXml("Fonts must have Name and Size attributes, and Size must be at least 1.");
            // Capped before the cast, as a larger number would otherwise wrap round to a small
            // size.
            m_font =
                m_container->GetManager()->GetFont(static_cast<std::uint32_t>(std::min<std::int64_t>(
                                                       points, std::numeric_limits<std::uint32_t>::max())),
                                                   *name);
            m_hasFont = true;
            return;
        }
    }
    if (const std::string* style = m_xml->FindAttribute("Style"))
    {
        // Style="Dark" reads the font from "Gui/Styles/Dark.xml".
        m_font =
            m_container->GetManager()->GetStyleFont("Gui/Styles/" + *style + ".xml", "Font", "Font Size");
        m_hasFont = true;
    }
}

ContainerProvider* Element::MakeParentContext(Element* element)
{
    if (!element)
        ThrowNullPointerException("##element");
    return GC::New<ContainerProvider>(element);
}

// Returns the context it was given, filled in, and reports the chosen container through the first
// parameter. Failures throw, so a normal return means that an element was created.
ElementXmlContext& Element::CreateFromXml(Element*& container, ContainerProvider* provider,
                                          ElementXmlContext& context, const XmlElement* xml,
                                          ElementKeyMap* keys, std::vector<Element*>* siblings,
                                          PostLoadList* postLoad)
{
    if (!xml)
        ThrowNullPointerException("##xml");
    if (!provider)
        ThrowNullPointerException("##provider");
    container = nullptr;
    context.m_postLoad = postLoad;
    context.m_siblings = siblings;
    context.m_keys = keys;
    // Must run before the container and element are stored, because it resets both.
    context.ReadSizeAttributes(xml);

    const ElementRegistryEntry* entry = ElementRegistry::Find(xml->GetName());
    if (!entry)
        context.ThrowDeserializeError();

    Element* target = provider->GetContainer(xml->GetName());
    if (!target)
        ThrowCorruptXml("No element container specified.");
    context.m_container = target;
    container = target;

    context.ReadFont();

    // An entry without a create function fails in the same way as one that answers null.
    Element* element = entry->create ? entry->create(context) : nullptr;
    if (!element)
        context.ThrowDeserializeError();
    // Parts and style come before the class reads its attributes, so the layout's values are
    // applied on top of the style.
    element->CreateParts();
    element->ApplyStyle();
    context.m_element = element;
    if (entry->readAttributes)
        entry->readAttributes(context);
    return context;
}

} // namespace Corvanth
