#pragma once
// The start-up and shut-down of the GUI library: SDL and the sound system are brought up (and
// down, counted), and the element and command registries are filled (and emptied). Main thread.

#include <span>

namespace Corvanth
{

class Element;
class ElementXmlContext;

// One registered layout element name and its class's create and read-attributes functions.
struct GuiElementRow
{
    const char* name;
    Element* (*create)(ElementXmlContext& context);
    void (*readAttributes)(ElementXmlContext& context);
};

// Every name RegisterGuiElements registers, in registering order.
std::span<const GuiElementRow> GetGuiElementRows();

// SdlDriver::Initialize, then SoundSystem::Initialize (when it throws, the driver is released and
// nothing is registered), then every element row and the seven command names.
void RegisterGuiElements();
// Removes what RegisterGuiElements set, then releases the sound system and the driver.
void UnregisterGuiElements();

} // namespace Corvanth
