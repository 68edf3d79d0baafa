#pragma once
// The layout element "GameControl" and the one road by which game views are made: the user
// setting "Renderer" names an entry of "Gui/Renderers.xml", whose "Renderer Class" picks the
// view class. Main thread.

#include <string>

namespace Corvanth
{

class Element;
class ElementXmlContext;
class GameControlBase;
class SpriteManager;

// Stores the element's two operations under "GameControl", replacing what was there.
void RegisterGameControlElement();
// Erases the entry; nothing when there is none.
void UnregisterGameControlElement();

// The create operation: needs the GUI manager's named object "Sprites" ("A sprite manager is
// not initialized at this point."); input is off only for "NoInput" = "True". Runtime errors of
// the creation become the layout's corruption error with the same text.
Element* CreateGameControlFromXml(ElementXmlContext& context);
// "NoInput" is read during creation: nothing to read here.
void ReadGameControlAttributes(ElementXmlContext& context);

// A new view of the renderer class that the renderer name (the user setting "Renderer" when
// empty) chooses, already a child of the container and activated. Mended: a class other than
// "Isometric 2D" or "Top Down 2D" throws RuntimeException "Unsupported renderer class: <class>"
// and nothing is made. A null container throws the argument-null error.
GameControlBase* CreateGameControl(Element* container, SpriteManager* spriteManager, bool inputEnabled,
                                   std::string rendererName = {});

} // namespace Corvanth
