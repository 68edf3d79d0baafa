#pragma once
// The state of reading one XML element of a layout into one GUI element, with the typed attribute
// readers whose failures name the attribute. Lives on the loader's stack; main thread.

#include "core/GCObject.h"
#include "gui/Thickness.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

class Element;
class FontSize;
class GuiManager;
class WeakReference;
class XmlElement;

// Key name to element: every layout load answers one.
using ElementKeyMap = std::map<std::string, Element*, std::less<>>;
class HandlerBox;
// Run after the whole tree exists, to resolve references to elements later in the file.
using PostLoadList = std::vector<HandlerBox*>;

// Answers the element under which XML children are created. Holds the element weakly: a provider
// may outlive the reading, and a collected element fails the call instead of resurrecting it.
class ContainerProvider : public virtual GCObject
{
public:
    explicit ContainerProvider(Element* element);

    bool IsAlive() const;
    // The container for a child of that XML element name (empty when no child is meant).
    // ThrowCannotInvokeEventHandler when the element was collected.
    Element* GetContainer(std::string_view childName = {}) const;

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ContainerProvider); }

protected:
    // Composite elements that sort their XML children into inner parts choose here; the held
    // element itself by default.
    virtual Element* SelectContainer(Element* element, std::string_view childName) const;

private:
    WeakReference* m_target;
};

// Throws BadImageFormatException with the message; every malformed layout ends here.
[[noreturn]] void ThrowCorruptXml(const std::string& message);

class ElementXmlContext
{
public:
    enum Alignment : std::int32_t
    {
        AlignLeft = 0,
        AlignCenter = 1,
        AlignRight = 2,
    };

    PostLoadList* GetPostLoadList() const { return m_postLoad; }
    Element* GetElement() const { return m_element; }
    void SetElement(Element* element) { m_element = element; }
    ContainerProvider* GetChildContainerProvider() const { return m_childContainer; }
    void SetChildContainerProvider(ContainerProvider* provider) { m_childContainer = provider; }
    // Children of this XML element are created inside that element.
    void SetChildContainer(Element* element);
    std::vector<Element*> GetSiblings() const;
    Element* GetContainer() const { return m_container; }
    const XmlElement* GetXmlElement() const { return m_xml; }
    ElementKeyMap* GetKeyMap() const { return m_keys; }
    const std::string& GetElementName() const;

    bool GetMarker1() const { return m_markers[0]; }
    bool GetMarker2() const { return m_markers[1]; }
    bool GetMarker3() const { return m_markers[2]; }
    void SetMarker1(bool value) { m_markers[0] = value; }
    void SetMarker2(bool value) { m_markers[1] = value; }
    void SetMarker3(bool value) { m_markers[2] = value; }

    bool HasAlignment() const { return m_hasAlignment; }
    std::int32_t GetAlignment() const { return m_alignment; }
    bool HasFont() const { return m_hasFont; }
    FontSize* GetFont() const { return m_font; }

    bool HasX() const { return m_hasX; }
    bool HasY() const { return m_hasY; }
    bool HasWidth() const { return m_hasWidth; }
    bool HasHeight() const { return m_hasHeight; }
    std::int32_t GetX() const { return m_x; }
    std::int32_t GetY() const { return m_y; }
    float GetWidth() const { return m_width; }
    float GetHeight() const { return m_height; }
    // Truncated toward zero; a size beyond the 32-bit range (the text may say "1e30" or "inf")
    // reads as the largest one.
    std::int32_t GetWidthInt() const;
    std::int32_t GetHeightInt() const;
    void SetX(std::int32_t x);
    void SetY(std::int32_t y);
    void SetWidth(float width);
    void SetWidth(std::int32_t width) { SetWidth(static_cast<float>(width)); }
    void SetHeight(float height);
    void SetHeight(std::int32_t height) { SetHeight(static_cast<float>(height)); }

    bool HasMinWidth() const { return m_hasMinWidth; }
    bool HasMinHeight() const { return m_hasMinHeight; }
    bool HasMaxWidth() const { return m_hasMaxWidth; }
    bool HasMaxHeight() const { return m_hasMaxHeight; }
    float GetMinWidth() const { return m_minWidth; }
    float GetMinHeight() const { return m_minHeight; }
    float GetMaxWidth() const { return m_maxWidth; }
    float GetMaxHeight() const { return m_maxHeight; }

    // Each reader answers whether the attribute is present. Numbers must be the whole text; a
    // text that does not convert throws "<name>: '<text>' is not valid.".
    bool HasAttribute(std::string_view name) const;
    // True only for the exact text "True".
    bool ReadBool(std::string_view name, bool& value) const;
    bool ReadInt(std::string_view name, std::int32_t& value) const;
    bool ReadUnsigned(std::string_view name, std::uint32_t& value) const;
    bool ReadFloat(std::string_view name, float& value) const;
    bool ReadString(std::string_view name, std::string& value) const;
    void ReadAllAttributes(std::map<std::string, std::string, std::less<>>& attributes) const;

    // Maps the "Key" of a sub-element that a read function turned into its own element.
    void RegisterKeyIfAvailable(const XmlElement* sub, Element* element);

    // Casts the element to the class a read function needs: null stays null, another class throws
    // "Element is of the wrong type.".
    template <typename T>
    T* Get() const
    {
        if (!m_element)
            return nullptr;
        T* cast = dynamic_cast<T*>(m_element);
        if (!cast)
            ThrowWrongType();
        return cast;
    }

    void Require(bool condition, const std::string& message) const;
    // "Failed deserializing type '<element name>'.".
    [[noreturn]] void ThrowDeserializeError() const;

private:
    friend class Element;

    // Stores the XML element, clears what the previous element left and reads the size, limit
    // and alignment attributes, checking their ranges.
    void ReadSizeAttributes(const XmlElement* xml);
    // The "Font" child, else the "Style" attribute's text style; needs the container.
    void ReadFont();
    [[noreturn]] static void ThrowWrongType();

    PostLoadList* m_postLoad = nullptr;
    Element* m_element = nullptr;
    ContainerProvider* m_childContainer = nullptr;
    std::vector<Element*>* m_siblings = nullptr;
    Element* m_container = nullptr;
    const XmlElement* m_xml = nullptr;
    ElementKeyMap* m_keys = nullptr;
    bool m_markers[3] = {false, false, false};
    bool m_hasAlignment = false;
    std::int32_t m_alignment = 0;
    bool m_hasFont = false;
    FontSize* m_font = nullptr;
    bool m_hasX = false;
    bool m_hasY = false;
    bool m_hasWidth = false;
    bool m_hasHeight = false;
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
    float m_width = 0.0f;
    float m_height = 0.0f;
    bool m_hasMinWidth = false;
    bool m_hasMinHeight = false;
    bool m_hasMaxWidth = false;
    bool m_hasMaxHeight = false;
    float m_minWidth = 0.0f;
    float m_minHeight = 0.0f;
    float m_maxWidth = 0.0f;
    float m_maxHeight = 0.0f;
};

} // namespace Corvanth
