#include "MapEditorForm.h"

namespace Corvanth
{

bool MapEditorForm::GetCurrentMap(bool quiet)
{
    return quiet;
}

void MapEditorForm::Upload() {}
void MapEditorForm::PumpUpload() {}
void MapEditorForm::OnUploadDone() {}
void MapEditorForm::OnUploadFailed(TextEventArgs&) {}
void MapEditorForm::CancelUpload() {}

} // namespace Corvanth
