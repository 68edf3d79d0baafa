#pragma once
// The user's own folders: pictures (screenshots, map previews), documents (the GM tools' file
// selector), desktop, from the XDG user-dirs file with the usual fallbacks, and the temporary
// folder. Every path ends in "/". Any thread.

#include <string>

namespace Corvanth
{

// XDG_PICTURES_DIR, else $HOME/Pictures/. Without a home: RuntimeException
// "Failed to get pictures directory." (the same text for every folder).
std::string GetPicturesDirectory();
// XDG_DOCUMENTS_DIR, else $HOME/.
std::string GetDocumentsDirectory();
// XDG_DESKTOP_DIR, else $HOME/Desktop/.
std::string GetDesktopDirectory();
// $TMPDIR, else "/tmp/".
std::string GetTemporaryDirectory();

} // namespace Corvanth
