#pragma once
// The web service's news page in the player's browser, for the main menu and the login menu.
// Main thread.

namespace Corvanth
{

class Element;

// "Unable to launch a web browser." in a box owned by the asking element's form when the browser
// cannot be started. A null element raises the argument-null error.
void OpenNewsPage(Element* asking);

} // namespace Corvanth
